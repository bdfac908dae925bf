/*
 * A simulated network camera that accepts peer sessions through a DeviceEndpoint, admits or
 * refuses each one from its configuration and fault settings, then serves it with three threads: a
 * command loop (TNP or IOTC), a media loop that sends video and audio at the configured frame
 * rate, and a talk loop that takes audio from the client. Per-session state lives in a Link
 * guarded by its own mutex and condition variable; commands set its flags and bump its generation,
 * and the media loop copies them once per tick. Camera-wide config, faults, pan-tilt position and
 * counters sit under mutex_, which the control methods also use to inject faults and report status
 * as JSON.
 */
#include "tools/camsim/Camera.h"

#include "tools/camsim/Media.h"
#include "tools/camsim/Protocol.h"

#include <cjson/cJSON.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <thread>

using omd::p2p::DeviceEndpoint;
using omd::p2p::Refusal;
using omd::p2p::Session;
using omd::p2p::Status;
namespace av = omd::p2p::av;

namespace camsim {

namespace {

constexpr uint8_t kTalkChannelIotc = 4;   // the channel on which the camera joins the client's AV server
constexpr size_t kCommandBuffer = 102400;  // largest command body the camera takes
constexpr size_t kTalkBuffer = 10240;
constexpr size_t kBacklog = 4u << 20;      // skip video while this much waits to be sent

// Takes ownership of o and deletes it; if printing fails the text is "{}".
std::string jsonText(cJSON* o) {
    char* text = cJSON_PrintUnformatted(o);
    std::string s = text ? text : "{}";
    cJSON_free(text);
    cJSON_Delete(o);
    return s;
}

// Wall-clock milliseconds, used for frame timestamps, stall deadlines and audio pacing; unlike
// steady_clock it follows changes to the system time.
int64_t wallMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Process-wide switch: when set, live video frames carry the time they are sent instead of the
// time computed for the frame.
std::atomic<bool> g_stampSend{false};

}  // namespace

void Camera::setStampSend(bool on) { g_stampSend = on; }

// One client session and its video/audio state.
struct Link {
    std::shared_ptr<Session> s;
    // Guards every field below; handleCommand takes it while already holding the camera's mutex_,
    // so code that holds it must not then take mutex_.
    std::mutex m;
    std::condition_variable cv;
    // Set by serve once the command loop ends; it ends the media loop's wait and the IOTC talk
    // loop's join retries.
    bool done = false;
    bool videoOn = false;
    bool playback = false;
    time_t playFrom = 0;
    time_t playEnd = 0;
    // Copied into the frame info of every video and audio frame sent on this session.
    uint8_t sessionCount = 0;
    // The media loop keeps its own copy; a mismatch makes it restart the video from the loop's
    // first frame.
    uint64_t generation = 0;  // bumped by every video start
    // Audio is sent only while this is true.
    bool listening = false;
    uint8_t lastVersion = 2;
};

// Sleep, online and pan-tilt state are copied out of the config so control calls can change them
// at run time.
Camera::Camera(CameraConfig config, std::string authUser, std::string directory, std::string talkDir,
               MediaLibrary& media)
    : cfg_(std::move(config)), authUser_(std::move(authUser)), directory_(std::move(directory)),
      talkDir_(std::move(talkDir)), media_(media) {
    asleep_ = cfg_.asleep;
    online_ = cfg_.online;
    pan_ = cfg_.pan;
    tilt_ = cfg_.tilt;
}

Camera::~Camera() { stop(); }

// The frame rate is clamped to at least 1, so the media loop's 1000000 / fps never divides by
// zero.
VideoFormat Camera::videoFormat() const {
    VideoFormat format;
    format.codec = cfg_.videoCodec;
    format.width = cfg_.width;
    format.height = cfg_.height;
    format.fps = std::max(1, cfg_.fps);
    format.keyInterval = cfg_.keyInterval;
    format.bitrate = cfg_.bitrate;
    format.loopSeconds = cfg_.loopSeconds;
    return format;
}

// Requests the video in the same format the media loop asks for at each start; the result is
// discarded here.
void Camera::prepareMedia() { media_.video(videoFormat()); }

// admit decides each incoming request and serve then runs each admitted session on the endpoint's
// behalf. Returns false with error filled when the endpoint cannot start; a camera configured
// offline is marked so only after a successful start.
bool Camera::start(std::string& error) {
    endpoint_ = std::make_unique<DeviceEndpoint>(
        cfg_.iotc ? omd::p2p::Family::Iotc : omd::p2p::Family::Pppp, cfg_.id, directory_,
        [this](const DeviceEndpoint::Request& r) { return admit(r); },
        [this](std::shared_ptr<Session> s) { serve(std::move(s)); });
    if (!endpoint_->start(&error)) return false;
    if (!online_) endpoint_->setOnline(false);
    return true;
}

// stopping_ is set before sessions are closed so admit and serve refuse anything that arrives
// meanwhile; the notify ends any admit waiting out a wake-up delay, and the endpoint is stopped
// last.
void Camera::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        for (auto& s : sessions_) s->close();
    }
    awake_.notify_all();
    if (endpoint_) endpoint_->stop();
}

