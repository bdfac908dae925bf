/*
 * Loads a JSON data set into a DataSet. Load reads a file and hands its text to Parse. Parse keeps
 * the cJSON tree in root_, which the destructor frees, and copies settings, the update offer,
 * cameras, accounts, app configuration, partner and Facebook accounts into typed members. Cameras
 * and accounts keep raw pointers into that tree, so those pointers are valid only while the
 * DataSet lives. Before each camera is read, relative "…Ago" times are turned into absolute ones
 * against a single load moment, and items marked "today" are kept on the current local day. A
 * required field that is missing, or a grant that names an unknown camera, stops parsing with a
 * message in error.
 */
#include "SimData.h"

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

namespace cloudsim {

namespace {

// A missing member, or one that is not a string, yields the fallback.
std::string Text(const cJSON* object, const char* name, const std::string& fallback = std::string()) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsString(item) && item->valuestring ? std::string(item->valuestring) : fallback;
}

bool Flag(const cJSON* object, const char* name, bool fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    return cJSON_IsBool(item) ? cJSON_IsTrue(item) : fallback;
}

// A JSON number is truncated toward zero, so 2.9 gives 2. A string goes through stoll, which reads
// a leading number, so "12abc" gives 12. A string that cannot be parsed or is out of range yields
// the fallback.
int64_t Number(const cJSON* object, const char* name, int64_t fallback) {
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    if (cJSON_IsNumber(item)) return static_cast<int64_t>(item->valuedouble);
    if (cJSON_IsString(item) && item->valuestring) {
        try {
            return std::stoll(item->valuestring);
        } catch (...) {
        }
    }
    return fallback;
}

// Shared by partner and Facebook accounts. Absent fields become empty strings and ownUserid
// becomes 0.
OAuthLogin ReadOAuthLogin(const cJSON* item) {
    OAuthLogin o;
    o.login = Text(item, "login");
    o.password = Text(item, "password");
    o.trick = Text(item, "oauthTrick");
    o.ownUserid = Number(item, "ownUserid", 0);
    return o;
}

// A member "<name>Ago" (seconds before now; negative: after) becomes the member name holding
// now - ago, so that a data set can say "three days ago" and stay current.
void ResolveAgo(cJSON* object, const char* agoName, const char* name, int64_t now) {
    // Only a numeric ago counts. With now = 1000000 and startAgo = 3600, start becomes 996400. An
    // existing target member is replaced; otherwise a new one is added.
    const cJSON* ago = cJSON_GetObjectItemCaseSensitive(object, agoName);
    if (!cJSON_IsNumber(ago)) return;
    const double at = static_cast<double>(now - static_cast<int64_t>(ago->valuedouble));
    if (cJSON_GetObjectItemCaseSensitive(object, name))
        cJSON_ReplaceItemInObjectCaseSensitive(object, name, cJSON_CreateNumber(at));
    else
        cJSON_AddNumberToObject(object, name, at);
}

int64_t LocalMidnightOf(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm day{};
    // mktime with tm_isdst = -1 decides daylight saving itself, so the result is the local
    // midnight even on days when the clock changes.
    localtime_r(&t, &day);
    day.tm_hour = day.tm_min = day.tm_sec = 0;
    day.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&day));
}

bool MarkedToday(const cJSON* item) {
    // An item qualifies only if it is an object with "today": true and a numeric ago. Items with a
    // string ago are ignored here.
    return cJSON_IsObject(item) && Flag(item, "today", false) &&
           cJSON_IsNumber(cJSON_GetObjectItemCaseSensitive(item, "ago"));
}

