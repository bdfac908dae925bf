/*
 * Keeps four digit slots, each 0 to 9 or kEmpty, filled left to right by key presses and
 * single-character input-method commits and emptied right to left by Backspace. EnterDigit is the
 * one place digits come in, and it emits the PIN text when the last slot fills or when a digit
 * arrives with all four already full. paintEvent draws a rounded frame, three dividers and a
 * circle for each filled slot.
 */
#include "liveview/pin/UIPinCodeInputWidget.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {
// Everything is drawn for a 197 x 50 widget; nothing scales with the real size.
constexpr int kBoxStep = 49;
constexpr int kBoxSize = 50;
const QColor kFrameColor(215, 215, 215);
const QColor kFrameDisabledColor(248, 120, 120);
const QColor kMaskColor(127, 127, 127);
}  // namespace

CUIPinCodeInputWidget::CUIPinCodeInputWidget(QWidget* parent) : QWidget(parent) {
    // Focus comes by a click or from the host calling setFocus, not by Tab.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setInputMethodHints(Qt::ImhPreferNumbers);
    // kEmpty is 10, outside 0 to 9, so no digit can be taken for an empty box.
    m_chPinCode.fill(kEmpty);
}

void CUIPinCodeInputWidget::ClearInput() {
    m_chPinCode.fill(kEmpty);
    update();
}

int CUIPinCodeInputWidget::EnteredCount() const {
    int n = 0;
    for (qint8 c : m_chPinCode)
        if (c != kEmpty) ++n;
    return n;
}

QString CUIPinCodeInputWidget::PinText() const {
    QString text;
    // Each slot is one digit when all four are filled, so {0, 1, 2, 3} gives "0123" with the
    // leading zero kept.
    for (qint8 c : m_chPinCode) text += QString::number(c);
    return text;
}

void CUIPinCodeInputWidget::EnterDigit(int digit) {
    bool stored = false;
    for (int i = 0; i < kDigits; ++i) {
        if (m_chPinCode[i] != kEmpty) continue;
        m_chPinCode[i] = static_cast<qint8>(digit);
        stored = true;
        // Example: entering 7 after 1, 2 and 3 fills slot 3 and emits "1237" at once.
        if (i == kDigits - 1) emit signal_PinCodeInputComplete(PinText());
        break;
    }
    // All four were already full: the same four digits are emitted again and the new digit is
    // dropped.
    if (!stored) emit signal_PinCodeInputComplete(PinText());
    update();
}

void CUIPinCodeInputWidget::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        EnterDigit(key - Qt::Key_0);
    } else if (key == Qt::Key_Backspace) {
        // Clears the rightmost filled slot, which keeps the filled slots the leftmost ones.
        for (int i = kDigits - 1; i >= 0; --i) {
            if (m_chPinCode[i] == kEmpty) continue;
            m_chPinCode[i] = kEmpty;
            update();
            break;
        }
    }
    // The default handling leaves the event unaccepted, so the parent sees it as well.
    QWidget::keyPressEvent(event);
}

void CUIPinCodeInputWidget::inputMethodEvent(QInputMethodEvent* event) {
    const QString commit = event->commitString();
    // A single character between "0" and "9" is one digit; a longer commit such as "1234" is
    // ignored as a whole.
    if (commit.size() == 1 && commit >= QLatin1String("0") && commit <= QLatin1String("9")) {
        bool ok = false;
        const int digit = commit.toInt(&ok, 10);
        if (ok && digit >= 0 && digit <= 9) EnterDigit(digit);
    }
    QWidget::inputMethodEvent(event);
}

void CUIPinCodeInputWidget::paintEvent(QPaintEvent* event) {
    (void)event;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);

    // The frame turns red while the widget is disabled, for example during a pending check or a
    // lock.
    painter.setPen(QPen(isEnabled() ? kFrameColor : kFrameDisabledColor, 1, Qt::SolidLine));
    painter.setBrush(QBrush(QColor(255, 255, 255), Qt::SolidPattern));
    painter.drawRoundedRect(QRect(1, 1, 195, 48), 5, 5, Qt::AbsoluteSize);

    painter.setPen(QPen(kFrameColor, 1, Qt::SolidLine));
    // Dividers at x 49, 98 and 147 split the frame into four boxes.
    for (int i = 1; i < kDigits; ++i) painter.drawLine(kBoxStep * i, 1, kBoxStep * i, 48);

    painter.setPen(kMaskColor);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(14);
    painter.setFont(font);
    for (int i = 0; i < kDigits; ++i) {
        if (m_chPinCode[i] == kEmpty) continue;
        // Box i is the 50 x 50 square from x = 49 * i; U+25CF is a filled circle, so digits are
        // never drawn.
        painter.drawText(QRect(kBoxStep * i, 0, kBoxSize, kBoxSize), Qt::AlignCenter, QString(QChar(0x25CF)));
    }
}
