/*
 * Records one camera's video and audio frames into a file. Camera threads push padded copies of
 * frames into two locked queues with inputVideoFrame and inputAudioFrame. The recording thread
 * that start() launches runs run(): it waits for a key frame, opens a container with a copied
 * video stream and an AAC audio stream, then alternates video and audio packets, writing
 * everything into a ".part" file that is renamed into place only when complete. Video is copied
 * unchanged while each frame's size and codec match the first key frame; otherwise the Writer
 * decodes, scales and re-encodes (mode 1) until the camera returns to that format. The manager
 * keeps one reference-counted recorder per camera ID and replaces any earlier one on start.
 */
#include "pbase/media/PBMediaLocalRecord.h"

#include "pbase/PBAudioFrame.h"
#include "pbase/PBLog.h"
#include "pbase/PBThread.h"
#include "pbase/PBase.h"
#include "pbase/media/FFmpegLog.h"
#include "pbase/video/PBVideoFrame.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace pbase {

namespace {

// Output audio is mono at this rate; the encoder, the resampler target and the AAC time base all
// use it.
constexpr int kAudioRate = 16000;
// Caps the packets written in one pass of run(), so stop and failure are checked and the thread
// sleeps between bursts.
constexpr int kMaxPacketsPerPass = 64;
// AAC encodes fixed frames of this many samples; the FIFO hands samples to the encoder only in
// chunks of this size.
constexpr int kAudioFrameSamples = 1024;
// Worked: 1024 samples * 1000000 / 16000 Hz = 64000 µs, the step by which the audio clock advances
// for each encoded frame.
constexpr int64_t kAudioStepUs = int64_t(kAudioFrameSamples) * 1000000 / kAudioRate;  // 64000
// Time bases for av_rescale_q: packet times are carried in µs (audio) or ms (video and the
// re-encoder) before being moved into the stream's own time base.
const AVRational kMicroseconds{1, 1000000};
const AVRational kMilliseconds{1, 1000};

// The frame info's milliseconds field restarts every second; with its seconds it is a clock.
int64_t cameraTimeMs(uint32_t seconds, uint32_t milliseconds) { return int64_t(seconds) * 1000 + milliseconds; }

// Code 81 selects HEVC; every other value, zero included, is treated as H.264.
AVCodecID codecOf(uint16_t code) { return code == 81 ? AV_CODEC_ID_HEVC : AV_CODEC_ID_H264; }

// Gives the folder that startLocalRecord checks for write access: "a.mp4" gives ".", "/a.mp4"
// gives "/", "/data/x/a.mp4" gives "/data/x".
std::string folderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// One frame waiting for the recording thread: its payload in a padded FFmpeg buffer that a
// packet can take over without a copy.
struct PBMediaLocalRecord::Queued {
    // After nextVideoPacket hands the buffer to a packet it sets buf to null, so this unref then
    // does nothing.
    ~Queued() { av_buffer_unref(&buf); }
    AVBufferRef* buf = nullptr;
    int size = 0;
    int64_t timestampMs = 0;  // camera time: seconds and milliseconds of the frame info
    int width = 0;
    int height = 0;
    AVCodecID codec = AV_CODEC_ID_NONE;
    // Set from the frame's I-frame flag; openWhenKeyFrame opens the file only on such a frame, and
    // copied packets get AV_PKT_FLAG_KEY from it.
    bool key = false;

    // Returns null for null data, a size of zero or less, or a failed allocation, and the caller
    // then drops the frame. The padding is zeroed because FFmpeg decoders and bitstream filters
    // may read past the payload.
    static std::unique_ptr<Queued> copyOf(const uint8_t* data, int size) {
        if (!data || size <= 0) return nullptr;
        auto q = std::make_unique<Queued>();
        q->buf = av_buffer_alloc(size_t(size) + AV_INPUT_BUFFER_PADDING_SIZE);
        if (!q->buf) return nullptr;
        std::memcpy(q->buf->data, data, size_t(size));
        std::memset(q->buf->data + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        q->size = size;
        return q;
    }
};

// ---- the recording thread's state ----

struct PBMediaLocalRecord::Writer {
    // Holds the recorder to reach its queues, locks, options, handler and m_failed; it lives only
    // on the recording thread's stack inside run().
    explicit Writer(PBMediaLocalRecord& r) : rec(r) {}
    // Closing here means any way out of run() finalizes or removes the file; close() nulls what it
    // frees, so a second call finds nothing to do.
    ~Writer() { close(); }

    PBMediaLocalRecord& rec;

    // container and file
    AVFormatContext* oc = nullptr;
    // Custom AVIO context over `file`; it stays null for container formats flagged AVFMT_NOFILE.
    AVIOContext* io = nullptr;
    FILE* file = nullptr;
    // The temporary path written to until close() renames it to the final path.
    std::string partial;
    // The trailer is written only when the header went out, since av_write_trailer needs it.
    bool headerWritten = false;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;

    // what the recording is
    int recordWidth = 0;
    int recordHeight = 0;
    AVCodecID recordCodec = AV_CODEC_ID_NONE;
    // Time in ms of the last written video packet; writeVideo compares whole seconds against it to
    // report the duration once per second.
    int64_t lastReportedMs = 0;
    // close() keeps the file only when this is above zero.
    int64_t videoPacketsWritten = 0;

    // video clock
    int64_t stepSum = 0;
    // stepSum and stepCount gather only the regular camera steps (21 to 99 ms) that feed
    // meanVideoStepMs.
    int64_t stepCount = 0;
    // The output video clock in ms; videoTimestamp sets it to 0 on the first frame.
    int64_t videoTimeMs = -1;
    // Camera time of the last video frame; -1 until one is taken, and nextAudioPacket produces
    // nothing until then.
    int64_t lastVideoTs = -1;

