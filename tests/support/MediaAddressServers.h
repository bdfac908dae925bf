#pragma once
// Two HLS servers for the media inputs' address tests: one on loopback (allowed to plain http),
// one on a non-loopback address of this machine, which the address rule refuses to plain http
// (only this machine is ever contacted). Both serve the segments of a fixture folder
// ("<anything>/seg<N>.ts") and log every request they get; the loopback one also serves the
// playlists and redirects a case sets up.
//
//   MediaAddressServers servers(HlsFixtureDir() + "/main");
//   if (servers.RefusedHost().empty()) GTEST_SKIP();
//   servers.SetPlaylist("/case/index.m3u8", text);        // served as an HLS playlist
//   servers.SetRedirect("/r/seg1.ts", servers.RefusedUrl("/seg1.ts"));   // 302 there
//   ... servers.RefusedRequests() == 0
#include <httplib.h>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// An IPv4 address of this machine other than loopback, or "" when it has none.
inline std::string NonLoopbackLocalAddress() {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return std::string();
    std::string found;
    for (ifaddrs* a = list; a && found.empty(); a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET || !(a->ifa_flags & IFF_UP) || (a->ifa_flags & IFF_LOOPBACK))
            continue;
        char text[INET_ADDRSTRLEN] = {0};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) && (ntohl(in->sin_addr.s_addr) >> 24) != 127) found = text;
    }
    freeifaddrs(list);
    return found;
}

class MediaAddressServers {
public:
    explicit MediaAddressServers(const std::string& segmentDir) : m_segmentDir(segmentDir) {
        m_refusedHost = NonLoopbackLocalAddress();
        Setup(m_loopback, true);
        m_loopbackPort = m_loopback.bind_to_any_port("127.0.0.1");
        m_loopbackThread = std::thread([this] { m_loopback.listen_after_bind(); });
        if (!m_refusedHost.empty()) {
            Setup(m_refused, false);
            m_refusedPort = m_refused.bind_to_any_port(m_refusedHost);
            if (m_refusedPort > 0) {
                m_refusedThread = std::thread([this] { m_refused.listen_after_bind(); });
            } else {
                m_refusedHost.clear();
            }
        }
        // stop() ends only a server that runs
        while (!m_loopback.is_running() || (m_refusedThread.joinable() && !m_refused.is_running()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~MediaAddressServers() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ending = true;
        }
        m_released.notify_all();
        m_loopback.stop();
        m_refused.stop();
        if (m_loopbackThread.joinable()) m_loopbackThread.join();
        if (m_refusedThread.joinable()) m_refusedThread.join();
    }
    MediaAddressServers(const MediaAddressServers&) = delete;
    MediaAddressServers& operator=(const MediaAddressServers&) = delete;

    // "" when this machine has no address the rule refuses to plain http.
    const std::string& RefusedHost() const { return m_refusedHost; }
    std::string LoopbackUrl(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_loopbackPort) + path;
    }
    // host:port of the refused server, for URLs of any scheme
    std::string RefusedAuthority() const { return m_refusedHost + ":" + std::to_string(m_refusedPort); }
    std::string RefusedUrl(const std::string& path) const { return "http://" + RefusedAuthority() + path; }

    void SetPlaylist(const std::string& path, const std::string& text) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_playlists[path] = text;
    }
    // path answers 302 with this Location, as it is written
    void SetRedirect(const std::string& path, const std::string& location) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_redirects[path] = location;
    }
    // path answers its first request with a 302 to location, and holds every later one without
    // an answer until the servers end
    void SetRedirectThenStall(const std::string& path, const std::string& location) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stalling[path] = location;
    }
    // path answers its first `times` requests with 503 (every request when times is negative),
    // then as it would otherwise
    void SetServerErrors(const std::string& path, int times) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_serverErrors[path] = times;
    }
    // path (a segment) announces its whole length, sends half of it and ends the connection
    void SetCutShort(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cutShort.insert(path);
    }
    int RefusedRequests() const { return m_refusedCount.load(); }
    std::vector<std::string> LoopbackRequests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_loopbackLog;
    }
    // how many times the loopback server was asked for path
    long LoopbackRequestsTo(const std::string& path) {
        const std::vector<std::string> log = LoopbackRequests();
        return std::count(log.begin(), log.end(), path);
    }
    void ClearLogs() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_loopbackLog.clear();
        m_refusedCount = 0;
    }

