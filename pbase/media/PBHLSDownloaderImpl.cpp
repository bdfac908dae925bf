#include "pbase/media/PBHLSDownloaderImpl.h"

#include "pbase/media/MediaUrl.h"

#include "pbase/PBLog.h"
#include "pbase/PBThread.h"
#include "pbase/media/FFmpegLog.h"
#include "pbase/media/HLSTimeline.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/opt.h>
}

#include <arpa/inet.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace pbase {

namespace {

// A network read that brings nothing for this long fails (microseconds).
const char kReadTimeoutUs[] = "30000000";
// What an HLS download may open: the playlist, its segments and keys over http(s), and the
// decryption wrapper around them.
const char kProtocols[] = "http,https,tls,tcp,crypto";

std::string withoutQuery(const char* url) { return mediaUrlForLog(url); }

}  // namespace

PBHLSDownloader* PBHLSDownloader::create(const char* sourceURL, const char* outputPath,
                                         PBHLSDownloaderHandler* handler) {
    return new (std::nothrow) PBHLSDownloaderImpl(sourceURL, outputPath, handler);
}

PBHLSDownloaderImpl::PBHLSDownloaderImpl(const char* sourceURL_, const char* outputPath_,
                                         PBHLSDownloaderHandler* handler_)
    : sourceURL(sourceURL_ ? strdup(sourceURL_) : nullptr),
      outputPath(outputPath_ ? strdup(outputPath_) : nullptr),
      handler(handler_) {
    worker = createThread(copyProc, this, "TNP_RECV_DATA");
}

PBHLSDownloaderImpl::~PBHLSDownloaderImpl() {
    // An owner that did not wait abandons the copy: end it promptly, then join.
    cancelRequested = true;
    delete worker;
    std::free(sourceURL);
    std::free(outputPath);
}

void PBHLSDownloaderImpl::start() {
    if (started) return;
    started = true;
    worker->start(false);
}

void PBHLSDownloaderImpl::cancel() { cancelRequested = true; }

int PBHLSDownloaderImpl::takeResult() {
    const int64_t bytes = bytesSinceTake.exchange(0);
    return bytes > INT_MAX ? INT_MAX : static_cast<int>(bytes);
}

bool PBHLSDownloaderImpl::wait() {
    if (!started) return false;
    worker->stop(-1);
    return !worker->isRunning();
}

bool PBHLSDownloaderImpl::copyProc(void* userData, uintptr_t) {
    static_cast<PBHLSDownloaderImpl*>(userData)->copy();
    return false;
}

int PBHLSDownloaderImpl::interrupted(void* opaque) {
    auto* self = static_cast<PBHLSDownloaderImpl*>(opaque);
    if (!self) return 1;
    self->countNetworkBytes();
    return self->cancelRequested.load() ? 1 : 0;
}

void PBHLSDownloaderImpl::countNetworkBytes() {
    int64_t added = 0;
    for (NetworkInput& in : networkInputs) {
        if (in.pb->bytes_read > in.counted) {
            added += in.pb->bytes_read - in.counted;
            in.counted = in.pb->bytes_read;
        }
    }
    if (added > 0) bytesSinceTake += added;
}

void PBHLSDownloaderImpl::forgetInput(AVIOContext* pb) {
    countNetworkBytes();
    for (auto it = networkInputs.begin(); it != networkInputs.end(); ++it) {
        if (it->pb == pb) {
            networkInputs.erase(it);
            return;
        }
    }
}

bool PBHLSDownloaderImpl::isAllowedURL(const char* url) { return isAllowedNetworkUrl(url); }

