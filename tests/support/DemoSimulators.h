#pragma once
// The simulated cloud and the simulated cameras of the demo data set, with the client pointed at
// both (API base, P2P rendezvous). One per test suite.
#include "app/region/LocationLanguage.h"
#include "pbase/PBaseImpl.h"
#include "pbase/PBaseParts.h"
#include "pbase/video/VideoEngine.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/DemoAccount.h"
#include "tests/support/CloudSimProcess.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <string>

struct DemoSimulators {
    // cloudOptions: the cloud's data set and arguments (default: the demo data set).
    explicit DemoSimulators(CloudSimProcess::Options cloudOptions = CloudSimProcess::Options())
        : cloud(std::move(cloudOptions)) {}

    CloudSimProcess cloud;
    CamSimProcess cameras;

    // cameraData: a camsim data set in place of the demo cameras (same ids as the cloud's).
    bool Start(std::string* error, const std::string& cameraData = std::string()) {
        if (!cloud.Start(error)) return false;
        if (!cameras.start(cameraData.empty() ? std::string(OMD_SOURCE_DIR) + "/tools/camsim/data/demo.json"
                                              : cameraData)) {
            if (error) *error = cameras.error();
            return false;
        }
        qputenv("OMDESK_P2P_DIRECTORY", QByteArray::fromStdString(cameras.rendezvous()));
        ApiBaseUrl.set(cloud.ApiBaseUrl());
        return true;
    }
    ~DemoSimulators() { ApiBaseUrl.reset(); }

    // The demo account of the simulated cloud, signed in.
    static void SignInDemoUser() { omdtest::SignInDemoUser(); }

    // A camera engine of its own for one test, with a video engine the test owns too.
    static std::unique_ptr<pbase::PBaseImpl> MakeEngine(std::unique_ptr<pbase::VideoEngine>& video) {
        pbase::PBaseParts parts = pbase::defaultPBaseParts();
        parts.videoEngine = [&video](pbase::VideoEngineHandler* h) -> pbase::VideoEngine* {
            video = std::make_unique<pbase::VideoEngine>(h);
            return video.get();
        };
        return std::make_unique<pbase::PBaseImpl>(parts);
    }
};

// A test fixture on Base whose suite runs with the demo simulators started once: sims_.
template <class Base>
class DemoSimulatorsSuite : public Base {
protected:
    static void SetUpTestSuite() {
        sims_ = new DemoSimulators(cloudOptions_);
        std::string error;
        ASSERT_TRUE(sims_->Start(&error)) << error;
    }
    static void TearDownTestSuite() {
        delete sims_;
        sims_ = nullptr;
    }
    static inline DemoSimulators* sims_ = nullptr;
    // A suite may set the cloud's data set and arguments before this suite's set-up runs.
    static inline CloudSimProcess::Options cloudOptions_;
};
