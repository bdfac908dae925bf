/*
 * Judges a cloud address from its scheme, host and use alone, in plain C++. The scheme is compared
 * in lower case. Plain http for Fetch is allowed only when IsLoopbackHost recognises the host as
 * this machine's name or address.
 */
#include "app/common/CloudAddressRule.h"

#include <arpa/inet.h>

#include <cctype>

namespace {

std::string LowerAscii(const std::string& text) {
    std::string out = text;
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
    std::string name = host;
    // An IPv6 host may come in brackets, as "[::1]"; they are stripped so inet_pton can read it.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') name = name.substr(1, name.size() - 2);
    if (LowerAscii(name) == "localhost") return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

ECloudAddressVerdict JudgeCloudAddress(const std::string& scheme, const std::string& host, ECloudAddressUse use) {
    if (scheme.empty()) return ECloudAddressVerdict::Unreadable;
    const std::string lower = LowerAscii(scheme);
    const bool https = lower == "https";
    // The scheme is checked before the host, so a host-less "file:" address is SchemeRefused, not
    // NoHost.
    if (!https && lower != "http") return ECloudAddressVerdict::SchemeRefused;
    if (host.empty() || host == "[]") return ECloudAddressVerdict::NoHost;
    if (https) return ECloudAddressVerdict::Allowed;
    switch (use) {
    case ECloudAddressUse::Web: return ECloudAddressVerdict::Allowed;
    case ECloudAddressUse::Fetch:
        return IsLoopbackHost(host) ? ECloudAddressVerdict::Allowed : ECloudAddressVerdict::PlainHttpRefused;
    case ECloudAddressUse::Installer: break;
    }
    return ECloudAddressVerdict::PlainHttpRefused;
}

const char* CloudAddressVerdictText(ECloudAddressVerdict verdict) {
    switch (verdict) {
    case ECloudAddressVerdict::Allowed: return "";
    case ECloudAddressVerdict::Unreadable: return "no readable address";
    case ECloudAddressVerdict::SchemeRefused: return "scheme refused: only web addresses are used";
    case ECloudAddressVerdict::NoHost: return "web address without a host";
    case ECloudAddressVerdict::PlainHttpRefused: return "plain http refused: https is needed here";
    }
    return "refused";
}