// Returns a copy, so the media loop sees one consistent set of faults per tick.
Faults Camera::faults() {
    std::lock_guard<std::mutex> lock(mutex_);
    return cfg_.faults;
}

// Checks run in this order: stopped or offline, wrong connect key, injected busy fault, session
// limit, then sleep. Every request is counted in connects_, refused or not.
DeviceEndpoint::Answer Camera::admit(const DeviceEndpoint::Request& request) {
    DeviceEndpoint::Answer a;
    a.mode = uint8_t(cfg_.mode);
    std::unique_lock<std::mutex> lock(mutex_);
    ++connects_;
    if (stopping_ || !online_) {
        a.refusal = Refusal::Offline;
        return a;
    }
    // The key is checked only for PPPP cameras and only when one is configured.
    if (!cfg_.iotc && !cfg_.connectKey.empty() && request.key != cfg_.connectKey) {
        a.refusal = Refusal::BadKey;
        return a;
    }
    // A negative count refuses every connect; a positive one is spent one per connect, so 2
    // refuses the next two and then lets requests through.
    if (cfg_.faults.noFreeSession != 0) {
        if (cfg_.faults.noFreeSession > 0) --cfg_.faults.noFreeSession;
        a.refusal = Refusal::Busy;
        return a;
    }
    if (int(sessions_.size()) >= cfg_.maxSessions) {
        a.refusal = Refusal::Busy;
        return a;
    }
    // IOTC cameras never wake on request; PPPP ones only when the request asks for it.
    if (asleep_) {
        if (!request.wakeup || cfg_.iotc) {
            a.refusal = Refusal::Asleep;
            return a;
        }
        // Wakes after its delay, or earlier when told to (the control command "wake").
        ++waking_;
        // The wait releases mutex_; it ends at the delay (a negative delay counts as 0) or as soon
        // as the camera is stopped or woken by setAsleep(false).
        awake_.wait_for(lock, std::chrono::milliseconds(std::max(0, cfg_.wakeDelayMs)),
                        [this] { return stopping_ || !asleep_; });
        --waking_;
        if (stopping_) {
            a.refusal = Refusal::Offline;
            return a;
        }
        // Whether the delay ran out or a wake came, the camera is now awake for every later
        // request too.
        asleep_ = false;
    }
    return a;
}

// Runs the command loop on the calling thread, with the media and talk threads beside it.
void Camera::serve(std::shared_ptr<Session> session) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            session->close();
            return;
        }
        // Registered so stop, setAsleep, setOnline and dropSessions can close it.
        sessions_.insert(session);
    }
    // The Link lives on this stack and both threads hold it by reference, so both must be joined
    // before this method returns.
    Link link;
    link.s = session;
    std::thread media([this, &link] { mediaLoop(link); });
    std::thread talk([this, &link] { cfg_.iotc ? iotcTalkLoop(link) : tnpTalkLoop(link); });
    if (cfg_.iotc) serveIotc(link);
    else serveTnp(link);
    // Closing first makes the talk thread's blocking read fail; setting done then ends the media
    // loop's wait.
    session->close();
    {
        std::lock_guard<std::mutex> lock(link.m);
        link.done = true;
    }
    link.cv.notify_all();
    media.join();
    talk.join();
    std::lock_guard<std::mutex> lock(mutex_);
    // Removed only after both threads are joined, so the session limit in admit counts it until
    // its threads are gone.
    sessions_.erase(session);
}

// Spends one resend fault per call; zero or a negative count never fires.
bool Camera::takeResendFault() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cfg_.faults.askResend <= 0) return false;
    --cfg_.faults.askResend;
    return true;
}

// The refuseAuth fault refuses everything and an empty password accepts anything; otherwise the
// nonce must be exactly 15 characters and the hash must match. The IOTC login passes account and
// password in the nonce and hash places.
bool Camera::authenticate(const std::string& nonce, const std::string& hash) {
    std::lock_guard<std::mutex> lock(mutex_);
    bool ok = !cfg_.faults.refuseAuth &&
              (cfg_.password.empty() || (nonce.size() == 15 && hash == authHash(authUser_, nonce, cfg_.password)));
    if (!ok) ++authFailures_;
    return ok;
}

// ---------------- TNP ----------------

