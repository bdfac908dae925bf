#pragma once
// The attempt counter that alert and motion-clip requests carry as decimal text in the first
// slot of their record: "0" when first sent; a failed request is sent again while it is below
// kLastAttempt, so at most four times. GUI thread.
#include "services/http/HttpReplay.h"

#include <QString>

namespace alertmsg {

constexpr int kLastAttempt = 3;

inline int Attempt(const STRU_HTTP_REQUEST_PARAM& param) { return param.var0.toString().toInt(); }

inline bool AttemptsLeft(const STRU_HTTP_REQUEST_PARAM& param) { return Attempt(param) < kLastAttempt; }

// The same record with the next attempt number.
inline STRU_HTTP_REQUEST_PARAM NextAttempt(const STRU_HTTP_REQUEST_PARAM& param) {
    STRU_HTTP_REQUEST_PARAM next = param;
    next.var0 = QString::number(Attempt(param) + 1);
    return next;
}

}  // namespace alertmsg
