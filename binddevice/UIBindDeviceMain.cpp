/*
 * Drives the add-camera wizard as a stack of pages. Button slots move between pages and hand the
 * Wi-Fi details, polling and renaming to the binding logic found through the interface manager;
 * the logic's results come back through the On methods. m_nStep ties those results to the next
 * device-list refresh: a successful bind or rename sets it and asks for a refresh,
 * OnDeviceListRefreshed acts on it, and any page change clears it. Event filters on the loading
 * and polling pages start their timers when a page is shown and stop them when it is hidden, so
 * each animation runs only while visible. The QR widget is painted from the stored image and
 * darkened once the code has expired.
 */
#include "binddevice/UIBindDeviceMain.h"
#include "ui_UIBindDeviceMain.h"

#include "app/common/CommonHelpers.h"
#include "app/paths/DataPaths.h"
#include "binddevice/BindDeviceResources.h"
#include "binddevice/logic/BindQRText.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicBindDevice.h"
#include "shell/interface/IUIDeviceList.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QEvent>
#include <QPainter>
#include <QStyleOption>
#include <QUrl>
#include <QUrlQuery>

namespace {

// Paths inside the Qt resource tree; file names are appended directly, so each path ends with a
// slash.
const char kPictures[] = ":/binddevice/Resources/BindDevice/";
const char kDots[] = ":/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/";
// The dots change every 300 ms, and 30 animation frames at 33 ms loop in about 990 ms.
const int kLoadingStepMs = 300;
const int kAnimationStepMs = 33;
const int kAnimationFrames = 30;

template <class I>
I* Find() {
    return QueryInterface<I>(GetInterfaceMgr());
}

// Stylesheet rule that stretches the picture over the whole widget; %1 takes the path as given,
// such as a resource path starting with ":/".
QString BorderImage(const QString& path) { return QStringLiteral("border-image: url(%1);").arg(path); }

QString Picture(const QString& name) { return BorderImage(QLatin1String(kPictures) + name); }

void ShowMessage(const QString& text) { CVQCommonShowDlg::ShowMsg(text, 1); }

// The maker's help pages: OMDESK_FAQ_BASE (environment, then Set.ini) + path + "?lang=en".
void OpenFaqPage(const QString& path) {
    QString base;
    // Falls back to a built-in base when neither the environment nor Set.ini has the setting.
    if (!ReadEnvOrSetIni(QStringLiteral("OMDESK_FAQ_BASE"), base)) base = QStringLiteral("https://faq.omdesk.example/");
    // The slash keeps the path a child of the base: a base ending in "help" would otherwise give
    // "helpresult/buildwifi".
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    QUrl url(base + path);
    // setQuery replaces the whole query, so any query already in the base is dropped.
    url.setQuery(QStringLiteral("lang=en"));
    OpenUrl(url);
}

}  // namespace

CUIBindDeviceMain::CUIBindDeviceMain(QWidget* parent) : QWidget(parent), ui(new Ui::CUIBindDeviceMain()) {
    // Resources are registered before setupUi and before the picture setters below, because every
    // picture path points into them.
    InitBindDeviceResources();
    ui->setupUi(this);
    // Timers only get their periods and slots here; eventFilter starts and stops them as their
    // pages show and hide.
    m_timerLoading.setInterval(kLoadingStepMs);
    m_timerPollBindResult.setInterval(kAnimationStepMs);
    connect(&m_timerLoading, &QTimer::timeout, this, &CUIBindDeviceMain::on_timeout_loading);
    connect(&m_timerPollBindResult, &QTimer::timeout, this, &CUIBindDeviceMain::on_timeout_pollBindResult);
    // These filters route the pages' show and hide events, the QR widget's painting and hovering
    // over the three camera models through eventFilter.
    ui->page_loading->installEventFilter(this);
    ui->page_pollBindResult->installEventFilter(this);
    ui->widget_QRCode->installEventFilter(this);
    ui->widget_resetCamera_device_1->installEventFilter(this);
    ui->widget_resetCamera_device_2->installEventFilter(this);
    ui->widget_resetCamera_device_3->installEventFilter(this);
    // Sets the starting dot pattern and highlights the first camera model before any page is
    // shown.
    SetDotPictures(1, 3, 2);
    SelectResetCameraDevice(1);
    // The expired-code notice and the Refresh button stay hidden until OnBindQRCodeExpired shows
    // them.
    ui->label_scanQRCodeInvalid->hide();
    ui->pushButton_scanQRCodeRefresh->hide();
    ui->stackedWidget->setCurrentIndex(PageSetupCamera);
    // Keeps the Next button's text in step with the Wi-Fi name; the direct call covers text
    // present before any change.
    connect(ui->lineEdit_wifiName, &QLineEdit::textChanged, this, &CUIBindDeviceMain::UpdateWifiNextText);
    UpdateWifiNextText();
}

