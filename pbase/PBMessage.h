/*
 * Defines the message objects a camera thread receives: a base class that carries the type code,
 * and subclasses that carry each request's arguments, matched by that code.
 */
#pragma once
// Messages posted to a camera's "CAMERA_THREAD"; the camera thread deletes them after running them.

#include "pbase/P2PCommand.h"
#include "pbase/PBObject.h"

namespace pbase {

enum PBMessageType {
    PBMessageConnect = 0,
    PBMessageDisconnect = 1,
    PBMessageStartVideo = 2,
    PBMessageStopVideo = 3,
    PBMessageStartListen = 4,
    PBMessageStopListen = 5,
    PBMessageEngineStartTalk = 6,
    PBMessageEngineStopTalk = 7,
    PBMessageStartTalk = 8,
    PBMessageStopTalk = 9,
    PBMessageCommand = 10,
};

class PBMessage : public PBObject {
public:
    explicit PBMessage(int t) : type(t) {}
    int type;
};

class PBConnectMessage : public PBMessage {
public:
    explicit PBConnectMessage(bool f) : PBMessage(PBMessageConnect), force(f) {}
    bool force;
};

class PBStartVideoMessage : public PBMessage {
public:
    PBStartVideoMessage(int low, int high, int s)
        : PBMessage(PBMessageStartVideo), startTimeLow(low), startTimeHigh(high), stream(s) {}
    // Joins the two 32-bit halves. The low half goes through uint32_t first so that a negative
    // value is not sign-extended over the high bits. Example: low -1 and high 1 give 0x1FFFFFFFF =
    // 8589934591.
    int64_t startTime() const {
        return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(startTimeHigh)) << 32) |
                                    static_cast<uint32_t>(startTimeLow));
    }
    int startTimeLow;
    int startTimeHigh;
    int stream;
};

class PBStartTalkMessage : public PBMessage {
public:
    PBStartTalkMessage(int mode, bool isAac) : PBMessage(PBMessageStartTalk), talkMode(mode), aac(isAac) {}
    int talkMode;
    bool aac;
};

// Holds the reference the command was created with; deleting the message releases it.
class PBCommandMessage : public PBMessage {
public:
    explicit PBCommandMessage(P2PCommand* c) : PBMessage(PBMessageCommand), command(c) {}
    // Releases only a non-null command, so a message built with null is deleted without touching
    // any command.
    ~PBCommandMessage() override {
        if (command) command->release();
    }
    P2PCommand* command;
};

}  // namespace pbase
