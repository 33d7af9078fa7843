#include "foundation/EraseOldLogList.h"

#include <cstdio>
#include <cstring>

#include "foundation/AssertClass.h"

namespace {
constexpr int kMaxNames = 128;
struct Registry {
    char names[kMaxNames][128];
    int count;
};
// Zero-initialised before any constructor runs, so logs set up in other
// translation units can register in any order.
Registry g_registry;
} // namespace

EraseOldLogList::EraseOldLogList(const char* name) {
    if (!name || strcmp(name, "ChargedItemLog") == 0) return;
    if (g_registry.count >= kMaxNames) {
        if (FILE* f = fopen("Message.txt", "w")) {
            fputs("void EraseOldLogList(char *filename)\n", f);
            fclose(f);
        }
        g_Assert.ac_AssertExit("EraseOldLogList");
    }
    snprintf(g_registry.names[g_registry.count], sizeof g_registry.names[0], "%s", name);
    g_registry.count++;
}

int EraseOldLogList::Count() { return g_registry.count; }
const char* EraseOldLogList::Name(int index) {
    return index >= 0 && index < g_registry.count ? g_registry.names[index] : nullptr;
}

void EraseOldLogList::EraseOldLogs() {
    // TODO(sweep): delete files of registered logs from other months.
}
