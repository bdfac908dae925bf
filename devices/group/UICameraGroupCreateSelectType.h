#pragma once
// The grid-type popup of a new camera group: four cameras in a 2x2 grid or nine in a 3x3 grid.
#include "shell/popup/UIDlgPopupParentOwner.h"
#include <memory>

namespace Ui {
class CUICameraGroupCreateSelectType;
}

class CUICameraGroupCreateSelectType : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    enum { ChoiceCancel = 0, Choice2x2 = 2, Choice3x3 = 3 };

    // Runs the popup centred on the main window: 0 after its close button, else 2 or 3.
    static int SelectGroupType(QWidget* parent);

    explicit CUICameraGroupCreateSelectType(QWidget* parent = nullptr);
    ~CUICameraGroupCreateSelectType() override;

    int GetChoice() const { return m_iChoice; }
    int GetHover() const { return m_iHover; }
    QWidget* Area2x2() const;
    QWidget* Area3x3() const;

    bool IsPointOnControl(const QPoint& point) override;

public slots:
    void slot_btnClickClose();
    void slot_btnClickOK();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintArea(QWidget* area, int option);

    int m_iChoice = Choice2x2;
    int m_iHover = 0;

    // The form (UICameraGroupCreateSelectType.ui).
    std::unique_ptr<Ui::CUICameraGroupCreateSelectType> ui;
};
