/*
 * Writes numbered, timestamped lines to a text file named after the date and, in hourly mode, the
 * hour. ol_Write builds that name for each line and calls OpenFor when it differs from the open
 * file's, so the first line after a change of day or hour starts the new file. One mutex guards
 * the file, its name, the line number and the enabled flag.
 */
#include "foundation/OrvelLog.h"
#include "foundation/LogText.h"

#include <cstdarg>
#include <cstring>
#include <filesystem>

#include "platform/Clock.h"

namespace {
constexpr const char* kFolder = "Log";
}

OrvelLog::OrvelLog(const char* name, int mode) : mode_(mode) {
    if (!name || !*name || strlen(name) >= 256) name = "OrvelLog";
    snprintf(name_, sizeof name_, "%s", name);
}

OrvelLog::~OrvelLog() {
    if (file_) fclose(file_);
}

void OrvelLog::SetEnabled(bool on) {
    std::lock_guard<std::mutex> hold(lock_);
    enabled_ = on ? 1 : 0;
}

void OrvelLog::ol_Close() {
    std::lock_guard<std::mutex> hold(lock_);
    if (file_) fclose(file_);
    file_ = nullptr;
    fileName_[0] = 0;
}

// Expects lock_ to be held by the caller. The folder is created only after a first open fails; if
// the second fails too, file_ stays null and the next write tries again.
bool OrvelLog::OpenFor(const char* fileName) {
    if (file_) fclose(file_);
    file_ = fopen(fileName, "a+");
    if (!file_) {
        std::error_code ec;
        std::filesystem::create_directory(kFolder, ec);
        file_ = fopen(fileName, "a+");
        if (!file_) {
            ReportUnopenedLog(fileName, "");
            return false;
        }
    }
    snprintf(fileName_, sizeof fileName_, "%s", fileName);
    // Numbering counts from this open, not from lines the file already holds.
    line_ = 1;
    return true;
}

bool OrvelLog::ol_Write(const char* format, ...) {
    std::lock_guard<std::mutex> hold(lock_);
    if (!enabled_) return true;

    struct tm t = platform::LocalTime();
    unsigned millis = platform::clock().WallMillis();
    char date[32], time[32], fileName[1024];
    snprintf(date, sizeof date, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    snprintf(time, sizeof time, "%02d:%02d:%02d:%03u", t.tm_hour, t.tm_min, t.tm_sec, millis);
    if (mode_ == kHourly)
        snprintf(fileName, sizeof fileName, "%s/%s_%s %02d.txt", kFolder, name_, date, t.tm_hour);
    else
        snprintf(fileName, sizeof fileName, "%s/%s_%s.txt", kFolder, name_, date);

    if ((strcmp(fileName, fileName_) != 0 || !file_) && !OpenFor(fileName)) return false;

    char text[4096];
    va_list args;
    va_start(args, format);
    // Text beyond 4095 characters is cut.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fprintf(file_, "%06d %s %s\t%s\n", line_, date, time, text);
    fflush(file_);
    line_++;
    return true;
}

namespace Logs {
OrvelLog Socket_IOCP_Write("Socket_IOCP_Write", OrvelLog::kDaily);
OrvelLog ZoneLinktoError("ZoneLinktoError", OrvelLog::kHourly);
} // namespace Logs
