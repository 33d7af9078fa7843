#pragma once
// Character titles: the title table ("CharacterTitleData.orv", read by the
// loading stage "moon") and the states each title level gives
// ("CharacterTitleStateServer.orv").
#include <cstdint>

#include "foundation/DataReader.h"
#include "player/PlayerTableRows.h"

extern BinaryDataBox<CharacterTitleData> gCharacterTitleData;

// Reading the title table; an undefined title (at or past the row count)
// answers null, an empty text and 0.
namespace TitleTable {
constexpr int kTitles = 128;
constexpr int kLevels = 4;
const CharacterTitleData* Row(uint32_t title);
bool Enabled(uint32_t title);
// A defined title whose counter-saved field is 0: its counter is never
// written to the database, and taken from the block only with all counters.
bool CounterNotSaved(uint32_t title);
const char* Text(uint32_t title, uint32_t level);
uint32_t Threshold(uint32_t title, uint32_t level);
uint32_t Fame(uint32_t title, uint32_t level);
} // namespace TitleTable

class CCharacterTitleDataStateServer {
public:
    static constexpr int kEntries = 6;
    static constexpr int32_t kNone = -1;
    struct Entry {
        uint8_t strength = 0;
        int32_t state = kNone;     // abstate index
        int32_t mainState = kNone; // abstate index or none
    };
    struct Record {
        uint8_t count = 0;
        Entry entries[kEntries];
    };
    // Loads the table at path (this code and row size), resolving each row's
    // state name through the state dictionary. False, with a line naming the
    // row, for a bad file, an unknown state, a title of 128 or more, a level
    // above 3, or a seventh row of one title level.
    bool Read(const char* path, uint32_t code, uint32_t rowSize);
    // The record of a title level; null for a title of 128 or more or a
    // level above 3.
    const Record* GetStateData(uint32_t title, uint32_t level) const;
    void Clear();

private:
    Record records_[TitleTable::kTitles * TitleTable::kLevels];
};

extern CCharacterTitleDataStateServer g_CharacterTitleStateServer;
