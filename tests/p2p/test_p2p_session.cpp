// One P2P session over a socket pair: the receive memory limit, channels nobody reads, a
// reader that never blocks, whole-record reads, the wake-ups of readers of other channels, and
// readers that read the socket themselves.
#include <gtest/gtest.h>

#include "platform/p2p/P2PSession.h"
#include "platform/p2p/PpppApi.h"
#include "tests/support/WaitFor.h"

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace omd::p2p;
using namespace std::chrono_literals;

namespace {

struct Pair {
    std::unique_ptr<Session> local, peer;
    Pair() {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) std::abort();
        local = std::make_unique<Session>(fds[0], 0, "peer");
        peer = std::make_unique<Session>(fds[1], 0, "local");
    }
};


std::vector<uint8_t> record(uint32_t bodySize, uint8_t fill) {
    std::vector<uint8_t> r(8 + bodySize, fill);
    r[0] = 1;
    r[1] = 3;
    r[4] = uint8_t(bodySize >> 24);
    r[5] = uint8_t(bodySize >> 16);
    r[6] = uint8_t(bodySize >> 8);
    r[7] = uint8_t(bodySize);
    return r;
}

TEST(P2PSession, DataForChannelsNobodyReadsIsDroppedAndTheOthersGoOn) {
    Pair p;
    // Channel 0 is read; channel 6 never is: 20 MiB arrive there, more than the session's limit.
    std::vector<uint8_t> chunk(1 << 20, 0x66);
    for (int i = 0; i < 20; ++i) ASSERT_EQ(p.peer->write(6, chunk.data(), chunk.size()), Status::Ok);
    const char hello[] = "hello";
    ASSERT_EQ(p.peer->write(0, hello, sizeof hello), Status::Ok);
    char got[sizeof hello] = {};
    size_t size = sizeof got;
    ASSERT_EQ(p.local->read(0, got, size, 20000), Status::Ok);
    EXPECT_STREQ(got, hello);
    // What came for channel 6 was kept only up to the small allowance for unclaimed channels.
    EXPECT_TRUE(p.local->alive());
    EXPECT_LE(p.local->queuedBytes(), Session::kUnclaimedLimit);
    EXPECT_GE(p.local->droppedBytes(), uint64_t(20u << 20) - Session::kUnclaimedLimit);
    // An early message of a channel read later is still there (within the allowance).
    ASSERT_EQ(p.peer->write(3, hello, sizeof hello), Status::Ok);
    ASSERT_EQ(p.peer->write(0, hello, sizeof hello), Status::Ok);
    size = sizeof got;
    ASSERT_EQ(p.local->read(0, got, size, 20000), Status::Ok);
    std::memset(got, 0, sizeof got);
    size = sizeof got;
    ASSERT_EQ(p.local->read(3, got, size, 0), Status::Ok);
    EXPECT_STREQ(got, hello);
}

TEST(P2PSession, AFullQueueClosesTheSessionInsteadOfStallingItsReader) {
    Pair p;
    std::atomic<bool> reading{true};
    // Channel 1 is claimed but its reader stops; channel 0 keeps being read on another thread.
    p.local->claim(1, KindStream);
    Status channel0 = Status::Ok;
    std::thread reader([&] {
        uint8_t b[4];
        for (;;) {
            size_t n = sizeof b;
            Status st = p.local->read(0, b, n, -1);
            if (st != Status::Ok) {
                channel0 = st;
                break;
            }
        }
        reading = false;
    });
    std::vector<uint8_t> chunk(1 << 20, 0x11);
    const uint8_t word[4] = {1, 2, 3, 4};
    Status sent = Status::Ok;
    for (int i = 0; i < 40 && sent == Status::Ok; ++i) {
        sent = p.peer->write(1, chunk.data(), chunk.size());
        if (sent == Status::Ok) sent = p.peer->write(0, word, sizeof word);
    }
    // Past the limit the session gives up: both sides see it end, the blocked reader included.
    ASSERT_TRUE(omdtest::WaitFor([&] { return !p.local->alive(); }));
    EXPECT_TRUE(p.local->overflowed());
    EXPECT_EQ(p.local->closeReason(), Status::ClosedRemote);
    ASSERT_TRUE(omdtest::WaitFor([&] { return !reading.load(); }));
    reader.join();
    EXPECT_EQ(channel0, Status::ClosedRemote);
    EXPECT_LE(p.local->queuedBytes(), Session::kMemoryLimit);
    EXPECT_TRUE(omdtest::WaitFor([&] { return !p.peer->alive(); }));
}

