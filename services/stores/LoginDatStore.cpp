/*
 * Saves and loads the single owner-only Login.dat that remembers the last sign-in. Three layouts
 * share the file and version 0: the app account alone, or a BR or Facebook token and profile
 * followed by the same app-account record. The file records no layout, so each Load must be paired
 * with the Save of the same name. Every text goes through the enciphered string coding, in one
 * fixed order kept by matching write and read helpers.
 */
#include "services/stores/LoginDatStore.h"

#include "app/paths/DataPaths.h"
#include "services/stores/DatCodings.h"

#include <QFile>
#include <QIODevice>

#include <initializer_list>
#include <string>
#include <sys/stat.h>

namespace {

bool writeTexts(QIODevice* d, std::initializer_list<const std::wstring*> texts) {
    // The loop stops at the first text that fails. Texts before it stay written.
    for (const std::wstring* text : texts)
        if (!WriteDatEncryptedWString(d, *text)) return false;
    return true;
}

bool readTexts(QIODevice* d, std::initializer_list<std::wstring*> texts) {
    for (std::wstring* text : texts)
        if (!ReadDatEncryptedWString(d, text)) return false;
    return true;
}

bool writeUser(QIODevice* d, const STRU_VQ_USER_INFO& u) {
    // Field order is the flag, five enciphered texts, the 64-bit user id, then the two token
    // texts. readUser mirrors this field for field.
    return WriteDatBool(d, u.flag) && writeTexts(d, {&u.email, &u.account, &u.mobile, &u.name, &u.img}) &&
           WriteDatInt64(d, u.userid) && writeTexts(d, {&u.token, &u.token_secret});
}

bool readUser(QIODevice* d, STRU_VQ_USER_INFO* u) {
    return ReadDatBool(d, &u->flag) && readTexts(d, {&u->email, &u->account, &u->mobile, &u->name, &u->img}) &&
           ReadDatInt64(d, &u->userid) && readTexts(d, {&u->token, &u->token_secret});
}

bool save(const std::function<bool(QIODevice*)>& body) {
    return SaveDatFile(GetLoginDatPath(), 0, body, DatFileAccess::Secret);
}

// Any outcome other than Loaded counts as failure, and a Failed load has already deleted the file.
bool load(const std::function<bool(QIODevice*)>& body) { return LoadDatFile(GetLoginDatPath(), 0, body) == DatLoad::Loaded; }

}  // namespace

QString GetLoginDatPath() {
    const QString folder = GetDataRootPath() + "login/";
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    return folder + "Login.dat";
}

bool SaveLoginDatVQ(const STRU_VQ_USER_INFO& user) {
    return save([&](QIODevice* d) { return writeUser(d, user); });
}

bool SaveLoginDatBR(const STRU_BR_OAUTH_TOKEN& token, const STRU_BR_USER_PROFILE& profile,
                    const STRU_VQ_USER_INFO& user) {
    return save([&](QIODevice* d) {
        return writeTexts(d, {&token.access_token, &token.token_type, &token.mac_algorithm, &token.mac_key,
                              &token.expires_in, &token.scope, &profile.tovrelNick}) &&
               WriteDatInt64(d, profile.userId) &&
               writeTexts(d, {&profile.tovrelIcon, &profile.tovrelIcon_orig, &profile.tovrelIcon_75,
                              &profile.tovrelIcon_90, &profile.tovrelIcon_120, &profile.tovrelIcon_320}) &&
               writeUser(d, user);
    });
}

bool SaveLoginDatFaceBook(const STRU_FACEBOOK_OAUTH_TOKEN& token, const STRU_FACEBOOK_USER_INFO& profile,
                          const STRU_VQ_USER_INFO& user) {
    return save([&](QIODevice* d) {
        return writeTexts(d, {&token.access_token, &token.expires_in, &profile.id, &profile.name, &profile.email,
                              &profile.pictureUrl}) &&
               writeUser(d, user);
    });
}

bool LoadLoginDatVQ(STRU_VQ_USER_INFO* user) {
    if (!user) return false;
    // On failure, fields read before the failing one keep their new values and the rest stay
    // untouched.
    return load([&](QIODevice* d) { return readUser(d, user); });
}

bool LoadLoginDatBR(STRU_BR_OAUTH_TOKEN* token, STRU_BR_USER_PROFILE* profile, STRU_VQ_USER_INFO* user) {
    if (!token || !profile || !user) return false;
    return load([&](QIODevice* d) {
        // This mirrors the order SaveLoginDatBR writes exactly, including the 64-bit profile user
        // id between the two groups of texts.
        return readTexts(d, {&token->access_token, &token->token_type, &token->mac_algorithm, &token->mac_key,
                             &token->expires_in, &token->scope, &profile->tovrelNick}) &&
               ReadDatInt64(d, &profile->userId) &&
               readTexts(d, {&profile->tovrelIcon, &profile->tovrelIcon_orig, &profile->tovrelIcon_75,
                             &profile->tovrelIcon_90, &profile->tovrelIcon_120, &profile->tovrelIcon_320}) &&
               readUser(d, user);
    });
}

bool LoadLoginDatFaceBook(STRU_FACEBOOK_OAUTH_TOKEN* token, STRU_FACEBOOK_USER_INFO* profile,
                          STRU_VQ_USER_INFO* user) {
    if (!token || !profile || !user) return false;
    return load([&](QIODevice* d) {
        return readTexts(d, {&token->access_token, &token->expires_in, &profile->id, &profile->name, &profile->email,
                             &profile->pictureUrl}) &&
               readUser(d, user);
    });
}
