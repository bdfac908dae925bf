/*
 * Builds the client's message box from a STRU_COMMONSHOWDLG_PARAM: the constructor sets the
 * buttons, title, text page and check box. Each of the three buttons stores its result code and
 * closes through CloseDlg. ShowMsg parents the box to the main window taken from the interface
 * registry and runs it modally.
 */
#include "shell/popup/VQCommonShowDlg.h"
#include "ui_VQCommonShowDlg.h"

#include "app/GlobalApplication.h"
#include "shell/common/ShellHelpers.h"
#include "shell/interface/IUIMain.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

CVQCommonShowDlg::CVQCommonShowDlg(const STRU_COMMONSHOWDLG_PARAM& param)
    : CUIDlgPopupParentOwner(param.pParent, Qt::FramelessWindowHint), ui(new Ui::CVQCommonShowDlg()) {
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
    ui->setupUi(this);
    setStyleSheet(omdshell::LoadStyleSheet(":/VQClient/styles/commonshowdlg.qss"));
    setAttribute(Qt::WA_TranslucentBackground);

    connect(ui->pushButton_OK, &QPushButton::clicked, this, &CVQCommonShowDlg::slot_btnClickOK);
    connect(ui->pushButton_close, &QPushButton::clicked, this, &CVQCommonShowDlg::slot_btnClickClose);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &CVQCommonShowDlg::slot_btnClickCancel);

    // The button mask works by bits: 3 shows both buttons, 1 only OK, and 0 neither, which leaves
    // only the close button.
    ui->pushButton_OK->setVisible(param.nButtons & 1);
    ui->pushButton_Cancel->setVisible(param.nButtons & 2);

    if (param.strTitle.isEmpty()) {
        ui->label_title->hide();
    } else {
        ui->label_title->setText(param.strTitle);
        ui->label_title->show();
    }
    if (!param.strOKText.isEmpty()) ui->pushButton_OK->setText(param.strOKText);
    if (!param.strCancelText.isEmpty()) ui->pushButton_Cancel->setText(param.strCancelText);

    if (param.bPlainText) {
        ui->stackedWidget->setCurrentIndex(0);
        ui->label->setText(param.strText);
    } else {
        ui->stackedWidget->setCurrentIndex(1);
        ui->textBrowser->setHtml(param.strText);
        // in HTML mode the title line is always an empty line
        ui->label_title->clear();
        ui->label_title->show();
    }

    // nCheckState 1 shows the box ticked and 0 hides it; 2 or any other non-zero value shows it
    // unticked.
    ui->checkBox->setVisible(param.nCheckState != 0);
    ui->checkBox->setChecked(param.nCheckState == 1);
    ui->checkBox->setText(param.strCheckText);
}

CVQCommonShowDlg::~CVQCommonShowDlg() = default;

// A hidden check box is never ticked unless nCheckState was 1, so it normally reports 2.
int CVQCommonShowDlg::GetCheckState() const { return ui->checkBox->isChecked() ? 1 : 2; }

bool CVQCommonShowDlg::IsPointOnControl(const QPoint& point) {
    // Presses on the listed widgets reach them; presses anywhere else, including the title and the
    // plain label, drag the box.
    return IsPointOnAnyOf(
        point, {ui->pushButton_close, ui->pushButton_OK, ui->pushButton_Cancel, ui->checkBox, ui->textBrowser});
}

void CVQCommonShowDlg::slot_btnClickOK() {
    m_nResult = ResultOK;
    CloseDlg();
}

void CVQCommonShowDlg::slot_btnClickCancel() {
    m_nResult = ResultCancel;
    CloseDlg();
}

void CVQCommonShowDlg::slot_btnClickClose() {
    m_nResult = ResultClosed;
    CloseDlg();
}

int CVQCommonShowDlg::ShowMsg(const QString& text, int buttons) {
    IUIMain* main = QueryInterface<IUIMain>(GetInterfaceMgr());
    STRU_COMMONSHOWDLG_PARAM param;
    param.strText = text;
    param.nButtons = buttons;
    // Without a main interface the box has no parent. The value from ExecCentered is ignored, and
    // the stored button code is returned instead.
    param.pParent = main ? main->GetMainWidget() : nullptr;
    param.bPlainText = true;
    param.nCheckState = 0;
    CVQCommonShowDlg dlg(param);
    dlg.ExecCentered();
    return dlg.GetResult();
}
