/*
 * Forwards the session's requests to whichever window or logic object the interface manager holds
 * at the moment of each call, and forwards the Login.dat saves to the global functions of the same
 * names. When the queried object is absent, setters do nothing, HasLoginPage and
 * IsRememberMeChecked return false, and GetAccountName returns an empty string.
 */
#include "account/LoginSessionHost.h"

#include "app/GlobalApplication.h"
#include "services/stores/LoginDatStore.h"
#include "shell/interface/ILogicLogin.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/popup/VQCommonShowDlg.h"

#include <QTimer>

void CLoginSessionHost::SetUserPhoto(const QPixmap& photo) {
    if (auto* frame = QueryInterface<IUIMainFrame>(GetInterfaceMgr())) frame->SetUserPhoto(photo);
}

bool CLoginSessionHost::HasLoginPage() { return QueryInterface<IUILogin>(GetInterfaceMgr()) != nullptr; }

bool CLoginSessionHost::IsRememberMeChecked() {
    auto* login = QueryInterface<IUILogin>(GetInterfaceMgr());
    return login && login->IsKeepLoggedInChecked();
}

QString CLoginSessionHost::GetAccountName() {
    auto* login = QueryInterface<IUILogin>(GetInterfaceMgr());
    return login ? login->GetAccountName() : QString();
}

void CLoginSessionHost::SendGetUserPhotoRequest(const QString& url) {
    if (auto* logic = QueryInterface<ILogicLogin>(GetInterfaceMgr())) logic->SendGetUserPhotoRequest(url, 0);
}

// The leading :: picks the global function. Without it the call would name this member and call
// itself without end.
bool CLoginSessionHost::SaveLoginDatVQ(const STRU_VQ_USER_INFO& user) { return ::SaveLoginDatVQ(user); }

bool CLoginSessionHost::SaveLoginDatBR(const STRU_BR_OAUTH_TOKEN& token, const STRU_BR_USER_PROFILE& profile,
                                       const STRU_VQ_USER_INFO& user) {
    return ::SaveLoginDatBR(token, profile, user);
}

bool CLoginSessionHost::SaveLoginDatFaceBook(const STRU_FACEBOOK_OAUTH_TOKEN& token,
                                             const STRU_FACEBOOK_USER_INFO& profile, const STRU_VQ_USER_INFO& user) {
    return ::SaveLoginDatFaceBook(token, profile, user);
}

void CLoginSessionHost::TellLoginNotSaved() {
    // After the sign-in's own steps: the box must not hold up the switch to the main window.
    QTimer::singleShot(0, [] {
        CVQCommonShowDlg::ShowMsg(QObject::tr("Your sign-in could not be saved on this computer, so you will have "
                                              "to sign in again next time. Check that the disk is not full."),
                                  1);
    });
}
