// A failing random generator (getrandom wrapped at link time): no nonce, no constant, and the
// connection fails with its own code instead of going out.
#include "pbase/P2PEngineHandler.h"
#include "pbase/PBCamera.h"
#include "pbase/PBCameraManager.h"
#include "pbase/PBRandom.h"
#include "pbase/PBase.h"
#include "pbase/p2p/CameraAuth.h"
#include "pbase/p2p/TNPEngine.h"

#include <gtest/gtest.h>

#include <sys/random.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

namespace {
// Read by the wrapper on every call; set and cleared by the fixture.
std::atomic<bool> g_fail{false};
}

// With the linker's --wrap=getrandom, calls to getrandom land in __wrap_getrandom, and
// __real_getrandom names the library's own function.
extern "C" ssize_t __real_getrandom(void* buffer, size_t length, unsigned int flags);
extern "C" ssize_t __wrap_getrandom(void* buffer, size_t length, unsigned int flags) {
    // Fails the way getrandom reports an error: -1 with errno set, here EIO.
    if (g_fail.load()) {
        errno = EIO;
        return -1;
    }
    // With failure off, every request passes straight through to the real generator.
    return __real_getrandom(buffer, length, flags);
}

namespace {

using namespace pbase;

// Records state, error and connect reports as (kind, value) pairs under a mutex that the test also
// locks to read them; frames and command results are dropped, and the relay policy hands the
// stream back unchanged.
struct Reports : P2PEngineHandler {
    void onCameraState(PBCamera*, int state) override { add("state", state); }
    void onP2PError(PBCamera*, int code) override { add("error", code); }
    void onCommandResult(PBCamera*, P2PCommand*, int) override {}
    void onConnectResult(PBCamera*, int result, bool) override { add("connect", result); }
    void onRecvVideoFrame(PBCamera*, PBVideoFrame*) override {}
    void onRecvAudioFrame(PBCamera*, PBAudioFrame*) override {}
    void onSessionTooMany(PBCamera*, int, bool) override {}
    int applyRelayQualityPolicy(PBCamera*, int stream) override { return stream; }
    void add(const char* what, int value) {
        std::lock_guard<std::mutex> lock(mutex);
        events.emplace_back(what, value);
    }
    std::mutex mutex;
    std::vector<std::pair<std::string, int>> events;
};

// Failure is on for each test here and off again afterwards, so other tests in the process get the
// real generator.
struct FailingRandom : ::testing::Test {
    void SetUp() override { g_fail = true; }
    void TearDown() override { g_fail = false; }
};

TEST_F(FailingRandom, NoTextIsDrawnFromAFailedGenerator) {
    EXPECT_TRUE(randomText(15).empty());
    EXPECT_TRUE(randomTextFrom(*secureRandomSource(), "ab", 8).empty());
    uint32_t value = 7;
    // A failed draw returns false; value is checked only after a successful one.
    EXPECT_FALSE(secureRandomSource()->draw(100, value));
    // Turning failure off mid-test shows that the same calls recover at once.
    g_fail = false;
    EXPECT_EQ(randomText(15).size(), 15u);
    EXPECT_TRUE(secureRandomSource()->draw(100, value));
    EXPECT_LT(value, 100u);
}

// Connecting must fail before anything reaches the camera: the code comes back directly, no
// connection is counted and no nonce is stored.
TEST_F(FailingRandom, TheConnectionFailsWithoutAskingTheCamera) {
    Reports reports;
    PBCameraManager cameras;
    TNPEngine engine(&reports);
    PBCamera* camera = cameras.addOrUpdateCamera("DEMO-TNP-000001-ABCDE", 0, "admin", "Kp4Wz8Qm2Xr6Tn1",
                                                 "127.0.0.1:1", "key", 0);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(engine.connectCamera(camera, false), PB_ERR_NO_RANDOM);
    EXPECT_EQ(engine.connectionCount(), 0u);
    {
        std::lock_guard<std::mutex> lock(reports.mutex);
        // Reported as a failed connection; the engine never started one (no progress 30).
        ASSERT_EQ(reports.events.size(), 1u);
        EXPECT_EQ(reports.events[0].first, "connect");
        EXPECT_EQ(reports.events[0].second, PB_ERR_NO_RANDOM);
    }
    EXPECT_TRUE(camera->authNonce.empty());

    // A session that cannot draw nonces for its commands fails with the same code.
    engine.afterConnect(camera);
    // Held to the end of the test while the second report is read.
    std::lock_guard<std::mutex> lock(reports.mutex);
    ASSERT_EQ(reports.events.size(), 2u);
    EXPECT_EQ(reports.events[1].first, "error");
    EXPECT_EQ(reports.events[1].second, PB_ERR_NO_RANDOM);
}

}  // namespace
