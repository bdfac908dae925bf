// Decoder threads, sound output and picture timing of the media player.
#include "pbase/media/PlayerDiagnostics.h"
#include "pbase/media/PlayerState.h"
#include "pbase/media/VQPlayView.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
}

#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pbase {
namespace player {

namespace {

// The probes are held atomically so that setSyncProbe and setDecodeProbe may run on any thread
// while display (event-loop thread) and videoThread (video thread) load them afresh on each use.
std::atomic<SyncProbe> g_syncProbe{nullptr};
std::atomic<DecodeProbe> g_decodeProbe{nullptr};

// Each decoder thread calls this first, so its name shows in debuggers and thread lists.
void nameThread(const char* name) { pthread_setname_np(pthread_self(), name); }


// The input's duration for the position reports (0 while unknown).
int64_t durationMs(PlayerState* s) {
    // Microseconds become milliseconds by integer division, e.g. 90,500,000 us gives 90500 ms; an
    // unknown duration reports 0.
    const int64_t us = s->durationUs;
    return us == AV_NOPTS_VALUE ? 0 : us / 1000;
}

// One packet is allocated here and reused for every read in decodeFrame. packetSerial -1 marks
// that no packet has been taken yet: when the first packet's serial differs from it, decodeFrame
// flushes and resets the per-serial state before decoding. startPts stays unknown unless
// openStream sets it, and finished 0 means decoderFinished holds only once an end of stream has
// been reached for the queue's serial.
void decoderInit(Decoder* d, AVCodecContext* avctx, PacketQueue* queue) {
    d->packet = av_packet_alloc();
    d->avctx = avctx;
    d->queue = queue;
    d->startPts = AV_NOPTS_VALUE;
    d->packetSerial = -1;
    d->finished = 0;
    d->packetPending = false;
}

// closeStream joins the decoder's thread before calling this, since that thread uses the packet
// and both contexts; firstPictureCtx may still be null, which avcodec_free_context accepts.
void decoderDestroy(Decoder* d) {
    av_packet_free(&d->packet);
    avcodec_free_context(&d->avctx);
    avcodec_free_context(&d->firstPictureCtx);
}

// The decoder's threads hold pictures back until each has a packet (FFmpeg's frame threads).
bool holdsPicturesBack(const AVCodecContext* c) {
    // With frame threads, a decoder gives its first picture only after several packets have been
    // sent, so decodeFrame decodes each serial's first key packet once more on a single-threaded
    // decoder to show a picture at once.
    return c->codec_type == AVMEDIA_TYPE_VIDEO && (c->active_thread_type & FF_THREAD_FRAME) && c->thread_count > 1;
}

// The packet (a key one) decoded on its own decoder, to the end: its picture in frame (1), or 0.
int decodeFirstPicture(Decoder* d, const AVCodecParameters* params, AVFrame* frame) {
    // The side decoder is made lazily and kept for later serials. It uses the stream's parameters
    // and packet time base but a single thread, so a packet yields its picture without delay. If
    // making or opening it fails, 0 is returned and the next serial tries again.
    if (!d->firstPictureCtx) {
        const AVCodec* codec = avcodec_find_decoder(d->avctx->codec_id);
        AVCodecContext* c = codec ? avcodec_alloc_context3(nullptr) : nullptr;
        if (!c) return 0;
        const bool made = avcodec_parameters_to_context(c, params) >= 0;
        c->pkt_timebase = d->avctx->pkt_timebase;
        c->thread_count = 1;
        if (!made || avcodec_open2(c, codec, nullptr) < 0) {
            avcodec_free_context(&c);
            return 0;
        }
        d->firstPictureCtx = c;
    }
    AVCodecContext* c = d->firstPictureCtx;
    int got = 0;
    // Sending the packet and then the end marker drains the decoder, so the key picture comes out
    // in this call rather than waiting for later packets. d->packet is not released: the caller
    // keeps it pending for the main decoder.
    if (avcodec_send_packet(c, d->packet) >= 0 && avcodec_send_packet(c, nullptr) >= 0) {
        got = avcodec_receive_frame(c, frame) >= 0 ? 1 : 0;
        // The same timestamp rule as decodeFrame's video branch, so that videoThread can compare
        // this picture with the frame threads' copy of it.
        if (got) frame->pts = frame->best_effort_timestamp;
        if (AVFrame* rest = av_frame_alloc()) {  // a key packet gives one picture; any more go
            while (avcodec_receive_frame(c, rest) >= 0) av_frame_unref(rest);
            av_frame_free(&rest);
        }
    }
    // After draining, a decoder takes no new packets until it is flushed; flushing also clears the
    // references of this serial.
    avcodec_flush_buffers(c);  // ready for the next serial's key packet
    return got;
}

// Key pictures only while the pace asks for it. Every picture is decoded again from a key packet
// on (or the end of the stream), so that no picture is decoded against references that were
// skipped; a stream whose key pictures the decoder does not know (no picture for many packets)
// is decoded whole at once.
void chooseSkipFrame(Decoder* d) {
    // packetsSincePicture is reset by videoThread on every picture and by decodeFrame on every
    // serial change, so it counts packets, end markers excluded, that gave no picture.
    AVCodecContext* c = d->avctx;
    const AVPacket* packet = d->packet;
    if (d->pace.keyOnly()) {
        c->skip_frame = AVDISCARD_NONKEY;
        // Past kKeyOnlyMaxPackets packets without a picture, the decoder evidently recognises no
        // key pictures in this stream, so the pace is told never to ask for key-only again and
        // every picture is decoded.
        if (packet->data && ++d->packetsSincePicture > kKeyOnlyMaxPackets) {
            d->pace.ruleOutKeyOnly();
            c->skip_frame = AVDISCARD_DEFAULT;
        }
    } else if (c->skip_frame != AVDISCARD_DEFAULT && (!packet->data || (packet->flags & AV_PKT_FLAG_KEY))) {
        c->skip_frame = AVDISCARD_DEFAULT;
    }
}

// One decoded frame (1), a finished decoder (0) or an aborted queue (-1).
int decodeFrame(PlayerState* s, Decoder* d, AVFrame* frame, AVSubtitle* sub) {
    // ret starts at EAGAIN because subtitles never receive here; the do-while below then exits at
    // once and a packet is fetched. lastWasFirstPicture is cleared so that it describes only the
    // picture this call returns.
    int ret = AVERROR(EAGAIN);
    d->lastWasFirstPicture = false;
    for (;;) {
        // Output is taken from the decoder only while its packets belong to the queue's current
        // serial; otherwise any buffered pictures belong to a stretch before a seek, and the code
        // goes on to fetch packets, which resets the decoder on the serial change.
        if (d->queue->serial() == d->packetSerial) {
            do {
                if (d->queue->aborted()) return -1;
                switch (d->avctx->codec_type) {
                case AVMEDIA_TYPE_VIDEO:
                    ret = avcodec_receive_frame(d->avctx, frame);
                    if (ret >= 0) frame->pts = frame->best_effort_timestamp;
                    break;
                case AVMEDIA_TYPE_AUDIO:
                    ret = avcodec_receive_frame(d->avctx, frame);
                    if (ret >= 0) {
                        // Audio times are rescaled to 1/sample_rate. A frame without a time
                        // continues from the end of the previous one: at 48000 Hz, a frame at
                        // 96000 with 1024 samples sets nextPts to 97024, which the next untimed
                        // frame then takes.
                        const AVRational tb{1, frame->sample_rate};
                        if (frame->pts != AV_NOPTS_VALUE)
                            frame->pts = av_rescale_q(frame->pts, d->avctx->pkt_timebase, tb);
                        else if (d->nextPts != AV_NOPTS_VALUE)
                            frame->pts = av_rescale_q(d->nextPts, d->nextPtsTb, tb);
                        if (frame->pts != AV_NOPTS_VALUE) {
                            d->nextPts = frame->pts + frame->nb_samples;
                            d->nextPtsTb = tb;
                        }
                    }
                    break;
                default:
                    break;  // subtitles: ret carries the last decode's outcome
                }
                // Recording the serial as finished lets decoderFinished report the end for this
                // stretch; the flush makes the decoder accept packets again should a seek follow.
                if (ret == AVERROR_EOF) {
                    d->finished = d->packetSerial;
                    avcodec_flush_buffers(d->avctx);
                    return 0;
                }
                // Errors other than EAGAIN and EOF retry the receive; only EAGAIN leaves the loop
                // to feed a packet.
                if (ret >= 0) return 1;
            } while (ret != AVERROR(EAGAIN));
        }

        for (;;) {
            // the read thread sleeps until a queue runs low (empty included)
            if (d->queue->count() <= kReaderLowWaterPackets) wakeReader(s);
            // A pending packet is one kept from an earlier pass: the key packet after
            // decodeFirstPicture, a packet refused with EAGAIN, or a subtitle end marker to send
            // again.
            if (d->packetPending) {
                d->packetPending = false;
            } else {
                const int oldSerial = d->packetSerial;
                bool isFlush = false;
                const double waitStart = nowSeconds();
                // The time spent blocked on the queue goes into waitSeconds, which videoThread
                // subtracts from a picture's work time so that an empty queue does not read as
                // slow decoding.
                if (d->queue->get(d->packet, &isFlush, &d->packetSerial) < 0) return -1;
                d->waitSeconds += nowSeconds() - waitStart;
                // A flush packet or a new serial starts a new stretch: the decoder is flushed, the
                // audio time prediction goes back to startPts, the pace restarts, and a first
                // picture is wanted again when frame threads hold pictures back.
                if (isFlush || oldSerial != d->packetSerial) {
                    avcodec_flush_buffers(d->avctx);
                    d->finished = 0;
                    d->nextPts = d->startPts;
                    d->nextPtsTb = d->startPtsTb;
                    d->pace.restart();
                    d->packetsSincePicture = 0;
                    d->endSent = false;
                    d->firstPictureWanted = holdsPicturesBack(d->avctx);
                    d->firstPictureCopyDue = false;
                    d->picturesBeforeCopy = 0;
                }
                // A flush packet carries nothing to decode, so the next packet is taken.
                if (isFlush) continue;
            }
            // Packets queued before a seek carry an old serial; they are released unread until a
            // packet of the queue's current serial arrives.
            if (d->queue->serial() == d->packetSerial) break;
            av_packet_unref(d->packet);
        }

        if (d->avctx->codec_type == AVMEDIA_TYPE_SUBTITLE) {
            int got = 0;
            // A subtitle decode error is treated as EAGAIN: that packet is dropped and the next
            // one is fetched.
            ret = avcodec_decode_subtitle2(d->avctx, sub, &got, d->packet);
            if (ret < 0) {
                ret = AVERROR(EAGAIN);
            } else {
                // A subtitle obtained from the end marker may be followed by more, so the marker
                // is kept pending and sent again; releasing it below leaves it the same empty
                // packet.
                if (got && !d->packet->data) d->packetPending = true;
                ret = got ? 0 : (d->packet->data ? AVERROR(EAGAIN) : AVERROR_EOF);
            }
            av_packet_unref(d->packet);
            if (ret == 0) return 1;
            if (ret == AVERROR_EOF) {
                d->finished = d->packetSerial;
                return 0;
            }
        } else {
            if (d->avctx->codec_type == AVMEDIA_TYPE_VIDEO) {
                chooseSkipFrame(d);
                // The first key packet of a serial is decoded apart and its picture returned at
                // once. The packet stays pending so the frame threads decode it as well; their
                // later pictures need it as a reference, and videoThread drops their copy of it.
                if (d->firstPictureWanted && d->packet->data && (d->packet->flags & AV_PKT_FLAG_KEY)) {
                    d->firstPictureWanted = false;
                    if (decodeFirstPicture(d, s->videoSt->codecpar, frame)) {
                        d->lastWasFirstPicture = true;
                        d->firstPictureCopyDue = true;
                        d->firstPicturePts = frame->pts;
                        d->packetPending = true;  // the frame threads get the packet next
                        return 1;
                    }
                }
            }
            // endSent tells videoThread, in key-only mode, that no further key pictures can arrive
            // in this stretch.
            if (!d->packet->data) d->endSent = true;
            // EAGAIN means the decoder is full: the packet is kept and pictures are received
            // first. On success the packet has been taken; on any other error it is dropped.
            if (avcodec_send_packet(d->avctx, d->packet) == AVERROR(EAGAIN))
                d->packetPending = true;  // the decoder's output is read first
            else
                av_packet_unref(d->packet);
        }
    }
}

// Decoded audio frames are stamped with their serial and times and moved into sampq, where
// fetchSound skips frames of older serials. The thread ends when decodeFrame reports an aborted
// queue or sampq offers no slot.
void audioThread(PlayerState* s) {
    nameThread("audio thread");
    AVFrame* frame = av_frame_alloc();
    if (!frame) return;
    for (;;) {
        const int got = decodeFrame(s, &s->auddec, frame, nullptr);
        if (got < 0) break;
        if (!got) continue;
        Frame* af = s->sampq.peekWritable();
        if (!af) break;
        const AVRational tb{1, frame->sample_rate};
        // The time is converted to seconds in the frame's 1/sample_rate base; unknown times become
        // NaN, which fetchSound turns into an unknown sound clock.
        af->pts = frame->pts == AV_NOPTS_VALUE ? NAN : frame->pts * av_q2d(tb);
        af->pos = frame->pkt_pos;
        af->serial = s->auddec.packetSerial;
        // Duration in seconds: 1024 samples at 48000 Hz give about 0.0213 s.
        af->duration = av_q2d(AVRational{frame->nb_samples, frame->sample_rate});
        // The decoded data moves into the slot, which leaves frame empty for the next decode
        // without a copy.
        av_frame_move_ref(af->frame, frame);
        s->sampq.push();
    }
    av_frame_free(&frame);
}

// Within one serial the gap between the two times is used, e.g. 10.00 and 10.04 give 0.04 s. A gap
// that is NaN, non-positive, or larger than maxFrameDuration (a jump in time) falls back to the
// picture's own duration. Across serials the result is 0, so the first picture after a seek is due
// at once.
double frameDuration(PlayerState* s, const Frame* vp, const Frame* nextvp) {
    if (vp->serial == nextvp->serial) {
        const double duration = nextvp->pts - vp->pts;
        if (std::isnan(duration) || duration <= 0 || duration > s->maxFrameDuration) return vp->duration;
        return duration;
    }
    return 0.0;
}

// Converts the picture into the entry's buffer and queues it; false when the thread must end.
bool queuePicture(PlayerState* s, AVFrame* src, double pts, double duration, int64_t pos, int serial) {
    // Waiting for a free picture slot counts as waiting, not as decoding work, for the pace.
    const double waitStart = nowSeconds();
    Frame* vp = s->pictq.peekWritable();
    s->viddec.waitSeconds += nowSeconds() - waitStart;
    if (!vp) return false;
    const int w = src->width, h = src->height;
    // Chroma planes are half size rounded up, since YUV420P covers odd edges: 1921x1081 gives
    // 961x541 per chroma plane.
    const int cw = (w + 1) / 2, ch = (h + 1) / 2;
    vp->sar = src->sample_aspect_ratio;
    // The buffer holds three tightly packed planes and is made again only when the picture size
    // changes, so one slot keeps a buffer across many pictures of the same size.
    if (!vp->buffer || !vp->allocated || vp->width != w || vp->height != h) {
        av_freep(&vp->buffer);
        vp->buffer = static_cast<uint8_t*>(av_malloc(size_t(w) * h + 2 * size_t(cw) * ch + 64));
        vp->allocated = vp->buffer != nullptr;
        vp->width = w;
        vp->height = h;
        // A queue aborted during the allocation ends the thread before any conversion.
        if (s->videoq.aborted() || !vp->buffer) return false;
    }
    // The conversion context is reused while the source format and size stay the same; any decoder
    // format becomes packed YUV420P of the same size, the layout onVideoFrame receives.
    s->sws = sws_getCachedContext(s->sws, w, h, AVPixelFormat(src->format), w, h, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                  nullptr, nullptr, nullptr);
    if (!s->sws) {
        logLine(AV_LOG_FATAL, "Cannot initialize the conversion context\n");
    } else {
        uint8_t* planes[4] = {vp->buffer, vp->buffer + size_t(w) * h, vp->buffer + size_t(w) * h + size_t(cw) * ch,
                              nullptr};
        int strides[4] = {w, cw, cw, 0};
        sws_scale(s->sws, src->data, src->linesize, 0, h, planes, strides);
        vp->bufferWidth = w;
        vp->bufferHeight = h;
    }
    vp->pts = pts;
    vp->duration = duration;
    vp->pos = pos;
    vp->serial = serial;
    // The entry keeps only the converted copy: the decoder's picture goes back to its pool now.
    av_frame_unref(src);
    s->pictq.push();
    // The event loop is woken only if it is waiting for a picture; a forced wake is left to other
    // callers.
    wakeEventLoop(s, false);
    return true;
}

// Video pictures go through the pace, late pictures are dropped before conversion, and the rest
// are converted into pictq. The thread ends on an aborted queue or when queuePicture fails.
void videoThread(PlayerState* s) {
    nameThread("video thread");
    AVFrame* frame = av_frame_alloc();
    if (!frame) return;
    const AVRational tb = s->videoSt->time_base;
    const AVRational frameRate = av_guess_frame_rate(s->input, s->videoSt, nullptr);
    // Per-picture duration from the guessed frame rate: 25/1 gives 0.04 s; an unknown rate gives
    // 0, and frameDuration then relies on time gaps.
    const double duration = frameRate.num && frameRate.den ? av_q2d(AVRational{frameRate.den, frameRate.num}) : 0;
    Decoder& d = s->viddec;
    d.pace.start(s->rate, duration);
    double lastPicture = nowSeconds();  // the work of a picture runs from the previous one
    for (;;) {
        const int got = decodeFrame(s, &d, frame, nullptr);
        if (got < 0) break;
        if (!got) continue;
        // Worked example: firstPicturePts is 100. A frame at 90, a leading picture of an open
        // group, is dropped and the check stays due; the frame at 100, the frame threads' copy, is
        // dropped and ends the check; a frame at 110 would be kept and end it. Without times only
        // the first frame after the copy is dropped.
        if (d.firstPictureCopyDue && !d.lastWasFirstPicture) {
            // The frame threads' pictures up to the one shown already (its copy, and pictures of an
            // open group before it) are not shown after it; without times, only the first goes.
            // At most a handful are looked at, should the times start again meanwhile.
            const bool timed = frame->pts != AV_NOPTS_VALUE && d.firstPicturePts != AV_NOPTS_VALUE;
            const bool upToIt = !timed || frame->pts <= d.firstPicturePts;
            d.firstPictureCopyDue =
                timed && frame->pts < d.firstPicturePts && ++d.picturesBeforeCopy < kFrameRingMax;
            if (upToIt) {
                av_frame_unref(frame);
                continue;
            }
        }
        const double dpts = frame->pts == AV_NOPTS_VALUE ? NAN : av_q2d(tb) * frame->pts;
        const double now = nowSeconds();
        // lateness counts only against the master of the pictures' own stretch (not across a seek)
        const double lateness = d.packetSerial == s->vidclk.serial() ? masterClock(s) - dpts : NAN;
        // Work time is the wall time since the previous picture minus the time spent waiting on
        // queues, never below zero.
        d.pace.onPicture(dpts, std::max(0.0, now - lastPicture - d.waitSeconds), frame->key_frame, lateness);
        lastPicture = now;
        d.waitSeconds = 0;
        d.packetsSincePicture = 0;
        const bool keyOnly = d.pace.keyOnly();
        frame->sample_aspect_ratio = av_guess_sample_aspect_ratio(s->input, s->videoSt, frame);
        if (frame->pts != AV_NOPTS_VALUE) {
            // With key pictures only, a late one is still the newest picture of the master's time
            // until the next key picture is due as well; and the packet queue runs dry now and then
            // (the decoder walks the other pictures at once), while more key pictures come until
            // the end of the stream.
            const double diff = dpts - masterClock(s) + (keyOnly ? d.pace.keyGap() : 0.0);
            // A picture is dropped only when something will replace it: packets still queued, or,
            // in key-only mode, the end marker not yet sent, since the decoder may empty the queue
            // while skipping pictures.
            const bool moreToCome = keyOnly ? !d.endSent : s->videoq.count() > 0;
            // Only a moderate lateness within kNoSyncThreshold, in the master's own serial,
            // counts; a larger gap is treated as a discontinuity and the picture is shown.
            if (!std::isnan(diff) && std::fabs(diff) < kNoSyncThreshold && diff < 0 &&
                d.packetSerial == s->vidclk.serial() && moreToCome) {
                av_frame_unref(frame);  // late: dropped before conversion
                if (DecodeProbe probe = g_decodeProbe.load()) probe(dpts, true, keyOnly);
                continue;
            }
        }
        if (!queuePicture(s, frame, dpts, duration, frame->pkt_pos, d.packetSerial)) break;
        if (DecodeProbe probe = g_decodeProbe.load()) probe(dpts, false, keyOnly);
        av_frame_unref(frame);
    }
    av_frame_free(&frame);
}

// A slot is taken before decoding because the subtitle is decoded straight into it. Only bitmap
// subtitles (format 0) are queued; others are freed and the same slot is reused.
void subtitleThread(PlayerState* s) {
    nameThread("subtitle thread");
    for (;;) {
        Frame* sp = s->subpq.peekWritable();
        if (!sp) break;
        const int got = decodeFrame(s, &s->subdec, nullptr, &sp->sub);
        if (got < 0) break;
        if (got && sp->sub.format == 0) {
            sp->hasSub = true;
            // Subtitle times are in AV_TIME_BASE units: 5,000,000 gives 5.0 s; an unknown time
            // gives 0.
            sp->pts = sp->sub.pts != AV_NOPTS_VALUE ? sp->sub.pts / double(AV_TIME_BASE) : 0;
            sp->serial = s->subdec.packetSerial;
            sp->width = s->subdec.avctx->width;
            sp->height = s->subdec.avctx->height;
            s->subpq.push();
        } else if (got) {
            avsubtitle_free(&sp->sub);
        }
    }
}

// ---- sound output ----

// The wanted sample count of a frame so that the sound follows the master clock.
int synchronizeAudio(PlayerState* s, int samples) {
    // The sound's lead over the master is averaged with weight diffAvgCoef, which openStream sets
    // so that a value kDriftAverageCount frames old weighs 1 percent; avg is cum times (1 - coef),
    // the weighted mean. Until kDriftAverageCount frames have been seen, no correction is made.
    int wanted = samples;
    const double diff = s->audclk.get() - masterClock(s);
    if (!std::isnan(diff) && std::fabs(diff) < kNoSyncThreshold) {
        s->diffCum = diff + s->diffAvgCoef * s->diffCum;
        if (s->diffAvgCount < kDriftAverageCount) {
            s->diffAvgCount++;
        } else {
            const double avg = s->diffCum * (1.0 - s->diffAvgCoef);
            if (std::fabs(avg) >= s->diffThreshold) {
                // The sample count is changed by the lead times the source rate, then bounded by
                // kSampleCorrectionPercent either way: 1024 samples with a lead of 0.01 s at 48000
                // Hz ask for 1504 before the bound.
                wanted = samples + int(diff * s->audioSrc.freq);
                const int lo = samples * (100 - kSampleCorrectionPercent) / 100;
                const int hi = samples * (100 + kSampleCorrectionPercent) / 100;
                wanted = std::min(std::max(wanted, lo), hi);
            }
        }
    } else {
        // A NaN or very large gap is a discontinuity, not drift: the average starts again from
        // scratch.
        s->diffAvgCount = 0;
        s->diffCum = 0;
    }
    return wanted;
}

// The next sound in s->audioBuf: its byte count, or -1 for none.
int fetchSound(PlayerState* s) {
    // -1 makes audioCallback play silence for the rest of the buffer.
    if (s->paused || s->audioq.aborted() || s->audioTgt.bytesPerSec <= 0) return -1;
    Frame* af = nullptr;
    do {
        while (s->sampq.remaining() == 0) {
            // The wait for decoded sound is bounded by half a device buffer of real time since the
            // callback began: 4096 bytes at 176400 B/s give 11609 us, after which silence is
            // played instead of holding up the device.
            if (av_gettime_relative() - s->callbackTime >
                int64_t(1000000) * s->hwBufferSize / s->audioTgt.bytesPerSec / 2)
                return -1;
            av_usleep(1000);
        }
        if (!(af = s->sampq.peekReadable())) return -1;
        s->sampq.next();
    } while (af->serial != s->audioq.serial());

    AVFrame* f = af->frame;
    const int dataSize =
        av_samples_get_buffer_size(nullptr, f->ch_layout.nb_channels, f->nb_samples, AVSampleFormat(f->format), 1);
    const int wanted = synchronizeAudio(s, f->nb_samples);

    // The resampler is made again when the frame's format, layout or rate differs from the last
    // source, or when a correction is needed and there is no resampler. Its output rate is
    // outRate, the device rate divided by the playback rate, which is how the device plays faster
    // or slower.
    if (f->format != s->audioSrc.fmt || av_channel_layout_compare(&f->ch_layout, &s->audioSrc.layout) ||
        f->sample_rate != s->audioSrc.freq || (wanted != f->nb_samples && !s->swr)) {
        swr_free(&s->swr);
        swr_alloc_set_opts2(&s->swr, &s->audioTgt.layout, s->audioTgt.fmt, s->outRate, &f->ch_layout,
                            AVSampleFormat(f->format), f->sample_rate, 0, nullptr);
        if (!s->swr || swr_init(s->swr) < 0) {
            char inLayout[64] = "", outLayout[64] = "";
            av_channel_layout_describe(&f->ch_layout, inLayout, sizeof inLayout);
            av_channel_layout_describe(&s->audioTgt.layout, outLayout, sizeof outLayout);
            logLine(AV_LOG_ERROR,
                    "Cannot create sample rate converter for conversion of %d Hz %s %d channels to %d Hz %s %d "
                    "channels!\n",
                    f->sample_rate, inLayout, f->ch_layout.nb_channels, s->outRate, outLayout,
                    s->audioTgt.layout.nb_channels);
            swr_free(&s->swr);
            return -1;
        }
        av_channel_layout_uninit(&s->audioSrc.layout);
        if (av_channel_layout_copy(&s->audioSrc.layout, &f->ch_layout) < 0) return -1;
        s->audioSrc.freq = f->sample_rate;
        s->audioSrc.fmt = AVSampleFormat(f->format);
    }

    int resampledSize;
    if (s->swr) {
        const uint8_t** in = const_cast<const uint8_t**>(f->extended_data);
        // Room for the corrected count at the output rate plus 256 samples: 1024 wanted at 48000
        // Hz into 24000 Hz give 768.
        const int outCount = int(int64_t(wanted) * s->outRate / f->sample_rate + 256);
        const int outSize =
            av_samples_get_buffer_size(nullptr, s->audioTgt.layout.nb_channels, outCount, s->audioTgt.fmt, 0);
        if (outSize < 0) {
            logLine(AV_LOG_ERROR, "av_samples_get_buffer_size() failed\n");
            return -1;
        }
        if (wanted != f->nb_samples) {
            // The difference and the span over which it is spread are both scaled from the source
            // rate to the output rate.
            if (swr_set_compensation(s->swr, int((int64_t(wanted) - f->nb_samples) * s->outRate / f->sample_rate),
                                     int(int64_t(wanted) * s->outRate / f->sample_rate)) < 0) {
                logLine(AV_LOG_ERROR, "swr_set_compensation() failed\n");
                return -1;
            }
        }
        av_fast_malloc(&s->audioBuf1, &s->audioBuf1Size, size_t(outSize));
        if (!s->audioBuf1) return -1;
        const int len = swr_convert(s->swr, &s->audioBuf1, outCount, in, f->nb_samples);
        if (len < 0) {
            logLine(AV_LOG_ERROR, "swr_convert() failed\n");
            return -1;
        }
        // An output that fills the whole buffer may have been cut short; the resampler is set up
        // again and dropped if that fails, so the next frame builds a new one.
        if (len == outCount) {
            logLine(AV_LOG_WARNING, "audio buffer is probably too small\n");
            if (swr_init(s->swr) < 0) swr_free(&s->swr);
        }
        s->audioBuf = s->audioBuf1;
        // Bytes are samples times channels times bytes per sample: 768 stereo S16 samples give
        // 3072.
        resampledSize = len * s->audioTgt.layout.nb_channels * av_get_bytes_per_sample(s->audioTgt.fmt);
    } else {
        // Without a resampler the frame already matches the source parameters, which at open equal
        // the device's packed S16 format and rate, so it is played as it is.
        s->audioBuf = f->data[0];
        resampledSize = dataSize;
    }
    // The sound clock marks the end of this frame: a frame at 10.0 s with 1024 samples at 48000 Hz
    // gives about 10.0213 s.
    s->audioClock = std::isnan(af->pts) ? NAN : af->pts + double(f->nb_samples) / f->sample_rate;
    s->audioClockSerial = af->serial;
    return resampledSize;
}

// The device asks for len bytes. Each frame is fetched when the previous one has been used up, and
// silence fills the gaps. Afterwards the sound clock is set to the time the device is actually
// playing, and the external clock follows it.
void audioCallback(void* opaque, Uint8* stream, int len) {
    PlayerState* s = static_cast<PlayerState*>(opaque);
    // The device's own pace is real time; the sound clock is set on the player clock.
    s->callbackTime = av_gettime_relative();
    const double callbackClock = nowSeconds();
    bool silent = false;
    while (len > 0) {
        if (s->audioBufIndex >= s->audioBufSize) {
            const int size = fetchSound(s);
            if (size < 0) {
                s->audioBuf = nullptr;
                // With no sound, a silence-sized run of whole sample frames is played from a null
                // buffer: the memset below writes zeros and nothing is mixed in.
                s->audioBufSize = int(sizeof s->silence) / s->audioTgt.frameSize * s->audioTgt.frameSize;
                silent = true;
            } else {
                s->audioBufSize = size;
            }
            s->audioBufIndex = 0;
        }
        const int chunk = std::min(s->audioBufSize - s->audioBufIndex, len);
        const int volume = s->volume.load();
        // At full volume the bytes are copied as they are; otherwise zeros are mixed with the
        // sound at the volume as S16, the format openAudioDevice insists on.
        if (s->audioBuf && volume == SDL_MIX_MAXVOLUME) {
            std::memcpy(stream, s->audioBuf + s->audioBufIndex, size_t(chunk));
        } else {
            std::memset(stream, 0, size_t(chunk));
            if (s->audioBuf) SDL_MixAudioFormat(stream, s->audioBuf + s->audioBufIndex, AUDIO_S16SYS, Uint32(chunk), volume);
        }
        len -= chunk;
        stream += chunk;
        s->audioBufIndex += chunk;
    }
    // Bytes fetched but not yet handed to the device are still ahead of the listener and count in
    // the latency below.
    s->audioWriteBufSize = s->audioBufSize - s->audioBufIndex;
    // One silent stretch in this call marks the sound as not playing, which SyncProbe then sees as
    // NaN.
    s->soundPlaying = !silent;
    if (!std::isnan(s->audioClock)) {
        // The device plays media time at the playback rate.
        s->audclk.setAt(s->audioClock - double(s->deviceLatencyBuffers * s->hwBufferSize + s->audioWriteBufSize) /
                                            s->audioTgt.bytesPerSec * s->rate,
                        s->audioClockSerial, callbackClock);
        s->extclk.follow(s->audclk);
    }
    VQPlayViewHandler* handler = currentHandler();
    const double master = masterClock(s);
    // When sound plays, positions are reported from here; refreshPicture reports them only for
    // inputs without a sound stream.
    if (handler && !silent && !std::isnan(master))
        handler->onPlayPositionChanged(master * 1000.0, durationMs(s));
}

// Opens the sound device; its buffer size in bytes, or -1.
int openAudioDevice(PlayerState* s, const AVChannelLayout* wantedLayout, int wantedRate, AudioParams* tgt) {
    // If opening fails, the channel count follows nextChannels (2 goes to 1, 6 to 4, 4 to 2). A 0
    // means all counts have been tried: the next lower rate from nextRates is tried with the
    // original count, and a 0 rate ends the search.
    static const int nextChannels[] = {0, 0, 1, 6, 2, 6, 4, 6};
    static const int nextRates[] = {0, 44100, 48000, 96000, 192000};
    int nextRateIndex = int(sizeof nextRates / sizeof nextRates[0]) - 1;

    AVChannelLayout layout{};
    av_channel_layout_copy(&layout, wantedLayout);
    int channels = layout.nb_channels;
    // SDL_AUDIO_CHANNELS overrides the stream's channel count.
    if (const char* env = SDL_getenv("SDL_AUDIO_CHANNELS")) {
        channels = std::atoi(env);
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, channels);
    }
    if (layout.order != AV_CHANNEL_ORDER_NATIVE) {
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, channels);
    }
    channels = layout.nb_channels;
    SDL_AudioSpec wanted{}, spec{};
    wanted.channels = Uint8(channels);
    wanted.freq = wantedRate;
    if (wanted.freq <= 0 || wanted.channels <= 0) {
        logLine(AV_LOG_ERROR, "Invalid sample rate or channel count!\n");
        av_channel_layout_uninit(&layout);
        return -1;
    }
    while (nextRateIndex && nextRates[nextRateIndex] >= wanted.freq) nextRateIndex--;
    wanted.format = AUDIO_S16SYS;
    wanted.silence = 0;
    // 2 << av_log2(x) is the power of two above x: a quotient of 1600 gives 2048 samples per
    // callback, and never fewer than kSdlMinBufferSamples.
    wanted.samples = Uint16(std::max(kSdlMinBufferSamples, 2 << av_log2(unsigned(wanted.freq / kSdlMaxCallbacksPerSecond))));
    wanted.callback = audioCallback;
    wanted.userdata = s;
    SDL_AudioDeviceID device;
    while (!(device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &spec,
                                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE))) {
        logLine(AV_LOG_WARNING, "SDL_OpenAudio (%d channels, %d Hz): %s\n", wanted.channels, wanted.freq,
                SDL_GetError());
        wanted.channels = Uint8(nextChannels[std::min(7, int(wanted.channels))]);
        if (!wanted.channels) {
            wanted.freq = nextRates[nextRateIndex--];
            wanted.channels = Uint8(channels);
            if (!wanted.freq) {
                logLine(AV_LOG_ERROR, "No more combinations to try, audio open failed\n");
                av_channel_layout_uninit(&layout);
                return -1;
            }
        }
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, wanted.channels);
    }
    // SDL may change the rate and the channel count but not the format; fetchSound and the mixing
    // assume S16.
    if (spec.format != AUDIO_S16SYS) {
        logLine(AV_LOG_ERROR, "SDL advised audio format %d is not supported!\n", spec.format);
        SDL_CloseAudioDevice(device);
        av_channel_layout_uninit(&layout);
        return -1;
    }
    if (spec.channels != wanted.channels) {
        av_channel_layout_uninit(&layout);
        av_channel_layout_default(&layout, spec.channels);
        if (layout.order != AV_CHANNEL_ORDER_NATIVE) {
            logLine(AV_LOG_ERROR, "SDL advised channel count %d is not supported!\n", spec.channels);
            SDL_CloseAudioDevice(device);
            av_channel_layout_uninit(&layout);
            return -1;
        }
    }
    tgt->fmt = AV_SAMPLE_FMT_S16;
    tgt->freq = spec.freq;
    av_channel_layout_uninit(&tgt->layout);
    av_channel_layout_copy(&tgt->layout, &layout);
    av_channel_layout_uninit(&layout);
    // A sample frame of stereo S16 is 4 bytes, and one second at 44100 Hz is 176400 bytes.
    tgt->frameSize = av_samples_get_buffer_size(nullptr, tgt->layout.nb_channels, 1, tgt->fmt, 1);
    tgt->bytesPerSec = av_samples_get_buffer_size(nullptr, tgt->layout.nb_channels, tgt->freq, tgt->fmt, 1);
    if (tgt->bytesPerSec <= 0 || tgt->frameSize <= 0) {
        logLine(AV_LOG_ERROR, "av_samples_get_buffer_size failed\n");
        SDL_CloseAudioDevice(device);
        return -1;
    }
    s->audioDevice = device;
    const char* driver = SDL_GetCurrentAudioDriver();
    // The dummy and disk drivers count one buffer of latency and real devices two; audioCallback
    // subtracts this from the sound clock.
    s->deviceLatencyBuffers = driver && (!std::strcmp(driver, "dummy") || !std::strcmp(driver, "disk")) ? 1 : 2;
    // The device's buffer size in bytes, which openStream keeps as hwBufferSize.
    return int(spec.size);
}

