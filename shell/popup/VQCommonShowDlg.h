#pragma once
// The one message and confirmation box of the client.

#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QString>
#include <memory>

struct STRU_COMMONSHOWDLG_PARAM {
    QString strText;                // the message
    int nButtons = 1;               // bit 0 OK, bit 1 Cancel
    QWidget* pParent = nullptr;
    QString strOKText;              // empty keeps "OK"
    QString strCancelText;          // empty keeps "Cancel"
    QString strTitle;               // empty hides the title line (plain text only)
    bool bPlainText = true;         // false: the message is HTML
    int nCheckState = 0;            // 0 no check box, 1 shown checked, 2 shown unchecked
    QString strCheckText;
};

namespace Ui {
class CVQCommonShowDlg;
}

class CVQCommonShowDlg : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    enum { ResultOK = 0, ResultCancel = 1, ResultClosed = 2 };

    explicit CVQCommonShowDlg(const STRU_COMMONSHOWDLG_PARAM& param);
    ~CVQCommonShowDlg() override;

    // 0 OK, 1 Cancel, 2 closed by the close button or never answered.
    int GetResult() const { return m_nResult; }
    // 1 when the check box is ticked, else 2 (also when it was hidden).
    int GetCheckState() const;

    bool IsPointOnControl(const QPoint& point) override;

    // The message box over the main window, plain text, no title, no check box, modal.
    // buttons: bit 0 OK, bit 1 Cancel. Returns 0 OK, 1 Cancel, 2 closed.
    static int ShowMsg(const QString& text, int buttons);

private slots:
    void slot_btnClickClose();
    void slot_btnClickOK();
    void slot_btnClickCancel();

private:
    int m_nResult = ResultClosed;

    // The form (VQCommonShowDlg.ui).
    std::unique_ptr<Ui::CVQCommonShowDlg> ui;
};
