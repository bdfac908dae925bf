#pragma once
// The simulated clouds: one HTTP server that answers the maker's cloud at the
// root and the partner cloud under "partner/", checks every request against
// its route's query scheme and signature, keeps a request log and fails
// routes on demand. Control endpoints live under "__sim/" (README.md).
#include "SimData.h"
#include "SimQuery.h"

#include <cjson/cJSON.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace cloudsim {

enum class Cloud { Own, Partner };

// Everything a route handler may read. The data set is locked while it runs.
struct Context {
    const httplib::Request* request = nullptr;
    Target target;
    std::string pathRest;             // the part matched by a trailing "*" of the route path
    DataSet* data = nullptr;
    OwnAccount* account = nullptr;    // the signer of a signed own-cloud request
    PartnerAccount* partner = nullptr;  // the owner of a partner access token
    std::string base;                 // "http(s)://<Host header>": this server as the client reached it

    bool Has(const std::string& name) const;
    std::string Item(const std::string& name) const;  // decoded value, empty when absent
};

// How a reply reaches the client: whole, or held back until the client goes
// away or the server stops (for clients that must cope with a stalled read).
enum class Stall {
    None,
    Head,  // the request is accepted and never answered
    Body,  // the status, the headers (with the full length) and half the body, then nothing more
};

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json; charset=utf-8";
    std::string code;  // reply code as text, for the log
    std::string verdict;  // empty: "ok"; a handler that refuses the request names why
    Stall stall = Stall::None;
    std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
};

// Own-cloud reply {"code": code, "data": data}; takes data (may be null: no "data").
Reply OwnReply(const std::string& code, cJSON* data = nullptr);
// Reply {"code": code (a JSON number), "data": data}; takes data.
Reply NumericReply(int code, cJSON* data);
// The "data" of a sign-in reply of the maker's cloud: flag, userid, email, account, mobile,
// name, img, token, token_secret of the account.
cJSON* SignInData(const OwnAccount& account);
// Partner reply {"code": code, "result": result}; takes result (may be null).
Reply PartnerReply(int code, cJSON* result = nullptr);

struct Route {
    std::string method;              // "GET", "POST", "PUT", "DELETE"
    std::string path;                // without leading "/"; a trailing "*" matches the rest
    Cloud cloud = Cloud::Own;
    bool signedRequest = false;      // own cloud: userid names the signer, "hmac" comes last
    std::vector<std::string> items;  // query item names in order, "hmac" excluded
    bool checkItems = true;          // false: any items in any order
    bool signUtf8 = false;           // sign the UTF-8 bytes instead of Latin-1
    bool signRaw = false;            // sign the values as sent (still percent-encoded)
    // Items whose raw form must be exactly the percent-encoding of their value
    // (every byte but A-Z a-z 0-9 - . _ ~ as %XX); "hmac" is always checked.
    std::vector<std::string> encodedItems;
    bool partnerToken = true;        // partner cloud: "accessToken" must name a live session
    std::function<Reply(Context&)> handler;
};

struct Fault {
    int id = 0;
    std::string method;      // empty: any
    std::string path;        // route path as registered, or "*"
    std::string kind;        // close, truncate, nonjson, nocode, code, status, delay, throttle
    std::string codeJson;    // for "code": the JSON value of "code" as text (e.g. "\"20202\"" or "-13")
    int status = 500;        // for "status"
    int delayMs = 0;         // before anything else
    int bytesPerSecond = 0;  // for "throttle": the body leaves at this steady rate
    int skip = 0;            // let this many matching requests through first
    int times = -1;          // how many requests it hits; -1 for ever
};

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;
    std::string dataPath;
    std::string logFile;     // JSON lines, one per request; empty: none
    bool tls = false;
    std::string certOut;     // where the server's certificate is written (PEM)
    std::string caOut;       // set: the certificate comes from a fresh test CA, whose certificate goes here
    // A certificate authority of the caller's (PEM files) that signs the server certificate, in
    // place of a fresh one.
    std::string caCertFile, caKeyFile;
    // Besides plain HTTP, also HTTPS (same routes, same data) on a second port; -1: none.
    int httpsPort = -1;
    // An Ed25519 private key (PEM) that signs the update offer, in place of a fresh one.
    std::string updateKeyFile;
    // The update offer's type in place of the data set's (-1 none, 1 to 3); unset: the data set's.
    std::optional<int> updateType;
};

