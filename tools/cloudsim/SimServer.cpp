/*
 * Serves the simulator's HTTP and HTTPS endpoints. Start loads the data set, makes one or two
 * listeners and binds them; Run serves until Stop. Every request goes to Dispatch, which parses
 * the target and hands "__sim/" paths to Control. Otherwise it picks the first registered Route by
 * method and path, applies any injected fault, checks the query items and, on signed own-cloud
 * routes, the HMAC, then calls the handler and logs one JSON entry. mutex_ guards data_, faults_
 * and the log, and handlers run while it is held. Control edits that same state, and Stop wakes
 * every Sleep.
 */
#include "SimServer.h"

#include "SimCrypto.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <regex>

namespace cloudsim {

namespace {

// Paths under this prefix are logged as partner-cloud requests and all others as own-cloud ones;
// route choice does not depend on it.
const char kPartnerPrefix[] = "partner/";
// Test-control paths: Dispatch sends them to Control before any logging, fault or route lookup.
const char kControlPrefix[] = "__sim/";
// Most log entries kept in memory; Record drops the oldest beyond this, while the log file keeps
// every entry.
const int kLogLimit = 20000;

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string Print(const cJSON* json) {
    char* text = cJSON_PrintUnformatted(json);
    std::string out = text ? text : "null";
    cJSON_free(text);
    return out;
}

// compare with a count past the end of text compares only what is there, so a shorter text never
// matches a longer prefix.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Accepts only a whole decimal number in long long range: "" , "12x" and overflowing text are
// refused, and *out is left as it was.
bool ParseInt64(const std::string& text, int64_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || !end || *end != '\0') return false;
    *out = v;
    return true;
}

// Port of an IPv4 or IPv6 address in host byte order; -1 for any other family, which can never
// equal a request's port.
int SocketPort(const sockaddr_storage& address) {
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    return -1;
}

// The socket of the request's connection, or -1. The server library does not
// hand the socket to handlers; the connection is found by its two port numbers.
int ConnectionSocket(const httplib::Request& req) {
    // Each open descriptor of the process is tried; descriptors that are not connected sockets
    // fail getsockname or getpeername and are skipped.
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int found = -1;
    while (dirent* entry = readdir(dir)) {
        int fd = std::atoi(entry->d_name);
        // Entries "." and ".." give atoi 0 and are skipped along with the standard streams.
        if (fd <= 2) continue;
        sockaddr_storage local{}, peer{};
        socklen_t localLength = sizeof local, peerLength = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) continue;
        // Only the two port numbers are compared, not the addresses; the first descriptor that
        // matches is used.
        if (SocketPort(local) == req.local_port && SocketPort(peer) == req.remote_port) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Closes the client's connection under the server's feet, so that the client
// sees the connection end without a reply.
void DropConnection(const httplib::Request& req) {
    int fd = ConnectionSocket(req);
    // shutdown ends both directions while the server still owns the descriptor; closing is left to
    // the server library.
    if (fd >= 0) shutdown(fd, SHUT_RDWR);
}

// Returns "ok" or the first problem found, header by header in order; Dispatch only records the
// result in the log entry and does not refuse a request on it.
std::string CheckHeaders(const httplib::Request& req) {
    static const std::regex appVersion(R"(^windows;\d+;\d+$)");
    static const std::regex userAgent(R"(^OMDeskClient/\S+ \(Windows \d+\.\d+\)$)");
    if (!req.has_header("x-ombra-appVersion")) return "missing x-ombra-appVersion";
    if (!std::regex_match(req.get_header_value("x-ombra-appVersion"), appVersion)) return "bad x-ombra-appVersion";
    if (!req.has_header("User-Agent")) return "missing User-Agent";
    if (!std::regex_match(req.get_header_value("User-Agent"), userAgent)) return "bad User-Agent";
    return "ok";
}

bool PathMatches(const std::string& pattern, const std::string& path, std::string* rest) {
    if (!pattern.empty() && pattern.back() == '*') {
        std::string prefix = pattern.substr(0, pattern.size() - 1);
        if (!StartsWith(path, prefix) || path.size() == prefix.size()) return false;
        *rest = path.substr(prefix.size());
        return true;
    }
    return pattern == path;
}

}  // namespace

// Items are searched in the order they were sent; Item returns the first value with the name, or
// "" when it is missing, so a missing item and an empty one read the same.
bool Context::Has(const std::string& name) const {
    for (const QueryItem& item : target.items)
        if (item.name == name) return true;
    return false;
}

std::string Context::Item(const std::string& name) const {
    for (const QueryItem& item : target.items)
        if (item.name == name) return item.value;
    return std::string();
}

// Reply with a numeric "code" and the given data, which root owns and deletes; reply.code keeps
// the code as text for the log.
Reply NumericReply(int code, cJSON* data) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "code", code);
    cJSON_AddItemToObject(root, "data", data);
    Reply reply;
    char* text = cJSON_PrintUnformatted(root);
    reply.body = text;
    cJSON_free(text);
    cJSON_Delete(root);
    reply.code = std::to_string(code);
    return reply;
}

