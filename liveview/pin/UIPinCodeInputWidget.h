#pragma once
// The four-box entry of a camera's PIN code. Digits come from the keyboard (the number pad
// included) and from single-digit input-method commits; every entered digit is masked with a
// circle. When the fourth box is filled the widget emits the four digits; it keeps them until
// its host clears it or the user presses Backspace. Checking the PIN, counting wrong tries
// and every message belong to the host.

#include <QString>
#include <QWidget>

#include <array>

class CUIPinCodeInputWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDigits = 4;
    static constexpr qint8 kEmpty = 10;  // value of an empty box

    explicit CUIPinCodeInputWidget(QWidget* parent = nullptr);

    // Empties all four boxes and repaints. Emits nothing; enabled state and focus stay.
    void ClearInput();

    // The number of filled boxes (the filled boxes are always the leftmost ones).
    int EnteredCount() const;

signals:
    // The PIN as four decimal characters, box 0 first, leading zeros kept.
    void signal_PinCodeInputComplete(QString astrPinCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    // Puts the digit into the first empty box; emits once all four are filled (again when
    // they already were, leaving the boxes unchanged).
    void EnterDigit(int digit);
    QString PinText() const;

    std::array<qint8, kDigits> m_chPinCode;
};
