#pragma once
// The region and language dialog: one list of radio-button rows, either the server regions (mode 0,
// "Select your current country") or the interface languages (mode 1, "Select Language"), from the
// region and language manager. OK applies a changed choice through the manager (a region moves the
// service bases, a language switches the texts at once); the close button leaves everything as it
// was. Esc and Return neither close nor accept it. A popup of the kit: frameless, dragged by any
// point off its controls. GUI thread only.
#include "shell/popup/UIDlgPopupParentOwner.h"

#include <QWidget>

#include <memory>

class QButtonGroup;
class QRadioButton;

namespace Ui {
class CUISelectLocation;
class CUISelectLocationListWidgetItemShow;
}  // namespace Ui

// One row: a radio button and its text; a press on the text checks the row.
class CUISelectLocationListWidgetItemShow : public QWidget {
    Q_OBJECT
public:
    explicit CUISelectLocationListWidgetItemShow(QWidget* parent = nullptr);
    ~CUISelectLocationListWidgetItemShow() override;

    void SetText(const QString& text);
    void SetChecked(bool checked);
    bool IsChecked() const;
    QRadioButton* GetRadioButton() const;

signals:
    void signal_selected();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::CUISelectLocationListWidgetItemShow> ui;
};

class CUISelectLocation : public CUIDlgPopupParentOwner {
    Q_OBJECT
public:
    enum { ModeLocation = 0, ModeLanguage = 1 };

    CUISelectLocation(int mode, QWidget* parent = nullptr);
    ~CUISelectLocation() override;

    // The display name of the newly applied choice; empty when nothing was applied.
    QString GetResultText() const { return m_strResultText; }

    // The close button, the list and OK keep the mouse; every other point drags the dialog.
    bool IsPointOnControl(const QPoint& point) override;

public slots:
    void slot_btnClickClose();
    void slot_btnClickOK();

protected:
    void changeEvent(QEvent* event) override;

private:
    void FillList();
    void UpdateTitle();

    std::unique_ptr<Ui::CUISelectLocation> ui;
    int m_nMode;
    int m_nCurIndex = -1;
    QString m_strResultText;
    QButtonGroup* m_pGroup = nullptr;
};
