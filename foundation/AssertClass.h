#pragma once
// The failure log every function writes to, and the fatal exit.

class AssertClass {
public:
    void ac_AssertFail(const char* text, const char* detail);
    void ac_AssertFail(const char* text, int detail);
    void ac_AssertFail(const char* text, int detail1, int detail2);
    // Appends the fatal line to the exit log and ends the process.
    [[noreturn]] void ac_AssertExit(const char* text);

    bool enabled() const { return enabled_ != 0; }
    // Off: nothing is written (the fuzz targets, which fail on purpose).
    void ac_SetEnabled(bool on) { enabled_ = on ? 1 : 0; }

private:
    void Stamp();
    void Append(const char* line);

    short enabled_ = 1;
    char date_[32] = {};
    char time_[32] = {};
    char fileName_[192] = {};
};

extern AssertClass g_Assert;

// Exit status of the fatal exit: never 0, so a supervisor sees the failure.
constexpr int kFatalExitStatus = 3;
