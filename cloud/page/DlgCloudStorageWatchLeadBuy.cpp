/*
 * Builds the frameless, translucent renew prompt and turns its two buttons into one signal that
 * carries the user's choice and the type given at construction. The page sets the prompt text and
 * the Renew visibility from outside. The dialog deletes itself once it is closed.
 */
#include "cloud/page/DlgCloudStorageWatchLeadBuy.h"

#include "cloud/CloudResources.h"
#include "ui_DlgCloudStorageWatchLeadBuy.h"

CDlgCloudStorageWatchLeadBuy::CDlgCloudStorageWatchLeadBuy(int type, QWidget* parent)
    : CUIDlgPopupParentOwner(parent), ui(new Ui::CDlgCloudStorageWatchLeadBuy), m_type(type) {
    InitCloudResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_DeleteOnClose);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CDlgCloudStorageWatchLeadBuy::slot_btnClickClose);
    connect(ui->pushButton_tobuy, &QPushButton::clicked, this, &CDlgCloudStorageWatchLeadBuy::slot_btnClickToBuy);
}

CDlgCloudStorageWatchLeadBuy::~CDlgCloudStorageWatchLeadBuy() = default;

void CDlgCloudStorageWatchLeadBuy::SetPromptText(QString text) { ui->label_prompt->setText(text); }
QString CDlgCloudStorageWatchLeadBuy::PromptText() const { return ui->label_prompt->text(); }
void CDlgCloudStorageWatchLeadBuy::SetRenewVisible(bool visible) { ui->pushButton_tobuy->setVisible(visible); }
// Uses isHidden, so the answer reflects SetRenewVisible even while the prompt itself is not shown.
bool CDlgCloudStorageWatchLeadBuy::IsRenewVisible() const { return !ui->pushButton_tobuy->isHidden(); }

void CDlgCloudStorageWatchLeadBuy::slot_btnClickClose() { emit signal_closeme(false, m_type); }
void CDlgCloudStorageWatchLeadBuy::slot_btnClickToBuy() { emit signal_closeme(true, m_type); }

// retranslateUi resets the prompt to the form's text, so the text set from outside is saved first
// and put back afterwards.
void CDlgCloudStorageWatchLeadBuy::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        const QString prompt = ui->label_prompt->text();
        ui->retranslateUi(this);
        ui->label_prompt->setText(prompt);
    }
    CUIDlgPopupParentOwner::changeEvent(event);
}