    // re-encoding (mode 1)
    int mode = 0;
    AVCodecContext* decoder = nullptr;
    int decoderWidth = 0;
    int decoderHeight = 0;
    AVCodecID decoderCodec = AV_CODEC_ID_NONE;
    // Once the decoder has been sent its flush packet, no further frame is taken from the queue
    // until it and the encoder are empty.
    bool decoderDraining = false;
    bool encoderDraining = false;
    AVFrame* picture = nullptr;
    AVFrame* scaled = nullptr;
    SwsContext* scaler = nullptr;
    AVCodecContext* reencoder = nullptr;

    // audio
    AVCodecContext* audioDecoder = nullptr;
    AVFrame* audioDecoded = nullptr;
    AVFrame* audioOut = nullptr;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVCodecContext* audioEncoder = nullptr;
    // µs time of the last audio frame sent to the encoder; each new frame is stamped 64000 µs
    // later.
    int64_t audioTimeUs = -1;
    // Camera time of the last audio frame taken; -1 before the first, which then sets audioTimeUs
    // from the video line.
    int64_t lastAudioTs = -1;

    // Every failure path ends here: it logs the FFmpeg error text when a code is given and sets
    // m_failed, which ends run()'s loop. It returns void, so callers write `return fail(...),
    // false`.
    void fail(const char* what, int code = 0) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {0};
        if (code) av_strerror(code, text, sizeof text);
        PB_LOG(4, 8 | 16, "CameraID:%s local recording failed: %s %s", rec.m_cameraID.c_str(), what, text);
        rec.m_failed = true;
    }

    // ---- file output through our own I/O, so that every write can be observed ----

    static int writeFile(void* opaque, uint8_t* data, int size) {
        // Write callback of the AVIO context: returns the bytes written or a negative AVERROR
        // built from errno (EIO when errno is 0); afterWrite sees each chunk only after fwrite
        // stored all of it.
        auto* w = static_cast<Writer*>(opaque);
        if (size <= 0) return 0;
        if (std::fwrite(data, 1, size_t(size), w->file) != size_t(size)) return AVERROR(errno ? errno : EIO);
        if (w->rec.m_options.afterWrite) w->rec.m_options.afterWrite(size_t(size));
        return size;
    }

    // Seek callback: AVSEEK_SIZE is answered with the file length by seeking to the end and back
    // to the saved position; other requests seek with AVSEEK_FORCE masked out and return the new
    // position, which muxers use to patch earlier bytes.
    static int64_t seekFile(void* opaque, int64_t offset, int whence) {
        auto* w = static_cast<Writer*>(opaque);
        if (whence & AVSEEK_SIZE) {
            const long here = std::ftell(w->file);
            if (std::fseek(w->file, 0, SEEK_END) != 0) return AVERROR(errno);
            const long size = std::ftell(w->file);
            std::fseek(w->file, here, SEEK_SET);
            return size;
        }
        if (std::fseek(w->file, long(offset), whence & ~AVSEEK_FORCE) != 0) return AVERROR(errno);
        return std::ftell(w->file);
    }

    // ---- opening, with the key frame first in the queue ----

    bool parameterSets(const Queued& key, AVCodecParameters* par) {
        // Runs the key frame through the extract_extradata bitstream filter, which reports the
        // frame's parameter sets as AV_PKT_DATA_NEW_EXTRADATA side data; they are copied with
        // zeroed padding into the stream's extradata. False when the filter is missing or fails,
        // or the frame carries none, and openOutput then fails.
        const AVBitStreamFilter* filter = av_bsf_get_by_name("extract_extradata");
        AVBSFContext* bsf = nullptr;
        if (!filter || av_bsf_alloc(filter, &bsf) < 0) return false;
        bsf->par_in->codec_id = key.codec;
        bool found = false;
        AVPacket* pkt = av_packet_alloc();
        if (pkt && av_bsf_init(bsf) >= 0) {
            // A new reference, so the filter can consume the packet while the key frame keeps its
            // own buffer and stays queued to be written as the first packet.
            pkt->buf = av_buffer_ref(key.buf);
            pkt->data = key.buf->data;
            pkt->size = key.size;
            pkt->flags = AV_PKT_FLAG_KEY;
            if (pkt->buf && av_bsf_send_packet(bsf, pkt) >= 0 && av_bsf_receive_packet(bsf, pkt) >= 0) {
                size_t size = 0;
                const uint8_t* sets = av_packet_get_side_data(pkt, AV_PKT_DATA_NEW_EXTRADATA, &size);
                if (sets && size > 0) {
                    par->extradata = static_cast<uint8_t*>(av_mallocz(size + AV_INPUT_BUFFER_PADDING_SIZE));
                    if (par->extradata) {
                        std::memcpy(par->extradata, sets, size);
                        par->extradata_size = int(size);
                        found = true;
                    }
                }
            }
        }
        // Both are freed on every path, including the early failures where pkt or bsf stayed null.
        av_packet_free(&pkt);
        av_bsf_free(&bsf);
        return found;
    }

    // Mono 16 kHz planar-float AAC-LC at 32 kbit/s; with time base 1/16000 a pts counts samples.
    // Containers that want codec data in their header get the global-header flag.
    bool openAudioEncoder() {
        const AVCodec* aac = avcodec_find_encoder_by_name("aac");
        if (!aac) return false;
        audioEncoder = avcodec_alloc_context3(aac);
        if (!audioEncoder) return false;
        audioEncoder->sample_rate = kAudioRate;
        av_channel_layout_default(&audioEncoder->ch_layout, 1);
        audioEncoder->sample_fmt = AV_SAMPLE_FMT_FLTP;
        audioEncoder->time_base = AVRational{1, kAudioRate};
        audioEncoder->bit_rate = 32000;
        audioEncoder->profile = FF_PROFILE_AAC_LOW;
        if (oc->oformat->flags & AVFMT_GLOBALHEADER) audioEncoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        return avcodec_open2(audioEncoder, aac, nullptr) >= 0;
    }

