/*
 * Supplies the monster drop tables as text, together with the monsters, items and spawn entry they
 * refer to. The links are plain names: a list row names a monster and its drop groups, and a group
 * row names an item or an item group, so a name changed in one place must be changed in the
 * others. SampleLists and SampleGroups give the rows that DropTableText and DropGroupText turn
 * into documents, while AddDropMonsters and AddDropRegen extend data owned by the caller.
 */
#include "tools/worldgen/DropTables.h"

#include <cstring>

#include "tools/worldgen/Stages.h"
#include "world/MobRowColumns.h"

namespace worldgen::drops {

namespace {

std::string N(uint32_t v) { return std::to_string(v); }

// The columns are set on the rows at the back of the info and server tables, so this relies on
// AddMob having just appended one to each.
void Mob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t hp, uint8_t level) {
    w.AddMob({id, name, 0, 0, "ResNormal", {"Beast"}, {"Beast"}});
    MobInfo& info = w.mobInfo.back();
    SetU32(info, MobInfoColumn::kMaxHP, hp);
    SetU8(info, MobInfoColumn::kLevel, level);
    SetU16(info, MobInfoColumn::kSize, 1000);
    SetU16(info, MobInfoColumn::kWalkSpeed, 60);
    SetU16(info, MobInfoColumn::kRunSpeed, 120);
    MobInfoServer& s = w.mobInfoServer.back();
    SetU16(s, MobInfoServerColumn::kSight, 300);
    SetU32(s, 45, 0);  // enemy-detect: they fight back only
    w.mobWeapon.push_back(DataBoxWorld::Weapon(id, name, "-", "-"));
}

void Item(DataBoxWorld& w, uint16_t id, const char* name, const char* sort, uint32_t itemClass, uint32_t maxLot) {
    w.AddItem(id, name, sort, 0, 0, itemClass);
    SetU32(w.itemInfo.back(), ItemInfoField::kMaxLot, maxLot);
    ItemInfoServer& s = w.itemInfoServer.back();
    SetU32(s, ItemInfoServerField::kOwnerWindowMs, kOwnerWindowMs);
    SetU32(s, ItemInfoServerField::kGroundLifeMs, kLifetimeMs);
}

} // namespace

std::string DropTableText(const std::vector<ListRow>& rows) {
    TextTable t{"ItemGroup", {}, {}, {}};
    // Adds type and name together so that the two header lists stay the same length.
    auto col = [&](const char* type, const std::string& name) {
        t.types.push_back(type);
        t.columns.push_back(name);
    };
    col("string[33]", "GroupIndex");
    col("string[33]", "MobIndex");
    col("word", "Value0");
    col("word", "Value1");
    col("byte", "AbstateNum");
    col("dwrd", "Value2");
    col("dwrd", "Value3");
    col("dwrd", "Value4");
    col("string[72]", "Memo");
    // 45 groups of six columns make 270; with the nine before and the two after them, each record
    // needs 281 values in exactly this order.
    for (int i = 0; i < 45; ++i) {
        const std::string n = std::to_string(i);
        col("string[20]", "DropGroup" + n);
        col("dwrd", "Rate" + n);
        col("byte", "UpgradeMin" + n);
        col("byte", "UpgradeMax" + n);
        col("string[1]", "Kind" + n);
        col("word", "Remain" + n);
    }
    col("string[100]", "Comment");
    col("dwrd", "Checksum");
    for (const ListRow& r : rows) {
        std::vector<std::string> v{r.filter, r.mob, N(r.sums[0]), N(r.sums[1]), N(r.abstateNum),
                                   N(r.sums[2]), N(r.sums[3]), N(r.sums[4]), "-"};
        for (size_t i = 0; i < 45; ++i) {
            // Unused places are padded with an empty entry so that every record has the full
            // width. Entries beyond the 45th are not written.
            const Entry e = i < r.entries.size() ? r.entries[i] : Entry{"-", 0, 0, 0, '-', 0};
            v.insert(v.end(), {e.group, N(e.rate), N(e.low), N(e.high), std::string(1, e.kind), N(e.remaining)});
        }
        // The checksum covers the five sums and the abstate number, not the drop entries. The boss
        // list with number 1 and zero sums gives 1, the other lists 0.
        const uint32_t sum = r.sums[0] + r.sums[1] + r.abstateNum + r.sums[2] + r.sums[3] + r.sums[4];
        v.insert(v.end(), {"-", N(sum)});
        t.records.push_back(v);
    }
    return TextDocument("Monster drops", {t});
}