void Camera::serveTnp(Link& link) {
    Session& s = *link.s;
    std::vector<uint8_t> body;
    // Each command is a header then a body, both read on channel 0 with no timeout; any failed
    // read or write ends the session.
    for (;;) {
        uint8_t h[kTnpHeader];
        size_t n = sizeof h;
        if (s.read(0, h, n, -1) != Status::Ok) return;
        TnpHeader header = getTnpHeader(h);
        if (header.dataSize >= kCommandBuffer) return;  // no camera takes this; drop the client
        body.resize(header.dataSize);
        n = body.size();
        if (n > 0 && s.read(0, body.data(), n, -1) != Status::Ok) return;
        TnpCommand cmd;
        // A body that does not parse gets no reply at all.
        if (!parseTnpCommand(body.data(), body.size(), cmd)) continue;
        uint16_t replyType = replyCodeFor(cmd.type);
        std::vector<uint8_t> reply;
        int32_t result = 0;
        // The resend fault is checked before authentication, so it is spent even on commands that
        // would be refused; both fault replies carry an empty body.
        if (takeResendFault()) {
            result = 3;  // the client is to send the command again under a new number
        } else if (!authenticate(cmd.nonce, cmd.hash)) {
            result = 1;  // authentication refused
        } else {
            requestToHost(cmd.type, cmd.payload);
            if (!handleCommand(link, cmd.type, cmd.payload, replyType, reply)) continue;
            replyToNetwork(replyType, reply);
        }
        // The reply carries the command's number so the client can match it, and goes out under
        // header type 3.
        std::vector<uint8_t> replyBody = buildTnpReply(replyType, cmd.number, result, reply);
        std::vector<uint8_t> msg(kTnpHeader);
        putTnpHeader(msg.data(), TnpHeader{uint8_t(cfg_.tnpVersion), 3, uint32_t(replyBody.size())});
        msg.insert(msg.end(), replyBody.begin(), replyBody.end());
        if (s.write(0, msg.data(), msg.size()) != Status::Ok) return;
    }
}

// Talk audio arrives on channel 1 as a frame info followed by sound data.
void Camera::tnpTalkLoop(Link& link) {
    Session& s = *link.s;
    std::vector<uint8_t> body;
    for (;;) {
        uint8_t h[kTnpHeader];
        size_t n = sizeof h;
        if (s.read(1, h, n, -1) != Status::Ok) return;
        TnpHeader header = getTnpHeader(h);
        // Unlike the command channel, an oversized talk frame closes the whole session, which also
        // ends serveTnp.
        if (header.dataSize >= kTalkBuffer) {
            s.close();
            return;
        }
        body.resize(header.dataSize);
        n = body.size();
        if (n > 0 && s.read(1, body.data(), n, -1) != Status::Ok) return;
        // Frames too short to hold a frame info are skipped.
        if (body.size() < kFrameInfo) continue;
        FrameInfo info = getFrameInfo(body.data(), true);
        takeTalk(info.flags, info.seqNumber, body.data() + kFrameInfo, body.size() - kFrameInfo);
    }
}

// ---------------- IOTC / AV ----------------

void Camera::serveIotc(Link& link) {
    Session& s = *link.s;
    for (;;) {
        // A refused login is waited for again; any other failure ends the session.
        int r = av::acceptLogin(
            s, 0, [this](const std::string& account, const std::string& password) { return authenticate(account, password); },
            0, -1);
        if (r == 0) break;
        if (r != av::kLoginRefused) return;
    }
    std::vector<uint8_t> payload, reply;
    uint16_t type = 0;
    // Each io-control request is answered with handleCommand's reply until a receive or send
    // fails.
    while (av::recvIoCtrl(s, 0, type, payload, -1) == Status::Ok) {
        uint16_t replyType = replyCodeFor(type);
        reply.clear();
        if (!handleCommand(link, type, payload, replyType, reply)) continue;
        if (av::sendIoCtrl(s, 0, replyType, reply.data(), reply.size()) != Status::Ok) return;
    }
}

void Camera::iotcTalkLoop(Link& link) {
    Session& s = *link.s;
    // Join the client's talk channel right away; the client looks for it after the login.
    for (;;) {
        // Joins with a one-second timeout and retries, checking done in between so the thread ends
        // once the session is over.
        Status st = av::joinServer(s, kTalkChannelIotc, 1000);
        if (st == Status::Ok) break;
        if (st != Status::TimedOut) return;
        std::unique_lock<std::mutex> lock(link.m);
        if (link.done) return;
    }
    std::vector<uint8_t> info, data;
    while (av::recvAudio(s, kTalkChannelIotc, info, data, -1) == Status::Ok) {
        // Flags are read from byte 2 of the info and the sequence number from bytes 6 and 7.
        if (info.size() < 8) continue;
        takeTalk(info[2], le16(info.data() + 6), data.data(), data.size());
    }
}

// ---------------- commands ----------------

