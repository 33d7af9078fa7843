#include "script/QuestParserData.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/CallTrace.h"

std::map<std::string, int32_t> gQuestParserData;

bool LoadQuestParserData(const char* path) {
    FUNCTION_TRACE("LoadQuestParserData");
    gQuestParserData.clear();
    FILE* f = fopen(path, "r");
    if (!f) return false;
    char line[1024];
    bool ok = true;
    while (ok && fgets(line, sizeof line, f)) {
        char* save = nullptr;
        const char* name = strtok_r(line, " \t\r\n", &save);
        if (!name) {
            ok = false;
            break;
        }
        const char* number = strtok_r(nullptr, " \t\r\n", &save);
        int32_t value = number ? int32_t(strtol(number, nullptr, 10)) : 0;
        ok = gQuestParserData.emplace(name, value).second;
    }
    fclose(f);
    if (!ok) gQuestParserData.clear();
    return ok;
}

bool FindQuestParserData(const char* name, int32_t* value) {
    auto it = gQuestParserData.find(name ? name : "");
    if (it == gQuestParserData.end()) return false;
    *value = it->second;
    return true;
}
