#pragma once
// The add-camera page of the right-hand pane (interface 6): a wizard that walks the user
// through preparing the camera, typing the Wi-Fi name and password, showing the QR code that
// the camera scans, waiting for the camera to appear in the account, naming it, and the
// troubleshooting pages. It owns no network traffic: every cloud step goes to the binding
// logic (interface 5) and the results come back through IUIBindDevice. The right pane resets
// the wizard whenever the page is entered or left. GUI thread only.
#include "shell/interface/IUIBindDevice.h"

#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class CUIBindDeviceMain;
}

class CUIBindDeviceMain : public QWidget, public IUIBindDevice {
    Q_OBJECT
public:
    // The pages of the stack, in order.
    enum {
        PageSetupCamera = 0, PageInputWifiInfo, PageResetCamera, PageLoading, PageScanQRCode, PagePollBindResult,
        PageBindSuccess, PageBindFail, PagePollBindResultFAQ1, PageBindResultSuggest1, PageBindResultSuggest2,
        PageBindResultSuggest3
    };
    // What OnDeviceListRefreshed must do.
    enum { StepNone = 0, StepAfterBind = 1, StepAfterRename = 3 };

    explicit CUIBindDeviceMain(QWidget* parent = nullptr);
    ~CUIBindDeviceMain() override;

    // IUIBindDevice
    void OnGetBindQRCodeResult(bool ok, QImage qr) override;
    void OnBindQRCodeExpired() override;
    void OnCheckBindResult(int result, QString uid) override;
    void OnDeviceListRefreshed() override;
    void OnEditDeviceNameResult(bool ok) override;

    // Called by the right pane: back to the first page with binding stopped; the text fields
    // keep what was typed.
    void ResetWizard();
    void StartWizard();
    // Its IUIBindDevice for 6, null for any other number.
    IVQInterface* GetInterface(int id);

    int CurrentPage() const;
    QImage QRImage() const { return m_imgQRCode; }
    bool IsQRCodeExpired() const { return m_bQRCodeExpired; }
    int Step() const { return m_nStep; }
    QString NewDeviceId() const { return m_strNewDeviceId; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void on_stackedWidget_currentChanged(int index);
    void on_pushButton_setupCameraFAQ_clicked();
    void on_pushButton_setupCameraNext_clicked();
    void on_pushButton_inputWifiInfoBack_clicked();
    void on_pushButton_inputWifiInfoFAQ_clicked();
    void on_pushButton_inputWifiInfoNext_clicked();
    void on_lineEdit_wifiPassword_returnPressed();
    void on_pushButton_scanQRCodeBack_clicked();
    void on_pushButton_scanQRCodeRefresh_clicked();
    void on_pushButton_scanQRCodeFAQ_clicked();
    void on_pushButton_scanQRCodeNext_clicked();
    void on_pushButton_pollBindResultBack_clicked();
    void on_pushButton_pollBindResultFAQ1_clicked();
    void on_pushButton_pollBindResultFAQ2_clicked();
    void on_pushButton_pollBindResultFAQ1Back_clicked();
    void on_pushButton_pollBindResultFAQ1InputWifiAgain_clicked();
    void on_pushButton_pollBindResultFAQ1Next_clicked();
    void on_pushButton_pollBindResultSuggest1Back_clicked();
    void on_pushButton_pollBindResultSuggest1Next_clicked();
    void on_pushButton_pollBindResultSuggest2Back_clicked();
    void on_pushButton_pollBindResultSuggest2Next_clicked();
    void on_pushButton_pollBindResultSuggest3Back_clicked();
    void on_pushButton_pollBindResultSuggest3Next_clicked();
    void on_pushButton_resetCameraBack_clicked();
    void on_pushButton_resetCameraNext_clicked();
    void on_pushButton_bindSuccessBack_clicked();
    void on_pushButton_bindSuccessSave_clicked();
    void on_pushButton_bindSuccessLivingRoom_clicked();
    void on_pushButton_bindSuccessBedroom_clicked();
    void on_pushButton_bindSuccessKitchen_clicked();
    void on_pushButton_bindSuccessGarden_clicked();
    void on_pushButton_bindSuccessFrontdoor_clicked();
    void on_pushButton_bindSuccessPatio_clicked();
    void on_pushButton_bindSuccessOffice_clicked();
    void on_pushButton_bindSuccessStorage_clicked();
    void on_pushButton_bindFailBack_clicked();
    void on_pushButton_bindFailNext_clicked();

private:
    // One step of the loading dots (300 ms) and of the pairing animation (33 ms).
    void on_timeout_loading();
    void on_timeout_pollBindResult();
    void ShowPage(int page);
    // Reads the Wi-Fi fields and asks for a bind key (Next on the Wi-Fi page, Return, Refresh).
    void RequestQRCode();
    // The Wi-Fi page's Next button asks for a network until a Wi-Fi name is entered, then reads
    // "Next".
    void UpdateWifiNextText();
    void SelectResetCameraDevice(int model);
    void PutRoomName(const QObject* button);
    void PaintQRCode();
    void SetDotPictures(int first, int second, int third);
    void SetAnimationFrame(int frame);

    std::unique_ptr<Ui::CUIBindDeviceMain> ui;
    QTimer m_timerLoading;
    int m_nDotPhase = 0;
    QTimer m_timerPollBindResult;
    int m_nAnimationFrame = 0;
    QImage m_imgQRCode;
    bool m_bQRCodeExpired = false;
    QString m_strNewDeviceId;
    int m_nStep = StepNone;
};
