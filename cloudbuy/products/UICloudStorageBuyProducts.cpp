/*
 * The product selection page holds three tile strips: devices, day plans and month durations,
 * filled by SetData from the product map and per-device service times. Each strip has one selected
 * tile. Choosing a day plan rebuilds the duration strip and keeps the previously checked month
 * count if the new plan offers it. Any change to the device or duration recomputes the period text
 * through CloudStorageBuyServicePeriod. Paying needs all three selections and asks the purchase
 * window to generate an order, and the pay button is enabled only while the agreement box is
 * checked. The fit helpers size the notes and period label from layout minimum widths and run
 * again on language change.
 */
#include "cloudbuy/products/UICloudStorageBuyProducts.h"
#include "ui_UICloudStorageBuyProducts.h"

#include "app/common/CommonHelpers.h"
#include "cloudbuy/widgets/CloudStorageBuyScrollLeftRight.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsBanner.h"
#include "cloudbuy/widgets/CloudBuyDeviceTiles.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "services/analytics/VQClientDAMgr.h"
#include "services/session/VQUserInfoMgr.h"
#include "shell/common/ShellHelpers.h"
#include "shell/interface/IUICloudStorageBuy.h"

#include <QTextDocument>
#include <QUrl>
#include <QtMath>

#include <algorithm>
#include <memory>

namespace {

// Tiles of every strip: width, how many show at once, spacing.
constexpr int kTileWidth = 178;
constexpr int kTilesShown = 3;
constexpr int kTileSpacing = 15;

// Can return null; every caller checks before use.
IUICloudStorageBuy* BuyWindow() { return QueryInterface<IUICloudStorageBuy>(GetInterfaceMgr()); }

template <class Tile>
void DeleteTiles(CCloudStorageBuyScrollLeftRight* strip) {
    // Only direct children of the exact tile type are deleted, so tiles of other kinds in the same
    // content widget stay.
    for (Tile* tile : strip->GetContentWidget()->findChildren<Tile*>(QString(), Qt::FindDirectChildrenOnly))
        delete tile;
}

// Keeps the maker web URL's host and query, forces the scheme to http and replaces the path.
QUrl MakerPage(const QString& path) {
    QUrl url = omdshell::MakerWebUrl();
    url.setScheme("http");
    url.setPath(path);
    return url;
}

}  // namespace

// With no active service, the period starts today and ends the same day n months later. When the
// device's service ends in the future, the period starts the day after that end and stops one day
// short of n months. Example: an end on the 10th with 1 month gives the 11th to the 10th of the
// following month.
STRU_CLOUDSTORAGEBUY_PERIOD CloudStorageBuyServicePeriod(const QDateTime& now,
                                                         const STRU_CLOUDSTORAGE_SERVICE_TIME* service, int months) {
    STRU_CLOUDSTORAGEBUY_PERIOD period;
    period.start = now.toLocalTime().date();
    // A null service, an invalid end or an end already past all count as no active service.
    const bool extension = service && service->end.isValid() && service->end > now;
    if (extension) period.start = service->end.toLocalTime().date().addDays(1);
    period.end = period.start.addMonths(months);  // a missing day becomes the month's last
    if (extension) period.end = period.end.addDays(-1);
    return period;
}

CUICloudStorageBuyProducts::CUICloudStorageBuyProducts(QWidget* parent)
    : CStyledWidget(parent), ui(new Ui::CUICloudStorageBuyProducts()) {
    ui->setupUi(this);
    connect(ui->pushButton_pay, &QPushButton::clicked, this, &CUICloudStorageBuyProducts::slot_btnClickGoToPay);
    connect(ui->checkBox, &QCheckBox::toggled, this, &CUICloudStorageBuyProducts::slot_btnToggledAgreeAgreement);
    connect(ui->pushButton_charge, &QPushButton::clicked, this,
            &CUICloudStorageBuyProducts::slot_btnClickChargeConvert);
    connect(ui->pushButton_detail, &QPushButton::clicked, this, &CUICloudStorageBuyProducts::slot_btnClickDetail);
    connect(ui->pushButton_fuwuxieyi, &QPushButton::clicked, this,
            &CUICloudStorageBuyProducts::slot_btnClickFuWuXieYi);
    // Stays disabled until the agreement check box is toggled on.
    ui->pushButton_pay->setEnabled(false);
    // a banner without pictures would only push the page down
    ui->widget_banner->setVisible(!ui->widget_banner->Pictures().isEmpty());
    FitNotes();
}

// The service notes take the height of their text at the row's width, no more and no less.
void CUICloudStorageBuyProducts::FitNotes() {
    // Works on a clone so that setting the width does not change the browser's own document;
    // unique_ptr deletes the clone.
    const std::unique_ptr<QTextDocument> notes(ui->textBrowser->document()->clone());
    // The text width is the row's minimum width less the browser frame on both sides, and the
    // frame is added back to the height.
    notes->setTextWidth(ui->widget_3->minimumWidth() - 2 * ui->textBrowser->frameWidth());
    ui->textBrowser->setFixedHeight(qCeil(notes->size().height()) + 2 * ui->textBrowser->frameWidth());
}

