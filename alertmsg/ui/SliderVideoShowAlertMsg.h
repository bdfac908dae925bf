#pragma once
// The alert player's seek slider: a press jumps to the pressed place at once, and the owner can
// tell values set by the program from those of the user. GUI thread.
#include <QSlider>

class CSliderVideoShowAlertMsg : public QSlider {
    Q_OBJECT
public:
    explicit CSliderVideoShowAlertMsg(QWidget* parent = nullptr) : QSlider(parent) {}

    // Sets the value with IsSettingValue() true meanwhile (the owner does not seek).
    void SetValueSilently(int value);
    bool IsSettingValue() const { return m_bSettingValue; }
    bool IsPressed() const { return m_bPressed; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool m_bSettingValue = false;
    bool m_bPressed = false;
};