// Builds the "data" object of an own-cloud sign-in reply from the account's fields; the caller
// takes ownership of it.
cJSON* SignInData(const OwnAccount& account) {
    cJSON* data = cJSON_CreateObject();
    cJSON_AddBoolToObject(data, "flag", account.flag);
    cJSON_AddNumberToObject(data, "userid", static_cast<double>(account.userid));
    cJSON_AddStringToObject(data, "email", account.email.c_str());
    cJSON_AddStringToObject(data, "account", account.account.c_str());
    cJSON_AddStringToObject(data, "mobile", account.mobile.c_str());
    cJSON_AddStringToObject(data, "name", account.name.c_str());
    cJSON_AddStringToObject(data, "img", account.img.c_str());
    cJSON_AddStringToObject(data, "token", account.token.c_str());
    cJSON_AddStringToObject(data, "token_secret", account.tokenSecret.c_str());
    return data;
}

// Own-cloud replies carry the code as a string; msg is "success" only for "20000". A null data
// leaves out "data" altogether, and a given data is freed with the root.
Reply OwnReply(const std::string& code, cJSON* data) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddStringToObject(root, "code", code.c_str());
    cJSON_AddStringToObject(root, "msg", code == "20000" ? "success" : "failed");
    if (data) cJSON_AddItemToObject(root, "data", data);
    Reply reply;
    reply.body = Print(root);
    reply.code = code;
    cJSON_Delete(root);
    return reply;
}

// Partner-cloud replies carry a numeric code, with message "ok" only for 0 and "result" only when
// given.
Reply PartnerReply(int code, cJSON* result) {
    cJSON* root = cJSON_CreateObject();
    cJSON_AddNumberToObject(root, "code", code);
    cJSON_AddStringToObject(root, "message", code == 0 ? "ok" : "failed");
    if (result) cJSON_AddItemToObject(root, "result", result);
    Reply reply;
    reply.body = Print(root);
    reply.code = std::to_string(code);
    cJSON_Delete(root);
    return reply;
}

// log_ starts as an empty JSON array that Record appends to and Control can replace.
SimServer::SimServer(ServerOptions options) : options_(std::move(options)), log_(cJSON_CreateArray()) {}

SimServer::~SimServer() {
    // Stop runs before the log is freed so that no worker is still logging into it.
    Stop();
    cJSON_Delete(log_);
}

void SimServer::AddRoute(Route route) { routes_.push_back(std::move(route)); }

namespace {

bool ReadFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *out = text.str();
    return true;
}

}  // namespace

bool SimServer::MakeTlsServer(std::unique_ptr<httplib::Server>* out, std::string* error) {
    std::string certPem, keyPem, caCertPem, caKeyPem;
    bool made = false;
    // Three ways to get a certificate: given CA files sign a server certificate; otherwise a caOut
    // path makes a fresh CA that signs one; otherwise a self-signed certificate. Giving only one
    // CA file fails, because the empty path cannot be read.
    if (!options_.caCertFile.empty() || !options_.caKeyFile.empty()) {
        if (!ReadFile(options_.caCertFile, &caCertPem) || !ReadFile(options_.caKeyFile, &caKeyPem)) {
            *error = "cannot read the certificate authority's files";
            return false;
        }
        made = MakeServerCertificate(caCertPem, caKeyPem, &certPem, &keyPem);
    } else if (!options_.caOut.empty()) {
        made = MakeCertificateAuthority(&caCertPem, &caKeyPem) &&
               MakeServerCertificate(caCertPem, caKeyPem, &certPem, &keyPem);
    } else {
        made = MakeSelfSignedCertificate(&certPem, &keyPem);
    }
    if (!made) {
        *error = "cannot make a certificate";
        return false;
    }
    // The PEM text is turned into OpenSSL objects for the TLS server; cert and key are freed right
    // after the server is made from them.
    BIO* certBio = BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size()));
    BIO* keyBio = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
    X509* cert = PEM_read_bio_X509(certBio, nullptr, nullptr, nullptr);
    EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBio, nullptr, nullptr, nullptr);
    BIO_free(certBio);
    BIO_free(keyBio);
    out->reset(new httplib::SSLServer(cert, key));
    X509_free(cert);
    EVP_PKEY_free(key);
    // The certificate and the CA are written out, replacing any earlier file, so a client under
    // test can be pointed at them to trust; write errors are not checked.
    if (!options_.certOut.empty()) {
        std::ofstream file(options_.certOut, std::ios::binary | std::ios::trunc);
        file << certPem;
    }
    if (!options_.caOut.empty()) {
        std::ofstream file(options_.caOut, std::ios::binary | std::ios::trunc);
        file << caCertPem;
    }
    return true;
}

