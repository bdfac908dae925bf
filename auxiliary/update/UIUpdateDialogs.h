#pragma once
// The two windows of the update flow: the prompt with the release notes, and the installer
// download's progress with Try Again. Frameless, dragged by any point off their controls,
// deaf to Escape and Return. GUI thread only.
#include <QDialog>

#include <memory>

namespace Ui {
class CUIUpdateAffirm;
class CUIUpdateDownload;
}  // namespace Ui

class CUpdateDialogBase : public QDialog {
    Q_OBJECT
public:
    explicit CUpdateDialogBase(QWidget* parent);

protected:
    // A visible control under the point (in dialog coordinates) keeps the mouse for itself.
    virtual bool IsPointOnControl(const QPoint& point) const = 0;
    // Frameless and see-through, with the program's icon and the title, translated in the
    // dialog's own context.
    void Decorate(const QString& title);
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_bDragging = false;
    QPoint m_dragOffset;
};

class CUIUpdateAffirm : public CUpdateDialogBase {
    Q_OBJECT
public:
    enum { ResultClose = 0, ResultDownload = 1, ResultRemindLater = 2 };

    CUIUpdateAffirm(const QString& message, bool forced, QWidget* parent);
    ~CUIUpdateAffirm() override;
    int GetResult() const { return m_nResult; }

public slots:
    void slot_btnClickClose();
    void slot_btnClickDownload();
    void slot_btnClickRemindLater();

protected:
    bool IsPointOnControl(const QPoint& point) const override;

private:
    std::unique_ptr<Ui::CUIUpdateAffirm> ui;
    int m_nResult = ResultClose;
    QString m_strMessage;
};

class CUIUpdateDownload : public CUpdateDialogBase {
    Q_OBJECT
public:
    explicit CUIUpdateDownload(QWidget* parent = nullptr);
    ~CUIUpdateDownload() override;

    void SetProgress(int percent);
    // true: downloading (the progress text); false: failed (Try Again).
    void SetDownloadState(bool downloading);

signals:
    void signal_btnClickClose();
    void signal_btnClickReDownd();

public slots:
    void slot_btnClickClose();
    void slot_btnClickReDownload();

protected:
    bool IsPointOnControl(const QPoint& point) const override;

private:
    std::unique_ptr<Ui::CUIUpdateDownload> ui;
};
