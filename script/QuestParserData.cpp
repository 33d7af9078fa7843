/*
 * Reads a text file of names and numbers into one global map and answers lookups from it. A load
 * replaces the earlier contents and is all or nothing: on failure the map is left empty.
 */
#include "script/QuestParserData.h"

#include <cerrno>
#include <climits>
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
        // A blank line has no first word and so fails the load.
        if (!name) {
            ok = false;
            break;
        }
        // A name without a number it could stand for fails the load too.
        const char* number = strtok_r(nullptr, " \t\r\n", &save);
        char* end = nullptr;
        errno = 0;
        const long value = number ? strtol(number, &end, 10) : 0;
        // Refuses a missing number, one without digits, one with a tail such as "12x", and one
        // outside 32 bits, which a 64-bit long would still hold.
        if (number == nullptr || end == number || *end != 0 || errno == ERANGE || value < INT32_MIN ||
            value > INT32_MAX) {
            ok = false;
            break;
        }
        // emplace keeps the first entry and reports false for a repeated name, which ends the loop
        // and fails the load.
        ok = gQuestParserData.emplace(name, int32_t(value)).second;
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
