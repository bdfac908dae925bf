#pragma once
// One camera tile of the cloud camera list: the camera's last picture (or the PIN placeholder),
// its name, the PIN mark, and a badge while its cloud service ends within ten days or has ended.
// A press emits signal_btnClick. GUI thread.
#include "services/session/DeviceInfo.h"

#include <QImage>
#include <QWidget>

namespace Ui {
class CUIMainFrameCloudStorageListItemShow;
}

class CUIMainFrameCloudStorageListItemShow : public QWidget {
    Q_OBJECT
public:
    enum { ExpireNone = 0, ExpireSoon = 1, Expired = 2 };

    explicit CUIMainFrameCloudStorageListItemShow(QWidget* parent);
    ~CUIMainFrameCloudStorageListItemShow() override;

    // Name, PIN mark and picture of the camera; asks for its last picture (not for a PIN camera).
    void SetDeviceInfo(const STRU_DEVICE_INFO& device);
    STRU_DEVICE_INFO GetDeviceInfo() const { return m_device; }
    void SetSelected(bool selected);
    bool IsSelected() const { return m_state & StateSelected; }
    void SetExpireState(int state);
    int GetExpireState() const { return m_expireState; }
    QImage GetFrameImage() const { return m_frame; }

    // The badge of a service that ends at end, seen at now.
    static int ExpireStateOf(const QDateTime& end, const QDateTime& now);

signals:
    void signal_btnClick();

public slots:
    void slot_updateDeviceListItemBKImg(QString astrDeviceID, QImage aoImg);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum { StateHover = 1, StateSelected = 2 };
    void LoadFrameImage();

    Ui::CUIMainFrameCloudStorageListItemShow* ui;
    STRU_DEVICE_INFO m_device;
    QImage m_frame;
    int m_state = 0;
    int m_expireState = ExpireNone;
};