// The picture at the ring's read position goes to the handler as packed YUV420P; the probe gets
// the sound clock only while sound is actually playing.
void display(PlayerState* s) {
    if (s->videoStream < 0) return;
    Frame* vp = s->pictq.peek();
    VQPlayViewHandler* handler = currentHandler();
    if (vp->buffer && vp->bufferWidth > 0 && handler) handler->onVideoFrame(vp->buffer, vp->bufferWidth, vp->bufferHeight);
    if (SyncProbe probe = g_syncProbe.load())
        probe(vp->pts, s->audioStream >= 0 && s->soundPlaying ? s->audclk.get() : NAN, masterClock(s));
}

// For realtime inputs, the external clock slows down when any present queue is nearly empty and
// speeds up when every present queue is well filled; otherwise its speed moves one step back
// toward 1.0 from whichever side it is on.
void checkExternalClockSpeed(PlayerState* s) {
    const int video = s->videoStream >= 0 ? s->videoq.count() : -1;
    const int audio = s->audioStream >= 0 ? s->audioq.count() : -1;
    if ((video >= 0 && video <= kExternalMinPackets) || (audio >= 0 && audio <= kExternalMinPackets)) {
        s->extclk.setSpeed(std::max(kExternalSpeedMin, s->extclk.speed() - kExternalSpeedStep));
    } else if ((video < 0 || video > kExternalMaxPackets) && (audio < 0 || audio > kExternalMaxPackets)) {
        s->extclk.setSpeed(std::min(kExternalSpeedMax, s->extclk.speed() + kExternalSpeedStep));
    } else {
        const double speed = s->extclk.speed();
        if (speed != 1.0) s->extclk.setSpeed(speed + kExternalSpeedStep * (1.0 - speed) / std::fabs(1.0 - speed));
    }
}

