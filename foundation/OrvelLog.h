#pragma once
// Daily or hourly logs with line numbers under ".\Log"; safe to write from
// any thread.
#include <cstdio>
#include <mutex>

class OrvelLog {
public:
    enum Mode { kHourly = 0, kDaily = 1 };

    OrvelLog(const char* name, int mode);
    ~OrvelLog();
    OrvelLog(const OrvelLog&) = delete;
    OrvelLog& operator=(const OrvelLog&) = delete;

    bool ol_Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void SetEnabled(bool on) { enabled_ = on ? 1 : 0; }

private:
    unsigned char enabled_ = 1;
    char name_[256] = {};
    std::mutex lock_;
    char fileName_[1024] = {};
    FILE* file_ = nullptr;
    int line_ = 1;
    int mode_ = kHourly;
};

namespace Logs {
extern OrvelLog Socket_IOCP_Write;
extern OrvelLog ZoneLinktoError;
} // namespace Logs
