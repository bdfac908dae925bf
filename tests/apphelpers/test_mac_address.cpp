// The machine's MAC address: its format, and one cached answer for every thread.
#include "app/common/NetworkHelpers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <thread>
#include <vector>

// Eight threads call GetMacAddress at once. Each must find an address equal to the first thread's,
// and a later call on the main thread must return the same value.
TEST(MacAddress, TwelveUpperCaseHexDigitsTheSameForEveryThread) {
    std::vector<QString> answers(8);
    // A vector<bool> packs its elements into shared bytes, so concurrent writes from threads would
    // race; char gives each thread its own byte.
    std::vector<char> found(8);  // not vector<bool>: its elements share bytes
    std::vector<std::thread> threads;
    for (size_t i = 0; i < answers.size(); ++i) {
        threads.emplace_back([&, i] {
            QString mac;
            found[i] = GetMacAddress(mac);
            answers[i] = mac;
        });
    }
    for (auto& t : threads) t.join();
    // The format and agreement checks only make sense when an adapter was found.
    if (!found[0]) { GTEST_SKIP() << "no Ethernet-type adapter on this machine"; }
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{12}$").match(answers[0]).hasMatch()) << answers[0].toStdString();
    for (size_t i = 1; i < answers.size(); ++i) {
        EXPECT_TRUE(found[i]);
        EXPECT_EQ(answers[i], answers[0]);
    }
    QString again;
    EXPECT_TRUE(GetMacAddress(again));
    EXPECT_EQ(again, answers[0]);
}