    bool openOutput(const Queued& key) {
        useFFmpegLog();
        // The container is chosen from the file name's extension alone; startLocalRecord checked
        // it with av_guess_format beforehand.
        int r = avformat_alloc_output_context2(&oc, nullptr, nullptr, rec.m_filePath.c_str());
        if (r < 0 || !oc) return fail("no container for the file name", r), false;
        // The key frame fixes the recorded size and codec; later frames that differ are re-encoded
        // to match them.
        recordWidth = key.width;
        recordHeight = key.height;
        recordCodec = key.codec;

        videoStream = avformat_new_stream(oc, nullptr);
        if (!videoStream) return fail("video stream"), false;
        videoStream->id = int(oc->nb_streams) - 1;
        AVCodecParameters* vp = videoStream->codecpar;
        vp->codec_type = AVMEDIA_TYPE_VIDEO;
        vp->codec_id = recordCodec;
        vp->width = recordWidth;
        vp->height = recordHeight;
        vp->format = AV_PIX_FMT_YUV420P;
        // A request only: writeVideo rescales into videoStream->time_base as it stands after
        // avformat_write_header.
        videoStream->time_base = AVRational{1, 90000};
        if (!parameterSets(key, vp)) return fail("the key frame carries no parameter sets"), false;

        if (!openAudioEncoder()) return fail("AAC encoder"), false;
        audioStream = avformat_new_stream(oc, nullptr);
        if (!audioStream) return fail("audio stream"), false;
        audioStream->id = int(oc->nb_streams) - 1;
        audioStream->time_base = audioEncoder->time_base;
        if ((r = avcodec_parameters_from_context(audioStream->codecpar, audioEncoder)) < 0)
            return fail("audio parameters", r), false;

        // Formats that write a file go through writeFile and seekFile on the partial path, so
        // afterWrite observes every byte and the final path is untouched until close().
        if (!(oc->oformat->flags & AVFMT_NOFILE)) {
            partial = partialPath(rec.m_filePath);
            file = std::fopen(partial.c_str(), "wb");
            if (!file) return fail("cannot create the file", AVERROR(errno)), false;
            // 64 KiB buffer; once avio_alloc_context succeeds, the context owns it and close()
            // frees it through io->buffer, otherwise it is freed here.
            constexpr int kIoBuffer = 1 << 16;
            auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
            io = buffer ? avio_alloc_context(buffer, kIoBuffer, 1, this, nullptr, writeFile, seekFile) : nullptr;
            if (!io) {
                av_free(buffer);
                return fail("file output"), false;
            }
            oc->pb = io;
        }
        // Without listening the sound stream gets no packets: the video waits at most a
        // second for it in the muxer, not the default ten.
        oc->max_interleave_delta = 1000000;
        if ((r = avformat_write_header(oc, nullptr)) < 0) return fail("header", r), false;
        headerWritten = true;
        // Counters restart for this file and the handler hears a duration of 0 before any packet.
        lastReportedMs = 0;
        videoPacketsWritten = 0;
        if (rec.m_handler) rec.m_handler->onLocalRecordDurationChanged(rec.m_cameraID, 0);
        return true;
    }

    // Ends the file; true when it is complete and now stands at its path.
    bool close() {
        bool complete = false;
        // Each free function here nulls its pointer, so the order only matters for the container,
        // which is finalized before its I/O and file are released.
        freeVideoState();
        avcodec_free_context(&reencoder);
        av_frame_free(&audioDecoded);
        av_frame_free(&audioOut);
        swr_free(&resampler);
        if (fifo) av_audio_fifo_free(fifo);
        fifo = nullptr;
        avcodec_free_context(&audioDecoder);
        avcodec_free_context(&audioEncoder);
        if (oc) {
            if (headerWritten) {
                // The trailer is written only after a successful header; without one the file is
                // removed below.
                const int r = av_write_trailer(oc);
                // A file without a single picture would only replace an earlier recording with
                // nothing; it is dropped as when no key frame came.
                complete = r >= 0 && !rec.m_failed && videoPacketsWritten > 0;
                if (r < 0) fail("trailer", r);
            }
            if (io) {
                // Pushes the buffered bytes through writeFile; any failed write leaves io->error
                // negative, which marks the file incomplete.
                avio_flush(io);
                if (io->error < 0) complete = false;
                // io->buffer is freed rather than the pointer from openOutput, since the context
                // may have replaced its buffer.
                av_freep(&io->buffer);
                avio_context_free(&io);
            }
            avformat_free_context(oc);
            oc = nullptr;
        }
        if (file) {
            // A failed fclose can mean lost data, so the file is not kept.
            if (std::fclose(file) != 0) complete = false;
            file = nullptr;
            // Only a complete file replaces whatever stands at the final path; a failed rename
            // also counts as a failure and the partial file is removed.
            if (complete && std::rename(partial.c_str(), rec.m_filePath.c_str()) != 0) {
                fail("cannot rename the file into place", AVERROR(errno));
                complete = false;
            }
            if (!complete) std::remove(partial.c_str());
        }
        headerWritten = false;
        return complete;
    }

    // ---- video ----

    int64_t videoTimestamp(int64_t timestampMs) {
        // Builds the output clock from camera times: the first frame is 0, steps of 21 to 99 ms
        // are kept and averaged, and any other step (a gap, a duplicate, a jump back, which
        // becomes huge in unsigned arithmetic) advances by the mean instead. Example: camera 1000,
        // 1040, 1080, 5000 gives 0, 40, 80, 120.
        const uint64_t t = uint64_t(timestampMs);
        const int64_t previous = lastVideoTs;
        lastVideoTs = int64_t(t);
        if (previous == -1) {
            videoTimeMs = 0;
            return 0;
        }
        const uint64_t step = t - uint64_t(previous);
        if (step >= 21 && step <= 99) {
            stepSum += int64_t(step);
            stepCount += 1;
            videoTimeMs += int64_t(step);
        } else {
            videoTimeMs += meanVideoStepMs();
        }
        return videoTimeMs;
    }

