#include "pbase/media/MediaUrl.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

#include <arpa/inet.h>

#include <cstring>

namespace pbase {

bool isLoopbackHost(const char* host) {
    if (av_strcasecmp(host, "localhost") == 0) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, host, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, host, &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

bool isAllowedNetworkUrl(const char* url) {
    if (!url) return false;
    if (av_strncasecmp(url, "crypto+", 7) == 0) url += 7;
    const bool https = av_strncasecmp(url, "https://", 8) == 0;
    if (!https && av_strncasecmp(url, "http://", 7) != 0) return false;
    char host[256] = {0};
    int port = -1;
    av_url_split(nullptr, 0, nullptr, 0, host, sizeof host, &port, nullptr, 0, url);
    if (!host[0]) return false;
    return https || isLoopbackHost(host);
}

}  // namespace pbase