CUIBindDeviceMain::~CUIBindDeviceMain() = default;

IVQInterface* CUIBindDeviceMain::GetInterface(int id) {
    return id == IUIBindDevice::kInterfaceId ? static_cast<IUIBindDevice*>(this) : nullptr;
}

int CUIBindDeviceMain::CurrentPage() const { return ui->stackedWidget->currentIndex(); }

void CUIBindDeviceMain::ShowPage(int page) { ui->stackedWidget->setCurrentIndex(page); }

void CUIBindDeviceMain::ResetWizard() {
    // With the image cleared, a later paint of the QR widget draws nothing until a new code
    // arrives.
    m_imgQRCode = QImage();
    ShowPage(PageSetupCamera);
    if (auto* logic = Find<ILogicBindDevice>()) logic->StopBind();
    // Set explicitly because setCurrentIndex emits no currentChanged when the first page is
    // already current, so the slot that clears the step would not run.
    m_nStep = StepNone;
}

void CUIBindDeviceMain::StartWizard() { ResetWizard(); }

// ---- results of the binding logic ----

void CUIBindDeviceMain::OnGetBindQRCodeResult(bool ok, QImage qr) {
    // On failure the user goes back to the Wi-Fi page to try again, and nothing else changes.
    if (!ok) {
        ShowPage(PageInputWifiInfo);
        ShowMessage(tr("Generate QRCode Fail"));
        return;
    }
    // A new code clears the expired state and hides its notice. Sizing the widget to the image
    // makes the picture fill it exactly, since PaintQRCode draws at 0,0 without scaling.
    m_bQRCodeExpired = false;
    m_imgQRCode = qr;
    ui->label_scanQRCodeInvalid->hide();
    ui->pushButton_scanQRCodeRefresh->hide();
    ui->widget_QRCode->setFixedSize(qr.size());
    ui->widget_QRCode->update();
    ShowPage(PageScanQRCode);
}

void CUIBindDeviceMain::OnBindQRCodeExpired() {
    // Only marks the code and repaints; PaintQRCode lays the dark veil over it, and the Refresh
    // button lets the user request another code.
    m_bQRCodeExpired = true;
    ui->widget_QRCode->update();
    ui->label_scanQRCodeInvalid->show();
    ui->pushButton_scanQRCodeRefresh->show();
}

void CUIBindDeviceMain::OnCheckBindResult(int result, QString uid) {
    if (result == BindOk) {
        auto* devices = Find<IUIDeviceList>();
        // Without the device list, nothing is recorded and the wizard stays where it is.
        if (!devices) return;
        // The id and the step wait for OnDeviceListRefreshed, which opens the naming page once the
        // refresh has come back.
        m_strNewDeviceId = uid;
        m_nStep = StepAfterBind;
        devices->RefreshDeviceList();
        return;
    }
    m_nStep = StepNone;
    // A failure changes the page only if the user is still on the polling page; on any other page
    // it just clears the step.
    if (CurrentPage() == PagePollBindResult) ShowPage(PageBindFail);
}

void CUIBindDeviceMain::OnDeviceListRefreshed() {
    if (m_nStep == StepAfterBind) {
        STRU_DEVICE_INFO device;
        // If the account has no device with this id, the name field starts empty.
        const QString name =
            CVQUserInfoMgr::GetInstance()->GetDeviceInfo(m_strNewDeviceId, &device) ? device.name : QString();
        ui->lineEdit_deviceName->setText(name);
        // Selected and focused so that typing replaces the proposed name.
        ui->lineEdit_deviceName->selectAll();
        ui->lineEdit_deviceName->setFocus();
        // Showing this page clears m_nStep through on_stackedWidget_currentChanged, so a later
        // refresh does nothing here.
        ShowPage(PageBindSuccess);
    } else if (m_nStep == StepAfterRename) {
        // After a successful rename, the wizard hands the right pane back to its welcome page.
        if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetPage(IUIVQVideoShowMain::PageWelcome);
    }
}

void CUIBindDeviceMain::OnEditDeviceNameResult(bool ok) {
    if (ok) {
        auto* devices = Find<IUIDeviceList>();
        // As with a bind, nothing happens without the device list.
        if (!devices) return;
        m_nStep = StepAfterRename;
        devices->RefreshDeviceList();
        return;
    }
    // The naming page comes back with the typed name kept, so the user can retry.
    ShowPage(PageBindSuccess);
    ShowMessage(tr("Change Camera name fail"));
}