    // The mean of the camera's regular steps so far; 50 ms before any.
    int64_t meanVideoStepMs() const { return (stepSum > 0 && stepCount > 0) ? stepSum / stepCount : 50; }

    // What the queue's head is, and the head itself when it was taken.
    struct Head {
        // False for an empty queue; size and codec are filled whether or not the head was taken,
        // so a caller can reopen codecs for the mismatching format.
        bool present = false;
        int width = 0;
        int height = 0;
        AVCodecID codec = AV_CODEC_ID_NONE;
        std::unique_ptr<Queued> taken;
    };

    // Looks at the queue's head and, when `mayTake` and it has this size and codec, takes it in
    // the same step: the camera thread may clear a backlog at any time, so what was looked at
    // must be what is taken.
    Head takeVideoHeadIf(bool mayTake, int width, int height, AVCodecID codec) {
        Head head;
        // Held across the look and the pop, so inputVideoFrame cannot clear the queue between
        // them.
        PBLockGuard lock(rec.m_videoLock);
        if (rec.m_videoQueue.empty()) return head;
        const Queued& front = *rec.m_videoQueue.front();
        head.present = true;
        head.width = front.width;
        head.height = front.height;
        head.codec = front.codec;
        // A head of another format stays queued; the caller drains or reopens and takes it on a
        // later call.
        if (mayTake && front.width == width && front.height == height && front.codec == codec) {
            head.taken = std::move(rec.m_videoQueue.front());
            rec.m_videoQueue.pop_front();
        }
        return head;
    }

    // Releases the decoding side only; the re-encoder is freed and reopened on its own by
    // openReencoder and close(). Resetting decoderDraining lets a new decoder take frames again.
    void freeVideoState() {
        avcodec_free_context(&decoder);
        av_frame_free(&picture);
        av_frame_free(&scaled);
        sws_freeContext(scaler);
        scaler = nullptr;
        decoderDraining = false;
    }

    // Opens a decoder for the incoming format and, when its size differs from the recorded one, a
    // YUV420P target frame of the recorded size for scaling. The stored decoder format is what
    // takeVideoHeadIf matches from then on. On failure the caller reports it through fail().
    bool openDecodeState(int width, int height, AVCodecID codec) {
        freeVideoState();
        const AVCodec* c = avcodec_find_decoder(codec);
        decoder = c ? avcodec_alloc_context3(c) : nullptr;
        if (!decoder) return false;
        decoder->width = width;
        decoder->height = height;
        // The decoder reports its own output format in each picture; encodePicture builds the
        // scaler from the picture's format, not from this.
        decoder->pix_fmt = AV_PIX_FMT_YUVJ420P;
        if (avcodec_open2(decoder, c, nullptr) < 0) return false;
        picture = av_frame_alloc();
        if (!picture) return false;
        if (width != recordWidth || height != recordHeight) {
            scaled = av_frame_alloc();
            if (!scaled) return false;
            scaled->format = AV_PIX_FMT_YUV420P;
            scaled->width = recordWidth;
            scaled->height = recordHeight;
            if (av_frame_get_buffer(scaled, 32) < 0) return false;
        }
        decoderWidth = width;
        decoderHeight = height;
        decoderCodec = codec;
        return true;
    }

    // No B-frames, so decode order equals display order and writeVideo can set dts equal to pts.
    // Millisecond time base matches the ms pts given by videoTimestamp; gop_size 50 caps the
    // distance between key pictures. Unknown private options are ignored since av_opt_set's result
    // is not checked.
    bool openReencoder() {
        avcodec_free_context(&reencoder);
        encoderDraining = false;
        const AVCodec* c = avcodec_find_encoder(recordCodec);
        reencoder = c ? avcodec_alloc_context3(c) : nullptr;
        if (!reencoder) return false;
        reencoder->width = recordWidth;
        reencoder->height = recordHeight;
        reencoder->pix_fmt = AV_PIX_FMT_YUV420P;
        reencoder->max_b_frames = 0;
        reencoder->has_b_frames = 0;
        reencoder->time_base = kMilliseconds;
        reencoder->gop_size = 50;
        av_opt_set(reencoder->priv_data, "preset", "veryfast", 0);
        av_opt_set(reencoder->priv_data, "tune", "zerolatency", 0);
        if (recordCodec == AV_CODEC_ID_HEVC) av_opt_set(reencoder->priv_data, "x265-params", "log-level=error", 0);
        return avcodec_open2(reencoder, c, nullptr) >= 0;
    }

    // Scales (when the size differs) and encodes one decoded picture; true with a packet.
    bool encodePicture(AVPacket* pkt) {
        // The scaler is created on the first scaled picture, from that picture's size and format.
        AVFrame* in = picture;
        if (scaled) {
            if (!scaler) {
                scaler = sws_getContext(picture->width, picture->height, AVPixelFormat(picture->format), recordWidth,
                                        recordHeight, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!scaler) return fail("scaler"), false;
            }
            if (av_frame_make_writable(scaled) < 0) return fail("scaled picture"), false;
            // sws_scale returns the height written; anything short of the full picture counts as a
            // failure.
            const int h = sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, scaled->data,
                                    scaled->linesize);
            if (h != scaled->height) return fail("short scaled picture"), false;
            av_frame_copy_props(scaled, picture);
            in = scaled;
        }
        // Cleared so the encoder picks picture types itself instead of copying the camera's.
        in->pict_type = AV_PICTURE_TYPE_NONE;
        int r = avcodec_send_frame(reencoder, in);
        // The decoded picture is released right after sending, so `picture` is empty for the next
        // avcodec_receive_frame.
        av_frame_unref(picture);
        if (r < 0) return fail("encode", r), false;
        r = avcodec_receive_packet(reencoder, pkt);
        // EAGAIN is not a failure: the encoder is holding pictures and will give a packet later.
        if (r == AVERROR(EAGAIN)) return false;
        if (r < 0) return fail("encode", r), false;
        return true;
    }

