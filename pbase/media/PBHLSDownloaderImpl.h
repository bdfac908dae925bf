#pragma once
// The downloader behind PBHLSDownloader::create: one worker thread runs the copy once.

#include "pbase/media/FFmpegLog.h"
#include "pbase/media/PBHLSDownloader.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVIOContext;
struct AVDictionary;

namespace pbase {

class PBThreadWindows;

class PBHLSDownloaderImpl : public PBHLSDownloader {
public:
    PBHLSDownloaderImpl(const char* sourceURL, const char* outputPath, PBHLSDownloaderHandler* handler);
    ~PBHLSDownloaderImpl() override;
    PBHLSDownloaderImpl(const PBHLSDownloaderImpl&) = delete;
    PBHLSDownloaderImpl& operator=(const PBHLSDownloaderImpl&) = delete;

    void start() override;
    void cancel() override;
    int takeResult() override;
    bool wait() override;

    // Whether a URL may be opened: https anywhere, http only on this machine. Segments opened
    // through the "crypto" wrapper ("crypto+https://...") are judged by the wrapped URL.
    static bool isAllowedURL(const char* url);

private:
    static bool copyProc(void* userData, uintptr_t word);
    static int interrupted(void* opaque);
    static int openChecked(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                           AVDictionary** options);
    static int closeChecked(AVFormatContext* s, AVIOContext* pb);
    void copy();
    int copyStreams(std::string* tempPath);  // 0 at the end of the input, 1 when stopped, else < 0
    // Worker: adds what the open network inputs received since the last count to the bytes
    // takeResult hands out. Runs from the interrupt callback, which FFmpeg calls before every
    // network read and every 100 ms while a read waits, and after every packet.
    void countNetworkBytes();
    // Worker: counts the rest of one input and stops following it.
    void forgetInput(AVIOContext* pb);
    void progress(int percent);
    void state(int value);

    char* sourceURL = nullptr;
    char* outputPath = nullptr;
    std::atomic<int64_t> bytesSinceTake{0};
    struct NetworkInput {
        AVIOContext* pb;
        int64_t counted;  // its bytes_read already added to bytesSinceTake
    };
    std::vector<NetworkInput> networkInputs;  // worker only: the inputs opened through openChecked
    PBThreadWindows* worker = nullptr;
    PBHLSDownloaderHandler* handler = nullptr;
    AVFormatContext* input = nullptr;
    AVFormatContext* output = nullptr;
    int videoStream = -1;
    int audioStream = -1;
    std::atomic<bool> cancelRequested{false};

    bool started = false;
    int (*defaultOpen)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) = nullptr;
    int (*defaultClose)(AVFormatContext*, AVIOContext*) = nullptr;
    int inputFailure = 0;  // worker only: the last failed open or read of the input, else 0
    // Worker: the input, for pieces the playlist reader skipped without a call of openChecked
    // (an address it cannot open itself) or after one.
    FFmpegInputWatch skipWatch;
};

}  // namespace pbase
