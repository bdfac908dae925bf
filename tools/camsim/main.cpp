// camsim: simulated cameras of both P2P families, played from a JSON data set.
//
//   camsim --data <file.json> [--rendezvous-port N | --directory host:port]
//          [--control-port N] [--talk-dir <folder>] [--stamp-send]
//
// Prints one line "READY rendezvous=127.0.0.1:<port> control=127.0.0.1:<port>" on stdout
// when every camera is registered, then serves until SIGTERM/SIGINT or the control
// command "quit". The control interface is a line protocol on loopback; see README.md.
#include "platform/p2p/P2PDevice.h"
#include "tools/camsim/Camera.h"
#include "tools/camsim/DataSet.h"
#include "tools/camsim/Lens.h"
#include "tools/camsim/Media.h"

#include <cjson/cJSON.h>
extern "C" {
#include <libavutil/log.h>
}
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <sys/prctl.h>
#include <cstdio>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace camsim;

namespace {

// Set by onSignal, whether it comes from SIGTERM, SIGINT or the control command "quit". The main
// wait loop and every control connection check it.
std::atomic<bool> g_quit{false};
// A self-pipe: main blocks reading the read end, and one byte written to the write end wakes it.
int g_quitPipe[2] = {-1, -1};

// Only does an atomic store and a write(), both of which are allowed in a signal handler. The
// control command "quit" also calls it directly.
void onSignal(int) {
    g_quit = true;
    char c = 'q';
    ssize_t ignored = ::write(g_quitPipe[1], &c, 1);
    (void)ignored;
}

void usage() {
    std::fprintf(stderr,
                 "usage: camsim --data <file.json> [--rendezvous-port N | --directory host:port]\n"
                 "              [--control-port N] [--talk-dir <folder>] [--stamp-send]\n");
}

// A loopback line server for test control. One thread accepts connections, each connection gets
// its own thread, and each command line receives one JSON line back. It holds a reference to
// main's camera map, which must outlive it.
class Control {
public:
    Control(std::map<std::string, std::unique_ptr<Camera>>& cameras, std::string scrambleKey)
        : cameras_(cameras), scrambleKey_(std::move(scrambleKey)) {}
    ~Control() { stop(); }
    // port is passed by reference, and main prints it afterwards as the control port.
    bool start(uint16_t& port) {
        fd_ = omd::p2p::listenTcp("127.0.0.1", port);
        if (fd_ < 0) return false;
        thread_ = std::thread([this] { acceptLoop(); });
        return true;
    }
    // Shutting down the listening socket makes accept4 fail, so acceptLoop returns and can be
    // joined before the descriptor is closed. Only then are client sockets shut down, which ends
    // their reads so their threads can join. A second call returns at once because fd_ is -1.
    void stop() {
        if (fd_ < 0) return;
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
        fd_ = -1;
        for (int c : clients_) ::shutdown(c, SHUT_RDWR);
        for (auto& t : threads_) t.join();
    }

private:
    // clients_ and threads_ are appended only here. stop reads them only after this thread has
    // been joined.
    void acceptLoop() {
        for (;;) {
            int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) {
                // EINTR and aborted handshakes are retried. Any other error, such as the one after
                // stop shuts the socket down, ends the loop.
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return;
            }
            clients_.push_back(c);
            threads_.emplace_back([this, c] { serve(c); });
        }
    }
    void serve(int c) {
        std::string line;
        // A deadline a year away makes recvLine wait without a practical limit, while each reply
        // gets five seconds to send.
        const int64_t forever = omd::p2p::nowMs() + 365LL * 24 * 3600 * 1000;
        while (omd::p2p::recvLine(c, line, forever, nullptr) == omd::p2p::Status::Ok) {
            std::string reply = run(line) + "\n";
            if (omd::p2p::sendAll(c, reply.data(), reply.size(), omd::p2p::nowMs() + 5000, nullptr) != omd::p2p::Status::Ok)
                break;
            // After quit, each connection closes once its current reply has been sent.
            if (g_quit) break;
        }
        ::close(c);
    }
    static std::string error(const std::string& text) {
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "error", text.c_str());
        char* t = cJSON_PrintUnformatted(o);
        std::string s = t;
        cJSON_free(t);
        cJSON_Delete(o);
        return s;
    }
    // quit and list name no camera; every other command names a camera id as its second word. A
    // recognised command with the wrong word count or a non-numeric value falls through to
    // "unknown command".
    std::string run(const std::string& line) {
        std::istringstream in(line);
        std::vector<std::string> w;
        std::string word;
        while (in >> word) w.push_back(word);
        if (w.empty()) return error("empty command");
        if (w[0] == "quit") {
            onSignal(0);
            return "{\"ok\":true}";
        }
        if (w[0] == "list") {
            std::string out = "[";
            // Builds a JSON array of each camera's status in map order, which is id order. A comma
            // goes in only once something already follows "[".
            for (auto& [id, cam] : cameras_) out += (out.size() > 1 ? "," : "") + cam->statusJson();
            return out + "]";
        }
        if (w.size() < 2) return error("missing camera id");
        auto it = cameras_.find(w[1]);
        if (it == cameras_.end()) return error("unknown camera");
        Camera& cam = *it->second;
        // Accepts only a whole decimal word: "12" gives 12, while "12a" or a missing word gives
        // false.
        auto intArg = [&](size_t i, int& v) {
            if (w.size() <= i) return false;
            char* end = nullptr;
            long x = std::strtol(w[i].c_str(), &end, 10);
            if (!end || *end) return false;
            v = int(x);
            return true;
        };
        int v = 0;
        if (w[0] == "status") return cam.statusJson();
        if (w[0] == "talk") return cam.talkJson();
        if (w[0] == "fault" && w.size() == 4 && intArg(3, v))
            return cam.setFault(w[2], v) ? cam.statusJson() : error("unknown fault");
        if (w[0] == "clear") {
            cam.clearFaults();
            return cam.statusJson();
        }
        if (w[0] == "sleep") {
            cam.setAsleep(true);
            return cam.statusJson();
        }
        if (w[0] == "wake") {
            cam.setAsleep(false);
            return cam.statusJson();
        }
        if (w[0] == "online" && w.size() == 3 && intArg(2, v)) {
            if (!cam.setOnline(v != 0)) return error("cannot register at the rendezvous");
            return cam.statusJson();
        }
        if (w[0] == "drop") {
            cam.dropSessions();
            return cam.statusJson();
        }
        if (w[0] == "lens" && w.size() == 4) return lens(cam, w[2], w[3]);
        return error("unknown command");
    }
    // The camera is shown a picture: it reads the bind code in it, joins the Wi-Fi network
    // and binds itself at the cloud.
    std::string lens(Camera& cam, const std::string& picture, const std::string& cloudBase) {
        std::string text, why;
        BindCode code;
        if (!readQrText(picture, text, why) || !parseBindCode(text, scrambleKey_, code, why)) return error(why);
        const CameraConfig& config = cam.config();
        // A camera whose config has no Wi-Fi counts as joined whatever the code holds. Otherwise
        // the SSID and the password must both match exactly.
        const bool wifiOk =
            !config.hasWifi || (code.ssid == config.wifiSsid && code.password == config.wifiPassword);
        cJSON* o = cJSON_CreateObject();
        cJSON_AddStringToObject(o, "bindkey", code.bindkey.c_str());
        cJSON_AddStringToObject(o, "ssid", code.ssid.c_str());
        // Only the password's length is reported, never its text.
        cJSON_AddNumberToObject(o, "passwordBytes", double(code.password.size()));
        cJSON_AddBoolToObject(o, "wifiJoined", wifiOk);
        std::string cloudCode;
        // The cloud is contacted only once the Wi-Fi check passes. An empty cloud code means the
        // bind failed, and the reason is added as "error". "bound" is true only for the code
        // 20000.
        if (wifiOk) {
            cloudCode = bindAtCloud(cloudBase, code.bindkey, cam.id(), why);
            if (cloudCode.empty()) cJSON_AddStringToObject(o, "error", why.c_str());
        }
        cJSON_AddStringToObject(o, "cloudCode", cloudCode.c_str());
        cJSON_AddBoolToObject(o, "bound", cloudCode == "20000");
        char* t = cJSON_PrintUnformatted(o);
        std::string s = t;
        cJSON_free(t);
        cJSON_Delete(o);
        return s;
    }

    std::map<std::string, std::unique_ptr<Camera>>& cameras_;
    const std::string scrambleKey_;
    int fd_ = -1;
    std::thread thread_;
    std::list<int> clients_;
    std::list<std::thread> threads_;
};

}  // namespace

