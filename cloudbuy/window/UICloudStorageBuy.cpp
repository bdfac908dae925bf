/*
 * Drives the cloud-storage purchase window by sending each purchase request through the HTTP
 * interface, tagged with a serial that is recorded per request kind. On each reply, the window
 * first drops it unless its serial is still the newest of that kind. Successful replies chain into
 * the next request, with the loading page shown in between. The chains are: products, then service
 * stats, then the product page; an order in mode 0, then coupons, then confirmation; and a code
 * check, the user's OK, then an order in mode 1. Failures return to the page the user came from
 * with a modal message, and a timer animates the loading dots only while the loading page is
 * shown.
 */
#include "cloudbuy/window/UICloudStorageBuy.h"
#include "ui_UICloudStorageBuy.h"

#include "cloudbuy/CloudBuyResources.h"
#include "cloudbuy/charge/UICloudStorageBuyChargeUse.h"
#include "cloudbuy/charge/UICloudStorageBuyChargeUseSuccess.h"
#include "cloudbuy/order/UICloudStorageBuyProductConfirm.h"
#include "cloudbuy/order/UICloudStorageBuySuccess.h"
#include "cloudbuy/products/UICloudStorageBuyProducts.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/session/AcceptedPinCodes.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/common/WidgetHelpers.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/ILogicCloudStorageBuyHttp.h"
#include "shell/interface/IUICloudStorageList.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QDateTime>
#include <QEvent>
#include <QTimerEvent>

// Each tag is a key of m_requestSerials, which keeps only the newest serial sent under that tag.
const char CUICloudStorageBuy::kTagProducts[] = "SendHttpOrderPaymentProducts";
const char CUICloudStorageBuy::kTagCloudStats[] = "SendHttpV5CloudStats";
const char CUICloudStorageBuy::kTagOrderGenerate[] = "PostHttpV5OrderPaymentOrderGenerate";
const char CUICloudStorageBuy::kTagCoupon[] = "SendHttpV5CloudStorageChargeCoupon";
const char CUICloudStorageBuy::kTagCheckCharge[] = "SendHttpV5CloudStorageChargeCheckCharge";
const char CUICloudStorageBuy::kTagOrders[] = "SendHttpV5OrderpaymentOrders";

namespace {

template <class I>
I* Find() {
    // Lookup in the interface manager; every caller checks the result for null before using it.
    return QueryInterface<I>(GetInterfaceMgr());
}

void SendEvent(const QString& name, const QString& result = QString()) {
    CVQClientDAMgr::GetInstance()->SendEvent(name, result);
}

void SendFailEvent(const QString& what, int code) {
    // The detail joins the step and the code, so a rejected check with code 51016 is reported as
    // check-51016.
    CVQClientDAMgr::GetInstance()->SendEventWithParam("CloudStorageBuyChargeConvertFial", "FailDes",
                                                      QString("%1-%2").arg(what).arg(code), QString());
}

// The serials of all purchase windows of the process: a reply that comes back after its window
// was released can never carry the serial of a request of the next window.
int g_nextRequestSerial = 0;

// %1 is filled with the picture number, 1 to 3.
const char kDot[] = "border-image: url(:/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/%1.png);";

}  // namespace

CUICloudStorageBuy::CUICloudStorageBuy(QWidget* parent) : CStyledWidget(parent), ui(new Ui::CUICloudStorageBuy()) {
    InitCloudBuyResources();
    ui->setupUi(this);
    // Without the HTTP interface, no request goes out and the window stays on the loading page.
    if (auto* http = Find<ILogicCloudStorageBuyHttp>()) http->SendV5OrderpaymentProducts(NewSerial(kTagProducts));
    ShowPage(PageLoading);
    // The filter starts the dot animation when the loading page is shown and stops it when the
    // page is hidden.
    ui->page_loading->installEventFilter(this);
}

CUICloudStorageBuy::~CUICloudStorageBuy() = default;

