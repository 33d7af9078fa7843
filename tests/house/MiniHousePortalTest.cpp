// The house's portals (opening, closing, the routine's close and expiry, the
// list's limit), who an effect reaches, and furniture seats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "foundation/BinaryTableWriter.h"
#include "foundation/PackedDate.h"
#include "house/HouseObjectOps.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHouseEffect.h"
#include "house/MiniHouseEffectRow.h"
#include "house/MiniHouseTables.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "social/GuildPlayer.h"
#include "support/TempDir.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;
using house::EffectReach;
using house::EffectRow;
using house::MiniHouse;

// Tests a house's portals, the reach of furniture effects, the right to set them off, seats, and
// the end dates given by endurance kits. Number, level and party of each player come from
// g_people, keyed by object handle and read through PeopleOps, while the guild is kept in the real
// player state. The fixture builds a ready house with two listed portals. Tests add visitors,
// write a one-row effect table when they need one, and compare the answers with small case tables.
// The kit test at the end uses no house and works on packed dates alone.
struct Person {
    uint32_t number;
    uint8_t level;
    uint16_t party;
};
std::map<uint16_t, Person> g_people;

// Players keep their guild in the player state.
std::unique_ptr<ObjectFeatureState> MakePlayerState(OrvelObject&) { return std::make_unique<PlayerState>(); }

struct PeopleOps : player::ObjectOps {
    uint32_t sp_GetCharNo(const OrvelObject& self) override {
        auto it = g_people.find(self.so_OwnHandle());
        return it != g_people.end() ? it->second.number : 0xFFFFFFFFu;
    }
    // Indexing the map with an unknown handle would add an all-zero entry, so NewPlayer fills the
    // entry as soon as the object is allocated.
    uint8_t so_GetLevel(const OrvelObject& self) override { return g_people[self.so_OwnHandle()].level; }
    uint16_t so_GetPartyNo(const OrvelObject& self) override { return g_people[self.so_OwnHandle()].party; }
};

class MiniHousePortalTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &people);
        InstallHousePlayerOps();
        // The maker has to be in place before the first NewPlayer call, so that players can get
        // the state that holds their guild.
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, &MakePlayerState);
        ObjectHandle h = kNoObject;
        OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::MiniHouse);
        ASSERT_NE(o, nullptr);
        houseHandle = o->so_OwnHandle();
        house = MiniHouse::Of(o);
        ASSERT_NE(house, nullptr);
        owner = NewPlayer(1000, 30, 0xFFFF);
        house->so_mh_BuildingMiniHouse(*owner, Name3("MHRoom"), "title", "", 20, 0, "notice");
        const uint8_t lastPart[3] = {0, 3, 0};
        for (uint8_t t : MiniHouse::kBoxTypes) ASSERT_TRUE(house->so_mh_SaveMHInven(lastPart, 3, t));
        // Listed portals 885 (times out at second 50) and 886 (never).
        uint8_t entries[12] = {};
        // Each entry takes six bytes: a two-byte id followed by a four-byte end in seconds. The
        // second entry's end is not written and stays 0, which means it never runs out.
        const uint16_t a = 885, b = 886;
        const uint32_t end = 50;
        std::memcpy(entries, &a, 2);
        std::memcpy(entries + 2, &end, 4);
        std::memcpy(entries + 6, &b, 2);
        // Besides listing the portals, this is the last load step, so the house is ready only
        // after it.
        house->so_mh_SetPortalList(2, entries);
        ASSERT_TRUE(house->so_mh_isReady());
        // The owner's own state has to name the house too; Visitor does the same for each guest.
        HousePlayerState::Of(*owner)->miniHouse = houseHandle;
    }
    // Players and house are freed while the ops and makers are installed. The ops table holds the
    // address of the fixture's people member, so it is reset before the fixture goes away.
    void TearDown() override {
        for (OrvelPlayer* p : players) g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        if (g_OrvelObjectManager.som_GetObject(houseHandle) != nullptr)
            g_OrvelObjectManager.som_FreeObject(houseHandle, 0, 0);
        g_people.clear();
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<house::ObjectOps>::Install(ObjectKind::MiniHouse, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::House, ObjectKind::MiniHouse, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
    }

    OrvelPlayer* NewPlayer(uint32_t number, uint8_t level, uint16_t party) {
        ObjectHandle h = kNoObject;
        auto* p = static_cast<OrvelPlayer*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
        g_people[p->so_OwnHandle()] = {number, level, party};
        players.push_back(p);
        return p;
    }
    OrvelPlayer* Visitor(uint32_t number, uint8_t level, uint16_t party) {
        OrvelPlayer* p = NewPlayer(number, level, party);
        // EXPECT is used because the function returns a value, and a fatal assertion can only be
        // used in a void function.
        EXPECT_EQ(house->so_mh_Enter(p), house::kDone);
        HousePlayerState::Of(*p)->miniHouse = houseHandle;
        return p;
    }

    // One effect row of kind 2 (listed only) with the reach columns.
    void EffectTable(uint32_t everyone, uint32_t party, uint32_t guild, uint32_t minLevel, uint32_t maxLevel,
                     uint32_t kind = 2) {
        // The row starts zeroed, so columns not written below read as 0.
        MiniHouseFurnitureObjEffect row{};
        auto put = [&](int at, uint32_t v) { std::memcpy(row.raw + at, &v, 4); };
        put(EffectRow::kKind, kind);
        put(EffectRow::kEveryone, everyone);
        put(EffectRow::kParty, party);
        put(EffectRow::kGuild, guild);
        put(EffectRow::kMinLevel, minLevel);
        put(EffectRow::kMaxLevel, maxLevel);
        // Copies the eleven letters without a terminator; the zero after them comes from the
        // cleared row.
        std::memcpy(row.raw + EffectRow::kTarget, "NoSuchThing", 11);
        BinaryTableWriter w = BinaryTableWriter::For<MiniHouseFurnitureObjEffect>();
        w.btw_AddRow(row);
        const std::string path = (dir.path() / "MiniHouseFurnitureObjEffect.orv").string();
        ASSERT_TRUE(w.btw_Write(path));
        // Loading replaces the rows of the global table, so each call leaves exactly one row, at
        // index 0.
        ASSERT_TRUE(gMiniHouseObjEffect.bdb_TryReadData(path.c_str()));
    }
    std::vector<uint16_t> Reached(const EffectReach& r) { return {r.handles, r.handles + r.count}; }

    zone_test::ScopedTempDir dir;
    PeopleOps people;
    uint16_t houseHandle = 0xFFFF;
    MiniHouse* house = nullptr;
    OrvelPlayer* owner = nullptr;
    std::vector<OrvelPlayer*> players;
};

TEST_F(MiniHousePortalTest, OpenCloseAndTheRoutinesClose) {
    EXPECT_EQ(house->so_mh_PortalClose(), house::kNoPortalOpen);
    EXPECT_EQ(house->so_mh_PortalOpen(999, 1000), house::kPortalNotListed);
    // 0xFFFF is also the answer for no open portal, so it must not be accepted as an id.
    EXPECT_EQ(house->so_mh_PortalOpen(0xFFFF, 1000), house::kPortalNotListed);
    EXPECT_EQ(house->so_mh_GetActivePortalID(), 0xFFFF);
    EXPECT_EQ(house->so_mh_PortalOpen(886, 1000), house::kDone);
    EXPECT_EQ(house->so_mh_GetActivePortalID(), 886);
    // A second one keeps the first one's end.
    EXPECT_EQ(house->so_mh_PortalOpen(885, 1100), house::kPortalAlreadyOpen);
    // A portal stays open for 600 ticks: opened at 1000, it ends at 1600. Had the refused call at
    // 1100 restarted the time, this would read 1700.
    EXPECT_EQ(house->smh_PortalOpenUntil(), 1600u);
    EXPECT_EQ(house->so_mh_GetActivePortalID(), 886);
    // The end tick itself closes the portal: at 1599 it is still open, at 1600 it is not.
    house->so_Routine(1599);
    EXPECT_EQ(house->so_mh_isActivePortal(), 1);
    house->so_Routine(1600);
    EXPECT_EQ(house->so_mh_isActivePortal(), 0);
    // After the routine has closed the portal there is nothing left to close by hand, the same
    // answer as before any was opened.
    EXPECT_EQ(house->so_mh_PortalClose(), house::kNoPortalOpen);
    EXPECT_EQ(house->so_mh_PortalOpen(886, 2000), house::kDone);
    EXPECT_EQ(house->so_mh_PortalClose(), house::kDone);
    EXPECT_EQ(house->so_mh_isActivePortal(), 0);
}

