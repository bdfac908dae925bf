#include "pbase/media/MediaUrl.h"

#include "app/common/CloudAddressRule.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cctype>
#include <cstring>

namespace pbase {

namespace {

const char kCryptoPrefix[] = "crypto+";
const size_t kCryptoPrefixLength = sizeof kCryptoPrefix - 1;
// The question about a redirect gives up when nothing comes for this long (microseconds), as a
// network read of the inputs does.
const char kAskTimeoutUs[] = "30000000";

std::string lowerAscii(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Length of the URL's scheme (the text before its ':'), or 0 when it has none.
size_t schemeLength(const std::string& url) {
    if (url.empty() || !std::isalpha(static_cast<unsigned char>(url[0]))) return 0;
    size_t i = 1;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' ||
                              url[i] == '.'))
        ++i;
    return i < url.size() && url[i] == ':' ? i : 0;
}

bool interrupted(const AVIOInterruptCB& interrupt) { return interrupt.callback && interrupt.callback(interrupt.opaque); }

bool hasCryptoPrefix(const char* url) { return av_strncasecmp(url, kCryptoPrefix, kCryptoPrefixLength) == 0; }

// "scheme://authority" of an absolute URL ("" when it has none).
std::string origin(const std::string& url) {
    const size_t scheme = schemeLength(url);
    if (!scheme || url.compare(scheme, 3, "://") != 0) return std::string();
    const size_t end = url.find_first_of("/?#", scheme + 3);
    return url.substr(0, end);
}

// Longest head of an answer read for its Location.
constexpr size_t kMaxAnswerHead = 65536;

// The value of a header in an answer's head (its name in any case), or "".
std::string headerValue(const std::string& head, const char* name) {
    const size_t nameLength = std::strlen(name);
    size_t line = head.find('\n');
    while (line != std::string::npos) {
        const size_t start = line + 1;
        line = head.find('\n', start);
        const std::string text = head.substr(start, (line == std::string::npos ? head.size() : line) - start);
        if (text.size() > nameLength && text[nameLength] == ':' && av_strncasecmp(text.c_str(), name, nameLength) == 0) {
            const size_t first = text.find_first_not_of(" \t", nameLength + 1);
            const size_t last = text.find_last_not_of(" \t\r");
            return first == std::string::npos || last < first ? std::string() : text.substr(first, last - first + 1);
        }
    }
    return std::string();
}

// The Location of url's answer when it is a redirect (a 3xx status), asked with no redirect
// followed and without reading the body; "" for any other answer or none. Asked on the calling
// thread through FFmpeg's own tcp and tls protocols with the input's interrupt callback: they
// wait in slices of a tenth of a second and give up as soon as the callback asks for it, in the
// connect, the TLS handshake (the server's certificate and name checked, as for the input's own
// opens), the request and the reading of the answer.
std::string askRedirectLocation(const std::string& url, const AVIOInterruptCB& interrupt) {
    char scheme[16] = {0};
    char host[256] = {0};
    char path[8192] = {0};
    int port = -1;
    av_url_split(scheme, sizeof scheme, nullptr, 0, host, sizeof host, &port, path, sizeof path, url.c_str());
    const bool https = lowerAscii(scheme) == "https";
    if (!*host) return std::string();
    std::string target(path);
    const size_t fragment = target.find('#');
    if (fragment != std::string::npos) target.erase(fragment);
    if (target.empty() || target[0] != '/') target.insert(0, "/");
    // the request carries the host and path as they are: none with a line break or other control
    // character is asked about (FFmpeg's own open of it failed already)
    for (const std::string& text : {target, std::string(host)})
        for (const char c : text)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::string();
    const bool defaultPort = port < 0 || port == (https ? 443 : 80);
    if (port < 0) port = https ? 443 : 80;
    const std::string hostName = std::strchr(host, ':') ? "[" + std::string(host) + "]" : std::string(host);
    const std::string carrier = (https ? "tls://" : "tcp://") + hostName + ":" + std::to_string(port);

    AVDictionary* options = nullptr;
    av_dict_set(&options, "timeout", kAskTimeoutUs, 0);  // the tcp connect and each wait
    av_dict_set(&options, "rw_timeout", kAskTimeoutUs, 0);
    if (https) av_dict_set(&options, "tls_verify", "1", 0);
    AVIOContext* io = nullptr;
    const int opened = avio_open2(&io, carrier.c_str(), AVIO_FLAG_READ_WRITE, &interrupt, &options);
    av_dict_free(&options);
    if (opened < 0 || !io) return std::string();
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: " + hostName +
                                (defaultPort ? std::string() : ":" + std::to_string(port)) +
                                "\r\nUser-Agent: " LIBAVFORMAT_IDENT "\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    avio_write(io, reinterpret_cast<const unsigned char*>(request.data()), static_cast<int>(request.size()));
    avio_flush(io);
    std::string head;
    if (io->error >= 0) {
        // a context opened for reading and writing reads straight from the connection
        unsigned char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.find("\n\n") == std::string::npos &&
               head.size() < kMaxAnswerHead) {
            const int got = avio_read_partial(io, buffer, sizeof buffer);
            if (got <= 0) break;
            head.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(got));
        }
    }
    avio_closep(&io);
    // Only a whole head is read for its Location, and nothing past its end: a head cut short (by
    // the server or at kMaxAnswerHead) may have lost the end of its Location line, and a body may
    // hold a line of its own that starts with "Location:".
    const size_t blank = std::min(head.find("\r\n\r\n"), head.find("\n\n"));
    if (blank == std::string::npos) return std::string();
    head.resize(blank);
    // "HTTP/1.1 302 Found"
    const size_t space = head.find(' ');
    const bool redirect = head.compare(0, 5, "HTTP/") == 0 && space < head.find('\n') && head.size() > space + 3 &&
                          head[space + 1] == '3' && std::isdigit(static_cast<unsigned char>(head[space + 2])) &&
                          std::isdigit(static_cast<unsigned char>(head[space + 3]));
    return redirect ? headerValue(head, "Location") : std::string();
}

