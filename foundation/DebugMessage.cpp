/*
 * Appends numbered, time-stamped lines to one text file per name and day, and plain lines to a
 * separate progress file. The printf-style functions pass their arguments to one writer, which
 * formats the text, takes a lock and then opens, appends to and closes the file for that single
 * line. Text whose file can't be opened goes to ReportUnopenedLog. Time and error texts come back
 * in per-thread buffers, so a result lasts only until the same function is called again on that
 * thread.
 */
#include "foundation/DebugMessage.h"
#include "foundation/LogText.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "platform/Clock.h"

namespace {
std::mutex g_debugLock;
uint16_t g_debugCounter = 0;

void FormatTime(char* out, size_t size, int utc) {
    struct tm t = utc ? platform::UtcTime() : platform::LocalTime();
    snprintf(out, size, "%04d-%02d-%02d %02d:%02d:%02d ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
             t.tm_min, t.tm_sec);
}

void WriteDebug(const char* name, const char* format, va_list args) {
    char text[1024];
    // Text beyond 1023 bytes is cut here. Formatting before taking the lock keeps the locked part
    // short.
    vsnprintf(text, sizeof text, format, args);
    if (!name || !*name) name = "Msg";
    std::lock_guard<std::mutex> hold(g_debugLock);
    char when[64];
    FormatTime(when, sizeof when, 0);
    // Taken under the lock so that numbers follow the order of the lines; after 65535 the next
    // line gets 000000.
    unsigned counter = g_debugCounter++;
    struct tm t = platform::LocalTime();
    char path[512];
    snprintf(path, sizeof path, "DebugMessage/%s_%04d-%02d-%02d.txt", name, t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday);
    std::error_code ec;
    std::filesystem::create_directories("DebugMessage", ec);
    if (FILE* f = fopen(path, "a+")) {
        fprintf(f, "%06u %s%s\n", counter, when, text);
        fclose(f);
    } else {
        ReportUnopenedLog(path, text);
    }
}
} // namespace

void PrintDebugMessage(int enabled, const char* name, const char* format, ...) {
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    WriteDebug(name, format, args);
    va_end(args);
}

void SetDebugMessageCounter(uint16_t next) {
    std::lock_guard<std::mutex> hold(g_debugLock);
    g_debugCounter = next;
}

void DebugMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    WriteDebug("Msg", format, args);
    va_end(args);
}

void DebugMessageIf(int enabled, const char* format, ...) {
    if (!enabled) return;
    va_list args;
    va_start(args, format);
    WriteDebug("Msg", format, args);
    va_end(args);
}

void PrintMessageLine(const char* text) {
    if (FILE* f = fopen("Message.txt", "a")) {
        fprintf(f, "%s\n", text ? text : "");
        fclose(f);
    } else {
        ReportUnopenedLog("Message.txt", text);
    }
}

void ClearMessageFile() {
    if (FILE* f = fopen("Message.txt", "w")) fclose(f);
}

const char* GetTimeString(int utc) {
    static thread_local char buf[64];
    FormatTime(buf, sizeof buf, utc);
    return buf;
}

const char* GetTimeStringForFile(int utc) {
    static thread_local char buf[64];
    struct tm t = utc ? platform::UtcTime() : platform::LocalTime();
    // Hours 0 and 12 both show as 12: 00:05 gives "AM 1205" and 13:05 gives "PM 0105", seconds
    // following.
    int hour12 = t.tm_hour % 12 == 0 ? 12 : t.tm_hour % 12;
    snprintf(buf, sizeof buf, "%04d-%02d-%02d %s %02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
             t.tm_hour < 12 ? "AM" : "PM", hour12, t.tm_min, t.tm_sec);
    return buf;
}

const char* FormatErrorText(int code, bool withLineEnd) {
    static thread_local char buf[256];
    if (code == 0) code = errno;
    char tmp[200];
    // This strerror_r returns the text's address, which need not be tmp, so only the returned
    // pointer is used.
    const char* text = strerror_r(code, tmp, sizeof tmp);
    // glibc answers "Unknown error N" for a code it has no text for.
    if (text && *text && strncmp(text, "Unknown error", 13) != 0)
        snprintf(buf, sizeof buf, "%s%s", text, withLineEnd ? "\r\n" : "");
    else
        snprintf(buf, sizeof buf, withLineEnd ? "ErrorCode=%d\r\n" : "ErrorCode=%d", code);
    return buf;
}
