/*
 * Turns a picture of a bind QR code into an account binding. decodeGrey decodes the picture with
 * the decoder of the file's first stream into an 8-bit grey buffer padded with white. readQrText
 * hands that buffer to zbar and keeps the raw bytes of the first QR symbol. parseBindCode splits
 * that text into bind key, network name and password, undoing the password's scrambling with
 * unscramblePassword, and bindAtCloud sends a bind key and a uid to the cloud over HTTP. Each step
 * reports failure as false or an empty result with a reason in error, and the steps share no
 * state.
 */
#include "tools/camsim/Lens.h"

#include <cjson/cJSON.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <zbar.h>
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <vector>

namespace camsim {

namespace {

// The picture as 8-bit grey levels with a white border of `border` pixels around it (a quiet
// zone: a code drawn edge to edge still reads).
bool decodeGrey(const std::string& path, int border, std::vector<uint8_t>& grey, int& width, int& height,
                std::string& error) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) {
        error = "cannot open the picture";
        return false;
    }
    // From here on the input is closed on every return path, including the error returns below.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> formatGuard(format, [](AVFormatContext* f) {
        avformat_close_input(&f);
    });
    // With no stream, streams[0] would not exist.
    if (avformat_find_stream_info(format, nullptr) < 0 || format->nb_streams < 1) {
        error = "no picture in the file";
        return false;
    }
    const AVCodecParameters* par = format->streams[0]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec) {
        error = "unknown picture format";
        return false;
    }
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> ctx(avcodec_alloc_context3(codec),
                                                                    [](AVCodecContext* c) { avcodec_free_context(&c); });
    std::unique_ptr<AVFrame, void (*)(AVFrame*)> frame(av_frame_alloc(), [](AVFrame* f) { av_frame_free(&f); });
    std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(), [](AVPacket* p) { av_packet_free(&p); });
    if (!ctx || !frame || !packet || avcodec_parameters_to_context(ctx.get(), par) < 0 ||
        avcodec_open2(ctx.get(), codec, nullptr) < 0) {
        error = "cannot decode the picture";
        return false;
    }
    bool got = false;
    // A decoder can take a packet and still hold its frame back (receive then fails with EAGAIN),
    // so packets are read until one yields a frame or the file ends.
    while (!got && av_read_frame(format, packet.get()) >= 0) {
        if (avcodec_send_packet(ctx.get(), packet.get()) >= 0) got = avcodec_receive_frame(ctx.get(), frame.get()) >= 0;
        av_packet_unref(packet.get());
    }
    // A null packet flushes the decoder so it gives up a frame it still holds when the file has
    // run out of packets.
    if (!got) {
        avcodec_send_packet(ctx.get(), nullptr);
        got = avcodec_receive_frame(ctx.get(), frame.get()) >= 0;
    }
    // The 8192 cap bounds the buffer: with readQrText's 32-pixel border it is at most 8256 × 8256,
    // about 68 MB.
    if (!got || frame->width <= 0 || frame->height <= 0 || frame->width > 8192 || frame->height > 8192) {
        error = "cannot decode the picture";
        return false;
    }
    // Example: a 640×480 picture with border 32 becomes 704×544, the picture starting at row 32,
    // column 32.
    width = frame->width + 2 * border;
    height = frame->height + 2 * border;
    grey.assign(size_t(width) * size_t(height), 255);
    // Same size in and out, so only the pixel format changes; point sampling suffices when nothing
    // is scaled.
    SwsContext* sws = sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr);
    if (!sws) {
        error = "cannot convert the picture";
        return false;
    }
    // The destination starts at the inner corner and strides the full padded width, so the border
    // rows and columns keep their 255.
    uint8_t* dst[4] = {grey.data() + size_t(border) * size_t(width) + size_t(border), nullptr, nullptr, nullptr};
    int dstStride[4] = {width, 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(sws);
    return true;
}

// Only padded Base64 is accepted: a length that is not a multiple of 4 fails, and empty text
// decodes to empty.
bool base64Decode(const std::string& text, std::string& out) {
    if (text.size() % 4 != 0) return false;
    if (text.empty()) {
        out.clear();
        return true;
    }
    std::string buffer(text.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&buffer[0]),
                                  reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (n < 0) return false;
    size_t length = size_t(n);
    if (text[text.size() - 1] == '=') --length;  // EVP_DecodeBlock counts the padding as bytes
    // Two '=' leave one real byte in the last group: "QQ==" counts as 3 bytes and ends with length
    // 1.
    if (text[text.size() - 2] == '=') --length;
    out = buffer.substr(0, length);
    return true;
}

}  // namespace