std::string DropGroupText(const std::vector<GroupRow>& rows) {
    TextTable t{"ItemDropGroup", {"string[20]", "string[40]", "word", "word"}, {"DropGroup", "ItemIndex", "LotMin", "LotMax"}, {}};
    for (int i = 0; i < 16; ++i) {
        t.types.push_back("word");
        t.columns.push_back("Value" + std::to_string(i));
    }
    t.types.push_back("dwrd");
    t.columns.push_back("Checksum");
    for (const GroupRow& r : rows) {
        std::vector<std::string> v{r.group, r.item, N(r.lotLow), N(r.lotHigh)};
        // One zero for each of the 16 Value columns; both loops must keep the same count or the
        // checksum lands in the wrong column.
        for (int i = 0; i < 16; ++i) v.push_back("0");
        // Only the lot bounds count here: the herbs with 3 and 3 give 6, the boss gems with 1 and
        // 2 give 3.
        v.push_back(N(uint32_t(r.lotLow) + r.lotHigh));
        t.records.push_back(v);
    }
    return TextDocument("Drop groups", {t});
}

std::vector<ListRow> SampleLists() {
    // Certain drops: the slime and the boss stand far above any sample
    // character, so the first roll always passes, and a rate of a million
    // at the normal rates always passes the second.
    const uint32_t always = 1000000;
    return {
        {"-", "DropSlime", 0, {{"DropHerbs", always, 0, 0, 'r', 0xFFFF}, {"DropWeapons", always, 0, 0, 'r', 0xFFFF}}, {}},
        {"-", "DropBoss", 0, {{"BossGems", always, 0, 0, 'r', 0xFFFF}}, {}},
        {"-", "DropBoss", 1, {{"BossCrowns", always, 0, 0, 'r', 0xFFFF}, {"BossGems", always, 0, 0, 'r', 1}}, {}},
    };
}

// DropWeapons names an item group instead of an item. It reaches the blade through the group name
// that AddDropMonsters stores in the blade's server row.
std::vector<GroupRow> SampleGroups() {
    return {{"DropHerbs", "DropHerb", kHerbLot, kHerbLot},
            {"DropWeapons", kBladeGroup, 1, 1},
            {"BossGems", "BossGem", 1, 2},
            {"BossCrowns", "BossCrown", 1, 1}};
}

void AddDropMonsters(DataBoxWorld& w) {
    Mob(w, kDropSlime, "DropSlime", 1, 99);
    Mob(w, kDropBoss, "DropBoss", 3000, 99);
    Item(w, kHerb, "DropHerb", "Etc", 1, 50);
    Item(w, kBlade, "DropBlade", "Weapon", 5, 1);
    // Must directly follow the blade's Item call, because back() means the item added last.
    SetName(w.itemInfoServer.back(), ItemInfoServerField::kDropGroupA, ItemInfoServerField::kDropGroupWidth,
            kBladeGroup);
    Item(w, kBossGem, "BossGem", "Etc", 1, 10);
    Item(w, kBossCrown, "BossCrown", "Etc", 1, 1);
    // Dropped by the quests that want it, for their player alone.
    Item(w, kQuestClaw, "QuestClaw", "Etc", 3, 20);
}

void AddDropRegen(std::vector<RegenFile>& files) {
    RegenFile* arena = nullptr;
    // An arena file already in the list is reused, so its other groups are kept; with several
    // matches the last one is taken.
    for (RegenFile& f : files)
        if (f.map == kMap) arena = &f;
    if (arena == nullptr) {
        files.push_back({kMap, {}, {}});
        // The pointer is taken after push_back, which may move the elements of the vector.
        arena = &files.back();
    }
    arena->groups.push_back({kSlimeGroup, 'N', kSlimeX, kSlimeY, 0, 0, 1});
    // The row carries the same group name as the group pushed above, which is what ties the slime
    // to its spawn place.
    RegenMobRow row{kSlimeGroup, "DropSlime", 1, 0, {3, 2, 10, 1, 5, 0, 60, 0, 600, 0, 3600, 0}};
    arena->mobs.push_back(row);
}

} // namespace worldgen::drops
