// The media player's public operations, its read thread, its event loop and closing.
#include "pbase/media/VQPlayView.h"

#include "pbase/media/FFmpegLog.h"
#include "pbase/media/MediaUrl.h"
#include "pbase/media/PlayerState.h"
#include "platform/dsound/DSound.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
}

#include <pthread.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace pbase {

namespace player {

namespace {

std::recursive_mutex g_playerMutex;
std::atomic<VQPlayViewHandler*> g_handler{nullptr};
std::atomic<int64_t> g_startOffset{AV_NOPTS_VALUE};

// The protocols an input may use; nested URLs are checked one by one as they are opened.
const char kLocalProtocols[] = "file,http,https,tcp,tls,crypto";
const char kNetworkProtocols[] = "http,https,tcp,tls,crypto";

int interruptCallback(void* opaque) { return static_cast<PlayerState*>(opaque)->abortRequest.load() ? 1 : 0; }

// Every URL the input opens (the main one, playlists, segments, keys) passes the same check; a
// network input may open nothing local. Network URLs are opened through openNetworkUrl (redirects
// judged before they are followed); the input is opened without kept connections, so no request
// goes past this.
int checkedIoOpen(AVFormatContext* ic, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
    PlayerState* s = static_cast<PlayerState*>(ic->opaque);
    if (*pb) {
        // a connection passed in for reuse ends here, as the default opener would end it
        ic->io_close2(ic, *pb);
        *pb = nullptr;
    }
    EMediaOpenRefusal refusal = EMediaOpenRefusal::None;
    int ret;
    if (isNetworkUrl(url)) {
        ret = openNetworkUrl(ic, pb, url, flags, options, s->defaultIoOpen, &refusal);
    } else if (!s->networkInput && isPlayableUrl(url)) {
        ret = s->defaultIoOpen(ic, pb, url, flags, options);
    } else {
        refusal = EMediaOpenRefusal::Address;
        ret = AVERROR(EPERM);
    }
    if (refusal != EMediaOpenRefusal::None) {
        av_log(ic, AV_LOG_ERROR, "%s\n",
               refusal == EMediaOpenRefusal::Redirect
                   ? "Redirect refused: only https and loopback http are played"
                   : "URL refused: only local files, https and loopback http are played");
        s->inputRefused = true;
    }
    if (ret < 0) *pb = nullptr;
    return ret;
}

void reportEnd(PlayerState* s, bool truncated) {
    if (s->endReported.exchange(1)) return;
    if (VQPlayViewHandler* handler = currentHandler()) {
        if (truncated)
            handler->onVideoPlayError(2);
        else
            handler->onVideoPlayEnd();
    }
}

void reportError(PlayerState* s, int code) {
    if (s->endReported.exchange(1)) return;
    if (VQPlayViewHandler* handler = currentHandler()) handler->onVideoPlayError(code);
}

void postEvent(PlayerState* s, int event) {
    std::lock_guard<std::mutex> lock(s->eventMutex);
    s->events.push_back(event);
    s->eventCond.notify_all();
}

bool queueHasEnough(int streamIndex, AVStream* st, PacketQueue& q) {
    return streamIndex < 0 || q.aborted() || (st && (st->disposition & AV_DISPOSITION_ATTACHED_PIC)) ||
           q.count() > kMinPackets;
}

// Waits until woken (wakeReader) or for ms; a wake that came while the thread was busy ends the
// next wait at once, so none is lost.
void waitForReader(PlayerState* s, int ms) {
    std::unique_lock<std::mutex> lock(s->waitMutex);
    s->continueReadThread.wait_for(lock, std::chrono::milliseconds(ms),
                                   [s] { return s->readerWake || s->abortRequest.load(); });
    s->readerWake = false;
}

bool isRealtimeInput(AVFormatContext* ic) {
    const char* name = ic->iformat->name;
    if (!std::strcmp(name, "rtp") || !std::strcmp(name, "rtsp") || !std::strcmp(name, "sdp")) return true;
    return ic->pb && ic->url && (!std::strncmp(ic->url, "rtp:", 4) || !std::strncmp(ic->url, "udp:", 4));
}

// Whether a piece of the input was refused by checkedIoOpen, or skipped by the playlist reader
// (an address it turned down itself, a segment or key that failed to open); a skip is logged.
// Read thread, which then ends the playback.
bool pieceMissing(PlayerState* s) {
    if (s->inputRefused) return true;
    if (!s->skipWatch.skipped()) return false;
    const std::string said = s->skipWatch.message();  // without the queries of addresses
    av_log(s->input, AV_LOG_ERROR, "A piece of the input was skipped (%s): playback stops\n", said.c_str());
    return true;
}

void closeInput(PlayerState* s) {
    s->skipWatch.stop();
    if (s->input) avformat_close_input(&s->input);
}

// The read thread's body; its result: 0, or -1 when the input failed.
int readInput(PlayerState* s, bool* truncated) {
    const bool isHttp = isNetworkUrl(s->url);
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) return -1;
    AVFormatContext* ic = avformat_alloc_context();
    if (!ic) {
        av_packet_free(&pkt);
        return -1;
    }
    ic->interrupt_callback.callback = interruptCallback;
    ic->interrupt_callback.opaque = s;
    ic->opaque = s;
    s->skipWatch.watch(ic);
    s->defaultIoOpen = ic->io_open;
    ic->io_open = checkedIoOpen;
    AVDictionary* options = nullptr;
    s->networkInput = isAllowedNetworkUrl(s->url);
    av_dict_set(&options, "protocol_whitelist", s->networkInput ? kNetworkProtocols : kLocalProtocols, 0);
    setNetworkInputOptions(&options);
    int err = isPlayableUrl(s->url) ? avformat_open_input(&ic, s->url, nullptr, &options) : AVERROR(EPERM);
    av_dict_free(&options);
    if (err < 0) {
        s->skipWatch.stop();
        if (ic) avformat_free_context(ic);
        av_packet_free(&pkt);
        return -1;
    }
    s->input = ic;

