/*
 * Resolves the pane's usage sink: the one installed by SetVideoShowPaneUsage when set, otherwise a
 * function-local forwarder that passes alert-watch events to the analytics manager singleton.
 */
#include "liveview/pane/VideoShowPaneUsage.h"

#include "services/analytics/VQClientDAMgr.h"

namespace {

class CAnalyticsPaneUsage : public IVideoShowPaneUsage {
public:
    void SendAlertMsgWatch() override { CVQClientDAMgr::GetInstance()->SendAlertMsgWatch(); }
};

IVideoShowPaneUsage* g_usage = nullptr;

}  // namespace

void SetVideoShowPaneUsage(IVideoShowPaneUsage* usage) { g_usage = usage; }

IVideoShowPaneUsage* GetVideoShowPaneUsage() {
    static CAnalyticsPaneUsage analytics;
    return g_usage ? g_usage : &analytics;
}