bool Camera::handleCommand(Link& link, uint16_t type, const std::vector<uint8_t>& p, uint16_t& replyType,
                           std::vector<uint8_t>& reply) {
    // Reads a little-endian u32 at the given offset, or 0 when the payload is too short, so a
    // short pan-tilt payload reads as direction 0 and is ignored.
    auto i32 = [&](size_t at) -> uint32_t { return at + 4 <= p.size() ? le32(p.data() + at) : 0; };
    const time_t now = time(nullptr);
    // Held for the whole command; cases that change the Link also take link.m inside it, always in
    // this order.
    std::lock_guard<std::mutex> camLock(mutex_);
    ++commands_;
    lastCommand_ = type;
    switch (type) {
    case 0xFF00:
        // Answered with type 0xFF01 and an empty body.
        replyType = 0xFF01;
        return true;
    case 0x0330: {  // camera information
        reply.assign(88, 0);
        reply[2] = uint8_t(cfg_.sdState);
        reply[8] = 2;
        // An SD state of 5 reports zero card size and free space.
        putLe32(&reply[32], cfg_.sdState == 5 ? 0 : 30436);  // card size and free space in MB
        putLe32(&reply[36], cfg_.sdState == 5 ? 0 : 21504);
        putLe32(&reply[40], uint32_t(cfg_.fps));
        putLe32(&reply[44], uint32_t(cfg_.recordings.size()));
        reply[48] = cfg_.switchedOff ? 1 : 0;
        return true;
    }
    case 0x1300:
        reply.assign(cfg_.firmware.begin(), cfg_.firmware.end());
        return true;
    case 0x2347: {  // PPPP record list: u16 count, records of time + u32 seconds
        reply.assign(12, 0);
        uint16_t count = 0;
        for (const Recording& r : cfg_.recordings) {
            // Only recordings that started within the last 24 hours are listed, and the count
            // stops at 0xFFFF.
            if (r.start < now - 86400 || count == 0xFFFF) continue;
            uint8_t rec[12] = {};
            putRecordTime(rec, r.start, false);
            putLe32(rec + 8, uint32_t(r.seconds));
            reply.insert(reply.end(), rec, rec + 12);
            ++count;
        }
        putLe16(reply.data(), count);
        return true;
    }
    case 0x0318: {  // IOTC record list between two times
        // The range comes from payload offsets 4 and 12; if either is missing the list is empty.
        time_t from = p.size() >= 12 ? getRecordTime(p.data() + 4, false) : -1;
        time_t to = p.size() >= 20 ? getRecordTime(p.data() + 12, false) : -1;
        reply.assign(12, 0);
        uint8_t count = 0;
        for (const Recording& r : cfg_.recordings) {
            if (from < 0 || to < 0 || r.start < from || r.start > to || count == 255) continue;
            uint8_t rec[12] = {};
            putRecordTime(rec, r.start, false);
            putLe16(rec + 10, uint16_t(r.seconds));
            reply.insert(reply.end(), rec, rec + 12);
            ++count;
        }
        putLe32(&reply[4], count);
        reply[9] = 1;  // end of the list
        reply[10] = count;
        return true;
    }
    case 0x1311:  // stream choice; echo
        lastStream_ = int(i32(0));
        reply = p;
        return true;
    case 0x2345:  // PPPP live video: session number, stream
    case 0x01FF:  // IOTC live video
    case 0x1FFE: {
        std::lock_guard<std::mutex> lock(link.m);
        link.sessionCount = p.empty() ? 0 : p[0];
        if (type == 0x2345 && p.size() > 1) lastStream_ = p[1];
        videoMode_ = "live";
        link.videoOn = true;
        link.playback = false;
        // Each live start bumps the generation, so the media loop starts again from the first
        // frame even when video was already on.
        ++link.generation;
        reply.assign(4, 0);
        return true;
    }
    case 0x2346:  // PPPP playback
    case 0x031A:  // IOTC playback control
    case 0x31AE: {
        std::lock_guard<std::mutex> lock(link.m);
        const bool tnp = type == 0x2346;
        // Only the IOTC variants have a stop request; it turns video off only if this session was
        // in playback.
        if (!tnp && i32(4) == 1) {  // stop playback
            if (link.playback) link.videoOn = false;
            link.playback = false;
            videoMode_ = "off";
            reply.assign(4, 0);
            return true;
        }
        time_t from = tnp ? (p.size() >= 12 ? getRecordTime(p.data() + 4, false) : -1)
                          : (p.size() >= 20 ? getRecordTime(p.data() + 12, false) : -1);
        lastPlayback_ = int64_t(from);
        ++playbackRequests_;
        const Recording* found = nullptr;
        // Picks the earliest-starting recording that has not ended by from. Example: recordings at
        // 100 for 60 s and at 150 for 60 s, from = 155: both qualify, the one at 100 wins,
        // playFrom = 155 and playEnd = 160; with from = 50 the one at 100 is chosen and playFrom =
        // 100.
        for (const Recording& r : cfg_.recordings)
            if (from >= 0 && from < r.start + r.seconds && (!found || r.start < found->start) && r.start + r.seconds > from)
                found = &r;
        if (!found) {
            reply.assign(4, 0);
            putLe32(reply.data(), uint32_t(-1));  // nothing recorded at that time
            return true;
        }
        // The session count comes from offset 0 for TNP and offset 20 for IOTC.
        link.sessionCount = tnp ? (p.empty() ? 0 : p[0]) : (p.size() > 20 ? p[20] : 0);
        link.playFrom = std::max(from, found->start);
        link.playEnd = found->start + found->seconds;
        videoMode_ = "playback";
        link.videoOn = true;
        link.playback = true;
        ++link.generation;
        reply.assign(4, 0);
        return true;
    }
    case 0x02FF: {
        std::lock_guard<std::mutex> lock(link.m);
        videoMode_ = "off";
        link.videoOn = false;
        link.playback = false;
        reply.assign(4, 0);
        return true;
    }
    case 0x0300:
    case 0x0301: {
        std::lock_guard<std::mutex> lock(link.m);
        // 0x0300 starts the audio stream to the client; 0x0301 stops it.
        link.listening = type == 0x0300;
        reply.assign(4, 0);
        return true;
    }
    case 0x0350:
        talkStarted_ = true;
        talkMode_ = int(i32(0));
        reply.assign(4, 0);
        return true;
    case 0x0351:
        talkStarted_ = false;
        reply.assign(4, 0);
        return true;
    case 0x4012:  // pan-tilt: direction 1 up, 2 down, 3 left, 4 right
        // Moving is brought up to date before the direction changes, so time already spent is
        // credited to the old direction; a direction outside 1 to 4 leaves the movement as it was.
        updatePanTilt();
        ++ptzCommands_;
        if (cfg_.panTilt && i32(0) >= 1 && i32(0) <= 4) moving_ = int(i32(0));
        reply = p;
        return true;
    case 0x1337:  // SD-card playback speed
        playSpeed_ = int(i32(0));
        reply = p;
        return true;
    case 0x4013:
        updatePanTilt();
        ++ptzCommands_;
        // Stops moving; the reply body is left empty.
        moving_ = 0;
        return true;
    default:
        reply = p;  // settings are echoed back
        return true;
    }
}

