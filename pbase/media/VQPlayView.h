#pragma once
// The media player: plays one media file or network stream given by a URL (the cloud-storage
// recordings and alert clips). It opens no window: decoded pictures go, as planar YUV 4:2:0, to
// the process-wide VQPlayViewHandler; sound goes to the default audio device through SDL2.
//
// Only local files (plain paths or "file:" URLs), "https" URLs and "http" URLs of the loopback
// host are opened; any other URL, and any nested URL an input refers to that breaks the same
// rule, fails with onVideoPlayError(1). So does an HLS playlist whose segment or key cannot be
// read (missing, or an address the playlist reader cannot open, such as one with its scheme in
// capitals): the player stops there rather than playing on with a gap. An open the server answers
// with an error of its own (5xx) is asked again twice before it counts (pbase/media/MediaUrl.h).
//
// Threads: every VQPlayView operation runs on the application's GUI thread. One open player runs
// a "read thread", an "event_loop" thread, "audio thread", "video thread" and "subtitle thread"
// decoders and SDL's audio thread; stop() and destruction join all of them, promptly whatever
// network step the read thread waits in (a connect, a TLS handshake, a read, the question where a
// redirect leads, the pause before a server is asked again: each gives up when the player closes). Reports reach the
// handler on the read thread (opened, end, error), the event-loop thread (pictures, and the
// position for inputs without sound) and SDL's audio thread (the position); the handler hops to
// its own thread. One player plays at a time: the handler is process-wide.

#include <cstdint>

namespace pbase {

// Implemented by the application.
class VQPlayViewHandler {
public:
    VQPlayViewHandler() {}
    // The master clock and the input's duration, in milliseconds.
    virtual void onPlayPositionChanged(double positionMs, int64_t durationMs) = 0;
    // One picture, tightly packed: width x height bytes of Y, then U and V planes of
    // ((width + 1) / 2) x ((height + 1) / 2) bytes each. Valid only during the call.
    virtual void onVideoFrame(const uint8_t* yuv, int width, int height) = 0;
    // The input was probed (also when no stream could be opened); its duration in whole seconds.
    virtual void onVideoOpend(int durationSeconds) = 0;
    // The input was played to its end.
    virtual void onVideoPlayEnd() = 0;
    // 1: the input could not be opened, has neither sound nor pictures, or a piece of it was
    // refused or skipped (see above); 2: it ended more than 5 s before its declared duration. At
    // most one end or error report per played stretch.
    virtual void onVideoPlayError(int code) = 0;
    virtual ~VQPlayViewHandler() {}
};

namespace player {
struct PlayerState;
}

class VQPlayView {
public:
    explicit VQPlayView(const char* url);
    ~VQPlayView();
    VQPlayView(const VQPlayView&) = delete;
    VQPlayView& operator=(const VQPlayView&) = delete;

    // A positive offset is where the next opened player starts.
    void setStartTime(int64_t seconds);
    // The fastest playback rate (the speed menus go to 32X); a rate above it, or not above 0,
    // plays at 1.0.
    static constexpr float kMaxRate = 32.0f;
    // Opens the player at a playback rate (the speed of its master clock); true when open.
    bool start(float rate);
    bool startAt(int64_t seconds);
    // Both toggle the pause; play() on a closed player starts it at rate 1.0.
    void play();
    void pause();
    void seekByFraction(double fraction);
    void seek(int64_t seconds);
    // The handler of every report; closing a player clears it, so set it before each start.
    static void setPlayViewHandler(VQPlayViewHandler* handler);
    // Output volume on SDL's mixing scale, 0 (silent, the initial value) to 128 (unchanged).
    void setMute(int volume);
    void stop();
    bool isOpen() const { return m_isOpen; }

private:
    bool m_isOpen = false;
    char* m_url = nullptr;
    player::PlayerState* m_state = nullptr;
    bool m_audioInit = false;
};

}  // namespace pbase