private:
    void Setup(httplib::Server& server, bool loopback) {
        server.set_keep_alive_max_count(100);
        server.set_pre_routing_handler([this, loopback](const httplib::Request& req, httplib::Response&) {
            if (!loopback) {
                ++m_refusedCount;
                return httplib::Server::HandlerResponse::Unhandled;
            }
            std::lock_guard<std::mutex> lock(m_mutex);
            m_loopbackLog.push_back(req.path);
            return httplib::Server::HandlerResponse::Unhandled;
        });
        server.Get(R"(.*)", [this, loopback](const httplib::Request& req, httplib::Response& res) {
            if (loopback) {
                std::unique_lock<std::mutex> lock(m_mutex);
                auto failing = m_serverErrors.find(req.path);
                if (failing != m_serverErrors.end() && failing->second != 0) {
                    if (failing->second > 0) --failing->second;
                    res.status = 503;
                    return;
                }
                auto stalling = m_stalling.find(req.path);
                if (stalling != m_stalling.end()) {
                    if (m_stalled[req.path]++ == 0) {
                        res.status = 302;
                        res.set_header("Location", stalling->second);
                    } else {
                        m_released.wait(lock, [this] { return m_ending; });
                        res.status = 404;
                    }
                    return;
                }
                auto redirect = m_redirects.find(req.path);
                if (redirect != m_redirects.end()) {
                    res.status = 302;
                    res.set_header("Location", redirect->second);
                    return;
                }
                auto playlist = m_playlists.find(req.path);
                if (playlist != m_playlists.end()) {
                    res.set_content(playlist->second, "application/vnd.apple.mpegurl");
                    return;
                }
            }
            const size_t slash = req.path.rfind('/');
            const std::string name = req.path.substr(slash == std::string::npos ? 0 : slash + 1);
            // under "/enc/": the key, and the segments enciphered with it (AES-128, IV 0)
            const bool enciphered = req.path.find("/enc/") != std::string::npos;
            if (enciphered && name == "key.bin") {
                res.set_content(std::string(reinterpret_cast<const char*>(kMediaTestKey), 16), "application/octet-stream");
                return;
            }
            std::ifstream in(m_segmentDir + "/" + name, std::ios::binary);
            if (name.compare(0, 3, "seg") != 0 || !in) {
                res.status = 404;
                return;
            }
            std::ostringstream body;
            body << in.rdbuf();
            bool cutShort = false;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                cutShort = loopback && m_cutShort.count(req.path);
            }
            if (cutShort) {
                const std::string whole = body.str();
                res.set_content_provider(whole.size(), "video/mp2t",
                                         [whole](size_t offset, size_t, httplib::DataSink& sink) {
                                             if (offset >= whole.size() / 2) return false;
                                             sink.write(whole.data(), whole.size() / 2);
                                             return true;
                                         });
                return;
            }
            res.set_content(enciphered ? Encipher(body.str()) : body.str(), "video/mp2t");
        });
    }

    static std::string Encipher(const std::string& plain) {
        std::string out(plain.size() + 16, '\0');
        const unsigned char iv[16] = {0};
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        int n = 0, tail = 0;
        EVP_EncryptInit_ex(ctx, EVP_aes_128_cbc(), nullptr, kMediaTestKey, iv);
        EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(&out[0]), &n,
                          reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()));
        EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(&out[0]) + n, &tail);
        EVP_CIPHER_CTX_free(ctx);
        out.resize(size_t(n + tail));
        return out;
    }

    static constexpr unsigned char kMediaTestKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::string m_segmentDir;
    std::string m_refusedHost;
    int m_loopbackPort = -1;
    int m_refusedPort = -1;
    httplib::Server m_loopback;
    httplib::Server m_refused;
    std::thread m_loopbackThread;
    std::thread m_refusedThread;
    std::mutex m_mutex;
    std::map<std::string, std::string> m_playlists;
    std::map<std::string, std::string> m_redirects;
    std::map<std::string, std::string> m_stalling;
    std::map<std::string, int> m_serverErrors;
    std::set<std::string> m_cutShort;
    std::map<std::string, int> m_stalled;
    std::condition_variable m_released;
    bool m_ending = false;
    std::vector<std::string> m_loopbackLog;
    std::atomic<int> m_refusedCount{0};
};