// A delay below kSyncThresholdMin or above kSyncThresholdMax is bounded to that range to give the
// threshold. Pictures behind the master shorten the delay (0.04 s with a lag of 0.1 s gives 0);
// pictures ahead lengthen a long delay by the lead and double a short one. A gap of
// maxFrameDuration or more is left alone.
double targetDelay(PlayerState* s, double delay) {
    // The master is the external clock: the picture's delay is stretched or cut to follow it.
    const double diff = s->vidclk.get() - masterClock(s);
    const double threshold = std::max(kSyncThresholdMin, std::min(kSyncThresholdMax, delay));
    if (!std::isnan(diff) && std::fabs(diff) < s->maxFrameDuration) {
        if (diff <= -threshold)
            delay = std::max(0.0, delay + diff);
        else if (diff >= threshold && delay > kFrameDupThreshold)
            delay = delay + diff;
        else if (diff >= threshold)
            delay = 2 * delay;
    }
    return delay;
}

}  // namespace

void setSyncProbe(SyncProbe probe) { g_syncProbe = probe; }

void setDecodeProbe(DecodeProbe probe) { g_decodeProbe = probe; }

// Setting the flag under the mutex means a wake between the reader's check and its wait is not
// lost.
void wakeReader(PlayerState* s) {
    std::lock_guard<std::mutex> lock(s->waitMutex);
    s->readerWake = true;
    s->continueReadThread.notify_all();
}

