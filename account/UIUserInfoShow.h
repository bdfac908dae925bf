#pragma once
// The user-info popup opened from the main frame's user photo: the signed-in user's name, round
// photo and number of cameras, the program version, "Log out" and, when a newer version is known,
// "Get New version". It only records which button closed it; the main frame acts on that. A popup
// of the kit, dragged by any point off its controls; Esc closes it too. GUI thread only.
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <memory>

namespace Ui {
class CUIUserInfoShow;
}

// Registers the pictures of the user-info popup and the region and language dialog (the
// account library's "userinfo" resources); once is enough, later calls do nothing.
void InitUserInfoResources();

class CUIUserInfoShow : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    enum { CloseResultClose = 0, CloseResultLogout = 1, CloseResultGetNewVersion = 2 };

    explicit CUIUserInfoShow(QWidget* parent = nullptr);
    ~CUIUserInfoShow() override;

    int GetCloseResult() const { return m_nCloseResult; }
    void SetNewVersionButtonVisible(bool visible);

    // True over a visible close button, "Log out" button, name label or "Get New version" link.
    bool IsPointOnControl(const QPoint& point) override;

public slots:
    void slot_btnClickClose();
    void slot_btnClickLogout();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Once, at construction: the popup does not follow later changes while it is open.
    void FillUserInfo();
    void SetTexts();

    std::unique_ptr<Ui::CUIUserInfoShow> ui;
    int m_nCloseResult = CloseResultClose;
    QString m_strVersion;
    int m_nCameraCount = 0;
};
