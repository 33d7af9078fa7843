#pragma once
// The QuestParser constants ("World/QuestParser.txt"): one name and a signed
// number per line, names case-sensitive and unique.
#include <cstdint>
#include <map>
#include <string>

// Fills gQuestParserData; false for a file that cannot be opened, a line
// without a first word, a name whose second word is not a signed number, or
// a name given twice.
bool LoadQuestParserData(const char* path);
// The number of a name; false (value untouched) when it is not defined.
bool FindQuestParserData(const char* name, int32_t* value);

extern std::map<std::string, int32_t> gQuestParserData;
