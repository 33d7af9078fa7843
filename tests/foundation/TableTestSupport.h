#pragma once
// Helpers of the table tests: writing raw table files and reading the failure log.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace table_test {

// Every "Assert*.txt" of the current folder, concatenated.
inline std::string ReadAssertLog() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    zone_test::WriteFile(p, std::string(bytes.begin(), bytes.end()));
}

inline void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

} // namespace table_test
