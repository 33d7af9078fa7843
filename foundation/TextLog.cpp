/*
 * Writes log lines part by part: the first part opens the file of the current hour and writes the
 * time, later parts reuse the open file, and EndLine adds the newline and closes it unless a Hold
 * is alive. In a file kept open, lineStart_ tells the next part to write the time again. Output
 * needs both the process-wide switch and the log's own flag.
 */
#include "foundation/TextLog.h"
#include "foundation/LogText.h"

#include <cstring>

#include "foundation/EraseOldLogList.h"
#include "platform/Clock.h"

namespace {
// Set before any constructor runs, so the global logs below can rely on it.
unsigned char g_allEnabled = 1;
}

void TextLog::SetAllEnabled(bool on) { g_allEnabled = on ? 1 : 0; }
bool TextLog::AllEnabled() { return g_allEnabled != 0; }

TextLog::TextLog(const char* name, bool enabled) {
    if (enabled) {
        snprintf(name_, sizeof name_, "%s", name);
        EraseOldLogList{name};
        enabled_ = 1;
        return;
    }
    // A log switched off here only leaves its name behind.
    if (FILE* f = fopen("Dbg.txt", "a")) {
        fprintf(f, "%s\n", name);
        fclose(f);
    }
    EraseOldLogList{name};
}

bool TextLog::Active() const { return g_allEnabled && enabled_; }

const char* TextLog::tl_MakeFileName() {
    if (!Active()) return "";
    struct tm t = platform::LocalTime();
    snprintf(date_, sizeof date_, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    snprintf(time_, sizeof time_, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    snprintf(fileName_, sizeof fileName_, "%s%s%02d.txt", name_, date_, t.tm_hour);
    return fileName_;
}

FILE* TextLog::tl_Open() {
    if (!Active()) return nullptr;
    // tl_MakeFileName is called here only to refresh time_. The open file stays, so lines held
    // past the full hour still go to the file of the first one.
    if (file_) {
        // A held file: the next line starts with its time as an opened one does.
        if (lineStart_ && tl_MakeFileName()[0] != 0) fprintf(file_, "%s : ", time_);
        lineStart_ = false;
        return file_;
    }
    if (!*tl_MakeFileName()) return nullptr;
    file_ = fopen(fileName_, "a+");
    lineStart_ = false;
    if (file_) fprintf(file_, "%s : ", time_);
    else ReportUnopenedLog(fileName_, "");
    return file_;
}

bool TextLog::EnsureOpen() { return tl_Open() != nullptr; }

TextLog& TextLog::operator<<(const char* text) {
    if (Active() && EnsureOpen()) fprintf(file_, "%.255s", text ? text : "");
    return *this;
}

TextLog& TextLog::operator<<(int value) {
    if (Active() && EnsureOpen()) fprintf(file_, "%d", value);
    return *this;
}

TextLog& TextLog::operator<<(EndLine) {
    if (Active() && EnsureOpen()) {
        fputc('\n', file_);
        lineStart_ = true;
        if (held_ == 0) tl_Close();
    }
    return *this;
}

void TextLog::tl_Close() {
    // A Hold under which nothing was written ends here with no file open.
    if (file_ == nullptr) return;
    fflush(file_);
    fclose(file_);
    file_ = nullptr;
    lineStart_ = true;
}

TextLog::Hold::~Hold() {
    if (--log_.held_ == 0) log_.tl_Close();
}

namespace Logs {
// #name turns the object's own name into its log name, so renaming a log also renames its files.
#define ZONE_DEFINE_TEXT_LOG(name, on) TextLog name(#name, on);
ZONE_TEXT_LOGS(ZONE_DEFINE_TEXT_LOG)
#undef ZONE_DEFINE_TEXT_LOG

TextLog& RegistNumberLog() {
    static TextLog log("RegistNumberLog", true);
    return log;
}
TextLog& InvalidRegistLog() {
    static TextLog log("InvalidRegistLog", true);
    return log;
}
TextLog& DamageLog() {
    static TextLog log("DamageLog", false);
    return log;
}
} // namespace Logs