// An HLS playlist (VOD) of 2-second entries; extra lines go before the first entry.
inline std::string MediaTestPlaylist(const std::vector<std::string>& entries, const std::string& extra = "") {
    std::string text = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:0\n"
                       "#EXT-X-PLAYLIST-TYPE:VOD\n" + extra;
    for (const std::string& entry : entries) text += "#EXTINF:2.000000,\n" + entry + "\n";
    return text + "#EXT-X-ENDLIST\n";
}

struct MediaAddressCase {
    std::string name;
    std::string url;  // what the player or downloader is given
};

// Inputs that lead to the refused server, each in its own way; the first segment (when there is
// one before the refused piece) comes from loopback, so the piece would go on its connection.
inline std::vector<MediaAddressCase> SetUpRefusedMediaCases(MediaAddressServers& servers) {
    const std::string authority = servers.RefusedAuthority();
    std::vector<MediaAddressCase> cases;
    auto add = [&](const std::string& name, const std::vector<std::string>& entries, const std::string& extra = "") {
        servers.SetPlaylist("/" + name + "/index.m3u8", MediaTestPlaylist(entries, extra));
        cases.push_back({name, servers.LoopbackUrl("/" + name + "/index.m3u8")});
    };
    // the second segment answers with a redirect, on the first one's kept connection
    for (const auto& [name, location] : std::vector<std::pair<std::string, std::string>>{
             {"redirect-http", "http://" + authority + "/seg1.ts"},
             {"redirect-HTTP", "HTTP://" + authority + "/seg1.ts"},
             {"redirect-file", "file://" + authority + "/seg1.ts"}}) {
        servers.SetRedirect("/r/" + name + "/seg1.ts", location);
        add(name, {"seg0.ts", "/r/" + name + "/seg1.ts", "seg2.ts"});
    }
    // the second segment names the refused host itself
    add("segment-address", {"seg0.ts", servers.RefusedUrl("/seg1.ts"), "seg2.ts"});
    // the first request of a segment redirects (no connection kept before it)
    servers.SetRedirect("/r/first/seg0.ts", servers.RefusedUrl("/seg0.ts"));
    add("first-segment-redirect", {"/r/first/seg0.ts", "seg1.ts", "seg2.ts"});
    // the key of encrypted segments
    add("key-address", {"seg0.ts", "seg1.ts", "seg2.ts"},
        "#EXT-X-KEY:METHOD=AES-128,URI=\"" + servers.RefusedUrl("/key.bin") + "\"\n");
    // the playlist itself redirects
    servers.SetRedirect("/moved-away/index.m3u8", servers.RefusedUrl("/moved-away/index.m3u8"));
    cases.push_back({"playlist-redirect", servers.LoopbackUrl("/moved-away/index.m3u8")});
    return cases;
}