    bool nextReencodedPacket(AVPacket* pkt) {
        // While not draining, only a frame matching the decoder's format is taken; during draining
        // nothing is taken.
        Head next = takeVideoHeadIf(!decoderDraining, decoderWidth, decoderHeight, decoderCodec);
        if (!next.present) return false;
        const int w = next.width, h = next.height;
        const AVCodecID codec = next.codec;
        if (next.taken) {
            const std::unique_ptr<Queued>& head = next.taken;
            AVPacket* in = av_packet_alloc();
            if (!in) return fail("packet"), false;
            // The packet borrows the queued buffer without a reference; `head` keeps it alive
            // until avcodec_send_packet has copied it.
            in->data = head->buf->data;
            in->size = head->size;
            // Re-encoded pictures keep the same clock as copied ones: the pts set here reaches the
            // picture as best_effort_timestamp.
            in->pts = videoTimestamp(head->timestampMs);
            if (head->key) in->flags |= AV_PKT_FLAG_KEY;
            int r = avcodec_send_packet(decoder, in);
            av_packet_free(&in);
            // Corrupt data skips the frame instead of ending the recording.
            if (r < 0 && r != AVERROR_INVALIDDATA) return fail("decode", r), false;
            r = avcodec_receive_frame(decoder, picture);
            // No picture yet; run() keeps calling in mode 1 because such calls consume input
            // without producing output.
            if (r == AVERROR(EAGAIN) || r == AVERROR_INVALIDDATA) return false;
            if (r < 0) return fail("decode", r), false;
            picture->pts = picture->best_effort_timestamp;
            return encodePicture(pkt);
        }
        // The camera changed again: first what the decoder and the encoder still hold.
        if (!decoderDraining) {
            decoderDraining = true;
            avcodec_send_packet(decoder, nullptr);
        }
        int r = avcodec_receive_frame(decoder, picture);
        if (r >= 0) {
            picture->pts = picture->best_effort_timestamp;
            return encodePicture(pkt);
        }
        if (r != AVERROR_EOF) return fail("decode", r), false;
        if (!encoderDraining) {
            encoderDraining = true;
            avcodec_send_frame(reencoder, nullptr);
        }
        r = avcodec_receive_packet(reencoder, pkt);
        if (r >= 0) return true;
        if (r != AVERROR_EOF) return fail("encode", r), false;
        // Both are empty.
        if (w == recordWidth && h == recordHeight && codec == recordCodec) {
            freeVideoState();
            avcodec_free_context(&reencoder);
            mode = 0;
        } else if (!openDecodeState(w, h, codec) || !openReencoder()) {
            fail("re-encoder");
        }
        return false;
    }

    // The next packet to write with its pts in ms; false for none this time.
    bool nextVideoPacket(AVPacket* pkt) {
        // Mode 0 copies: a matching head's buffer moves into the packet without a copy; a
        // mismatching head switches to re-encoding and this call returns nothing.
        if (mode == 1) return nextReencodedPacket(pkt);
        Head next = takeVideoHeadIf(true, recordWidth, recordHeight, recordCodec);
        if (!next.present) return false;
        const int w = next.width, h = next.height;
        const AVCodecID codec = next.codec;
        if (next.taken) {
            const std::unique_ptr<Queued>& head = next.taken;
            pkt->buf = head->buf;  // taken over, no copy
            head->buf = nullptr;
            pkt->data = pkt->buf->data;
            pkt->size = head->size;
            if (head->key) pkt->flags |= AV_PKT_FLAG_KEY;
            // pts and dts are the clock in ms here; writeVideo converts them to the stream's time
            // base.
            pkt->pts = pkt->dts = videoTimestamp(head->timestampMs);
            return true;
        }
        PB_LOG(2, 16, "CameraID:%s recording re-encodes %dx%d to %dx%d", rec.m_cameraID.c_str(), w, h, recordWidth,
               recordHeight);
        if (openDecodeState(w, h, codec) && openReencoder())
            mode = 1;
        else
            fail("re-encoder");
        return false;
    }

    bool writeVideo(AVPacket* pkt) {
        const int64_t timeMs = pkt->pts;
        // The duration is reported when the whole second changes: from 980 ms to 1020 ms it
        // reports 1.
        if (timeMs / 1000 != lastReportedMs / 1000 && rec.m_handler)
            rec.m_handler->onLocalRecordDurationChanged(rec.m_cameraID, timeMs / 1000);
        lastReportedMs = timeMs;
        // ms to µs to stream time base: 1020 ms with 1/90000 gives 91800.
        pkt->pts = pkt->dts = av_rescale_q(timeMs * 1000, kMicroseconds, videoStream->time_base);
        // The muxer takes each picture's time on screen from the next one's time; the last one's
        // is this. Without it the last picture would end where it starts, outside the track's
        // edit list, and players (FFmpeg's among them, when a key picture precedes it) drop it.
        pkt->duration = av_rescale_q(meanVideoStepMs() * 1000, kMicroseconds, videoStream->time_base);
        pkt->stream_index = videoStream->index;
        const int r = av_interleaved_write_frame(oc, pkt);
        av_packet_unref(pkt);
        if (r < 0) return fail("write", r), false;
        // Counted only after a successful write; close() relies on it to keep the file.
        ++videoPacketsWritten;
        return true;
    }

    // ---- audio ----

