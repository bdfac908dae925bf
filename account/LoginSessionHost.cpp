#include "account/LoginSessionHost.h"

#include "services/stores/LoginDatStore.h"
#include "shell/interface/ILogicLogin.h"
#include "shell/interface/IUILogin.h"
#include "shell/interface/IUIMainFrame.h"
#include "shell/interface/IVQInterface.h"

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

void CLoginSessionHost::SaveLoginDatVQ(const STRU_VQ_USER_INFO& user) { ::SaveLoginDatVQ(user); }

void CLoginSessionHost::SaveLoginDatBR(const STRU_BR_OAUTH_TOKEN& token, const STRU_BR_USER_PROFILE& profile,
                                       const STRU_VQ_USER_INFO& user) {
    ::SaveLoginDatBR(token, profile, user);
}

void CLoginSessionHost::SaveLoginDatFaceBook(const STRU_FACEBOOK_OAUTH_TOKEN& token,
                                             const STRU_FACEBOOK_USER_INFO& profile, const STRU_VQ_USER_INFO& user) {
    ::SaveLoginDatFaceBook(token, profile, user);
}