CUICloudStorageBuyProducts::~CUICloudStorageBuyProducts() = default;

CCloudStorageBuyScrollLeftRight* CUICloudStorageBuyProducts::DeviceStrip() const { return ui->widget_device; }
CCloudStorageBuyScrollLeftRight* CUICloudStorageBuyProducts::DayStrip() const { return ui->widget_productsubtype; }
CCloudStorageBuyScrollLeftRight* CUICloudStorageBuyProducts::PriceStrip() const { return ui->widget_productprice; }
CUICloudStorageBuyProductsBanner* CUICloudStorageBuyProducts::Banner() const { return ui->widget_banner; }

QUrl CUICloudStorageBuyProducts::HelpPageUrl() { return MakerPage("/yun/question.html"); }
QUrl CUICloudStorageBuyProducts::AgreementPageUrl() {
    return MakerPage("/yun/zp_cloudStorage_service_agreement.html");
}

// Only stored here; it takes effect at the next SetData, when the device tiles are rebuilt.
void CUICloudStorageBuyProducts::SetDeviceId(const QString& deviceId) { m_strPreselectedId = deviceId; }

void CUICloudStorageBuyProducts::SetData(const CloudStorageBuyProductMap& products,
                                         const CloudStorageServiceTimeMap& times) {
    m_products = products;
    m_serviceTimes = times;
    // The order matters: FillPriceItems reads m_pSelectedDay, and UpdateServiceTimeText reads
    // m_pSelectedDevice.
    FillDeviceItems();
    FillDayItems();
    FillPriceItems();
}

void CUICloudStorageBuyProducts::FillDeviceItems() {
    m_pSelectedDevice = FillDeviceTiles(ui->widget_device, m_strPreselectedId, m_serviceTimes, this,
                                        &CUICloudStorageBuyProducts::slot_btnClickDeviceItem);
}

void CUICloudStorageBuyProducts::FillDayItems() {
    // Cleared before the tiles are deleted, so it never points at a destroyed tile.
    m_pSelectedDay = nullptr;
    DeleteTiles<CUICloudStorageBuyProductsDayItem>(ui->widget_productsubtype);
    QList<QWidget*> tiles;
    int index = 0;
    // One tile per key of m_products in map order. The first tile is checked and selected, and
    // every later one is unchecked.
    for (const auto& days : m_products) {
        auto* tile = new CUICloudStorageBuyProductsDayItem(ui->widget_productsubtype->GetContentWidget());
        connect(tile, &CUICloudStorageBuyProductsDayItem::signal_btnClick, this,
                &CUICloudStorageBuyProducts::slot_btnClickProductSubType);
        tile->SetData(index++, days.first);
        tile->SetChecked(!m_pSelectedDay);
        if (!m_pSelectedDay) m_pSelectedDay = tile;
        tiles << tile;
    }
    ui->widget_productsubtype->SetItems(kTileWidth, kTilesShown, kTileSpacing, tiles);
}

void CUICloudStorageBuyProducts::FillPriceItems() {
    // The checked month count is read before the old tiles are deleted, so the same duration can
    // be reselected; -1 means none was checked.
    int keptMonths = -1;
    const QWidget* content = ui->widget_productprice->GetContentWidget();
    for (auto* tile : content->findChildren<CUICloudStorageBuyProductsPriceItem*>(QString(), Qt::FindDirectChildrenOnly))
        if (tile->IsChecked()) keptMonths = tile->GetMonths();
    m_pSelectedPrice = nullptr;
    DeleteTiles<CUICloudStorageBuyProductsPriceItem>(ui->widget_productprice);
    // An empty product map leaves no day tile selected and so no durations.
    if (!m_pSelectedDay) {
        // no plan on offer: no durations either (the period keeps its text)
        ui->widget_productprice->SetItems(kTileWidth, kTilesShown, kTileSpacing, {});
        return;
    }

    QList<QWidget*> tiles;
    CUICloudStorageBuyProductsPriceItem* first = nullptr;
    // A day count missing from the map yields an empty strip and no selection.
    auto days = m_products.find(m_pSelectedDay->GetDays());
    if (days != m_products.end()) {
        for (const auto& months : days->second) {
            auto* tile = new CUICloudStorageBuyProductsPriceItem(ui->widget_productprice->GetContentWidget());
            connect(tile, &CUICloudStorageBuyProductsPriceItem::signal_btnClick, this,
                    &CUICloudStorageBuyProducts::slot_btnClickProductPrice);
            tile->SetData(months.first, months.second.product_price, months.second.discount);
            tile->SetChecked(false);
            if (!first) first = tile;
            // Reselects the remembered month count if this plan offers it; otherwise the first
            // tile is selected below.
            if (months.first == keptMonths) m_pSelectedPrice = tile;
            tiles << tile;
        }
    }
    if (!m_pSelectedPrice) m_pSelectedPrice = first;
    if (m_pSelectedPrice) m_pSelectedPrice->SetChecked(true);
    ui->widget_productprice->SetItems(kTileWidth, kTilesShown, kTileSpacing, tiles);
    UpdateServiceTimeText();
}

