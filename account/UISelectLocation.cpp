/*
 * Builds the region or language chooser as a list of radio-button rows, and applies the checked
 * row through the region and language manager when OK is pressed. Operations picks one table of
 * manager calls per mode, so filling the list and applying a choice share one path for both modes.
 * FillList reads the names and the current index once, at construction. OK compares the checked
 * row with that index and stores the applied name for the caller.
 */
#include "account/UISelectLocation.h"
#include "ui_UISelectLocation.h"
#include "ui_UISelectLocationListWidgetItemShow.h"

#include "account/UIUserInfoShow.h"
#include "app/region/LocationLanguage.h"

#include <QButtonGroup>
#include <QEvent>
#include <QListWidgetItem>
#include <QMouseEvent>

namespace {

// The manager's operations of one mode.
struct SModeOperations {
    // These are plain function pointers: the captureless lambdas in Operations convert to them,
    // and each table is built once, on first use.
    QStringList (*names)();
    int (*current)();
    void (*apply)(int);
    QString (*name)(int);
};

const SModeOperations& Operations(int mode) {
    static const SModeOperations location{
        [] {
            QStringList out;
            CLocationLanguageMgr::GetInstance()->GetLocationList(out);
            return out;
        },
        [] {
            // If the manager leaves the index unchanged, the current location reads as 0; the
            // language default below is 1.
            int index = 0;
            CLocationLanguageMgr::GetInstance()->GetCurLocation(index);
            return index;
        },
        [](int index) { CLocationLanguageMgr::GetInstance()->SetCurLocation(index); },
        [](int index) { return CLocationLanguageMgr::GetInstance()->GetLocationName(index); }};
    static const SModeOperations language{
        [] {
            QStringList out;
            CLocationLanguageMgr::GetInstance()->GetLanguageList(out);
            return out;
        },
        [] {
            int index = 1;
            CLocationLanguageMgr::GetInstance()->GetCurLanguage(index);
            return index;
        },
        [](int index) { CLocationLanguageMgr::GetInstance()->SetCurLanguage(index); },
        [](int index) { return CLocationLanguageMgr::GetInstance()->GetLanguageName(index); }};
    // Any mode other than ModeLanguage gets the location table.
    return mode == CUISelectLocation::ModeLanguage ? language : location;
}

}  // namespace

// ---- one row ----

CUISelectLocationListWidgetItemShow::CUISelectLocationListWidgetItemShow(QWidget* parent)
    : QWidget(parent), ui(new Ui::CUISelectLocationListWidgetItemShow) {
    ui->setupUi(this);
    setAttribute(Qt::WA_StyledBackground);
    ui->label->installEventFilter(this);
}

CUISelectLocationListWidgetItemShow::~CUISelectLocationListWidgetItemShow() = default;

void CUISelectLocationListWidgetItemShow::SetText(const QString& text) { ui->label->setText(text); }
void CUISelectLocationListWidgetItemShow::SetChecked(bool checked) { ui->radioButton->setChecked(checked); }
bool CUISelectLocationListWidgetItemShow::IsChecked() const { return ui->radioButton->isChecked(); }
QRadioButton* CUISelectLocationListWidgetItemShow::GetRadioButton() const { return ui->radioButton; }

bool CUISelectLocationListWidgetItemShow::eventFilter(QObject* watched, QEvent* event) {
    // A left press on the text checks the row's radio button. The event still reaches the label,
    // because the base filter's result is returned.
    if (watched == ui->label && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && !ui->radioButton->isChecked())
        ui->radioButton->setChecked(true);
    return QWidget::eventFilter(watched, event);
}

// ---- the dialog ----

CUISelectLocation::CUISelectLocation(int mode, QWidget* parent)
    : CUIDlgPopupParentOwner(parent, Qt::Dialog | Qt::FramelessWindowHint),
      ui(new Ui::CUISelectLocation),
      m_nMode(mode == ModeLanguage ? ModeLanguage : ModeLocation) {
    // The initializer list has already narrowed the mode: any value other than ModeLanguage became
    // ModeLocation.
    InitUserInfoResources();
    ui->setupUi(this);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CUISelectLocation::slot_btnClickClose);
    connect(ui->pushButton_Ok, &QPushButton::clicked, this, &CUISelectLocation::slot_btnClickOK);
    FillList();
}

CUISelectLocation::~CUISelectLocation() = default;

void CUISelectLocation::FillList() {
    UpdateTitle();
    // Each row's radio button has its own parent widget, so Qt's automatic exclusivity among
    // siblings does not reach across rows. The shared exclusive group makes checking one row
    // uncheck the others.
    m_pGroup = new QButtonGroup(this);
    m_pGroup->setExclusive(true);
    const SModeOperations& ops = Operations(m_nMode);
    const QStringList names = ops.names();
    m_nCurIndex = ops.current();
    QListWidgetItem* checkedItem = nullptr;
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QListWidgetItem(ui->listWidget);
        item->setSizeHint(QSize(100, 42));
        auto* row = new CUISelectLocationListWidgetItemShow(ui->listWidget);
        ui->listWidget->setItemWidget(item, row);
        row->SetText(names.at(i));
        row->SetChecked(i == m_nCurIndex);
        m_pGroup->addButton(row->GetRadioButton());
        if (i == m_nCurIndex) checkedItem = item;
    }
    // When the current index is outside the list, no row is checked and nothing is scrolled.
    if (checkedItem) ui->listWidget->scrollToItem(checkedItem);
}

void CUISelectLocation::UpdateTitle() {
    ui->label->setText(m_nMode == ModeLanguage ? tr("Select Language") : tr("Select your current country"));
}

void CUISelectLocation::slot_btnClickClose() { CloseDlg(); }

void CUISelectLocation::slot_btnClickOK() {
    int chosen = -1;
    // The loop stops at the first checked row, and it skips any item whose widget is not a row
    // widget.
    for (int i = 0; i < ui->listWidget->count() && chosen < 0; ++i) {
        auto* row =
            qobject_cast<CUISelectLocationListWidgetItemShow*>(ui->listWidget->itemWidget(ui->listWidget->item(i)));
        if (row && row->IsChecked()) chosen = i;
    }
    // Example: with a current index of 2 and row 5 checked, index 5 is applied and its name kept.
    // With row 2 or no row checked, nothing is applied and GetResultText stays empty.
    if (chosen >= 0 && chosen != m_nCurIndex) {
        const SModeOperations& ops = Operations(m_nMode);
        ops.apply(chosen);
        m_strResultText = ops.name(chosen);
    }
    CloseDlg();
}

bool CUISelectLocation::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {ui->pushButton_close, ui->listWidget, ui->pushButton_Ok});
}

void CUISelectLocation::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        ui->retranslateUi(this);
        // UpdateTitle runs after retranslateUi so the title matches the mode rather than whatever
        // text the form gives the label.
        UpdateTitle();
    }
    CUIDlgPopupParentOwner::changeEvent(event);
}
