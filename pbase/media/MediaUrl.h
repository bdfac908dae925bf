#pragma once
// Which URLs the media code (player and HLS downloader) may open over the network: https
// anywhere, http only to the loopback host. Called from any thread.

namespace pbase {

// "localhost", 127.0.0.0/8 or ::1 (without brackets).
bool isLoopbackHost(const char* host);

// An "https" URL, or an "http" URL of the loopback host; a leading "crypto+" (encrypted
// segments) names the same carrier.
bool isAllowedNetworkUrl(const char* url);

}  // namespace pbase
