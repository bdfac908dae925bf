#pragma once
// The QR sign-in picture on the login window's QR page: asks the sign-in logic for a code,
// shows it, and checks it again whenever the logic says when. It paints one of four faces:
// generating, unable to load, the code, and the code expired under a white veil.
// GUI thread only.
#include <QImage>
#include <QString>
#include <QWidget>

class CUILoginQRCode : public QWidget {
    Q_OBJECT
public:
    enum { StateGenerating = 0, StateFailed = 1, StateShown = 2, StateExpired = 3 };

    explicit CUILoginQRCode(QWidget* parent = nullptr);

    // StateGenerating asks for a new code and stops a pending check.
    void SetState(int state);
    int State() const { return m_nState; }
    // Keeps the code and its picture and checks the code at once.
    void SetQRCode(const QString& code, const QImage& image);
    // seconds <= 0: the code has expired; otherwise a check after that time. Nothing while hidden.
    void ScheduleCheck(int seconds);
    void StartCheckTimer(int ms);
    void StopCheckTimer();

    QString Code() const { return m_strCode; }
    bool IsCheckPending() const { return m_nCheckTimerId != 0; }
    int CheckDelayMs() const { return m_nCheckDelayMs; }
    // Where a picture of the given size is drawn.
    QRect ImageRect(const QSize& picture) const;

public slots:
    void slot_btnClickRefresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void DrawImageCentered(QPainter& painter, const QImage& image);

    int m_nState = StateGenerating;
    QString m_strCode;
    QImage m_imgQRCode;
    int m_nCheckTimerId = 0;
    int m_nCheckDelayMs = 0;
};
