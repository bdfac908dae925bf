#pragma once
// The camera-group editor: the user picks up to four or nine of the account's cameras and
// names the group, for a new group (create mode) or an existing one (edit mode). The editor
// never writes the store: the device-list page reads its results after it closed with OK.
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QString>

#include <map>
#include <memory>

class CListWidgetItemShowDeviceGroup;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace Ui {
class CUICameraGroupCreate;
}

class CUICameraGroupCreate : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    enum { ModeCreate = 0, ModeEdit = 1 };
    enum { MaxNameLength = 30, ErrorShowMs = 5000 };

    CUICameraGroupCreate(int maxCount, QWidget* parent, int mode, QString name, std::map<int, QString> cameras);
    ~CUICameraGroupCreate() override;

    // 1 when OK closed the popup, 0 otherwise.
    int GetResult() const { return m_iAccepted; }
    // The name as typed (not trimmed).
    QString GetGroupName() const;
    // Position in the group list -> camera uid.
    void GetSelectedCameras(std::map<int, QString>& out) const;
    // Escape while the editor is open: nothing happens.
    virtual void OnEscapeKey();

    bool IsPointOnControl(const QPoint& point) override;

    // For the page and tests.
    QListWidget* CameraList() const;
    QListWidget* GroupList() const;
    QLineEdit* NameEdit() const;
    QLineEdit* FilterEdit() const;
    QLabel* CountLabel() const;
    QPushButton* OkButton() const;
    QWidget* ErrorBanner() const;
    QLabel* ErrorLabel() const;
    // Tile of a list item.
    CListWidgetItemShowDeviceGroup* Tile(QListWidget* list, int row) const;
    // The text of the last refusal tooltip (empty when none was shown).
    QString LastLimitTip() const { return m_strLastTip; }

public slots:
    void slot_itemClick(QPoint pos);
    void slot_itemDelete(QString id);
    void slot_btnClickClose();
    void slot_btnClickOK();
    void slot_lineedit_filterDeviceNameChanged(const QString& astrText);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void InitCameraList();
    void FilterCameraList();
    CListWidgetItemShowDeviceGroup* AppendCandidate(const QString& uid, const QString& name, bool needPin);
    void AddSelectedCamera(CListWidgetItemShowDeviceGroup* tile);
    void RemoveSelectedCamera(const QString& uid);
    void UnselectCameraItem(const QString& uid);
    bool IsInGroupList(const QString& uid) const;
    void UpdateSelectedCount();
    void ShowErrorMsg(bool showFlag, QString text);
    void HideErrorMsg();

    int m_iAccepted = 0;
    int m_iMaxCount;
    int m_iErrorTimer = 0;
    int m_iMode;
    QString m_strName;
    std::map<int, QString> m_cameras;
    QString m_strFilter;
    QString m_strLastTip;

    // The form (UICameraGroupCreate.ui).
    std::unique_ptr<Ui::CUICameraGroupCreate> ui;
};
