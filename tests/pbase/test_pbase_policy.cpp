// The relay-quality policy with a fixed clock and a fixed draw.

#include "PBaseFakes.h"

#include "pbase/PBCameraManager.h"

#include <gtest/gtest.h>

using namespace pbase;
using namespace pbase_test;

namespace {

// One row of the table: the camera's kind and mode, the twelve policy values, the fixed time of
// day and draw, the stream asked for, and what must come back (the stream, whether one "limited:"
// event is raised, whether the generator was asked).
struct PolicyCase {
    const char* name;
    int kind;
    int mode;
    std::array<int, 12> policy;
    uint32_t timeOfDay;
    uint32_t draw;
    int streamIn;
    int streamOut;
    bool limited;
    bool drawn;  // whether the generator is asked
};

// 12:30 as seconds of the day, 45000, which lies inside the window 43200..46800 (12:00 to 13:00)
// used below.
constexpr uint32_t kNoon30 = 12 * 3600 + 30 * 60;

}  // namespace

// As the rows expect: kind 1 and modes 0 and 2 are left alone; otherwise HD (1) and auto (0) may
// become SD (2), while 2 and 3 never change. Outside every window the first value is the
// percentage and a draw below it lowers; inside a window the second value is HD's percentage and
// auto is lowered without a draw.
TEST(PBaseRelayPolicy, Table) {
    const std::array<int, 12> none{};
    const std::array<int, 12> always{100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::array<int, 12> noonWindow{0, 0, 43200, 46800, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::array<int, 12> noonWindowAlways{0, 100, 43200, 46800, 0, 0, 0, 0, 0, 0, 0, 0};
    // The first pair is empty (0, 0), so the pair after it is never consulted and 12:30 counts as
    // outside.
    const std::array<int, 12> hiddenByEmpty{0, 100, 0, 0, 43200, 46800, 0, 0, 0, 0, 0, 0};
    // Start 46800 after end 43200: no time falls inside, so 45000 is judged outside.
    const std::array<int, 12> reversed{0, 100, 46800, 43200, 0, 0, 0, 0, 0, 0, 0, 0};
    // The first two windows miss 45000; only the third holds it.
    const std::array<int, 12> thirdWindow{0, 100, 100, 200, 300, 400, 43200, 46800, 0, 0, 0, 0};
    const std::array<int, 12> fifty{50, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::array<int, 12> negative{-5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    const std::vector<PolicyCase> cases = {
        {"all zero keeps HD", 0, 1, none, kNoon30, 0, 1, 1, false, true},
        {"all zero keeps auto", 0, 3, none, kNoon30, 0, 0, 0, false, true},
        {"IOTC camera untouched", 1, 1, always, kNoon30, 0, 1, 1, false, false},
        {"PPPP peer-to-peer untouched", 0, 0, always, kNoon30, 0, 1, 1, false, false},
        {"PPPP mode 2 untouched", 0, 2, always, kNoon30, 0, 1, 1, false, false},
        {"relay HD lowered with report", 0, 1, always, kNoon30, 99, 1, 2, true, true},
        {"relay auto lowered quietly", 0, 1, always, kNoon30, 99, 0, 2, false, true},
        {"SD stays", 0, 1, always, kNoon30, 0, 2, 2, false, false},
        {"code 3 stays", 0, 3, always, kNoon30, 0, 3, 3, false, false},
        {"auto inside a window: no draw", 0, 3, noonWindow, kNoon30, 0, 0, 2, false, false},
        {"HD inside a window of 0 percent", 0, 3, noonWindow, kNoon30, 0, 1, 1, false, true},
        {"HD inside a window of 100 percent", 0, 3, noonWindowAlways, kNoon30, 99, 1, 2, true, true},
        {"window start counts as inside", 0, 1, noonWindow, 43200, 0, 0, 2, false, false},
        {"window end counts as inside", 0, 1, noonWindow, 46800, 0, 0, 2, false, false},
        {"just after the window", 0, 1, noonWindowAlways, 46801, 0, 1, 1, false, true},
        {"empty first window hides the rest", 0, 1, hiddenByEmpty, kNoon30, 0, 1, 1, false, true},
        {"start after end never contains", 0, 1, reversed, 45000, 0, 0, 0, false, true},
        {"third window is looked at", 0, 1, thirdWindow, kNoon30, 50, 1, 2, true, true},
        {"draw below the percentage lowers", 0, 1, fifty, kNoon30, 49, 1, 2, true, true},
        {"draw at the percentage keeps", 0, 1, fifty, kNoon30, 50, 1, 1, false, true},
        {"negative percentage never lowers", 0, 1, negative, kNoon30, 0, 1, 1, false, true},
    };

    // Each row builds a fresh FakeWorld, so events and draw counts never carry over to the next
    // row.
    for (const PolicyCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeWorld world;
        PBCamera* camera = world.add("cam", c.kind);
        camera->mode = c.mode;
        const auto& p = c.policy;
        world.pb->setRelayQualityPolicy(p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10], p[11]);
        world.clock->secondsOfDay = c.timeOfDay;
        world.random->value = c.draw;
        EXPECT_EQ(world.pb->applyRelayQualityPolicy(camera, c.streamIn), c.streamOut);
        EXPECT_EQ(world.handler.eventsStarting("limited:").size(), c.limited ? 1u : 0u);
        // draws counts calls to the fake generator, telling a percentage check apart from a case
        // decided without one.
        EXPECT_EQ(world.random->draws > 0, c.drawn);
    }
}

// Through setVideoResolution: relay mode 1 with a 100 percent policy lowers the HD request, stores
// 2 as the camera's stream and raises "limited:cam".
TEST(PBaseRelayPolicy, AppliedBySetVideoResolutionAndStoredAsTheStream) {
    FakeWorld world;
    PBCamera* camera = world.add("cam", 0);
    camera->mode = 1;
    camera->curSessionCount = 4;
    world.pb->setRelayQualityPolicy(100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    ASSERT_EQ(world.pb->setVideoResolution("cam", 1, nullptr), 0);
    EXPECT_EQ(camera->stream.load(), 2);
    EXPECT_EQ(world.handler.eventsStarting("limited:"), (std::vector<std::string>{"limited:cam"}));
    world.drain("cam");
    auto sent = world.engine(0).callsOf("command");
    ASSERT_EQ(sent.size(), 1u);
    // The payload reads as two little-endian 32-bit values, 2 and 4: the lowered stream and the
    // curSessionCount set above.
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{2, 0, 0, 0, 4, 0, 0, 0}));
}
