#pragma once
// Helpers for the world tests: log files by prefix and a server tick the
// test sets.
#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/ServerTick.h"
#include "support/TempDir.h"

namespace world_test {

// Every file in the current folder whose name starts with prefix, joined.
inline std::string ReadLogs(const std::string& prefix) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0)
            all += zone_test::ReadFile(e.path());
    return all;
}

inline size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The server tick, fixed by the test while it lives.
class FixedTick {
public:
    FixedTick() { ServerTick::SetSource(&Read); }
    ~FixedTick() { ServerTick::SetSource(nullptr); }
    void Set(uint32_t tick) { value_ = tick; }

private:
    static uint32_t Read() { return value_; }
    static inline uint32_t value_ = 0;
};

} // namespace world_test
