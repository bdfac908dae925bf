#pragma once
// The feedback dialog of the main frame's Feedback tab: the advice (with a grey hint while
// empty), the contact, whether the client log goes with it, and Submit. The main frame owns
// the pointer to it and closes it (IUIMainFrame::CloseFeedBack); results arrive through
// IUIMainFrame::OnFeedBackResult. GUI thread only.
#include "auxiliary/feedback/LogicFeedBack.h"
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <memory>

namespace Ui {
class CUIFeedBack;
}

class CUIFeedBack : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    explicit CUIFeedBack(QWidget* parent = nullptr);
    ~CUIFeedBack() override;

    // The submission's result: a success tip and closing after 500 ms, or an error tip.
    void DealFeedBackResult(bool ok);
    bool IsPointOnControl(const QPoint& point) override;

    CLogicFeedBack* Logic() { return &m_logic; }

public slots:
    void slot_btnClickClose();
    void slot_btnClickFeedBack();
    void slot_textChanged();
    void slot_checkClickUploadLog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void ShowHint();
    void ShowTip(bool error, const QString& text);
    void HideTip();

    std::unique_ptr<Ui::CUIFeedBack> ui;
    bool m_bChangingText = false;  // the dialog itself is changing the text box
    bool m_bHint = true;           // the text box is empty or shows the hint
    CLogicFeedBack m_logic;
    int m_nTipTimer = 0;
    int m_nCloseTimer = 0;
};