void wakeEventLoop(PlayerState* s, bool force) {
    std::lock_guard<std::mutex> lock(s->eventMutex);
    // Without force, the loop is woken only when the refresh is waiting for a picture.
    if (!force && !s->refreshWantsPicture) return;
    s->refreshWake = true;
    s->eventCond.notify_all();
}

// The master is always the external clock; audioCallback makes it follow the sound clock, and
// refreshPicture makes it follow the picture clock.
double masterClock(PlayerState* s) { return s->extclk.get(); }

// On resume, frameTimer is moved forward by the time spent paused so that queued pictures do not
// all read as late. Each clock is set again at its own value, so it restarts from now.
void togglePause(PlayerState* s) {
    if (s->paused) {
        s->frameTimer += nowSeconds() - s->vidclk.lastUpdated();
        if (s->readPauseResult != AVERROR(ENOSYS)) s->vidclk.setPaused(false);
        s->vidclk.set(s->vidclk.get(), s->vidclk.serial());
    }
    s->extclk.set(s->extclk.get(), s->extclk.serial());
    const int paused = !s->paused;
    s->paused = paused;
    s->audclk.setPaused(paused);
    s->vidclk.setPaused(paused);
    s->extclk.setPaused(paused);
}

// remaining is the wait before the next call; it is only ever lowered. Each call shows at most one
// picture and drops any picture that is stale or overdue.
void refreshPicture(PlayerState* s, double* remaining) {
    if (!s->paused && s->realtime) checkExternalClockSpeed(s);

    if (s->showMode != 0 && s->audioStream >= 0) {
        const double time = nowSeconds();
        if (s->forceRefresh || s->lastVisTime + kVisualisationInterval < time) {
            display(s);
            s->lastVisTime = time;
        }
        *remaining = std::min(*remaining, s->lastVisTime + kVisualisationInterval - time);
    }

    if (s->videoStream >= 0) {
        bool redisplay = false;
        // A forced refresh shows the last picture again when it had already been shown, instead of
        // taking a new one.
        if (s->forceRefresh) {
            redisplay = s->pictq.shown();
            s->pictq.setShown(false);
        }
        for (;;) {
            if (s->pictq.remaining() == 0) break;
            Frame* lastvp = s->pictq.peekLast();
            Frame* vp = s->pictq.peek();
            // Pictures decoded before a seek are dropped unseen.
            if (vp->serial != s->videoq.serial()) {
                s->pictq.next();
                redisplay = false;
                continue;
            }
            // The first picture of a new serial restarts the frame timer from now.
            if (lastvp->serial != vp->serial && !redisplay) s->frameTimer = nowSeconds();
            if (!s->paused) {
                // Durations are media time; the frame timer runs on the wall clock, which the
                // master outpaces by the playback rate.
                const double lastDuration = frameDuration(s, lastvp, vp);
                // Durations are media time: 0.04 s at rate 2 wait 0.02 s of wall time.
                const double delay = redisplay ? 0.0 : targetDelay(s, lastDuration) / s->rate;
                const double time = nowSeconds();
                if (time < s->frameTimer + delay && !redisplay) {
                    *remaining = std::min(s->frameTimer + delay - time, *remaining);
                    break;
                }
                s->frameTimer += delay;
                // A timer more than kSyncThresholdMax behind is moved to now, so pictures are not
                // rushed to catch up.
                if (delay > 0 && time - s->frameTimer > kSyncThresholdMax) s->frameTimer = time;
                {
                    std::lock_guard<std::mutex> lock(s->pictq.mutex());
                    if (!redisplay && !std::isnan(vp->pts)) {
                        // The picture stands for its time at the moment it was due: a display
                        // that came late because this thread woke late must not read as pictures
                        // lagging the master, or the next delay is cut and every later picture
                        // comes that much early for good (the sync thresholds never undo it).
                        s->vidclk.setAt(vp->pts, vp->serial, s->frameTimer);
                        s->extclk.follow(s->vidclk);
                    }
                }
                // A picture whose successor is already due is skipped, except when stepping one
                // picture at a time.
                if (s->pictq.remaining() > 1) {
                    Frame* nextvp = s->pictq.peekNext();
                    const double duration = frameDuration(s, vp, nextvp) / s->rate;
                    // late pictures are dropped unseen: the master is not the video clock
                    if (!s->step && time > s->frameTimer + duration) {
                        s->pictq.next();
                        redisplay = false;
                        continue;
                    }
                }
                // Subtitles are dropped once they belong to an old serial, have ended, or the next
                // one has begun.
                while (s->subpq.remaining() > 0) {
                    Frame* sp = s->subpq.peek();
                    Frame* sp2 = s->subpq.remaining() > 1 ? s->subpq.peekNext() : nullptr;
                    const double vclock = s->vidclk.get();
                    if (sp->serial != s->subtitleq.serial() ||
                        vclock > sp->pts + sp->sub.end_display_time / 1000.0 ||
                        (sp2 && vclock > sp2->pts + sp2->sub.start_display_time / 1000.0))
                        s->subpq.next();
                    else
                        break;
                }
            }
            if (s->showMode == 0) display(s);
            s->pictq.next();
            // Stepping shows one picture and then pauses again.
            if (s->step && !s->paused) togglePause(s);
            VQPlayViewHandler* handler = currentHandler();
            const double master = masterClock(s);
            if (handler && s->audioStream < 0 && !std::isnan(master))
                handler->onPlayPositionChanged(master * 1000.0, durationMs(s));
            break;
        }
    }
    // Cleared after each call, so a forced refresh affects only one call.
    s->forceRefresh = 0;
}