    av_format_inject_global_side_data(ic);
    avformat_find_stream_info(ic, nullptr);
    if (s->abortRequest) {  // closed while probing: no stream is opened
        av_packet_free(&pkt);
        return 0;
    }
    if (pieceMissing(s)) {  // a piece of the input was refused or skipped while it was probed
        av_packet_free(&pkt);
        return -1;
    }
    if (ic->pb) ic->pb->eof_reached = 0;
    s->maxFrameDuration = (ic->iformat->flags & AVFMT_TS_DISCONT) ? 10.0 : 3600.0;
    s->realtime = isRealtimeInput(ic);
    s->durationUs = ic->duration;
    s->startTimeUs = ic->start_time;
    s->inputOpen = true;

    int videoIndex = -1, audioIndex = -1;
    for (unsigned i = 0; i < ic->nb_streams; ++i) {
        AVStream* st = ic->streams[i];
        st->discard = AVDISCARD_NONKEY;
        if (st->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) videoIndex = int(i);
        if (st->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) audioIndex = int(i);
    }
    const int subtitleIndex = av_find_best_stream(ic, AVMEDIA_TYPE_SUBTITLE, 0,
                                                  audioIndex >= 0 ? audioIndex : videoIndex, nullptr, 0);
    av_dump_format(ic, 0, s->url, 0);

    if (audioIndex >= 0) openStream(s, audioIndex);
    if (videoIndex >= 0) openStream(s, videoIndex);
    if (subtitleIndex >= 0) openStream(s, subtitleIndex);
    s->videoIsAttachedPicture = s->videoSt && (s->videoSt->disposition & AV_DISPOSITION_ATTACHED_PIC);
    s->showMode = s->videoStream >= 0 ? 0 : 2;
    wakeEventLoop(s, true);

    if (VQPlayViewHandler* handler = currentHandler())
        handler->onVideoOpend(ic->duration != AV_NOPTS_VALUE ? int(ic->duration / AV_TIME_BASE) : 0);

