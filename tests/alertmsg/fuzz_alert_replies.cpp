// The four readers of alert replies on arbitrary text.
#include "alertmsg/logic/LogicAlertMsgFun.h"

#include <cstddef>
#include <cstdint>

// The same alert list and oldest value are passed to all four readers without being reset, so each
// later reader gets whatever the earlier ones left in them.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // QString::fromUtf8 replaces invalid sequences instead of failing, so every byte string
    // reaches the readers as some text.
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    QList<STRU_ALERTMSG_HTTP_INFO> alerts;
    QList<STRU_ALERTMSG_DEL_INFO> entries;
    uint oldest = 0;
    CLogicAlertMsgFun::GetAlertMsgInfoByJsonVQ(text, &alerts, &oldest);
    CLogicAlertMsgFun::GetAlertMsgInfoByJsonBR(text, &alerts, &oldest);
    CLogicAlertMsgFun::GetAlertMsgDelInfoByJsonVQ(text, &entries, &oldest);
    CLogicAlertMsgFun::GetMemonotionInfoByJsonVQ(text, &alerts, &oldest);
    return 0;
}