// Callers hold mutex_. movedAt_ is updated even when not moving, so a new movement counts only
// from its command. Example: 20 degrees per second, moving right for 0.5 s adds 10 degrees,
// clamped at panMax; a gap over 10 s counts as 10 s.
void Camera::updatePanTilt() {
    auto now = std::chrono::steady_clock::now();
    double dt = std::chrono::duration<double>(now - movedAt_).count();
    movedAt_ = now;
    if (!moving_ || !cfg_.panTilt) return;
    double step = cfg_.degreesPerSecond * std::min(dt, 10.0);
    switch (moving_) {
    case 1: tilt_ = std::min(cfg_.tiltMax, tilt_ + step); break;
    case 2: tilt_ = std::max(cfg_.tiltMin, tilt_ - step); break;
    case 3: pan_ = std::max(cfg_.panMin, pan_ - step); break;
    case 4: pan_ = std::min(cfg_.panMax, pan_ + step); break;
    }
}

// Callers hold mutex_; only the pan ends are reported, tilt ends set no bits.
uint8_t Camera::panTiltBits() {
    if (!cfg_.panTilt) return 0;
    updatePanTilt();
    uint8_t bits = 0;
    if (pan_ <= cfg_.panMin) bits |= 0x10;  // left end
    if (pan_ >= cfg_.panMax) bits |= 0x20;  // right end
    return bits;
}