bool readQrText(const std::string& picturePath, std::string& text, std::string& error) {
    std::vector<uint8_t> grey;
    int width = 0, height = 0;
    if (!decodeGrey(picturePath, 32, grey, width, height, error)) return false;
    zbar::ImageScanner scanner;
    // All symbologies are switched off and only QR switched back on, so other barcodes in the
    // picture are ignored.
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    // the code's bytes as they are, not re-encoded to guess a character set
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_BINARY, 1);
    // Y800 is zbar's 8-bit grey layout, the one decodeGrey produces, one byte per pixel with no
    // row padding.
    zbar::Image image(unsigned(width), unsigned(height), "Y800", grey.data(), static_cast<unsigned long>(grey.size()));
    if (scanner.scan(image) <= 0) {
        error = "no QR code in the picture";
        return false;
    }
    // The first QR symbol found wins; any later ones are ignored.
    for (zbar::Image::SymbolIterator s = image.symbol_begin(); s != image.symbol_end(); ++s) {
        if (s->get_type() != zbar::ZBAR_QRCODE) continue;
        text = s->get_data();
        return true;
    }
    error = "no QR code in the picture";
    return false;
}

// The key repeats over the text. Example: scrambled byte 0x41 against key byte 0x42 gives 0x03,
// while a scrambled byte equal to its key byte comes back unchanged.
std::string unscramblePassword(const std::string& scrambled, const std::string& key) {
    std::string out(scrambled.size(), '\0');
    for (size_t i = 0; i < scrambled.size(); ++i) {
        const char k = key[i % key.size()];
        out[i] = scrambled[i] == k ? scrambled[i] : char(scrambled[i] ^ k);
    }
    return out;
}

bool parseBindCode(const std::string& text, const std::string& scrambleKey, BindCode& out, std::string& error) {
    // the Base64 fields hold no "&", the bind key might: s and p are found from the right
    const size_t p = text.rfind("&p=");
    // "&s=" is sought only left of "&p="; without "&p=" there is no "&s=" either and the text is
    // refused.
    const size_t s = p == std::string::npos ? std::string::npos : text.rfind("&s=", p);
    // Example: "b=K&s=QQ==&p=QQ==" gives s = 3 and p = 10, so bindkey "K", ssid "A" and a one-byte
    // scrambled password.
    if (text.compare(0, 2, "b=") != 0 || s == std::string::npos) {
        error = "not a bind code";
        return false;
    }
    std::string scrambled;
    // The bind key is everything between "b=" and the last "&s=", '&' included.
    out.bindkey = text.substr(2, s - 2);
    // The name field runs from after "&s=" up to "&p="; the password field runs to the end.
    if (!base64Decode(text.substr(s + 3, p - s - 3), out.ssid) || !base64Decode(text.substr(p + 3), scrambled)) {
        error = "bad Base64 in the bind code";
        return false;
    }
    out.password = unscramblePassword(scrambled, scrambleKey);
    return true;
}

// Waits at most 5 s to connect and 10 s for the reply.
std::string bindAtCloud(const std::string& cloudBase, const std::string& bindkey, const std::string& uid,
                        std::string& error) {
    httplib::Client client(cloudBase);
    client.set_connection_timeout(5);
    client.set_read_timeout(10);
    // Both values are URL-encoded, so an '&' in the bind key cannot cut the query short.
    const std::string path = "/v2/qrcode/device_bind?bindkey=" + httplib::detail::encode_query_param(bindkey) +
                             "&uid=" + httplib::detail::encode_query_param(uid);
    auto result = client.Get(path);
    // Only a failed request counts as unreachable; the HTTP status is not checked, so an error
    // page just yields no code.
    if (!result) {
        error = "the cloud cannot be reached";
        return std::string();
    }
    // The reply's "code" must be a JSON string; any other type, or its absence, gives the empty
    // result.
    cJSON* root = cJSON_Parse(result->body.c_str());
    const cJSON* code = cJSON_GetObjectItemCaseSensitive(root, "code");
    // Copied out before cJSON_Delete, since valuestring belongs to the parsed tree.
    std::string text = cJSON_IsString(code) ? code->valuestring : std::string();
    cJSON_Delete(root);
    if (text.empty()) error = "the cloud's reply has no code";
    return text;
}

}  // namespace camsim