CUICloudStorageBuyProducts* CUICloudStorageBuy::ProductsPage() const { return ui->widget_products; }
CUICloudStorageBuyProductConfirm* CUICloudStorageBuy::OrderConfirmPage() const { return ui->widget_orderconfirm; }
CUICloudStorageBuyChargeUse* CUICloudStorageBuy::ChargeConvertPage() const { return ui->widget_chargeconvert; }
CUICloudStorageBuySuccess* CUICloudStorageBuy::BuySuccessPage() const { return ui->widget_buysuccess; }

int CUICloudStorageBuy::NewSerial(const QString& tag) {
    // Post-increment, so the first serial of the process is 0. Sending products as 0 and resending
    // them as 2 overwrites the tag's entry, and a late reply carrying 0 is then dropped.
    const int serial = g_nextRequestSerial++;
    m_requestSerials[tag] = serial;
    return serial;
}

bool CUICloudStorageBuy::IsNewest(const QString& tag, int serial) const {
    auto it = m_requestSerials.constFind(tag);
    // A tag that was never sent has no entry, so any reply under it is dropped.
    return it != m_requestSerials.constEnd() && it.value() == serial;
}

int CUICloudStorageBuy::CurrentPage() const {
    // The outer stack is checked first; the inner stack's page only counts when the content page
    // is shown.
    QWidget* outer = ui->stackedWidget->currentWidget();
    if (outer == ui->page_loading) return PageLoading;
    if (outer == ui->page_loadfail) return PageLoadFail;
    QWidget* inner = ui->stackedWidget_content->currentWidget();
    if (inner == ui->page_orderconfirm) return PageOrderConfirm;
    if (inner == ui->page_buysuccess) return PageBuySuccess;
    if (inner == ui->page_chargeconvert) return PageChargeConvert;
    // Any inner page other than the three matched ones is reported as the products page.
    return PageProducts;
}

void CUICloudStorageBuy::SetDevice(const QString& deviceId) {
    // Only the products and service-code pages need the camera id.
    ui->widget_products->SetDeviceId(deviceId);
    ui->widget_chargeconvert->SetDeviceId(deviceId);
}

void CUICloudStorageBuy::ShowPage(int page) {
    switch (page) {
    // Each content page needs two switches: the outer stack to the content page, then the inner
    // stack to the page.
    case PageProducts:
        ui->stackedWidget->setCurrentWidget(ui->page_content);
        ui->stackedWidget_content->setCurrentWidget(ui->page_products);
        break;
    case PageOrderConfirm:
        ui->stackedWidget->setCurrentWidget(ui->page_content);
        ui->stackedWidget_content->setCurrentWidget(ui->page_orderconfirm);
        break;
    case PageBuySuccess:
        ui->stackedWidget->setCurrentWidget(ui->page_content);
        ui->stackedWidget_content->setCurrentWidget(ui->page_buysuccess);
        break;
    case PageChargeConvert:
        ui->stackedWidget->setCurrentWidget(ui->page_content);
        ui->stackedWidget_content->setCurrentWidget(ui->page_chargeconvert);
        // The analytics event is sent every time the service-code page is shown, not only the
        // first time.
        SendEvent("CloudStorageBuyShowChargePage");
        break;
    case PageLoading: ui->stackedWidget->setCurrentWidget(ui->page_loading); break;
    case PageLoadFail: ui->stackedWidget->setCurrentWidget(ui->page_loadfail); break;
    // Unknown page numbers leave both stacks unchanged.
    default: break;
    }
}

void CUICloudStorageBuy::GenerateOrder(const QString& deviceId, int days, int months) {
    // Two-level lookup, days first and months second. An unknown combination returns before
    // anything changes, so the loading page is not shown.
    auto byDays = m_products.find(days);
    if (byDays == m_products.end()) return;
    auto product = byDays->second.find(months);
    if (product == byDays->second.end()) return;
    ShowPage(PageLoading);
    // The confirm page gets the product before the order request, so it is ready when the coupons
    // reply shows that page.
    ui->widget_orderconfirm->SetProduct(product->second);
    // Sent with an empty service code and mode 0, which OnOrderGenerateResult uses to pick the
    // purchase branch. A non-numeric product id parses as 0.
    if (auto* http = Find<ILogicCloudStorageBuyHttp>())
        http->SendV5OrderpaymentOrderGenerate(deviceId, QString(), product->second.product_id.toInt(nullptr, 10), 0,
                                              NewSerial(kTagOrderGenerate));
}