// Flags 0x11 mean AAC with an 8-byte prefix, whose first byte holds the talk mode in bits 2 and 3
// (0x0C gives mode 3); any other flags pass the whole payload on as G.726.
void Camera::takeTalk(uint8_t flags, uint16_t seq, const uint8_t* data, size_t size) {
    const bool aac = flags == 0x11;
    const uint8_t* sound = data;
    size_t soundSize = size;
    int mode = -1;
    if (aac && size >= 8) {
        mode = (data[0] >> 2) & 3;
        sound += 8;
        soundSize -= 8;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++talkFrames_;
    talkBytes_ += soundSize;
    talkFlags_ = flags;
    talkSeq_ = seq;
    if (mode >= 0) talkMode_ = mode;
    talkDecoder_.add(aac, sound, soundSize);
    if (!talkDir_.empty()) {
        // Each frame is appended to one file per camera and codec in talkDir.
        std::ofstream out(talkDir_ + "/" + cfg_.id + (aac ? ".talk.aac" : ".talk.g726"), std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(sound), std::streamsize(soundSize));
    }
}

// ---------------- media ----------------

void Camera::mediaLoop(Link& link) {
    Session& s = *link.s;
    const bool iotc = cfg_.iotc;
    const int fps = std::max(1, cfg_.fps);
    const VideoFormat format = videoFormat();
    std::shared_ptr<VideoLoop> video;
    std::shared_ptr<const AudioLoop> audio;
    uint64_t generation = 0;
    int64_t frameNumber = 0;     // frames of the current start
    uint64_t linkFrames = 0;     // frames sent on this session
    uint16_t seq = 0, audioSeq = 0;
    size_t audioIndex = 0;       // the next frame of the sound loop
    bool skipping = false;       // waiting for a key frame after a backlog
    bool stallDone = false;
    int64_t stallUntil = -1;
    int64_t audioClock = -1;
    int64_t lastLiveMs = 0;      // the time of the last live frame
    const std::string key = payloadKey(cfg_.password);
    EncodedVideo pkt;
    auto tick = std::chrono::steady_clock::now();
    // The deadline advances by whole microseconds per frame (fps 30 gives 33333 µs) from an
    // absolute start, so late wake-ups do not shift later frames.
    for (;;) {
        tick += std::chrono::microseconds(1000000 / fps);
        {
            std::unique_lock<std::mutex> lock(link.m);
            // Returns true only when done was set, ending the loop at once.
            if (link.cv.wait_until(lock, tick, [&] { return link.done; })) return;
        }
        if (!s.alive()) return;
        bool videoOn, playback, listening;
        time_t playFrom, playEnd;
        uint8_t sessionCount;
        uint64_t gen;
        {
            // A snapshot, so the rest of the tick runs without holding link.m.
            std::lock_guard<std::mutex> lock(link.m);
            videoOn = link.videoOn;
            playback = link.playback;
            listening = link.listening;
            playFrom = link.playFrom;
            playEnd = link.playEnd;
            sessionCount = link.sessionCount;
            gen = link.generation;
        }
        Faults f = faults();
        if (videoOn && gen != generation) {
            // Every start, live or playback, begins at the loop's first frame, a key frame.
            generation = gen;
            video = media_.video(format);
            frameNumber = 0;
            skipping = false;
        }
        // Stalls: nothing is sent for a while, the session stays open.
        bool stalled = false;
        // After stallAfterFrames frames on this session, stallMs of 0 or less stalls until the
        // session ends; otherwise the stall lasts stallMs once per session. Audio is held back
        // too.
        if (f.stallAfterFrames > 0 && linkFrames >= uint64_t(f.stallAfterFrames) && !stallDone) {
            if (f.stallMs <= 0) {
                stalled = true;
            } else {
                if (stallUntil < 0) stallUntil = wallMs() + f.stallMs;
                stalled = wallMs() < stallUntil;
                if (!stalled) stallDone = true;
            }
        }
        if (videoOn && video && !stalled) {
            time_t clock;
            uint32_t ms;
            // Playback time is derived from the frame count: at fps 25, frame 30 gives 1200 ms, so
            // playFrom + 1 s and 200 ms. Past playEnd nothing is sent, but the Link still says
            // video is on.
            if (playback) {
                int64_t offsetMs = frameNumber * 1000 / fps;
                clock = playFrom + time_t(offsetMs / 1000);
                ms = uint32_t(offsetMs % 1000);
                if (clock >= playEnd) videoOn = false;  // end of the recording: nothing more to send
            } else {
                // The wall clock, always later than the frame before (two frames may leave
                // within a millisecond when the loop catches up after a pause).
                const int64_t now = std::max(wallMs(), lastLiveMs + 1);
                lastLiveMs = now;
                clock = time_t(now / 1000);
                ms = uint32_t(now % 1000);
            }
            // The loop's frames repeat by index; a failed frame is logged and the video dropped
            // until the next start reloads it.
            if (videoOn && !video->frame(int(frameNumber % video->frames()), pkt)) {
                std::fprintf(stderr, "camsim: %s: %s\n", cfg_.id.c_str(), video->error().c_str());
                video.reset();
            } else if (videoOn) {
                ++frameNumber;
                const uint8_t channel = iotc ? 0 : (playback ? 4 : 2);
                // Once more than kBacklog bytes wait on the channel, P-frames are skipped until a
                // key frame. seq grows only for sent frames, so the client sees no gap in sequence
                // numbers.
                if (!iotc && s.unsent(channel) > kBacklog) skipping = true;
                if (!(skipping && !pkt.key)) {
                    skipping = false;
                    FrameInfo fi;
                    fi.codec = cfg_.videoCodec == "h265" ? kCodecH265 : kCodecH264;
                    fi.flags = pkt.key ? 1 : 0;
                    fi.liveFlag = playback ? 1 : 0;
                    {
                        // panTiltBits and the pan-tilt state it updates are guarded by mutex_, not
                        // link.m.
                        std::lock_guard<std::mutex> lock(mutex_);
                        fi.bits = panTiltBits();
                    }
                    fi.sessionCount = sessionCount;
                    fi.seqNumber = ++seq;
                    fi.width = uint16_t(video->width());
                    fi.height = uint16_t(video->height());
                    fi.timestamp = uint32_t(clock);
                    fi.timestampMs = ms;
                    if (g_stampSend && !playback) {
                        const int64_t sent = wallMs();
                        fi.timestamp = uint32_t(sent / 1000);
                        fi.timestampMs = uint32_t(sent % 1000);
                    }
                    // Each call encrypts one 16-byte block, at offsets 4 and 20, so a key frame
                    // needs at least 36 bytes.
                    if (pkt.key && !cfg_.password.empty() && pkt.data.size() >= 36) {
                        encryptBlocks(pkt.data.data() + 4, 1, key);
                        encryptBlocks(pkt.data.data() + 20, 1, key);
                    }
                    uint8_t info[kFrameInfo];
                    Status st;
                    if (iotc) {
                        putFrameInfo(info, fi, false);
                        st = av::sendVideo(s, 0, info, sizeof info, pkt.data.data(), pkt.data.size());
                    } else {
                        // Header type 1 with a size of frame info plus data.
                        std::vector<uint8_t> msg(kTnpHeader + kFrameInfo);
                        putTnpHeader(msg.data(),
                                     TnpHeader{uint8_t(cfg_.tnpVersion), 1, uint32_t(kFrameInfo + pkt.data.size())});
                        putFrameInfo(msg.data() + kTnpHeader, fi, true);
                        msg.insert(msg.end(), pkt.data.begin(), pkt.data.end());
                        st = s.write(channel, msg.data(), msg.size());
                    }
                    if (st != Status::Ok) return;
                    ++linkFrames;
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        ++videoFrames_;
                    }
                    // The graceful close lets this last frame go out before the connection ends.
                    if (f.dropAfterFrames > 0 && linkFrames >= uint64_t(f.dropAfterFrames)) {
                        s.closeGracefully(1000);  // the camera drops the connection after this frame
                        return;
                    }
                }
            }
        }
        // Audio keeps pace with the wall clock while the client listens.
        if (listening && cfg_.audioCodec != "none" && !stalled) {
            // The audio loop is loaded at the first listening tick; a failure turns audio off for
            // this camera for good.
            if (!audio) {
                std::string error;
                audio = media_.audio(cfg_.audioCodec, cfg_.audioRate, &error);
                if (!audio || audio->frames.empty()) {
                    std::fprintf(stderr, "camsim: %s: %s\n", cfg_.id.c_str(), error.c_str());
                    cfg_.audioCodec = "none";
                    audio.reset();
                    continue;
                }
                audioIndex = 0;
                audioClock = wallMs();
            }
            // Sends every frame whose time has come, so with 64 ms frames and 40 ms ticks some
            // ticks send none and some one.
            while (audioClock <= wallMs()) {
                std::vector<uint8_t> data = audio->frames[audioIndex];
                audioIndex = (audioIndex + 1) % audio->frames.size();
                audioClock += audio->frameMs;
                FrameInfo fi;
                fi.codec = audio->aac ? kCodecAac : kCodecG726;
                // A rate not in this table is sent as index 3. Example: 8000 gives flags 0x02 and
                // 16000 gives 0x0E.
                static const int kRates[] = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
                int rateIndex = 3;
                for (int r = 0; r < 9; ++r)
                    if (kRates[r] == audio->sampleRate) rateIndex = r;
                fi.flags = uint8_t(rateIndex << 2 | 2);
                fi.seqNumber = ++audioSeq;
                fi.timestamp = uint32_t(audioClock / 1000);
                fi.timestampMs = uint32_t(audioClock % 1000);
                {
                    std::lock_guard<std::mutex> lock(link.m);
                    fi.sessionCount = link.sessionCount;
                }
                uint8_t info[kFrameInfo];
                Status st;
                if (iotc) {
                    putFrameInfo(info, fi, false);
                    st = av::sendAudio(s, 0, info, sizeof info, data.data(), data.size());
                } else {
                    // data is a copy of the loop's frame, so encrypting it leaves the loop intact;
                    // only whole 16-byte blocks are encrypted, any remainder goes plain.
                    if (!cfg_.password.empty() && cfg_.tnpVersion > 1) encryptBlocks(data.data(), data.size() / 16, key);
                    std::vector<uint8_t> msg(kTnpHeader + kFrameInfo);
                    putTnpHeader(msg.data(), TnpHeader{uint8_t(cfg_.tnpVersion), 2, uint32_t(kFrameInfo + data.size())});
                    putFrameInfo(msg.data() + kTnpHeader, fi, true);
                    msg.insert(msg.end(), data.begin(), data.end());
                    // TNP audio goes on channel 1 with header type 2.
                    st = s.write(1, msg.data(), msg.size());
                }
                if (st != Status::Ok) return;
                std::lock_guard<std::mutex> lock(mutex_);
                ++audioFrames_;
            }
        } else if (!listening) {
            // Dropped so the next listen starts the loop from its first frame with a fresh clock.
            audio.reset();
        }
        // Never fall far behind: after a long pause start counting from now.
        if (std::chrono::steady_clock::now() - tick > std::chrono::seconds(1)) tick = std::chrono::steady_clock::now();
    }
}