// Every URL the input opens (the playlist, each segment, each key, playlist reloads) comes here:
// the input is opened without kept connections, so no request goes past this.
int PBHLSDownloaderImpl::openChecked(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                                     AVDictionary** options) {
    auto* self = static_cast<PBHLSDownloaderImpl*>(s->opaque);
    // A connection passed in for reuse is replaced here: its bytes are counted up to now.
    if (self && *pb) self->forgetInput(*pb);
    if (*pb) {
        // It ends here, as it would when the default opener replaced it.
        s->io_close2(s, *pb);
        *pb = nullptr;
    }
    if (!self || !self->defaultOpen) return AVERROR(EPERM);
    AVDictionary* local = nullptr;
    AVDictionary** opts = options ? options : &local;
    av_dict_set(opts, "rw_timeout", kReadTimeoutUs, 0);
    EMediaOpenRefusal refusal = EMediaOpenRefusal::None;
    std::string target;
    int ret = openNetworkUrl(s, pb, url, flags, opts, self->defaultOpen, &refusal, &target);
    av_dict_free(&local);
    if (refusal == EMediaOpenRefusal::Address) {
        PB_LOG(6, 1, "HLS download: refused to open %s", withoutQuery(url).c_str());
    } else if (refusal == EMediaOpenRefusal::Redirect) {
        PB_LOG(6, 1, "HLS download: refused the redirect of %s to %s", withoutQuery(url).c_str(),
               withoutQuery(target.c_str()).c_str());
    }
    if (ret < 0) {
        // The playlist reader goes on with the next segment after one that cannot be opened
        // (refused, missing or broken off): the copy would miss a piece, so the download fails
        // at its end.
        if (!self->cancelRequested) self->inputFailure = ret;
        *pb = nullptr;
        return ret;
    }
    // Followed from here on until it is closed. The first playlist's connection is followed
    // once the input is open: FFmpeg closes that one itself, without the close callback.
    if (pb != &s->pb) {
        self->networkInputs.push_back({*pb, 0});
        self->countNetworkBytes();
    }
    return ret;
}

// Every connection the input opened through openChecked ends here.
int PBHLSDownloaderImpl::closeChecked(AVFormatContext* s, AVIOContext* pb) {
    auto* self = static_cast<PBHLSDownloaderImpl*>(s->opaque);
    if (self && pb) self->forgetInput(pb);
    // A segment whose transfer broke off (an error, a body shorter than announced) is skipped
    // by the playlist reader as well.
    if (self && pb && pb->error < 0 && pb->error != AVERROR_EOF && pb->error != AVERROR_EXIT && !self->cancelRequested)
        self->inputFailure = pb->error;
    return self && self->defaultClose ? self->defaultClose(s, pb) : avio_close(pb);
}

void PBHLSDownloaderImpl::progress(int percent) {
    if (handler) handler->onDownloadProgress(sourceURL, percent);
}

void PBHLSDownloaderImpl::state(int value) {
    if (handler) handler->onDownloadState(sourceURL, value);
}

void PBHLSDownloaderImpl::copy() {
    if (!sourceURL || !outputPath || !*sourceURL || !*outputPath) {
        state(-1);
        return;
    }
    std::string tempPath;
    int result = copyStreams(&tempPath);
    writeFFmpegLogRepeats();

    // The first playlist's connection is closed by avformat_close_input without the close
    // callback: nothing is followed from here on.
    if (input) countNetworkBytes();
    networkInputs.clear();
    skipWatch.stop();
    avformat_close_input(&input);
    if (output) {
        if (!(output->oformat->flags & AVFMT_NOFILE)) {
            const int closed = avio_closep(&output->pb);  // the last buffered bytes reach the disk here
            if (result == 0 && closed < 0) result = closed;
        }
        avformat_free_context(output);
        output = nullptr;
    }
    if (result == 0 && !cancelRequested && std::rename(tempPath.c_str(), outputPath) != 0) {
        result = AVERROR(errno);
    }
    if (result != 0 || cancelRequested) {
        if (!tempPath.empty()) unlink(tempPath.c_str());
    }
    if (cancelRequested) return;  // a cancelled download reports nothing
    if (result <= 0) state(result);
}

