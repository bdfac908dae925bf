#pragma once
// The simulator's data set: accounts of both clouds and their cameras, loaded
// from a JSON file (see data/demo.json and README.md for the format).
#include <cjson/cJSON.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cloudsim {

struct Camera {
    std::string uid;         // id in the maker's cloud
    std::string name;
    std::string family;      // "pppp" or "iotc"
    std::string p2pId;       // id under which the camera registers with its P2P library
    std::string model;       // numeric device type as text, or the partner's model id
    std::string password;    // connection password in clear
    std::string pin;         // empty: no PIN
    std::string cloud;       // "own" or "partner"
    std::string partnerDid;  // partner cloud's device id ("<prefix>.<uid>")
    bool online = true;
    bool panTilt = false;
    bool wakeup = false;
    const cJSON* raw = nullptr;  // the whole entry, for routes that read more members
};

struct DeviceGrant {        // a camera on an own-cloud account
    std::string uid;
    int category = 0;        // 0 owned, 1 shared with the account
    int accessRight = 0;
};

struct OwnAccount {
    int64_t userid = 0;
    std::string email, mobile, account, name, img, password;
    std::string token, tokenSecret;
    std::string passwordDigest;  // set by sign-up and password reset: replaces password
    std::string emailCode;       // the security code last mailed for a password reset
    int activationMails = 0;     // activation mails sent (sign-up and resends)
    bool flag = false;
    bool activated = true;
    bool sessionValid = true;
    std::vector<DeviceGrant> devices;
    const cJSON* raw = nullptr;
};

struct PartnerGrant {
    std::string uid;
    int shareFlag = 0;
};

// How an authorize page ends after a good sign-in (to test the client's checks): "" a redirect
// to the redirect address with the token in its fragment; "http" the same over http; "subframe"
// a page whose sub-frame is redirected there; "wrongstate" a redirect with another state.
struct OAuthLogin {
    std::string login, password, trick;
    int64_t ownUserid = 0;  // the maker's account that v2/auth/login signs in
};

struct FacebookAccount {
    std::string id, name, email, accessToken, picture;
    OAuthLogin oauth;
};

struct PartnerAccount {
    int64_t userId = 0;
    std::string accessToken, nick, icon, macKey;  // icon: "{base}" stands for this server
    OAuthLogin oauth;
    bool sessionValid = true;
    std::vector<PartnerGrant> devices;
    const cJSON* raw = nullptr;
};

struct Settings {
    std::string passwordKey = "Wq7Tz0pRm3Lk8Vx2$Hn5Gb9Fd4Cs6Ja1";
    std::string badSignatureCode = "20202";  // what a refused signature gets
    std::string partnerClientId = "1000000000000000001";
    std::string facebookAppId = "1000000000000001";
    bool rotateTokensOnLogin = false;         // issue a fresh token pair at every sign-in
};

// One alert of either cloud, or one motion clip of the maker's cloud (RoutesAlerts.cpp).
struct SimAlert {
    int64_t id = 0;           // the simulator's number: media paths, motion ids
    std::string uid;          // own: camera uid; partner: did; motion: devUid
    int type = 0, subType = 1, category = 0;  // own cloud
    int64_t time = 0;         // seconds; motion: start
    int64_t endTime = 0;      // motion: end
    std::string message;
    bool clip = true;         // own / partner: a clip link is sent
    int pictures = 1;         // own: picture links; partner: 0 or 1
    std::string videoPwd, picPwd;  // picPwd: one key per picture, "," between
    int64_t expires = 0;      // seconds; 0: the links carry no expiry item
    bool expiresMs = false;   // own: "Expires" in milliseconds
    int64_t clipOut = -1, picOut = -1;  // partner: "out_time" of each entry; -1 absent
    std::string fifth;        // partner: the optional fifth "value" element
    std::string hls = "main"; // motion: the playlist folder under hls/
    std::string media = "clip"; // own / partner: the clip served: "clip", "short" or "broken"
    bool deleted = false;     // own: listed by the deleted-alert list only
};

class DataSet {
public:
    // Parses a data set text; on failure returns null and sets *error.
    static std::unique_ptr<DataSet> Parse(const std::string& text, std::string* error);
    static std::unique_ptr<DataSet> Load(const std::string& path, std::string* error);
    ~DataSet();

