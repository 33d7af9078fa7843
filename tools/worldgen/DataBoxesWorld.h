/*
 * Holds a sample world as one vector of raw rows per table, filled by Sample and saved by Write.
 * The Set functions place values at byte offsets inside a row, AddMob and AddItem append matching
 * rows to several tables at once, and the small static builders make single rows. Tables refer to
 * each other by id or by index name, so a changed name or id must be changed wherever it is used.
 * Helpers such as AddChestItems take the world as a template parameter, which lets their headers
 * be included before the struct is defined.
 */
#pragma once
// The rows of the monster, item and map tables and the small name tables of a
// sample world: consistent with each other, so that every data box loads.
// Header-only on foundation alone, so the data-box tests start from the same
// world and break one thing at a time.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/DataBoxFields.h"
#include "foundation/DataBoxRows.h"
#include "foundation/ItemDataBox.h"
#include "tools/worldgen/ChestRows.h"
#include "tools/worldgen/WingRows.h"
#include "tools/worldgen/ServiceItemRows.h"
#include "tools/worldgen/CostumeChargeRows.h"
#include "tools/worldgen/ItemKindRows.h"
#include "tools/worldgen/HorseRows.h"
#include "tools/worldgen/BoothRows.h"
#include "tools/worldgen/GatherRows.h"
#include "tools/worldgen/MoverRows.h"
#include "tools/worldgen/ShopItems.h"
#include "tools/worldgen/StatClassItems.h"
#include "tools/worldgen/ItemUpgradeRows.h"
#include "tools/worldgen/EnchantRows.h"
#include "tools/worldgen/MixRows.h"
#include "tools/worldgen/ItemUseRows.h"
#include "tools/worldgen/WeddingRows.h"
#include "tools/worldgen/ChargedRows.h"
#include "tools/worldgen/MiniHouseWorld.h"
#include "tools/worldgen/DiceRows.h"
#include "tools/worldgen/GambleRows.h"
#include "tools/worldgen/ItemActionRows.h"
#include "tools/worldgen/MobResistRows.h"

