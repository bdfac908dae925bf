#pragma once
// The cover of the cloud playback page's video area whenever no video plays: the connecting
// animation with a text, a message with a retry button, the PIN entry with its attempt and
// lock texts, an empty pause page and a rich text whose links the page handles. Behind them it
// paints a background picture: the camera's last frame dimmed, or a default picture.
//
// The page drives it; the overlay itself asks the playback logic (interface 19) for the camera,
// sends PIN checks to the device-list logic (interface 2) and asks the frame-image loader
// (interface 10) for its background. The PIN count and lock are the live view's, per camera.
// GUI thread only.
#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

class CPinCodePageController;
class IUIVQCloudStorageWatch;
class ILogicCameraShowCloudStorage;
class QLabel;

namespace Ui {
class CCloudStorageWatchFailWidget;
}

class CCloudStorageWatchFailWidget : public QWidget {
    Q_OBJECT
public:
    // The pages of the overlay, in the order of its stack.
    enum EPage { PageConnecting = 0, PageMessage = 1, PagePinCode = 2, PagePause = 3, PageLinkText = 4 };
    static constexpr int kAnimationFrames = 40;
    static constexpr int kAnimationMs = 100;

    explicit CCloudStorageWatchFailWidget(QWidget* parent = nullptr);
    ~CCloudStorageWatchFailWidget() override;

    // Once, from the page's AttachLogic.
    void SetContext(IUIVQCloudStorageWatch* page, ILogicCameraShowCloudStorage* logic);

    virtual void OnCheckPinCodeResult(bool httpOk, bool pinOk, int code);
    // No visible effect.
    virtual void SetPinCode(QString pinCode);
    virtual void SetStateText(QString text);

    // For each new camera: the PIN picture, or the camera's cached or requested last frame.
    void LoadBackgroundImage(bool hasPincode);
    void SetBackgroundImage(QImage image);
    QImage BackgroundImage() const { return m_background; }
    // PageConnecting, PageMessage, PagePinCode or PagePause; the link page comes with
    // ShowLinkText.
    void ShowPage(int page);
    int CurrentPage() const;
    void SetConnectingText(QString text);
    void SetConnectingVisible(bool visible);
    void SetMessageText(QString text, bool showRetry);
    void ShowLinkText(QString text);
    void FocusPinInput();

    // The PIN flow's state, for the page and its tests.
    CPinCodePageController* PinController() const { return m_pin.get(); }
    int AnimationFrame() const { return m_animationFrame; }
    bool IsAnimating() const { return m_animationTimer != 0; }
    QLabel* MessageLabel() const;
    QLabel* LinkLabel() const;

public slots:
    void slot_btnClickRetry();
    void slot_PinCodeInputComplete(QString astrPinCode);
    void slot_updateCameraShowFailBkImg(QString astrDeviceID, QImage aimgBk);

signals:
    void signal_videoshowDoubleClick();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString CurrentCameraId() const;
    void SetAnimationFrame(int frame);
    void StopAnimation();

    std::unique_ptr<Ui::CCloudStorageWatchFailWidget> ui;
    QImage m_background;
    int m_animationTimer = 0;
    int m_animationFrame = 0;
    QString m_enteredPin;
    QString m_enteredPinCamera;  // the camera the digits were entered for
    IUIVQCloudStorageWatch* m_page = nullptr;
    ILogicCameraShowCloudStorage* m_logic = nullptr;
    std::unique_ptr<CPinCodePageController> m_pin;
};