    if (s->videoStream < 0 && s->audioStream < 0) {
        logLine(AV_LOG_FATAL, "Failed to open file '%s' or configure filtergraph\n", s->url);
        av_packet_free(&pkt);
        return -1;
    }
    const bool infiniteBuffer = s->realtime;
    // Packets are kept on one timeline starting at the input's start, so sound and pictures stay aligned.
    const int64_t inputStart = ic->start_time != AV_NOPTS_VALUE ? ic->start_time : 0;

    const int64_t offset = g_startOffset.exchange(AV_NOPTS_VALUE);
    if (offset != AV_NOPTS_VALUE) avformat_seek_file(ic, -1, INT64_MIN, offset + inputStart, INT64_MAX, 0);

    bool eof = false;
    int64_t lastPacketUs = 0;
    int result = 0;
    for (;;) {
        if (s->abortRequest) break;
        const int paused = s->paused;
        if (paused != s->lastPaused) {
            s->lastPaused = paused;
            if (paused)
                s->readPauseResult = av_read_pause(ic);
            else
                av_read_play(ic);
        }
        if (int request = s->seekRequest) {
            const int64_t target = s->seekTarget;
            if (avformat_seek_file(ic, -1, INT64_MIN, target, INT64_MAX, 0) >= 0) {
                if (s->audioStream >= 0) {
                    s->audioq.flush();
                    s->audioq.putFlush();
                }
                if (s->subtitleStream >= 0) {
                    s->subtitleq.flush();
                    s->subtitleq.putFlush();
                }
                if (s->videoStream >= 0) {
                    s->videoq.flush();
                    s->videoq.putFlush();
                }
                s->extclk.set(double(target - inputStart) / AV_TIME_BASE, 0);
                wakeEventLoop(s, true);  // pictures of the old serial go now
            }
            // A seek asked for meanwhile keeps the request standing: the next round does it.
            s->seekRequest.compare_exchange_strong(request, 0);
            s->queueAttachmentsRequest = 1;
            eof = false;
            if (s->paused && !isHttp) postEvent(s, kEventStep);
        }
        if (s->queueAttachmentsRequest) {
            if (s->videoSt && s->videoIsAttachedPicture) {
                AVPacket* copy = av_packet_clone(&s->videoSt->attached_pic);
                if (copy) {
                    if (!s->videoq.put(copy)) av_packet_unref(copy);
                    av_packet_free(&copy);
                }
                s->videoq.putEmpty(s->videoStream);
            }
            s->queueAttachmentsRequest = 0;
        }
        if (!infiniteBuffer &&
            (s->audioq.bytes() + s->videoq.bytes() + s->subtitleq.bytes() > kMaxQueueBytes ||
             (queueHasEnough(s->audioStream, s->audioSt, s->audioq) &&
              queueHasEnough(s->videoStream, s->videoSt, s->videoq) &&
              queueHasEnough(s->subtitleStream, s->subtitleSt, s->subtitleq)))) {
            // the decoders wake this thread when a queue runs low
            waitForReader(s, kReaderFallbackMs);
            continue;
        }
        if (!s->paused && (s->audioStream < 0 || (decoderFinished(s->auddec, s->audioq) && s->sampq.remaining() == 0)) &&
            (s->videoStream < 0 || (decoderFinished(s->viddec, s->videoq) && s->pictq.remaining() == 0))) {
            reportEnd(s, *truncated);  // then idle until a seek or closing
        }
        const int ret = av_read_frame(ic, pkt);
        if (pieceMissing(s)) {
            // the playlist reader skipped a piece: what follows would play with a gap
            if (ret >= 0) av_packet_unref(pkt);
            result = -1;
            break;
        }
        if (ret < 0) {
            if ((ret == AVERROR_EOF || avio_feof(ic->pb)) && !eof) {
                if (s->videoStream >= 0) s->videoq.putEmpty(s->videoStream);
                if (s->audioStream >= 0) s->audioq.putEmpty(s->audioStream);
                if (s->subtitleStream >= 0) s->subtitleq.putEmpty(s->subtitleStream);
                eof = true;
                if (ic->duration != AV_NOPTS_VALUE && ic->duration - 5000000 > lastPacketUs) *truncated = true;
            }
            if (ic->pb && ic->pb->error) {
                while (!s->abortRequest) SDL_Delay(100);
                break;
            }
            // Until the end is reported the rings are watched draining; afterwards only a seek
            // or closing (both wake this thread) changes anything.
            waitForReader(s, s->endReported ? kReaderFallbackMs : 10);
            continue;
        }
        eof = false;
        AVStream* st = ic->streams[pkt->stream_index];
        const bool isAudio = pkt->stream_index == s->audioStream;
        const bool isVideo = pkt->stream_index == s->videoStream && !s->videoIsAttachedPicture;
        if (isAudio || isVideo) {
            if (pkt->pts != AV_NOPTS_VALUE) {
                const int64_t shift = av_rescale_q(inputStart, AV_TIME_BASE_Q, st->time_base);
                pkt->pts -= shift;
                if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= shift;
                lastPacketUs = av_rescale_q(pkt->pts, st->time_base, AV_TIME_BASE_Q);
            }
            if (!(isAudio ? s->audioq : s->videoq).put(pkt)) av_packet_unref(pkt);
        } else if (pkt->stream_index == s->subtitleStream) {
            if (!s->subtitleq.put(pkt)) av_packet_unref(pkt);
        } else {
            av_packet_unref(pkt);
        }
    }
    av_packet_free(&pkt);
    return result;
}

void readThread(PlayerState* s) {
    pthread_setname_np(pthread_self(), "read thread");
    bool truncated = false;
    const int result = readInput(s, &truncated);
    if (s->audioStream >= 0) closeStream(s, s->audioStream);
    if (s->videoStream >= 0) closeStream(s, s->videoStream);
    if (s->subtitleStream >= 0) closeStream(s, s->subtitleStream);
    closeInput(s);
    if (result < 0) {
        if (!s->abortRequest) reportError(s, 1);  // an open cut short by closing is no failure
    }
    else if (truncated)
        reportEnd(s, true);
    else if (!s->abortRequest)
        reportEnd(s, false);
}

void handleSeekEvent(PlayerState* s) {
    const int64_t start = s->startTimeUs;
    const int64_t target = s->seekPosition + (start != AV_NOPTS_VALUE ? start : 0);
    s->endReported = 0;
    if (s->inputOpen) {
        // The latest seek asked for is the one done: a newer target replaces one the read
        // thread has not taken yet (the target first, then the request it goes with).
        s->seekTarget = target;
        s->seekRequest.fetch_add(1);
        wakeReader(s);
    }
}

void eventLoop(PlayerState* s) {
    pthread_setname_np(pthread_self(), "event_loop");
    // The loop sleeps until the next picture is due. With no picture queued (or before the
    // streams are open) it sleeps until the video thread queues one, an event comes or, at the
    // latest, kRefreshIdleWait has passed.
    double remaining = 0.0;
    for (;;) {
        int event;
        {
            std::unique_lock<std::mutex> lock(s->eventMutex);
            while (s->events.empty() && s->eventLoopRunning) {
                if (remaining > 0.0) {
                    s->eventCond.wait_for(lock, std::chrono::microseconds(int64_t(remaining * 1000000.0)), [s] {
                        return !s->events.empty() || !s->eventLoopRunning || s->refreshWake;
                    });
                    s->refreshWantsPicture = false;
                    s->refreshWake = false;
                    if (!s->events.empty() || !s->eventLoopRunning) break;
                }
                if (s->realtime) {
                    remaining = kRefreshInterval;  // the external clock's speed is adjusted as it goes
                    lock.unlock();
                    if (s->showMode != -1 && (!s->paused || s->forceRefresh)) refreshPicture(s, &remaining);
                    lock.lock();
                    continue;
                }
                const double untouched = 2 * kRefreshIdleWait;  // no picture or visualisation is due
                remaining = untouched;
                lock.unlock();
                const bool refresh = s->showMode != -1 && (!s->paused || s->forceRefresh);
                if (refresh) refreshPicture(s, &remaining);
                lock.lock();
                if (remaining < untouched) {
                    remaining = std::min(remaining, kRefreshIdleWait);
                } else {
                    remaining = kRefreshIdleWait;
                    // a picture queued from now on wakes the loop
                    if (!s->paused) s->refreshWantsPicture = true;
                    // one already queued (the next after a picture just shown) is timed at once
                    if (refresh && s->videoStream >= 0 && s->pictq.remaining() > 0) {
                        remaining = 0.0;
                        s->refreshWantsPicture = false;
                    }
                }
            }
            if (!s->eventLoopRunning) break;
            event = s->events.front();
            s->events.pop_front();
        }
        switch (event) {
        case kEventTogglePause:
            // During the one-picture step after a seek the player only looks unpaused: the
            // caller's toggle then resumes it for good.
            if (!(s->step && !s->paused)) togglePause(s);
            s->step = 0;
            break;
        case kEventSeek:
            handleSeekEvent(s);
            break;
        case kEventStep:
            // one picture is shown after a seek while paused, then the player pauses again
            if (s->paused) togglePause(s);
            s->step = 1;
            break;
        default:
            break;
        }
    }
}

void closePlayer(PlayerState* s) {
    s->abortRequest = 1;
    {
        std::lock_guard<std::mutex> lock(s->eventMutex);
        s->eventLoopRunning = 0;
        s->eventCond.notify_all();
    }
    wakeReader(s);
    if (s->eventThread.joinable()) s->eventThread.join();
    if (s->readThread.joinable()) s->readThread.join();
    g_handler = nullptr;
    if (s->audioStream >= 0) closeStream(s, s->audioStream);
    if (s->videoStream >= 0) closeStream(s, s->videoStream);
    if (s->subtitleStream >= 0) closeStream(s, s->subtitleStream);
    closeInput(s);
    s->audioq.flush();
    s->videoq.flush();
    s->subtitleq.flush();
    s->pictq.destroy();
    s->sampq.destroy();
    s->subpq.destroy();
    sws_freeContext(s->sws);
    delete s;
}

PlayerState* openPlayer(const char* url, float rate) {
    PlayerState* s = new PlayerState;
    av_strlcpy(s->url, url, sizeof s->url);
    s->rate = rate;
    if (!s->pictq.init(&s->videoq, kPictureRingSize, true, kPictureWriterBatch) ||
        !s->subpq.init(&s->subtitleq, kSubtitleRingSize, false) ||
        !s->sampq.init(&s->audioq, kSampleRingSize, true, kSampleWriterBatch)) {
        closePlayer(s);
        return nullptr;
    }
    // Pictures and sound are both played at the rate, so their clocks run at it like the master:
    // a picture clock at real-time speed would read behind between pictures and hold every
    // picture late at rates above 1.
    s->vidclk.init(s->videoq.serialPtr(), rate);
    s->audclk.init(s->audioq.serialPtr(), rate);
    s->extclk.init(nullptr, rate);
    s->eventLoopRunning = 1;
    try {
        s->readThread = std::thread(readThread, s);
        s->eventThread = std::thread(eventLoop, s);
    } catch (const std::system_error&) {
        closePlayer(s);
        return nullptr;
    }
    return s;
}

}  // namespace

