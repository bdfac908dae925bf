#pragma once
// The device list in the left column of the signed-in main frame (interface 12): the user's
// camera groups and cameras as picture rows, a name filter, the group editor, and the way
// into the live view (a camera row opens the single view, a group row the group's grid).
// The page owns no device data: each rebuild reads the session's devices and the camera-group
// store, and what the live-view manager shows is marked again.
#include "shell/interface/IUIDeviceList.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <map>
#include <memory>

class CListWidgetItemShowDevice;
class CListWidgetShowDeviceList;
class CUICameraGroupCreate;
class QListWidgetItem;

namespace Ui {
class CUISetDeviceList;
}

class CUISetDeviceList : public QWidget, public IUIDeviceList {
    Q_OBJECT
public:
    enum { LoadingTickMs = 300, MaxGroupCount = 200, RowHintWidth = 178, RowHintHeight = 102 };
    // The list's width while the side panel is open.
    enum { OpenListWidth = 194 };

    explicit CUISetDeviceList(QWidget* parent = nullptr);
    ~CUISetDeviceList() override;

    // IUIDeviceList
    void ClearDeviceList() override;
    void FillDeviceList() override;
    void RefreshDeviceList() override;
    void SetListState(int state) override;
    void SelectDeviceById(bool isGroup, QString id) override;
    bool SelectDeviceByIdChecked(bool isGroup, QString id, bool clearPin, bool restore) override;
    void ClearSelection() override;
    bool GetCurrentDevice(bool* isGroup, QString* id) override;
    void SetCurrentItemState(bool clearPin, bool restore) override;
    void OnEscapeKey() override;

    // For the main frame and tests.
    CListWidgetShowDeviceList* ListWidget() const;
    QListWidgetItem* CurrentItem() const { return m_pCurrentItem; }
    CListWidgetItemShowDevice* RowOf(QListWidgetItem* item) const;
    CListWidgetItemShowDevice* RowById(const QString& id) const { return m_rows.value(id, nullptr); }
    int RowCount() const;
    int GetDotFrame() const { return m_iDotFrame; }
    bool IsLoadingAnimationRunning() const { return m_iLoadingTimer != 0; }
    // One tick of the loading dots, as the 300 ms timer gives it.
    void AdvanceLoadingDots();
    CUICameraGroupCreate* OpenGroupEditor() const { return m_pOpenGroupEditor; }

public slots:
    void slot_itemClicked(QListWidgetItem* item);
    void slot_btnClickRefresh();
    void slot_btnClickBindDevice();
    void slot_btnClickCreateCameraGroup();
    void slot_removeCameraGroup();
    void slot_editCameraGroup();
    void slot_pushButton_buyCloudStorage_clicked();
    void slot_lineedit_filterDeviceNameChanged(const QString& astrText);
    void slot_btnclick_Filter();
    void slot_btnclick_cancelFilter();
    void slot_UpdateDeviceStatus(bool bOnline, QString strCameraID, int nLastOnlineTime);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A new page of the title bar's stack with its row layout.
    CListWidgetItemShowDevice* AppendRow(int index);
    // gridType as the group store keeps it: 0 for 2x2, else 3x3.
    void SetupGroupRow(CListWidgetItemShowDevice* row, int gridType, const QString& name, int id);
    // Empties the list; the cameras' last known online states stay for the next fill.
    void ClearRows();
    void OpenItem(QListWidgetItem* item, bool clearPin, bool restore);
    void LeaveItem(QListWidgetItem* item);
    void AddGroupToCameraItems(int groupId, QString name, const std::map<int, QString>& cameras);
    void RemoveGroupFromCameraItems(int groupId, const std::map<int, QString>& cameras);
    // The camera rows of those cameras that the list shows.
    QList<CListWidgetItemShowDevice*> CameraRows(const std::map<int, QString>& cameras) const;
    // Closes the live view when it shows the group of that id; true when it did.
    bool CloseShownGroup(int groupId);
    void StartLoadingAnimation();
    void StopLoadingAnimation();
    void SetDots(int first, int second, int third);
    // The first row of that kind (group or camera) with that id, from the top; null if none.
    QListWidgetItem* FindItem(bool isGroup, const QString& id) const;
    void ConnectAdapter();

    int m_iLoadingTimer = 0;
    int m_iDotFrame = 0;
    QListWidgetItem* m_pCurrentItem = nullptr;
    QString m_strFilter;
    QMap<QString, CListWidgetItemShowDevice*> m_rows;
    // The last online-check result of each camera, by camera id.
    struct OnlineState {
        bool online = true;
        int lastOnlineTime = 0;
    };
    QMap<QString, OnlineState> m_onlineStates;
    CUICameraGroupCreate* m_pOpenGroupEditor = nullptr;

    // The form (UISetDeviceList.ui).
    std::unique_ptr<Ui::CUISetDeviceList> ui;
};
