/*
 * Runs the service-code redeem page: a strip of camera tiles, a digits-only code field, and
 * buttons for redeem, help and back. SetServiceTimes rebuilds the tiles and empties the field. A
 * tile click moves the single checked mark. The redeem button is enabled only at 18 characters; it
 * stores the code and passes camera id and code to the purchase window, which is looked up through
 * the interface manager.
 */
#include "cloudbuy/charge/UICloudStorageBuyChargeUse.h"

#include "app/common/CommonHelpers.h"
#include "cloudbuy/CloudBuyResources.h"
#include "cloudbuy/products/UICloudStorageBuyProducts.h"
#include "cloudbuy/widgets/CloudBuyDeviceTiles.h"
#include "cloudbuy/widgets/UICloudStorageBuyProductsItems.h"
#include "services/analytics/VQClientDAMgr.h"
#include "shell/interface/IUICloudStorageBuy.h"
#include "ui_UICloudStorageBuyChargeUse.h"

#include <QRegExpValidator>

namespace {
// Looked up on each use; it is null when no purchase window is registered, and callers then do
// nothing.
IUICloudStorageBuy* BuyWindow() { return QueryInterface<IUICloudStorageBuy>(GetInterfaceMgr()); }
}  // namespace

CUICloudStorageBuyChargeUse::CUICloudStorageBuyChargeUse(QWidget* parent)
    : CStyledWidget(parent), ui(new Ui::CUICloudStorageBuyChargeUse) {
    InitCloudBuyResources();
    ui->setupUi(this);
    connect(ui->pushButton, &QPushButton::clicked, this, &CUICloudStorageBuyChargeUse::slot_btnClickBack);
    connect(ui->pushButton_convert, &QPushButton::clicked, this, &CUICloudStorageBuyChargeUse::slot_btnClickConvert);
    connect(ui->pushButton_detail, &QPushButton::clicked, this, &CUICloudStorageBuyChargeUse::slot_btnClickDetail);
    connect(ui->lineEdit, &QLineEdit::textChanged, this, &CUICloudStorageBuyChargeUse::slot_lineeditChargeTextChanged);
    // The validator must match the whole text, so any non-digit is refused and 18 characters
    // always means 18 digits.
    ui->lineEdit->setValidator(
        new QRegExpValidator(QRegExp("[0-9]+$", Qt::CaseSensitive, QRegExp::RegExp), ui->lineEdit));
    ui->pushButton_convert->setEnabled(false);
}

CUICloudStorageBuyChargeUse::~CUICloudStorageBuyChargeUse() { delete ui; }

void CUICloudStorageBuyChargeUse::SetServiceTimes(const CloudStorageServiceTimeMap& times) {
    m_serviceTimes = times;
    FillDeviceItems();
}

void CUICloudStorageBuyChargeUse::FillDeviceItems() {
    // Whatever tile FillDeviceTiles returns becomes the selection, null included.
    m_pSelectedDevice = FillDeviceTiles(ui->widget_device, m_strPreselectedId, m_serviceTimes, this,
                                        &CUICloudStorageBuyChargeUse::slot_btnClickDeviceItem);
    // Emptying the field fires textChanged, which switches the redeem button off again.
    ui->lineEdit->setText(QString());
}

void CUICloudStorageBuyChargeUse::GetChargeInfo(QString& deviceId, QString& code) const {
    deviceId = m_pSelectedDevice ? m_pSelectedDevice->GetDeviceInfo().uid : QString();
    code = m_strCode;
}

void CUICloudStorageBuyChargeUse::slot_btnClickDeviceItem() {
    auto* tile = qobject_cast<CUICloudStorageBuyProductsDeviceItem*>(sender());
    // Only tiles count as senders; clicking the tile that is already selected leaves it checked.
    if (!tile || tile == m_pSelectedDevice) return;
    if (m_pSelectedDevice) m_pSelectedDevice->SetChecked(false);
    m_pSelectedDevice = tile;
    tile->SetChecked(true);
}

void CUICloudStorageBuyChargeUse::slot_lineeditChargeTextChanged(const QString& astrText) {
    ui->pushButton_convert->setEnabled(astrText.length() == 18);
}

void CUICloudStorageBuyChargeUse::slot_btnClickConvert() {
    // The code is kept even when no window is found, so GetChargeInfo still reports the last
    // press.
    m_strCode = ui->lineEdit->text();
    IUICloudStorageBuy* window = BuyWindow();
    if (!window) return;
    // The camera id is sent empty when no tile is selected.
    window->CheckServiceCode(m_pSelectedDevice ? m_pSelectedDevice->GetDeviceInfo().uid : QString(), m_strCode);
}

void CUICloudStorageBuyChargeUse::slot_btnClickDetail() {
    CVQClientDAMgr::GetInstance()->SendEventWithParam("CloudStorageBuyShowDetail", "fromwhere",
                                                      "CloudStorageBuyChargePage", QString());
    OpenUrl(CUICloudStorageBuyProducts::HelpPageUrl());
}

void CUICloudStorageBuyChargeUse::slot_btnClickBack() {
    if (IUICloudStorageBuy* window = BuyWindow()) window->ShowPage(0);
}
