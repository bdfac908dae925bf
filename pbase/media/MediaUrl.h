#pragma once
// Which URLs the media code (player and HLS downloader) may open over the network: the rule for
// addresses the client fetches from the cloud (app/common/CloudAddressRule.h, use Fetch: https
// anywhere, http only to the loopback host), applied to the scheme and host that FFmpeg's own
// URL reader finds. Called from any thread.

namespace pbase {

// A URL the rule allows; a leading "crypto+" (encrypted segments) names the same carrier.
bool isAllowedNetworkUrl(const char* url);

}  // namespace pbase
