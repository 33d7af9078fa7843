#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace zone_test {

ScopedTempDir::ScopedTempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "zone-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    made_ = made != nullptr;
    root_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
    // The data root is "../9Data/Orvel/" from the working folder: one level
    // down keeps it inside this test's own folder, not shared under /tmp.
    path_ = root_ / "zone";
    std::filesystem::create_directories(path_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
}

ScopedTempDir::~ScopedTempDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
    if (!getenv("ZONE_KEEP_TEST_DIRS")) std::filesystem::remove_all(made_ ? root_ : path_, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

} // namespace zone_test