// ---- page flow ----

void CUIBindDeviceMain::on_stackedWidget_currentChanged(int index) {
    // Any move to another page cancels a pending step, so a device-list refresh that arrives
    // afterwards leaves the wizard alone.
    m_nStep = StepNone;
    if (index == PageInputWifiInfo) ui->lineEdit_wifiName->setFocus();
}

void CUIBindDeviceMain::on_pushButton_setupCameraFAQ_clicked() { ShowPage(PageResetCamera); }
void CUIBindDeviceMain::on_pushButton_setupCameraNext_clicked() { ShowPage(PageInputWifiInfo); }
void CUIBindDeviceMain::on_pushButton_inputWifiInfoBack_clicked() { ShowPage(PageSetupCamera); }
void CUIBindDeviceMain::on_pushButton_inputWifiInfoFAQ_clicked() { OpenFaqPage(QStringLiteral("result/buildwifi")); }
void CUIBindDeviceMain::on_pushButton_inputWifiInfoNext_clicked() { RequestQRCode(); }
void CUIBindDeviceMain::on_lineEdit_wifiPassword_returnPressed() { RequestQRCode(); }

void CUIBindDeviceMain::RequestQRCode() {
    const QString name = ui->lineEdit_wifiName->text();  // as typed: a name of blanks is a name
    const QString password = ui->lineEdit_wifiPassword->text();
    // Only an empty name is refused here. A non-empty result from CheckWifiInput is its message
    // about a field that is too long, and it stops the request.
    if (name.isEmpty()) {
        ShowMessage(tr("Wifi name can not empty"));
        return;
    }
    const QString tooLong = CheckWifiInput(name, password);
    if (!tooLong.isEmpty()) {
        CVQCommonShowDlg::ShowMsg(tooLong, 1);
        return;
    }
    // The loading page stays until OnGetBindQRCodeResult switches to the code or back to the Wi-Fi
    // page, and it stays if no binding logic is found.
    ShowPage(PageLoading);
    if (auto* logic = Find<ILogicBindDevice>()) logic->SendGetBindkeyWithTimestamp(name, password);
}

void CUIBindDeviceMain::UpdateWifiNextText() {
    // An empty name shows "Please choose Wi-Fi"; any typed name, even one letter, shows "Next".
    ui->pushButton_inputWifiInfoNext->setText(ui->lineEdit_wifiName->text().isEmpty() ? tr("Please choose Wi-Fi")
                                                                                       : tr("Next"));
}

void CUIBindDeviceMain::on_pushButton_scanQRCodeBack_clicked() { ShowPage(PageInputWifiInfo); }
void CUIBindDeviceMain::on_pushButton_scanQRCodeRefresh_clicked() { RequestQRCode(); }
void CUIBindDeviceMain::on_pushButton_scanQRCodeFAQ_clicked() { OpenFaqPage(QStringLiteral("result/cantresearch")); }

void CUIBindDeviceMain::on_pushButton_scanQRCodeNext_clicked() {
    // The page is shown before checking starts, so a failure reported from then on finds the
    // polling page current and switches to the failure page.
    ShowPage(PagePollBindResult);
    if (auto* logic = Find<ILogicBindDevice>()) logic->StartCheckBindkey();
}

void CUIBindDeviceMain::on_pushButton_pollBindResultBack_clicked() {
    // Checking stops whenever the user leaves the polling page by Back or an FAQ button; FAQ1's
    // Back restarts it.
    if (auto* logic = Find<ILogicBindDevice>()) logic->StopCheckBindkey();
    ShowPage(PageScanQRCode);
}

void CUIBindDeviceMain::on_pushButton_pollBindResultFAQ1_clicked() {
    if (auto* logic = Find<ILogicBindDevice>()) logic->StopCheckBindkey();
    ShowPage(PagePollBindResultFAQ1);
}

void CUIBindDeviceMain::on_pushButton_pollBindResultFAQ2_clicked() {
    if (auto* logic = Find<ILogicBindDevice>()) logic->StopCheckBindkey();
    ShowPage(PageResetCamera);
}

void CUIBindDeviceMain::on_pushButton_pollBindResultFAQ1Back_clicked() {
    ShowPage(PagePollBindResult);
    if (auto* logic = Find<ILogicBindDevice>()) logic->StartCheckBindkey();
}

void CUIBindDeviceMain::on_pushButton_pollBindResultFAQ1InputWifiAgain_clicked() {
    ShowPage(PageInputWifiInfo);
    ui->lineEdit_wifiName->setFocus();
}

