// Item records and their kinds over the sample world's item table: the
// registration number, the wire forms and their readers, lots, creation
// options, dates, amulet stats, weapon titles and the equipment packets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/PackedDate.h"
#include "item/ItemAttribute.h"
#include "item/ItemEquipPackets.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "platform/Clock.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "tools/worldgen/DataBoxesWorld.h"

namespace {

// Sample-world item ids of each kind (tools/worldgen/ItemKindRows.h).
enum : uint16_t {
    kItemKindsPotion = 40, kArrow = 41, kGoldBar = 42, kRing = 44, kItemKindsSword = 45, kArmor = 46, kShield = 47, kBoots = 48,
    kChair = 49, kMinimon = 50, kScroll = 51, kBind = 53, kUpStone = 54, kItemKindsChest = 55, kKQStep = 62, kHorse = 64,
    kMoneyBag = 65, kCostume = 67, kCapsule = 70, kClosedCard = 71, kPlain = 73, kEnchantDust = 75, kItemKindsPet = 77,
    kBracelet = 79, kBroken = 80,
};

size_t ItemKindsCount(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

const ItemAttributeClassContainer& Kinds() { return ItemAttributeClassContainer::Get(); }

// Loads the sample world into the global tables under a clock that moves when a test moves it, so
// registration numbers and dates do not depend on when the test runs.
class ItemKinds : public ::testing::Test {
protected:
    // The clock goes in first and the number state is reset last: the stamp is held for the whole
    // process and does not go back, so without the reset a test would continue from an earlier
    // test's numbers.
    void SetUp() override {
        platform::SetClock(&clock);
        std::filesystem::path root = dir.path() / "Orvel";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(worldgen::DataBoxWorld::Sample().Write(root));
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad((root.string() + "/").c_str()), nullptr);
        ItemRegNo_Reset();
    }
    // The clock is a member of the fixture, so the global pointer to it must not outlive the test.
    void TearDown() override { platform::SetClock(nullptr); }

    // A fresh item of the id: "-o" and then the given options.
    static ItemRecord Make(uint16_t id, std::vector<const char*> options = {}) {
        // Applies "-o" first because it lays down the fresh attribute block that the later options
        // then change. The record gets no registration number here; tests that need one call
        // MakeItemRegNo.
        ItemRecord r;
        r.ir_ItemID = id;
        const ItemAttributeClass& k = Kinds()[id];
        k.iac_ApplyOption(id, r, "-o");
        for (const char* o : options) k.iac_ApplyOption(id, r, o);
        return r;
    }
    std::string Logs() const { return zone_test::AllLogText(dir.path()); }

    zone_test::ScopedTempDir dir;
    platform::ManualClock clock{1767225600};  // 2026-01-01 00:00:00 UTC
};

// The edges worth pinning, one row each.
TEST_F(ItemKinds, EdgesOfRecordsAndKinds) {
    struct Row {
        std::string edge;
        int64_t got, want;
    };
    // Values are gathered in order and compared at the end, so a wrong edge does not hide the
    // others. Later rows depend on the state that earlier calls left, so their order matters.
    std::vector<Row> rows;

    // Registration numbers: one second, one type, one zone.
    ItemRecord a, b;
    MakeItemRegNo(a, kItemKindsSword, 3, 7, 9);
    MakeItemRegNo(b, kItemKindsSword, 3, 7, 9);
    // Bits 18-25 are the counter; with them masked out the two numbers must be equal. After the
    // reset a has counter 0 and b has 1.
    rows.push_back({"two numbers of one second differ only in bits 18-25",
                    int64_t((a.ir_RegNo ^ b.ir_RegNo) & ~(uint64_t(0xFF) << 18)), 0});
    rows.push_back({"counter bits", ItemRegNo_Split(b.ir_RegNo).counter, 1});
    rows.push_back({"creation type", ItemRegNo_Split(a.ir_RegNo).creationType, 3});
    rows.push_back({"zone", ItemRegNo_Split(a.ir_RegNo).zone, 7});
    rows.push_back({"world", ItemRegNo_Split(a.ir_RegNo).world, 9});
    rows.push_back({"bits 0-8 and 63 are zero", int64_t(a.ir_RegNo & (0x1FFull | 1ull << 63)), 0});
    struct tm t2015 {};
    // Local noon on 15 June 2015: tm_year counts from 1900 and tm_mon from 0. The number stores
    // the year as its distance from 2000, here 15, in five bits.
    t2015.tm_year = 115, t2015.tm_mon = 5, t2015.tm_mday = 15, t2015.tm_hour = 12, t2015.tm_isdst = -1;
    clock.SetWall(mktime(&t2015));
    ItemRegNo_Reset();  // a stamp never goes back within a process
    ItemRecord old;
    MakeItemRegNo(old, kItemKindsSword, 1, 1, 1);
    rows.push_back({"2015 in bits 20-24 of the second word", (old.ir_RegWord(1) >> 20) & 0x1F, 15});

    // Wire sizes.
    ItemRecord arrow = Make(kArrow, {"-L5"});
    rows.push_back({"WordLot attribute form", Kinds()[kArrow].iac_AttributeSize(arrow.ir_Attr), 2});
    ItemRecord sword = Make(kItemKindsSword, {"-P1/10", "-P2/20", "-P3/30"});
    // 65 fixed bytes and 3 for each option: 65 + 3 * 3 = 74. The total form checked below puts the
    // 8-byte number and the 2-byte id in front, which makes 84.
    rows.push_back({"Weapon with 3 options", Kinds()[kItemKindsSword].iac_AttributeSize(sword.ir_Attr), 74});
    ItemRecord chest = Make(kItemKindsChest);
    chest.ir_Attr[0] = 0x32;  // a value 3 above, 2 entries
    // The low four bits of the first byte count the entries: 0x32 gives 2, and 1 + 2 * 8 = 17.
    rows.push_back({"ItemChest with 2 entries", Kinds()[kItemKindsChest].iac_AttributeSize(chest.ir_Attr), 17});
    ItemRecord bind = Make(kBind, {"-N0"});
    rows.push_back({"BindItem with none", Kinds()[kBind].iac_AttributeSize(bind.ir_Attr), 1});
    rows.push_back({"Weapon total form", Kinds()[kItemKindsSword].iac_TotalSize(sword), 84});

    // Dates.
    ItemRecord skin = Make(58);
    struct tm now {};
    Kinds()[58].iac_SetEndDate(skin, 0, now, 0);
    rows.push_back({"0 hours: no end", DataBoxField::U32(skin.ir_Attr, 0), 0x76BBECFF});

    // Amulet stats.
    const ItemAttributeClass& ring = Kinds()[kRing];
    ItemRecord r = Make(kRing);
    ring.iac_SetStat(&r, 3, 0);
    rows.push_back({"a stat set to 0 that is not held changes nothing", r.ir_Attr[11], 1});
    // Byte 11 is the entry count times two plus a flag, and entries of three bytes, kind then
    // 16-bit value, follow from byte 12. Setting stat 1 to 0 removes its entry and moves the
    // others down: two entries give 2 * 2 + 1 = 5, kind 2 lands at 12, kind 3 at 15, and the place
    // from 18 is zeroed.
    ring.iac_SetStat(&r, 1, 100);
    ring.iac_SetStat(&r, 2, 200);
    ring.iac_SetStat(&r, 3, 300);
    ring.iac_SetStat(&r, 1, 0);
    rows.push_back({"after removing the first of three: count byte", r.ir_Attr[11], 5});
    rows.push_back({"first entry now kind 2", r.ir_Attr[12], 2});
    rows.push_back({"second entry now kind 3 with 300", r.ir_Attr[15] | DataBoxField::U16(r.ir_Attr, 16) << 8,
                    3 | 300 << 8});
    rows.push_back({"freed entry zeroed", r.ir_Attr[18] | r.ir_Attr[19] | r.ir_Attr[20], 0});
    rows.push_back({"stat 15 answers 0", ring.iac_GetStat(r, 15), 0});

    // Weapon title count: 28 bits held at their top, the top 4 kept.
    const ItemAttributeClass& weapon = Kinds()[kItemKindsSword];
    ItemRecord w = Make(kItemKindsSword);
    weapon.iac_AddTitleMonster(w, 3, "WolfSlayer");
    w.ir_Attr[9] = 0xFD, w.ir_Attr[10] = 0xFF, w.ir_Attr[11] = 0xFF, w.ir_Attr[12] = 0xAF;  // top 4 bits 0xA
    // The low 28 bits start at 0x0FFFFFFD. One kill gives 0x0FFFFFFE; two more would pass
    // 0x0FFFFFFF and are held there, while the top digit A stays.
    rows.push_back({"kill answer: previous + kills", weapon.iac_AddTitleKill(w, 3, 1), 0x0FFFFFFEll});
    rows.push_back({"kill answer at the top: held", weapon.iac_AddTitleKill(w, 3, 2), 0x0FFFFFFFll});
    rows.push_back({"count held in 28 bits, top kept", DataBoxField::U32(w.ir_Attr, 9), 0xAFFFFFFFll});
    uint16_t slotMob = 0;
    uint32_t slotKills = 0;
    weapon.iac_GetTitleSlot(w, 0, &slotMob, &slotKills);
    rows.push_back({"slot 0: its monster and count", int64_t(slotMob) << 32 | slotKills, int64_t(3) << 32 | 0x0FFFFFFF});
    rows.push_back({"clearing a monster no slot holds", weapon.iac_ClearTitleMonster(w, 4), 0});
    weapon.iac_ClearTitleMonster(w, 3);
    weapon.iac_GetTitleSlot(w, 0, &slotMob, &slotKills);
    rows.push_back({"a cleared slot is empty from 0", int64_t(slotMob) << 32 | slotKills, int64_t(0xFFFF) << 32});

    // Unknown classes fall back to the default kind with one line per lookup.
    const std::string before = Logs();
    rows.push_back({"class 39: the default kind's class", Kinds()[kBroken].iac_ItemClass(), 255});
    rows.push_back({"its lot", Kinds()[kBroken].iac_GetLot(w), 1});
    rows.push_back({"log lines for two lookups",
                    int64_t(ItemKindsCount(Logs(), "ItemAttributeClassContainer::operator [] : Invalid item class[39]") -
                            ItemKindsCount(before, "ItemAttributeClassContainer::operator [] : Invalid item class[39]")),
                    2});

    for (const Row& row : rows) EXPECT_EQ(row.got, row.want) << row.edge;
}

// Writes an item of each row below class 39 to its total form and reads it back, so writer, size
// function and reader have to agree.
TEST_F(ItemKinds, EveryClassHasItsKindAndRoundTripsItsTotalForm) {
    const std::set<int> notLot = {4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16, 17, 23, 24, 28, 29, 30, 31, 36, 38};
    for (const worldgen::ItemKindRow& row : worldgen::kItemKindRows) {
        // Classes from 39 up have no kind of their own and fall back to the default, so there is
        // nothing to compare. Class 32 is below that limit but also reports 255.
        if (row.itemClass >= 39) continue;
        SCOPED_TRACE(row.name);
        const ItemAttributeClass& k = Kinds()[row.id];
        EXPECT_EQ(k.iac_ItemClass(), row.itemClass == 32 ? 255 : int(row.itemClass));
        EXPECT_EQ(k.iac_IsLotItem(), notLot.count(int(row.itemClass)) == 0);

        ItemInventoryCell cell;
        cell.iic_Item = Make(row.id, {"-P5/500"});
        MakeItemRegNo(cell.iic_Item, row.id, 1, 2, 3);
        cell.iic_Kind = &k;
        uint8_t wire[ItemAttributeClass::kMaxTotalForm + 8];
        uint8_t* end = cell.iic_WriteTotal(k, row.id, wire);
        ASSERT_EQ(end - wire, k.iac_TotalSize(cell.iic_Item));

        ItemInventoryCell back;
        ASSERT_EQ(back.iic_ReadTotal(wire, end), end);
        // The reader has to find the kind from the id inside the form, as the fresh cell was told
        // nothing about it.
        EXPECT_EQ(back.iic_Kind, &k);
        EXPECT_EQ(back.iic_Item.ir_RegNo, cell.iic_Item.ir_RegNo);
        const int size = k.iac_AttributeSize(cell.iic_Item.ir_Attr);
        const bool contentless = row.itemClass == 11 || row.itemClass == 16 || row.itemClass == 28;
        if (!contentless) {
            EXPECT_EQ(std::memcmp(back.iic_Item.ir_Attr, cell.iic_Item.ir_Attr, size_t(size)), 0);
        }
        // One byte short never reads.
        if (size > 0) {
            EXPECT_EQ(back.iic_ReadTotal(wire, end - 1), nullptr);
        }
    }
}

TEST_F(ItemKinds, ReadersDropTailsAboveTheirMaximumAndShortForms) {
    struct Case {
        uint16_t id;
        std::vector<uint8_t> form;
        const char* line;
    };
    // 65 fixed bytes, the last holding the option count times two, then 9 * 3 bytes of options.
    // The form is long enough for what it claims, so the refusal must come from the count being
    // above the maximum.
    std::vector<uint8_t> weapon(65 + 27, 0);
    weapon[64] = 9 << 1;  // nine random options
    std::vector<uint8_t> armor(13 + 27, 0);
    // The same tail after 13 fixed bytes; the lowest bit is a flag, so 19 still means nine.
    armor[12] = 9 << 1 | 1;
    std::vector<uint8_t> chest(1 + 72, 0);
    // Nine entries of 8 bytes after the count byte.
    chest[0] = 0x09;
    const Case cases[] = {
        {kItemKindsSword, weapon, "ItemAttrCls_Weapon::iac_ReadAttribute : Too many entries[9]"},
        {kArmor, armor, "ItemAttrCls_Armor::iac_ReadAttribute : Too many entries[9]"},
        {kItemKindsChest, chest, "ItemAttrCls_ItemChest::iac_ReadAttribute : Too many entries[9]"},
        {kItemKindsSword, std::vector<uint8_t>(64, 0), "ItemAttrCls_Weapon::iac_ReadAttribute : Short attribute[64]"},
        {kRing, {0, 0, 0}, "ItemAttrCls_Amulet::iac_ReadAttribute : Short attribute[3]"},
        {kArrow, {7}, "ItemAttrCls_Lot::iac_ReadAttribute : Short attribute[1]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ItemRecord r;
        const uint8_t* in = c.form.data();
        EXPECT_EQ(Kinds()[c.id].iac_ReadAttribute(r, in, in + c.form.size()), nullptr);
        // The lines name the class and the number, so a case can be counted in the one log that
        // keeps growing.
        EXPECT_EQ(ItemKindsCount(Logs(), c.line), 1u);
    }
    // A wing's stored slot count above ten reads as its ten slots.
    std::vector<uint8_t> wing(1 + 100, 0);
    // Unlike the tails above, a count of 11 is accepted here: ten slots of 10 bytes are read, the
    // stored count becomes 10, and the reader stops after 1 + 100 bytes. With one byte fewer the
    // ten slots are incomplete and it refuses.
    wing[0] = 11;
    ItemRecord stored;
    EXPECT_EQ(Kinds()[kBind].iac_ReadAttribute(stored, wing.data(), wing.data() + wing.size()),
              wing.data() + wing.size());
    EXPECT_EQ(stored.ir_Attr[0], 10);
    EXPECT_EQ(Kinds()[kBind].iac_ReadAttribute(stored, wing.data(), wing.data() + wing.size() - 1), nullptr);
    // A weapon whose tail claims two options but whose packet holds one.
    std::vector<uint8_t> total(10 + 65 + 3, 0);
    total[8] = uint8_t(kItemKindsSword);
    // Byte 74 is the weapon's option count behind the 10-byte head. It claims two options, 6
    // bytes, but 3 follow, and the failed read must leave the cell empty with the default kind
    // rather than half filled.
    total[10 + 64] = 2 << 1;
    ItemInventoryCell cell;
    EXPECT_EQ(cell.iic_ReadTotal(total.data(), total.data() + total.size()), nullptr);
    EXPECT_TRUE(cell.iic_Item.ir_IsEmpty());
    EXPECT_EQ(cell.iic_Kind, &Kinds().iacc_Default());
}

TEST_F(ItemKinds, MaximumLotIsTheColumnCutToTheKindsWidth) {
    struct Case {
        uint32_t id, maxLot;
    };
    // Id 60 has no row, and 0xFFFF and 70000 lie outside the table; such ids answer 1, not 0.
    const Case cases[] = {{kItemKindsPotion, 99},         {kArrow, 999},  {kGoldBar, 100000}, {kUpStone, 255},
                          {kEnchantDust, 255},   {kItemKindsSword, 1},    {kCostume, 1},      {kPlain, 1},
                          {60, 1},               {0xFFFF, 1},    {70000, 1}};
    for (const Case& c : cases) EXPECT_EQ(Kinds().iacc_MaxLot(c.id), c.maxLot) << c.id;

    ItemRecord potion = Make(kItemKindsPotion);
    // iac_SetLot checks the width of the stored field, not the table's maximum: a potion has a
    // maximum of 99, yet 255 fits its byte. 256 is refused and the 255 stays.
    EXPECT_TRUE(Kinds()[kItemKindsPotion].iac_SetLot(potion, 255));
    EXPECT_FALSE(Kinds()[kItemKindsPotion].iac_SetLot(potion, 256));
    EXPECT_EQ(Kinds()[kItemKindsPotion].iac_GetLot(potion), 255u);
    ItemRecord arrow = Make(kArrow, {"-L70000"});  // refused: the lot stays
    EXPECT_EQ(Kinds()[kArrow].iac_GetLot(arrow), 0u);
    // Fits 32 bits and is taken, although the table's maximum for the gold bar is 100000.
    ItemRecord gold = Make(kGoldBar, {"-L2000000000"});
    EXPECT_EQ(Kinds()[kGoldBar].iac_GetLot(gold), 2000000000u);
    EXPECT_EQ(ItemKindsCount(Logs(), "ItemAttributeClass::iac_SetLot : Lot above the kind's width"), 2u);

    // Kinds that stack without counting report 1 and ignore a lot.
    ItemRecord costume = Make(kCostume);
    EXPECT_TRUE(Kinds()[kCostume].iac_SetLot(costume, 50));
    EXPECT_EQ(Kinds()[kCostume].iac_GetLot(costume), 1u);

    // A reward's lot is cut to the width rather than wrapped.
    OrvelReward reward{};
    reward.raw[36] = 0x2C, reward.raw[37] = 0x01;  // 300
    ItemRecord stone = Make(kUpStone);
    Kinds()[kUpStone].iac_InitFromReward(kUpStone, reward, stone);
    EXPECT_EQ(Kinds()[kUpStone].iac_GetLot(stone), 255u);
}

TEST_F(ItemKinds, IdsOutsideTheTableAreNoRow) {
    const std::string before = Logs();
    // 60, 103 and 113 are gaps in the table. 0x10000 would become id 0 if cut to 16 bits, so the
    // lookup must judge the whole number.
    for (uint32_t id : {60u, 103u, 113u, 0xFFFFu, 0x10000u}) {
        EXPECT_EQ(&Kinds()[id], &Kinds().iacc_Default()) << id;
        EXPECT_FALSE(ItemRow::ir_Exists(id));
        EXPECT_EQ(ItemRow::ir_IndexName(id), nullptr);
        EXPECT_EQ(ItemRow::ir_Class(id), -1);
    }
    // A missing row is silent, unlike a row with an unknown class, which logs a line per lookup.
    EXPECT_EQ(Logs(), before);
    EXPECT_STREQ(ItemRow::ir_IndexName(kHorse), "BrownHorse");
    EXPECT_EQ(ItemRow::ir_MaxLotColumn(kMoneyBag), 5000u);
    // The default kind empties an item it is asked to create.
    ItemRecord r = Make(kItemKindsSword);
    EXPECT_EQ(Kinds().iacc_Default().iac_ApplyOption(kItemKindsSword, r, "-o"), 0xFFFF);
    EXPECT_TRUE(r.ir_IsEmpty());
    EXPECT_EQ(r.ir_RegNo, ItemRecord::kNoRegNo);
}

TEST_F(ItemKinds, RegistrationNumbersNeverRepeatWithinTheProcess) {
    std::set<uint64_t> seen;
    ItemRecord r;
    // 700 numbers in one wall second: 256 per stamp, then the next seconds.
    for (int i = 0; i < 700; ++i) {
        MakeItemRegNo(r, kItemKindsSword, 1, 4, 5);
        EXPECT_TRUE(seen.insert(r.ir_RegNo).second) << i;
        const ItemRegNoFields f = ItemRegNo_Split(r.ir_RegNo);
        // The counter has 256 values, so for i = 699 the second is 2 and the counter 187: the
        // stamp moves ahead of the wall clock instead of repeating.
        EXPECT_EQ(f.second, uint32_t(i / 256)) << i;
        EXPECT_EQ(f.counter, uint32_t(i % 256)) << i;
    }
    // The wall clock catches up with the borrowed seconds, then goes back.
    clock.AdvanceMs(1000);
    // The wall now stands at second 1, still behind the borrowed second 2, so the numbering goes
    // on in second 2.
    MakeItemRegNo(r, kItemKindsSword, 1, 4, 5);
    EXPECT_TRUE(seen.insert(r.ir_RegNo).second);
    EXPECT_EQ(ItemRegNo_Split(r.ir_RegNo).second, 2u);
    clock.SetWall(1767225600 - 3600);
    for (int i = 0; i < 300; ++i) {
        MakeItemRegNo(r, kItemKindsSword, 1, 4, 5);
        EXPECT_TRUE(seen.insert(r.ir_RegNo).second) << i;
    }
    // The year field wraps after 2031 (kept): 2032 reads as 0.
    struct tm t {};
    t.tm_year = 132, t.tm_mon = 0, t.tm_mday = 2, t.tm_isdst = -1;
    clock.SetWall(mktime(&t));
    MakeItemRegNo(r, kItemKindsSword, 1, 4, 5);
    // The distance 32 does not fit five bits, so numbers from 2032 carry the year value of 2000.
    EXPECT_EQ(ItemRegNo_Split(r.ir_RegNo).year5, 0u);
}

TEST_F(ItemKinds, CreationOptionsGiveFreshValues) {
    const ItemAttributeClass& weapon = Kinds()[kItemKindsSword];
    ItemRecord w = Make(kItemKindsSword, {"-U7", "-S3", "-E5", "-PI"});
    // Ten options are offered and eight are kept; the count byte is then 8 * 2 + 1 = 17.
    for (int i = 0; i < 10; ++i) weapon.iac_ApplyOption(kItemKindsSword, w, "-P4/40");
    EXPECT_EQ(weapon.iac_GetUpgradeLevel(w), 7);
    EXPECT_EQ(w.ir_Attr[1], 3);
    EXPECT_EQ(w.ir_Attr[57], 2);               // at most 2 sockets from options
    EXPECT_EQ(w.ir_Attr[64], 8 << 1 | 1);       // 8 options kept, the flag set
    EXPECT_EQ(DataBoxField::U16(w.ir_Attr, 7), 0xFFFF);   // counters free
    EXPECT_EQ(DataBoxField::U16(w.ir_Attr, 25), 0xFFFF);  // no title shown
    EXPECT_EQ(DataBoxField::U16(w.ir_Attr, 48), 0xFFFF);  // sockets empty
    EXPECT_EQ(w.ir_Attr[50], 255);
    EXPECT_EQ(weapon.iac_GetOptionByte(w), 0);

    ItemRecord bind = Make(kBind);
    EXPECT_EQ(bind.ir_Attr[0], 1);
    EXPECT_EQ(DataBoxField::U16(bind.ir_Attr, 1), 0xFFFF);
    EXPECT_EQ(DataBoxField::U32(bind.ir_Attr, 3), 10000u);
    Kinds()[kBind].iac_ApplyOption(kBind, bind, "-N40");
    EXPECT_EQ(bind.ir_Attr[0], 10);  // the record holds at most 10

    ItemRecord chair = Make(kChair);
    float fresh[3];
    // The floats start at byte 7, which need not be aligned for them, so they are copied out
    // rather than read in place.
    std::memcpy(fresh, chair.ir_Attr + 7, sizeof fresh);
    EXPECT_EQ(fresh[0], 276.0f);
    EXPECT_EQ(fresh[2], 6.0f);
    EXPECT_EQ(DataBoxField::U32(Make(kMoneyBag).ir_Attr, 0), 5000u);
    EXPECT_EQ(DataBoxField::U32(Make(kClosedCard).ir_Attr, 0), 26999999u);
    ItemRecord pet = Make(kItemKindsPet);
    EXPECT_EQ(DataBoxField::U32(pet.ir_Attr, 4), 0xFFFFFFFFu);
    EXPECT_EQ(pet.ir_Attr[8], 0);
    ItemRecord step = Make(kKQStep, {"-S12"});
    EXPECT_EQ(Kinds()[kKQStep].iac_GetKQStep(step), 12);
    // The same record answers -1 through a kind that has no such step; the kind decides what the
    // bytes mean.
    EXPECT_EQ(Kinds()[kItemKindsPotion].iac_GetKQStep(step), -1);
}

TEST_F(ItemKinds, RewardDrawsTheUpgradeFromTheWeights) {
    OrvelReward reward{};
    reward.raw[42] = 0xE8, reward.raw[43] = 0x03;  // weight 1000 at level 1, none at 0
    ItemRecord w;
    w.ir_ItemID = kItemKindsSword;
    // Level 0 has weight 0 and level 1 has 1000, so the random draw has one possible result. The
    // ring below gets the same weights and still stays at 0.
    Kinds()[kItemKindsSword].iac_InitFromReward(kItemKindsSword, reward, w);
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_GetUpgradeLevel(w), 1);
    EXPECT_EQ(w.ir_Attr[64], 1);  // no option stack drawn: the fresh block
    ItemRecord ring;
    ring.ir_ItemID = kRing;
    Kinds()[kRing].iac_InitFromReward(kRing, reward, ring);
    EXPECT_EQ(Kinds()[kRing].iac_GetUpgradeLevel(ring), 0);
}

TEST_F(ItemKinds, EquipmentPacketsByKind) {
    struct Case {
        uint16_t id;
        int length;
        uint16_t command;
    };
    const Case cases[] = {
        {kItemKindsSword, 11, proto::NC_BRIEFINFO_EQUIP_WEAPON_CMD.Word()},
        {kArmor, 8, proto::NC_BRIEFINFO_EQUIP_UPGRADED_CMD.Word()},
        {kBoots, 8, proto::NC_BRIEFINFO_EQUIP_UPGRADED_CMD.Word()},
        {kMinimon, 7, proto::NC_BRIEFINFO_EQUIP_LOOK_CMD.Word()},
        {kCostume, 7, proto::NC_BRIEFINFO_EQUIP_LOOK_CMD.Word()},
        {kItemKindsPotion, 5, proto::NC_BRIEFINFO_EQUIP_EMPTY_CMD.Word()},
        {kRing, 0, 0},
        {kBracelet, 0, 0},
    };
    for (const Case& c : cases) {
        ItemRecord r = Make(c.id, {"-U4"});
        uint8_t out[16] = {};
        // Length 0 means that the kind makes no equipment packet, and the buffer is then not
        // looked at. Null is allowed for the two title outputs.
        const int n = Kinds()[c.id].iac_MakeEquipPacket(0x1234, out, r, 12, nullptr, nullptr);
        EXPECT_EQ(n, c.length) << c.id;
        if (n) {
            EXPECT_EQ(DataBoxField::U16(out, 0), c.command) << c.id;
            EXPECT_EQ(DataBoxField::U16(out, 2), 0x1234) << c.id;
        }
    }
    // The weapon's shown title and its level through the title data.
    struct Titles : itemfeature::Service {
        // Answers 6 just for monster 3 with 40 kills, so a 6 in the packet shows that both values
        // came from the weapon's title slot.
        uint8_t wtd_Level(uint16_t mob, uint32_t kills) override { return mob == 3 && kills == 40 ? 6 : 0; }
    } titles;
    itemfeature::Install(&titles);
    ItemRecord w = Make(kItemKindsSword, {"-U4"});
    // 0 means a counter was taken, 1 that the monster already has one, and 2, further down, that
    // none is free.
    ASSERT_EQ(Kinds()[kItemKindsSword].iac_AddTitleMonster(w, 3, "WolfSlayer"), 0);
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_AddTitleMonster(w, 3, "x"), 1);
    // 0 kills before plus 40; monster 9 has no counter, hence the -1 in the next check.
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_AddTitleKill(w, 3, 40), 40);
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_AddTitleKill(w, 9, 1), -1);
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_GetTitleText(w), "WolfSlayer");
    // Bytes 25 and 26 hold the monster whose title is shown; a fresh weapon has 0xFFFF there,
    // which means none.
    w.ir_Attr[25] = 3, w.ir_Attr[26] = 0;
    uint8_t out[16];
    uint16_t mob = 0;
    uint8_t level = 0;
    ASSERT_EQ(Kinds()[kItemKindsSword].iac_MakeEquipPacket(7, out, w, 10, &mob, &level), 11);
    // The service lives on this test's stack, so the global pointer is cleared once the packet has
    // been made.
    itemfeature::Install(nullptr);
    layout::NC_BRIEFINFO_EQUIP_WEAPON_CMD p;
    std::memcpy(&p, out, sizeof p);
    EXPECT_EQ(p.itemID, kItemKindsSword);
    EXPECT_EQ(p.upgrade, 4);
    EXPECT_EQ(p.slot, 10);
    EXPECT_EQ(p.titleMob, 3);
    EXPECT_EQ(p.titleLevel, 6);
    EXPECT_EQ(mob, 3);
    EXPECT_EQ(level, 6);
    // Two more monsters fill the counters; the fourth finds none free.
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_AddTitleMonster(w, 4, "Other"), 0);
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_AddTitleMonster(w, 5, "Other"), 0);
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_AddTitleMonster(w, 6, "Other"), 2);
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_GetTitleText(w), "WolfSlayer");
}