    bool decodeAudio(const Queued& frame) {
        // Decodes one AAC frame; true only when it yields samples. Callers report failures, since
        // this does not call fail().
        AVPacket* in = av_packet_alloc();
        if (!in) return false;
        in->data = frame.buf->data;
        in->size = frame.size;
        int r = avcodec_send_packet(audioDecoder, in);
        av_packet_free(&in);
        if (r < 0) return false;
        r = avcodec_receive_frame(audioDecoder, audioDecoded);
        return r >= 0 && audioDecoded->nb_samples > 0;
    }

    // Converts whatever the decoder reports (layout, format, rate) to mono planar float at 16 kHz.
    // Re-created after gaps, and the FIFO is emptied with it so samples from before a gap are not
    // stamped with times after it.
    bool makeResampler() {
        swr_free(&resampler);
        AVChannelLayout mono;
        av_channel_layout_default(&mono, 1);
        int r = swr_alloc_set_opts2(&resampler, &mono, AV_SAMPLE_FMT_FLTP, kAudioRate, &audioDecoder->ch_layout,
                                    audioDecoder->sample_fmt, audioDecoder->sample_rate, 0, nullptr);
        if (r < 0 || swr_init(resampler) < 0) return false;
        if (fifo) av_audio_fifo_reset(fifo);
        return true;
    }

    // Pops under the lock; audio has no format check, since the resampler adapts to the decoder.
    std::unique_ptr<Queued> takeAudioHead() {
        PBLockGuard lock(rec.m_audioLock);
        if (rec.m_audioQueue.empty()) return nullptr;
        auto head = std::move(rec.m_audioQueue.front());
        rec.m_audioQueue.pop_front();
        return head;
    }

    // The next encoded audio packet with its pts in µs; false for none this time.
    bool nextAudioPacket(AVPacket* pkt) {
        if (lastVideoTs == -1) return false;  // the audio is placed on the video's time line
        // The AAC decoder is created on first need, once video has started.
        if (!audioDecoder) {
            const AVCodec* c = avcodec_find_decoder(AV_CODEC_ID_AAC);
            audioDecoder = c ? avcodec_alloc_context3(c) : nullptr;
            audioDecoded = av_frame_alloc();
            if (!audioDecoder || !audioDecoded || avcodec_open2(audioDecoder, c, nullptr) < 0)
                return fail("AAC decoder"), false;
        }
        // The first time, the queue's head is decoded without removing it, only to learn its rate
        // and layout for the resampler; flushing the decoder afterwards lets the same frame decode
        // again when it is taken below.
        if (!resampler) {
            {
                PBLockGuard lock(rec.m_audioLock);
                if (rec.m_audioQueue.empty()) return false;
                if (!decodeAudio(*rec.m_audioQueue.front())) return fail("audio decode"), false;
            }
            av_frame_unref(audioDecoded);
            avcodec_flush_buffers(audioDecoder);
            // Starts with room for 4096 samples; av_audio_fifo_write enlarges it when needed.
            fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 1, kAudioFrameSamples * 4);
            audioOut = av_frame_alloc();
            if (!fifo || !audioOut || !makeResampler()) return fail("resampler"), false;
            audioOut->format = AV_SAMPLE_FMT_FLTP;
            audioOut->sample_rate = kAudioRate;
            av_channel_layout_default(&audioOut->ch_layout, 1);
            audioOut->nb_samples = kAudioFrameSamples;
            if (av_frame_get_buffer(audioOut, 0) < 0) return fail("resampled frame"), false;
        }
        for (;;) {
            // With 1024 or more samples buffered, one AAC frame is sent, stamped 64000 µs after
            // the previous: audioTimeUs 0 gives 64000 µs, which is 1024 in 1/16000.
            if (av_audio_fifo_size(fifo) >= kAudioFrameSamples) {
                if (av_frame_make_writable(audioOut) < 0) return fail("resampled frame"), false;
                if (av_audio_fifo_read(fifo, reinterpret_cast<void**>(audioOut->data), kAudioFrameSamples) <
                    kAudioFrameSamples)
                    return fail("resample"), false;
                audioOut->pts = av_rescale_q(audioTimeUs + kAudioStepUs, kMicroseconds, audioEncoder->time_base);
                audioTimeUs += kAudioStepUs;
                int r = avcodec_send_frame(audioEncoder, audioOut);
                if (r < 0) return fail("audio encode", r), false;
                r = avcodec_receive_packet(audioEncoder, pkt);
                // The encoder needs more frames before its first packet; the loop feeds it more
                // from the queue.
                if (r == AVERROR(EAGAIN)) continue;
                if (r < 0) return fail("audio encode", r), false;
                // Back to µs, which writeAudio expects.
                av_packet_rescale_ts(pkt, audioEncoder->time_base, kMicroseconds);
                return true;
            }
            auto head = takeAudioHead();
            if (!head) return false;
            const int64_t t = head->timestampMs;
            // Maps audio camera time onto the video clock using the offset of the latest video
            // frame. Example: lastVideoTs 5000, videoTimeMs 120, audio t 5010 gives (120 - 5000 +
            // 5010) * 1000 = 130000 µs.
            const int64_t onVideoLine = (videoTimeMs - lastVideoTs + t) * 1000;
            if (lastAudioTs == -1) {
                audioTimeUs = onVideoLine;
            } else if (uint64_t(t - lastAudioTs) > 999) {
                // A gap or a jump back: start again from the video's time line, never backwards.
                if (!makeResampler()) return fail("resampler"), false;
                if (audioTimeUs >= onVideoLine)
                    audioTimeUs += kAudioStepUs;
                else
                    audioTimeUs = onVideoLine;
            }
            lastAudioTs = t;
            if (!decodeAudio(*head)) return fail("audio decode"), false;
            // Upper bound of output samples for this input, so swr_convert has room for everything
            // plus what it held back.
            const int room = swr_get_out_samples(resampler, audioDecoded->nb_samples);
            if (room <= 0) return fail("resample"), false;
            std::vector<float> out(static_cast<size_t>(room));
            uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(out.data())};
            const int got = swr_convert(resampler, planes, room, const_cast<const uint8_t**>(audioDecoded->extended_data),
                                        audioDecoded->nb_samples);
            av_frame_unref(audioDecoded);
            if (got < 0) return fail("resample"), false;
            if (got > 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(planes), got) < got)
                return fail("resample"), false;
        }
    }

    bool writeAudio(AVPacket* pkt) {
        bool ok = true;
        // Packets at or before time zero are dropped without being written; they do not count as a
        // failure.
        if (pkt->pts > 0) {
            pkt->pts = pkt->dts = av_rescale_q(pkt->pts, kMicroseconds, audioStream->time_base);
            pkt->duration = av_rescale_q(pkt->duration, kMicroseconds, audioStream->time_base);
            pkt->stream_index = audioStream->index;
            const int r = av_interleaved_write_frame(oc, pkt);
            if (r < 0) ok = false, fail("write", r);
        }
        av_packet_unref(pkt);
        return ok;
    }

    // Opens the output once a key frame heads the queue; false while none has come.
    bool openWhenKeyFrame() {
        // Runs under the video lock: non-key heads are discarded until a key frame heads the
        // queue, and the output is opened from it while it stays queued to be written first. If
        // openOutput fails, m_failed is set and run() ends.
        PBLockGuard lock(rec.m_videoLock);
        // A stop ends the search without waiting for the queue to empty.
        while (!rec.m_videoQueue.empty() && !rec.m_stopRequested) {
            if (!rec.m_videoQueue.front()->key) {
                rec.m_videoQueue.pop_front();
                continue;
            }
            return openOutput(*rec.m_videoQueue.front());
        }
        return false;
    }
};

