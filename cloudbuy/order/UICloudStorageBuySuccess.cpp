/*
 * Shows a paid order. SetOrder writes the order number, time, device, service, period and paid
 * amount, then FitCardLines sets the indent and wrapping of four lines from their measured widths.
 * PaidAmount applies the confirmation page's price rule to the stored order record. The watch
 * button starts cloud playback for the order's device and switches the main video pane to page 3;
 * back asks the purchase window for its page 0.
 */
#include "cloudbuy/order/UICloudStorageBuySuccess.h"

#include "cloudbuy/CloudBuyResources.h"
#include "cloudbuy/order/CloudBuyPageTexts.h"
#include "services/session/DeviceInfo.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/interface/ILogicCameraShowCloudStorage.h"
#include "shell/interface/IUICloudStorageBuy.h"
#include "shell/interface/IUIVQVideoShowMain.h"
#include "ui_UICloudStorageBuySuccess.h"

#include <QDateTime>
#include <QLabel>
#include <QTextDocument>
#include <QtMath>

#include <algorithm>

CUICloudStorageBuySuccess::CUICloudStorageBuySuccess(QWidget* parent)
    : CStyledWidget(parent), ui(new Ui::CUICloudStorageBuySuccess) {
    InitCloudBuyResources();
    ui->setupUi(this);
    connect(ui->pushButton_towatch, &QPushButton::clicked, this, &CUICloudStorageBuySuccess::slot_btnClickToWatch);
    connect(ui->pushButton_back, &QPushButton::clicked, this, &CUICloudStorageBuySuccess::slot_btnClickBack);
}

CUICloudStorageBuySuccess::~CUICloudStorageBuySuccess() { delete ui; }

// Example with a 2990 price: no coupon gives 2990, a non-7 coupon of 500 gives 2490, and a type-7
// coupon of 990 gives 990. A result below 1 becomes 1.
int CUICloudStorageBuySuccess::PaidAmount(const STRU_CLOUDSTORAGEBUY_ORDER& order) {
    if (!order.ifhascoupon) return order.price;
    const int paid = order.coupon_type == 7 ? order.coupon_discount : order.price - order.coupon_discount;
    return paid >= 1 ? paid : 1;
}

void CUICloudStorageBuySuccess::SetOrder(const STRU_CLOUDSTORAGEBUY_ORDER& order) {
    m_order = order;
    ui->label_ordercode->setText(tr("lang_keyword_cloudstoragebuysuccessordernumber").arg(order.order_code));
    ui->label_ordertime->setText(tr("lang_keyword_cloudstoragebuysuccessordertime")
                                     .arg(QDateTime::fromSecsSinceEpoch(order.create_time).toString("yyyy/MM/dd hh:mm:ss")));
    STRU_DEVICE_INFO device;
    CVQUserInfoMgr::GetInstance()->GetDeviceInfo(order.uid, &device);
    ui->label_devicename->setText(tr("lang_keyword_cloudstoragebuysuccessdevicename").arg(device.name));
    ui->label_servicename->setText(tr("lang_keyword_cloudstoragebuysuccessservicedes")
                                       .arg(GetCloudStorageServiceTimeText(order.service_time))
                                       .arg(order.product_subType));
    ui->label_servicetime->setText(
        DateRangeText(tr("lang_keyword_cloudstoragebuysuccessservictime"), order.start_time, order.end_time));
    const int paid = PaidAmount(order);
    const QString paidText = tr("lang_keyword_cloudstoragebuysuccessprice").arg(YuanText(paid));
    // Without a coupon the label is plain text. With one it is rich text, and both inserted texts
    // are HTML-escaped so that characters such as < or & show literally.
    if (!order.ifhascoupon) {
        ui->label_price->setTextFormat(Qt::PlainText);
        ui->label_price->setText(tr("lang_keyword_cloudstoragebuysuccessneedprice").arg(paidText));
    } else {
        ui->label_price->setTextFormat(Qt::RichText);
        ui->label_price->setText(tr("lang_keyword_cloudstoragebuysuccessneedpricehascoupon")
                                     .arg(paidText.toHtmlEscaped(),
                                          tr("lang_keyword_cloudstoragebuysuccessdiscount")
                                              .arg(YuanText(order.price - paid))
                                              .toHtmlEscaped()));
    }
    // Runs after the text format and text are set, because the measurement depends on both.
    FitCardLines();
}

// The four lines of the order under the order number start 125 px in, one under the other; when
// the widest of them does not fit there, they all start as far in as it leaves room for, and a
// line wider than the card wraps.
void CUICloudStorageBuySuccess::FitCardLines() {
    constexpr int kIndent = 125;
    QLabel* lines[] = {ui->label_devicename, ui->label_servicename, ui->label_servicetime, ui->label_price};
    const QMargins margins = ui->verticalLayout_card->contentsMargins();
    // Room is the card's minimum width less its layout margins.
    const int room = ui->widget->minimumWidth() - margins.left() - margins.right();
    int widest = 0;
    for (QLabel* line : lines) {
        line->ensurePolished();
        int width = 0;
        // Rich text is measured as a margin-free QTextDocument in the label's font, so markup does
        // not count toward the width.
        if (line->textFormat() == Qt::RichText) {
            QTextDocument doc;
            doc.setDefaultFont(line->font());
            doc.setDocumentMargin(0);
            doc.setHtml(line->text());
            width = qCeil(doc.idealWidth());
        } else {
            width = line->fontMetrics().horizontalAdvance(line->text());
        }
        widest = std::max(widest, width);
        // Only a line wider than the room wraps; the others stay on one line.
        line->setWordWrap(width > room);
    }
    // Examples with 400 px of room: a widest line of 300 gives an indent of 100, one of 200 gives
    // 125, and one of 450 gives 0. All four lines share this one indent.
    const int indent = std::clamp(room - widest, 0, kIndent);
    for (QLabel* line : lines) line->setIndent(indent);
}

void CUICloudStorageBuySuccess::slot_btnClickToWatch() {
    IVQInterfaceMgr* mgr = GetInterfaceMgr();
    if (auto* playback = QueryInterface<ILogicCameraShowCloudStorage>(mgr)) {
        // The camera's own record: its accepted PIN, if any, is looked up by its id, so no
        // other camera's PIN travels with it.
        STRU_DEVICE_INFO device;
        CVQUserInfoMgr::GetInstance()->GetDeviceInfo(m_order.uid, &device);
        playback->StartForDevice(device, false);
    }
    // Switches the pane whether or not the playback interface was found.
    if (auto* pane = QueryInterface<IUIVQVideoShowMain>(GetInterfaceMgr())) pane->SetPage(3);
}

void CUICloudStorageBuySuccess::slot_btnClickBack() {
    // Asks the purchase window to show its page 0.
    if (auto* window = QueryInterface<IUICloudStorageBuy>(GetInterfaceMgr())) window->ShowPage(0);
}
