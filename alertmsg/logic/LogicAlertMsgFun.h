#pragma once
// The alert kind codes with their display texts, and the four readers of alert replies: the
// maker's cloud's alert list and deleted-alert list, its motion-clip list, and the partner
// cloud's alert list. Stateless; the readers run on the alert store's thread, the display text
// on the GUI thread.
//
// Each reader appends to the list it is given. Empty text or text that is no JSON gives false
// and leaves *oldest alone; otherwise *oldest is set (0 when nothing was found) and the result
// tells whether the reply was usable. *oldest is the lower time bound of the page, from which
// the store asks for the next, older page.
#include "shell/interface/AlertMsgTypes.h"

#include <QList>
#include <QString>

struct cJSON;

// Whether a maker's-cloud reply carries the text code "20000" (numberToo: a number counts as
// its decimal text). Otherwise writes the reason to "alertmsglogic.log" under tag: a missing
// code, or the code received.
bool IsVQSuccessCode(cJSON* root, const char* tag, bool numberToo = false);

class CLogicAlertMsgFun {
public:
    CLogicAlertMsgFun() = delete;

    // The kind of a maker's-cloud (type, sub_type) pair: 1..9, or 11 for any other pair.
    static int GetAlertMsgKind(int type, int subType);
    // The translated name of kinds 1..10; empty for any other value.
    static QString GetAlertMsgTypeName(int kind);

    static bool GetAlertMsgInfoByJsonVQ(const QString& replyText, QList<STRU_ALERTMSG_HTTP_INFO>* alerts,
                                        uint* oldestTime);
    static bool GetAlertMsgInfoByJsonBR(const QString& replyText, QList<STRU_ALERTMSG_HTTP_INFO>* alerts,
                                        uint* oldestTime);
    static bool GetAlertMsgDelInfoByJsonVQ(const QString& replyText, QList<STRU_ALERTMSG_DEL_INFO>* entries,
                                           uint* oldestTime);
    static bool GetMemonotionInfoByJsonVQ(const QString& replyText, QList<STRU_ALERTMSG_HTTP_INFO>* clips,
                                          uint* oldestStart);
};
