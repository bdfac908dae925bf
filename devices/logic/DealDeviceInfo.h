#pragma once
// The model abilities (4G modem, no playback on the PC) and the 4G data card of the
// account's cameras, written into the session's current device records after every
// completed device-list refresh. GUI thread only.
#include "services/http/LogicHttpBase.h"

#define DEF_VQHTTP_REQUEST_URL_vq_4GAbilities "DEF_VQHTTP_REQUEST_URL_vq_4GAbilities"
#define DEF_VQHTTP_REQUEST_URL_vq_Get4GData "DEF_VQHTTP_REQUEST_URL_vq_Get4GData"

class CDealDeviceInfo : public CLogicHttpBase {
public:
    CDealDeviceInfo() = default;

    // The model ability list; its answer asks for the card of every camera with 4G.
    void SendGet4GAbilities();
    // The 4G data card of one camera.
    void SendGet4GData(QString uid);

    // The device-list refresh the next requests belong to. Replies of an earlier refresh,
    // or of another user, are dropped.
    void SetRefreshGeneration(quint64 generation) { m_nGeneration = generation; }

    void DealHttpReplayJson(QString url, QString requestKey, cJSON* root,
                            const STRU_HTTP_REQUEST_PARAM& param) override;
    // Failures change nothing.
    void DealHttpReplayJsonError(QString, QString, int, const STRU_HTTP_REQUEST_PARAM&) override {}

private:
    void Deal4GAbilitiesResult(cJSON* root);
    void DealGet4GDataResult(cJSON* root);
    STRU_HTTP_REQUEST_PARAM MakeParam() const;
    bool IsCurrent(const STRU_HTTP_REQUEST_PARAM& param) const;

    quint64 m_nGeneration = 0;
};
