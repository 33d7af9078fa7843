/*
 * Wraps C++ library and POSIX calls so that a missing setting or a failed lookup comes back as a
 * fallback, false or a default struct. The functions share no state.
 */
#include "platform/Process.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace platform {

bool SetCurrentFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
    return !ec;
}

std::string Setting(const char* name, const char* fallback) {
    const char* v = getenv(name);
    return v && *v ? std::string(v) : std::string(fallback ? fallback : "");
}

long SettingNumber(const char* name, long fallback) {
    const char* v = getenv(name);
    if (!v || !*v) return fallback;
    char* end = nullptr;
    long n = strtol(v, &end, 10);
    // The whole value must be a number: "12" gives 12, but "12ms" leaves end at the 'm' and gives
    // the fallback.
    return end && *end == 0 ? n : fallback;
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

unsigned ProcessorCount() {
    unsigned n = std::thread::hardware_concurrency();
    // The library may return 0 when the count is unknown.
    return n ? n : 1;
}

FileOwner OwnerOf(const std::string& path) {
    FileOwner o;
    struct stat st {};
    // lstat looks at a link itself, so a symlink to a regular file has regular false.
    if (lstat(path.c_str(), &st) != 0) return o;
    o.exists = true;
    o.regular = S_ISREG(st.st_mode);
    o.uid = st.st_uid;
    o.writableByOthers = (st.st_mode & (S_IWGRP | S_IWOTH)) != 0;
    return o;
}

void NameThisThread(const char* name) { pthread_setname_np(pthread_self(), name); }

} // namespace platform