void CUICloudStorageBuy::CheckServiceCode(const QString& deviceId, const QString& serviceCode) {
    auto* http = Find<ILogicCloudStorageBuyHttp>();
    // Without the HTTP interface, the page is left as it is.
    if (!http) return;
    ShowPage(PageLoading);
    http->SendV5CloudStorageChargeCheckCharge(deviceId, serviceCode, NewSerial(kTagCheckCharge));
}

void CUICloudStorageBuy::QueryOrders() {
    auto* http = Find<ILogicCloudStorageBuyHttp>();
    if (!http) return;
    ShowPage(PageLoading);
    http->SendV5OrderpaymentOrders(NewSerial(kTagOrders));
}

void CUICloudStorageBuy::OnProductsResult(bool ok, const CloudStorageBuyProductMap& products, int serial) {
    if (!IsNewest(kTagProducts, serial)) return;
    // Any failure in the loading chain ends on the load-fail page.
    if (!ok) {
        ShowPage(PageLoadFail);
        return;
    }
    m_products = products;
    // The stats are requested only after the products arrive, so the product page is never filled
    // with half the data.
    if (auto* http = Find<ILogicCloudStorageBuyHttp>()) http->SendV5CloudStatsAll(1, NewSerial(kTagCloudStats));
}

void CUICloudStorageBuy::OnCloudStatsResult(bool ok, const CloudStorageServiceTimeMap& times, int serial) {
    if (!IsNewest(kTagCloudStats, serial)) return;
    if (!ok) {
        ShowPage(PageLoadFail);
        return;
    }
    m_serviceTimes = times;
    // Both pages get the data before the product page replaces the loading page.
    ui->widget_products->SetData(m_products, m_serviceTimes);
    ui->widget_chargeconvert->SetServiceTimes(m_serviceTimes);
    ShowPage(PageProducts);
}

void CUICloudStorageBuy::OnOrderGenerateResult(int code, STRU_CLOUDSTORAGEBUY_ORDER_RESULT order, int mode,
                                               const QString& deviceId, int serial) {
    if (!IsNewest(kTagOrderGenerate, serial)) return;
    if (code == 51010) {  // an unfinished order of the user
        SendEvent("CloudStorageBuyOrderFailHaveOne");
        if (mode == 1) SendFailEvent("Convert", code);
        ShowPage(PageProducts);
        ShowMessage(tr("lang_keyword_cloudstoragebuyhasorder"));
        return;
    }
    // The order was created; the mode says whether it is a purchase (0) or a code redemption (1).
    if (code == 20000) {
        if (mode == 0) {
            // Keeps the order on the confirm page; the loading page stays up until the coupon
            // reply shows confirmation.
            ui->widget_orderconfirm->SetOrder(deviceId, order);
            ShowPage(PageLoading);
            if (auto* http = Find<ILogicCloudStorageBuyHttp>())
                http->SendV5CloudStorageChargeCoupon(NewSerial(kTagCoupon));
        } else if (mode == 1) {
            SendEvent("CloudStorageBuyChargeConvertSuccess");
            ShowPage(PageChargeConvert);
            {
                // Modal: the camera id below is read only after the user closes the popup.
                CUICloudStorageBuyChargeUseSuccess popup(this);
                const QRect place = GetCenterShowRect(&popup, this);
                if (!place.isEmpty()) popup.move(place.topLeft());
                popup.exec();
            }
            QString cameraId, serviceCode;
            // The camera and code are read back from the service-code page, not from the reply.
            ui->widget_chargeconvert->GetChargeInfo(cameraId, serviceCode);
            // the camera now has a service: "My cloud storage" lists it, as after a paid order
            if (auto* list = Find<IUICloudStorageList>()) list->RefreshIfVisible(cameraId);
            // playback of the camera asks for its PIN again
            CAcceptedPinCodes::Remove(cameraId);
            if (auto* cloud = Find<ILogicCameraShowCloudStorage>()) {
                STRU_DEVICE_INFO device;
                CVQUserInfoMgr::GetInstance()->GetDeviceInfo(cameraId, &device);
                cloud->StartForDevice(device, false);
            }
            // leaving the purchase page releases this window
            if (auto* pane = Find<IUIVQVideoShowMain>()) pane->SetPage(IUIVQVideoShowMain::PageCloudPlayback);
        }
        // Returns straight away; nothing in this branch touches the window after the pane is
        // switched.
        return;
    }
    // Any other code is a failure; a purchase order returns to the product page.
    if (mode == 0) {
        ShowPage(PageProducts);
        ShowMessage(tr("lang_keyword_cloudstoragebuycreateorderfail"));
        return;
    }
    // A redemption failure stays on the service-code page, and 51016 picks the invalid-code text
    // instead of the generic one.
    SendFailEvent("Convert", code);
    ShowPage(PageChargeConvert);
    ShowMessage(code == 51016 ? tr("lang_keyword_cloudstoragebuychargeconvertcodeinvalid")
                              : tr("lang_keyword_cloudstoragebuycreateorderfail"));
}