TEST_F(MiniHousePortalTest, TimedOutEntriesLeaveAtTheBoxCheckButNotTheOpenOne) {
    // Second 50 is tick 500: at tick 510 entry 885 has run out.
    EXPECT_EQ(house->so_mh_PortalOpen(885, 400), house::kDone);
    // Opened at 400, the portal would run to tick 1000, well past the end of its list entry at
    // 500. Both entries must therefore still be listed.
    house->so_Routine(510);  // the portal stays open past its time: kept
    uint16_t count = 0;
    house->smh_Portals(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(house->so_mh_PortalClose(), house::kDone);
    // Entry 885 is no longer open, so this check may drop it, and 886 moves to the front of the
    // list.
    house->so_Routine(900);  // the next box check
    const MiniHouse::Portal* left = house->smh_Portals(&count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(left[0].id, 886);  // time 0 never ends
}

TEST_F(MiniHousePortalTest, TheFiftyFirstPortalIsNotAdded) {
    // The fixture has already listed two portals, so 48 of these 60 fit. The last to fit is i =
    // 47, which puts id 1047 at index 49; the other twelve leave the list unchanged.
    for (int i = 0; i < 60; ++i) house->so_mh_AddPortal(uint16_t(1000 + i), 0);
    uint16_t count = 0;
    const MiniHouse::Portal* list = house->smh_Portals(&count);
    EXPECT_EQ(count, MiniHouse::kPortalMax);
    EXPECT_EQ(list[49].id, 1047);
}

TEST_F(MiniHousePortalTest, WhoAnEffectReaches) {
    OrvelPlayer* partyMate = Visitor(1, 30, 7);
    OrvelPlayer* guildMate = Visitor(2, 30, 0xFFFF);
    OrvelPlayer* stranger = Visitor(3, 30, 0xFFFF);
    OrvelPlayer* young = Visitor(4, 5, 7);
    // The owner was created without a party. He joins party 7 here, which partyMate and young
    // already share, and guild 55 together with guildMate.
    g_people[owner->so_OwnHandle()].party = 7;
    guild::sp_SetGuildRegNum(*owner, 55);
    guild::sp_SetGuildRegNum(*guildMate, 55);
    const uint16_t o = owner->so_OwnHandle(), pm = partyMate->so_OwnHandle(), gm = guildMate->so_OwnHandle(),
                   st = stranger->so_OwnHandle(), yg = young->so_OwnHandle();
    // Handles are expected in the order of entry, with the owner at the end. Young, at level 5,
    // falls outside the range 10 to 40 but is reached in the party case, where the range starts at
    // 1.
    const struct {
        uint32_t everyone, party, guild, minLevel, maxLevel;
        std::vector<uint16_t> reached;
    } cases[] = {
        {1, 0, 0, 10, 40, {pm, gm, st, o}},  // everyone in range, the owner last
        {0, 1, 0, 1, 40, {pm, yg, o}},       // the owner's party only
        {0, 0, 1, 10, 40, {gm, o}},          // the owner's guild only
        {0, 0, 0, 10, 40, {o}},              // nobody but the owner
        {1, 0, 0, 31, 40, {}},               // the owner out of range too
    };
    for (const auto& c : cases) {
        EffectTable(c.everyone, c.party, c.guild, c.minLevel, c.maxLevel);
        EffectReach reach;
        // The answer is 0 even when nobody is in range, as in the last case, so the handles have
        // to be checked separately.
        EXPECT_EQ(house->so_mh_EffectApply(0, &reach), 0);
        EXPECT_EQ(Reached(reach), c.reached) << c.everyone << c.party << c.guild << " " << c.minLevel;
    }
    EffectReach none;
    // The table has only row 0, so index 1 finds no row and gives 1. A row that exists but cannot
    // be carried out gives 2.
    EXPECT_EQ(house->so_mh_EffectApply(1, &none), 1);
    EffectTable(1, 0, 0, 0, 99, 0);  // a recall to an unknown target
    EXPECT_EQ(house->so_mh_EffectApply(0, &none), 2);
    EffectTable(1, 0, 0, 0, 99, 1);  // an unknown state
    EXPECT_EQ(house->so_mh_EffectApply(0, &none), 2);
    EXPECT_EQ(house->so_mh_PortalEffectApply(nullptr, &none), 1);
    EXPECT_EQ(house->so_mh_PortalEffectApply(gMiniHouseObjEffect.bdb_GetRow(0), &none), 2);  // not a portal row
    // None of the refused calls may have added a handle.
    EXPECT_EQ(none.count, 0);
}

TEST_F(MiniHousePortalTest, SeatsHeldByOthersAreTakenButNotByTheSamePlayer) {
    OrvelPlayer* a = Visitor(1, 30, 0xFFFF);
    OrvelPlayer* b = Visitor(2, 30, 0xFFFF);
    HousePlayerState* s = HousePlayerState::Of(*a);
    // The seat is taken by writing the player's state directly, since the house has no furniture
    // that a real emotion could use.
    s->emotionFurniture = 3;
    s->emotionSeat = 1;
    EXPECT_FALSE(house->so_mh_isFurnitureSeatFree(3, 1));
    // Furniture and seat must both match for a seat to count as held, so seat 0 of the same
    // furniture is free.
    EXPECT_TRUE(house->so_mh_isFurnitureSeatFree(3, 0));
    EXPECT_EQ(house->so_mh_CheckFurnitureEmotion(b, 3, 1), house::kEmotionSeatTaken);
    // His own seat is not refused as taken (the furniture itself is missing here).
    EXPECT_EQ(house->so_mh_CheckFurnitureEmotion(a, 3, 1), house::kEmotionNoFurniture);
    EXPECT_EQ(house->so_mh_CheckFurnitureEmotion(nullptr, 3, 1), house::kEmotionIncomplete);
    // Stopping the furniture's users frees the seat.
    EXPECT_TRUE(house->so_mh_StopFurnitureEmotion(3, *owner));
    EXPECT_TRUE(house->so_mh_isFurnitureSeatFree(3, 1));
    EXPECT_EQ(s->emotionFurniture, 0xFFFF);
}

TEST_F(MiniHousePortalTest, WhoMaySetAnEffectOff) {
    OrvelPlayer* guildMate = Visitor(1, 30, 0xFFFF);
    OrvelPlayer* partyMate = Visitor(2, 30, 7);
    OrvelPlayer* stranger = Visitor(3, 30, 0xFFFF);
    // The owner shares party 7 with partyMate and guild 55 with guildMate; the stranger shares
    // neither.
    g_people[owner->so_OwnHandle()].party = 7;
    guild::sp_SetGuildRegNum(*owner, 55);
    guild::sp_SetGuildRegNum(*guildMate, 55);
    // Each case lists two expected answers, one for furniture and one for portals, and 0 means
    // allowed in both. The level is tested first: the level 30 stranger fails a minimum of 31 even
    // though anyone may use the effect. When party and guild are both asked for, belonging to
    // either one is enough.
    const struct {
        OrvelPlayer* who;
        uint32_t anyone, party, guild, minLevel;
        uint16_t furniture, portal;
    } cases[] = {
        {stranger, 1, 0, 0, 31, 5839, 6623},   // level first, whoever may
        {stranger, 1, 0, 0, 1, 0, 0},          // anyone
        {owner, 0, 0, 0, 1, 0, 0},             // the owner always
        {stranger, 0, 0, 0, 1, 5838, 6622},    // the owner only
        {guildMate, 0, 1, 1, 1, 0, 0},         // his guild, in no party
        {partyMate, 0, 0, 1, 1, 5837, 6621},   // the party is not enough when only the guild is asked
        {partyMate, 0, 1, 1, 1, 0, 0},
        {partyMate, 0, 1, 0, 1, 0, 0},
        {stranger, 0, 1, 0, 1, 5836, 6620},
        {stranger, 0, 2, 0, 1, 0, 0},          // other values restrict nothing
    };
    for (const auto& c : cases) {
        MiniHouseFurnitureObjEffect raw{};
        auto put = [&](int at, uint32_t v) { std::memcpy(raw.raw + at, &v, 4); };
        put(EffectRow::kUserAnyone, c.anyone);
        put(EffectRow::kUserParty, c.party);
        put(EffectRow::kUserGuild, c.guild);
        put(EffectRow::kUserMinLevel, c.minLevel);
        // The upper limit stays at 40, above every player's level of 30, so only the minimum can
        // refuse.
        put(EffectRow::kUserMaxLevel, 40);
        // The row object is built on the address of raw, which is made anew for each case and
        // lives until both checks are done.
        const EffectRow row(&raw);
        EXPECT_EQ(house::EffectUserCheck(*c.who, *house, row, false), c.furniture)
            << g_people[c.who->so_OwnHandle()].number << " " << c.anyone << c.party << c.guild;
        EXPECT_EQ(house::EffectUserCheck(*c.who, *house, row, true), c.portal);
    }
}

// Packs the moment as local calendar time, because pdt_FromTm takes broken-down fields and not
// seconds.
uint32_t PackedAt(int64_t seconds) {
    const time_t t = time_t(seconds);
    struct tm local {};
    localtime_r(&t, &local);
    return PackedDateTime::pdt_FromTm(local).pdt_Value;
}

TEST(MiniHouseEndureKit, NewEndDatesStopAtTheFullTime) {
    // The time is read once and also passed to EndureKitEndDate, so expected and computed dates
    // start from the same instant.
    const int64_t now = int64_t(std::time(nullptr));
    const int64_t h = 3600;
    // Kit and full time are in hours. Three hours left plus a kit of 10 would be 13, so the cap of
    // 8 applies. A date two hours past counts from now and gives 5 hours, not 3. One hour left
    // plus 2 gives 3.
    const struct {
        uint32_t endDate, kit, full, expected;
    } cases[] = {
        {PackedAt(now + 3 * h), 10, 8, PackedAt(now + 8 * h)},  // capped at now + full
        {PackedAt(now - 2 * h), 5, 8, PackedAt(now + 5 * h)},   // worn past: from now
        {PackedAt(now + 1 * h), 2, 8, PackedAt(now + 3 * h)},   // from the end date
        {PackedDateTime::kNever, 5, 8, PackedDateTime::kNever},  // never wears: unchanged
    };
    for (const auto& c : cases) {
        const uint32_t got = house::EndureKitEndDate(c.endDate, c.kit, c.full, now);
        // Packed to the minute: the end date's lost seconds may move it by one.
        EXPECT_LE(std::llabs(PackedDateTime(got).pdt_ToTime64() - PackedDateTime(c.expected).pdt_ToTime64()), 60)
            << c.kit << " " << c.full;
    }
}

} // namespace
