#pragma once
// The monster drop tables of the sample world ("ItemDropTable.txt" and
// "ItemDropGroup.txt" in their real layouts), the monsters and items they
// name: a slime on the arena (and another in the town) that always drops a
// stack of herbs and a one-hand blade, a boss with a list per boss value, and
// a quest item the quests drop.
#include <cstring>
#include <string>
#include <vector>

#include "script/CQuestData.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "tools/worldgen/EquipItems.h"
#include "tools/worldgen/ItemRulesWorld.h"
#include "tools/worldgen/MobRegenFiles.h"
#include "world/MobRowColumns.h"

namespace worldgen::drops {

constexpr uint16_t kDropSlime = 130, kDropBoss = 131;
constexpr uint16_t kHerb = 140, kBlade = 141, kBossGem = 142, kBossCrown = 143, kQuestClaw = 144;
constexpr const char* kMap = "Arena";
constexpr const char* kSlimeGroup = "ArenaDropSlime";
// Far from where the other arena tests stand (their sight is 1000).
constexpr int kSlimeX = 2650, kSlimeY = 400;
// The town's slime: beyond the view (1200) of the start point, of the gate's
// landing and of the market, and far from the NPCs, so a booth may open
// beside it.
constexpr const char* kTownMap = "Rou";
constexpr const char* kTownSlimeGroup = "RouDropSlime";
constexpr int kTownSlimeX = 3550, kTownSlimeY = 2100;
// The herbs fall in stacks of this many.
constexpr uint16_t kHerbLot = 3;
// Owner window and lifetime of the dropped items (ms).
constexpr uint32_t kOwnerWindowMs = 30000, kLifetimeMs = 60000;
// The blade is filed under this item group (its first drop-group column).
constexpr const char* kBladeGroup = "DropBlades";
// The blade's random-option set (its server row's key) and upgrade limit.
constexpr const char* kBladeOptions = "BladeOptions";
constexpr uint8_t kBladeUpgradeLimit = 9;

// One drop entry of a list.
struct Entry {
    std::string group;  // "-": empty
    uint32_t rate = 0;  // per million
    uint8_t low = 0, high = 0;
    char kind = 'r';
    uint16_t remaining = 0xFFFF;
};
// One "ItemGroup" row.
struct ListRow {
    std::string filter;  // regeneration group, or "-"
    std::string mob;
    uint8_t abstateNum = 0;
    std::vector<Entry> entries;  // up to 45
    uint32_t sums[5] = {};       // the values that only enter the checksum
};
// One "ItemDropGroup" row.
struct GroupRow {
    std::string group;
    std::string item;  // an item index name or an item group's name
    uint16_t lotLow = 1, lotHigh = 1;
};

namespace detail {

inline std::string N(uint32_t v) { return std::to_string(v); }

inline void Mob(DataBoxWorld& w, uint16_t id, const char* name, uint32_t hp, uint8_t level) {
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

inline void Item(DataBoxWorld& w, uint16_t id, const char* name, const char* sort, uint32_t itemClass, uint32_t maxLot) {
    w.AddItem(id, name, sort, 0, 0, itemClass);
    SetU32(w.itemInfo.back(), ItemInfoField::kMaxLot, maxLot);
    ItemInfoServer& s = w.itemInfoServer.back();
    SetU32(s, ItemInfoServerField::kOwnerWindowMs, kOwnerWindowMs);
    SetU32(s, ItemInfoServerField::kGroundLifeMs, kLifetimeMs);
}

} // namespace detail

// A little-endian value of n bytes.
inline void SetLE(uint8_t* at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) at[i] = uint8_t(v >> (8 * i));
}

// The "#"-command text of one table.
inline std::string TableText(const char* title, const std::string& name, const std::vector<std::string>& types,
                             const std::vector<std::string>& columns,
                             const std::vector<std::vector<std::string>>& records) {
    std::string s = std::string("; ") + title + "\n#table\t" + name + "\n#columntype";
    for (const std::string& t : types) s += "\t" + t;
    s += "\n#columnname";
    for (const std::string& n : columns) s += "\t" + n;
    s += "\n";
    for (const auto& r : records) {
        s += "#record";
        for (const std::string& v : r) s += "\t" + v;
        s += "\n";
    }
    return s + "#end\n";
}

inline std::string DropTableText(const std::vector<ListRow>& rows) {
    struct {
        std::vector<std::string> types, columns;
        std::vector<std::vector<std::string>> records;
    } t;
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
        std::vector<std::string> v{r.filter, r.mob, detail::N(r.sums[0]), detail::N(r.sums[1]), detail::N(r.abstateNum),
                                   detail::N(r.sums[2]), detail::N(r.sums[3]), detail::N(r.sums[4]), "-"};
        for (size_t i = 0; i < 45; ++i) {
            const Entry e = i < r.entries.size() ? r.entries[i] : Entry{"-", 0, 0, 0, '-', 0};
            v.insert(v.end(), {e.group, detail::N(e.rate), detail::N(e.low), detail::N(e.high), std::string(1, e.kind), detail::N(e.remaining)});
        }
        const uint32_t sum = r.sums[0] + r.sums[1] + r.abstateNum + r.sums[2] + r.sums[3] + r.sums[4];
        v.insert(v.end(), {"-", detail::N(sum)});
        t.records.push_back(v);
    }
    return TableText("Monster drops", "ItemGroup", t.types, t.columns, t.records);
}

