#pragma once
// The simulated cloud and the simulated cameras of the demo data set, with the client pointed at
// both (API base, P2P rendezvous). One per test suite.
#include "app/region/LocationLanguage.h"
#include "tests/support/CamSimProcess.h"
#include "tests/support/CloudSimProcess.h"

#include <QByteArray>
#include <QtGlobal>

#include <string>

struct DemoSimulators {
    CloudSimProcess cloud;
    CamSimProcess cameras;

    bool Start(std::string* error) {
        if (!cloud.Start(error)) return false;
        if (!cameras.start(std::string(OMD_SOURCE_DIR) + "/tools/camsim/data/demo.json")) {
            if (error) *error = cameras.error();
            return false;
        }
        qputenv("OMDESK_P2P_DIRECTORY", QByteArray::fromStdString(cameras.rendezvous()));
        ApiBaseUrl.set(cloud.ApiBaseUrl());
        return true;
    }
    ~DemoSimulators() { ApiBaseUrl.reset(); }
};