bool SimServer::Listen(httplib::Server& server, int port, int* bound, std::string* error) {
    if (!server.is_valid()) {
        *error = "the server cannot start";
        return false;
    }
    // Four catch-all patterns send every GET, POST, PUT and DELETE to Dispatch; routing happens
    // there, against routes_.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, res); };
    server.Get(".*", handler);
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Delete(".*", handler);
    server.set_payload_max_length(16 * 1024 * 1024);
    // Idle keep-alive connections hold a worker until this runs out, and Stop
    // waits for every worker: keep it short.
    server.set_keep_alive_timeout(1);
    // A reply leaves as its header and then its body: without this the body waits for the
    // client's delayed acknowledgement of the header (some 40 ms) on every reused connection,
    // which no real server makes a client wait.
    server.set_tcp_nodelay(true);

    // Port 0 binds any free port and reports it; otherwise *bound is the given port, or -1 when
    // binding fails.
    if (port == 0) {
        *bound = server.bind_to_any_port(options_.host);
    } else {
        *bound = server.bind_to_port(options_.host, port) ? port : -1;
    }
    if (*bound <= 0) {
        *error = "cannot bind " + options_.host;
        return false;
    }
    return true;
}

void SimServer::ApplyOptions(DataSet& data) const {
    // A command-line update type overrides the data set's; this runs at Start and again on every
    // reset, so the override survives a reset.
    if (options_.updateType) data.update.updateType = *options_.updateType;
    // the installer of an update offer is fetched over HTTPS: from the HTTPS listener
    if (httpsPort_ > 0 && data.update.uploadBase.empty())
        data.update.uploadBase = "https://" + options_.host + ":" + std::to_string(httpsPort_);
}

// Order matters: the data set and the update key load first, then the listeners bind, and
// ApplyOptions runs last because it needs httpsPort_, which only Listen sets.
bool SimServer::Start(std::string* error) {
    data_ = DataSet::Load(options_.dataPath, error);
    if (!data_) return false;
    if (!LoadUpdateSigningKey(options_.updateKeyFile, error)) return false;

    if (options_.tls) {
        if (!MakeTlsServer(&server_, error)) return false;
    } else {
        server_.reset(new httplib::Server());
    }
    if (!Listen(*server_, options_.port, &port_, error)) return false;
    // A negative httpsPort means no second listener; 0 binds any free port.
    if (options_.httpsPort >= 0) {
        if (!MakeTlsServer(&httpsServer_, error) || !Listen(*httpsServer_, options_.httpsPort, &httpsPort_, error))
            return false;
    }
    ApplyOptions(*data_);
    return true;
}

// The HTTPS listener runs on its own thread while the main listener blocks this thread; after Stop
// both return and the thread is joined.
void SimServer::Run() {
    if (httpsServer_) httpsThread_ = std::thread([this] { httpsServer_->listen_after_bind(); });
    if (server_) server_->listen_after_bind();
    if (httpsThread_.joinable()) httpsThread_.join();
}

void SimServer::Stop() {
    // stopping_ is set before the wake-up so that every Sleep, whether waiting or about to wait,
    // sees it and returns false.
    stopping_ = true;
    sleepWake_.notify_all();
    if (server_) server_->stop();
    if (httpsServer_) httpsServer_->stop();
}

// Returns true when the whole time passed and false when Stop cut it short; callers treat false as
// "give up now".
bool SimServer::Sleep(int ms) {
    std::unique_lock<std::mutex> lock(sleepMutex_);
    return !sleepWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void SimServer::HoldWhileConnected(const httplib::Request& req) {
    // A held request keeps one of the server's workers: it is let go as soon
    // as its client hangs up, so that stalled clients do not starve the rest.
    const int fd = ConnectionSocket(req);
    // Checks every 100 ms, without blocking in poll, whether the peer hung up. When the socket was
    // not found (fd -1) it waits until Stop.
    while (!stopping_) {
        if (fd >= 0) {
            pollfd p{fd, POLLRDHUP, 0};
            if (poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))) return;
        }
        if (!Sleep(100)) return;
    }
}

