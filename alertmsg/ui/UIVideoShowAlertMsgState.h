#pragma once
// The cover of the alert player's video area: the alert's picture (fitted, optionally under a
// darkening mask) with a text, a text and a retry button, or a loading animation. GUI thread.
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <memory>

namespace Ui {
class CUIVideoShowAlertMsgState;
}

class CUIVideoShowAlertMsgState : public QWidget {
    Q_OBJECT
public:
    explicit CUIVideoShowAlertMsgState(QWidget* parent = nullptr);
    ~CUIVideoShowAlertMsgState() override;

    // 0 text, 1 text with the retry button, 2 loading animation, 3 the picture alone.
    void SetState(int mode, QString text);
    // A null picture stands for the default frame picture.
    void SetImage(QPixmap picture, bool mask);
    // Writes the picture to "<base>.jpg"; false without a picture or when writing fails.
    bool SaveImage(QString base);

    // For tests: the shown page's index (-1 when hidden), the fit rectangle, the frame.
    int ShownPage() const;
    QRect FitRect() const { return m_fitRect; }
    int LoadingFrame() const { return m_frame; }
    bool IsLoadingTimerRunning() const { return m_timerId != 0; }
    const QPixmap& Picture() const { return m_picture; }
    bool HasMask() const { return m_mask; }

signals:
    void signal_videoshowStateDoubleClick();
    void signal_videoshowStateBtnClickRetry();

public slots:
    void slot_btnClickRetry();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void timerEvent(QTimerEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    void ComputeFitRect();
    void StartLoadingTimer();
    void StopLoadingTimer();

    QPixmap m_picture;
    QRect m_fitRect;
    int m_timerId = 0;
    int m_frame = 0;
    bool m_mask = true;
    std::unique_ptr<Ui::CUIVideoShowAlertMsgState> ui;
};
