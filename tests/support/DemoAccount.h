#pragma once
// The demo account of the simulated cloud (tools/cloudsim/data/demo.json), signed in: the
// session holds its user id, token and token secret (and, for the partner cloud, the demo
// partner's access token).
#include "services/session/VQUserInfoMgr.h"

namespace omdtest {

inline void SignInDemoUser() {
    STRU_VQ_USER_INFO user;
    user.userid = 1234;
    user.token = L"demoToken0123456789abcdef";
    user.token_secret = L"demoSecret0123456789abcdef";
    CVQUserInfoMgr::GetInstance()->SetVQUserInfo(user);
}

// The demo partner account's access token (partner@example.com).
inline void SignInDemoPartner() {
    STRU_BR_OAUTH_TOKEN partner;
    partner.access_token = L"partnerDemoAccessToken01";
    CVQUserInfoMgr::GetInstance()->SetBROAuthToken(partner);
}

}  // namespace omdtest
