#pragma once
// What the alert tests share: a simulated cloud for the suite, with the client pointed at it
// and the demo account (user 1234, its partner token) signed in.
#include "app/region/LocationLanguage.h"
#include "services/http/CloudRequest.h"
#include "services/session/VQUserInfoMgr.h"
#include "tests/support/CloudSimProcess.h"
#include "tests/support/DemoAccount.h"

#include <gtest/gtest.h>

namespace alerttest {

constexpr qint64 kUser = 1234;

// Starts the simulator (null on failure, with a test failure) and signs the demo user in.
inline CloudSimProcess* StartCloud(const CloudSimProcess::Options& options = {}) {
    auto* sim = new CloudSimProcess(options);
    std::string error;
    if (!sim->Start(&error)) {
        ADD_FAILURE() << error;
        delete sim;
        return nullptr;
    }
    ApiBaseUrl.set(sim->ApiBaseUrl());
    qputenv("OMDESK_PARTNER_OPENAPI_BASE", sim->PartnerOpenApiBaseUrl().toUtf8());
    qputenv("OMDESK_PARTNER_CLIENT_ID", sim->PartnerClientId().toUtf8());
    ReloadPartnerSettings();
    omdtest::SignInDemoUser();  // user kUser
    omdtest::SignInDemoPartner();
    CVQUserInfoMgr::GetInstance()->SetLoginType(CVQUserInfoMgr::LoginVQ);
    return sim;
}

inline void StopCloud(CloudSimProcess** sim) {
    delete *sim;
    *sim = nullptr;
    ApiBaseUrl.reset();
}

}  // namespace alerttest