VQPlayViewHandler* currentHandler() { return g_handler.load(); }

void logLine(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    av_vlog(nullptr, level, format, args);
    va_end(args);
}

bool isPlayableUrl(const char* url) {
    if (!url || !*url) return false;
    const char* p = url;
    while (*p && (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-' || *p == '.')) ++p;
    if (*p == ',' && !std::strncmp(url, "subfile,", 8)) return false;  // FFmpeg's option syntax
    if (*p != ':' || p == url) return true;                            // no scheme: a local path
    if (av_strncasecmp(url, "file:", 5) == 0) return true;
    return isAllowedNetworkUrl(url);
}

}  // namespace player

using namespace player;

VQPlayView::VQPlayView(const char* url) {
    if (url) {
        m_url = static_cast<char*>(av_malloc(std::strlen(url) + 1));
        if (m_url) std::strcpy(m_url, url);
    }
}

VQPlayView::~VQPlayView() {
    av_freep(&m_url);
    if (m_isOpen) stop();
    m_isOpen = false;
    m_state = nullptr;
    if (m_audioInit) dsound::QuitAudio();
}

void VQPlayView::setStartTime(int64_t seconds) {
    if (seconds > 0) g_startOffset = av_rescale_rnd(seconds, 1000000, 1, AV_ROUND_NEAR_INF);
}

bool VQPlayView::start(float rate) {
    useFFmpegLog();
    av_log(nullptr, AV_LOG_INFO, "av_version_info:%s\n", av_version_info());
    if (!m_url) {
        m_isOpen = m_state != nullptr;
        return m_isOpen;
    }
    if (m_isOpen) return true;  // already playing: one player state at a time
    if (!(rate > 0.0f) || rate > kMaxRate) rate = 1.0f;
    std::lock_guard<std::recursive_mutex> lock(g_playerMutex);
    avformat_network_init();
    if (!m_audioInit) m_audioInit = dsound::InitAudio();
    m_state = openPlayer(m_url, rate);
    m_isOpen = m_state != nullptr;
    if (!m_isOpen) avformat_network_deinit();
    return m_isOpen;
}

bool VQPlayView::startAt(int64_t seconds) {
    if (seconds > 0) g_startOffset = seconds * 1000000;
    return start(1.0f);
}

void VQPlayView::play() {
    if (!m_isOpen) {
        start(1.0f);
        return;
    }
    std::lock_guard<std::recursive_mutex> lock(g_playerMutex);
    postEvent(m_state, kEventTogglePause);
}

void VQPlayView::pause() {
    if (!m_isOpen) return;
    std::lock_guard<std::recursive_mutex> lock(g_playerMutex);
    postEvent(m_state, kEventTogglePause);
}

void VQPlayView::seekByFraction(double fraction) {
    if (!m_isOpen) return;
    std::lock_guard<std::recursive_mutex> lock(g_playerMutex);
    const int64_t duration = m_state->durationUs;
    if (duration == AV_NOPTS_VALUE || !(fraction >= 0.0 && fraction <= 1.0)) return;
    m_state->seekPosition = int64_t(double(duration) * fraction);
    postEvent(m_state, kEventSeek);
}

void VQPlayView::seek(int64_t seconds) {
    if (!m_isOpen) return;
    std::lock_guard<std::recursive_mutex> lock(g_playerMutex);
    m_state->seekPosition = av_rescale_rnd(seconds, 1000000, 1, AV_ROUND_NEAR_INF);
    postEvent(m_state, kEventSeek);
}

void VQPlayView::setPlayViewHandler(VQPlayViewHandler* handler) {
    std::lock_guard<std::recursive_mutex> lock(g_playerMutex);
    g_handler = handler;
}

void VQPlayView::setMute(int volume) {
    if (!m_isOpen) return;
    std::lock_guard<std::recursive_mutex> lock(g_playerMutex);
    m_state->volume = volume < 0 ? 0 : (volume > SDL_MIX_MAXVOLUME ? SDL_MIX_MAXVOLUME : volume);
}

void VQPlayView::stop() {
    if (!m_isOpen) return;
    {
        std::lock_guard<std::recursive_mutex> lock(g_playerMutex);
        closePlayer(m_state);
        avformat_network_deinit();
        g_startOffset = AV_NOPTS_VALUE;
    }
    m_state = nullptr;
    m_isOpen = false;
    writeFFmpegLogRepeats();
}

}  // namespace pbase