// Whether the http protocol of an open input ended at an address the rule refuses, other than
// the one it was asked for.
bool followedAnyway(AVIOContext* pb, const std::string& asked) {
    uint8_t* location = nullptr;
    if (!pb || av_opt_get(pb, "location", AV_OPT_SEARCH_CHILDREN, &location) < 0 || !location) return false;
    const std::string ended(reinterpret_cast<const char*>(location));
    av_free(location);
    return ended != asked && !isAllowedNetworkUrl(ended.c_str());
}

}  // namespace

bool isAllowedNetworkUrl(const char* url) {
    if (!url) return false;
    if (hasCryptoPrefix(url)) url += kCryptoPrefixLength;
    char scheme[32] = {0};
    char host[256] = {0};
    int port = -1;
    av_url_split(scheme, sizeof scheme, nullptr, 0, host, sizeof host, &port, nullptr, 0, url);
    return JudgeCloudAddress(scheme, host, ECloudAddressUse::Fetch) == ECloudAddressVerdict::Allowed;
}

bool isNetworkUrl(const char* url) {
    if (!url) return false;
    if (hasCryptoPrefix(url)) url += kCryptoPrefixLength;
    const std::string text(url);
    const std::string scheme = lowerAscii(text.substr(0, schemeLength(text)));
    return scheme == "http" || scheme == "https";
}

std::string mediaUrlForLog(const char* url) {
    std::string text(url ? url : "");
    const size_t cut = text.find_first_of("?#");
    return cut == std::string::npos ? text : text.substr(0, cut);
}

std::string resolveMediaRedirect(const std::string& from, const std::string& location) {
    const size_t first = location.find_first_not_of(" \t");
    const size_t last = location.find_last_not_of(" \t\r\n");
    std::string rel = first == std::string::npos ? std::string() : location.substr(first, last - first + 1);
    const size_t fragment = rel.find('#');
    if (fragment != std::string::npos) rel.erase(fragment);
    std::string resolved;
    if (const size_t scheme = schemeLength(rel)) {
        resolved = lowerAscii(rel.substr(0, scheme)) + rel.substr(scheme);
    } else {
        const std::string base = origin(from);
        const size_t baseScheme = schemeLength(from);
        if (base.empty()) return std::string();
        if (rel.compare(0, 2, "//") == 0) {
            resolved = lowerAscii(from.substr(0, baseScheme)) + ":" + rel;
        } else if (!rel.empty() && rel[0] == '/') {
            resolved = base + rel;
        } else {
            // the base's path up to its last '/' (its query and fragment left out)
            std::string basePath = from.substr(base.size());
            basePath.erase(std::min(basePath.find_first_of("?#"), basePath.size()));
            if (rel.empty() || rel[0] == '?') {
                resolved = base + (basePath.empty() ? "/" : basePath) + rel;
            } else {
                const size_t slash = basePath.rfind('/');
                resolved = base + (slash == std::string::npos ? "/" : basePath.substr(0, slash + 1)) + rel;
            }
        }
        const size_t schemeEnd = schemeLength(resolved);
        resolved = lowerAscii(resolved.substr(0, schemeEnd)) + resolved.substr(schemeEnd);
    }
    return resolved;
}

