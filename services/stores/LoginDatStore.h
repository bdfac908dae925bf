#pragma once
// The saved login: the records of the last sign-in made with "Remember me", so that the next
// start can restore the session without the password. One file per installation,
// <data root>/login/Login.dat, replaced by every save; owner-only file in an owner-only folder.
//
// int32 version 0, then one of three layouts (which one is not recorded in the file: the
// reader is chosen by the Set.ini value LastLoginType). Every text is an enciphered string;
// numbers and the flag are plain.
//   own account ("vq")     user block
//   partner ("br")         OAuth token (6 texts), tovrelNick, int64 userId, 6 icon URLs, user block
//   Facebook ("facebook")  access_token, expires_in, id, name, email, pictureUrl, user block
// User block: bool flag, email, account, mobile, name, img, int64 userid, token, token_secret.
//
// Saves replace the file as a whole and return false when it could not be written (the older
// file stays as it was, the failure is logged). Loads read straight into the
// caller's records; on failure the file is deleted and the records may hold the fields read
// so far. GUI thread only.
#include "services/session/VQUserInfoMgr.h"

#include <QString>

// <data root>login/Login.dat; creates the login folder.
QString GetLoginDatPath();

bool SaveLoginDatVQ(const STRU_VQ_USER_INFO& user);
bool SaveLoginDatBR(const STRU_BR_OAUTH_TOKEN& token, const STRU_BR_USER_PROFILE& profile,
                    const STRU_VQ_USER_INFO& user);
bool SaveLoginDatFaceBook(const STRU_FACEBOOK_OAUTH_TOKEN& token, const STRU_FACEBOOK_USER_INFO& profile,
                          const STRU_VQ_USER_INFO& user);

bool LoadLoginDatVQ(STRU_VQ_USER_INFO* user);
bool LoadLoginDatBR(STRU_BR_OAUTH_TOKEN* token, STRU_BR_USER_PROFILE* profile, STRU_VQ_USER_INFO* user);
bool LoadLoginDatFaceBook(STRU_FACEBOOK_OAUTH_TOKEN* token, STRU_FACEBOOK_USER_INFO* profile,
                          STRU_VQ_USER_INFO* user);