void CUICloudStorageBuy::OnCouponResult(bool ok, const CloudStorageBuyCouponList& coupons, int serial) {
    if (!IsNewest(kTagCoupon, serial)) return;
    // A failed coupon request still leads to confirmation, with an empty coupon list.
    ui->widget_orderconfirm->SetCoupons(ok ? coupons : CloudStorageBuyCouponList());
    ShowPage(PageOrderConfirm);
}

void CUICloudStorageBuy::OnCheckChargeResult(int code, const STRU_CLOUDSTORAGEBUY_CHARGE_CHECK& check, int serial) {
    if (!IsNewest(kTagCheckCharge, serial)) return;
    // Each rejected check returns to the service-code page; 51016 gets the invalid-code text, and
    // other codes get the state-fail text.
    if (code == 51016) {
        SendFailEvent("check", code);
        ShowPage(PageChargeConvert);
        ShowMessage(tr("lang_keyword_cloudstoragebuychargeconvertcodeinvalid"));
        return;
    }
    if (code != 20000) {
        SendFailEvent("check", code);
        ShowPage(PageChargeConvert);
        ShowMessage(tr("lang_keyword_cloudstoragebuychargeconvertgetstatefail"));
        return;
    }
    QString cameraId, serviceCode;
    ui->widget_chargeconvert->GetChargeInfo(cameraId, serviceCode);
    ShowPage(PageChargeConvert);
    const QString service = tr("lang_keyword_cloudstoragebuyservicedes")
                                .arg(GetCloudStorageServiceTimeText(check.service_time))
                                .arg(check.product_subtype);
    // The dates come from seconds since the epoch and are converted in local time.
    const QDate start = QDateTime::fromSecsSinceEpoch(check.start_time).date();
    const QDate end = QDateTime::fromSecsSinceEpoch(check.end_time).date();
    const QString period = tr("lang_keyword_cloudstoragebuyservicetimedes")
                               .arg(start.year())
                               .arg(start.month())
                               .arg(start.day())
                               .arg(end.year())
                               .arg(end.month())
                               .arg(end.day());
    // The user must confirm the service and its period before the code is redeemed.
    const int result = RunCommonDlg(tr("%1\n%2").arg(service, period), 3,
                                    tr("lang_keyword_cloudstoragebuymakesureuseservicecode"));
    // Any answer but OK leaves the user on the service-code page with no request sent.
    if (result != CVQCommonShowDlg::ResultOK) return;
    ShowPage(PageLoading);
    if (auto* http = Find<ILogicCloudStorageBuyHttp>())
        http->SendV5OrderpaymentOrderGenerate(cameraId, serviceCode, 0, 1, NewSerial(kTagOrderGenerate));
}

