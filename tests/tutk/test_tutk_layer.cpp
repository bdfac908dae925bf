// The TUTK engine over the real IOTC/AV layer with a device in the test process that holds the
// connect, or never answers the login: a disconnect breaks either off at once.

#include "pbase/PBCamera.h"
#include "pbase/p2p/TUTKEngine.h"
#include "platform/p2p/P2PDevice.h"
#include "tests/tnp/TnpTestSupport.h"
#include "tests/support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

using namespace pbase;

namespace {

const char kId[] = "layeriotc0000001abcd";

// A device whose handshake waits while holdConnect is set and which never answers a login.
class SilentDevice {
public:
    bool start() {
        if (!rendezvous.start()) return false;
        endpoint = std::make_unique<omd::p2p::DeviceEndpoint>(
            omd::p2p::Family::Iotc, kId, rendezvous.address(),
            [this](const omd::p2p::DeviceEndpoint::Request&) {
                ++handshakes;
                std::unique_lock<std::mutex> lock(m);
                cv.wait_for(lock, std::chrono::seconds(120), [&] { return stopping || !holdConnect; });
                return omd::p2p::DeviceEndpoint::Answer{};
            },
            [this](std::shared_ptr<omd::p2p::Session> s) {
                std::unique_lock<std::mutex> lock(m);
                cv.wait_for(lock, std::chrono::seconds(10), [&] { return stopping || s->closeReason() != omd::p2p::Status::Ok; });
                s->close();
            });
        return endpoint->start();
    }
    void stop() {
        {
            std::lock_guard<std::mutex> lock(m);
            stopping = true;
        }
        cv.notify_all();
        if (endpoint) endpoint->stop();
        rendezvous.stop();
    }
    ~SilentDevice() { stop(); }

    omd::p2p::Rendezvous rendezvous;
    std::unique_ptr<omd::p2p::DeviceEndpoint> endpoint;
    std::mutex m;
    std::condition_variable cv;
    std::atomic<bool> holdConnect{false};
    std::atomic<int> handshakes{0};  // begun, the held ones included
    bool stopping = false;
};

}  // namespace

TEST(TutkEngineLayer, ADisconnectBreaksOffAConnectOrALoginAtOnce) {
    SilentDevice device;
    ASSERT_TRUE(device.start());
    ::setenv("OMDESK_P2P_DIRECTORY", device.rendezvous.address().c_str(), 1);
    tnp_test::RecordingHandler handler;
    TUTKEngine engine(&handler);
    ASSERT_EQ(engine.startEngine(), 0);
    struct Case {
        bool holdConnect;
        int state;
        int result;
    };
    for (const Case& c : {Case{true, 30, -27}, Case{false, 60, -20017}}) {
        SCOPED_TRACE(c.state);
        device.holdConnect = c.holdConnect;
        TUTKCamera camera(kId);
        camera.password = "Hy8Qa4Zl2Pe6Rf0";
        const int handshakesBefore = device.handshakes.load();
        auto result = std::async(std::launch::async, [&] { return engine.connectCamera(&camera, false); });
        omdtest::WaitFor([&] { return camera.state.load() == c.state; });
        ASSERT_EQ(camera.state.load(), c.state);
        if (c.holdConnect) {
            // the device holds the handshake: the connect is inside the library call
            ASSERT_TRUE(omdtest::PollUntil([&] { return device.handshakes.load() > handshakesBefore; }));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // inside the login, which gives no sign of it
        }
        EXPECT_EQ(engine.disconnectCamera(&camera), 0);
        // the device holds the call for two minutes: only the disconnect ends it in this time
        ASSERT_EQ(result.wait_for(std::chrono::milliseconds(omdtest::ScaledTimeout(30000))), std::future_status::ready);
        // The login's wait ends with the library's exit answer or its closed session.
        const int r = result.get();
        if (c.state == 60) { EXPECT_TRUE(r == -20017 || r == -20015 || r == -20000) << r; }
        else EXPECT_EQ(r, c.result);
        EXPECT_FALSE(engine.checkSession(&camera));
        EXPECT_EQ(engine.connectionCount(), 0u);
    }
    engine.stopEngine();
    device.stop();
}
