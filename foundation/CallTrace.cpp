/*
 * Prints the call trace to a text file named after the local hour: the command slots first, then
 * the function names from the deepest slot outwards.
 */
#include "foundation/CallTrace.h"

#include <cstdio>

#include "platform/Clock.h"
#include "platform/RawFile.h"

OrvelStackStruct g_StackStruct;

bool OrvelStackStruct::sss_WriteFile(const char* prefix) const {
    struct tm t = platform::LocalTime();
    char path[512];
    snprintf(path, sizeof path, "%s%04d%02d%02d%02d.txt", prefix ? prefix : "", t.tm_year + 1900, t.tm_mon + 1,
             t.tm_mday, t.tm_hour);
    platform::RawFile file;
    if (!file.Create(path)) return false;
    for (uint32_t i = 0; i <= kCommandMask; ++i) {
        uint16_t command = commands[i].load(kRelaxed);
        // Undoes the packing: 2053 is 2 * 1024 + 5 and prints as 2/5.
        file.Print("%d/%d\n", command >> 10, command & 0x3FF);
    }
    // Read once: the game thread may move it while we write.
    uint32_t top = depth.load(kRelaxed) - 1;
    // Leftover names of deeper calls print unmarked. At depth 0 top wraps round, so no line gets
    // the mark.
    for (int i = int(kMaxDepth) - 1; i >= 0; --i) {
        const char* name = names[i].load(kRelaxed);
        if (!name) continue;
        file.Print("%c %s[%u]\n", uint32_t(i) == top ? '>' : ' ', name, values[i].load(kRelaxed));
    }
    file.Close();
    return true;
}
