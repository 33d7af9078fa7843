#pragma once
// Daily or hourly logs with line numbers under ".\Log"; safe to write from
// any thread: the lock covers a whole write.
#include <cstdio>
#include <mutex>

class OrvelLog {
public:
    enum Mode { kHourly = 0, kDaily = 1 };

    OrvelLog(const char* name, int mode);
    ~OrvelLog();
    OrvelLog(const OrvelLog&) = delete;
    OrvelLog& operator=(const OrvelLog&) = delete;

    // Appends one numbered line; answers false when the file cannot be
    // opened (the line is lost).
    bool ol_Write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    void SetEnabled(bool on);
    // Closes the file; the next line opens it again from the current folder
    // (tests that run in folders of their own).
    void ol_Close();
    const char* name() const { return name_; }

private:
    bool OpenFor(const char* fileName);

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