TEST(P2PSession, RecordsAreReadWholeInOneCall) {
    Pair p;
    const auto a = record(5, 0xA1), b = record(0, 0), c = record(300000, 0xC3);
    // The second half of a record arrives later: nothing is consumed until it is whole.
    ASSERT_EQ(p.peer->write(2, a.data(), 10), Status::Ok);
    std::vector<uint8_t> buffer(400000);
    size_t size = buffer.size();
    EXPECT_EQ(p.local->readRecord(2, buffer.data(), size, 8, 4, 200), Status::TimedOut);
    EXPECT_EQ(size, 0u);
    ASSERT_EQ(p.peer->write(2, a.data() + 10, a.size() - 10), Status::Ok);
    ASSERT_EQ(p.peer->write(2, b.data(), b.size()), Status::Ok);
    ASSERT_EQ(p.peer->write(2, c.data(), c.size()), Status::Ok);
    for (const auto* want : {&a, &b, &c}) {
        size = buffer.size();
        ASSERT_EQ(p.local->readRecord(2, buffer.data(), size, 8, 4, 20000), Status::Ok);
        ASSERT_EQ(size, want->size());
        EXPECT_EQ(0, std::memcmp(buffer.data(), want->data(), size));
    }
    // A record larger than the buffer stays unread and says how large it is.
    ASSERT_EQ(p.peer->write(2, c.data(), c.size()), Status::Ok);
    size = 1000;
    ASSERT_TRUE(omdtest::WaitFor([&] { return p.local->unread(2) >= 8; }));
    EXPECT_EQ(p.local->readRecord(2, buffer.data(), size, 8, 4, 20000), Status::Invalid);
    EXPECT_EQ(size, c.size());
    size = buffer.size();
    EXPECT_EQ(p.local->readRecord(2, buffer.data(), size, 8, 4, 20000), Status::Ok);
    // A close releases a blocked record reader.
    std::thread closer([&] {
        std::this_thread::sleep_for(50ms);  // the reader is then blocked, which gives no sign
        p.local->close();
    });
    size = buffer.size();
    EXPECT_EQ(p.local->readRecord(2, buffer.data(), size, 8, 4, -1), Status::ClosedLocal);
    closer.join();
}

TEST(P2PSession, ReadersOfOtherChannelsKeepWaitingWhileOneIsServed) {
    Pair p;
    std::atomic<int> woken{0};
    std::vector<std::thread> idle;
    for (uint8_t ch = 1; ch <= 5; ++ch)
        idle.emplace_back([&, ch] {
            uint8_t b;
            size_t n = 1;
            p.local->read(ch, &b, n, -1);
            woken++;
        });
    // Many messages for channel 0; the five readers of channels 1 to 5 have nothing to take.
    const uint8_t m[16] = {};
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(p.peer->write(0, m, sizeof m), Status::Ok);
    for (int i = 0; i < 2000; ++i) {
        uint8_t b[16];
        size_t n = sizeof b;
        ASSERT_EQ(p.local->read(0, b, n, 20000), Status::Ok);
    }
    EXPECT_EQ(woken.load(), 0);
    p.local->close();
    for (auto& t : idle) t.join();
    EXPECT_EQ(woken.load(), 5);
}