// ---- recorder ----

PBMediaLocalRecord::PBMediaLocalRecord(const std::string& cameraID, const char* filePath,
                                       PBaseLocalRecodeHandler* handler, const LocalRecordOptions& options)
    : m_cameraID(cameraID), m_filePath(filePath ? filePath : ""), m_handler(handler), m_options(options) {}

// A thread still present is stopped and waited for before the members it uses go away.
PBMediaLocalRecord::~PBMediaLocalRecord() {
    if (m_thread) {
        m_stopRequested = true;
        m_thread->stop(-1);
        delete m_thread;
    }
}

void PBMediaLocalRecord::release() {
    // fetch_sub returns the count before the decrement, so the call that takes it from 1 deletes
    // the recorder.
    if (m_refs.fetch_sub(1) <= 1) delete this;
}

// Example: "/data/cam.mp4" is written as "/data/cam.mp4.part" until close() renames it.
std::string PBMediaLocalRecord::partialPath(const std::string& path) { return path + ".part"; }

bool PBMediaLocalRecord::start() {
    // Flags from an earlier run are cleared before the thread reads them.
    m_stopRequested = false;
    m_failed = false;
    // The thread is created once and reused by later starts; when it is already running, start
    // returns true without restarting it.
    if (!m_thread)
        m_thread = createThread(
            [this](void*, uintptr_t) {
                run();
                return false;
            },
            nullptr, "thread_MediaLocalRecord");
    if (!m_thread->isRunning() && !m_thread->start(false)) {
        // Marks the recorder as stopped when the thread cannot start, so nothing waits on it.
        m_stopRequested = true;
        return false;
    }
    return true;
}

bool PBMediaLocalRecord::stop() {
    // The flag ends run()'s loop; the thread is waited for, so m_saved already holds run()'s
    // verdict.
    m_stopRequested = true;
    if (m_thread) m_thread->stop(-1);
    return m_saved.load();
}

void PBMediaLocalRecord::inputVideoFrame(const PBVideoFrame* frame) {
    // After a failure frames are ignored; run() has cleared the queues.
    if (!frame || m_failed) return;
    PBLockGuard lock(m_videoLock);
    if (m_waitKeyFrame && !frame->isIFrame) {
        ++m_dropped;
        return;
    }
    // Overflow: the whole backlog and this frame are counted as dropped and recording waits for a
    // key frame. Example: with maxVideoFrames 100 and 100 queued, a non-key frame adds 101 to
    // m_dropped; a key frame is still queued.
    if (m_videoQueue.size() >= m_options.maxVideoFrames) {
        // The file cannot keep up: the backlog goes and the file resumes at the next key frame.
        m_dropped += m_videoQueue.size() + 1;
        m_videoQueue.clear();
        m_waitKeyFrame = true;
        PB_LOG(3, 16, "CameraID:%s recording fell behind, frames dropped up to the next key frame",
               m_cameraID.c_str());
        if (!frame->isIFrame) return;
    }
    auto q = Queued::copyOf(frame->videoData, frame->dataSize);
    if (!q) return;
    // Reached while waiting only with a key frame, which ends the wait.
    m_waitKeyFrame = false;
    q->timestampMs = cameraTimeMs(frame->timestamp, frame->timestamp_ms);
    q->width = frame->width;
    q->height = frame->height;
    q->codec = codecOf(frame->codec);
    q->key = frame->isIFrame;
    m_videoQueue.push_back(std::move(q));
}

void PBMediaLocalRecord::inputAudioFrame(const PBAudioFrame* frame) {
    if (!frame || m_failed) return;
    // The copy is made before the lock, so the recording thread is held up only for the push.
    auto q = Queued::copyOf(frame->data, frame->dataSize);
    if (!q) return;
    q->timestampMs = cameraTimeMs(frame->timestamp, frame->timestamp_ms);
    PBLockGuard lock(m_audioLock);
    // A full audio queue drops its oldest frame to make room.
    if (m_audioQueue.size() >= m_options.maxAudioFrames) {
        m_audioQueue.pop_front();
        ++m_dropped;
    }
    m_audioQueue.push_back(std::move(q));
}

