#pragma once
// A numbered range of names, such as "Gate001" to "Gate010": the trailing
// digits count up from the first name to the last, a '9' carrying one place
// left. The first and last names are expected to have the same length.
#include <cstdint>

class NameRange {
public:
    static constexpr int kSize = 64;

    // Copies both names (cut to 63 characters); nr_Reset starts the walk.
    void nr_Init(const char* first, const char* last);
    void nr_Reset();
    const char* nr_Current() const { return nr_Now; }
    // True with the next name of the range in nr_Current; false after the
    // last one.
    bool nr_Next();

private:
    char nr_First[kSize] = {};
    char nr_Last[kSize] = {};
    char nr_Now[kSize] = {};
    int32_t nr_LastChar = -1;
    // Kept beside the '-' mark so a first name that itself starts with '-'
    // cannot restart the walk forever.
    bool nr_Started = false;
};
