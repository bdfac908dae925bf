#pragma once
// The camera information panel of the side pane: the name and ID of the camera that is
// current in the device list, or the name, size and member cameras of the current group.
// It only displays; its ID fields are read-only. GUI thread only.
#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class CUIDeviceInfo;
class CUIDeviceInfoCameraGroupItem;
}  // namespace Ui

class QLabel;
class QLineEdit;

// One member camera of the group page: its name and ID.
class CUIDeviceInfoCameraGroupItem : public QWidget {
    Q_OBJECT
public:
    explicit CUIDeviceInfoCameraGroupItem(QWidget* parent = nullptr);
    ~CUIDeviceInfoCameraGroupItem() override;

    void SetCameraId(const QString& id) { m_strCameraId = id; }
    QString GetCameraId() const { return m_strCameraId; }
    void SetCameraName(const QString& name);
    void SetCameraDid(const QString& did);

    QLabel* NameLabel() const;
    QLineEdit* DidEdit() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::CUIDeviceInfoCameraGroupItem> ui;
    QString m_strCameraId;
};

class CUIDeviceInfo : public QWidget {
    Q_OBJECT
public:
    enum { PageCameraOne = 0, PageCameraGroup = 1, PageEmpty = 2 };

    explicit CUIDeviceInfo(QWidget* parent = nullptr);
    ~CUIDeviceInfo() override;

    // Rebuilds the panel for the device list's current entry.
    void RefreshCurrentSelection();
    // A camera's ID became known: shown at once where the current entry shows that camera.
    void UpdateDeviceP2PDid(const QString& cameraId, const QString& did);

    void FillCameraPage(const QString& deviceId);
    void ShowGroupInfo(const QString& groupIdText);
    void ClearGroupItems();
    void UpdateGroupItemDid(const QString& cameraId, const QString& did);

    int CurrentPage() const;
    // The member rows in the order they are shown.
    QList<CUIDeviceInfoCameraGroupItem*> GroupItems() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Whether something is current in the device list, and what.
    static bool CurrentEntry(bool* isGroup, QString* id);
    // The camera's ID, or empty after asking the device-list logic for it.
    static QString KnownDidOrRequest(const QString& cameraId, const QString& did);

    std::unique_ptr<Ui::CUIDeviceInfo> ui;
    QMap<QString, CUIDeviceInfoCameraGroupItem*> m_mapGroupItems;
};