// Recordings and pictures marked "today": true stay on the day of the loading, so that a data
// set loaded just after midnight still has what it recorded "today": when the earliest of them
// would lie before that day's local midnight, all of them move later by the same amount (the
// earliest to ten seconds after midnight), never past now, and a recording so moved ends by now.
void KeepMarkedItemsToday(cJSON* storage, int64_t now) {
    cJSON* recordings = cJSON_GetObjectItemCaseSensitive(storage, "recordings");
    cJSON* images = cJSON_GetObjectItemCaseSensitive(storage, "images");
    // Starting at now means that with no marked items, TodayShift gives 0 and nothing changes.
    int64_t earliest = now;
    cJSON* item = nullptr;
    for (cJSON* list : {recordings, images}) {
        cJSON_ArrayForEach(item, list) {
            if (MarkedToday(item)) earliest = std::min(earliest, now - Number(item, "ago", 0));
        }
    }
    // Take now = local midnight M + 300 and an earliest item with ago 7200, which lies at M −
    // 6900. firstAllowed is M + 10, so the shift is 6910, and that item's ago becomes 290, which
    // is M + 10.
    const int64_t shift = TodayShift(earliest, now);
    if (shift == 0) return;
    for (cJSON* list : {recordings, images}) {
        cJSON_ArrayForEach(item, list) {
            if (!MarkedToday(item)) continue;
            // Clamping at 0 keeps a shifted item from landing after now.
            const int64_t ago = std::max<int64_t>(0, Number(item, "ago", 0) - shift);
            cJSON_ReplaceItemInObjectCaseSensitive(item, "ago", cJSON_CreateNumber(static_cast<double>(ago)));
            if (list != recordings) continue;
            // seconds defaults to 2 and is at least 1. segments is capped at ago / seconds, so the
            // recording ends by now. With ago 290, seconds 2 and segments 500, it becomes min(500,
            // 145) = 145. It is never below 1 and is only written back when the item already has
            // it.
            const int64_t seconds = std::max<int64_t>(1, Number(item, "seconds", 2));
            const int64_t segments = std::max<int64_t>(1, std::min(Number(item, "segments", 0), ago / seconds));
            if (cJSON_GetObjectItemCaseSensitive(item, "segments"))
                cJSON_ReplaceItemInObjectCaseSensitive(item, "segments", cJSON_CreateNumber(static_cast<double>(segments)));
        }
    }
}

// A camera's "cloudStorage": "startAgo" and "endAgo" for "start" and "end", a recording's
// "ago" for its "start", a picture's "ago" for its "time".
void ResolveCloudStorageTimes(cJSON* camera, int64_t now) {
    cJSON* storage = cJSON_GetObjectItemCaseSensitive(camera, "cloudStorage");
    if (!cJSON_IsObject(storage)) return;
    // Must run before the ResolveAgo calls, which turn the adjusted ago values into start and
    // time.
    KeepMarkedItemsToday(storage, now);
    ResolveAgo(storage, "startAgo", "start", now);
    ResolveAgo(storage, "endAgo", "end", now);
    cJSON* recording = nullptr;
    cJSON_ArrayForEach(recording, cJSON_GetObjectItemCaseSensitive(storage, "recordings")) {
        if (cJSON_IsObject(recording)) ResolveAgo(recording, "ago", "start", now);
    }
    cJSON* picture = nullptr;
    cJSON_ArrayForEach(picture, cJSON_GetObjectItemCaseSensitive(storage, "images")) {
        if (cJSON_IsObject(picture)) ResolveAgo(picture, "ago", "time", now);
    }
}

}  // namespace

int64_t TodayShift(int64_t earliest, int64_t now) {
    // When now is within ten seconds after midnight, the target is capped at now. An earliest time
    // at or after firstAllowed needs no shift and gives 0.
    const int64_t firstAllowed = LocalMidnightOf(now) + 10;
    return earliest < firstAllowed ? std::min(firstAllowed, now) - earliest : 0;
}

// Freeing the tree also invalidates every raw pointer that cameras and accounts hold into it.
DataSet::~DataSet() { cJSON_Delete(root_); }

std::unique_ptr<DataSet> DataSet::Load(const std::string& path, std::string* error) {
    // The whole file is read in binary mode so Parse sees its exact bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return nullptr;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    return Parse(buffer.str(), error);
}