int PBHLSDownloaderImpl::copyStreams(std::string* tempPath) {
    static std::once_flag network;
    std::call_once(network, [] { avformat_network_init(); });
    useFFmpegLog();
    if (!isAllowedURL(sourceURL)) {
        PB_LOG(6, 1, "HLS download: refused to open %s", withoutQuery(sourceURL).c_str());
        return AVERROR(EPERM);
    }

    input = avformat_alloc_context();
    if (!input) return AVERROR(ENOMEM);
    input->interrupt_callback.callback = interrupted;
    input->interrupt_callback.opaque = this;
    input->opaque = this;
    skipWatch.watch(input);
    defaultOpen = input->io_open;
    input->io_open = openChecked;
    defaultClose = input->io_close2;
    input->io_close2 = closeChecked;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kProtocols, 0);
    setNetworkInputOptions(&options);
    int ret = avformat_open_input(&input, sourceURL, nullptr, &options);
    av_dict_free(&options);
    if (ret < 0) {
        skipWatch.stop();  // the input is freed
        return ret;
    }
    if (input->pb) networkInputs.push_back({input->pb, 0});
    countNetworkBytes();
    ret = avformat_find_stream_info(input, nullptr);
    if (ret < 0) return ret;
    const std::string shownURL = withoutQuery(sourceURL);
    av_dump_format(input, 0, shownURL.c_str(), 0);

    avformat_alloc_output_context2(&output, nullptr, nullptr, outputPath);
    if (!output) return AVERROR_UNKNOWN;
    // Formats that write their files themselves (numbered pictures) would bypass the temporary file.
    if (output->oformat->flags & AVFMT_NOFILE) return AVERROR_MUXER_NOT_FOUND;

    // Video and audio are copied; other streams (timed metadata) are left out.
    std::vector<int> outIndex(input->nb_streams, -1);
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* in = input->streams[i];
        const AVMediaType type = in->codecpar->codec_type;
        if (type != AVMEDIA_TYPE_VIDEO && type != AVMEDIA_TYPE_AUDIO) continue;
        if (type == AVMEDIA_TYPE_VIDEO) {
            videoStream = static_cast<int>(i);
        } else {
            audioStream = static_cast<int>(i);
        }
        AVStream* out = avformat_new_stream(output, nullptr);
        if (!out) return AVERROR_UNKNOWN;
        ret = avcodec_parameters_copy(out->codecpar, in->codecpar);
        if (ret < 0) {
            PB_LOG(6, 1, "HLS download: failed to copy the codec parameters of stream %u", i);
            return ret;
        }
        out->codecpar->codec_tag = 0;
        out->time_base = in->time_base;
        outIndex[i] = out->index;
    }
    av_dump_format(output, 0, outputPath, 1);

    // The file is written under a temporary name beside the target.
    const std::string target(outputPath);
    const size_t slash = target.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
    std::string pattern = dir + "/." + target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
    int fd = mkstemp(&pattern[0]);
    if (fd < 0) {
        ret = AVERROR(errno);
        PB_LOG(6, 1, "HLS download: could not open the output file %s", outputPath);
        return ret;
    }
    *tempPath = pattern;
    fchmod(fd, 0644);
    close(fd);
    ret = avio_open(&output->pb, ("file:" + pattern).c_str(), AVIO_FLAG_WRITE);
    if (ret < 0) {
        PB_LOG(6, 1, "HLS download: could not open the output file %s", outputPath);
        return ret;
    }

    // ADTS framing off the AAC audio: MP4 carries raw frames and the AudioSpecificConfig.
    struct Resources {
        AVBSFContext* filter = nullptr;
        AVPacket* packet = nullptr;
        ~Resources() {
            av_bsf_free(&filter);
            av_packet_free(&packet);
        }
    } res;
    if (audioStream >= 0 && input->streams[audioStream]->codecpar->codec_id == AV_CODEC_ID_AAC) {
        const AVBitStreamFilter* adtsToAsc = av_bsf_get_by_name("aac_adtstoasc");
        if (adtsToAsc && av_bsf_alloc(adtsToAsc, &res.filter) >= 0) {
            avcodec_parameters_copy(res.filter->par_in, input->streams[audioStream]->codecpar);
            res.filter->time_base_in = input->streams[audioStream]->time_base;
            if (av_bsf_init(res.filter) < 0) av_bsf_free(&res.filter);
        }
    }
    res.packet = av_packet_alloc();
    if (!res.packet) return AVERROR(ENOMEM);
    const int64_t totalMs =
        input->duration != AV_NOPTS_VALUE && input->duration > 0 ? input->duration * 1000 / AV_TIME_BASE : 0;

    ret = avformat_write_header(output, nullptr);
    if (ret < 0) {
        PB_LOG(6, 1, "HLS download: could not write the output file's header");
        return ret;
    }
    progress(0);
    int64_t lastPercent = 0;

    std::vector<HLSTimeline> timelines(input->nb_streams, HLSTimeline(AV_NOPTS_VALUE));
    AVPacket* packet = res.packet;
    int readResult = 0;
    while ((readResult = av_read_frame(input, packet)) >= 0) {
        countNetworkBytes();
        const int i = packet->stream_index;
        if (i < 0 || i >= static_cast<int>(outIndex.size()) || outIndex[i] < 0) {
            av_packet_unref(packet);
            continue;
        }
        if (i == audioStream && res.filter) {
            if (av_bsf_send_packet(res.filter, packet) < 0 || av_bsf_receive_packet(res.filter, packet) < 0) {
                av_packet_unref(packet);
                continue;
            }
        }
        AVStream* in = input->streams[i];
        AVStream* out = output->streams[outIndex[i]];
        const HLSTimeline::Out t = timelines[i].next(packet->pts, packet->dts, packet->duration);

        if (i == videoStream && totalMs > 0) {
            const int64_t start = in->start_time != AV_NOPTS_VALUE ? in->start_time : 0;
            const int64_t percent = av_rescale_q(t.position - start, in->time_base, AVRational{1, 1000}) * 100 / totalMs;
            if (percent > lastPercent) {
                lastPercent = percent;
                progress(percent > 99 ? 99 : static_cast<int>(percent));
            }
        }

        const auto rounding = static_cast<AVRounding>(AV_ROUND_NEAR_INF | AV_ROUND_PASS_MINMAX);
        packet->pts = av_rescale_q_rnd(t.pts, in->time_base, out->time_base, rounding);
        packet->dts = av_rescale_q_rnd(t.dts, in->time_base, out->time_base, rounding);
        packet->duration = av_rescale_q(packet->duration, in->time_base, out->time_base);
        packet->pos = -1;
        packet->stream_index = out->index;
        const int written = av_write_frame(output, packet);
        av_packet_unref(packet);
        if (written >= 0 && cancelRequested) break;  // a failed write only loses that packet
    }
    const int trailer = av_write_trailer(output);

    if (cancelRequested) return 1;
    if (readResult == AVERROR_EOF) {
        // The end of the input is a success only when nothing of it was skipped and the whole
        // file was written.
        if (inputFailure < 0) {
            PB_LOG(6, 1, "HLS download: a part of %s could not be read (%d)", shownURL.c_str(), inputFailure);
            return inputFailure;
        }
        if (skipWatch.skipped()) {
            // a piece the playlist reader turned down itself, without asking openChecked (such
            // as an address with its scheme in capitals, which FFmpeg cannot open)
            PB_LOG(6, 1, "HLS download: a part of %s was skipped (%s)", shownURL.c_str(), skipWatch.message().c_str());
            return AVERROR_INVALIDDATA;
        }
        if (trailer < 0) return trailer;
        if (output->pb && output->pb->error < 0) return output->pb->error;
        return 0;
    }
    // The input broke off in the middle: the copy is incomplete.
    return readResult < 0 ? readResult : AVERROR_UNKNOWN;
}

}  // namespace pbase