void setNetworkInputOptions(AVDictionary** options) {
    // The HLS reader would send the next request of a playlist on the connection of the last
    // one, past io_open.
    av_dict_set(options, "http_persistent", "0", 0);
    // Nor does it open the next segment ahead of its turn: a segment is opened once, in its turn,
    // so that a failed open (after openNetworkUrl's own retries) is a piece the reader goes on
    // without, never one it would ask again.
    av_dict_set(options, "http_multiple", "0", 0);
}

int openNetworkUrl(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options,
                   MediaIoOpen open, EMediaOpenRefusal* refusal, std::string* target) {
    EMediaOpenRefusal ignored = EMediaOpenRefusal::None;
    if (!refusal) refusal = &ignored;
    *refusal = EMediaOpenRefusal::None;
    if (!isAllowedNetworkUrl(url)) {
        *refusal = EMediaOpenRefusal::Address;
        return AVERROR(EPERM);
    }
    if (!open) return AVERROR(EINVAL);
    // The encrypted segments' wrapper hands its options to the http protocol it opens.
    const bool crypto = hasCryptoPrefix(url);
    std::string current = crypto ? std::string(url + kCryptoPrefixLength) : std::string(url);
    AVDictionary* given = nullptr;
    if (options && *options) av_dict_copy(&given, *options, 0);
    int ret = 0;
    for (int redirects = 0;; ++redirects) {
        const std::string opened = crypto ? kCryptoPrefix + current : current;
        AVDictionary* attempt = nullptr;
        av_dict_copy(&attempt, given, 0);
        av_dict_set(&attempt, "max_redirects", "0", 0);
        av_dict_set(&attempt, "tls_verify", "1", 0);
        // a server's passing trouble: the http protocol asks the same address again, at once and
        // then after pauses of 1, 3, 7 ... s (broken off by the interrupt callback), as long as the
        // pause is at most reconnect_delay_max seconds
        av_dict_set(&attempt, "reconnect_on_http_error", "5xx", 0);
        av_dict_set_int(&attempt, "reconnect_delay_max", (1 << (kMediaOpenRetries - 1)) - 1, 0);
        ret = open(s, pb, opened.c_str(), flags, &attempt);
        // FFmpeg's http protocol ends an open that would follow a redirect with EIO.
        std::string location;
        if (ret == AVERROR(EIO) && !interrupted(s->interrupt_callback))
            location = askRedirectLocation(current, s->interrupt_callback);
        if (ret >= 0 && followedAnyway(*pb, current)) {
            // An FFmpeg without the redirect limit followed one itself: where it ended is judged
            // at least now.
            av_dict_free(&attempt);
            av_dict_free(&given);
            if (s->io_close2) {
                s->io_close2(s, *pb);
            } else {
                avio_closep(pb);
            }
            *pb = nullptr;
            *refusal = EMediaOpenRefusal::Redirect;
            return AVERROR(EPERM);
        }
        if (location.empty()) {
            if (options) {
                av_dict_free(options);
                *options = attempt;
            } else {
                av_dict_free(&attempt);
            }
            av_dict_free(&given);
            if (target && ret >= 0) *target = opened;
            return ret;
        }
        av_dict_free(&attempt);
        const std::string next = resolveMediaRedirect(current, location);
        if (redirects >= kMediaMaxRedirects || !isAllowedNetworkUrl(next.c_str())) {
            *refusal = EMediaOpenRefusal::Redirect;
            if (target) *target = next;
            av_dict_free(&given);
            return AVERROR(EPERM);
        }
        current = next;
    }
}

}  // namespace pbase
