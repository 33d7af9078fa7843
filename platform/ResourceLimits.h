#pragma once
// The process's descriptor limit. Every session, link, listener and log file
// takes a descriptor; the soft limit a service starts with (often 1,024) is
// below what a full client pool needs.
#include <cstdint>
#include <string>

namespace platform {

struct DescriptorLimit {
    uint64_t soft = 0, hard = 0;  // UINT64_MAX: unlimited
};

// What a server with `clientSessions` client sessions needs: one for each
// session and a reserve for its listeners, peer links, ring links, the
// completion port and the log and data files it opens.
constexpr uint64_t kDescriptorReserve = 256;
constexpr uint64_t DescriptorsFor(uint64_t clientSessions) { return clientSessions + kDescriptorReserve; }
// The limit the service unit sets, for pools up to this size less the reserve.
constexpr uint64_t kUnitDescriptorLimit = 65536;

DescriptorLimit CurrentDescriptorLimit();
// Raises the soft limit to at least `need` (never lowers it). False, with
// `error` telling the limits and the need, when the hard limit is lower or the
// call fails.
bool RaiseDescriptorLimit(uint64_t need, std::string* error);

} // namespace platform