// The first fault whose method (empty matches any) and path ("*" matches any) fit decides. While
// its skip count is above zero it lets the request pass and counts down, and later faults are not
// tried. A positive times counts down and removes the fault at zero; a negative times never runs
// out.
bool SimServer::TakeFault(const std::string& method, const std::string& routePath, Fault* out) {
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->method.empty() && it->method != method) continue;
        if (it->path != "*" && it->path != routePath) continue;
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        *out = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return true;
    }
    return false;
}

// Called under mutex_; takes ownership of entry. Each entry is appended to the log file as one
// line of JSON.
void SimServer::Record(cJSON* entry) {
    if (!options_.logFile.empty()) {
        std::ofstream out(options_.logFile, std::ios::app);
        out << Print(entry) << "\n";
    }
    cJSON_AddItemToArray(log_, entry);
    // A long demo run keeps the newest entries only.
    while (cJSON_GetArraySize(log_) > kLogLimit) cJSON_DeleteItemFromArray(log_, 0);
}

void SimServer::Dispatch(const httplib::Request& req, httplib::Response& res) {
    Context ctx;
    ctx.request = &req;
    ctx.target = ParseTarget(req.target);
    // Base address for links in replies, built from the Host header the client sent and the
    // listener's scheme.
    ctx.base = std::string(req.ssl ? "https://" : "http://") + req.get_header_value("Host");
    if (StartsWith(ctx.target.path, kControlPrefix)) {
        // sizeof counts the terminating zero, so sizeof - 1 is the length of "__sim/"; control
        // requests are neither logged nor faulted.
        Control(ctx.target.path.substr(sizeof kControlPrefix - 1), req, res);
        return;
    }

    cJSON* entry = cJSON_CreateObject();
    cJSON_AddNumberToObject(entry, "time", static_cast<double>(NowMs()));
    cJSON_AddStringToObject(entry, "method", req.method.c_str());
    cJSON_AddStringToObject(entry, "path", ctx.target.path.c_str());
    cJSON_AddStringToObject(entry, "query", ctx.target.rawQuery.c_str());
    cJSON* items = cJSON_AddArrayToObject(entry, "items");
    for (const QueryItem& item : ctx.target.items) {
        cJSON* pair = cJSON_CreateArray();
        cJSON_AddItemToArray(pair, cJSON_CreateString(item.name.c_str()));
        cJSON_AddItemToArray(pair, cJSON_CreateString(item.value.c_str()));
        cJSON_AddItemToArray(items, pair);
    }
    cJSON* headers = cJSON_AddObjectToObject(entry, "headers");
    // Only these headers are logged; the others are left out of the entry.
    for (const char* name : {"x-ombra-appVersion", "User-Agent", "Content-Type", "Content-Length"})
        if (req.has_header(name)) cJSON_AddStringToObject(headers, name, req.get_header_value(name).c_str());
    cJSON_AddStringToObject(entry, "headerCheck", CheckHeaders(req).c_str());
    cJSON_AddNumberToObject(entry, "bodyLength", static_cast<double>(req.body.size()));
    cJSON_AddStringToObject(entry, "cloud", StartsWith(ctx.target.path, kPartnerPrefix) ? "partner" : "own");

    const Route* route = nullptr;
    // Routes are tried in the order they were added and the first fit wins, so a "*" route added
    // before an exact one hides it.
    for (const Route& r : routes_) {
        std::string rest;
        if (r.method == req.method && PathMatches(r.path, ctx.target.path, &rest)) {
            route = &r;
            ctx.pathRest = rest;
            break;
        }
    }

    std::string verdict = "ok";
    std::string fault;
    Reply reply;
    bool drop = false, truncate = false;

    Fault f;
    bool haveFault = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        haveFault = TakeFault(req.method, route ? route->path : ctx.target.path, &f);
    }
    if (haveFault) {
        fault = f.kind;
        // The delay applies to any kind; a stop during it drops the connection. Kinds "delay" and
        // "throttle" have no branch below, so after the delay the request is served normally.
        if (f.delayMs > 0 && !Sleep(f.delayMs)) {
            drop = true;
            fault = "stopped";
        }
    }

    if (drop) {
        verdict = "fault";
    } else if (haveFault && f.kind == "close") {
        verdict = "fault";
        drop = true;
    } else if (haveFault && f.kind == "truncate") {
        verdict = "fault";
        truncate = true;
        // The truncated body is an ordinary success reply, cut short when it is sent below.
        reply = OwnReply("20000", cJSON_CreateObject());
    } else if (haveFault && f.kind == "nonjson") {
        verdict = "fault";
        reply.contentType = "text/html";
        reply.body = "<html><head><title>502 Bad Gateway</title></head><body>bad gateway</body></html>";
    } else if (haveFault && f.kind == "nocode") {
        verdict = "fault";
        reply.body = "{\"msg\":\"no code\",\"data\":{}}";
    } else if (haveFault && f.kind == "code") {
        verdict = "fault";
        // codeJson is the fault's "code" printed as JSON, so it can be a string, a number or any
        // other value the client must cope with.
        reply.body = "{\"code\":" + f.codeJson + ",\"msg\":\"injected\"}";
        reply.code = f.codeJson;
    } else if (haveFault && f.kind == "status") {
        verdict = "fault";
        reply.status = f.status;
        reply.body = "{\"code\":\"" + std::to_string(f.status) + "\"}";
        reply.code = std::to_string(f.status);
    } else if (!route) {
        verdict = "unknown-route";
        reply.status = 404;
        reply.body = "{\"code\":\"40400\",\"msg\":\"no such route\"}";
        reply.code = "40400";
    } else {
        // Validation and the handler run under mutex_, so handlers may change data_ freely but
        // requests are served one at a time here.
        std::lock_guard<std::mutex> lock(mutex_);
        ctx.data = data_.get();
        std::vector<std::string> expected = route->items;
        // On signed own-cloud routes the item names must be the route's items in order with "hmac"
        // last.
        if (route->cloud == Cloud::Own && route->signedRequest) expected.push_back("hmac");
        std::vector<std::string> names;
        for (const QueryItem& item : ctx.target.items) names.push_back(item.name);

        if (!ctx.target.wellFormed) {
            verdict = "bad-query";
        } else if (route->checkItems && names != expected) {
            verdict = "bad-query";
        }
        // Every item of a defined request carries "=", empty values too: the signed text has
        // "name=", and a server that rebuilds it from a bare name would see another text.
        for (const QueryItem& item : ctx.target.items)
            if (route->checkItems && item.bare) verdict = "bad-query";
        // Listed items must arrive in PercentEncode's exact form: "a+b" sent raw, or "%2b" in
        // lower case, differs from "a%2Bb" or "%2B" and is refused.
        for (const QueryItem& item : ctx.target.items) {
            for (const std::string& name : route->encodedItems)
                if (item.name == name && item.rawValue != PercentEncode(item.value)) verdict = "bad-encoding";
        }
        if (verdict == "bad-query" || verdict == "bad-encoding") {
            reply.status = 400;
            reply.body = "{\"code\":\"40000\",\"msg\":\"bad query\"}";
            reply.code = "40000";
        } else if (route->cloud == Cloud::Own && route->signedRequest) {
            int64_t userid = 0;
            const std::string& badCode = data_->settings.badSignatureCode;
            // This check also covers routes whose checkItems is off, which would otherwise reach
            // the signature check without an "hmac" last.
            if (ctx.target.items.empty() || ctx.target.items.back().name != "hmac") {
                verdict = "bad-query";
                reply.status = 400;
                reply.body = "{\"code\":\"40000\",\"msg\":\"no signature\"}";
                reply.code = "40000";
            } else if (!ParseInt64(ctx.Item("userid"), &userid) || !(ctx.account = data_->FindAccountById(userid))) {
                verdict = "unknown-user";
                reply = OwnReply(badCode);
            } else {
                const QueryItem& hmac = ctx.target.items.back();
                std::string message;
                // The signed text is every item but the last, joined as name=value with "&": for
                // userid=5&a=x&hmac=... it is "userid=5&a=x". Values are raw as sent, decoded
                // UTF-8, or decoded then turned into Latin-1, depending on the route's flags.
                for (size_t i = 0; i + 1 < ctx.target.items.size(); ++i) {
                    const QueryItem& item = ctx.target.items[i];
                    if (i) message += "&";
                    message += item.name + "=" + (route->signRaw    ? item.rawValue
                                                : route->signUtf8 ? item.value
                                                                  : Utf8ToLatin1(item.value));
                }
                cJSON_AddStringToObject(entry, "signed", message.c_str());
                // The key is the account's token and token secret joined by "&", as Latin-1 bytes.
                std::string key = Utf8ToLatin1(ctx.account->token + "&" + ctx.account->tokenSecret);
                std::string wanted = HmacSha1Base64(key, message);
                // The hmac value itself must be sent in canonical encoding, checked before the
                // signature; a base64 "+" or "/" must arrive as "%2B" or "%2F".
                if (hmac.rawValue != PercentEncode(hmac.value)) {
                    verdict = "bad-encoding";
                    reply = OwnReply(badCode);
                } else if (!SameText(hmac.value, wanted)) {
                    verdict = "bad-signature";
                    reply = OwnReply(badCode);
                } else if (!ctx.account->sessionValid) {
                    verdict = "expired-session";
                    reply = OwnReply("20202");
                }
            }
        } else if (route->cloud == Cloud::Partner) {
            // Every partner route needs the configured clientId, and routes marked partnerToken
            // also need an accessToken of a partner whose session is still valid.
            if (ctx.Item("clientId") != data_->settings.partnerClientId) {
                verdict = "bad-client";
                reply = PartnerReply(-2);
            } else if (route->partnerToken) {
                ctx.partner = data_->FindPartnerByToken(ctx.Item("accessToken"));
                if (!ctx.partner || !ctx.partner->sessionValid) {
                    verdict = "expired-session";
                    reply = PartnerReply(-13);
                }
            }
        }
        if (verdict == "ok") {
            reply = route->handler(ctx);
            // A handler can set its own verdict for the log; an empty one keeps "ok".
            if (!reply.verdict.empty()) verdict = reply.verdict;
        }
    }

    cJSON_AddStringToObject(entry, "route", route ? route->path.c_str() : "");
    cJSON_AddStringToObject(entry, "verdict", verdict.c_str());
    if (!fault.empty()) cJSON_AddStringToObject(entry, "fault", fault.c_str());
    cJSON_AddNumberToObject(entry, "status", drop ? 0 : reply.status);
    cJSON_AddStringToObject(entry, "code", reply.code.c_str());
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Entry numbers are given when a request finishes, under the lock, so the log follows the
        // order of completion, not of arrival.
        cJSON_AddNumberToObject(entry, "n", static_cast<double>(nextRequest_++));
        Record(entry);
    }

    if (drop) {
        DropConnection(req);
        // The status is set only for the server library's sake; the client never gets a reply,
        // because the socket is already shut down.
        res.status = 500;
        return;
    }
    // A head stall sends nothing: the worker waits for the client to hang up, or for Stop, and
    // then drops the connection.
    if (reply.stall == Stall::Head) {
        HoldWhileConnected(req);
        DropConnection(req);
        res.status = 500;
        return;
    }
    res.status = reply.status;
    for (const auto& header : reply.headers) res.set_header(header.first.c_str(), header.second.c_str());
    if (reply.stall == Stall::Body) {
        // A body stall announces the full length and sends the first half (when the body has at
        // least two bytes); the next call waits like a head stall and returns false, which ends
        // the reply short.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        res.set_content_provider(body->size(), reply.contentType,
                                 [this, body, &req](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0 && body->size() >= 2) return sink.write(body->data(), body->size() / 2);
                                     HoldWhileConnected(req);
                                     return false;
                                 });
        return;
    }
    if (truncate) {
        std::string body = reply.body;
        std::string contentType = reply.contentType;
        // Announces twice the body's length but sends only its first half: for a 40-byte body the
        // length is 80 and 20 bytes go out. The second call returns false, so the client sees the
        // connection end early.
        res.set_content_provider(body.size() * 2, contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset == 0) sink.write(body.data(), body.size() / 2);
                                     return offset == 0;
                                 });
        return;
    }
    if (haveFault && f.kind == "throttle") {
        // The body leaves at the fault's rate, measured from its first byte on this server's
        // clock: a late wake-up sends what is due at once, so the rate holds over any stretch.
        auto body = std::make_shared<std::string>(std::move(reply.body));
        auto first = std::make_shared<std::chrono::steady_clock::time_point>();
        const double rate = f.bytesPerSecond;
        res.set_content_provider(body->size(), reply.contentType,
                                 [this, body, first, rate](size_t offset, size_t, httplib::DataSink& sink) {
                                     const auto now = std::chrono::steady_clock::now();
                                     // The clock starts at the first call for offset 0; first is
                                     // shared across calls because each call is a fresh invocation
                                     // of the copied lambda.
                                     if (offset == 0 && *first == std::chrono::steady_clock::time_point()) *first = now;
                                     const double seconds = std::chrono::duration<double>(now - *first).count();
                                     // Bytes due so far: at 1000 bytes a second and 2.5 s after
                                     // the start, 2500 are due, capped at the body's size; all
                                     // that is due but unsent goes out in one write.
                                     const size_t due = std::min(body->size(), static_cast<size_t>(rate * seconds));
                                     // With nothing due yet the call waits 10 ms and returns true
                                     // to be called again, or false to end the reply once Stop is
                                     // called.
                                     if (due <= offset) return Sleep(10);
                                     return sink.write(body->data() + offset, due - offset);
                                 });
        return;
    }
    res.set_content(reply.body, reply.contentType.c_str());
}