// The three suggestion pages form a chain that can be walked back and forth; the last one leads to
// the reset instructions.
void CUIBindDeviceMain::on_pushButton_pollBindResultFAQ1Next_clicked() { ShowPage(PageBindResultSuggest1); }
void CUIBindDeviceMain::on_pushButton_pollBindResultSuggest1Back_clicked() { ShowPage(PagePollBindResultFAQ1); }
void CUIBindDeviceMain::on_pushButton_pollBindResultSuggest1Next_clicked() { ShowPage(PageBindResultSuggest2); }
void CUIBindDeviceMain::on_pushButton_pollBindResultSuggest2Back_clicked() { ShowPage(PageBindResultSuggest1); }
void CUIBindDeviceMain::on_pushButton_pollBindResultSuggest2Next_clicked() { ShowPage(PageBindResultSuggest3); }
void CUIBindDeviceMain::on_pushButton_pollBindResultSuggest3Back_clicked() { ShowPage(PageBindResultSuggest2); }
void CUIBindDeviceMain::on_pushButton_pollBindResultSuggest3Next_clicked() { ShowPage(PageResetCamera); }
void CUIBindDeviceMain::on_pushButton_resetCameraBack_clicked() { ShowPage(PageSetupCamera); }
void CUIBindDeviceMain::on_pushButton_resetCameraNext_clicked() { ShowPage(PageSetupCamera); }

void CUIBindDeviceMain::on_pushButton_bindSuccessBack_clicked() {
    // Cleared so that a refresh still pending cannot reopen the naming page.
    m_nStep = StepNone;
    ShowPage(PageSetupCamera);
}

void CUIBindDeviceMain::on_pushButton_bindSuccessSave_clicked() {
    // Trimmed here, unlike the Wi-Fi name, so a name of only blanks counts as empty.
    const QString name = ui->lineEdit_deviceName->text().trimmed();
    if (name.isEmpty()) {
        ShowMessage(tr("Camera name can not be empty"));
        return;
    }
    STRU_DEVICE_INFO device;
    // An unchanged name needs no request, and the wizard goes straight to the welcome page.
    if (CVQUserInfoMgr::GetInstance()->GetDeviceInfo(m_strNewDeviceId, &device) && device.name == name) {
        if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetPage(IUIVQVideoShowMain::PageWelcome);
        return;
    }
    // After the request, the loading page waits for OnEditDeviceNameResult.
    if (auto* logic = Find<ILogicBindDevice>()) logic->SendEditDeviceName(m_strNewDeviceId, name);
    ShowPage(PageLoading);
}

void CUIBindDeviceMain::PutRoomName(const QObject* button) {
    // The room buttons copy their own label into the name field; a sender that is not a button
    // changes nothing.
    if (auto* b = qobject_cast<const QAbstractButton*>(button)) ui->lineEdit_deviceName->setText(b->text());
}

// sender() is the clicked button here, because these slots run from its clicked signal.
void CUIBindDeviceMain::on_pushButton_bindSuccessLivingRoom_clicked() { PutRoomName(sender()); }
void CUIBindDeviceMain::on_pushButton_bindSuccessBedroom_clicked() { PutRoomName(sender()); }
void CUIBindDeviceMain::on_pushButton_bindSuccessKitchen_clicked() { PutRoomName(sender()); }
void CUIBindDeviceMain::on_pushButton_bindSuccessGarden_clicked() { PutRoomName(sender()); }
void CUIBindDeviceMain::on_pushButton_bindSuccessFrontdoor_clicked() { PutRoomName(sender()); }
void CUIBindDeviceMain::on_pushButton_bindSuccessPatio_clicked() { PutRoomName(sender()); }
void CUIBindDeviceMain::on_pushButton_bindSuccessOffice_clicked() { PutRoomName(sender()); }
void CUIBindDeviceMain::on_pushButton_bindSuccessStorage_clicked() { PutRoomName(sender()); }

void CUIBindDeviceMain::on_pushButton_bindFailBack_clicked() { ShowPage(PageInputWifiInfo); }
void CUIBindDeviceMain::on_pushButton_bindFailNext_clicked() { ShowPage(PageResetCamera); }

// ---- animations and pictures ----

void CUIBindDeviceMain::SetDotPictures(int first, int second, int third) {
    const QString dots = QLatin1String(kDots);
    // Each widget gets the dot picture numbered by its argument, so (1,3,2) puts 1.png, 3.png and
    // 2.png from left to right.
    ui->widget_load1->setStyleSheet(BorderImage(dots + QString::number(first) + ".png"));
    ui->widget_load2->setStyleSheet(BorderImage(dots + QString::number(second) + ".png"));
    ui->widget_load3->setStyleSheet(BorderImage(dots + QString::number(third) + ".png"));
}

