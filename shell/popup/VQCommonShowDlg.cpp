#include "shell/popup/VQCommonShowDlg.h"

#include "shell/common/ShellHelpers.h"
#include "shell/interface/IUIMain.h"
#include "shell/interface/IVQInterface.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

CVQCommonShowDlg::CVQCommonShowDlg(const STRU_COMMONSHOWDLG_PARAM& param)
    : CUIDlgPopupParentOwner(param.pParent, Qt::FramelessWindowHint) {
    setWindowFlags(windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
    BuildForm();
    setAttribute(Qt::WA_TranslucentBackground);

    connect(m_pOK, &QPushButton::clicked, this, &CVQCommonShowDlg::slot_btnClickOK);
    connect(m_pClose, &QPushButton::clicked, this, &CVQCommonShowDlg::slot_btnClickClose);
    connect(m_pCancel, &QPushButton::clicked, this, &CVQCommonShowDlg::slot_btnClickCancel);

    m_pOK->setVisible(param.nButtons & 1);
    m_pCancel->setVisible(param.nButtons & 2);

    if (param.strTitle.isEmpty()) {
        m_pTitle->hide();
    } else {
        m_pTitle->setText(param.strTitle);
        m_pTitle->show();
    }
    if (!param.strOKText.isEmpty()) m_pOK->setText(param.strOKText);
    if (!param.strCancelText.isEmpty()) m_pCancel->setText(param.strCancelText);

    if (param.bPlainText) {
        m_pStack->setCurrentIndex(0);
        m_pLabel->setText(param.strText);
    } else {
        m_pStack->setCurrentIndex(1);
        m_pBrowser->setHtml(param.strText);
        // in HTML mode the title line is always an empty line
        m_pTitle->clear();
        m_pTitle->show();
    }

    m_pCheck->setVisible(param.nCheckState != 0);
    m_pCheck->setChecked(param.nCheckState == 1);
    m_pCheck->setText(param.strCheckText);
}

void CVQCommonShowDlg::BuildForm() {
    setObjectName("CVQCommonShowDlg");
    resize(384, 250);
    setStyleSheet(omdshell::LoadStyleSheet(":/VQClient/styles/commonshowdlg.qss"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pMain = new CStyledWidget(this);
    m_pMain->setObjectName("widget_main");
    outer->addWidget(m_pMain);

    auto* v = new QVBoxLayout(m_pMain);
    v->setContentsMargins(20, 10, 10, 24);
    v->setSpacing(8);

    auto* top = new QHBoxLayout;
    top->addStretch();
    m_pClose = new QPushButton(m_pMain);
    m_pClose->setObjectName("pushButton_close");
    m_pClose->setFixedSize(18, 18);
    m_pClose->setCursor(Qt::PointingHandCursor);
    m_pClose->setFocusPolicy(Qt::ClickFocus);
    top->addWidget(m_pClose);
    v->addLayout(top);

    m_pTitle = new QLabel(m_pMain);
    m_pTitle->setObjectName("label_title");
    m_pTitle->setAlignment(Qt::AlignCenter);
    v->addWidget(m_pTitle);

    m_pStack = new QStackedWidget(m_pMain);
    m_pStack->setObjectName("stackedWidget");
    auto* pageLabel = new QWidget;
    pageLabel->setObjectName("page_label");
    auto* pl = new QVBoxLayout(pageLabel);
    pl->setContentsMargins(10, 0, 20, 0);
    m_pLabel = new QLabel(pageLabel);
    m_pLabel->setObjectName("label");
    m_pLabel->setAlignment(Qt::AlignCenter);
    m_pLabel->setWordWrap(true);
    m_pLabel->setTextFormat(Qt::PlainText);
    pl->addWidget(m_pLabel);
    auto* pageBrowser = new QWidget;
    pageBrowser->setObjectName("page_textBrowser");
    auto* pb = new QVBoxLayout(pageBrowser);
    pb->setContentsMargins(10, 0, 20, 0);
    m_pBrowser = new QTextBrowser(pageBrowser);
    m_pBrowser->setObjectName("textBrowser");
    m_pBrowser->setFrameShape(QFrame::NoFrame);
    m_pBrowser->setOpenLinks(false);
    pb->addWidget(m_pBrowser);
    m_pStack->addWidget(pageLabel);
    m_pStack->addWidget(pageBrowser);
    v->addWidget(m_pStack, 1);

    m_pCheck = new QCheckBox(m_pMain);
    m_pCheck->setObjectName("checkBox");
    m_pCheck->setCursor(Qt::PointingHandCursor);
    auto* checkRow = new QHBoxLayout;
    checkRow->addStretch();
    checkRow->addWidget(m_pCheck);
    checkRow->addStretch();
    v->addLayout(checkRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(20);
    buttons->addStretch();
    m_pOK = new QPushButton(m_pMain);
    m_pOK->setObjectName("pushButton_OK");
    m_pOK->setFixedSize(150, 38);
    m_pOK->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_pOK);
    m_pCancel = new QPushButton(m_pMain);
    m_pCancel->setObjectName("pushButton_Cancel");
    m_pCancel->setFixedSize(150, 38);
    m_pCancel->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(m_pCancel);
    buttons->addStretch();
    v->addLayout(buttons);

    RetranslateUi();
}

void CVQCommonShowDlg::RetranslateUi() {
    m_pOK->setText(tr("OK"));
    m_pCancel->setText(tr("Cancel"));
}

int CVQCommonShowDlg::GetCheckState() const { return m_pCheck->isChecked() ? 1 : 2; }

bool CVQCommonShowDlg::IsPointOnControl(const QPoint& point) {
    return IsPointOnAnyOf(point, {m_pClose, m_pOK, m_pCancel, m_pCheck, m_pBrowser});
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
    param.pParent = main ? main->GetMainWidget() : nullptr;
    param.bPlainText = true;
    param.nCheckState = 0;
    CVQCommonShowDlg dlg(param);
    dlg.ExecCentered();
    return dlg.GetResult();
}
