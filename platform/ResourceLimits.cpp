/*
 * Reads the process's descriptor limits and raises the soft one on request. Both functions compare
 * or return values passed through Limit, which turns "unlimited" into the largest 64-bit number,
 * so ordinary comparisons hold for it too.
 */
#include "platform/ResourceLimits.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {
uint64_t Limit(rlim_t v) { return v == RLIM_INFINITY ? UINT64_MAX : uint64_t(v); }
} // namespace

DescriptorLimit CurrentDescriptorLimit() {
    struct rlimit r{};
    // A failed call reports both limits as 0.
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) return {};
    return {Limit(r.rlim_cur), Limit(r.rlim_max)};
}

bool RaiseDescriptorLimit(uint64_t need, std::string* error) {
    struct rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) != 0) {
        if (error) *error = std::string("getrlimit(RLIMIT_NOFILE): ") + std::strerror(errno);
        return false;
    }
    if (Limit(r.rlim_cur) >= need) return true;
    if (Limit(r.rlim_max) < need) {
        if (error)
            *error = "descriptor hard limit " + std::to_string(Limit(r.rlim_max)) + " is below the " +
                     std::to_string(need) + " the server needs (raise LimitNOFILE or ulimit -Hn)";
        return false;
    }
    // The hard limit goes back as read: with soft 1024, hard 4096 and a need of 2000, only the
    // soft limit changes, to 2000.
    r.rlim_cur = rlim_t(need);
    if (setrlimit(RLIMIT_NOFILE, &r) != 0) {
        if (error) *error = std::string("setrlimit(RLIMIT_NOFILE): ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace platform