class SimServer {
public:
    explicit SimServer(ServerOptions options);
    ~SimServer();

    bool Start(std::string* error);  // binds; the port is then known
    int Port() const { return port_; }
    int HttpsPort() const { return httpsPort_; }  // the second, HTTPS listener's port; -1: none
    void Run();                      // serves until Stop
    void Stop();

    void AddRoute(Route route);

private:
    void Dispatch(const httplib::Request& req, httplib::Response& res);
    void Control(const std::string& path, const httplib::Request& req, httplib::Response& res);
    bool TakeFault(const std::string& method, const std::string& routePath, Fault* out);
    bool Sleep(int ms);  // false when the server stops meanwhile
    void HoldWhileConnected(const httplib::Request& req);  // until the client closes or the server stops
    void Record(cJSON* entry);

    ServerOptions options_;
    bool MakeTlsServer(std::unique_ptr<httplib::Server>* out, std::string* error);
    bool Listen(httplib::Server& server, int port, int* bound, std::string* error);
    void ApplyOptions(DataSet& data) const;  // what the options change in a data set just loaded

    std::unique_ptr<httplib::Server> server_;
    int port_ = 0;
    std::unique_ptr<httplib::Server> httpsServer_;  // the second listener (options_.httpsPort)
    int httpsPort_ = -1;
    std::thread httpsThread_;
    std::vector<Route> routes_;

    std::mutex mutex_;  // data, faults and log
    std::unique_ptr<DataSet> data_;
    std::vector<Fault> faults_;
    int nextFaultId_ = 1;
    cJSON* log_ = nullptr;  // array of entries
    int64_t nextRequest_ = 1;

    std::mutex sleepMutex_;
    std::condition_variable sleepWake_;
    std::atomic<bool> stopping_{false};
};

