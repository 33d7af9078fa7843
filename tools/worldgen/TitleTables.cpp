/*
 * Builds the sample world's two title tables and hands each to Write: first the title rows, then
 * the state row of the shout title. A title's place in the first table is its number, so the table
 * is filled with disabled rows and the used ones are overwritten. The state row points back at the
 * shout title by that same number.
 */
#include "tools/worldgen/TitleTables.h"

#include <cstring>
#include <vector>

#include "player/PlayerTableRows.h"
#include "tools/worldgen/AbStates.h"

namespace worldgen {

namespace {

// The thresholds array is read kLevels times, so it needs an entry for each level. Level 0 is
// labelled "Herald 1", since the text counts from one, and it alone carries the fame.
CharacterTitleData Title(bool saved, const char* name, const uint32_t thresholds[4], uint32_t fame) {
    CharacterTitleData row{};
    row.counterSaved = saved ? 1 : 0;
    for (int L = 0; L < CharacterTitleData::kLevels; ++L) {
        snprintf(row.levels[L].text, sizeof row.levels[L].text, "%s %d", name, L + 1);
        row.levels[L].threshold = thresholds[L];
        row.levels[L].fame = L == 0 ? fame : 0;
    }
    return row;
}

} // namespace

void WriteTitleTables(TableOut& out) {
    // Rows up to the fighter level title; the rest stay disabled.
    std::vector<CharacterTitleData> rows(titles::kFighterLevel + 1);
    // Title starts from a zeroed row, so assigning its result below also clears this mark and
    // enables the title.
    for (CharacterTitleData& r : rows) r.disabled = 1;
    const uint32_t shouts[4] = {1, 3, 10, 100};
    const uint32_t deaths[4] = {5, 20, 50, 100};
    const uint32_t levels[4] = {10, 20, 40, 60};
    rows[titles::kShout] = Title(true, "Herald", shouts, titles::kShoutFame);
    rows[titles::kDeaths] = Title(false, "Fallen", deaths, 0);
    rows[titles::kFighterLevel] = Title(true, "Veteran", levels, 0);
    Write<CharacterTitleData>(out, rows);

    CharacterTitleStateServer state{};
    state.title = titles::kShout;
    state.level = 0;
    strncpy(state.stateName, abstates::kBuff.name, sizeof state.stateName);
    state.strength = 1;
    Write<CharacterTitleStateServer>(out, {state});
}

} // namespace worldgen