std::unique_ptr<DataSet> DataSet::Parse(const std::string& text, std::string* error) {
    std::unique_ptr<DataSet> data(new DataSet());
    // root_ is set before any check, so on each early return the unique_ptr deletes the DataSet
    // and its destructor frees the tree. Invalid JSON gives null, which fails the object test.
    data->root_ = cJSON_Parse(text.c_str());
    const cJSON* root = data->root_;
    if (!cJSON_IsObject(root)) {
        *error = "the data set is not a JSON object";
        return nullptr;
    }
    // Each setting keeps its default value unless the data set gives one of the right type.
    if (const cJSON* s = cJSON_GetObjectItemCaseSensitive(root, "settings")) {
        Settings& st = data->settings;
        st.passwordKey = Text(s, "passwordKey", st.passwordKey);
        st.badSignatureCode = Text(s, "badSignatureCode", st.badSignatureCode);
        st.partnerClientId = Text(s, "partnerClientId", st.partnerClientId);
        st.facebookAppId = Text(s, "facebookAppId", st.facebookAppId);
        st.rotateTokensOnLogin = Flag(s, "rotateTokensOnLogin", st.rotateTokensOnLogin);
    }
    if (const cJSON* u = cJSON_GetObjectItemCaseSensitive(root, "update")) {
        UpdateOffer& offer = data->update;
        // Only these three offer fields come from the file. The rest of the offer is set at run
        // time through UpdateControl.
        offer.updateType = static_cast<int>(Number(u, "updateType", offer.updateType));
        offer.appCode = Text(u, "appCode", offer.appCode);
        offer.message = Text(u, "message", offer.message);
    }
    // One timestamp serves every camera, so relative times across the data set stay consistent
    // with each other.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    cJSON* item = nullptr;
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root, "cameras")) {
        // The tree is rewritten before the camera is read, so raw later shows absolute start, end
        // and time members.
        ResolveCloudStorageTimes(item, now);
        Camera c;
        c.uid = Text(item, "uid");
        if (c.uid.empty()) {
            *error = "a camera has no uid";
            return nullptr;
        }
        // name and p2pId default to the uid, and partnerDid defaults to "nimbo." followed by the
        // uid.
        c.name = Text(item, "name", c.uid);
        c.family = Text(item, "family", "pppp");
        c.p2pId = Text(item, "p2pId", c.uid);
        c.model = Text(item, "model", "1");
        c.password = Text(item, "password");
        c.pin = Text(item, "pin");
        c.cloud = Text(item, "cloud", "own");
        c.partnerDid = Text(item, "partnerDid", "nimbo." + c.uid);
        c.online = Flag(item, "online", true);
        c.panTilt = Flag(item, "panTilt", false);
        c.wakeup = Flag(item, "wakeup", false);
        c.raw = item;
        data->cameras.push_back(c);
    }
    // All cameras are read before any accounts, so every grant can be checked against the complete
    // camera list.
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root, "accounts")) {
        OwnAccount a;
        a.userid = Number(item, "userid", 0);
        a.email = Text(item, "email");
        a.mobile = Text(item, "mobile");
        a.account = Text(item, "account");
        a.name = Text(item, "name");
        a.img = Text(item, "img");
        a.password = Text(item, "password");
        a.token = Text(item, "token");
        a.tokenSecret = Text(item, "token_secret");
        a.flag = Flag(item, "flag", false);
        a.activated = Flag(item, "activated", true);
        a.raw = item;
        const cJSON* grant = nullptr;
        cJSON_ArrayForEach(grant, cJSON_GetObjectItemCaseSensitive(item, "devices")) {
            DeviceGrant g;
            // A grant may be a plain uid string or an object with uid, category and accessRight.
            // The latter two default to 0.
            g.uid = cJSON_IsString(grant) ? grant->valuestring : Text(grant, "uid");
            g.category = static_cast<int>(Number(grant, "category", 0));
            g.accessRight = static_cast<int>(Number(grant, "accessRight", 0));
            if (!data->FindCamera(g.uid)) {
                *error = "account device " + g.uid + " is not among the cameras";
                return nullptr;
            }
            a.devices.push_back(g);
        }
        // This check runs after the devices, so a bad grant is reported before missing
        // credentials.
        if (a.userid == 0 || a.token.empty() || a.tokenSecret.empty()) {
            *error = "an account needs userid, token and token_secret";
            return nullptr;
        }
        data->accounts.push_back(a);
    }
    if (const cJSON* config = cJSON_GetObjectItemCaseSensitive(root, "appConfig")) {
        // Both codes default to "20000". data and ads are stored as compact JSON text only when
        // present.
        data->appConfig.configCode = Text(config, "code", "20000");
        if (const cJSON* d = cJSON_GetObjectItemCaseSensitive(config, "data")) {
            char* text = cJSON_PrintUnformatted(d);
            data->appConfig.configData = text;
            cJSON_free(text);
        }
        data->appConfig.adsCode = Text(config, "adsCode", "20000");
        if (const cJSON* ads = cJSON_GetObjectItemCaseSensitive(config, "ads")) {
            char* text = cJSON_PrintUnformatted(ads);
            data->appConfig.ads = text;
            cJSON_free(text);
        }
    }
    // Partner accounts follow the same pattern as own accounts. The grant check runs before the
    // accessToken check, and macKey has a default value.
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root, "partnerAccounts")) {
        PartnerAccount p;
        p.userId = Number(item, "userId", 0);
        p.accessToken = Text(item, "accessToken");
        p.nick = Text(item, "nick");
        p.icon = Text(item, "icon");
        p.macKey = Text(item, "macKey", "partner-mac-key");
        p.oauth = ReadOAuthLogin(item);
        p.raw = item;
        const cJSON* grant = nullptr;
        cJSON_ArrayForEach(grant, cJSON_GetObjectItemCaseSensitive(item, "devices")) {
            PartnerGrant g;
            g.uid = cJSON_IsString(grant) ? grant->valuestring : Text(grant, "uid");
            g.shareFlag = static_cast<int>(Number(grant, "shareFlag", 0));
            if (!data->FindCamera(g.uid)) {
                *error = "partner device " + g.uid + " is not among the cameras";
                return nullptr;
            }
            p.devices.push_back(g);
        }
        if (p.accessToken.empty()) {
            *error = "a partner account needs an accessToken";
            return nullptr;
        }
        data->partnerAccounts.push_back(p);
    }
    cJSON_ArrayForEach(item, cJSON_GetObjectItemCaseSensitive(root, "facebookAccounts")) {
        FacebookAccount f;
        f.id = Text(item, "id");
        f.name = Text(item, "name");
        f.email = Text(item, "email");
        f.accessToken = Text(item, "accessToken");
        f.oauth = ReadOAuthLogin(item);
        // Facebook accounts have no device grants; they need only an id and an accessToken.
        if (f.id.empty() || f.accessToken.empty()) {
            *error = "a Facebook account needs id and accessToken";
            return nullptr;
        }
        data->facebookAccounts.push_back(f);
    }
    return data;
}

// The pointer refers into the cameras vector, so it becomes invalid if that vector reallocates.
const Camera* DataSet::FindCamera(const std::string& uid) const {
    for (const Camera& c : cameras)
        if (c.uid == uid) return &c;
    return nullptr;
}

OwnAccount* DataSet::FindAccountById(int64_t userid) {
    for (OwnAccount& a : accounts)
        if (a.userid == userid) return &a;
    return nullptr;
}

OwnAccount* DataSet::FindAccountByLogin(const std::string& email, const std::string& mobile) {
    // For each account, email is checked before mobile, and mobile matches either the mobile or
    // the account field. Empty arguments never match, so two empty strings give null.
    for (OwnAccount& a : accounts) {
        if (!email.empty() && a.email == email) return &a;
        if (!mobile.empty() && (a.mobile == mobile || a.account == mobile)) return &a;
    }
    return nullptr;
}

PartnerAccount* DataSet::FindPartnerByToken(const std::string& accessToken) {
    for (PartnerAccount& p : partnerAccounts)
        if (!accessToken.empty() && p.accessToken == accessToken) return &p;
    return nullptr;
}

}  // namespace cloudsim