    Settings settings;
    std::vector<Camera> cameras;
    std::vector<OwnAccount> accounts;
    std::vector<PartnerAccount> partnerAccounts;
    std::vector<FacebookAccount> facebookAccounts;
    // QR sign-in codes: state "waiting", "scanned", "confirmed" or "expired"
    struct QrCode {
        std::string state = "waiting";
        std::string kind = "own";  // what a confirmation signs in: own, partner or facebook
        int64_t userid = 0;
        int checkAfter = 3;
        int checks = 0;
    };
    std::map<std::string, QrCode> qrCodes;
    std::string lastQrCode;
    // bind keys of new cameras: state "waiting", "bound", "failed" (ret -2), "other" (ret
    // otherRet) or "expired" (code "20270"); see RoutesBind.cpp
    struct BindKey {
        int64_t userid = 0;
        std::string state = "waiting";
        std::string uid;  // the camera that bound itself with the key
        int checkAfter = 5;  // -1: no check_after in the reply
        int otherRet = 7;
        int checks = 0;
    };
    std::map<std::string, BindKey> bindKeys;
    std::string lastBindKey;
    // the client update on offer: "none" or updateType 1, 3 or another number, with its
    // installer; see RoutesUpdate.cpp
    struct UpdateOffer {
        int updateType = -1;  // -1: no update ("data" empty)
        std::string appCode = "9.9.9.9_209912312359";
        std::string message = "A newer client is available.";
        std::string installer = "#!/bin/sh\necho \"$@\" > \"$(dirname \"$0\")/installer-ran.txt\"\n";
        std::string scheme = "https";
        std::string uploadBase;  // another server for the installer ("https://host:port"); empty: this one
        bool sign = true, badSignature = false, wrongHash = false;
        int downloads = 0;
    };
    UpdateOffer update;
    // cloud-storage orders of the purchase routes (RoutesBuy.cpp), newest last
    struct BuyOrder {
        int64_t userid = 0;
        std::string uid, orderCode, couponCode;
        int productId = 0, price = 0, finalPrice = 0, status = 0, serviceTime = 0, subtype = 0;
        int64_t createMs = 0;
        // the service period: as PlanPeriod gave it at the order's creation, and once paid the
        // period the payment gave (GrantService)
        int64_t startMs = 0, endMs = 0;
        bool serviceCode = false;
    };
    std::vector<BuyOrder> buyOrders;
    std::vector<std::string> usedServiceCodes;
    std::vector<std::string> usedCoupons;  // coupon codes an order was paid with
    // the cloud-storage service that paid orders and redeemed codes gave a camera (seconds)
    struct PaidService {
        int64_t start = 0, end = 0;
        int subType = 0;
    };
    std::map<std::string, PaidService> paidServices;
    int nextOrder = 1;
    // after sign-in: the app configuration and the advertisements (RoutesAppConfig.cpp)
    struct AppConfig {
        std::string configCode = "20000";
        std::string configData;  // JSON text of the reply's "data"; empty: no "data"
        std::string adsCode = "20000";
        std::string ads = "[]";  // JSON text of data.ads; an "imgUrl" starting with "/" is on this server
        int imageDownloads = 0;
    };
    AppConfig appConfig;
    // feedback documents PUT to the upload addresses (RoutesFeedback.cpp), oldest first
    struct FeedbackUpload {
        std::string path, contentType, body;
    };
    std::vector<FeedbackUpload> feedbackUploads;
    int feedbackAddresses = 0;  // upload addresses handed out
    // picture codes by the browser session (cookie) they were drawn for; one use each
    std::map<std::string, std::string> pictureCodes;
    std::string lastPictureCode;
    // cloud recordings deleted since the data set was loaded: camera uid -> [start, end] windows
    std::map<std::string, std::vector<std::pair<int64_t, int64_t>>> cloudDeletes;

    // alerts of both clouds and motion clips, loaded from the data set's "alerts" at first use
    std::vector<SimAlert> ownAlerts, partnerAlerts, motions;
    bool alertsLoaded = false;
    int64_t alertsTodayShift = 0;  // how much later the alerts marked "today" of the lists loaded last are
    int64_t nextAlertId = 1;

    const Camera* FindCamera(const std::string& uid) const;
    OwnAccount* FindAccountById(int64_t userid);
    OwnAccount* FindAccountByLogin(const std::string& email, const std::string& mobile);
    PartnerAccount* FindPartnerByToken(const std::string& accessToken);
    const cJSON* Root() const { return root_; }

private:
    DataSet() = default;
    cJSON* root_ = nullptr;
};

// Items of a data set marked "today": true stay on the day of their loading at `now`: given the
// earliest time among them, how much later they all move (the earliest to ten seconds after that
// day's local midnight when it lies before it, never past now); 0 when they need not move.
int64_t TodayShift(int64_t earliest, int64_t now);

}  // namespace cloudsim
