/*
 * Tracks whether the program or the user set the value and whether the slider is held, and makes a
 * press jump straight to the pressed place.
 */
#include "alertmsg/ui/SliderVideoShowAlertMsg.h"

#include <QMouseEvent>

void CSliderVideoShowAlertMsg::SetValueSilently(int value) {
    m_bSettingValue = true;
    setValue(value);
    m_bSettingValue = false;
}

void CSliderVideoShowAlertMsg::mousePressEvent(QMouseEvent* e) {
    m_bPressed = true;
    QSlider::mousePressEvent(e);
    if (width() <= 0) return;
    // For example, x 50 on a 200-wide slider with range 0–1000 gives 250.
    const double fraction = static_cast<double>(e->pos().x()) / width();
    setValue(minimum() + static_cast<int>((maximum() - minimum()) * fraction));
}

void CSliderVideoShowAlertMsg::mouseReleaseEvent(QMouseEvent* e) {
    m_bPressed = false;
    QSlider::mouseReleaseEvent(e);
}
