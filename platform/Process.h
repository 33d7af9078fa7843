#pragma once
// Small process facts and settings: the current folder,
// settings taken from the environment, sleeping.
#include <cstdint>
#include <string>

namespace platform {

// Makes the folder current; false when it cannot.
bool SetCurrentFolder(const std::string& folder);
// A setting from the environment, or the default when unset or empty.
std::string Setting(const char* name, const char* fallback);
long SettingNumber(const char* name, long fallback);
void SleepMs(uint32_t ms);
// Number of processors (at least 1).
unsigned ProcessorCount();
// Names the calling thread (at most 15 characters shown), so that tools
// and /proc tell the threads apart.
void NameThisThread(const char* name);

// File ownership facts the self-update checks before trusting a file.
struct FileOwner {
    bool exists = false;
    bool regular = false; // a regular file, not a link or a folder
    uint32_t uid = 0;
    bool writableByOthers = false; // group or other may write
};
FileOwner OwnerOf(const std::string& path);

} // namespace platform