int main(int argc, char** argv) {
    // A simulator lives no longer than the program that started it: a test stopped on its
    // time limit leaves none behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    std::string dataPath, directory, talkDir;
    int rendezvousPort = 0, controlPort = 0;
    // Every option that takes a value reads the next argument through value(). That prints usage
    // and exits with 2 when the argument is missing, and unknown options also return 2.
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--data") dataPath = value();
        else if (a == "--directory") directory = value();
        else if (a == "--rendezvous-port") rendezvousPort = std::atoi(value().c_str());
        else if (a == "--control-port") controlPort = std::atoi(value().c_str());
        else if (a == "--talk-dir") talkDir = value();
        else if (a == "--stamp-send") Camera::setStampSend(true);
        else {
            usage();
            return 2;
        }
    }
    // atoi gives 0 for non-numbers, and that 0 is passed to the listeners as it is. Ports below 0
    // or above 65535 are refused before the uint16_t casts below.
    if (dataPath.empty() || rendezvousPort < 0 || rendezvousPort > 65535 || controlPort < 0 || controlPort > 65535) {
        usage();
        return 2;
    }
    DataSet data;
    std::string err;
    if (!loadDataSet(dataPath, time(nullptr), data, err)) {
        std::fprintf(stderr, "camsim: %s\n", err.c_str());
        return 1;
    }
    // Silences FFmpeg logging except for errors.
    av_log_set_level(AV_LOG_ERROR);
    // The pipe is created before the handlers are installed, so onSignal never writes to
    // descriptor -1.
    if (::pipe(g_quitPipe) != 0) return 1;
    // With SIGPIPE ignored, writing to a closed peer returns an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);

    omd::p2p::Rendezvous rendezvous;
    // With --directory, the cameras register at that address and the local rendezvous never
    // starts. Otherwise the local rendezvous's own address becomes the directory.
    if (directory.empty()) {
        if (!rendezvous.start("127.0.0.1", uint16_t(rendezvousPort))) {
            std::fprintf(stderr, "camsim: cannot listen for the rendezvous\n");
            return 1;
        }
        directory = rendezvous.address();
    }
    MediaLibrary media;  // before the cameras: it outlives them
    std::map<std::string, std::unique_ptr<Camera>> cameras;
    for (const CameraConfig& c : data.cameras) {
        auto cam = std::make_unique<Camera>(c, data.authUser, directory, talkDir, media);
        // A camera that fails to start ends the program with 1 before READY is printed.
        if (!cam->start(err)) {
            std::fprintf(stderr, "camsim: %s: %s\n", c.id.c_str(), err.c_str());
            return 1;
        }
        cameras[c.id] = std::move(cam);
    }
    Control control(cameras, data.bindScrambleKey);
    uint16_t cport = uint16_t(controlPort);
    if (!control.start(cport)) {
        std::fprintf(stderr, "camsim: cannot listen for control\n");
        return 1;
    }
    // stdout is flushed so that a parent reading through a pipe sees READY at once.
    std::printf("READY rendezvous=%s control=127.0.0.1:%u\n", directory.c_str(), unsigned(cport));
    std::fflush(stdout);
    for (auto& [id, cam] : cameras) cam->prepareMedia();  // after READY: registering comes first

    char c;
    // Blocks on the pipe until a signal or "quit" writes to it. A read interrupted by a signal is
    // retried only while g_quit is still false.
    while (!g_quit) {
        ssize_t n = ::read(g_quitPipe[0], &c, 1);
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    // Cameras stop first, then the control server and the rendezvous. The media library, declared
    // before the cameras, is destroyed after them.
    for (auto& [id, cam] : cameras) cam->stop();
    control.stop();
    rendezvous.stop();
    return 0;
}