void SimServer::Control(const std::string& path, const httplib::Request& req, httplib::Response& res) {
    // Sends json as the reply with the given status and frees it; every branch ends by calling it
    // once.
    auto answer = [&res](int status, cJSON* json) {
        res.status = status;
        res.set_content(Print(json), "application/json");
        cJSON_Delete(json);
    };
    auto ok = [] {
        cJSON* json = cJSON_CreateObject();
        cJSON_AddBoolToObject(json, "ok", true);
        return json;
    };
    auto failure = [](const std::string& text) {
        cJSON* json = cJSON_CreateObject();
        cJSON_AddBoolToObject(json, "ok", false);
        cJSON_AddStringToObject(json, "error", text.c_str());
        return json;
    };

    // The whole control request runs under mutex_, so it never interleaves with a route's
    // validation or handler.
    std::lock_guard<std::mutex> lock(mutex_);
    if (path == "health") {
        cJSON* json = ok();
        cJSON_AddNumberToObject(json, "port", port_);
        answer(200, json);
    } else if (path == "log" && req.method == "GET") {
        cJSON* json = cJSON_CreateObject();
        cJSON_AddItemToObject(json, "requests", cJSON_Duplicate(log_, 1));
        answer(200, json);
    } else if (path == "log/clear" && req.method == "POST") {
        // Clearing the log does not reset the request numbering, which keeps counting from where
        // it was.
        cJSON_Delete(log_);
        log_ = cJSON_CreateArray();
        answer(200, ok());
    } else if (path == "faults" && req.method == "GET") {
        cJSON* list = cJSON_CreateArray();
        for (const Fault& f : faults_) {
            cJSON* item = cJSON_CreateObject();
            cJSON_AddNumberToObject(item, "id", f.id);
            cJSON_AddStringToObject(item, "method", f.method.c_str());
            cJSON_AddStringToObject(item, "path", f.path.c_str());
            cJSON_AddStringToObject(item, "kind", f.kind.c_str());
            cJSON_AddNumberToObject(item, "times", f.times);
            cJSON_AddNumberToObject(item, "skip", f.skip);
            cJSON_AddItemToArray(list, item);
        }
        cJSON* json = ok();
        cJSON_AddItemToObject(json, "faults", list);
        answer(200, json);
    } else if (path == "faults" && req.method == "POST") {
        cJSON* body = cJSON_Parse(req.body.c_str());
        cJSON* list = cJSON_IsArray(body) ? body : nullptr;
        std::vector<Fault> added;
        std::string error;
        // Fields left out keep the Fault defaults; leading slashes are stripped from the path so
        // it compares with parsed paths, which have none.
        auto take = [&](const cJSON* item) {
            Fault f;
            const cJSON* v = nullptr;
            if (cJSON_IsString(v = cJSON_GetObjectItemCaseSensitive(item, "method"))) f.method = v->valuestring;
            if (cJSON_IsString(v = cJSON_GetObjectItemCaseSensitive(item, "path"))) f.path = v->valuestring;
            if (cJSON_IsString(v = cJSON_GetObjectItemCaseSensitive(item, "kind"))) f.kind = v->valuestring;
            if ((v = cJSON_GetObjectItemCaseSensitive(item, "code"))) f.codeJson = Print(v);
            if (cJSON_IsNumber(v = cJSON_GetObjectItemCaseSensitive(item, "status"))) f.status = v->valueint;
            if (cJSON_IsNumber(v = cJSON_GetObjectItemCaseSensitive(item, "delayMs"))) f.delayMs = v->valueint;
            if (cJSON_IsNumber(v = cJSON_GetObjectItemCaseSensitive(item, "bytesPerSecond")))
                f.bytesPerSecond = v->valueint;
            if (cJSON_IsNumber(v = cJSON_GetObjectItemCaseSensitive(item, "skip"))) f.skip = v->valueint;
            if (cJSON_IsNumber(v = cJSON_GetObjectItemCaseSensitive(item, "times"))) f.times = v->valueint;
            while (!f.path.empty() && f.path[0] == '/') f.path.erase(0, 1);
            static const char* kinds[] = {"close", "truncate", "nonjson", "nocode", "code", "status", "delay", "throttle"};
            bool known = false;
            for (const char* k : kinds) known = known || f.kind == k;
            // times 0 is refused because TakeFault would never remove such a fault; a negative
            // times makes a fault that never runs out.
            if (f.path.empty() || !known || f.times == 0 || (f.kind == "code" && f.codeJson.empty()) ||
                (f.kind == "throttle" && f.bytesPerSecond <= 0)) {
                error = "a fault needs path, a known kind, times != 0, for kind code a code and for kind throttle "
                        "bytesPerSecond > 0";
                return;
            }
            added.push_back(f);
        };
        if (list) {
            const cJSON* item = nullptr;
            cJSON_ArrayForEach(item, list) take(item);
        } else if (cJSON_IsObject(body)) {
            take(body);
        } else {
            error = "the body is not a JSON object or array";
        }
        cJSON_Delete(body);
        // One bad item refuses the whole batch, so none of the faults are added, even the good
        // ones before it.
        if (!error.empty()) {
            answer(400, failure(error));
            return;
        }
        cJSON* ids = cJSON_CreateArray();
        // Ids are given in the batch's order and returned in that order; the faults are appended,
        // so older faults are matched first.
        for (Fault& f : added) {
            f.id = nextFaultId_++;
            cJSON_AddItemToArray(ids, cJSON_CreateNumber(f.id));
            faults_.push_back(f);
        }
        cJSON* json = ok();
        cJSON_AddItemToObject(json, "ids", ids);
        answer(200, json);
    } else if (path == "faults/clear" && req.method == "POST") {
        faults_.clear();
        answer(200, ok());
    } else if (path == "session/expire" && req.method == "POST") {
        cJSON* body = cJSON_Parse(req.body.c_str());
        const cJSON* userid = cJSON_GetObjectItemCaseSensitive(body, "userid");
        const cJSON* token = cJSON_GetObjectItemCaseSensitive(body, "accessToken");
        bool found = false;
        // userid is tried first; accessToken is used only when no numeric userid is given.
        if (cJSON_IsNumber(userid)) {
            if (OwnAccount* a = data_->FindAccountById(static_cast<int64_t>(userid->valuedouble))) {
                a->sessionValid = false;
                found = true;
            }
        } else if (cJSON_IsString(token)) {
            if (PartnerAccount* p = data_->FindPartnerByToken(token->valuestring)) {
                p->sessionValid = false;
                found = true;
            }
        }
        cJSON_Delete(body);
        answer(found ? 200 : 404, found ? ok() : failure("no such account"));
    } else if (path == "reset" && req.method == "POST") {
        std::string error;
        // Reset reloads the data file from disk. If that fails, the running data, faults and log
        // stay as they were; otherwise all three are replaced.
        std::unique_ptr<DataSet> fresh = DataSet::Load(options_.dataPath, &error);
        if (!fresh) {
            answer(500, failure(error));
            return;
        }
        ApplyOptions(*fresh);
        data_ = std::move(fresh);
        faults_.clear();
        cJSON_Delete(log_);
        log_ = cJSON_CreateArray();
        answer(200, ok());
    } else if (path == "update") {
        cJSON* body = cJSON_Parse(req.body.c_str());
        answer(200, UpdateControl(*data_, body));
        cJSON_Delete(body);
    } else if (path == "uploads" && req.method == "GET") {
        answer(200, FeedbackUploads(*data_));
    } else if (path == "appconfig") {
        cJSON* body = cJSON_Parse(req.body.c_str());
        answer(200, AppConfigControl(*data_, body));
        cJSON_Delete(body);
    } else if (path == "qrcode") {
        cJSON* body = cJSON_Parse(req.body.c_str());
        cJSON* state = QRCodeControl(*data_, body);
        cJSON_Delete(body);
        // The reply's own "ok" member decides between 200 and 404; the same holds for "bindkey".
        const bool found = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(state, "ok"));
        answer(found ? 200 : 404, state);
    } else if (path == "alerts" && req.method == "POST") {
        cJSON* body = cJSON_Parse(req.body.c_str());
        answer(body ? 200 : 400, body ? AlertsControl(*data_, body) : failure("no JSON body"));
        cJSON_Delete(body);
    } else if (path == "bindkey") {
        cJSON* body = cJSON_Parse(req.body.c_str());
        cJSON* state = BindKeyControl(*data_, body);
        cJSON_Delete(body);
        const bool found = cJSON_IsTrue(cJSON_GetObjectItemCaseSensitive(state, "ok"));
        answer(found ? 200 : 404, state);
    } else if (path == "mailbox" && req.method == "GET") {
        // The address is read from the URL's query, not from the body.
        answer(200, MailboxState(*data_, req.get_param_value("email")));
    } else if (path == "activate" && req.method == "POST") {
        cJSON* body = cJSON_Parse(req.body.c_str());
        const cJSON* email = cJSON_GetObjectItemCaseSensitive(body, "email");
        const bool found = cJSON_IsString(email) && ActivateAccount(*data_, email->valuestring);
        cJSON_Delete(body);
        answer(found ? 200 : 404, found ? ok() : failure("no such account"));
    } else if (path == "data" && req.method == "GET") {
        answer(200, cJSON_Duplicate(data_->Root(), 1));
    } else {
        answer(404, failure("no such control endpoint"));
    }
}

}  // namespace cloudsim
