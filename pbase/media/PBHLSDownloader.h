#pragma once
// Downloads of one media stream (in practice an HLS playlist of the cloud) into a local file,
// copying the streams without re-encoding.
//
//   PBHLSDownloader* d = PBHLSDownloader::create(url, "/home/me/Videos/clip.mp4", handler);
//   d->start();
//   ... handler->onDownloadProgress(url, 0..99) ... handler->onDownloadState(url, 0 or < 0) ...
//   d->cancel(); d->wait(); delete d;   // to abandon it; wait() alone after the state arrived
//
// Only https URLs, and http URLs of this machine (127.0.0.0/8, ::1, localhost), are opened;
// the playlist's segments and keys obey the same rule. Any other URL ends the download with
// onDownloadState(url, AVERROR(EPERM)) before anything is opened. A segment or key that cannot be
// read fails the download, also one the playlist reader turns down itself (an address with its
// scheme in capitals, which FFmpeg cannot open, ftp, an unknown scheme: AVERROR_INVALIDDATA). An
// open the server answers with an error of its own (5xx) is asked again twice, at once and after
// 1 s (pbase/media/MediaUrl.h), before it counts: a segment that comes on a later try is copied
// whole. The log (PBase.log, FFmpeg.log) names no address with its query.
// The container follows the output file's extension (".mp4"). The file is written under a
// temporary name in the same folder and renamed over outputPath only when the whole stream was
// copied; a failed or cancelled download removes the temporary file and leaves an older file at
// outputPath as it was. The output has one continuous timeline per stream starting at 0, also
// when the input's timestamps start again (a playlist discontinuity).
//
// Threads: create, start, wait and the destructor on the owner's thread; cancel and takeResult
// from any thread. The handler is called on the download's own worker thread.

namespace pbase {

// Implemented by the application; every call comes on the download's worker thread.
class PBHLSDownloaderHandler {
public:
    PBHLSDownloaderHandler() {}
    // Never called by the downloader.
    virtual void onDownloadReserved1(const char* url, int value) {
        (void)url;
        (void)value;
    }
    virtual void onDownloadReserved2(const char* url, int value) {
        (void)url;
        (void)value;
    }
    // 0 once the output is ready, then whenever the video has reached a higher percentage of the
    // duration; never above 99.
    virtual void onDownloadProgress(const char* url, int percent) = 0;
    // Once at the end: 0 when the stream was copied to its end and the file is in place; -1 when
    // the URL or the path is missing; otherwise FFmpeg's negative error code of the step that
    // failed. A cancelled download ends without this call.
    virtual void onDownloadState(const char* url, int state) = 0;
    virtual ~PBHLSDownloaderHandler() {}
};

class PBHLSDownloader {
public:
    // Copies both texts and prepares the worker thread; nothing runs until start. The handler is
    // not owned and may be null. The caller owns the result and deletes it.
    static PBHLSDownloader* create(const char* sourceURL, const char* outputPath, PBHLSDownloaderHandler* handler);

    // Starts the worker (once).
    virtual void start() = 0;
    // Asks the copy to stop, and returns at once: whatever network step the worker waits in (a
    // connect, a TLS handshake, a read, the question where a redirect leads, the pause before a
    // server is asked again) ends within a fraction of a second on the worker, which nothing
    // outlives; wait() then returns as soon.
    virtual void cancel() = 0;
    // Bytes received from the network (playlists, segments, keys) since the previous call,
    // counted as they arrive rather than when the demuxer hands out packets; at most INT_MAX.
    virtual int takeResult() = 0;
    // Waits without a time limit until the worker has ended.
    virtual bool wait() = 0;
    // Cancels a copy that still runs and waits for its worker.
    virtual ~PBHLSDownloader() {}
};

}  // namespace pbase
