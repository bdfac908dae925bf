#pragma once
// The addresses the media code (player and HLS downloader) opens from outside, and how it opens
// them over the network. The rule is the one for addresses the client fetches from the cloud
// (app/common/CloudAddressRule.h, use Fetch: https anywhere, http only to the loopback host),
// applied to the scheme (in any case) and host that FFmpeg's own URL reader finds.
//
// Every network open of an input goes through openNetworkUrl, from the input's io_open callback:
// the main URL, each playlist and playlist reload, each segment (also inside the "crypto"
// wrapper of encrypted segments) and each key. For that to hold, an input is opened with
// setNetworkInputOptions, which turns off the HLS reader's kept connections (a kept connection
// would carry the next segment without a call of io_open) and its opening of the next segment
// ahead of its turn (each segment is opened once, in its turn, so that a failed open is a piece
// the reader goes on without). FFmpeg's http protocol is opened with its own following of
// redirects turned off; a redirect is followed here, after its target has passed the same rule,
// so no request leaves for a target the rule refuses:
//
//   open url (no redirect followed)  ->  answered: done
//          | a server error (5xx): asked again at once, then after 1 s; still failing: failed
//          | failed as a redirect does
//          v
//   ask url once more for its answer's Location (no redirect followed either)
//   -> resolved against url; refused by the rule: the open fails with AVERROR(EPERM)
//   -> allowed: open that address the same way (at most kMediaMaxRedirects times)
//
// Everything runs on the calling thread (the input's own), and every wait in it gives up as soon
// as the input's interrupt callback asks for it: FFmpeg's own opens (the pauses of its retries too),
// and the question about a redirect, which goes through FFmpeg's tcp and tls protocols with the
// same callback (connect, TLS handshake, request and answer). A close, seek or cancel of the
// input therefore waits for nothing here but a name lookup, which FFmpeg's own opens cannot break
// either; no other thread is started.
#include <string>

struct AVFormatContext;
struct AVIOContext;
struct AVDictionary;

namespace pbase {

// As many redirects as FFmpeg's http protocol follows by default.
constexpr int kMediaMaxRedirects = 8;
// An open the server answers with an error of its own (5xx) is asked again this many times, by
// FFmpeg's http protocol (reconnect_on_http_error): at once, then after 1 s, 3 s, 7 s ...
constexpr int kMediaOpenRetries = 2;

// A URL the rule allows; a leading "crypto+" (encrypted segments) names the same carrier.
bool isAllowedNetworkUrl(const char* url);

// Whether a URL names the network by http or https (in any case, also behind "crypto+"):
// such a URL is opened through openNetworkUrl, or refused.
bool isNetworkUrl(const char* url);

// The URL without its query and fragment, for log lines (signed cloud URLs carry secrets there).
std::string mediaUrlForLog(const char* url);

// The address a redirect's Location names, resolved against the address that answered with it
// (absolute, "//host...", "/path", "?query" and relative paths); the scheme in lower case.
std::string resolveMediaRedirect(const std::string& from, const std::string& location);

// The options an input with network addresses is opened with (avformat_open_input): no kept
// connections between the HLS reader's requests, and no segment opened ahead of its turn.
void setNetworkInputOptions(AVDictionary** options);

using MediaIoOpen = int (*)(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**);

// Why openNetworkUrl failed, for the caller's log and its failure.
enum class EMediaOpenRefusal {
    None,      // not refused (it may still have failed, as any open can)
    Address,   // the URL itself is refused by the rule
    Redirect,  // the URL redirects to an address the rule refuses, or redirects too often
};

// Opens url for an input through open (the input's default io_open), with the input's options
// (left holding what no protocol used, as io_open's are) and the certificate of https servers
// checked. The result is io_open's; a refusal gives AVERROR(EPERM) and says why in *refusal.
// *target (when given) is the address finally opened.
int openNetworkUrl(AVFormatContext* s, AVIOContext** pb, const char* url, int flags, AVDictionary** options,
                   MediaIoOpen open, EMediaOpenRefusal* refusal, std::string* target = nullptr);

}  // namespace pbase
