// Client side of the connect handshake, shared by the PPPP and IOTC calls (internal).
#pragma once

#include "platform/p2p/P2PDevice.h"
#include "platform/p2p/P2PSession.h"

#include <memory>
#include <string>

namespace omd::p2p {

enum class ConnectResult { Ok, NoDirectory, DirectoryFailed, Offline, Busy, Asleep, BadKey, UnknownId, Aborted, TimedOut };

struct ConnectTimes {
    uint32_t lookupMs = 0;
    uint32_t handshakeMs = 0;
    uint32_t totalMs = 0;
};

// Asks the rendezvous where a device is. Ok with host/port, Offline, or a failure.
ConnectResult lookupDevice(const std::string& directory, Family family, const std::string& id, int timeoutMs,
                           Abortable* abort, std::string& host, uint16_t& port);

// The rendezvous's one-line answer to a lookup: Ok with host and port ("ONLINE host port"),
// Offline ("OFFLINE"), anything else DirectoryFailed.
ConnectResult parseLookupReply(const std::string& line, std::string& host, uint16_t& port);

// The device's 8-byte handshake answer ("OMDP", refusal, connection kind, 2 reserved): Ok with
// the connection kind, the refusal's result, or Offline for an answer that is not one.
ConnectResult parseHandshakeAnswer(const uint8_t* answer, size_t size, uint8_t& mode);

// Looks the device up, connects and runs the handshake.
ConnectResult connectDevice(const std::string& directory, Family family, const std::string& id,
                            const std::string& key, bool wakeup, int timeoutMs, Abortable& abort,
                            std::shared_ptr<Session>& out, ConnectTimes* times);

// The rendezvous from the environment (OMDESK_P2P_DIRECTORY), or empty.
std::string directoryFromEnvironment();

bool validDeviceId(const std::string& id);

}  // namespace omd::p2p