// Inputs that redirect on loopback only, all of whose pieces are served: a relative redirect of a
// segment, one to "HTTP://" (the scheme in capitals) on loopback, enciphered segments (one behind
// a redirect), and a playlist that moved (its segments are asked beside the playlist's new
// address, "/moved-to/").
inline std::vector<MediaAddressCase> SetUpAllowedMediaCases(MediaAddressServers& servers) {
    std::vector<MediaAddressCase> cases;
    servers.SetRedirect("/r/relative/seg1.ts", "/elsewhere/seg1.ts");
    servers.SetPlaylist("/relative/index.m3u8", MediaTestPlaylist({"seg0.ts", "/r/relative/seg1.ts", "seg2.ts"}));
    cases.push_back({"relative-redirect", servers.LoopbackUrl("/relative/index.m3u8")});
    const std::string capitals = servers.LoopbackUrl("/elsewhere/seg1.ts").replace(0, 4, "HTTP");
    servers.SetRedirect("/r/capitals/seg1.ts", capitals);
    servers.SetPlaylist("/capitals/index.m3u8", MediaTestPlaylist({"seg0.ts", "/r/capitals/seg1.ts", "seg2.ts"}));
    cases.push_back({"capital-scheme-redirect", servers.LoopbackUrl("/capitals/index.m3u8")});
    // enciphered segments, one of them behind a redirect, and their key
    servers.SetRedirect("/r/enc/seg1.ts", "/enc/seg1.ts");
    servers.SetPlaylist("/enc/index.m3u8",
                        MediaTestPlaylist({"seg0.ts", "/r/enc/seg1.ts", "seg2.ts"},
                                          "#EXT-X-KEY:METHOD=AES-128,URI=\"key.bin\",IV=0x00000000000000000000000000000000\n"));
    cases.push_back({"enciphered-segments", servers.LoopbackUrl("/enc/index.m3u8")});
    servers.SetRedirect("/moved/index.m3u8", servers.LoopbackUrl("/moved-to/index.m3u8"));
    servers.SetPlaylist("/moved-to/index.m3u8", MediaTestPlaylist({"seg0.ts", "seg1.ts", "seg2.ts"}));
    cases.push_back({"playlist-redirect", servers.LoopbackUrl("/moved/index.m3u8")});
    return cases;
}

struct SkippedPieceCase {
    std::string name;
    std::string url;          // the playlist, on loopback
    std::string lastSegment;  // the path of its last segment, asked after the skipped piece
};

// Playlists on loopback whose middle segment (or its key) has an address FFmpeg's playlist
// reader cannot open, so that it skips it without calling the input's opener: a scheme in
// capitals to loopback (FFmpeg's protocol lookup knows only lower case), a scheme the reader
// does not allow, an unknown scheme, and an unknown scheme for the middle segment's key. The
// segments before and after it are served.
inline std::vector<SkippedPieceCase> SetUpSkippedPieceCases(MediaAddressServers& servers) {
    const std::string loopback = servers.LoopbackUrl("");
    const std::string authority = loopback.substr(loopback.find("//") + 2);
    std::vector<SkippedPieceCase> cases;
    auto add = [&](const std::string& name, const std::string& middle) {
        const std::string folder = "/skip/" + name;
        servers.SetPlaylist(folder + "/index.m3u8",
                            MediaTestPlaylist({folder + "/seg0.ts", middle, folder + "/seg2.ts"}));
        cases.push_back({name, servers.LoopbackUrl(folder + "/index.m3u8"), folder + "/seg2.ts"});
    };
    add("capital-scheme", "HTTP://" + authority + "/skip/capital-scheme/seg1.ts");
    add("ftp", "ftp://" + authority + "/seg1.ts");
    add("unknown-scheme", "foo://" + authority + "/seg1.ts");
    // the key applies to the middle segment only (enciphered under "/enc/")
    add("key-unknown-scheme", "#EXT-X-KEY:METHOD=AES-128,URI=\"foo://" + authority +
                                  "/enc/key.bin\",IV=0x00000000000000000000000000000000\n/enc/seg1.ts\n"
                                  "#EXT-X-KEY:METHOD=NONE");
    return cases;
}