// ---------------- control ----------------

std::string Camera::statusJson() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Brings the pan-tilt position up to date before reporting it.
    updatePanTilt();
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "id", cfg_.id.c_str());
    cJSON_AddStringToObject(o, "family", cfg_.iotc ? "iotc" : "pppp");
    cJSON_AddBoolToObject(o, "online", online_);
    cJSON_AddBoolToObject(o, "asleep", asleep_);
    cJSON_AddNumberToObject(o, "waking", waking_);
    cJSON_AddNumberToObject(o, "sessions", double(sessions_.size()));
    cJSON_AddNumberToObject(o, "connects", double(connects_));
    cJSON_AddNumberToObject(o, "commands", double(commands_));
    cJSON_AddNumberToObject(o, "lastCommand", lastCommand_);
    cJSON_AddNumberToObject(o, "lastStream", lastStream_);
    cJSON_AddNumberToObject(o, "lastPlayback", double(lastPlayback_));
    cJSON_AddNumberToObject(o, "playbackRequests", playbackRequests_);
    cJSON_AddNumberToObject(o, "playSpeed", playSpeed_);
    cJSON_AddStringToObject(o, "video", videoMode_);
    cJSON_AddNumberToObject(o, "authFailures", double(authFailures_));
    cJSON_AddNumberToObject(o, "videoFrames", double(videoFrames_));
    cJSON_AddNumberToObject(o, "audioFrames", double(audioFrames_));
    cJSON* ptz = cJSON_AddObjectToObject(o, "panTilt");
    cJSON_AddBoolToObject(ptz, "enabled", cfg_.panTilt);
    cJSON_AddNumberToObject(ptz, "pan", pan_);
    cJSON_AddNumberToObject(ptz, "tilt", tilt_);
    cJSON_AddNumberToObject(ptz, "moving", moving_);
    cJSON_AddNumberToObject(ptz, "commands", ptzCommands_);
    cJSON* f = cJSON_AddObjectToObject(o, "faults");
    cJSON_AddBoolToObject(f, "refuseAuth", cfg_.faults.refuseAuth);
    cJSON_AddNumberToObject(f, "dropAfterFrames", cfg_.faults.dropAfterFrames);
    cJSON_AddNumberToObject(f, "stallAfterFrames", cfg_.faults.stallAfterFrames);
    cJSON_AddNumberToObject(f, "stallMs", cfg_.faults.stallMs);
    cJSON_AddNumberToObject(f, "noFreeSession", cfg_.faults.noFreeSession);
    cJSON_AddNumberToObject(f, "askResend", cfg_.faults.askResend);
    return jsonText(o);
}