void CUICloudStorageBuy::OnOrdersResult(bool ok, const CloudStorageBuyOrderMap& orders, int serial) {
    if (!IsNewest(kTagOrders, serial)) return;
    // A failed orders request returns to confirmation so the user can query again.
    if (!ok) {
        ShowPage(PageOrderConfirm);
        ShowMessage(tr("lang_keyword_cloudstoragebuysendhttpfail"));
        return;
    }
    // Looks up the order made on the confirm page; only status 2 counts as paid.
    auto found = orders.find(ui->widget_orderconfirm->GetOrder().order_code);
    if (found != orders.end() && found->second.status == 2) {
        SendEvent("CloudStorageBuyPayResult", "true");
        ui->widget_buysuccess->SetOrder(found->second);
        ShowPage(PageBuySuccess);
        if (auto* list = Find<IUICloudStorageList>()) list->RefreshIfVisible(found->second.uid);
        return;
    }
    // A missing order or any other status is reported to the user as an unknown result.
    SendEvent("CloudStorageBuyPayResult", "false");
    ShowPage(PageOrderConfirm);
    ShowMessage(tr("lang_keyword_cloudstoragebuyresultunkown"), tr("lang_keyword_cloudstoragebuypayfail"));
}

int CUICloudStorageBuy::RunCommonDlg(const QString& text, int buttons, const QString& okText) {
    STRU_COMMONSHOWDLG_PARAM param;
    param.strText = text;
    param.nButtons = buttons;
    param.pParent = this;
    param.strOKText = okText;
    param.bPlainText = true;
    param.nCheckState = 0;
    // Runs modally; the dialog is centred on the window only when GetCenterShowRect returns a
    // non-empty rectangle.
    CVQCommonShowDlg dlg(param);
    const QRect place = GetCenterShowRect(&dlg, this);
    if (!place.isEmpty()) dlg.move(place.topLeft());
    dlg.exec();
    return dlg.GetResult();
}

// Uses one button and returns without the result, since an OK-only box has nothing to decide.
void CUICloudStorageBuy::ShowMessage(const QString& text, const QString& okText) { RunCommonDlg(text, 1, okText); }

void CUICloudStorageBuy::SetLoadingDots(int phase) {
    // which dot shows picture 1, 2 and 3 in each phase
    static const int kOrder[3][3] = {{0, 2, 1}, {1, 0, 2}, {2, 1, 0}};
    QWidget* dots[3] = {ui->widget_load1, ui->widget_load2, ui->widget_load3};
    for (int picture = 0; picture < 3; ++picture)
        dots[kOrder[phase][picture]]->setStyleSheet(QString(kDot).arg(picture + 1));
}

bool CUICloudStorageBuy::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->page_loading) {
        if (event->type() == QEvent::Show) {
            ui->widget_load1->setStyleSheet(QString(kDot).arg(1));
            ui->widget_load2->setStyleSheet(QString(kDot).arg(2));
            ui->widget_load3->setStyleSheet(QString(kDot).arg(3));
            // Kills an earlier timer first, so only one animation timer runs when the page is
            // shown again.
            if (m_nLoadingTimerId) killTimer(m_nLoadingTimerId);
            m_nLoadingTimerId = startTimer(300, Qt::CoarseTimer);
            m_nLoadingPhase = 0;
        } else if (event->type() == QEvent::Hide) {
            if (m_nLoadingTimerId) killTimer(m_nLoadingTimerId);
            // An id of 0 marks that no animation timer is running.
            m_nLoadingTimerId = 0;
        }
    }
    return CStyledWidget::eventFilter(watched, event);
}

void CUICloudStorageBuy::timerEvent(QTimerEvent* event) {
    // Ignores other timers, and also ticks that arrive after the animation has stopped.
    if (event->timerId() != m_nLoadingTimerId || m_nLoadingTimerId == 0) return;
    // Cycles the phase 0, 1, 2, 0, so the first tick after showing the page draws phase 1.
    m_nLoadingPhase = (m_nLoadingPhase + 1) % 3;
    SetLoadingDots(m_nLoadingPhase);
}

void CUICloudStorageBuy::changeEvent(QEvent* event) {
    // Sets the designer texts again in the new language; the texts set in code keep their earlier
    // language.
    if (event->type() == QEvent::LanguageChange) ui->retranslateUi(this);
    CStyledWidget::changeEvent(event);
}
