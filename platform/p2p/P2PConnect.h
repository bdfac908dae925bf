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

// Looks the device up, connects and runs the handshake.
ConnectResult connectDevice(const std::string& directory, Family family, const std::string& id,
                            const std::string& key, bool wakeup, int timeoutMs, Abortable& abort,
                            std::shared_ptr<Session>& out, ConnectTimes* times);

// The rendezvous from the environment (OMDESK_P2P_DIRECTORY), or empty.
std::string directoryFromEnvironment();

bool validDeviceId(const std::string& id);

}  // namespace omd::p2p
