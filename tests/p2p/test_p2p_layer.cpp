// The P2P layer across threads: channels, blocking rules, connect refusals, the AV calls.
#include <gtest/gtest.h>

#include "platform/p2p/AvApi.h"
#include "platform/p2p/IotcApi.h"
#include "platform/p2p/P2PDevice.h"
#include "platform/p2p/PpppApi.h"
#include "tests/support/WaitFor.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace omd::p2p;
using namespace std::chrono_literals;

namespace {

// The limit of a wait that only a hang would reach.
const std::chrono::milliseconds kHang{omdtest::ScaledTimeout(30000)};

// A device whose behaviour each test sets: admission, and what runs on each accepted session.
struct TestDevice {
    // Cast to Refusal for the admission answer. The tests set it back to 0 before the connects
    // that must succeed.
    std::atomic<int> refusal{0};
    // Sent as the answer's mode byte. RefusalsAndConnectionKind reads it back from the client's
    // session info.
    std::atomic<int> mode{0};
    std::atomic<bool> holdAdmission{false};  // the handshake waits until released
    std::atomic<int> admissionsAsked{0};     // handshakes that reached the admission question
    // Guards sessions and is the lock for the waits on cv, both for held admissions and for
    // waitSession.
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::shared_ptr<Session>> sessions;
    // Called with each accepted session after it is recorded. It is read without the mutex, so
    // tests set it before endpoint->start().
    std::function<void(std::shared_ptr<Session>)> run;
    std::unique_ptr<DeviceEndpoint> endpoint;

    // The admission callback counts the question first, so tests can wait until a handshake is
    // under way. It then waits while holdAdmission is set, for at most 10 s. Afterwards it answers
    // with whatever refusal and mode hold at that moment.
    TestDevice(Family family, const std::string& id, const std::string& directory) {
        endpoint = std::make_unique<DeviceEndpoint>(
            family, id, directory,
            [this](const DeviceEndpoint::Request&) {
                ++admissionsAsked;
                std::unique_lock<std::mutex> lock(mutex);
                cv.wait_for(lock, 10s, [this] { return !holdAdmission.load(); });
                DeviceEndpoint::Answer a;
                a.refusal = Refusal(refusal.load());
                a.mode = uint8_t(mode.load());
                return a;
            },
            [this](std::shared_ptr<Session> s) {
                {
                    std::lock_guard<std::mutex> lock(mutex);
                    sessions.push_back(s);
                }
                cv.notify_all();
                if (run) run(s);
            });
    }
    // Held handshakes are released first. The sessions are closed next, so that run callbacks
    // blocked in reads on them, such as the echo loops that return on a failed read, can end
    // before the endpoint stops.
    ~TestDevice() {
        release();
        closeAll();
        endpoint->stop();
    }
    void release() {
        holdAdmission = false;
        cv.notify_all();
    }
    void closeAll() {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto& s : sessions) s->close();
    }
    // Waits up to kHang for the session at position index in order of acceptance. It returns null
    // on time-out, which callers must check.
    std::shared_ptr<Session> waitSession(size_t index) {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, kHang, [&] { return sessions.size() > index; });
        return sessions.size() > index ? sessions[index] : nullptr;
    }
};

class P2PLayer : public ::testing::Test {
protected:
    // The libraries are set up once for the whole suite, each with room for 32 sessions.
    // NoFreeSessionWhenAllSlotsAreTaken depends on that count.
    static void SetUpTestSuite() {
        PPPP_Initialize(nullptr, 32);
        IOTC_Set_Max_Session_Number(32);
        IOTC_Initialize2(0);
        avInitialize(32);
    }
    // Each test gets its own rendezvous. Its address is also exported in OMDESK_P2P_DIRECTORY,
    // which OnlineCheckAsksTheRendezvous relies on when the server string is not an address.
    void SetUp() override {
        ASSERT_TRUE(rendezvous.start());
        directory = rendezvous.address();
        setenv("OMDESK_P2P_DIRECTORY", directory.c_str(), 1);
    }
    Rendezvous rendezvous;
    std::string directory;
};