TEST(P2PSession, PpppMessageReadRefusesBadArguments) {
    char b[16];
    int size = sizeof b;
    EXPECT_EQ(PPPP_Read_Message(0, 0, b, &size, 8, 6, -1), PPPP_ERR_INVALID_PARAMETER);  // length past the header
    size = 4;
    EXPECT_EQ(PPPP_Read_Message(0, 0, b, &size, 8, 4, -1), PPPP_ERR_INVALID_PARAMETER);  // buffer below a header
    size = sizeof b;
    EXPECT_EQ(PPPP_Read_Message(0, 9, b, &size, 8, 4, -1), PPPP_ERR_INVALID_PARAMETER);  // no such channel
}

}  // namespace

// A channel read in a loop: after the reader thread has handed it its first record, the reader
// takes the next ones from the socket itself (no second thread woken per record), and what it
// receives for other channels still reaches their readers.
TEST(P2PSession, AReaderInALoopReadsTheSocketItselfAndServesTheOthers) {
    Pair p;
    std::atomic<int> otherRecords{0};
    std::thread other([&] {
        std::vector<uint8_t> buffer(64);
        for (;;) {
            size_t size = buffer.size();
            if (p.local->readRecord(4, buffer.data(), size, 8, 4, -1) != Status::Ok) return;
            otherRecords++;
        }
    });
    const auto r = record(3000, 0x5A);
    std::vector<uint8_t> buffer(4000);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(p.peer->write(2, r.data(), r.size()), Status::Ok);
        if (i % 50 == 25) {
            const auto small = record(10, uint8_t(i));
            ASSERT_EQ(p.peer->write(4, small.data(), small.size()), Status::Ok);
        }
        size_t size = buffer.size();
        ASSERT_EQ(p.local->readRecord(2, buffer.data(), size, 8, 4, 20000), Status::Ok);
        ASSERT_EQ(size, r.size());
        ASSERT_EQ(0, std::memcmp(buffer.data(), r.data(), size));
    }
    // Which thread reads the socket when is up to the scheduler; most records are read by the
    // reader itself (with a reader thread in between every record, none would be).
    EXPECT_GE(p.local->framesReadByReaders(), 150u);
    EXPECT_TRUE(omdtest::WaitFor([&] { return otherRecords.load() == 4; }));
    p.local->close();
    other.join();
}

// Readers that stopped reading leave the socket unread only for a while: a reader blocked on
// another channel still gets its data, and a frame a reader gave up on halfway is finished by
// whoever reads the socket next.
TEST(P2PSession, TheSocketIsReadOnWhenItsReaderStopsAndPartFramesCarryOver) {
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    Session local(fds[0], 0, "peer");
    auto sendRaw = [&](const std::vector<uint8_t>& bytes, size_t from, size_t to) {
        ASSERT_EQ(::send(fds[1], bytes.data() + from, to - from, MSG_NOSIGNAL), ssize_t(to - from));
    };
    auto frame = [](uint8_t channel, const std::vector<uint8_t>& payload) {
        std::vector<uint8_t> f(8 + payload.size());
        f[0] = channel;
        f[4] = uint8_t(payload.size() >> 24);
        f[5] = uint8_t(payload.size() >> 16);
        f[6] = uint8_t(payload.size() >> 8);
        f[7] = uint8_t(payload.size());
        std::memcpy(f.data() + 8, payload.data(), payload.size());
        return f;
    };
    // The reader of channel 2 gets a record and reads no more.
    const auto first = record(100, 0x21);
    sendRaw(frame(2, first), 0, first.size() + 8);
    std::vector<uint8_t> buffer(400000);
    size_t size = buffer.size();
    ASSERT_EQ(local.readRecord(2, buffer.data(), size, 8, 4, 20000), Status::Ok);
    size = buffer.size();
    ASSERT_EQ(local.readRecord(2, buffer.data(), size, 8, 4, 100), Status::TimedOut);
    // A record for channel 3 arrives in two parts; its reader gives up after the first part.
    const auto big = frame(3, record(300000, 0x33));
    sendRaw(big, 0, 70000);
    size = buffer.size();
    EXPECT_EQ(local.readRecord(3, buffer.data(), size, 8, 4, 100), Status::TimedOut);
    EXPECT_EQ(size, 0u);
    std::atomic<bool> got{false};
    std::thread reader3([&] {
        std::vector<uint8_t> b(400000);
        size_t n = b.size();
        got = local.readRecord(3, b.data(), n, 8, 4, -1) == Status::Ok && n == 300008 && b[299999] == 0x33;
    });
    sendRaw(big, 70000, big.size());
    ASSERT_TRUE(omdtest::WaitFor([&] { return got.load(); }));
    reader3.join();
    // Data for a channel nobody waits on is still read (and kept) when every reader is idle.
    const auto note = record(4, 0x44);
    sendRaw(frame(5, note), 0, note.size() + 8);
    local.claim(5, KindStream);
    EXPECT_TRUE(omdtest::WaitFor([&] { return local.unread(5) == note.size(); }));
    ::close(fds[1]);
    EXPECT_TRUE(omdtest::WaitFor([&] { return !local.alive(); }));
}

