#pragma once
// A fresh folder for one test, made the current folder while the test runs:
// logs and data files land there and nowhere else, so tests run in parallel.
#include <filesystem>
#include <string>

namespace zone_test {

class ScopedTempDir {
public:
    ScopedTempDir();
    ~ScopedTempDir();
    ScopedTempDir(const ScopedTempDir&) = delete;
    ScopedTempDir& operator=(const ScopedTempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path root_;
    std::filesystem::path path_;
    std::filesystem::path previous_;
    bool made_ = false;
};

// The whole content of a file ("" when it does not exist).
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

} // namespace zone_test