void CUICloudStorageBuyProducts::UpdateServiceTimeText() {
    // Runs before the early return so the label height follows the current text even when no
    // period can be computed; it runs again after the text changes.
    FitServiceTimeText();
    if (!m_pSelectedDevice || !m_pSelectedPrice) return;
    // The service time is looked up by the selected device's uid; a device with no entry gets a
    // period starting today.
    auto service = m_serviceTimes.find(m_pSelectedDevice->GetDeviceInfo().uid);
    const STRU_CLOUDSTORAGEBUY_PERIOD period = CloudStorageBuyServicePeriod(
        QDateTime::currentDateTime(), service == m_serviceTimes.end() ? nullptr : &service->second,
        m_pSelectedPrice->GetMonths());
    ui->label_ProductServiceTime->setText(tr("lang_keyword_cloudstoragebuyproductsservicedes")
                                              .arg(period.start.year())
                                              .arg(period.start.month())
                                              .arg(period.start.day())
                                              .arg(period.end.year())
                                              .arg(period.end.month())
                                              .arg(period.end.day()));
    FitServiceTimeText();
}

// The row is as wide as the tiles under it: a period that does not fit beside the title breaks
// onto a second line, and the row grows to show it.
void CUICloudStorageBuyProducts::FitServiceTimeText() {
    QLabel* label = ui->label_ProductServiceTime;
    label->ensurePolished();
    ui->label_4->ensurePolished();
    const int room =
        ui->widget_2->minimumWidth() - ui->label_4->sizeHint().width() - ui->horizontalLayout_3->spacing();
    // QLabel reports a negative height when it has no height-for-width, and that is raised to 0
    // here.
    label->setMinimumHeight(std::max(0, label->heightForWidth(room)));
}

void CUICloudStorageBuyProducts::slot_btnClickDeviceItem() {
    auto* tile = qobject_cast<CUICloudStorageBuyProductsDeviceItem*>(sender());
    // Clicking the selected tile again does nothing; unlike the coupon cards, a strip here never
    // ends up with no selection.
    if (!tile || tile == m_pSelectedDevice) return;
    if (m_pSelectedDevice) m_pSelectedDevice->SetChecked(false);
    m_pSelectedDevice = tile;
    tile->SetChecked(true);
    UpdateServiceTimeText();
}

void CUICloudStorageBuyProducts::slot_btnClickProductSubType() {
    auto* tile = qobject_cast<CUICloudStorageBuyProductsDayItem*>(sender());
    if (!tile || tile == m_pSelectedDay) return;
    if (m_pSelectedDay) m_pSelectedDay->SetChecked(false);
    m_pSelectedDay = tile;
    tile->SetChecked(true);
    // A new day plan offers its own durations, so the duration strip is rebuilt, which also
    // refreshes the period.
    FillPriceItems();
}

void CUICloudStorageBuyProducts::slot_btnClickProductPrice() {
    auto* tile = qobject_cast<CUICloudStorageBuyProductsPriceItem*>(sender());
    if (!tile || tile == m_pSelectedPrice) return;
    if (m_pSelectedPrice) m_pSelectedPrice->SetChecked(false);
    m_pSelectedPrice = tile;
    tile->SetChecked(true);
    UpdateServiceTimeText();
}

void CUICloudStorageBuyProducts::slot_btnClickGoToPay() {
    // Does nothing until a device, a day plan and a duration are all selected.
    if (!m_pSelectedDevice || !m_pSelectedDay || !m_pSelectedPrice) return;
    IUICloudStorageBuy* window = BuyWindow();
    if (!window) return;
    window->GenerateOrder(m_pSelectedDevice->GetDeviceInfo().uid, m_pSelectedDay->GetDays(),
                          m_pSelectedPrice->GetMonths());
}

void CUICloudStorageBuyProducts::slot_btnToggledAgreeAgreement(bool abChecked) {
    // Only the agreement box controls the pay button.
    ui->pushButton_pay->setEnabled(abChecked);
}

void CUICloudStorageBuyProducts::slot_btnClickChargeConvert() {
    if (IUICloudStorageBuy* window = BuyWindow()) window->ShowPage(IUICloudStorageBuy::PageChargeConvert);
}

void CUICloudStorageBuyProducts::slot_btnClickDetail() {
    // The analytics event is sent before the page opens.
    CVQClientDAMgr::GetInstance()->SendEventWithParam("CloudStorageBuyShowDetail", "fromwhere",
                                                      "CloudStorageBuyHomePage", QString());
    OpenUrl(HelpPageUrl());
}

void CUICloudStorageBuyProducts::slot_btnClickFuWuXieYi() {
    // The analytics event is sent before the page opens.
    CVQClientDAMgr::GetInstance()->SendEvent("CloudStorageBuyShowAgreement", QString());
    OpenUrl(AgreementPageUrl());
}

void CUICloudStorageBuyProducts::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        // Retranslating resets the texts, so the notes height and period text are computed again.
        // Without a device and a duration, the period label keeps its retranslated text.
        ui->retranslateUi(this);
        FitNotes();
        UpdateServiceTimeText();
    }
    CStyledWidget::changeEvent(event);
}
