/*
 * Supplies the rows behind the sample world's usable items. The cast skills are appended to the
 * caller's two skill lists, the potion's effect and the tonic's states go straight to the table
 * output, and the text table is returned for the caller to write. The parts share no state and are
 * joined by name, so an item or skill renamed in one place must be renamed in the others.
 */
#include "tools/worldgen/ItemUseRows.h"

#include "itemfeature/ItemFeatureTableRows.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/DataTables.h"
#include "tools/worldgen/SkillTables.h"
#include "tools/worldgen/Stages.h"

namespace worldgen {

void AppendItemUseSkills(std::vector<ActiveSkill>& info, std::vector<ActiveSkillInfoServer>& server) {
    // These skill names are the strings AddItemUseItems copies into the items' use-skill column.
    const skillrows::CastRow kRows[] = {
        // Self-targeted, a second's cast: a second use while it runs is refused.
        {itemuse::kUsePotion, "UsePotion", 0, 0, 1, 0, 0, 0, int32_t(itemuse::kCastMs), 0, 1, 0, 0,
         {{0, 0}, {0, 0}, {0, 0}}},
        {itemuse::kBookStrike, "BookStrike", 1, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, {{0, 0}, {0, 0}, {0, 0}}},
    };
    for (const skillrows::CastRow& s : kRows) skillrows::AppendCastRow(s, info, server);
}

void WriteItemUseTables(TableOut& out) {
    // Columns are set by byte offset on a zeroed row, so bytes between them, such as 42 and 43,
    // stay zero.
    ItemUseEffect potion{};
    SetName(potion, 0, 32, "HPPotion");
    SetU32(potion, 32, 0);
    SetU16(potion, 36, itemuse::kPotionHeal);
    SetU32(potion, 38, 10);
    SetU32(potion, 44, 10);
    SetName(potion, 50, 32, "-");
    Write<ItemUseEffect>(out, {potion});
    std::vector<StateItem> rows;
    const char* states[2] = {abstates::kBuff.name, abstates::kStacking.name};
    // The arrays run in parallel: kBuff gets 300 and kStacking 700, together 1000 per mille.
    for (int i = 0; i < 2; ++i) {
        StateItem r{};
        SetName(r, 0, 32, "LuckTonic");
        SetName(r, 32, 32, states[i]);
        SetU32(r, 64, 1);
        SetU16(r, 68, itemuse::kTonicRates[i]);
        rows.push_back(r);
    }
    Write<StateItem>(out, rows);
}

TextTable ItemUseFunctionTable() {
    return {"ItemUseFunction",
            {"string[32]", "byte", "string[20]"},
            {"ItemIndex", "Show", "Function"},
            {{"HPPotion", "1", "-"},
             {"HealFlask", "0", "AmountHP"},
             {"Pebble", "0", "NoEffect"},
             {"SilverWings", "0", "UseSilverWings"},
             {"MemoryFeather", "0", "MemoryFeather"},
             {"ClosedCard", "0", "MobCardOpen"},
             {"FreeStatusReloadAll", "0", "StatClearStat"},
             {"SkillReloadbundleAll", "0", "StatClearEmpow"}}};
}

} // namespace worldgen
