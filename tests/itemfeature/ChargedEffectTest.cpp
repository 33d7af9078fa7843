// Charged effects: the table's load stops (an unknown item, a repeated id,
// adjacent or not) and the use effect it registers; the erasable list; the
// kind rules on the block (caps, minima, the factor conversion, the chat
// flags); an effect active through its end minute and freed after it; the
// end dates (unlimited, calendar-normalised, past 2038); the login list's
// bad records; the chat-colour walk; the full list refused at can-use; the
// erase request's codes.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemBoxPlayer.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/UsedItemEffect.h"
#include "platform/Clock.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/ChargedRows.h"
#include "world/OrvelPlayer.h"

namespace {

namespace cr = worldgen::chargedrows;

// Fields not passed in stay zero through the value initialisation. strncpy adds no terminator when
// a name fills the whole field, so test names have to be shorter than it.
ChargedEffect ChargedTestRow(uint16_t id, const char* item, uint16_t hours, uint32_t kind, uint16_t value, uint8_t strength = 0) {
    ChargedEffect r{};
    r.id = id;
    std::strncpy(r.item, item, sizeof r.item);
    r.hours = hours;
    r.kind = kind;
    r.value = value;
    r.strength = strength;
    return r;
}

// Turns local calendar parts into a time_t. struct tm counts years from 1900 and months from 0, so
// June 2015 goes in as 115 and 5.
time_t ChargedLocalAt(int year, int month, int day, int hour, int minute) {
    struct tm t {};
    t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day, t.tm_hour = hour, t.tm_min = minute;
    // -1 leaves mktime to work out daylight saving for the date; a fixed 0 could move the result
    // by an hour in summer.
    t.tm_isdst = -1;
    return mktime(&t);
}

// Reads the little-endian command word. The casts to uint8_t stop a byte of 0x80 or more from
// being sign-extended into the other half; the caller makes sure that two bytes are there.
uint16_t ChargedCommandOf(const std::string& frame) { return uint16_t(uint8_t(frame[0]) | uint8_t(frame[1]) << 8); }
// The department sits in the bits from 10 up, so 4/303 becomes 4096 + 303 = 4399.
constexpr uint16_t ChargedWord(uint16_t dept, uint16_t cmd) { return uint16_t(dept << 10 | cmd); }

// Runs the charged effects over the sample item table, with a small charged table of five rows and
// a clock set by hand. Most tests put effects into the slots with Hold() and then call Refresh(),
// which frees the ended ones and works out the block again.
class ChargedEffects : public record_test::RecordFixture {
protected:
    void SetUp() override {
        record_test::RecordFixture::SetUp();
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_TRUE(UseEffect::g_UsedItemEffect.uie_Build(nullptr, 0));
        // The two named rows give a bag step and an experience rate; rows 7, 8 and 9 are
        // chat-colour effects (kind 36) of types 3, 1 and 2.
        rows_ = {ChargedTestRow(cr::kBagStepEffect, "BagStep", 720, 2, 1), ChargedTestRow(cr::kExpBoosterEffect, "ExpBooster", 1, 18, 1500),
                 ChargedTestRow(7, "HPPotion", 2, 36, 3), ChargedTestRow(8, "Pebble", 2, 36, 1), ChargedTestRow(9, "LuckTonic", 2, 36, 2)};
        // This load also writes the use registry, so it follows uie_Build; 91 is the skill that
        // the first test reads back from the entry.
        ASSERT_TRUE(g_ChargedBuffDataBox.cideb_Build(rows_.data(), uint32_t(rows_.size()), &UseEffect::ChargedBuff(), 91));
        platform::SetClock(&clock_);
        // The end-date test depends on this exact minute: an effect ending at 10:30 must still
        // count as active.
        clock_.SetWall(ChargedLocalAt(2015, 6, 1, 10, 30));
        // In mode 1 an erase request gets as far as the slot checks; in mode 0 it is answered with
        // 13913.
        alice->so_SetMode(1);
    }
    // The clock is a member of the fixture, so the global pointer to it is dropped before the
    // fixture goes away.
    void TearDown() override {
        platform::SetClock(nullptr);
        record_test::RecordFixture::TearDown();
    }
    // Puts the row's effect in the slot, ending at the date.
    void Hold(int slot, const ChargedEffect* row, PackedDateTime end) {
        charged::ChargedItemEffect& e = charged::Of(*alice).slots[slot];
        e.used = true;
        e.row = row;
        e.end = end;
    }
    const ChargedEffect* ByID(uint16_t id) { return g_ChargedBuffDataBox.cideb_FindByID(id); }
    size_t Sent(uint16_t word) {
        size_t n = 0;
        // The size test comes first because ChargedCommandOf() reads two bytes unchecked.
        for (const std::string& f : record_test::Packets(*alice)) n += f.size() >= 2 && ChargedCommandOf(f) == word;
        return n;
    }