void CUIBindDeviceMain::on_timeout_loading() {
    // The phase cycles 0, 1, 2, 0; from phase 2 the next tick gives phase 0 and the pattern
    // (1,3,2).
    m_nDotPhase = (m_nDotPhase + 1) % 3;
    switch (m_nDotPhase) {
    case 0: SetDotPictures(1, 3, 2); break;
    case 1: SetDotPictures(2, 1, 3); break;
    default: SetDotPictures(3, 2, 1); break;
    }
}

void CUIBindDeviceMain::SetAnimationFrame(int frame) {
    ui->widget_pollBindResult_loading->setStyleSheet(
        Picture(QStringLiteral("binddevice_pollBindResult_bkgif/%1.png").arg(frame)));
}

void CUIBindDeviceMain::on_timeout_pollBindResult() {
    // After frame 29 the count wraps to 0, so the 30 pictures loop.
    m_nAnimationFrame = (m_nAnimationFrame + 1) % kAnimationFrames;
    SetAnimationFrame(m_nAnimationFrame);
}

void CUIBindDeviceMain::SelectResetCameraDevice(int model) {
    QWidget* models[] = {ui->widget_resetCamera_device_1, ui->widget_resetCamera_device_2,
                         ui->widget_resetCamera_device_3};
    // Model 2, for example, gives device_1, device_selected_2 and device_3, and then background
    // bk_2.
    for (int i = 1; i <= 3; ++i) {
        const QString name = i == model ? QStringLiteral("binddevice_resetcamera_device_selected_%1.png")
                                        : QStringLiteral("binddevice_resetcamera_device_%1.png");
        models[i - 1]->setStyleSheet(Picture(name.arg(i)));
    }
    ui->widget_6->setStyleSheet(Picture(QStringLiteral("binddevice_resetcamera_bk_%1.png").arg(model)));
}

void CUIBindDeviceMain::PaintQRCode() {
    // Runs from eventFilter during the widget's own paint event, which is when Qt lets a painter
    // open on that widget.
    QPainter painter(ui->widget_QRCode);
    painter.drawImage(0, 0, m_imgQRCode);
    if (m_bQRCodeExpired) {
        // A black layer at alpha 200 of 255, the same size as the code, darkens it without hiding
        // it completely.
        QImage veil(m_imgQRCode.size(), QImage::Format_ARGB32);
        veil.fill(QColor(0, 0, 0, 200));
        painter.drawImage(0, 0, veil);
    }
}

bool CUIBindDeviceMain::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Returning true stops the QR widget's own painting, so only PaintQRCode draws it.
    if (watched == ui->widget_QRCode && type == QEvent::Paint) {
        PaintQRCode();
        return true;
    }
    if (watched == ui->page_loading) {
        // Each show restarts the dots from a fixed pattern and phase, and hiding stops the timer
        // so it does not run off screen.
        if (type == QEvent::Show) {
            SetDotPictures(1, 2, 3);
            m_nDotPhase = 0;
            m_timerLoading.start();
        } else if (type == QEvent::Hide) {
            m_timerLoading.stop();
        }
    } else if (watched == ui->page_pollBindResult) {
        if (type == QEvent::Show) {
            // The animation restarts from frame 0 on each show.
            m_nAnimationFrame = 0;
            SetAnimationFrame(0);
            m_timerPollBindResult.start();
        } else if (type == QEvent::Hide) {
            m_timerPollBindResult.stop();
        }
    } else if (type == QEvent::Enter) {
        if (watched == ui->widget_resetCamera_device_1) SelectResetCameraDevice(1);
        if (watched == ui->widget_resetCamera_device_2) SelectResetCameraDevice(2);
        if (watched == ui->widget_resetCamera_device_3) SelectResetCameraDevice(3);
    }
    // Every event, the ones handled above included, goes on to the base filter, except the QR
    // widget's paint event.
    return QWidget::eventFilter(watched, event);
}

void CUIBindDeviceMain::paintEvent(QPaintEvent* event) {
    (void)event;
    // Drawing PE_Widget with the style is what lets a style-sheet background appear on a plain
    // QWidget subclass.
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CUIBindDeviceMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // retranslateUi sets the Next button back to its designer text, so UpdateWifiNextText runs
        // after it to restore the right label.
        ui->retranslateUi(this);
        UpdateWifiNextText();
    }
    QWidget::changeEvent(event);
}
