/*
 * Helpers for the account pages. Free functions set up the password validator, the picture-code
 * label and the language code, and pick the first failed form check, while three small classes
 * keep state for each page. CPictureCode allows one validation-code request in flight and accepts
 * its result only while the owning login page is shown. CLoadingDots animates three labels from a
 * timer that the page's show and hide events start and stop. CErrorText shows an error text and
 * clears all its labels when a single-shot timer fires.
 */
#include "account/AccountFormSupport.h"

#include "app/region/LocationLanguage.h"
#include "shell/interface/ILogicRegister.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IVQInterface.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QRegularExpressionValidator>

namespace account_form {

void RefuseIdeographs(QLineEdit* edit) {
    // The pattern must match the whole text, so a single ideograph typed or pasted anywhere is
    // rejected; the edit is the validator's parent and owns it.
    static const QRegularExpression noIdeographs(QStringLiteral("[^\\x{4E00}-\\x{9FA5}]*"));
    edit->setValidator(new QRegularExpressionValidator(noIdeographs, edit));
}

void ShowCodePlaceholder(QLabel* label) {
    // qMax keeps the image at least 1 px wide when the label has no minimum width.
    QImage placeholder(qMax(1, label->minimumWidth()), 30, QImage::Format_RGB32);
    placeholder.fill(QColor(216, 216, 216));
    label->setPixmap(QPixmap::fromImage(placeholder));
}

void ShowCodePicture(QLabel* label, const QImage& image) {
    label->setMinimumWidth(image.width());
    label->setMaximumWidth(image.width());
    label->setPixmap(QPixmap::fromImage(image));
}

QString RegistrationLanguage() {
    CLocationLanguageMgr* languages = CLocationLanguageMgr::GetInstance();
    int current = 0;
    languages->GetCurLanguage(current);
    // Any other language name, including one for an unknown index, yields en-US.
    return languages->GetLanguageName(current) == QString::fromUtf8("简体中文") ? QStringLiteral("zh-CN")
                                                                                : QStringLiteral("en-US");
}

std::optional<SFieldCheck> FirstFailedCheck(std::initializer_list<SFieldCheck> checks) {
    for (const SFieldCheck& check : checks)
        if (check.failed) return check;
    return std::nullopt;
}

bool LoginWindowShows(int page) {
    auto* login = QueryInterface<IUILogin>(GetInterfaceMgr());
    return login && login->GetCurrentPage() == page;
}

bool CPictureCode::Request() {
    // The flag stays set until OnResult, so a second click before the reply returns false and
    // sends nothing.
    if (m_bOutstanding) return false;
    ShowCodePlaceholder(m_pPicture);
    m_pCode->clear();
    if (auto* logic = QueryInterface<ILogicRegister>(GetInterfaceMgr())) logic->SendValidationCodeRequest(m_nTarget);
    m_bOutstanding = true;
    return true;
}

void CPictureCode::OnResult(const QImage& image) {
    if (!m_bOutstanding) return;
    // The flag is cleared before the page check, so a reply that arrives after the page was left
    // still frees the next request.
    m_bOutstanding = false;
    if (!LoginWindowShows(m_nLoginPage)) return;
    if (image.isNull())
        CVQCommonShowDlg::ShowMsg(QObject::tr("Get verification code fail"), 1);
    else
        ShowCodePicture(m_pPicture, image);
}

CLoadingDots::CLoadingDots(QWidget* page, QLabel* dot1, QLabel* dot2, QLabel* dot3) : QObject(page) {
    m_dots[0] = dot1;
    m_dots[1] = dot2;
    m_dots[2] = dot3;
    m_timer.setInterval(300);
    connect(&m_timer, &QTimer::timeout, this, &CLoadingDots::Step);
    page->installEventFilter(this);
}

void CLoadingDots::Paint() {
    // the 1.png dot runs from left to right; 2.png trails it, 3.png takes the remaining one
    const int lead = m_nPhase, trail = (m_nPhase + 2) % 3, rest = (m_nPhase + 1) % 3;
    const QString base = QStringLiteral(":/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/%1.png");
    m_dots[lead]->setPixmap(QPixmap(base.arg(1)));
    m_dots[trail]->setPixmap(QPixmap(base.arg(2)));
    m_dots[rest]->setPixmap(QPixmap(base.arg(3)));
}

void CLoadingDots::Step() {
    m_nPhase = (m_nPhase + 1) % 3;
    Paint();
}

bool CLoadingDots::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        // Every show restarts from phase 0, with dots 1, 2 and 3 showing pictures 1, 2 and 3,
        // before the first timer step.
        m_nPhase = 0;
        const QString base = QStringLiteral(":/loadingstate_dot_imgs/Resources/loadingstate_dot_imgs/%1.png");
        for (int i = 0; i < 3; ++i) m_dots[i]->setPixmap(QPixmap(base.arg(i + 1)));
        m_timer.start();
    } else if (event->type() == QEvent::Hide) {
        m_timer.stop();
    }
    // Events are only observed here; the base filter lets them reach the page.
    return QObject::eventFilter(watched, event);
}

CErrorText::CErrorText(QObject* parent, QList<QLabel*> labels) : QObject(parent), m_labels(std::move(labels)) {
    m_timer.setInterval(3000);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CErrorText::Hide);
}

void CErrorText::Show(QLabel* label, const QString& text) {
    // Restarting the timer makes the 3 s count from the latest error rather than the first.
    m_timer.stop();
    label->setText(text);
    label->show();
    m_timer.start();
}

void CErrorText::Hide() {
    m_timer.stop();
    for (QLabel* label : m_labels) {
        label->clear();
        label->hide();
    }
}

}  // namespace account_form