// Message on a stream: u32 length, u8 writer, u32 sequence, then length-5 bytes of the writer's id.
std::vector<char> makeMessage(uint8_t writer, uint32_t seq, size_t length) {
    // The length field counts the bytes after itself, so the vector holds 4 + length bytes, and
    // length must be at least 5. Length 5 gives 9 bytes and no fill. Length and sequence are
    // copied in host byte order.
    std::vector<char> m(4 + length);
    uint32_t n = uint32_t(length);
    std::memcpy(m.data(), &n, 4);
    m[4] = char(writer);
    std::memcpy(m.data() + 5, &seq, 4);
    std::memset(m.data() + 9, writer, length - 5);
    return m;
}

// Six channels each get three writer threads of 150 messages and one reader thread. Every writer's
// messages must come back in sequence, with the fill intact. This holds only if concurrent writes
// on a channel are never split or mixed, and if the echo on the device keeps them whole.
TEST_F(P2PLayer, ChannelsKeepOrderAndBoundariesWithConcurrentWriters) {
    // The device echoes every message of every channel back on the same channel, checking it.
    std::atomic<int> deviceErrors{0};
    TestDevice device(Family::Pppp, "TEST-ECHO-000001", directory);
    device.run = [&](std::shared_ptr<Session> s) {
        std::vector<std::thread> echo;
        for (uint8_t ch = 0; ch < 6; ++ch) {
            echo.emplace_back([&, s, ch] {
                for (;;) {
                    uint32_t len = 0;
                    size_t n = 4;
                    // The device reads the length, then exactly that many bytes. It echoes both in
                    // one write, so the client sees the same framing.
                    if (s->read(ch, &len, n, -1) != Status::Ok) return;
                    std::vector<char> body(len);
                    n = len;
                    if (s->read(ch, body.data(), n, -1) != Status::Ok) return;
                    for (size_t i = 5; i < len; ++i)
                        if (body[i] != body[0]) ++deviceErrors;
                    std::vector<char> back(4 + len);
                    std::memcpy(back.data(), &len, 4);
                    std::memcpy(back.data() + 4, body.data(), len);
                    s->write(ch, back.data(), back.size());
                }
            });
        }
        for (auto& t : echo) t.join();
    };
    ASSERT_TRUE(device.endpoint->start());

    int h = PPPP_Connect("TEST-ECHO-000001", 0x49, 0, directory.c_str(), "key");
    ASSERT_GE(h, 0);
    constexpr int kWriters = 3, kMessages = 150;
    std::vector<std::thread> threads;
    std::atomic<int> clientErrors{0};
    for (uint8_t ch = 0; ch < 6; ++ch) {
        for (int w = 0; w < kWriters; ++w) {
            threads.emplace_back([=] {
                for (uint32_t i = 0; i < kMessages; ++i) {
                    // The writer id is ch·10 + w, and the length is 5 + (i·37 + w·101) % 3000, so
                    // from 5 to 3004. For example ch 2, w 1, i 4 gives id 21 and length 5 + 249 =
                    // 254.
                    auto m = makeMessage(uint8_t(ch * 10 + w), i, 5 + (i * 37 + w * 101) % 3000);
                    ASSERT_EQ(PPPP_Write(h, ch, m.data(), int(m.size())), int(m.size()));
                }
            });
        }
        threads.emplace_back([&, ch] {
            uint32_t next[kWriters] = {};
            for (int got = 0; got < kWriters * kMessages; ++got) {
                uint32_t len = 0;
                int size = 4;
                ASSERT_EQ(PPPP_Read(h, ch, reinterpret_cast<char*>(&len), &size, -1), 0);
                ASSERT_GE(len, 5u);
                std::vector<char> body(len);
                size = int(len);
                ASSERT_EQ(PPPP_Read(h, ch, body.data(), &size, -1), 0);
                int w = uint8_t(body[0]) - ch * 10;
                ASSERT_TRUE(w >= 0 && w < kWriters);
                uint32_t seq;
                std::memcpy(&seq, body.data() + 1, 4);
                if (seq != next[w]++) ++clientErrors;
                for (size_t i = 5; i < len; ++i)
                    if (body[i] != body[0]) ++clientErrors;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(clientErrors.load(), 0);
    EXPECT_EQ(deviceErrors.load(), 0);
    EXPECT_EQ(PPPP_ForceClose(h), 0);
}

// Six reads without a time limit block on an idle device. ForceClose must end every one with
// SESSION_CLOSED_CALLED, and later calls on the handle must report the same code.
TEST_F(P2PLayer, ForceCloseReleasesSixBlockedReaders) {
    TestDevice device(Family::Pppp, "TEST-IDLE-000001", directory);
    ASSERT_TRUE(device.endpoint->start());
    int h = PPPP_Connect("TEST-IDLE-000001", 0x49, 0, directory.c_str(), "");
    ASSERT_GE(h, 0);
    std::vector<std::future<int>> readers;
    std::atomic<int> started{0};
    for (uint8_t ch = 0; ch < 6; ++ch) {
        readers.push_back(std::async(std::launch::async, [h, ch, &started] {
            char buf[8];
            int size = 8;
            ++started;
            return PPPP_Read(h, ch, buf, &size, -1);
        }));
    }
    omdtest::WaitFor([&] { return started >= 6; });
    std::this_thread::sleep_for(50ms);  // the readers are then inside their blocking reads, which give no sign
    // A zero wait must still find every read unfinished, which shows they were blocked before the
    // close.
    for (auto& r : readers) EXPECT_EQ(r.wait_for(0ms), std::future_status::timeout);
    ASSERT_EQ(PPPP_ForceClose(h), 0);
    for (auto& r : readers) {
        ASSERT_EQ(r.wait_for(kHang), std::future_status::ready);  // reads without a time limit end only so
        EXPECT_EQ(r.get(), PPPP_ERR_SESSION_CLOSED_CALLED);
    }
    // A reader that comes late still learns that the session was closed.
    char buf[8];
    int size = 8;
    EXPECT_EQ(PPPP_Read(h, 0, buf, &size, -1), PPPP_ERR_SESSION_CLOSED_CALLED);
    EXPECT_EQ(PPPP_Check(h, nullptr), PPPP_ERR_SESSION_CLOSED_CALLED);
}

TEST_F(P2PLayer, ReadTimesOutWithPartialSizeAndSeesRemoteClose) {
    TestDevice device(Family::Pppp, "TEST-PART-000001", directory);
    ASSERT_TRUE(device.endpoint->start());
    int h = PPPP_Connect("TEST-PART-000001", 0x49, 0, directory.c_str(), "");
    ASSERT_GE(h, 0);
    auto s = device.waitSession(0);
    ASSERT_TRUE(s);
    s->write(3, "abc", 3);
    char buf[8];
    int size = 8;
    // Asks for 8 bytes when only 3 arrive within 200 ms. The call reports a time-out but still
    // sets size to 3 and keeps the bytes.
    EXPECT_EQ(PPPP_Read(h, 3, buf, &size, 200), PPPP_ERR_TIME_OUT);
    EXPECT_EQ(size, 3);
    EXPECT_EQ(std::string(buf, 3), "abc");
    s->close();
    size = 8;
    // After the device closes its side, even a read without a time limit returns the remote-close
    // code.
    EXPECT_EQ(PPPP_Read(h, 3, buf, &size, -1), PPPP_ERR_SESSION_CLOSED_REMOTE);
    EXPECT_LT(PPPP_Check(h, nullptr), 0);
    PPPP_ForceClose(h);
}

TEST_F(P2PLayer, ConnectBreakReleasesAConnect) {
    TestDevice device(Family::Pppp, "TEST-SLOW-000001", directory);
    // With admission held, the handshake stays open until the break ends it.
    device.holdAdmission = true;  // the device does not answer the handshake
    ASSERT_TRUE(device.endpoint->start());
    auto connect = std::async(std::launch::async, [&] {
        return PPPP_WakeUp_And_Connect("TEST-SLOW-000001", 0x49, 0, directory.c_str(), "");
    });
    // A break reaches only a connect under way: the device must have the handshake first.
    ASSERT_TRUE(omdtest::WaitFor([&] { return device.admissionsAsked > 0; }));
    EXPECT_EQ(connect.wait_for(200ms), std::future_status::timeout);  // checks that it waits meanwhile
    PPPP_Connect_Break("TEST-OTHER-00001");  // another id: no effect
    EXPECT_EQ(connect.wait_for(100ms), std::future_status::timeout);  // checks that it still waits
    PPPP_Connect_Break("TEST-SLOW-000001");
    // the device never answers: only the break (or the library's own time-out, another code) ends it
    ASSERT_EQ(connect.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(connect.get(), PPPP_ERR_USER_CONNECT_BREAK);
}

TEST_F(P2PLayer, IotcConnectStopAndAvClientExitReleaseWaits) {
    std::atomic<int> loginsSeen{0};  // outlives the device, whose session threads count
    TestDevice device(Family::Iotc, "TESTIOTCSLOW00000001", directory);
    device.holdAdmission = true;
    device.run = [&](std::shared_ptr<Session> s) {  // takes the AV login and never answers it
        Message m;
        if (s->take(0, KindAvLogin, m, int(kHang.count())) == Status::Ok) ++loginsSeen;
    };
    ASSERT_TRUE(device.endpoint->start());
    // The session number is reserved before the connect and handed to it.
    int sid = IOTC_Get_SessionID();
    ASSERT_GE(sid, 0);
    auto connect = std::async(std::launch::async, [&] { return IOTC_Connect_ByUID_Parallel("TESTIOTCSLOW00000001", sid); });
    // The stop is for a connect under way (a stop before it frees the reserved number instead).
    ASSERT_TRUE(omdtest::WaitFor([&] { return device.admissionsAsked > 0; }));
    EXPECT_EQ(connect.wait_for(200ms), std::future_status::timeout);
    IOTC_Connect_Stop_BySID(sid);
    ASSERT_EQ(connect.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(connect.get(), IOTC_ERR_CONNECT_STOPPED);

    // Now a device that accepts the session but never answers the AV login.
    device.release();
    // A fresh number is taken, since the stopped connect has ended the earlier one.
    sid = IOTC_Get_SessionID();
    // A successful connect returns the number it was given.
    ASSERT_EQ(IOTC_Connect_ByUID_Parallel("TESTIOTCSLOW00000001", sid), sid);
    auto login = std::async(std::launch::async, [&] {
        uint32_t service = 0;
        int resend = 0;
        return avClientStart2(sid, "nonce", "hash", 30, &service, 0, &resend);
    });
    // avClientExit releases a login that waits; the device must have the login first.
    ASSERT_TRUE(omdtest::WaitFor([&] { return loginsSeen > 0; }));
    EXPECT_EQ(login.wait_for(200ms), std::future_status::timeout);
    avClientExit(sid, 0);
    ASSERT_EQ(login.wait_for(kHang), std::future_status::ready);
    EXPECT_EQ(login.get(), AV_ERR_CLIENT_EXIT);
    EXPECT_EQ(IOTC_Session_Close(sid), 0);
}

// Each Refusal maps to one code in each family. For example, Busy gives PPPP_ERR_MAX_SESSION on
// one side and IOTC_ERR_NO_FREE_SESSION on the other.
TEST_F(P2PLayer, RefusalsAndConnectionKind) {
    struct Case {
        int refusal;
        int pppp;
        int iotc;
    } cases[] = {
        {int(Refusal::Busy), PPPP_ERR_MAX_SESSION, IOTC_ERR_NO_FREE_SESSION},
        {int(Refusal::Asleep), PPPP_ERR_DEVICE_ASLEEP, IOTC_ERR_DEVICE_ASLEEP},
        {int(Refusal::BadKey), PPPP_ERR_INVALID_KEY, IOTC_ERR_INVALID_UID},
    };
    TestDevice pppp(Family::Pppp, "TEST-REFU-000001", directory);
    TestDevice iotc(Family::Iotc, "TESTIOTCREFU00000001", directory);
    ASSERT_TRUE(pppp.endpoint->start());
    ASSERT_TRUE(iotc.endpoint->start());
    for (const Case& c : cases) {
        pppp.refusal = c.refusal;
        iotc.refusal = c.refusal;
        EXPECT_EQ(PPPP_Connect("TEST-REFU-000001", 0x49, 0, directory.c_str(), ""), c.pppp) << c.refusal;
        int sid = IOTC_Get_SessionID();
        EXPECT_EQ(IOTC_Connect_ByUID_Parallel("TESTIOTCREFU00000001", sid), c.iotc) << c.refusal;
    }
    // Unknown ids and an unregistered device are offline.
    EXPECT_EQ(PPPP_Connect("TEST-NONE-000001", 0x49, 0, directory.c_str(), ""), PPPP_ERR_DEVICE_NOT_ONLINE);
    int sid = IOTC_Get_SessionID();
    EXPECT_EQ(IOTC_Connect_ByUID_Parallel("TESTIOTCNONE00000001", sid), IOTC_ERR_DEVICE_OFFLINE);

    pppp.refusal = 0;
    iotc.refusal = 0;
    pppp.mode = 2;
    iotc.mode = 1;
    int h = PPPP_Connect("TEST-REFU-000001", 0x49, 0, directory.c_str(), "");
    ASSERT_GE(h, 0);
    PPPP_SessionInfo info;
    // The layout size is fixed, so the raw byte offsets below point at the mode field: byte 89 for
    // PPPP and byte 0 of the 64-byte IOTC info.
    static_assert(sizeof(PPPP_SessionInfo) == 92, "layout");
    ASSERT_EQ(PPPP_Check(h, &info), 0);
    // The client must report mode 2, the value the device gave in its answer.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&info)[89], 2);
    PPPP_ForceClose(h);
    sid = IOTC_Get_SessionID();
    ASSERT_EQ(IOTC_Connect_ByUID_Parallel("TESTIOTCREFU00000001", sid), sid);
    IOTC_SessionInfo iinfo;
    static_assert(sizeof(IOTC_SessionInfo) == 64, "layout");
    ASSERT_EQ(IOTC_Session_Check(sid, &iinfo), 0);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(&iinfo)[0], 1);
    IOTC_Session_Close(sid);
}

TEST_F(P2PLayer, NoFreeSessionWhenAllSlotsAreTaken) {
    TestDevice device(Family::Pppp, "TEST-MANY-000001", directory);
    ASSERT_TRUE(device.endpoint->start());
    std::vector<int> handles;
    // The 32 handles fill all the slots from SetUpTestSuite, so the 33rd connect is refused.
    // Closing one handle then lets a new connect succeed.
    for (int i = 0; i < 32; ++i) {
        int h = PPPP_Connect("TEST-MANY-000001", 0x49, 0, directory.c_str(), "");
        ASSERT_GE(h, 0);
        handles.push_back(h);
    }
    EXPECT_EQ(PPPP_Connect("TEST-MANY-000001", 0x49, 0, directory.c_str(), ""), PPPP_ERR_MAX_SESSION);
    PPPP_ForceClose(handles.back());
    handles.back() = PPPP_Connect("TEST-MANY-000001", 0x49, 0, directory.c_str(), "");
    EXPECT_GE(handles.back(), 0);
    for (int h : handles) PPPP_ForceClose(h);

    std::vector<int> sids;
    for (int i = 0; i < 32; ++i) sids.push_back(IOTC_Get_SessionID());
    for (int s : sids) ASSERT_GE(s, 0);
    // Thirty-two reserved session numbers, with no connect, already use up the IOTC pool.
    EXPECT_EQ(IOTC_Get_SessionID(), IOTC_ERR_NO_FREE_SESSION);
    for (int s : sids) IOTC_Session_Close(s);
}

TEST_F(P2PLayer, OnlineCheckAsksTheRendezvous) {
    TestDevice device(Family::Pppp, "TEST-ONLN-000001", directory);
    ASSERT_TRUE(device.endpoint->start());
    int result = -1;
    const int before = int(std::time(nullptr));
    // Return value 1 means online, and result is then the current time, between before and the
    // moment the call returns.
    ASSERT_EQ(PPPP_Check_DevOnline("TEST-ONLN-000001", directory.c_str(), 5, &result), 1);  // online: now
    EXPECT_GE(result, before);
    EXPECT_LE(result, int(std::time(nullptr)));
    device.endpoint->setOnline(false);
    int online = 1;
    // Polled, because the rendezvous needs time to learn that the device went offline. The loop
    // stops at 0 or at an error code.
    omdtest::WaitFor([&] {
        online = PPPP_Check_DevOnline("TEST-ONLN-000001", directory.c_str(), 5, &result);
        return online <= 0;
    });
    ASSERT_GE(online, 0);
    EXPECT_EQ(online, 0);
    EXPECT_EQ(result, 0);  // never seen before: no last time
    EXPECT_EQ(PPPP_Connect("TEST-ONLN-000001", 0x49, 0, directory.c_str(), ""), PPPP_ERR_DEVICE_NOT_ONLINE);
    // A server string that is no address falls back to the environment's rendezvous.
    ASSERT_EQ(PPPP_Check_DevOnline("TEST-ONLN-000001", "OPAQUE-INIT-STRING", 5, &result), 0);
    EXPECT_EQ(result, 0);
    // Nothing listens on port 1, so the one-second check reports that no rendezvous was reached.
    EXPECT_EQ(PPPP_Check_DevOnline("TEST-ONLN-000001", "127.0.0.1:1", 1, &result), PPPP_ERR_NO_RENDEZVOUS);
}

// The device never reads channel 1, so each 1 MiB write still returns its full size while the
// unsent count grows. The loop ends once unsent passes 150000, or after 64 writes. The count is
// kept per channel: channel 0 stays at 0.
TEST_F(P2PLayer, UnsentBytesGrowWhenThePeerDoesNotRead) {
    TestDevice device(Family::Pppp, "TEST-FULL-000001", directory);
    ASSERT_TRUE(device.endpoint->start());
    int h = PPPP_Connect("TEST-FULL-000001", 0x49, 0, directory.c_str(), "");
    ASSERT_GE(h, 0);
    std::vector<char> chunk(1 << 20, 'x');
    uint32_t unsent = 0;
    for (int i = 0; i < 64 && unsent <= 150000; ++i) {
        ASSERT_EQ(PPPP_Write(h, 1, chunk.data(), int(chunk.size())), int(chunk.size()));
        PPPP_Check_Buffer(h, 1, &unsent, nullptr);
    }
    EXPECT_GT(unsent, 150000u);
    uint32_t other = 1;
    PPPP_Check_Buffer(h, 0, &other, nullptr);
    EXPECT_EQ(other, 0u);
    PPPP_ForceClose(h);
}

// The device accepts a login only for nonce/hash, and after a refusal it waits for the next try.
// It then joins channel 4 for talk. For each control message it answers type + 1 with the same
// data, sends three video frames of 100 + i bytes with info byte i, and waits for talk audio.
TEST_F(P2PLayer, AvLoginControlFramesAndTalk) {
    TestDevice device(Family::Iotc, "TESTIOTCAVAV00000001", directory);
    std::atomic<int> talkBytes{0};
    device.run = [&](std::shared_ptr<Session> s) {
        for (;;) {
            int r = av::acceptLogin(*s, 0, [](const std::string& a, const std::string& p) {
                return a == "nonce" && p == "hash";
            }, 7, -1);
            if (r == 0) break;
            if (r != av::kLoginRefused) return;
        }
        if (av::joinServer(*s, 4, 5000) != Status::Ok) return;
        uint16_t type;
        std::vector<uint8_t> data;
        while (av::recvIoCtrl(*s, 0, type, data, -1) == Status::Ok) {
            av::sendIoCtrl(*s, 0, uint16_t(type + 1), data.data(), data.size());
            for (uint8_t i = 0; i < 3; ++i) {
                uint8_t info[24] = {i};
                std::vector<uint8_t> frame(100 + i, i);
                av::sendVideo(*s, 0, info, sizeof info, frame.data(), frame.size());
            }
            std::vector<uint8_t> tinfo, tdata;
            if (av::recvAudio(*s, 4, tinfo, tdata, 5000) == Status::Ok) talkBytes += int(tdata.size() + tinfo.size());
        }
    };
    ASSERT_TRUE(device.endpoint->start());
    int sid = IOTC_Get_SessionID();
    ASSERT_EQ(IOTC_Connect_ByUID_Parallel("TESTIOTCAVAV00000001", sid), sid);
    uint32_t service = 0;
    int resend = -1;
    // Refused, and the device loop goes back to accepting, so the second login on the same session
    // works.
    EXPECT_EQ(avClientStart2(sid, "nonce", "wrong", 5, &service, 0, &resend), AV_ERR_LOGIN_REFUSED);
    int av = avClientStart2(sid, "nonce", "hash", 5, &service, 0, &resend);
    ASSERT_GE(av, 0);
    // 7 is the service value the device passed to acceptLogin.
    EXPECT_EQ(service, 7u);
    EXPECT_EQ(resend, 0);

    int talk = -1;
    // Up to three tries 50 ms apart, since the device may not have joined channel 4 yet.
    for (int i = 0; i < 3 && talk < 0; ++i) {
        talk = avServStart(sid, nullptr, nullptr, 0, 0, 4);
        if (talk < 0) std::this_thread::sleep_for(50ms);  // the device side's pause between two tries
    }
    ASSERT_GE(talk, 0);

    char buf[4096];
    int actual = 0, expected = 0, infoSize = 0;
    char info[24];
    uint32_t index = 0;
    // Before any control message the device has sent no frame, so the non-blocking receive reports
    // that no data is ready.
    EXPECT_EQ(avRecvFrameData2(av, buf, sizeof buf, &actual, &expected, info, 24, &infoSize, &index),
              AV_ERR_DATA_NOREADY);
    uint32_t payload = 0x01020304;
    ASSERT_EQ(avSendIOCtrl(av, 0x1300, reinterpret_cast<const char*>(&payload), 4), 0);
    uint32_t type = 0;
    // The size limit works out to min(51200, 4096) = 4096. The reply carries the 4 payload bytes
    // under type 0x1300 + 1.
    ASSERT_EQ(avRecvIOCtrl(av, &type, buf, 51200 > int(sizeof buf) ? int(sizeof buf) : 51200, 2000), 4);
    EXPECT_EQ(type, 0x1301u);
    EXPECT_EQ(std::memcmp(buf, &payload, 4), 0);
    for (int i = 0; i < 3; ++i) {
        int r = AV_ERR_DATA_NOREADY;
        omdtest::WaitFor([&] {
            r = avRecvFrameData2(av, buf, sizeof buf, &actual, &expected, info, 24, &infoSize, &index);
            return r != AV_ERR_DATA_NOREADY;
        });
        // The return value is the frame size, 100 + i, and the index counts frames from 0.
        ASSERT_EQ(r, 100 + i);
        EXPECT_EQ(infoSize, 24);
        EXPECT_EQ(info[0], i);
        EXPECT_EQ(index, uint32_t(i));
    }
    char talkInfo[16] = {1};
    EXPECT_EQ(avSendAudioData(talk, "talkdata", 8, talkInfo, 16), 0);
    omdtest::WaitFor([&] { return talkBytes != 0; });
    // 8 bytes of talk data plus 16 bytes of info give 24.
    EXPECT_EQ(talkBytes.load(), 24);

    // A receive waiting for control messages is released by closing the session.
    auto waiting = std::async(std::launch::async, [&] { return avRecvIOCtrl(av, &type, buf, sizeof buf, 10000); });
    std::this_thread::sleep_for(50ms);  // the receive is then waiting, which gives no sign
    EXPECT_EQ(IOTC_Session_Close(sid), 0);
    ASSERT_EQ(waiting.wait_for(kHang), std::future_status::ready);
    int r = waiting.get();
    // Either code is accepted for a receive that is released by the close.
    EXPECT_TRUE(r == AV_ERR_SESSION_CLOSED || r == AV_ERR_INVALID_CHANNEL) << r;
    // Once the session is closed, the AV channel no longer exists for sending.
    EXPECT_EQ(avSendIOCtrl(av, 0x1300, buf, 4), AV_ERR_INVALID_CHANNEL);
}

}  // namespace