// Both counts are read under the queue's lock.
size_t PBMediaLocalRecord::queuedVideoFrames() {
    PBLockGuard lock(m_videoLock);
    return m_videoQueue.size();
}

size_t PBMediaLocalRecord::queuedAudioFrames() {
    PBLockGuard lock(m_audioLock);
    return m_audioQueue.size();
}

void PBMediaLocalRecord::run() {
    // Cleared first, so a stop that races a failed start does not report an earlier run's file.
    m_saved = false;
    Writer w(*this);
    AVPacket* pkt = av_packet_alloc();
    if (!pkt) m_failed = true;
    while (!m_stopRequested && !m_failed) {
        // Until a key frame opens the output the thread polls every 10 ms.
        if (!w.oc && !w.openWhenKeyFrame()) {
            if (!m_failed) sleepMs(10);
            continue;
        }
        // What has queued up since the last pass is written now, so that a thread that slept
        // longer than a frame's time does not fall behind the camera.
        for (int i = 0; i < kMaxPacketsPerPass && !m_failed && !m_stopRequested; ++i) {
            bool wrote = false;
            if (w.nextVideoPacket(pkt)) wrote = w.writeVideo(pkt);
            // Audio is tried even when no video packet came, and either write counts as progress.
            if (!m_failed && w.nextAudioPacket(pkt)) wrote = w.writeAudio(pkt) || wrote;
            // Clears anything a next*Packet call left in the packet without writing it.
            av_packet_unref(pkt);
            // In copy mode an empty pass ends the burst; in mode 1 the loop continues, since
            // decoding and draining use up calls without output.
            if (!wrote && w.mode == 0) break;
        }
        if (m_failed) break;
        sleepMs(10);
    }
    av_packet_free(&pkt);
    // The file is finalized on stop and on failure alike; it is kept only when complete and
    // nothing failed.
    const bool complete = w.close();
    m_saved = complete && !m_failed;
    // After a failure both queues are emptied and the handler is told once.
    if (m_failed) {
        // Nothing more is kept once the recording has failed.
        {
            PBLockGuard lock(m_videoLock);
            m_videoQueue.clear();
        }
        {
            PBLockGuard lock(m_audioLock);
            m_audioQueue.clear();
        }
        if (m_handler) m_handler->onLocalRecordError(m_cameraID);
    }
}

// ---- manager ----

PBMediaLocalRecordManager* PBMediaLocalRecordManager::getInstance() {
    // Created on the first call and not destroyed; function-local static initialization is
    // thread-safe in C++11.
    static PBMediaLocalRecordManagerImpl* instance = new PBMediaLocalRecordManagerImpl();
    return instance;
}

PBMediaLocalRecordManagerImpl::PBMediaLocalRecordManagerImpl(const LocalRecordOptions& options) : m_options(options) {}

// Every recorder still running is stopped, which finalizes its file, and released under the
// manager's lock.
PBMediaLocalRecordManagerImpl::~PBMediaLocalRecordManagerImpl() {
    PBLockGuard lock(m_lock);
    for (auto& entry : m_recorders) {
        entry.second->stop();
        entry.second->release();
    }
    m_recorders.clear();
}

// An existing recorder for this camera is stopped and dropped first, even when the new request
// then fails its checks. The container and folder checks refuse up front what would otherwise fail
// only at the first key frame.
bool PBMediaLocalRecordManagerImpl::startLocalRecord(const std::string& cameraID, const char* filePath,
                                                     PBaseLocalRecodeHandler* handler) {
    PBLockGuard lock(m_lock);
    auto it = m_recorders.find(cameraID);
    if (it != m_recorders.end()) {
        it->second->stop();
        it->second->release();
        m_recorders.erase(it);
    }
    if (cameraID.empty() || !filePath || !*filePath) return false;
    // What would only fail once the first key frame came is refused now.
    if (!av_guess_format(nullptr, filePath, nullptr)) {
        PB_LOG(3, 1, "CameraID:%s no container for %s", cameraID.c_str(), filePath);
        return false;
    }
    if (access(folderOf(filePath).c_str(), W_OK | X_OK) != 0) {
        PB_LOG(3, 1, "CameraID:%s cannot write into the folder of %s", cameraID.c_str(), filePath);
        return false;
    }
    auto* recorder = new PBMediaLocalRecord(cameraID, filePath, handler, m_options);
    if (!recorder->start()) {
        recorder->release();
        return false;
    }
    m_recorders.emplace(cameraID, recorder);
    return true;
}

// Returns whether the file was saved; false also when the camera has no recorder.
bool PBMediaLocalRecordManagerImpl::stopLocalRecord(const std::string& cameraID) {
    PBLockGuard lock(m_lock);
    auto it = m_recorders.find(cameraID);
    if (it == m_recorders.end()) return false;
    const bool saved = it->second->stop();
    it->second->release();
    m_recorders.erase(it);
    return saved;
}

// The extra reference lets input calls use the recorder after the manager's lock is released, even
// if stopLocalRecord removes it meanwhile; each caller must release it.
PBMediaLocalRecord* PBMediaLocalRecordManagerImpl::acquire(const std::string& cameraID) {
    PBLockGuard lock(m_lock);
    auto it = m_recorders.find(cameraID);
    if (it == m_recorders.end()) return nullptr;
    it->second->addRef();
    return it->second;
}

// Frames for a camera without a recorder are ignored.
void PBMediaLocalRecordManagerImpl::inputVideoFrame(const std::string& cameraID, PBVideoFrame* frame) {
    if (PBMediaLocalRecord* r = acquire(cameraID)) {
        r->inputVideoFrame(frame);
        r->release();
    }
}

void PBMediaLocalRecordManagerImpl::inputAudioFrame(const std::string& cameraID, PBAudioFrame* frame) {
    if (PBMediaLocalRecord* r = acquire(cameraID)) {
        r->inputAudioFrame(frame);
        r->release();
    }
}

}  // namespace pbase
