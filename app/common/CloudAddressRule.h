#pragma once
// The one rule for addresses that come from the cloud (alert clips and pictures, playlists and
// their segments, advertisement and product pictures, photos, the feedback and update addresses,
// web pages): which schemes and hosts each use of an address may have. Plain C++ (no Qt), so that
// the camera engine's player and HLS downloader judge by the same rule as the Qt side
// (app/common/CloudAddress.h), each with the parts its own URL reader finds.
//
//   Fetch      the client itself reads or sends data at the address (clips, pictures,
//              playlists, segments, photos, uploads): https to any host; plain http only to
//              this machine (the loopback host), never across the network.
//   Installer  a program the client downloads in order to run it: https only.
//   Web        a web page handed to a browser (the user's or the embedded one), and the floor
//              of the HTTP transport: http or https to any host.
//
// Every use needs a host; every other scheme (file, data, ftp, qrc, ...) is refused. Any thread.
#include <string>

enum class ECloudAddressUse { Fetch, Installer, Web };

enum class ECloudAddressVerdict {
    Allowed,
    Unreadable,        // no address, or one its reader could not read
    SchemeRefused,     // a scheme other than those of the use
    NoHost,            // http or https without a host
    PlainHttpRefused,  // plain http where only https, or http to this machine, may be used
};

// scheme in any case; host as the address's reader found it (an IPv6 address with or without its
// brackets).
ECloudAddressVerdict JudgeCloudAddress(const std::string& scheme, const std::string& host, ECloudAddressUse use);
// An English sentence for the log: why an address was refused ("" for Allowed).
const char* CloudAddressVerdictText(ECloudAddressVerdict verdict);
// "localhost", 127.0.0.0/8 or ::1.
bool IsLoopbackHost(const std::string& host);
