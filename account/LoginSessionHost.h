#pragma once
// The session's door to the windows and the saved login: the main frame's user photo, the
// login window's "Keep me logged in for next 7 days" box and account name, the sign-in
// logic's photo download, and the Login.dat writers. Each step goes through the interface
// lookup at the moment of use and is skipped when its object does not exist.

#include "services/session/VQUserInfoMgr.h"

class CLoginSessionHost : public IVQSessionHost {
public:
    void SetUserPhoto(const QPixmap& photo) override;
    bool HasLoginPage() override;
    // The box that keeps a sign-in for the next start: "Keep me logged in for next 7 days".
    bool IsRememberMeChecked() override;
    QString GetAccountName() override;
    void SendGetUserPhotoRequest(const QString& url) override;
    bool SaveLoginDatVQ(const STRU_VQ_USER_INFO& user) override;
    bool SaveLoginDatBR(const STRU_BR_OAUTH_TOKEN& token, const STRU_BR_USER_PROFILE& profile,
                        const STRU_VQ_USER_INFO& user) override;
    bool SaveLoginDatFaceBook(const STRU_FACEBOOK_OAUTH_TOKEN& token, const STRU_FACEBOOK_USER_INFO& profile,
                              const STRU_VQ_USER_INFO& user) override;
    // A message box over the main window, shown once the sign-in has finished.
    void TellLoginNotSaved() override;
};

