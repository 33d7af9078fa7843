#pragma once
// The registry of text-log names whose old files the first loading stage sweeps.

class EraseOldLogList {
public:
    // Registers a name (the fatal exit past 128 names).
    explicit EraseOldLogList(const char* name);
    // Deletes files of registered logs whose month is neither this nor the last.
    static void EraseOldLogs();

    static int Count();
    static const char* Name(int index);
};
