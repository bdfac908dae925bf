#include "pbase/media/MediaUrl.h"

#include "app/common/CloudAddressRule.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
}

namespace pbase {

bool isAllowedNetworkUrl(const char* url) {
    if (!url) return false;
    if (av_strncasecmp(url, "crypto+", 7) == 0) url += 7;
    char scheme[32] = {0};
    char host[256] = {0};
    int port = -1;
    av_url_split(scheme, sizeof scheme, nullptr, 0, host, sizeof host, &port, nullptr, 0, url);
    return JudgeCloudAddress(scheme, host, ECloudAddressUse::Fetch) == ECloudAddressVerdict::Allowed;
}

}  // namespace pbase
