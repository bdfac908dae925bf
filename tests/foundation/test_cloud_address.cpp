// The rule for addresses from the cloud: which schemes and hosts each use allows, as the Qt
// side reads an address and as the camera engine's reader (the scheme and host it found) does.
#include "app/common/CloudAddress.h"

#include <gtest/gtest.h>

namespace {

using Use = ECloudAddressUse;
using Verdict = ECloudAddressVerdict;

// Each case gives one address and the verdict expected for each of the three uses. In this table,
// plain http passes Fetch only for loopback hosts (127.x, localhost, ::1), never passes Installer,
// and passes Web. Every other scheme is refused by all three uses.
TEST(CloudAddress, EachUseAllowsItsSchemesAndHosts) {
    struct Case {
        const char* address;
        Verdict fetch, installer, web;
    };
    const Verdict ok = Verdict::Allowed;
    const Case cases[] = {
        {"https://cdn.example.com/a/clip.mp4?sig=1", ok, ok, ok},
        {"HTTPS://CDN.EXAMPLE.COM/x", ok, ok, ok},
        {"https://user@cdn.example.com/x", ok, ok, ok},
        {"http://127.0.0.1:8080/alerts/clip", ok, Verdict::PlainHttpRefused, ok},
        {"http://127.9.9.9/x", ok, Verdict::PlainHttpRefused, ok},
        {"http://localhost/x", ok, Verdict::PlainHttpRefused, ok},
        {"http://[::1]:9000/x", ok, Verdict::PlainHttpRefused, ok},
        {"http://cdn.example.com/clip", Verdict::PlainHttpRefused, Verdict::PlainHttpRefused, ok},
        {"http://192.168.1.10/clip", Verdict::PlainHttpRefused, Verdict::PlainHttpRefused, ok},
        {"http://127.0.0.1.evil.example/x", Verdict::PlainHttpRefused, Verdict::PlainHttpRefused, ok},
        {"http://user@evil.example/x", Verdict::PlainHttpRefused, Verdict::PlainHttpRefused, ok},
        {"file:///etc/passwd", Verdict::SchemeRefused, Verdict::SchemeRefused, Verdict::SchemeRefused},
        {"FILE:///etc/passwd", Verdict::SchemeRefused, Verdict::SchemeRefused, Verdict::SchemeRefused},
        {"file://127.0.0.1/etc/passwd", Verdict::SchemeRefused, Verdict::SchemeRefused, Verdict::SchemeRefused},
        {"ftp://127.0.0.1/clip", Verdict::SchemeRefused, Verdict::SchemeRefused, Verdict::SchemeRefused},
        {"data:video/mp4;base64,AAAA", Verdict::SchemeRefused, Verdict::SchemeRefused, Verdict::SchemeRefused},
        {"qrc:/VQClient/x.png", Verdict::SchemeRefused, Verdict::SchemeRefused, Verdict::SchemeRefused},
        {"javascript:alert(1)", Verdict::SchemeRefused, Verdict::SchemeRefused, Verdict::SchemeRefused},
        {"crypto+https://cdn.example.com/seg.ts", Verdict::SchemeRefused, Verdict::SchemeRefused,
         Verdict::SchemeRefused},
        {"http:///etc/passwd", Verdict::NoHost, Verdict::NoHost, Verdict::NoHost},
        {"https:/clip.mp4", Verdict::NoHost, Verdict::NoHost, Verdict::NoHost},
        {"/etc/passwd", Verdict::Unreadable, Verdict::Unreadable, Verdict::Unreadable},
        {"clip.mp4", Verdict::Unreadable, Verdict::Unreadable, Verdict::Unreadable},
        {"", Verdict::Unreadable, Verdict::Unreadable, Verdict::Unreadable},
    };
    // Each address is judged two ways, and both must agree with the table: JudgeCloudAddress sees
    // only the scheme and host strings, as the camera engine's reader hands them over;
    // CheckCloudAddress sees the parsed QUrl.
    for (const Case& c : cases) {
        const QUrl url(QString::fromLatin1(c.address), QUrl::TolerantMode);
        const std::string host = url.host().toStdString();
        const std::pair<Use, Verdict> uses[] = {{Use::Fetch, c.fetch}, {Use::Installer, c.installer}, {Use::Web, c.web}};
        for (const auto& use : uses) {
            // The trace names the address and the use's number, so a failure shows which of the
            // three uses went wrong.
            SCOPED_TRACE(std::string(c.address) + " as use " + std::to_string(int(use.first)));
            EXPECT_EQ(JudgeCloudAddress(url.scheme().toStdString(), host, use.first), use.second);
            // why starts as "unchanged" so the test can tell that an allowed address leaves the
            // reason alone. A refusal must write a non-empty reason that does not repeat the
            // address's path.
            QString why = "unchanged";
            EXPECT_EQ(CheckCloudAddress(url, use.first, &why), use.second == Verdict::Allowed);
            if (use.second == Verdict::Allowed) {
                EXPECT_EQ(why, "unchanged");
            } else {
                EXPECT_FALSE(why.isEmpty());
                EXPECT_FALSE(why.contains("passwd")) << "the reason names no path";
            }
        }
    }
    // a reason names the refused scheme
    QString why;
    // The same why is read right after each call, so each assertion checks only the reason that
    // call gave.
    EXPECT_FALSE(CheckCloudAddress(QUrl("file:///etc/passwd"), Use::Fetch, &why));
    EXPECT_TRUE(why.contains("scheme refused") && why.contains("(file)")) << why.toStdString();
    EXPECT_FALSE(CheckCloudAddress(QUrl("http://cdn.example.com/x"), Use::Fetch, &why));
    EXPECT_TRUE(why.contains("plain http refused")) << why.toStdString();
    // An empty QUrl, and one that StrictMode rejects for the space in its host, are refused even
    // for Web, which otherwise lets plain http through.
    EXPECT_FALSE(CheckCloudAddress(QUrl(), Use::Web, &why));
    EXPECT_FALSE(CheckCloudAddress(QUrl("http://exa mple.com/", QUrl::StrictMode), Use::Web, &why));
}

// Loopback covers localhost in any letter case, 127.x.y.z addresses up to the top of that range,
// and ::1 written bare, in brackets or in full.
TEST(CloudAddress, LoopbackHosts) {
    for (const char* host : {"localhost", "LocalHost", "127.0.0.1", "127.255.255.254", "::1", "[::1]", "0:0:0:0:0:0:0:1"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    // These are refused: neighbouring 126 and 128 nets, a private 10.x address, names that only
    // begin with a loopback host, an IPv4-mapped private address, a malformed hex form and the
    // empty host.
    for (const char* host : {"", "128.0.0.1", "126.0.0.1", "10.0.0.1", "::2", "localhost.example", "127.0.0.1.example",
                             "0x7f.0.0.1x", "::ffff:10.0.0.1"})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

}  // namespace
