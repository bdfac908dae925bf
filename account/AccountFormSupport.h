#pragma once
// Pieces the sign-up and password-reset pages share: the password fields' validator, the
// picture-code placeholder, the three loading dots and the red error text that hides itself.
// GUI thread only.
#include <QObject>
#include <QTimer>

#include <initializer_list>
#include <optional>

class QLabel;
class QLineEdit;
class QWidget;

namespace account_form {

// Refuses CJK unified ideographs (U+4E00 to U+9FA5) anywhere in the field.
void RefuseIdeographs(QLineEdit* edit);
// A grey picture as wide as the label's minimum width and 30 px high.
void ShowCodePlaceholder(QLabel* label);
// The picture code fills the label at its own width.
void ShowCodePicture(QLabel* label, const QImage& image);
// The sign-up language: "zh-CN" when Simplified Chinese is chosen, else "en-US".
QString RegistrationLanguage();
// One check of a form: when failed, the text (for the page's tr()) and the field to focus.
struct SFieldCheck {
    bool failed;
    const char* text;
    QLineEdit* focus;
};
// The first failing check, in the order given; nothing when all pass.
std::optional<SFieldCheck> FirstFailedCheck(std::initializer_list<SFieldCheck> checks);

// Whether the login window shows the given page of its own.
bool LoginWindowShows(int page);

// A page's picture code: at most one request at a time, a grey placeholder meanwhile, the
// picture or a message when it comes back while the page is shown.
class CPictureCode {
public:
    // target: what the registration logic hands the picture to (0 sign-up, 1 reset page);
    // loginPage: the login window's number of the page that owns the picture.
    CPictureCode(QLabel* picture, QLineEdit* code, int target, int loginPage)
        : m_pPicture(picture), m_pCode(code), m_nTarget(target), m_nLoginPage(loginPage) {}
    // False, doing nothing, while a request is outstanding.
    bool Request();
    void OnResult(const QImage& image);
    bool IsOutstanding() const { return m_bOutstanding; }

private:
    QLabel* m_pPicture;
    QLineEdit* m_pCode;
    int m_nTarget;
    int m_nLoginPage;
    bool m_bOutstanding = false;
};

// The three dots of a loading page, one step every 300 ms while the page is shown.
class CLoadingDots : public QObject {
    Q_OBJECT
public:
    CLoadingDots(QWidget* page, QLabel* dot1, QLabel* dot2, QLabel* dot3);
    int Phase() const { return m_nPhase; }
    bool IsRunning() const { return m_timer.isActive(); }
    void Step();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Paint();
    QLabel* m_dots[3];
    QTimer m_timer;
    int m_nPhase = 0;
};

// Shows a text in one of the page's error labels for 3 s after the latest error; when the
// time is up every label given is emptied and hidden.
class CErrorText : public QObject {
    Q_OBJECT
public:
    CErrorText(QObject* parent, QList<QLabel*> labels);
    void Show(QLabel* label, const QString& text);
    void Hide();
    bool IsRunning() const { return m_timer.isActive(); }

private:
    QList<QLabel*> m_labels;
    QTimer m_timer;
};

}  // namespace account_form
