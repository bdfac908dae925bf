// What a peer or the rendezvous sends: session frames (8-byte header and body) through a real
// session, the rendezvous's answer lines through the line reader, and the handshake answer.
#include "platform/p2p/P2PConnect.h"
#include "platform/p2p/P2PSession.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace omd::p2p;

namespace {

void frames(const uint8_t* data, size_t size) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    Session session(fds[0], 0, "fuzz");
    // Some channels are read, some never: both paths of the reader are taken.
    session.claim(0, KindStream);
    session.claim(2, KindAvVideo);
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += size_t(n);
    }
    ::shutdown(fds[1], SHUT_WR);
    // a fuzz run has no event loop: a short bounded wait for the session to take the input
    for (int i = 0; i < 2000 && session.alive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<uint8_t> buffer(1 << 16);
    for (int ch = 0; ch < 8; ++ch) {
        size_t n = buffer.size();
        session.readRecord(uint8_t(ch), buffer.data(), n, 8, 4, 0);
        n = 16;
        session.read(uint8_t(ch), buffer.data(), n, 0);
        for (uint8_t kind = 1; kind <= 8; ++kind) {
            Message m;
            while (session.take(uint8_t(ch), kind, m, 0) == Status::Ok) {
            }
        }
    }
    session.close();
    ::close(fds[1]);
}

void lines(const uint8_t* data, size_t size) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    // The socket buffer holds the whole input: the writer never blocks.
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = ::send(fds[1], data + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n <= 0) break;
        sent += size_t(n);
    }
    ::shutdown(fds[1], SHUT_WR);
    std::string line, host;
    uint16_t port = 0;
    while (recvLine(fds[0], line, nowMs() + 1000, nullptr) == Status::Ok) parseLookupReply(line, host, port);
    parseHostPort(line, host, port);
    ::close(fds[0]);
    ::close(fds[1]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 100000) return 0;
    const uint8_t* rest = data + 1;
    const size_t restSize = size - 1;
    switch (data[0] % 3) {
    case 0: frames(rest, restSize); break;
    case 1: lines(rest, restSize); break;
    default: {
        uint8_t mode = 0;
        parseHandshakeAnswer(rest, restSize, mode);
        break;
    }
    }
    return 0;
}
