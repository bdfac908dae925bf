#pragma once
// One row of the device list: a camera or a camera group as a picture tile. The picture is
// the camera's last frame (or a placeholder) from the frame-image loader; over it the name, a
// PIN mark, an offline mark with the time since when, and a button for the row's menu (edit
// or cancel a group; open one of the groups that hold a camera).
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <list>
#include <memory>

class QListWidget;
class QMenu;

namespace Ui {
class CListWidgetItemShowDevice;
}

class CListWidgetItemShowDevice : public QWidget {
    Q_OBJECT
public:
    // Item types: the live-view manager's view modes.
    enum { TypeCamera = 1, TypeGroup2x2 = 2, TypeGroup3x3 = 3 };
    // Width the name is elided to.
    enum { NameWidth = 174 };

    using GroupList = std::list<std::pair<int, QString>>;

    explicit CListWidgetItemShowDevice(QListWidget* list);
    ~CListWidgetItemShowDevice() override;

    void SetItemType(int type);
    int GetItemType() const { return m_iItemType; }
    // A group row (2x2 or 3x3) rather than a camera row.
    bool IsGroup() const { return m_iItemType == TypeGroup2x2 || m_iItemType == TypeGroup3x3; }
    void SetDeviceName(QString name);
    void SetDeviceId(QString id) { m_strId = id; }
    QString GetDeviceId() const { return m_strId; }
    void SetCameraGroups(const GroupList& groups);
    void AddCameraGroup(const std::pair<int, QString>& group);
    void RemoveCameraGroup(int groupId);
    const GroupList& GetCameraGroups() const { return m_groups; }
    void SetNeedPinCode(bool needPin, bool reload);
    bool IsNeedPinCode() const { return m_bNeedPin; }
    void RequestCoverImage();
    void SetOnlineState(bool online, int lastOnlineTime);
    void ShowMoreMenu();

    // For the page and tests.
    QImage GetCoverImage() const { return m_cover; }
    // The rectangle the cover is drawn into, by the list's scroll bar.
    QRect CoverRect() const;

    // Runs the row's menus; tests replace it. Default: QMenu::exec at the cursor.
    using MenuRunner = QAction* (*)(QMenu* menu);
    static void SetMenuRunner(MenuRunner runner);

signals:
    void signal_RemoveMe();
    void signal_EditMeGroup();

public slots:
    void slot_btnClickMore();
    void slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg);

protected:
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowInGroupButton();

    QString m_strId;
    QImage m_cover;
    bool m_bNeedPin = false;
    QListWidget* m_pList;
    int m_iItemType = TypeCamera;
    GroupList m_groups;

    // The form (ListWidgetItemShowDevice.ui).
    std::unique_ptr<Ui::CListWidgetItemShowDevice> ui;
};