// finished holds the serial at which the decoder reached the end and is reset to 0 on a serial
// change, so this holds only for the current stretch.
bool decoderFinished(const Decoder& d, PacketQueue& q) { return d.finished == q.serial(); }

// Every failure frees the codec context and returns a negative value. On success the stream's
// decoder thread runs, and audio also opens the device.
int openStream(PlayerState* s, int streamIndex) {
    AVFormatContext* ic = s->input;
    if (streamIndex < 0 || unsigned(streamIndex) >= ic->nb_streams) return -1;
    AVStream* st = ic->streams[streamIndex];
    AVCodecContext* avctx = avcodec_alloc_context3(nullptr);
    if (!avctx) return AVERROR(ENOMEM);
    int ret = avcodec_parameters_to_context(avctx, st->codecpar);
    if (ret < 0) {
        avcodec_free_context(&avctx);
        return ret;
    }
    avctx->pkt_timebase = st->time_base;
    const AVCodec* codec = avcodec_find_decoder(avctx->codec_id);
    if (!codec) {
        logLine(AV_LOG_WARNING, "No codec could be found with id %d\n", int(avctx->codec_id));
        avcodec_free_context(&avctx);
        return AVERROR(EINVAL);
    }
    avctx->codec_id = codec->id;
    avctx->lowres = 0;
    if (avctx->codec_type == AVMEDIA_TYPE_VIDEO) {
        // Pictures are decoded on FFmpeg's own threads as well; only the video thread calls the
        // decoder, and closing joins them (avcodec_free_context) after the video thread.
        avctx->thread_count = std::max(1, std::min(av_cpu_count(), kMaxVideoDecoderThreads));
        avctx->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    }
    if ((ret = avcodec_open2(avctx, codec, nullptr)) < 0) {
        avcodec_free_context(&avctx);
        return ret;
    }
    // With discard reset, the demuxer passes this stream's packets again; closeStream sets it back
    // to AVDISCARD_ALL.
    st->discard = AVDISCARD_DEFAULT;

    switch (avctx->codec_type) {
    case AVMEDIA_TYPE_AUDIO: {
        AVChannelLayout layout{};
        if (av_channel_layout_copy(&layout, &avctx->ch_layout) < 0) {
            avcodec_free_context(&avctx);
            return AVERROR(ENOMEM);
        }
        ret = openAudioDevice(s, &layout, avctx->sample_rate, &s->audioTgt);
        av_channel_layout_uninit(&layout);
        if (ret < 0) {
            avcodec_free_context(&avctx);
            return ret;  // playback goes on without sound
        }
        s->hwBufferSize = ret;
        // Output rate for the resampler: a 48000 Hz device at rate 1.5 gives 32000.
        s->outRate = int(std::lround(s->audioTgt.freq / double(s->rate)));
        // The source starts equal to the target at outRate, so frames that already match play
        // without a resampler.
        s->audioSrc.fmt = s->audioTgt.fmt;
        s->audioSrc.freq = s->outRate;
        av_channel_layout_uninit(&s->audioSrc.layout);
        av_channel_layout_copy(&s->audioSrc.layout, &s->audioTgt.layout);
        s->audioSrc.frameSize = s->audioTgt.frameSize;
        s->audioSrc.bytesPerSec = s->audioTgt.bytesPerSec;
        s->audioBufSize = 0;
        s->audioBufIndex = 0;
        s->diffAvgCoef = std::exp(std::log(0.01) / kDriftAverageCount);
        s->diffAvgCount = 0;
        // One device buffer of media time, whatever the rate: sound and pictures are compared in
        // media time, and a faster rate must not let the sound wander further from the pictures.
        s->diffThreshold = double(s->hwBufferSize) / s->audioTgt.bytesPerSec;
        s->audioSt = st;
        decoderInit(&s->auddec, avctx, &s->audioq);
        // For formats that cannot seek, audio without times is counted from the stream's start
        // time.
        if ((ic->iformat->flags & (AVFMT_NOBINSEARCH | AVFMT_NOGENSEARCH | AVFMT_NO_BYTE_SEEK)) &&
            !ic->iformat->read_seek) {
            s->auddec.startPts = st->start_time;
            s->auddec.startPtsTb = st->time_base;
        }
        s->audioq.start();
        s->audioStream = streamIndex;
        s->auddec.thread = std::thread(audioThread, s);
        // The device is unpaused last, so callbacks begin only once the decoder, the queue and the
        // thread are in place.
        SDL_PauseAudioDevice(s->audioDevice, 0);
        break;
    }
    case AVMEDIA_TYPE_VIDEO:
        s->videoSt = st;
        decoderInit(&s->viddec, avctx, &s->videoq);
        s->videoq.start();
        s->videoStream = streamIndex;
        s->viddec.thread = std::thread(videoThread, s);
        s->queueAttachmentsRequest = 1;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        s->subtitleSt = st;
        decoderInit(&s->subdec, avctx, &s->subtitleq);
        s->subtitleq.start();
        s->subtitleStream = streamIndex;
        s->subdec.thread = std::thread(subtitleThread, s);
        break;
    default:
        avcodec_free_context(&avctx);
        return -1;
    }
    return 0;
}