void RegisterDeviceRoutes(SimServer& server);  // RoutesDevices.cpp
void RegisterOwnCloudRoutes(SimServer& server);
void RegisterPartnerRoutes(SimServer& server);
void RegisterCredentialRoutes(SimServer& server);
void RegisterAnalyticsRoutes(SimServer& server);
void RegisterHlsRoutes(SimServer& server, const std::string& hlsDir);  // RoutesHls.cpp
void RegisterAccountRoutes(SimServer& server);  // RoutesAccount.cpp
void RegisterCloudVideoRoutes(SimServer& server, const std::string& hlsDir);  // RoutesCloudVideo.cpp
void RegisterCloudImageRoutes(SimServer& server);  // RoutesCloudImages.cpp
// Helpers of the cloud-storage routes (RoutesCloudVideo.cpp):
// a camera's "cloudStorage" member of the data set, or null;
const cJSON* CloudStorageEntry(const Camera& camera);
// the camera's service period (seconds) and days of recording: its "cloudStorage" entry joined
// with what paid orders gave it; false when it has neither;
bool CloudService(const DataSet& data, const Camera& camera, int64_t* start, int64_t* end, int64_t* subType);
// a JSON number member as an integer, or fallback;
int64_t CloudNumber(const cJSON* object, const char* name, int64_t fallback);
// 1 to 12 decimal digits;
bool ParseDecimalSeconds(const std::string& text, int64_t* out);
// seconds since 1970 as the local calendar time;
std::tm LocalTimeOf(int64_t seconds);
// a "20000" reply whose body is the whole object (takes root);
Reply WholeJsonReply(cJSON* root);
// "http://<Host header>": this server as the client reached it;
std::string RequestBase(const Context& ctx);
// the camera named by "uid" when it is on the signer's account; otherwise null and "20105".
const Camera* AccountCamera(Context& ctx, Reply* refusal);
void RegisterQRCodeRoutes(SimServer& server);  // RoutesQRCode.cpp
void RegisterOAuthRoutes(SimServer& server);   // RoutesOAuth.cpp
// "__sim/qrcode": the phone's side of a QR code (the last one issued unless "token" names
// one): {"action": "scan" | "confirm" | "expire", "kind", "userid", "checkAfter"}; answers its
// token, state and number of checks.
cJSON* QRCodeControl(DataSet& data, const cJSON* body);
void RegisterBindRoutes(SimServer& server);  // RoutesBind.cpp
// "__sim/bindkey": the state of a bind key (the last one issued unless "bindkey" names one):
// {"action": "bind" (with "uid") | "fail" | "other" (with "ret") | "expire" | "wait",
// "checkAfter": seconds or -1}; answers its key, state, uid and number of checks.
cJSON* BindKeyControl(DataSet& data, const cJSON* body);
void RegisterUpdateRoutes(SimServer& server);  // RoutesUpdate.cpp
void RegisterBuyRoutes(SimServer& server);  // RoutesBuy.cpp
// Alerts of both clouds, motion clips and the alert media (RoutesAlerts.cpp); tls: the media
// links use https.
void RegisterAlertRoutes(SimServer& server, bool tls);
// "__sim/alerts": replaces the own, partner and motion lists the body gives; answers the counts.
cJSON* AlertsControl(DataSet& data, const cJSON* body);
// The update offer's signing key: the PEM file's Ed25519 key, or a fresh one for an empty path.
// Once, before the server starts; false when the file holds no Ed25519 private key.
bool LoadUpdateSigningKey(const std::string& pemFile, std::string* error);
// "__sim/update": sets members of the offer from the body (any of updateType, appCode, message,
// installer, scheme, uploadBase, sign, badSignature, wrongHash) and answers the offer with the public key
// that signs it (Base64 of the raw Ed25519 key) and the number of installer downloads.
cJSON* UpdateControl(DataSet& data, const cJSON* body);
void RegisterAppConfigRoutes(SimServer& server);  // RoutesAppConfig.cpp
void RegisterFeedbackRoutes(SimServer& server);   // RoutesFeedback.cpp
// "__sim/uploads": the feedback documents received (path, contentType, bodyBase64) and the
// number of upload addresses handed out.
cJSON* FeedbackUploads(const DataSet& data);
// "__sim/appconfig": replaces any of configCode, configData (an object, or null for none),
// adsCode and ads (an array) and answers them with the number of advertisement pictures served.
cJSON* AppConfigControl(DataSet& data, const cJSON* body);
// HTTP 400 "40000" with the given verdict, for a query whose fixed items are wrong (RoutesOwn.cpp).
Reply BadQuery(const char* verdict);
// A PNG of width x height samples: raw holds each row after its filter byte (0), with 1 (grey) or
// 3 (RGB) channels a pixel (RoutesAccount.cpp).
std::string EncodePng(int width, int height, int channels, const std::string& raw);
// A complete black RGB PNG of width x height (at most 65535 a side) whose data deflate to about a
// thousandth: a picture bomb for the clients' picture checks. Made once per size (RoutesAccount.cpp).
std::string PngBomb(int width, int height);
// Base64 of a 32-byte digest: 43 characters of the Base64 alphabet and one "=" (RoutesOwn.cpp).
bool IsSha256Base64(const std::string& text);
// "__sim/mailbox": what the simulated mail and picture codes hold (RoutesAccount.cpp).
cJSON* MailboxState(DataSet& data, const std::string& email);
// "__sim/activate": the activation link of an address was followed; false for no such account.
bool ActivateAccount(DataSet& data, const std::string& email);

}  // namespace cloudsim
