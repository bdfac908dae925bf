#pragma once
// The partner-account and Facebook sign-in dialog: the provider's authorize page (OAuth 2.0
// implicit grant, response type "token") in the embedded browser. When the browser is sent to
// the maker's redirect endpoint the access token is taken from the address's fragment, stored in
// the session, the login logic's profile request is started, the browser's cookies are deleted
// and the dialog closes. GUI thread only.
//
// A redirect signs in only when it comes to the main frame, over https, at exactly the expected
// host, port and path, with the random "state" this dialog sent. Any other navigation to the
// endpoint (a sub-frame, http, a wrong or missing state) is cancelled and the dialog says the
// sign-in failed; no token is stored.
#include "services/session/VQUserInfoMgr.h"
#include "shell/chrome/FramelessChrome.h"

#include <QDialog>
#include <QString>
#include <QUrl>

namespace Ui {
class CVQLoginOAuth;
}
class CCefWebViewBase;

class CVQLoginOAuth : public QDialog, public IComonTitleContrlCallBack {
    Q_OBJECT
public:
    enum { KindPartner = 0, KindFaceBook = 1 };
    enum { ResultStarted = 0, ResultNone = 2 };

    CVQLoginOAuth(int kind, QWidget* parent = nullptr);
    ~CVQLoginOAuth() override;

    // ResultStarted once the sign-in was handed to the login logic, else ResultNone.
    int GetResult() const { return m_nResult; }
    void GetTitleControls(QList<QWidget*>* out) override;

    CCefWebViewBase* GetWebView() const { return m_pWebView; }
    QUrl GetAuthorizeUrl() const { return m_authUrl; }

    // What a navigation to url means for the sign-in.
    enum class Redirect { Other, Accepted, Refused };
    static Redirect CheckRedirect(const QUrl& url, bool isMainFrame, const QUrl& endpoint, const QString& state);
    // The value of key in a fragment "k=v&k=v" (parts with exactly one "=", the last one wins);
    // null when there is none.
    static QString FragmentValue(const QString& fragment, const QString& key);
    static STRU_BR_OAUTH_TOKEN ParseBrindleOAuthFragment(const QString& fragment);
    static STRU_FACEBOOK_OAUTH_TOKEN ParseFaceBookOAuthFragment(const QString& fragment);

private slots:
    void slot_btnClickClose();
    void slot_btnClickRetry();
    void slot_cefLoadFinished(QString astrUrl, int aiHttpCode);
    void slot_cefAddressChanged(const QString& url);
    void slot_cefCertificateError(QString url);

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void ConfigureForKind(int kind);
    // The navigation filter of the browser: true cancels the navigation.
    bool OnBeforeNavigation(const QUrl& url, bool isMainFrame);
    void ShowStatus(const QString& text, bool retry);
    void LoadAuthorizePage();

    enum class Failure { None, Certificate, Refused };

    Ui::CVQLoginOAuth* ui;
    int m_nResult = ResultNone;
    int m_nKind = -1;
    QString m_strTitle;
    QUrl m_authUrl;
    QUrl m_redirectUrl;
    QString m_strState;
    int m_nWidth = 688;
    int m_nHeight = 703;
    CCefWebViewBase* m_pWebView = nullptr;
    int m_nTimerId = 0;
    Failure m_failure = Failure::None;
};