inline std::string DropGroupText(const std::vector<GroupRow>& rows) {
    struct {
        std::vector<std::string> types{"string[20]", "string[40]", "word", "word"};
        std::vector<std::string> columns{"DropGroup", "ItemIndex", "LotMin", "LotMax"};
        std::vector<std::vector<std::string>> records;
    } t;
    for (int i = 0; i < 16; ++i) {
        t.types.push_back("word");
        t.columns.push_back("Value" + std::to_string(i));
    }
    t.types.push_back("dwrd");
    t.columns.push_back("Checksum");
    for (const GroupRow& r : rows) {
        std::vector<std::string> v{r.group, r.item, detail::N(r.lotLow), detail::N(r.lotHigh)};
        for (int i = 0; i < 16; ++i) v.push_back("0");
        v.push_back(detail::N(uint32_t(r.lotLow) + r.lotHigh));
        t.records.push_back(v);
    }
    return TableText("Drop groups", "ItemDropGroup", t.types, t.columns, t.records);
}

inline std::vector<ListRow> SampleLists() {
    // Certain drops: the slime and the boss stand far above any sample
    // character, so the first roll always passes, and a rate of a million
    // at the normal rates always passes the second.
    const uint32_t always = 1000000;
    return {
        {"-", "DropSlime", 0, {{"DropHerbs", always, 0, 0, 'r', 0xFFFF}, {"DropWeapons", always, 0, 0, 'r', 0xFFFF}}, {}},
        {"-", "DropBoss", 0, {{"BossGems", always, 0, 0, 'r', 0xFFFF}}, {}},
        {"-", "GatherHerb", 0, {{"DropHerbs", always, 0, 0, 'r', 0xFFFF}}, {}},
        {"-", "DropBoss", 1, {{"BossCrowns", always, 0, 0, 'r', 0xFFFF}, {"BossGems", always, 0, 0, 'r', 1}}, {}},
    };
}

inline std::vector<GroupRow> SampleGroups() {
    return {{"DropHerbs", "DropHerb", kHerbLot, kHerbLot},
            {"DropWeapons", kBladeGroup, 1, 1},
            {"BossGems", "BossGem", 1, 2},
            {"BossCrowns", "BossCrown", 1, 1}};
}

// The sample quest's kill reaction: a kill of the drop slime drops one
// quest claw for the player while the quest is in progress and he does not
// hold the one claw it asks for.
inline void AddQuestDrop(CQuestData::Quest& q) {
    QUEST_DATA& d = q.data;
    d.EndItem[0].Use = 1;  // an item goal: one claw held at the end
    d.EndItem[0].ItemID = kQuestClaw;
    d.EndItem[0].Quantity = 1;
    d.ThenCount = 1;  // one reaction used
    QUEST_DATA::ThenEntry& then = d.Then[0];
    then.Use = 1;
    then.MobID = kDropSlime;
    then.ThenType = QUEST_DATA::QUEST_ACTION_THEN_DROP_ITEM;
    then.ThenID = kQuestClaw;
    then.Rate = 1000000;  // always
    then.DropMin = 1;
    then.DropMax = 1;
}

inline void AddDropMonsters(DataBoxWorld& w) {
    detail::Mob(w, kDropSlime, "DropSlime", 1, 99);
    detail::Mob(w, kDropBoss, "DropBoss", 3000, 99);
    detail::Item(w, kHerb, "DropHerb", "Etc", 1, 50);
    detail::Item(w, kBlade, "DropBlade", "Weapon", 5, 1);
    SetName(w.itemInfoServer.back(), ItemInfoServerField::kDropGroupA, ItemInfoServerField::kDropGroupWidth,
            kBladeGroup);
    SetName(w.itemInfoServer.back(), ItemInfoServerField::kRandomOptionKey, ItemInfoServerField::kRandomOptionKeyWidth,
            kBladeOptions);
    SetU8(w.itemInfo.back(), ItemInfoField::kUpgradeLimit, kBladeUpgradeLimit);
    // Worn in either hand by every class.
    SetU32(w.itemInfoServer.back(), ItemInfoServerField::kEquipType, equipsample::kOneHand);
    SetU32(w.itemInfo.back(), item_rules::kUseClassColumn, 1);
    detail::Item(w, kBossGem, "BossGem", "Etc", 1, 10);
    detail::Item(w, kBossCrown, "BossCrown", "Etc", 1, 1);
    // Dropped by the quests that want it, for their player alone.
    detail::Item(w, kQuestClaw, "QuestClaw", "Etc", 3, 20);
}

inline void AddDropRegen(std::vector<RegenFile>& files) {
    auto add = [&](const char* map, const char* group, int x, int y) {
        RegenFile* file = nullptr;
        for (RegenFile& f : files)
            if (f.map == map) file = &f;
        if (file == nullptr) {
            files.push_back({map, {}, {}});
            file = &files.back();
        }
        file->groups.push_back({group, 'N', x, y, 0, 0, 1});
        RegenMobRow row{group, "DropSlime", 1, 0, {3, 2, 10, 1, 5, 0, 60, 0, 600, 0, 3600, 0}};
        file->mobs.push_back(row);
    };
    add(kMap, kSlimeGroup, kSlimeX, kSlimeY);
    add(kTownMap, kTownSlimeGroup, kTownSlimeX, kTownSlimeY);
}

} // namespace worldgen::drops