namespace {

// Sends each message from the peer once a reader of its channel waits for it, so that every
// message reaches a waiting reader (the case where the socket may change hands).
struct Feeder {
    Pair& p;
    bool send(uint8_t channel, const std::vector<uint8_t>& bytes) {
        return omdtest::PollUntil([&] { return p.local->waitingReaders(channel) > 0; }) &&
               p.peer->write(channel, bytes.data(), bytes.size()) == Status::Ok;
    }
};

bool ownedByReaderOf(const Session& s, uint8_t channel) {
    const Session::Ownership o = s.socketOwner();
    return (o.owner == Session::SocketOwner::ReaderReading || o.owner == Session::SocketOwner::ReaderBetweenReads) &&
           o.channel == channel;
}

}  // namespace

// The video channel is read in a loop; now and then a command's reply is read once on channel 0
// while the video reader waits. The reply never leaves the socket without a reader: the video
// reader keeps it and gets the frames after the reply with no take-back to wait for (there is
// none in this test).
TEST(P2PSession, ACommandReplyReadOnceNeverLeavesALoopingReaderWithoutTheSocket) {
    Pair p;
    p.local->setTakeBackForTests(-1);
    Feeder feed{p};
    const auto frame = record(2000, 0x1F);
    std::atomic<int> frames{0};
    std::atomic<bool> framesOk{true};
    std::thread video([&] {
        std::vector<uint8_t> buffer(4000);
        for (;;) {
            size_t size = buffer.size();
            if (p.local->readRecord(1, buffer.data(), size, 8, 4, -1) != Status::Ok) return;
            if (size != frame.size() || std::memcmp(buffer.data(), frame.data(), size) != 0) framesOk = false;
            frames++;
        }
    });
    int sent = 0;
    auto nextFrame = [&] {
        ASSERT_TRUE(feed.send(1, frame));
        ++sent;
        ASSERT_TRUE(omdtest::PollUntil([&] { return frames.load() == sent; })) << "frame " << sent;
    };
    for (int i = 0; i < 4; ++i) nextFrame();
    // The video reader reads the socket itself now.
    EXPECT_TRUE(ownedByReaderOf(*p.local, 1));
    const uint64_t readByReaders = p.local->framesReadByReaders();
    for (int round = 0; round < 5; ++round) {
        const std::vector<uint8_t> reply(10, uint8_t(0xA0 + round));
        std::atomic<bool> replyOk{false};
        std::thread command([&] {
            uint8_t got[10] = {};
            size_t n = sizeof got;
            replyOk = p.local->read(0, got, n, -1) == Status::Ok && n == sizeof got && got[9] == reply[9];
        });
        ASSERT_TRUE(omdtest::PollUntil([&] { return p.local->waitingReaders(1) == 1; }));
        ASSERT_TRUE(feed.send(0, reply));
        command.join();
        EXPECT_TRUE(replyOk.load());
        // The video reader still waits, and the socket is its own (reading or between reads).
        EXPECT_TRUE(ownedByReaderOf(*p.local, 1)) << "round " << round;
        for (int i = 0; i < 3; ++i) nextFrame();
    }
    EXPECT_TRUE(framesOk.load());
    // The frames after the replies came straight from the socket to the video reader.
    EXPECT_GE(p.local->framesReadByReaders() - readByReaders, 15u);
    p.local->close();
    video.join();
}

