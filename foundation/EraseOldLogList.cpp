#include "foundation/EraseOldLogList.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "platform/Clock.h"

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

namespace {
// The month of "<name>YYYYMMDDHH.txt", or -1 when the file is not exactly that.
int MonthOfLogFile(const std::string& file, const char* name) {
    size_t n = strlen(name);
    if (file.size() != n + 10 + 4 || file.compare(0, n, name) != 0) return -1;
    if (file.compare(n + 10, 4, ".txt") != 0) return -1;
    for (size_t i = n; i < n + 10; ++i)
        if (!isdigit(static_cast<unsigned char>(file[i]))) return -1;
    return (file[n + 4] - '0') * 10 + (file[n + 5] - '0');
}
} // namespace

void EraseOldLogList::EraseOldLogs() {
    struct tm t = platform::LocalTime();
    int month = t.tm_mon + 1;
    int previous = month == 1 ? 12 : month - 1;
    for (int i = 0; i < g_registry.count; ++i) {
        const char* name = g_registry.names[i];
        std::vector<std::string> doomed;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(".", ec)) {
            std::string file = entry.path().filename().string();
            int m = MonthOfLogFile(file, name);
            // Only the month counts: the same month of an earlier year stays.
            if (m >= 0 && m != month && m != previous) doomed.push_back(file);
        }
        for (const auto& file : doomed) std::filesystem::remove(file, ec);
    }
}