TEST_F(ItemKinds, EndDatesAndEndurance) {
    struct tm local {};
    // 31 January 2026 at 20:00, so that five more hours cross both the day and the month.
    local.tm_year = 126, local.tm_mon = 0, local.tm_mday = 31, local.tm_hour = 20, local.tm_isdst = -1;
    ItemRecord skin = Make(58);
    Kinds()[58].iac_SetEndDate(skin, 5, local, 20);  // 20 + 5 hours: the next day, 01:00
    const PackedDateTime end(DataBoxField::U32(skin.ir_Attr, 0));
    EXPECT_EQ(end.pdt_Month(), 2u);
    EXPECT_EQ(end.pdt_Day(), 1u);
    EXPECT_EQ(end.pdt_Hour(), 1u);
    EXPECT_EQ(Kinds()[kItemKindsSword].iac_SetEndDate(skin, 5, local, 20), nullptr);  // weapons are not dated so

    const ItemAttributeClass& chair = Kinds()[kChair];
    // Stores an end date in a fresh chair, extends it by added hours under a ceiling of limit
    // hours counted from local, and gives back the date from byte 23.
    auto endure = [&](uint32_t stored, int added, int limit) {
        ItemRecord r = Make(kChair);
        chair.iac_SetEndureDate(&r, stored);
        EXPECT_TRUE(chair.iac_ExtendEndureDate(&r, added, limit, local));
        return PackedDateTime(DataBoxField::U32(r.ir_Attr, 23));
    };
    const PackedDateTime now = PackedDateTime::pdt_FromTm(local);
    // A limit of 0 turns the stored date into one without an end.
    EXPECT_EQ(endure(now.pdt_Value, 10, 0).pdt_Value, PackedDateTime::kNever);
    EXPECT_EQ(endure(PackedDateTime::kNever, 10, 24).pdt_Value, PackedDateTime::kNever);
    PackedDateTime limit = now;
    limit.pdt_AddSeconds(24 * 3600);
    EXPECT_EQ(endure(0, 10, 24), limit);                 // undated: the limit
    EXPECT_EQ(endure(now.pdt_Value, 30, 24), limit);     // past the limit: the limit
    PackedDateTime ten = now;
    ten.pdt_AddSeconds(10 * 3600);
    // Ten hours stay under the 24-hour ceiling, so the stored date simply moves on by ten.
    EXPECT_EQ(endure(now.pdt_Value, 10, 24), ten);
    EXPECT_FALSE(chair.iac_ExtendEndureDate(nullptr, 1, 1, local));
    EXPECT_EQ(Kinds()[kHorse].iac_GetRideValue(nullptr), 0u);
}

} // namespace