namespace worldgen {

// The offset counts bytes from the start of the row and must lie inside it; the same holds for the
// three setters below.
template <class Row>
void SetU8(Row& row, size_t offset, uint8_t v) {
    reinterpret_cast<uint8_t*>(&row)[offset] = v;
}
// Stores the low byte first whatever the host's byte order, and works at odd offsets. 1200 is
// 0x04B0, so the bytes are B0 and 04.
template <class Row>
void SetU16(Row& row, size_t offset, uint16_t v) {
    uint8_t* p = reinterpret_cast<uint8_t*>(&row) + offset;
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
// Low byte first, as in SetU16: 300 is 0x012C and becomes 2C 01 00 00.
template <class Row>
void SetU32(Row& row, size_t offset, uint32_t v) {
    uint8_t* p = reinterpret_cast<uint8_t*>(&row) + offset;
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
// Zero-fills the field and copies at most width bytes of text.
template <class Row>
void SetName(Row& row, size_t offset, size_t width, const char* text) {
    // Text that fills the whole width ends without a zero byte, so readers must go by the width.
    // The text itself must not be null, because strlen reads it; callers pass "-" where there is
    // no name.
    char* p = reinterpret_cast<char*>(&row) + offset;
    std::memset(p, 0, width);
    std::memcpy(p, text, std::min(strlen(text), width));
}

struct DataBoxWorld {
    // Row i of mobInfo and row i of mobInfoServer describe the same monster as long as rows are
    // added through AddMob.
    std::vector<MobInfo> mobInfo;
    std::vector<MobInfoServer> mobInfoServer;
    std::vector<MobWeapon> mobWeapon;
    std::vector<MobSpecies> mobSpecies;
    std::vector<QuestSpecies> questSpecies;
    std::vector<MobKillAnnounce> mobKillAnnounce;
    std::vector<MobKillLog> mobKillLog;
    std::vector<MobLifeTime> mobLifeTime;
    std::vector<MobKillAble> mobKillAble;
    std::vector<MobRegenAni> mobRegenAni;
    // Sample does not assign this one itself. An empty vector still goes through Put, so its file
    // is written without rows.
    std::vector<GroupAbState> groupAbState;
    std::vector<MobResist> mobResist;

    // This and itemInfoServer must stay in step, with the same item at the same index:
    // AddChestItems finds an item in one and patches the other at that index. Append through
    // AddItem, and do not sort or erase in one alone.
    std::vector<ItemInfo> itemInfo;
    std::vector<ItemInfoServer> itemInfoServer;
    std::vector<GradeItemOption> gradeItemOption;
    std::vector<ItemDropLog> itemDropLog;
    std::vector<ItemSort> itemSort;
    std::vector<ItemInvenDel> itemInvenDel;
    std::vector<ItemMoney> itemMoney;
    std::vector<WeaponAttrib> weaponAttrib;
    std::vector<BelongTypeInfo> belongTypeInfo;
    std::vector<KQItem> kqItem;
    std::vector<TermExtendMatch> termExtendMatch;

    std::vector<MapInfo> mapInfo;
    std::vector<BadNameFilterRow> badNameFilter;
    std::vector<SingleDataRow> singleData;

    // One monster: its rows of the four per-monster tables, in their order.
    struct Mob {
        uint16_t id;
        const char* name;
        uint32_t type;
        uint32_t killType;
        const char* resist;
        // Unlisted entries are null and stand for no name. The texts are copied into the rows, so
        // the pointers need to live only during the AddMob call.
        const char* species[4];
        const char* questSpecies[5];
    };
    // Appends one row to each of the four tables and does not look for an id already present, so
    // adding a monster twice gives two rows in each. No MobWeapon row is made here.
    void AddMob(const Mob& m) {
        MobInfo info{};
        SetU16(info, MobInfoField::kID, m.id);
        // The name takes the 32 bytes from offset 2.
        SetName(info, 2, 32, m.name);
        SetU32(info, MobInfoField::kType, m.type);
        mobInfo.push_back(info);

        MobInfoServer server{};
        // The same id is 32 bits wide in this table but 16 bits wide in the other three.
        SetU32(server, MobInfoServerField::kID, m.id);
        SetName(server, MobInfoServerField::kIndexName, MobInfoServerField::kIndexNameWidth, m.name);
        SetU32(server, MobInfoServerField::kKillType, m.killType);
        SetName(server, MobInfoServerField::kResistName, MobInfoServerField::kResistNameWidth, m.resist);
        mobInfoServer.push_back(server);

        MobSpecies species{};
        SetU16(species, MobSpeciesField::kID, m.id);
        // Null names are written as "-". Bat lists Beast and Flyer, so its remaining slots hold
        // "-", and CastleDoor, which lists none, has "-" in each slot. The loop reads the Mob
        // array up to kNameCount, so that count must not exceed the array's 4 entries, or 5 for
        // the quest names below.
        for (size_t k = 0; k < MobSpeciesField::kNameCount; ++k)
            SetName(species, MobSpeciesField::kName + k * MobSpeciesField::kNameWidth, MobSpeciesField::kNameWidth,
                    m.species[k] ? m.species[k] : "-");
        mobSpecies.push_back(species);

        QuestSpecies quest{};
        SetU16(quest, QuestSpeciesField::kID, m.id);
        for (size_t k = 0; k < QuestSpeciesField::kNameCount; ++k)
            SetName(quest, QuestSpeciesField::kName + k * QuestSpeciesField::kNameWidth,
                    QuestSpeciesField::kNameWidth, m.questSpecies[k] ? m.questSpecies[k] : "-");
        questSpecies.push_back(quest);
    }
    static MobWeapon Weapon(uint32_t id, const char* mob, const char* skill, const char* abState) {
        MobWeapon w{};
        SetU32(w, MobWeaponField::kID, id);
        SetName(w, MobWeaponField::kMobName, MobWeaponField::kMobNameWidth, mob);
        SetName(w, MobWeaponField::kSkillName, MobWeaponField::kSkillNameWidth, skill);
        SetName(w, MobWeaponField::kAbStateName, MobWeaponField::kAbStateNameWidth, abState);
        // A fixed 100 for each row built here; a caller that needs another value has to overwrite
        // it in the returned row.
        SetU16(w, MobWeaponField::kAbStateValue, 100);
        return w;
    }
    static MobRegenAni RegenAni(const char* mob, const char* group) {
        MobRegenAni r{};
        SetName(r, MobRegenAniField::kMobName, MobRegenAniField::kMobNameWidth, mob);
        SetName(r, MobRegenAniField::kGroupName, MobRegenAniField::kGroupNameWidth, group);
        return r;
    }
    static GroupAbState Group(const char* group, const char* abState) {
        GroupAbState g{};
        SetName(g, GroupAbStateField::kGroupName, GroupAbStateField::kGroupNameWidth, group);
        SetName(g, GroupAbStateField::kAbStateName, GroupAbStateField::kAbStateNameWidth, abState);
        return g;
    }
    // For tables where a name is enough: the other fields stay 0, and callers set what else they
    // need on the returned row, as the life time rows do.
    template <class Row>
    static Row Named(size_t offset, size_t width, const char* name) {
        Row r{};
        SetName(r, offset, width, name);
        return r;
    }
    // Fits only row types whose 32-bit id is at offset 0.
    template <class Row>
    static Row WithID32(uint32_t id) {
        Row r{};
        SetU32(r, 0, id);
        return r;
    }

    // One item: its ItemInfo and ItemInfoServer rows.
    void AddItem(uint16_t id, const char* name, const char* sort, uint32_t kind = 0, uint32_t weaponKey = 0,
                 uint32_t itemClass = 0) {
        // The new item is last in both vectors when this returns, so a caller can set further
        // fields through back(), as the weapons with swing times do. Fields not set here stay 0,
        // and a repeated id is not detected.
        ItemInfo info{};
        SetU16(info, ItemInfoField::kID, id);
        SetName(info, ItemInfoField::kIndexName, ItemInfoField::kIndexNameWidth, name);
        SetU32(info, ItemInfoField::kItemClass, itemClass);
        SetU32(info, ItemInfoField::kWeaponAttrib, weaponKey);
        SetU32(info, ItemInfoField::kKind, kind);
        itemInfo.push_back(info);
        ItemInfoServer server{};
        SetU32(server, ItemInfoServerField::kID, id);
        SetName(server, ItemInfoServerField::kSortName, ItemInfoServerField::kSortNameWidth, sort);
        itemInfoServer.push_back(server);
    }
    static ItemMoney Money(const char* item, const char* money) {
        ItemMoney m{};
        SetName(m, ItemMoneyField::kItemName, ItemMoneyField::kItemNameWidth, item);
        SetName(m, ItemMoneyField::kMoneyName, ItemMoneyField::kMoneyNameWidth, money);
        return m;
    }
    static TermExtendMatch TermExtend(const char* extend, const char* term) {
        TermExtendMatch t{};
        SetName(t, TermExtendMatchField::kExtendName, TermExtendMatchField::kExtendNameWidth, extend);
        SetName(t, TermExtendMatchField::kTermName, TermExtendMatchField::kTermNameWidth, term);
        return t;
    }
    static KQItem KQ(const char* name, uint16_t limit) {
        KQItem k{};
        SetName(k, KQItemField::kIndexName, KQItemField::kIndexNameWidth, name);
        SetU16(k, KQItemField::kMaxHold, limit);
        return k;
    }
    static MapInfo Map(uint16_t id, const char* name) {
        MapInfo m{};
        SetU16(m, MapInfoField::kID, id);
        SetName(m, MapInfoField::kName, MapInfoField::kNameWidth, name);
        return m;
    }
    static BadNameFilterRow BadWord(const char* word, uint32_t mode) {
        BadNameFilterRow r{};
        SetName(r, BadNameFilterField::kWord, BadNameFilterField::kWordWidth, word);
        SetU32(r, BadNameFilterField::kMode, mode);
        return r;
    }
    static SingleDataRow Single(const char* name, uint16_t value) {
        SingleDataRow r{};
        SetName(r, SingleDataField::kName, SingleDataField::kNameWidth, name);
        SetU16(r, SingleDataField::kValue, value);
        return r;
    }

    // The sample world's content.
    static DataBoxWorld Sample() {
        // The order below matters in two ways. A line that assigns a whole vector drops what was
        // in it, so additions to that table must follow it. Helpers that patch items by id find
        // only those already added.
        DataBoxWorld w;
        // Monster ids leave gaps (4, 6, 7, 9) that answer null.
        w.AddMob({1, "Slime", 0, 0, "-", {"Slime"}, {"Slime"}});
        // The fourth value is the kill type, the row of the kill table further down. KingSlime has
        // 0, TownGuard 1 and CastleDoor 2.
        w.AddMob({2, "KingSlime", 1, 0, "ResBoss", {"Slime", "Boss"}, {"Slime", "Boss"}});
        w.AddMob({3, "Wolf", 0, 0, "ResNormal", {"Beast"}, {"Beast"}});
        w.AddMob({5, "TownGuard", 0, 1, "ResBoss", {"Human"}, {"Human"}});
        w.AddMob({8, "CastleDoor", 17, 2, "ResNormal", {}, {}});
        w.AddMob({10, "Bat", 0, 0, "-", {"Beast", "Flyer"}, {"Beast", "Flyer"}});
        // The faces of the NPCs.
        w.AddMob({11, "Gatekeeper", 0, 2, "ResNormal", {"Human"}, {"Human"}});
        w.AddMob({12, "EventHerald", 0, 2, "ResNormal", {"Human"}, {"Human"}});
        w.AddMob({13, "Shopkeeper", 0, 2, "ResNormal", {"Human"}, {"Human"}});
        // These two names are the ones the monsters above use as their resist name; the others
        // have "-". A new resist name needs a row here.
        w.mobResist = {Named<MobResist>(MobResistField::kName, MobResistField::kNameWidth, "ResNormal"),
                       Named<MobResist>(MobResistField::kName, MobResistField::kNameWidth, "ResBoss")};
        // Runs after the assignment, because the rows made there hold nothing but their names.
        FillResistRows(w.mobResist);
        // Gives each monster added so far one weapon row without skill or state. The id and name
        // are read back from the server rows, so this must come after the AddMob calls above;
        // monsters added later are not covered.
        for (const MobInfoServer& s : w.mobInfoServer) {
            uint32_t id = DataBoxField::U32(&s, MobInfoServerField::kID);
            DataBoxField::Name name(&s, MobInfoServerField::kIndexName, MobInfoServerField::kIndexNameWidth);
            w.mobWeapon.push_back(Weapon(id, name, "-", "-"));
        }
        // Kill types: 0 anyone may attack, 1 monsters only, 2 nobody but identity 3.
        const uint8_t killAble[3][3] = {{1, 1, 1}, {1, 1, 0}, {0, 0, 0}};
        // The row number is the kill type, and each column is one identity byte counted from
        // kIdentity0. Type 1 writes 1, 1, 0, so identities 0 and 1 are set and identity 2 is not.
        for (int t = 0; t < 3; ++t) {
            MobKillAble k{};
            SetU32(k, 0, uint32_t(t));
            for (int i = 0; i < 3; ++i) SetU8(k, MobKillAbleField::kIdentity0 + i, killAble[t][i]);
            w.mobKillAble.push_back(k);
        }
        // The numbers are monster ids: 2 is KingSlime and 3 is Wolf.
        w.mobKillAnnounce = {WithID32<MobKillAnnounce>(2)};
        w.mobKillLog = {WithID32<MobKillLog>(2), WithID32<MobKillLog>(3)};
        {
            MobLifeTime life = Named<MobLifeTime>(MobLifeTimeField::kMobName, MobLifeTimeField::kMobNameWidth, "Bat");
            // The unit is seconds, so a Bat lasts ten minutes.
            SetU16(life, MobLifeTimeField::kLifeTime, 600);
            w.mobLifeTime.push_back(life);
            // Wolves live five seconds: the sample maps show a death and a respawn.
            MobLifeTime wolf = Named<MobLifeTime>(MobLifeTimeField::kMobName, MobLifeTimeField::kMobNameWidth, "Wolf");
            SetU16(wolf, MobLifeTimeField::kLifeTime, 5);
            w.mobLifeTime.push_back(wolf);
        }
        w.mobRegenAni = {RegenAni("KingSlime", "-")};

        // Items: the special names first, then a few ordinary ones; ids leave gaps.
        w.itemSort = {Named<ItemSort>(ItemSortField::kName, ItemSortField::kNameWidth, "Etc"),
                      Named<ItemSort>(ItemSortField::kName, ItemSortField::kNameWidth, "Potion"),
                      Named<ItemSort>(ItemSortField::kName, ItemSortField::kNameWidth, "Weapon"),
                      Named<ItemSort>(ItemSortField::kName, ItemSortField::kNameWidth, "Money")};
        uint16_t id = 1;
        // The id moves on only when a name is used, so null entries leave no gap. If entry 1 were
        // null, entry 0 would get id 1 and entry 2 id 2. Adding or removing a special name shifts
        // the ids of all that follow it.
        for (uint32_t k = 0; k < ItemDataBox::kSpecialCount; ++k) {
            const char* name = ItemDataBox::kSpecialNames[k];
            if (!name) continue;
            // The Potion test comes first, then entry 0 becomes Money and the rest Etc.
            const char* sort = strstr(name, "Potion") ? "Potion" : k == 0 ? "Money" : "Etc";
            w.AddItem(id, name, sort);
            id += 1;
        }
        w.AddItem(100, "GuildHouseToken", "Etc", 3);
        // The last three arguments are kind, weapon key and item class. ShortSword has key 1 and
        // LongBow key 2, and each key needs a WeaponAttrib row, made below.
        w.AddItem(101, "ShortSword", "Weapon", 0, 1, 1);
        w.AddItem(102, "LongBow", "Weapon", 0, 2, 2);
        // Weapons (class 5) with their swing times; the crossbow's kind 10 reaches far.
        w.AddItem(104, "TrainingSword", "Weapon", 0, 1, 5);
        SetU16(w.itemInfo.back(), ItemInfoField::kWeaponSpeed, 1200);
        // The 10 is the weapon key, not the item kind, and leads to the WeaponAttrib row with key
        // 10.
        w.AddItem(105, "HuntingCrossbow", "Weapon", 0, 10, 5);
        SetU16(w.itemInfo.back(), ItemInfoField::kWeaponSpeed, 1600);
        // These three must exist before AddChargedItems runs: it looks up ids 110 and 111 to set
        // the stack size and the item class, and adds neither item itself.
        w.AddItem(110, "TermExtender30", "Etc");
        w.AddItem(111, "TimedCape", "Etc");
        w.AddItem(112, "TimedHat", "Etc");
        AddItemKindRows(w);
        AddStatClassItems(w);
        AddHorseItems(w);
        AddMoverItems(w);
        w.AddItem(163, "KittenBox", "Etc", 0, 0, 36);  // the pet item of the pet tables
        AddItemUseItems(w);
        AddWeddingItems(w);
        AddChargedItems(w);
        AddItemActionItems(w);
        // This table and the money table name the sword by text, while the drop log uses the ids
        // 101 and 102. Changing either in AddItem means changing it here too.
        w.gradeItemOption = {
            Named<GradeItemOption>(GradeItemOptionField::kIndexName, GradeItemOptionField::kIndexNameWidth,
                                   "ShortSword")};
        w.itemDropLog = {WithID32<ItemDropLog>(101), WithID32<ItemDropLog>(102)};
        {
            ItemInvenDel del =
                Named<ItemInvenDel>(ItemInvenDelField::kIndexName, ItemInvenDelField::kIndexNameWidth, "TimedCape");
            SetU32(del, ItemInvenDelField::kValue, 7);
            w.itemInvenDel.push_back(del);
        }
        w.itemMoney = {Money("ShortSword", "IN_MoneyCard00")};
        AddShopItems(w);
        // Adds only ChestCard itself. The chest, the capsule and the recall scroll are patched
        // where their rows are found, so those rows must come from the steps above.
        AddChestItems(w);
        AddWingItems(w);
        AddCostumeChargeItems(w);
        AddServiceItems(w);
        AddBoothItems(w);
        AddGatherItems(w);
        // Key 1 gets value 10, byte 1 and the values 100, 101, 102; key 2 gets 20, 2 and 200, 201,
        // 202. The numbers all differ, so a field read from the wrong offset or row shows up.
        for (uint32_t key = 1; key <= 2; ++key) {
            WeaponAttrib a{};
            SetU32(a, WeaponAttribField::kKey, key);
            SetU16(a, WeaponAttribField::kValue, uint16_t(10 * key));
            SetU8(a, WeaponAttribField::kByte, uint8_t(key));
            for (int v = 0; v < 3; ++v) SetU16(a, WeaponAttribField::kValues + 2 * v, uint16_t(100 * key + v));
            w.weaponAttrib.push_back(a);
        }
        {
            // The crossbow's kind, with its three hit-timing rates (per mille of the swing).
            WeaponAttrib a{};
            SetU32(a, WeaponAttribField::kKey, 10);
            SetU16(a, WeaponAttribField::kValue, 100);
            SetU8(a, WeaponAttribField::kByte, 10);
            // With the crossbow's swing of 1600 these rates fall at 400, 800 and 1200.
            const uint16_t timing[3] = {250, 500, 750};
            for (int v = 0; v < 3; ++v) SetU16(a, WeaponAttribField::kValues + 2 * v, timing[v]);
            w.weaponAttrib.push_back(a);
        }
        // Eleven rows, types 0 to 10, and only types 1 and 3 have the equip flag set.
        for (uint32_t type = 0; type <= 10; ++type) {
            BelongTypeInfo b{};
            SetU32(b, BelongTypeInfoField::kType, type);
            SetU8(b, BelongTypeInfoField::kEquipBelong, type == 1 || type == 3 ? 1 : 0);
            w.belongTypeInfo.push_back(b);
        }
        w.kqItem = {KQ("KQ_SoulCrystal", 5)};
        // One extender may have several rows, one per item it can extend; here it covers the cape
        // and the hat.
        w.termExtendMatch = {TermExtend("TermExtender30", "TimedCape"), TermExtend("TermExtender30", "TimedHat")};

        // Maps: a town, fields around it and a dungeon.
        w.mapInfo = {Map(1, "Rou"), Map(2, "RouN"), Map(3, "Eld"), Map(4, "EldField01"), Map(5, "Dun01"),
                     Map(6, "WideField01")};
        w.badNameFilter = {BadWord("GM", 1), BadWord("ADMIN", 0), BadWord("OPERATOR", 1)};
        // Values are 16 bits wide, so none may exceed 65535. The gathering time comes from the
        // constant in gathersample, so a change there reaches this table too.
        w.singleData = {Single("SenMaxLP", 1000),         Single("SenSPRecover_Amount", 5),
                        Single("SenSPRecover_Time", 30),  Single("FriendBroadcastItemID", 2),
                        Single("LimitRandomOption", 5),   Single("AddMixItem", 3),
                        Single("MixMinUpgrade", 1),       Single("DMG_MinusArea", 30),
                        Single("Gather_MaxTime_Gatherable", gathersample::kGatherSeconds),
                        Single("FriendUsePoint", 10)};
        AddItemUpgradeItems(w);
        AddEnchantItems(w);
        AddMixItems(w);
        minihouse::AddMiniHouseItems(w);
        dice::AddDiceItems(w);
        return w;
    }

    // The row type supplies both the table layout and the file name, so a new table needs its own
    // row type with kFile. Rows keep the order of the vector. The result is that of the final
    // write.
    template <class Row>
    static bool Put(const std::filesystem::path& folder, const std::vector<Row>& rows) {
        BinaryTableWriter writer = BinaryTableWriter::For<Row>();
        for (const Row& r : rows) writer.btw_AddRow(r);
        return writer.btw_Write((folder / Row::kFile).string());
    }

    // Writes every table of these boxes into the folder (the data root).
    bool Write(const std::filesystem::path& folder) const {
        // The chain stops at the first failure: later tables are not attempted, and those already
        // written stay in the folder. A vector added to the struct must be added here as well, or
        // its rows never reach a file.
        return Put(folder, mobInfo) && Put(folder, mobInfoServer) && Put(folder, mobWeapon) &&
               Put(folder, mobSpecies) && Put(folder, questSpecies) && Put(folder, mobKillAnnounce) &&
               Put(folder, mobKillLog) && Put(folder, mobLifeTime) && Put(folder, mobKillAble) &&
               Put(folder, mobRegenAni) && Put(folder, groupAbState) && Put(folder, mobResist) &&
               Put(folder, itemInfo) && Put(folder, itemInfoServer) && Put(folder, gradeItemOption) &&
               Put(folder, itemDropLog) && Put(folder, itemSort) && Put(folder, itemInvenDel) &&
               Put(folder, itemMoney) && Put(folder, weaponAttrib) && Put(folder, belongTypeInfo) &&
               Put(folder, kqItem) && Put(folder, termExtendMatch) && Put(folder, mapInfo) &&
               Put(folder, badNameFilter) && Put(folder, singleData);
    }
};

} // namespace worldgen