std::string Camera::talkJson() {
    std::lock_guard<std::mutex> lock(mutex_);
    cJSON* o = cJSON_CreateObject();
    cJSON_AddStringToObject(o, "id", cfg_.id.c_str());
    cJSON_AddBoolToObject(o, "talking", talkStarted_);
    cJSON_AddNumberToObject(o, "frames", double(talkFrames_));
    cJSON_AddNumberToObject(o, "bytes", double(talkBytes_));
    // The codec name comes from the last talk flags received; negative flags report an empty name.
    cJSON_AddStringToObject(o, "codec", talkFlags_ == 0x11 ? "aac" : talkFlags_ == 0x02 ? "g726" : talkFlags_ < 0 ? "" : "other");
    cJSON_AddNumberToObject(o, "flags", talkFlags_);
    cJSON_AddNumberToObject(o, "talkMode", talkMode_);
    cJSON_AddNumberToObject(o, "lastSeq", talkSeq_);
    cJSON_AddNumberToObject(o, "decodedSamples", double(talkDecoder_.samples()));
    cJSON_AddNumberToObject(o, "decodedRate", talkDecoder_.sampleRate());
    cJSON_AddNumberToObject(o, "toneHz", talkDecoder_.toneHz());
    return jsonText(o);
}

// An unknown name returns false and changes nothing; readers take copies, so a change applies from
// the next admit, command or media tick.
bool Camera::setFault(const std::string& name, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    Faults& f = cfg_.faults;
    if (name == "refuseAuth") f.refuseAuth = value != 0;
    else if (name == "dropAfterFrames") f.dropAfterFrames = value;
    else if (name == "stallAfterFrames") f.stallAfterFrames = value;
    else if (name == "stallMs") f.stallMs = value;
    else if (name == "noFreeSession") f.noFreeSession = value;
    else if (name == "askResend") f.askResend = value;
    else return false;
    return true;
}

void Camera::clearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    cfg_.faults = Faults{};
}

// Going to sleep closes every session; waking notifies any admit waiting out its delay so it
// proceeds at once.
void Camera::setAsleep(bool asleep) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        asleep_ = asleep;
        if (asleep)
            for (auto& s : sessions_) s->close();
    }
    if (!asleep) awake_.notify_all();
}

bool Camera::setOnline(bool online) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        online_ = online;
        if (!online)
            for (auto& s : sessions_) s->close();
    }
    // Returns false before start, otherwise what the endpoint reports.
    return endpoint_ ? endpoint_->setOnline(online) : false;
}

void Camera::dropSessions() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Each closed session's serve thread removes it from sessions_ once its threads are joined.
    for (auto& s : sessions_) s->close();
}

}  // namespace camsim
