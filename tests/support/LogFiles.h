#pragma once
// Everything the logs wrote below the current folder, for tests that check
// a log line (run them inside a ScopedTempDir).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zone_test {

inline std::string AllLogText(const std::filesystem::path& root = std::filesystem::current_path()) {
    std::string all;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        all += s.str();
        all += '\n';
    }
    return all;
}

} // namespace zone_test