// Each stream closes in the same order: the packet queue is aborted and the frame queue signalled
// so that the decoder thread wakes and ends; it is joined before its decoder is freed. For audio
// the device is closed first, so no callback runs while the sound buffers are freed.
void closeStream(PlayerState* s, int streamIndex) {
    AVFormatContext* ic = s->input;
    if (!ic || streamIndex < 0 || unsigned(streamIndex) >= ic->nb_streams) return;
    AVStream* st = ic->streams[streamIndex];
    switch (st->codecpar->codec_type) {
    case AVMEDIA_TYPE_AUDIO:
        s->audioq.abort();
        s->sampq.signal();
        if (s->audioDevice) SDL_CloseAudioDevice(s->audioDevice);
        s->audioDevice = 0;
        if (s->auddec.thread.joinable()) s->auddec.thread.join();
        decoderDestroy(&s->auddec);
        s->audioq.flush();
        swr_free(&s->swr);
        av_freep(&s->audioBuf1);
        s->audioBuf1Size = 0;
        s->audioBuf = nullptr;
        av_channel_layout_uninit(&s->audioSrc.layout);
        av_channel_layout_uninit(&s->audioTgt.layout);
        s->audioStream = -1;
        s->audioSt = nullptr;
        break;
    case AVMEDIA_TYPE_VIDEO:
        s->videoq.abort();
        s->pictq.signal();
        if (s->viddec.thread.joinable()) s->viddec.thread.join();
        decoderDestroy(&s->viddec);
        s->videoq.flush();
        s->videoStream = -1;
        s->videoSt = nullptr;
        break;
    case AVMEDIA_TYPE_SUBTITLE:
        s->subtitleq.abort();
        s->subpq.signal();
        if (s->subdec.thread.joinable()) s->subdec.thread.join();
        decoderDestroy(&s->subdec);
        s->subtitleq.flush();
        s->subtitleStream = -1;
        s->subtitleSt = nullptr;
        break;
    default:
        break;
    }
    // The demuxer drops this stream's packets from now on.
    st->discard = AVDISCARD_ALL;
}

}  // namespace player
}  // namespace pbase