// Each way a reader leaves the socket hands it on at once, with no take-back (none in this
// test): a reader that read it only while the loop's reader was between reads gives it straight
// back when its reply is here, and a reader that leaves without its data wakes the reader thread,
// which then serves a reader of another channel.
TEST(P2PSession, EveryReaderThatLeavesTheSocketHandsItOnAtOnce) {
    Pair p;
    p.local->setTakeBackForTests(-1);
    const auto frame = record(500, 0x2E);
    std::vector<uint8_t> buffer(1000);
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> script;
    for (int i = 0; i < 4; ++i) script.emplace_back(1, frame);
    script.emplace_back(0, std::vector<uint8_t>(10, 0x0C));
    script.emplace_back(1, frame);
    std::atomic<size_t> taken{0};  // messages of the script read so far
    std::thread peer([&] {
        Feeder feed{p};
        for (size_t i = 0; i < script.size(); ++i)
            if (!omdtest::PollUntil([&] { return taken.load() == i; }) || !feed.send(script[i].first, script[i].second))
                return;
    });
    auto readFrame = [&] {
        size_t size = buffer.size();
        ASSERT_EQ(p.local->readRecord(1, buffer.data(), size, 8, 4, 20000), Status::Ok);
        ASSERT_EQ(size, frame.size());
        taken++;
    };
    for (int i = 0; i < 4; ++i) readFrame();
    // The loop's reader keeps the socket between its reads.
    const Session::Ownership between = p.local->socketOwner();
    EXPECT_EQ(between.owner, Session::SocketOwner::ReaderBetweenReads);
    EXPECT_EQ(between.channel, 1);
    // A one-shot read in the meantime reads the socket itself and gives it straight back.
    uint8_t reply[10];
    size_t n = sizeof reply;
    ASSERT_EQ(p.local->read(0, reply, n, 20000), Status::Ok);
    taken++;
    const Session::Ownership back = p.local->socketOwner();
    EXPECT_EQ(back.owner, Session::SocketOwner::ReaderBetweenReads);
    EXPECT_EQ(back.channel, 1);
    const uint64_t before = p.local->framesReadByReaders();
    readFrame();
    EXPECT_EQ(p.local->framesReadByReaders(), before + 1);
    peer.join();
    // The loop's reader leaves a read without its data: the reader thread takes the socket.
    n = sizeof reply;
    size_t size = buffer.size();
    EXPECT_EQ(p.local->readRecord(1, buffer.data(), size, 8, 4, 20), Status::TimedOut);
    EXPECT_TRUE(omdtest::PollUntil(
        [&] { return p.local->socketOwner().owner == Session::SocketOwner::ReaderThread; }));
    std::atomic<bool> got{false};
    std::thread other([&] {
        uint8_t b[4];
        size_t m = sizeof b;
        got = p.local->read(3, b, m, -1) == Status::Ok && b[3] == 0x33;
    });
    Feeder feed{p};
    ASSERT_TRUE(feed.send(3, std::vector<uint8_t>(4, 0x33)));
    EXPECT_TRUE(omdtest::PollUntil([&] { return got.load(); }));
    p.local->close();
    other.join();
}
