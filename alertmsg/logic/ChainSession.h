#pragma once
// The session check of the alert and motion-clip chains' page requests: a chain carries the
// session generation (CVQUserInfoMgr) it began under, and a page of an earlier session (signed
// out, or another account signed in since) is not asked for, since it would go out under the
// new session's credentials and its reply would be taken for the new account's. GUI thread.
#include "logdll/VQLog.h"
#include "services/session/VQUserInfoMgr.h"

#include <QtGlobal>

namespace alertmsg {

inline bool ChainSessionCurrent(quint64 session, const char* tag) {
    if (session == CVQUserInfoMgr::GetInstance()->GetSessionGeneration()) return true;
    VQ_LOG(L"alertmsglogic.log", 2, tag, "%s", "page of an earlier session not asked for");
    return false;
}

}  // namespace alertmsg
