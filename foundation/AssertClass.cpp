/*
 * Writes failure lines to hourly text logs and ends the process on fatal ones. The ac_AssertFail
 * overloads stamp the shared date, time and file name, format one line and pass it to Append,
 * after which the caller goes on. ac_AssertExit uses its own buffers and its own ExitLog file, so
 * it depends on neither the stamp nor enabled_.
 */
#include "foundation/AssertClass.h"
#include "foundation/LogText.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Clock.h"

AssertClass g_Assert;

void AssertClass::Stamp() {
    struct tm t = platform::LocalTime();
    snprintf(date_, sizeof date_, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    snprintf(time_, sizeof time_, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    snprintf(fileName_, sizeof fileName_, "Assert%s%02d.txt", date_, t.tm_hour);
}

void AssertClass::Append(const char* line) {
    if (!enabled_) return;
    FILE* f = fopen(fileName_, "a");
    // A log that cannot be opened does not lose the line; it goes to ReportUnopenedLog instead.
    if (!f) return ReportUnopenedLog(fileName_, line);
    fputs(line, f);
    fclose(f);
}

void AssertClass::ac_AssertFail(const char* text, const char* detail) {
    Stamp();
    char line[2048];
    snprintf(line, sizeof line, "%s : AssertClass::ac_AssertFail : %s[%s]\n", time_, text ? text : "",
             detail ? detail : "");
    Append(line);
}

void AssertClass::ac_AssertFail(const char* text, int detail) {
    Stamp();
    char line[2048];
    snprintf(line, sizeof line, "%s : AssertClass::ac_AssertFail : %s[%d]\n", time_, text ? text : "", detail);
    Append(line);
}

void AssertClass::ac_AssertFail(const char* text, int detail1, int detail2) {
    Stamp();
    char line[2048];
    snprintf(line, sizeof line, "%s : AssertClass::ac_AssertFail : %s[%d/%d]\n", time_, text ? text : "",
             detail1, detail2);
    Append(line);
}

void AssertClass::ac_AssertExit(const char* text) {
    struct tm t = platform::LocalTime();
    char date[32], time[32], name[96];
    snprintf(date, sizeof date, "%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    snprintf(time, sizeof time, "%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
    snprintf(name, sizeof name, "ExitLog%s%02d.txt", date, t.tm_hour);
    if (FILE* f = fopen(name, "a")) {
        fprintf(f, "%s : AssertClass::ac_AssertFail : %s\n", time, text ? text : "");
        fclose(f);
    } else {
        ReportUnopenedLog(name, text);
    }
    // _Exit skips atexit handlers and static destructors and need not flush streams, so buffered
    // output is written out first.
    fflush(nullptr);
    _Exit(kFatalExitStatus);
}
