#pragma once
// A test suite that shares one simulated cloud among its tests and resets it before each.
#include "tests/support/CloudSimProcess.h"

#include <gtest/gtest.h>

class CloudSimSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sim_ = new CloudSimProcess();
        std::string error;
        ASSERT_TRUE(sim_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete sim_;
        sim_ = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(sim_->Reset()); }

    static inline CloudSimProcess* sim_ = nullptr;
};
