#pragma once
// The user-info popup opened from the main frame's user photo: the signed-in user's name,
// round photo and number of cameras, the program version, "Log out" and, when a newer
// version is known, "Get New version". It only records which button closed it; the main
// frame acts on that. Frameless, dragged by any point off its controls. GUI thread only.
#include "shell/chrome/FramelessChrome.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CUIUserInfoShow;
}

class CUIUserInfoShow : public QDialog {
    Q_OBJECT
public:
    enum { CloseResultClose = 0, CloseResultLogout = 1, CloseResultGetNewVersion = 2 };

    explicit CUIUserInfoShow(QWidget* parent = nullptr);
    ~CUIUserInfoShow() override;

    int GetCloseResult() const { return m_nCloseResult; }
    void SetNewVersionButtonVisible(bool visible);

public slots:
    void slot_btnClickClose();
    void slot_btnClickLogout();

protected:
    // True over a visible close button, "Log out" button, name label or "Get New version" link.
    bool IsPointOnControl(const QPoint& point) const;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Once, at construction: the popup does not follow later changes while it is open.
    void FillUserInfo();
    void SetTexts();

    std::unique_ptr<Ui::CUIUserInfoShow> ui;
    int m_nCloseResult = CloseResultClose;
    QString m_strVersion;
    int m_nCameraCount = 0;
    CFramelessDrag m_drag;
};