    databox_test::TestWorld world;
    platform::ManualClock clock_;
    std::vector<ChargedEffect> rows_;
};

TEST_F(ChargedEffects, TheTableRefusesUnknownItemsAndRepeatedIdsAndRegistersTheUse) {
    EXPECT_EQ(UseEffect::g_UsedItemEffect.uie_GetEntry(cr::kBagStep).effect, &UseEffect::ChargedBuff());
    EXPECT_EQ(UseEffect::g_UsedItemEffect.uie_GetEntry(cr::kBagStep).skill, 91);
    ASSERT_NE(g_ChargedBuffDataBox.cideb_FindByItem(cr::kExpBooster), nullptr);
    EXPECT_EQ(g_ChargedBuffDataBox.cideb_FindByItem(cr::kExpBooster)->id, cr::kExpBoosterEffect);
    // Both lookups must lead to the same row object, not merely to equal rows.
    EXPECT_EQ(ByID(cr::kBagStepEffect), g_ChargedBuffDataBox.cideb_FindByItem(cr::kBagStep));
    EXPECT_EQ(ByID(99), nullptr);

    // A box of its own keeps the refused loads away from the global table that the other checks
    // use.
    ChargedItemEffectDataBox<ChargedEffect> box;
    // In the third case id 1 stands at both ends with id 2 between them, so a check that compared
    // only neighbours would let it through.
    const struct {
        std::vector<ChargedEffect> rows;
        bool loads;
    } cases[] = {
        {{ChargedTestRow(1, "NoSuchItem", 1, 2, 1)}, false},
        {{ChargedTestRow(1, "BagStep", 1, 2, 1), ChargedTestRow(1, "ExpBooster", 1, 18, 1)}, false},                            // adjacent
        {{ChargedTestRow(1, "BagStep", 1, 2, 1), ChargedTestRow(2, "ExpBooster", 1, 18, 1), ChargedTestRow(1, "PowerCharm", 1, 31, 5)}, false},
        {{ChargedTestRow(1, "BagStep", 1, 2, 1), ChargedTestRow(2, "ExpBooster", 1, 18, 1)}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(box.cideb_Build(c.rows.data(), uint32_t(c.rows.size()), nullptr, 91), c.loads);

    CChargedDeletableBuff erasable;
    EXPECT_FALSE(erasable.cdb_Build({"NoSuchItem"}));
    ASSERT_TRUE(erasable.cdb_Build({"ExpBooster"}));
    EXPECT_TRUE(erasable.cdb_CheckRows());
    EXPECT_TRUE(erasable.cdb_IsDeletable(cr::kExpBooster));
    EXPECT_FALSE(erasable.cdb_IsDeletable(cr::kBagStep));
    EXPECT_FALSE(erasable.cdb_IsDeletable(0xFFFF));
    // Building needs only a known item name; whether the item has a charged row is left to
    // cdb_CheckRows(), which therefore has to be called separately.
    ASSERT_TRUE(erasable.cdb_Build({"PowerCharm"}));  // an item without a charged row
    EXPECT_FALSE(erasable.cdb_CheckRows());
}

// Each case applies its rows in order to a default block and reads one field. Two silver-wing
// delays of 30 and 45 leave the smaller, 30; bag steps of 3 + 3 stop at 4, storage steps of 2 + 2
// at 2 and booth steps of 15 + 15 at 20. A factor turns thousandths into 1024ths: 1100 * 1024 /
// 1000 = 1126.
TEST_F(ChargedEffects, KindRulesOnTheBlock) {
    const struct {
        std::vector<ChargedEffect> rows;
        int at;
        // Tells whether the field at the offset is read as 16 bits or as 8.
        bool wide;
        uint16_t expect;
    } cases[] = {
        {{}, charged::Block::kSilverWing, false, 60},
        {{ChargedTestRow(1, "x", 1, 0, 30), ChargedTestRow(2, "x", 1, 0, 45)}, charged::Block::kSilverWing, false, 30},
        {{ChargedTestRow(1, "x", 1, 2, 3), ChargedTestRow(2, "x", 1, 2, 3)}, charged::Block::kInvenSteps, false, 4},
        {{ChargedTestRow(1, "x", 1, 3, 2), ChargedTestRow(2, "x", 1, 3, 2)}, charged::Block::kStorageSteps, false, 2},
        {{ChargedTestRow(1, "x", 1, 4, 15), ChargedTestRow(2, "x", 1, 4, 15)}, charged::Block::kBoothSteps, false, 20},
        {{}, charged::Block::kAttackFactor, true, 1024},
        {{ChargedTestRow(1, "x", 1, 10, 1100)}, charged::Block::kAttackFactor, true, 1126},
        {{ChargedTestRow(1, "x", 1, 12, 1100)}, charged::Block::kDefenceFactor, true, 1126},
        {{ChargedTestRow(1, "x", 1, 13, 900)}, charged::Block::kHPRate, true, 1000},  // max: below the default changes nothing
        {{ChargedTestRow(1, "x", 1, 15, 1200)}, charged::Block::kLPRate, true, 1200},
        {{ChargedTestRow(1, "x", 1, 18, 800)}, charged::Block::kExpRate, true, 800},  // set, not max
        {{ChargedTestRow(1, "x", 1, 36, 3)}, charged::Block::kChat3, false, 1},
        {{ChargedTestRow(1, "x", 1, 36, 3)}, charged::Block::kChat1, false, 0},
    };
    for (const auto& c : cases) {
        charged::ChargedEffectParameters b{};
        // The defaults are not all zero: with no rows the wing delay reads 60 and the attack
        // factor 1024, so zeroing the block is not enough.
        b.cep_Default();
        for (size_t i = 0; i < c.rows.size(); ++i) charged::ciee_Activ(b, c.rows[i], int(i));
        EXPECT_EQ(c.wide ? b.u16(c.at) : b.u8(c.at), c.expect) << "field " << c.at;
    }
}

TEST_F(ChargedEffects, AnEffectIsActiveThroughItsEndMinuteAndFreedAfterIt) {
    // Slot 3 ends in the very minute the clock shows, while slot 4 has no end.
    Hold(3, ByID(cr::kBagStepEffect), PackedDateTime::pdt_Make(15, 6, 1, 10, 30));
    Hold(4, ByID(cr::kBagStepEffect), PackedDateTime(PackedDateTime::kNever));
    // Refresh() returns whether it freed an effect. Both bag steps still count here, which gives
    // two inventory extensions.
    EXPECT_FALSE(charged::Refresh(*alice));
    EXPECT_EQ(PlayerItems::OfPlayer(*alice).owner.inventoryExtensions, 2);
    EXPECT_EQ(Sent(ChargedWord(36, 4)), 0u);

    // One minute later slot 3 is past its end, so one extension remains and a single 36/4 packet
    // goes out.
    clock_.SetWall(ChargedLocalAt(2015, 6, 1, 10, 31));
    EXPECT_TRUE(charged::Refresh(*alice));
    EXPECT_FALSE(charged::Of(*alice).slots[3].used);
    EXPECT_TRUE(charged::Of(*alice).slots[4].used);  // never ends
    EXPECT_EQ(PlayerItems::OfPlayer(*alice).owner.inventoryExtensions, 1);
    EXPECT_EQ(Sent(ChargedWord(36, 4)), 1u);
}

TEST_F(ChargedEffects, EndDatesAreCalendarNormalisedInSixtyFourBits) {
    struct tm at {};
    const time_t quarterPast = ChargedLocalAt(2015, 3, 31, 10, 15);
    localtime_r(&quarterPast, &at);
    // 31 March 10:15 plus 20 hours runs over both the day and the month, giving 1 April 06:15.
    EXPECT_EQ(charged::EndAfterHours(at, 20), PackedDateTime::pdt_Make(15, 4, 1, 6, 15));
    // Zero hours means no end at all, not an end right away.
    EXPECT_EQ(charged::EndAfterHours(at, 0), PackedDateTime(PackedDateTime::kNever));
    const time_t late = ChargedLocalAt(2100, 12, 31, 23, 10);
    // mktime answers -1 for a date it cannot represent, and the rest of the test would then mean
    // nothing.
    if (late == time_t(-1)) GTEST_SKIP() << "the time library has no 2100";
    localtime_r(&late, &at);
    // The packed year counts from 2000, so the first day of 2101 is stored with year 101.
    EXPECT_EQ(charged::EndAfterHours(at, 24), PackedDateTime::pdt_Make(101, 1, 1, 23, 10));
    // A state keeps hours x 3,600,000 ms, computed in 64 bits and held to
    // what a state's time can carry; an unlimited effect keeps the most.
    EXPECT_EQ(charged::StateKeepMs(2), 7200000u);
    // 65535 hours are 235,926,000,000 ms, far beyond 32 bits, so the result is held at the maximum
    // instead of wrapping.
    EXPECT_EQ(charged::StateKeepMs(65535), UINT32_MAX);
    EXPECT_EQ(charged::StateKeepMs(0), UINT32_MAX);
}

TEST_F(ChargedEffects, TheLoginListDropsBadRecordsAndEmptiesTheOldList) {
    // This old effect must be gone after the login list is read, although no record names slot 7.
    Hold(7, ByID(cr::kBagStepEffect), PackedDateTime(PackedDateTime::kNever));
    std::string records;
    // Appends one record of 14 bytes: slot (4), effect id (2), start (4) and end (4). Going field
    // by field keeps out the padding a struct could add.
    auto add = [&](uint32_t slot, uint16_t id) {
        const uint32_t start = PackedDateTime::pdt_Make(15, 5, 1, 0, 0).pdt_Value, end = PackedDateTime::kNever;
        records.append(reinterpret_cast<const char*>(&slot), 4).append(reinterpret_cast<const char*>(&id), 2);
        records.append(reinterpret_cast<const char*>(&start), 4).append(reinterpret_cast<const char*>(&end), 4);
    };
    // The slot is out of range here and the id has no row in the next record; only the third
    // record is good.
    add(50, cr::kBagStepEffect);
    add(2, 99);
    add(5, cr::kExpBoosterEffect);
    charged::so_CharChargedBuffData(*alice, reinterpret_cast<const uint8_t*>(records.data()), 3);
    const charged::ChargedState& s = charged::Of(*alice);
    // A count of 1 covers both rules: the two bad records were dropped and the old slot 7 was
    // emptied.
    EXPECT_EQ(s.cs_Count(), 1);
    ASSERT_TRUE(s.slots[5].used);
    EXPECT_EQ(s.slots[5].row, ByID(cr::kExpBoosterEffect));
}

TEST_F(ChargedEffects, ChatColourWalkFreesWhatTheNewColourReplaces) {
    const ChargedEffect* both = ByID(7);  // type 3
    const ChargedEffect* type1 = ByID(8);
    const ChargedEffect* type2 = ByID(9);
    Hold(0, both, PackedDateTime(PackedDateTime::kNever));
    charged::Refresh(*alice);
    // With only the type 3 effect held, a new type 1 colour leaves it in place.
    charged::ChargedEffectChatColorItemFree(*alice, *type1);
    EXPECT_TRUE(charged::Of(*alice).slots[0].used);

    Hold(1, type2, PackedDateTime(PackedDateTime::kNever));
    charged::Refresh(*alice);
    // Now that type 2 is held as well, the same call frees the type 3 effect and keeps type 2.
    charged::ChargedEffectChatColorItemFree(*alice, *type1);
    EXPECT_FALSE(charged::Of(*alice).slots[0].used);
    EXPECT_TRUE(charged::Of(*alice).slots[1].used);
}

TEST_F(ChargedEffects, AFullListOrAFullStepIsRefusedBeforeTheItemIsTaken) {
    const ChargedEffect& bag = *ByID(cr::kBagStepEffect);
    EXPECT_EQ(charged::CanUse(*alice, bag), UseEffect::kUseDone);
    // Four single steps reach the cap of 4, so a fifth would be taken for nothing.
    for (int i = 0; i < 4; ++i) Hold(i, &bag, PackedDateTime(PackedDateTime::kNever));
    charged::Refresh(*alice);
    EXPECT_EQ(charged::CanUse(*alice, bag), UseEffect::kUseTableRefused);  // 4 + 1 steps

    const ChargedEffect& booster = *ByID(cr::kExpBoosterEffect);
    // The booster adds no bag step, so the refusal below can only come from the lack of a free
    // slot.
    for (int i = 4; i < charged::kSlots; ++i) Hold(i, &bag, PackedDateTime(PackedDateTime::kNever));
    EXPECT_EQ(charged::CanUse(*alice, booster), UseEffect::kUseTableRefused);
}

TEST_F(ChargedEffects, EraseAnswersItsCodes) {
    // The request handler consults the global list, so the test fills that one and empties it
    // again at its end.
    ASSERT_TRUE(g_ChargedDeletableBuff.cdb_Build({"ExpBooster"}));
    Hold(2, ByID(cr::kBagStepEffect), PackedDateTime(PackedDateTime::kNever));
    Hold(3, ByID(cr::kExpBoosterEffect), PackedDateTime(PackedDateTime::kNever));
    // Sends one erase request and returns the code of its 4/303 answer, or 0 when no answer came.
    auto erase = [&](uint16_t slot) {
        record_test::Packets(*alice);
        // Clears what is already queued, so that an earlier request's answer is not taken for this
        // one's.
        alice->sp_OutputBatch().pcb_Clear();
        // The first two bytes hold the place of the command word; the slot follows at byte 2.
        std::string packet(2, '\0');
        packet.append(reinterpret_cast<const char*>(&slot), 2);
        charged::SP_NC_CHAR_CHARGEDBUFF_ERASE_REQ(*alice, packet.data(), int(packet.size()));
        for (const std::string& f : record_test::Packets(*alice))
            if (f.size() >= 4 && ChargedCommandOf(f) == ChargedWord(4, 303)) return uint16_t(uint8_t(f[2]) | uint8_t(f[3]) << 8);
        return uint16_t(0);
    };
    // An out-of-range slot and an empty one share the code 13915; a held effect that is not on the
    // erasable list gets 13916, and 13912 is the success.
    EXPECT_EQ(erase(50), 13915);
    EXPECT_EQ(erase(9), 13915);
    EXPECT_EQ(erase(2), 13916);
    EXPECT_EQ(erase(3), 13912);
    EXPECT_FALSE(charged::Of(*alice).slots[3].used);
    EXPECT_TRUE(charged::Of(*alice).slots[2].used);
    alice->so_SetMode(0);
    // Slot 2 answered 13916 before, so the mode is checked ahead of the erasable list.
    EXPECT_EQ(erase(2), 13913);
    ASSERT_TRUE(g_ChargedDeletableBuff.cdb_Build({}));
}

} // namespace
