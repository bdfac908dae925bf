#pragma once
// The cloud playback page (page 3 of the right-hand pane, interface 18): a top bar with the
// camera's name, the played time, a coloured status label, the day button (calendar), the
// cloud-picture button and the back-to-live button; the video area with the decoded video or
// the state overlay; and a bottom bar with the playback bar and ruler, snapshot, download,
// delete, speed, sound and full-screen buttons.
//
// The playback logic (interface 19) drives it through IUIVQCloudStorageWatch; the page sends
// the user's actions to the logic, the ruler, the purchase page, the device list and the
// live-view manager. It keeps no state beyond its form and its popups (each created on demand
// with the page as parent, each deleting itself when closed).
//
// Threads: ShowVideoFrame runs on the media player's thread and only hands the frame to the
// video widget, which copies it under its own lock; everything else runs on the GUI thread.
#include "shell/interface/IUIVQCloudStorageWatch.h"

#include <QDate>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>

class CUICameraVideoShowCommonTip;
class CUICameraShowCloudStorageSelectTimeTip;
class CDlgCloudStorageWatchLeadBuy;
class CMenuSelectCloudStoragePlaySpeed;
class CUICloudStorageImageShow;
class CCameraShowCloudStorageControl;
class CCloudStorageWatchFailWidget;
class CUICameraShowWidget;
class ILogicCameraShowCloudStorage;
struct STRU_DEVICE_INFO;

namespace Ui {
class CUICloudStorageWatchMain;
}

class CUICloudStorageWatchMain : public QWidget, public IUIVQCloudStorageWatch {
    Q_OBJECT
public:
    explicit CUICloudStorageWatchMain(QWidget* parent = nullptr);
    ~CUICloudStorageWatchMain() override;

    // Once, after the main window's logic objects exist: looks up the playback logic and hands
    // the page and the logic to the overlay and the ruler.
    void AttachLogic();
    // 18 answers this page; every other number null.
    IVQInterface* GetInterface(int id);
    // The window moved or the page was resized: the floating popups follow the video area.
    void UpdatePopupGeometry();

    // IUIVQCloudStorageWatch
    void SetCameraInfo(const STRU_DEVICE_INFO& device) override;
    void FocusPinInput() override;
    void ResetView() override;
    IUIVQVideoShowOneCloudStorageControl* GetTimelineControl() override;
    void SetButtonsEnabled(uint flags, bool enable) override;
    void SetButtonsVisible(uint flags, bool visible);
    void SetCalendarText(QString text) override;
    void ShowCommonTipText(QString text) override;
    void SetShowState(const STRU_CLOUDSTORAGE_SHOW_STATE* state) override;
    void ShowTip(int style, QString text) override;
    void UpdateTimeLabel(bool show, QDateTime time) override;
    void ShowSelectTimeConfirm(bool show, QString text) override;
    void CloseSelectTimeConfirm() override;
    void ShowSeekTimeTip(QDateTime time, bool forward, bool atLimit) override;
    void OnCheckPinCodeResult(bool httpOk, bool pinOk, int code) override;
    void OnKeyboardControl(int key, bool pressed) override;
    void ShowLeadBuyDialog(QString text, int type, bool showRenew) override;
    void ShowVideoFrame(const uchar* frame, int length, int width, int height) override;
    IUIVQCloudStorageImagesShow* GetImagesShow() override;

    // The parts of the page, for the pane and the tests.
    CCameraShowCloudStorageControl* Timeline() const;
    CCloudStorageWatchFailWidget* Overlay() const;
    CUICameraShowWidget* VideoWidget() const;
    CUICameraVideoShowCommonTip* CommonTip() const { return m_pCommonTip; }
    CUICameraShowCloudStorageSelectTimeTip* SelectTimeTip() const { return m_pSelectTimeTip; }
    CDlgCloudStorageWatchLeadBuy* LeadBuyDialog() const { return m_pLeadBuy; }
    CMenuSelectCloudStoragePlaySpeed* SpeedMenu() const { return m_pSpeedMenu; }
    // The largest 16:9 rectangle centred in an area of that size.
    static QRect OverlayRect(const QSize& area);
    // "<name>_CloudStorage_yyyyMMddhhmmss_Snapshot.jpg", the name made safe by ShownNameAsFileName.
    static QString SnapshotFileName(const QString& cameraName, const QDateTime& when);

public slots:
    void slot_btnClickMute();
    void slot_btnClickStopListen();
    void slot_btnClickShowFullScreen();
    void slot_btnClickShowNormal();
    void slot_connectingLinkActived(const QString& astrLink);
    void slot_btnClickCloudStorageCalendar();
    void slot_btnClickCloudStorageBackOff();
    void slot_videoshowDoubleClick();
    void slot_btnClickCloudStorageDel();
    void slot_btnCLickCloudStorageDownload();
    void slot_btnClickCloudStorageSnapshot();
    void slot_btnClickCloudStoragePlaySelectSpeed();
    void slot_cloudStoragePlaySelectSpeedResult(int aiResult);
    void slot_btnClickShowCloudImage();
    void slot_cloudimageshowCloseMe(uint auiTime);
    void slot_leadBuyClose(bool abToBuy, int aiType);
    void slot_DestoryUICommonTip();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    STRU_DEVICE_INFO CurrentDevice() const;
    QString CurrentDeviceId() const;
    // Closes the open picture viewer (it deletes itself).
    void CloseImageShow();
    bool MayShowPopups() const;
    void SetListenButtons(bool listening);
    void SetFullScreenButtons(bool fullScreen);
    void ApplyNameWidth();
    void MaskLastFrame();
    void ShowOverlay();
    void PlaceSelectTimeTip();
    void PlaceCommonTip();
    void PlaceLeadBuyDialog();
    void CloseLeadBuyDialog();
    void CloseCommonTip();
    void OpenPurchase();
    void CreateCommonTip();
    void RetranslateTexts();

    std::unique_ptr<Ui::CUICloudStorageWatchMain> ui;
    ILogicCameraShowCloudStorage* m_pLogic = nullptr;
    CUICameraVideoShowCommonTip* m_pCommonTip = nullptr;
    CUICameraShowCloudStorageSelectTimeTip* m_pSelectTimeTip = nullptr;
    CDlgCloudStorageWatchLeadBuy* m_pLeadBuy = nullptr;
    CMenuSelectCloudStoragePlaySpeed* m_pSpeedMenu = nullptr;
    QPointer<CUICloudStorageImageShow> m_pImageShow;  // the open picture viewer
    int m_shownState = 0;
    // Whose pictures the video widget holds: the camera and day that last played on this page.
    QString m_pictureCamera;
    QDate m_pictureDay;
    bool m_overlayMasked = false;  // the overlay shows a masked picture rather than its own
};
