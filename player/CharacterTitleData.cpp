/*
 * Answers questions about a title from its table row, and loads the states that each title level
 * gives into a fixed array of 128 x 4 records. The TitleTable functions go through Row, so an
 * undefined title falls to their default answers. Read fills the array once the state dictionary
 * can resolve names, and GetStateData then hands out records from it.
 */
#include "player/CharacterTitleData.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"

BinaryDataBox<CharacterTitleData> gCharacterTitleData;
CCharacterTitleDataStateServer g_CharacterTitleStateServer;

namespace TitleTable {

const CharacterTitleData* Row(uint32_t title) {
    // The limit is the loaded row count, not kTitles: with 100 rows, title 100 is already
    // undefined.
    return title < gCharacterTitleData.dr_GetRecordCount() ? gCharacterTitleData.bdb_GetRow(title) : nullptr;
}
bool Enabled(uint32_t title) {
    const CharacterTitleData* r = Row(title);
    return r != nullptr && r->disabled == 0;
}
bool CounterNotSaved(uint32_t title) {
    const CharacterTitleData* r = Row(title);
    // An undefined title answers false here, the same as one whose counter is saved.
    return r != nullptr && r->counterSaved == 0;
}
const char* Text(uint32_t title, uint32_t level) {
    // One buffer per thread, overwritten by the next call there: copy the text before asking for
    // another.
    static thread_local char text[CharacterTitleData::kTextWidth + 1];
    const CharacterTitleData* r = Row(title);
    if (r == nullptr || level >= uint32_t(kLevels)) return "";
    memcpy(text, r->levels[level].text, CharacterTitleData::kTextWidth);
    text[CharacterTitleData::kTextWidth] = 0;
    return text;
}
uint32_t Threshold(uint32_t title, uint32_t level) {
    const CharacterTitleData* r = Row(title);
    return r != nullptr && level < uint32_t(kLevels) ? r->levels[level].threshold : 0;
}
uint32_t Fame(uint32_t title, uint32_t level) {
    const CharacterTitleData* r = Row(title);
    return r != nullptr && level < uint32_t(kLevels) ? r->levels[level].fame : 0;
}

} // namespace TitleTable

void CCharacterTitleDataStateServer::Clear() {
    for (Record& r : records_) r = Record{};
}

bool CCharacterTitleDataStateServer::Read(const char* path, uint32_t code, uint32_t rowSize) {
    FUNCTION_TRACE("CCharacterTitleDataStateServer::Read");
    // Old records go first, even when the load then fails. A later bad row stops the reading but
    // leaves the rows before it stored.
    Clear();
    CDataReader reader;
    // Each record is copied at the full struct size below, so a smaller row would be read past its
    // end.
    if (!reader.dr_LoadAndCheck(path, code, rowSize) || rowSize < sizeof(CharacterTitleStateServer)) return false;
    for (uint32_t i = 0; i < reader.dr_GetRecordCount(); ++i) {
        CharacterTitleStateServer row;
        memcpy(&row, reader.dr_GetRecord(i), sizeof row);
        // One byte more than the field, so a name filling its whole width still ends in a zero.
        char name[CharacterTitleStateServer::kNameWidth + 1] = {};
        memcpy(name, row.stateName, CharacterTitleStateServer::kNameWidth);
        char text[256];
        // A row outside the 128 x 4 records would write past them.
        if (row.title >= uint32_t(TitleTable::kTitles) || row.level >= TitleTable::kLevels) {
            snprintf(text, sizeof text,
                     "CCharacterTitleDataStateServer::Read : title level out of range. i count is %u title %u level %u",
                     i, row.title, unsigned(row.level));
            g_Assert.ac_AssertFail(text, 0);
            return false;
        }
        const int32_t index = abstate::service().asd_FindIndex(name);
        if (index < 0) {
            snprintf(text, sizeof text,
                     "CCharacterTitleDataStateServer::Read : pAbStateDic is NULL. i count is %d pStateData->StateName is %s",
                     int(i), name);
            g_Assert.ac_AssertFail(text, 0);
            return false;
        }
        // Four records per title: title 10 level 2 is record 42, and title 127 level 3 is the
        // last, 511.
        Record& r = records_[row.title * TitleTable::kLevels + row.level];
        if (r.count >= kEntries) {
            snprintf(text, sizeof text, "CCharacterTitleDataStateServer::Read : too many states. i count is %u", i);
            g_Assert.ac_AssertFail(text, 0);
            return false;
        }
        // Two negative answers differ: kUnknownMainState fails the load, while any other negative
        // one means no main state and is stored as kNone.
        const int32_t main = abstate::service().asd_MainStateIndex(index);
        if (main == abstate::Service::kUnknownMainState) {
            snprintf(text, sizeof text,
                     "CCharacterTitleDataStateServer::Read : main state not found. i count is %u StateName is %s", i,
                     name);
            g_Assert.ac_AssertFail(text, 0);
            return false;
        }
        r.entries[r.count++] = Entry{row.strength, index, main >= 0 ? main : kNone};
    }
    return true;
}

const CCharacterTitleDataStateServer::Record* CCharacterTitleDataStateServer::GetStateData(uint32_t title,
                                                                                           uint32_t level) const {
    if (title >= uint32_t(TitleTable::kTitles) || level >= uint32_t(TitleTable::kLevels)) return nullptr;
    // A level without rows still gets a record, with count 0.
    return &records_[title * TitleTable::kLevels + level];
}
