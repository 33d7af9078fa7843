// A match on a map with NPCs: flags, gates and portals changing looks as the
// teams capture, the occupation score and the match timer, the capture cast
// and its cancel, tournament items summoning team monsters, team NPCs,
// monster guilds shown to players, and advantage groups switched by the gap.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/BinaryTableWriter.h"
#include "foundation/DataReader.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemService.h"
#include "item/PlayerTrade.h"
#include "itemfeature/GatherRoad.h"
#include "itemfeature/ItemUse.h"
#include "mob/MobHatchery.h"
#include "mob/MobKindOps.h"
#include "mob/MobService.h"
#include "player/PlayerHooks.h"
#include "player/TimeScheduler.h"
#include "social/GuildPlayer.h"
#include "social/GuildTournamentEntry.h"
#include "social/GuildTournamentSystem.h"
#include "social/SocialTableRows.h"
#include "tests/combat/SkillTableFixture.h"
#include "tests/social/PartyFixture.h"
#include "tools/worldgen/DataBoxesWorld.h"
#include "world/ObjectCasts.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMob.h"

namespace {

using party_test::PartyFixture;
using Player = OrvelObjectClass::OrvelPlayer;
using Mob = OrvelObjectClass::OrvelMob;

// SetMatch receives the guilds in this order, so guild 41 is team 0 and guild 42 is team 1
// throughout.
constexpr uint32_t kGtfA = 41, kGtfB = 42;
// The ids run without gaps from 40 to 48, in the order of the names in SetUp, which are indexed by
// id - kGtfFlag. Gate 43, for example, takes name 3. A new id needs its name at the same position.
enum : uint16_t {
    kGtfFlag = 40, kGtfFlagA, kGtfFlagB, kGtfGate, kGtfGateOpen, kGtfPortal, kGtfPortalA, kGtfPortalB, kGtfImp
};

// The tests move time by hand through this counter. One tick stands for 100 ms, so a cast of 4000
// ms needs 40 ticks.
uint32_t s_gtfTick = 1000;
uint32_t GtfTick() { return s_gtfTick; }

// Summons stand where they are asked to; a handle listed here fails instead.
struct GtfSummons : mob::ObjectOps {
    int so_mob_Regenerate(OrvelObjectClass::OrvelObject& self, const mob::RegenPlace& place) override {
        // Counted before the failure check, so failAt names a call counting from 1, and a failed
        // call is counted too.
        ++calls;
        // A failed summon leaves before its handle is listed, so TearDown does not try to free it.
        if (calls == failAt) return 1;
        static_cast<Mob&>(self).sm_SetMobData(place.mobId);
        self.so_SetMode(2);
        behaviour_test::MapZone::Place(&self, map, place.x, place.y);
        placed.push_back(uint16_t(self.so_OwnHandle()));
        return 0;
    }
    FieldMap* map = nullptr;
    // The value -1 never equals the count, so no summon fails unless a test asks for it.
    int calls = 0, failAt = -1;
    std::vector<uint16_t> placed;
};

// Sets up a match between two guilds on the zone's first map, with a mob table written for the
// test and a clock moved by hand. Tests enter players with Member and objects with Npc, act on the
// match, and then read its teams, the looks of the objects and the frames each player was sent.
class GuildTournamentFlags : public PartyFixture {
protected:
    void SetUp() override {
        PartyFixture::SetUp();
        s_gtfTick = 1000;
        ServerTick::SetSource(&GtfTick);
        worldgen::DataBoxWorld w = worldgen::DataBoxWorld::Sample();
        const char* looks[] = {"GtfFlag", "GtfFlagA", "GtfFlagB", "GtfGate", "GtfGateOpen",
                               "GtfPortal", "GtfPortalA", "GtfPortalB", "GtfImp"};
        for (uint16_t id = kGtfFlag; id <= kGtfImp; ++id)
            w.AddMob({id, looks[id - kGtfFlag], 0, 2, "ResNormal", {"Human"}, {"Human"}});
        const std::filesystem::path root = dir.path() / "GtfOrvel";
        std::filesystem::create_directories(root);
        ASSERT_TRUE(w.Write(root));
        // The resistances come first because the mob table is loaded against them.
        ASSERT_TRUE(resists.mrt_TryLoad((root / "MobResist.orv").string().c_str()));
        ASSERT_EQ(g_MobDataBox.mdb_TryLoad((root.string() + "/").c_str(), resists), nullptr);
        // 1000 ms a period (10 ticks), 7 points.
        Load<GuildTournamentOccupyTable>(std::vector<GUILD_TOURNAMENT_OCCUPY>{{0, 1000, 7}});
        match = gt::fm_CreateGuildTournamentSystem(*zone.First());
        ASSERT_NE(match, nullptr);
        match->SetMatch(kGtfA, kGtfB, 0, 0);
        summons.map = zone.First();
        // The table of mob operations is global. From here on a summon reaches the recorder, which
        // needs its map set beforehand.
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, &summons);
    }
    void TearDown() override {
        // The match goes first, while the objects it refers to still exist; the recorder is
        // uninstalled before the fixture that owns it ends.
        match->Reset();
        ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, nullptr);
        // Summoned mobs are tracked by handle and not by pointer, so one that is already gone is
        // simply not found.
        for (uint16_t h : summons.placed)
            if (OrvelObjectClass::OrvelObject* o = g_OrvelObjectManager.som_GetObject(h)) {
                o->so_Unmark(0, false, 3);
                g_OrvelObjectManager.som_FreeObject(h, 0, 0);
            }
        zone.FreeAll();
        g_MobHatchery.mh_Clear();
        PartyFixture::TearDown();
    }
    // Writes the rows to a file in the temporary directory and loads it through the table's own
    // loader, so the rows pass the same path as real data. A failed ASSERT ends only this
    // function, not the test that called it.
    template <class Table, class Row>
    void Load(const std::vector<Row>& rows) {
        BinaryTableWriter w = BinaryTableWriter::For<Row>();
        for (const Row& r : rows) w.btw_AddRow(r);
        const std::string path = (dir.path() / Row::kFile).string();
        ASSERT_TRUE(w.btw_Write(path));
        ASSERT_TRUE(Table::Load(path.c_str())) << Row::kFile;
    }
    Player* Member(int32_t charNo, const char* name, uint32_t guild, uint8_t grade, int32_t x = 500) {
        Player* p = Join(charNo, name, x, 500);
        // Guild and grade have to be set before the registration, which sorts the player into a
        // team by them. The frames it causes are thrown away so that a test sees only its own.
        guild::sp_SetGuildRegNum(*p, guild);
        gt::SetGuildTournamentMemberGrade(uint32_t(charNo), grade);
        EXPECT_EQ(match->PlayerRegister(*p), 1);
        Sent(p);
        return p;
    }
    // The kind can be changed to get an object that looks like a flag but is no NPC.
    Mob* Npc(uint16_t id, int32_t x, uint8_t kind = ObjectKind::NPC) {
        Mob* m = zone.Take<Mob>(kind);
        EXPECT_NE(m, nullptr);
        m->sm_SetMobData(id);
        m->so_SetMode(2);
        behaviour_test::MapZone::Place(m, zone.First(), x, 520);
        return m;
    }
    // A changed look means changed mob data, so the index name tells which one the object wears
    // now.
    static std::string Look(OrvelObjectClass::OrvelObject* o) { return static_cast<Mob*>(o)->so_GetIndexName(); }
    static uint16_t Code(const std::string& frame) { return uint16_t(uint8_t(frame[2]) | uint8_t(frame[3]) << 8); }
    static uint32_t U32(const std::string& frame, size_t at) {
        uint32_t v = 0;
        std::memcpy(&v, frame.data() + at, 4);
        return v;
    }
    const GuildTournamentFlag& FlagOf(uint16_t handle) const {
        for (const GuildTournamentFlag& f : match->gts_Flags())
            if (f.handle == handle) return f;
        // An unknown handle gives a shared empty flag, so that callers can bind a reference
        // without a null check.
        static const GuildTournamentFlag none;
        return none;
    }

    MobResistTable resists;
    GuildTournamentSystem* match = nullptr;
    GtfSummons summons;
};

TEST_F(GuildTournamentFlags, CapturesTurnFlagsGatesAndPortalsAndTheMatchTimerFollowsWhoHoldsEveryFlag) {
    Player* a = Member(1, "GtfAlda", kGtfA, 0);
    Player* b = Member(2, "GtfBert", kGtfB, 0);
    Mob* flag1 = Npc(kGtfFlag, 510);
    Mob* flag2 = Npc(kGtfFlag, 530);
    Mob* gateA = Npc(kGtfGate, 550);
    Mob* gateB = Npc(kGtfGate, 560);
    Mob* portal = Npc(kGtfPortal, 570);
    const uint16_t f1 = uint16_t(flag1->so_OwnHandle()), f2 = uint16_t(flag2->so_OwnHandle());

    // No flags yet: nothing to capture, no timer.
    EXPECT_FALSE(match->FlagCapture(*a, f1));
    // With no flags at all, the rule of holding every flag must not count as met.
    EXPECT_FALSE(match->gts_MatchTimerRunning());

    match->RegisterFlag(flag1, "GtfFlagA", "GtfFlagB");
    match->RegisterFlag(flag2, "GtfFlagA", "GtfFlagB");
    // Both gates hang on flag 1, one for each team, so at most one of them is open at a time: that
    // of the team holding the flag.
    ASSERT_TRUE(match->RegisterGate(gateA, kGtfA, f1, "GtfGateOpen"));
    ASSERT_TRUE(match->RegisterGate(gateB, kGtfB, f1, "GtfGateOpen"));
    EXPECT_FALSE(match->RegisterGate(gateB, 99, f1, "GtfGateOpen"));  // no team
    match->RegisterGTPortal(portal, f1, "GtfPortalA", "GtfPortalB");

    // Each row gives the state expected after its capture and builds on the rows before it. A flag
    // held by the enemy first turns neutral and needs a second capture to change sides. Gates and
    // portal follow flag 1 alone, so they stay as they are when flag 2 changes.
    struct Step {
        Player* by;
        uint16_t flag;
        uint32_t holder;
        const char* flagLook;
        const char* portalLook;
        uint8_t gateA, gateB;
        bool timer;
    } steps[] = {
        {a, f1, kGtfA, "GtfFlagA", "GtfPortalA", 1, 0, false},  // neutral -> A
        {b, f1, 0, "GtfFlag", "GtfPortal", 0, 0, false},        // A's -> neutral
        {b, f1, kGtfB, "GtfFlagB", "GtfPortalB", 0, 1, false},  // neutral -> B
        {b, f2, kGtfB, "GtfFlagB", "GtfPortalB", 0, 1, true},   // B holds both
        {a, f2, 0, "GtfFlag", "GtfPortalB", 0, 1, false},       // one lost: timer stops
        {b, f2, kGtfB, "GtfFlagB", "GtfPortalB", 0, 1, true},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        ASSERT_TRUE(match->FlagCapture(*s.by, s.flag));
        const GuildTournamentFlag& f = FlagOf(s.flag);
        EXPECT_EQ(f.holder, s.holder);
        EXPECT_EQ(Look(g_OrvelObjectManager.som_GetObject(s.flag)), s.flagLook);
        EXPECT_EQ(Look(portal), s.portalLook);
        EXPECT_EQ(match->gts_Team(0).gates[0].state, s.gateA);
        EXPECT_EQ(match->gts_Team(1).gates[0].state, s.gateB);
        EXPECT_EQ(match->gts_Team(0).openGates, s.gateA);
        EXPECT_EQ(match->gts_Team(1).openGates, s.gateB);
        EXPECT_EQ(Look(gateA), s.gateA ? "GtfGateOpen" : "GtfGate");
        EXPECT_EQ(Look(gateB), s.gateB ? "GtfGateOpen" : "GtfGate");
        EXPECT_EQ(match->gts_MatchTimerRunning(), s.timer);
        // Everyone on the map hears who took what (29/205) and sees the new look (7/9).
        const std::vector<std::string> heard = Sent(a == s.by ? b : a);
        const std::vector<std::string> taken = Of(heard, 29, 205);
        ASSERT_EQ(taken.size(), 1u);
        // Two names of 20 bytes follow the two-byte command word, which puts the capturing guild
        // at 2 + 20 + 20 = 42 and the holder at 46. The holder is 0 when the flag has just turned
        // neutral.
        ASSERT_EQ(taken[0].size(), 2u + 20 + 20 + 4 + 4);
        EXPECT_EQ(U32(taken[0], 42), guild::sp_GetGuildRegNum(*s.by));
        EXPECT_EQ(U32(taken[0], 46), s.holder);
        EXPECT_FALSE(Of(heard, 7, 9).empty());
        Sent(s.by);
    }
    // Turning a flag neutral counts as a capture too: B acts in steps 2, 3, 4 and 6, and A in
    // steps 1 and 5.
    EXPECT_EQ(match->gts_Team(1).members[0].captures, 4);
    EXPECT_EQ(match->gts_Team(0).members[0].captures, 2);

    // Both flags score for B every 10 ticks; a multiplier of 3 triples it.
    const int32_t before = match->gts_Team(1).score;
    match->Tick(10);
    // A period of 10 ticks scores only once more than 10 have passed, hence the extra tick below.
    EXPECT_EQ(match->gts_Team(1).score, before);
    match->Tick(1);
    // Two flags at 7 points each give 14. With the multiplier of 3 each is worth 21, so the next
    // period adds 42.
    EXPECT_EQ(match->gts_Team(1).score, before + 2 * 7);
    match->ChangeMultiplier(1, 3);
    EXPECT_EQ(Of(Sent(a), 29, 242).size(), 1u);
    match->Tick(11);
    EXPECT_EQ(match->gts_Team(1).score, before + 2 * 7 + 2 * 21);
    EXPECT_EQ(match->gts_Team(0).score, 0);

    // Holding both for the whole timer: it stops (the win event is the scenario's).
    match->Tick(600);
    EXPECT_FALSE(match->gts_MatchTimerRunning());
    // The multiplier ran out with it.
    EXPECT_EQ(match->gts_Team(1).multiplier, 1u);

    // A flag that is no NPC answers 6977 through the reporter.
    Mob* stray = Npc(kGtfFlag, 540, ObjectKind::Mob);
    match->RegisterFlag(stray, "GtfFlagA", "GtfFlagB");
    // Refusals inside the match go to this player under command 29/203 until the reporter is
    // cleared. Left set, it would also send him refusals of later calls.
    match->SetErrorReporter(a, MakeCommandWord(29, 203));
    EXPECT_FALSE(match->FlagCapture(*a, uint16_t(stray->so_OwnHandle())));
    match->ClearErrorReporter();
    const std::vector<std::string> refused = Of(Sent(a), 29, 203);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(Code(refused[0]), gt::kNoFlagObject);
}

TEST_F(GuildTournamentFlags, TheCaptureCastChecksWaitsFourSecondsAndIsCancelledByAnotherCapture) {
    Player* a = Member(1, "GtfAlda", kGtfA, 0);
    Player* a2 = Member(2, "GtfAsta", kGtfA, 1);
    Player* b = Member(3, "GtfBert", kGtfB, 0);
    Player* c = Join(4, "GtfCora", 505, 500);  // of team B's guild, never registered
    guild::sp_SetGuildRegNum(*c, kGtfB);
    Mob* flag1 = Npc(kGtfFlag, 510);
    Mob* flag2 = Npc(kGtfFlag, 530);
    const uint16_t f1 = uint16_t(flag1->so_OwnHandle()), f2 = uint16_t(flag2->so_OwnHandle());
    match->RegisterFlag(flag1, "GtfFlagA", "GtfFlagB");
    match->RegisterFlag(flag2, "GtfFlagA", "GtfFlagB");
    // Sets the holder directly, without a capture and its frames.
    match->gts_SetFlagHolder(f2, kGtfA);

    // Gives the code only when exactly one reply came; none or several give 0. Reading empties the
    // player's frames, so each check sees just the cast before it.
    auto answer = [&](Player* p) {
        const std::vector<std::string> got = Of(Sent(p), 29, 203);
        return got.size() == 1 ? Code(got[0]) : uint16_t(0);
    };
    gt::sp_FlagCaptureCast(*a, f2);
    EXPECT_EQ(answer(a), 6984);  // his guild's already
    gt::sp_FlagCaptureCast(*c, f1);
    EXPECT_EQ(answer(c), gt::kNoTeam);
    // He stands at 800 and the flag at 510, so they are 290 apart, while the others stand within
    // about 10 of it along that axis.
    Player* far = Member(5, "GtfFarl", kGtfA, 2, 800);
    gt::sp_FlagCaptureCast(*far, f1);
    EXPECT_EQ(answer(far), gt::kTooFar);
    b->so_SetMode(3);
    gt::sp_FlagCaptureCast(*b, f1);
    EXPECT_EQ(answer(b), gt::kCannotCapture);
    b->so_SetMode(1);
    // A state that blocks his actions forbids it too.
    Parameter::Container& params = PlayerState::Of(*b)->parameters.container;
    params.AbsActionBlock = 1;
    gt::sp_FlagCaptureCast(*b, f1);
    EXPECT_EQ(answer(b), gt::kCannotCapture);
    // Has to be lifted again, as b starts a cast that must succeed further down.
    params.AbsActionBlock = 0;

    gt::sp_FlagCaptureCast(*a, f1);
    std::vector<std::string> got = Sent(a);
    ASSERT_EQ(Of(got, 29, 203).size(), 1u);
    // Success is answered twice: here when the cast starts, and again when the capture lands.
    EXPECT_EQ(Code(Of(got, 29, 203)[0]), gt::kSuccess);
    ASSERT_EQ(Of(got, 8, 71).size(), 1u);
    EXPECT_EQ(Code(Of(got, 8, 71)[0]), 4000);
    gt::sp_FlagCaptureCast(*a, f1);
    EXPECT_EQ(answer(a), gt::kCaptureBusy);

    // B starts on the same flag a second later; A's capture lands first and ends B's.
    s_gtfTick += 10;
    gt::sp_FlagCaptureCast(*b, f1);
    EXPECT_EQ(answer(b), gt::kSuccess);
    s_gtfTick += 29;
    match->Routine();
    // Only 10 + 29 = 39 ticks have passed since a started. The next one makes 40, and his capture
    // lands.
    EXPECT_EQ(FlagOf(f1).holder, 0u);
    s_gtfTick += 1;
    match->Routine();
    EXPECT_EQ(FlagOf(f1).holder, kGtfA);
    EXPECT_EQ(answer(a), gt::kSuccess);
    got = Sent(b);
    // B's cast would have landed 10 ticks after A's. It is ended with 8/72 as soon as the flag
    // falls.
    EXPECT_EQ(Of(got, 8, 72).size(), 1u);
    EXPECT_FALSE(match->gts_IsCapturing(*b));
    s_gtfTick += 100;
    match->Routine();
    // Well past the time at which b's cast was due, the flag is still A's, so the ended cast left
    // nothing behind.
    EXPECT_EQ(FlagOf(f1).holder, kGtfA);

    // A cast interrupted by the player's own actions: 8/72 and 6993, nothing captured.
    gt::sp_FlagCaptureCast(*b, f1);
    EXPECT_EQ(answer(b), gt::kSuccess);
    EXPECT_TRUE(match->gts_CancelCapture(*b));
    // The first cancel already removed the cast, so a second finds nothing and says so.
    EXPECT_FALSE(match->gts_CancelCapture(*b));
    s_gtfTick += 100;
    match->Routine();
    EXPECT_EQ(FlagOf(f1).holder, kGtfA);
    (void)a2;
}

// Does nothing; it only gives the scheduler something to hold.
int GtfIdleAction(Player&) { return 0; }

TEST_F(GuildTournamentFlags, AnOpenTradeForbidsTheCastAndTheCastInterruptsWhatThePlayerIsBusyWith) {
    Player* a = Member(1, "GtfAlda", kGtfA, 0);
    Player* b = Member(2, "GtfBert", kGtfB, 0);
    Player* trader = Join(3, "GtfTina", 505, 500);
    Mob* flag = Npc(kGtfFlag, 510);
    Mob* reader = Npc(kGtfImp, 515);
    const uint16_t f = uint16_t(flag->so_OwnHandle());
    match->RegisterFlag(flag, "GtfFlagA", "GtfFlagB");
    auto answer = [&](Player* p) {
        const std::vector<std::string> got = Of(Sent(p), 29, 203);
        return got.size() == 1 ? Code(got[0]) : uint16_t(0);
    };

    // A trade board open with another player raises one of his action-blocking flags.
    InstallPlayerItemBoxes();
    PlayerTrade::TradeState& trade = *PlayerTrade::StateOf(*a);
    trade.board.partnerHandle = uint16_t(trader->so_OwnHandle());
    trade.board.partnerCharNo = 3;
    gt::sp_FlagCaptureCast(*a, f);
    EXPECT_EQ(answer(a), gt::kCannotCapture);
    EXPECT_FALSE(match->gts_IsCapturing(*a));
    // Closes the board again, because the cast below has to be refused by nothing but its own
    // checks.
    trade.board.partnerHandle = PlayerTrade::kNoHandle;
    trade.board.partnerCharNo = PlayerTrade::kNoCharNo;
    // The item operations are kept in a global table, so they are taken out as soon as the trade
    // part is over.
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);

    // His casting bar gives way: its end unscheduled before the capture's own bar starts.
    ASSERT_TRUE(PlayerHooks::sp_CreateCastingBar(*a, uint16_t(reader->so_OwnHandle()), 3000, "GtfReading"));
    // Empties both players' frames, so that the 8/71 found below belongs to the capture and not to
    // the reading bar.
    Sent(a);
    Sent(b);
    gt::sp_FlagCaptureCast(*a, f);
    std::vector<std::string> got = Sent(a);
    ASSERT_EQ(Of(got, 29, 203).size(), 1u);
    EXPECT_EQ(Code(Of(got, 29, 203)[0]), gt::kSuccess);
    ASSERT_EQ(Of(got, 8, 71).size(), 1u);
    EXPECT_EQ(Code(Of(got, 8, 71)[0]), 4000);
    EXPECT_EQ(PlayerState::Of(*a)->castingBarNPC, 0xFFFF);
    // Were the old bar's end still scheduled, it would fire in the middle of the capture.
    EXPECT_FALSE(PlayerState::Of(*a)->scheduler.ts_IsPending());
    EXPECT_TRUE(match->gts_IsCapturing(*a));
    s_gtfTick += 40;
    match->Routine();
    EXPECT_EQ(FlagOf(f).holder, kGtfA);

    // His gathering ends as his own cancel would end it; a pending logout
    // is not his action to drop.
    gather_road::GatherState& gathering = item_use::StateOf(*b).gather;
    gathering.charNo = 2;
    gathering.rawObject = uint16_t(reader->so_OwnHandle());
    TimeScheduler& scheduler = PlayerState::Of(*b)->scheduler;
    scheduler.ts_Set(&GtfIdleAction, 0, TimeScheduler::Logout, 10000);
    gt::sp_FlagCaptureCast(*b, f);
    EXPECT_EQ(answer(b), gt::kSuccess);
    // The value 0xFFFF means that no object is being gathered any more.
    EXPECT_EQ(gathering.rawObject, 0xFFFF);
    EXPECT_TRUE(scheduler.ts_LogoutPending());
    // The logout survived on purpose and must not stay scheduled after the test.
    scheduler.ts_Cancel();
}

TEST_F(GuildTournamentFlags, ItemsSummonTeamMonstersThatShowTheirGuildAndDoubleTheScore) {
    Player* a = Member(1, "GtfAlda", kGtfA, 0);
    Member(2, "GtfBert", kGtfB, 0);
    Player* outsider = Join(3, "GtfOtto", 520, 500);
    Mob* giver = Npc(kGtfImp, 515);
    Mob* flag = Npc(kGtfFlag, 510);
    match->RegisterFlag(flag, "GtfFlagA", "GtfFlagB");
    ASSERT_TRUE(match->FlagCapture(*a, uint16_t(flag->so_OwnHandle())));

    // The giver joins team A, once.
    gt::so_mob_SetGuildRegNum(*giver, kGtfA);
    match->AddTeamNPC(uint16_t(giver->so_OwnHandle()));
    // The second call must not add another entry, since the list is compared as a whole below.
    match->AddTeamNPC(uint16_t(giver->so_OwnHandle()));
    EXPECT_EQ(match->gts_Team(0).npcs, std::vector<uint16_t>{uint16_t(giver->so_OwnHandle())});
    // A guildless NPC is no team's.
    Mob* loner = Npc(kGtfImp, 525);
    match->SetErrorReporter(a, MakeCommandWord(29, 203));
    match->AddTeamNPC(uint16_t(loner->so_OwnHandle()));
    match->ClearErrorReporter();
    // With at(), a missing reply throws and fails the test instead of reading past the end.
    EXPECT_EQ(Code(Of(Sent(a), 29, 203).at(0)), gt::kNoTeam);
    // A player it comes into view of learns its guild (29/141); a monster of no guild says nothing.
    Sent(outsider);
    MobKindOps::Instance().mb_SendMyGuildInfo(*giver, *outsider);
    // The loner has no guild, so only one of these two calls produces a frame.
    MobKindOps::Instance().mb_SendMyGuildInfo(*loner, *outsider);
    const std::vector<std::string> told = Of(Sent(outsider), 29, 141);
    ASSERT_EQ(told.size(), 1u);
    ASSERT_EQ(told[0].size(), 8u);
    EXPECT_EQ(Code(told[0]), giver->so_OwnHandle());
    EXPECT_EQ(U32(told[0], 4), kGtfA);

    // Effect 5 doubles team A's score; effect 6 summons three imps at the
    // giver (the second summon fails and is freed) and a second row of it
    // reuses the giver; effect 7 names an unknown state and stops.
    GTIServer doubleScore{5, "", 1, 0, 2, "", 0};
    GTIServer summon{6, "", 13, 2, 3, "GtfImp", 3};
    GTIServer again{6, "", 1, 0, 3, "GtfImp", 1};
    GTIServer unknown{7, "", 1, 0, 1, "GtfNoSuchState", 1};
    Load<GTIServerTable>(std::vector<GTIServer>{doubleScore, summon, again, unknown});

    match->CreateItemEffect(giver, *a, 5);
    std::vector<std::string> got = Sent(a);
    ASSERT_EQ(Of(got, 29, 240).size(), 1u);
    EXPECT_EQ(Code(Of(got, 29, 240)[0]), 5);
    EXPECT_EQ(Of(got, 29, 242).size(), 1u);
    EXPECT_EQ(match->gts_Team(0).multiplier, 2u);
    const int32_t before = match->gts_Team(0).score;
    match->Tick(11);
    // One flag at 7 points, doubled by effect 5, gives 14 for the period.
    EXPECT_EQ(match->gts_Team(0).score, before + 14);

    // Calls 1, 3 and 4 succeed and call 2 fails, so four calls leave three placed monsters.
    summons.failAt = 2;
    match->CreateItemEffect(giver, *a, 6);
    EXPECT_EQ(summons.calls, 4);  // three at the giver, one more by the second row
    ASSERT_EQ(summons.placed.size(), 3u);
    for (uint16_t h : summons.placed) {
        const Mob* m = CastToOrvelMob(g_OrvelObjectManager.som_GetObject(h));
        ASSERT_NE(m, nullptr);
        // Each summoned monster takes over the guild of the player who used the item.
        EXPECT_EQ(m->so_mob_GetGuildRegNum(), kGtfA);
    }
    EXPECT_TRUE(Of(Sent(a), 29, 241).empty());  // summons tell no one of the effect

    match->CreateItemEffect(giver, *a, 7);
    // The unknown state name is written to the log once, and no state is set.
    EXPECT_EQ(CountInLogs("GuildTournamentSystem::CreateItemEffect Not Find Abstate ID :"), 1u);

    // A player of no team gets no effect.
    Sent(outsider);
    match->CreateItemEffect(giver, *outsider, 5);
    EXPECT_TRUE(Of(Sent(outsider), 29, 240).empty());
}

// What the item rows do to their targets: states set (never resisted) and
// skills cast, by target handle.
struct GtfRowStates : abstate::ObjectOps {
    // Records the call and reports success, so the outcome depends only on which targets the
    // effect chose.
    bool so_AbnormalState_SetDefault(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject*, int index,
                                     uint32_t strength, bool) override {
        set.push_back({uint16_t(self.so_OwnHandle()), uint16_t(index), strength});
        return true;
    }
    struct Set {
        uint16_t handle, state;
        uint32_t strength;
        // Lets a test compare the whole list at once, order included.
        bool operator==(const Set&) const = default;
    };
    std::vector<Set> set;
};
struct GtfRowCasts : combat::ObjectOps {
    void smo_SkillBash_Casting(OrvelObjectClass::OrvelObject& self, const SkillDataIndex* skill,
                               OrvelObjectClass::OrvelObject* target, const LocationRecord*, int32_t) override {
        // Only a skill that was found and is cast by the object on itself is recorded, which is
        // how an item row is expected to strike its target.
        if (skill != nullptr && target == &self) cast.push_back({uint16_t(self.so_OwnHandle()), skill->sdi_ID()});
    }
    std::vector<std::pair<uint16_t, uint16_t>> cast;
};

TEST_F(GuildTournamentFlags, ItemRowsOfOneEffectReuseTheFirstTargetsFoundAndOnlyTheRowsThatFoundThemTellThem) {
    constexpr uint16_t kMark = 900, kSlow = 901, kStrike = 7001;
    AbnormalStateDictionary::AbStateNameTrie().bt_Insert("GtfRowMark", kMark);
    AbnormalStateDictionary::AbStateNameTrie().bt_Insert("GtfRowSlow", kSlow);
    // The skill table is read from the data root, so the root points to the test's own directory
    // while loading. The old one is put back afterwards for everything that reads from it later.
    const std::string root = DataRoot();
    const std::filesystem::path skills = dir.path() / "GtfSkills";
    std::filesystem::create_directories(skills);
    SetDataRoot((skills.string() + "/").c_str());
    SkillDataBoxNames::SkillNameTrie().bt_Init();
    skill_test::Tables tables;
    tables.skills = {skill_test::Skill(kStrike, "GtfStrike")};
    tables.Write();
    ASSERT_EQ(g_SkillDataBox.sdb_TryLoad(), nullptr);
    SetDataRoot(root.c_str());
    GtfRowStates states;
    GtfRowCasts casts;
    ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
    ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &casts);
    // Declared after the two recorders and therefore destroyed before them, so the global tables
    // never point to dead objects, even when an ASSERT leaves the test early.
    struct Uninstall {
        ~Uninstall() {
            ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
            ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
        }
    } uninstall;

    Player* a = Member(1, "GtfAlda", kGtfA, 0);
    Player* b = Member(2, "GtfBert", kGtfB, 0);
    Player* b2 = Member(3, "GtfBrun", kGtfB, 1);
    const uint16_t ha = uint16_t(a->so_OwnHandle()), hb = uint16_t(b->so_OwnHandle()), hb2 = uint16_t(b2->so_OwnHandle());
    // Effect 8: the user is marked; its second row (the enemies) reuses him.
    // Effect 9: the first row finds no team NPC, so the second gathers the
    // enemies anew, cut to one. Effect 10: both enemies strike, then strike
    // again by a second row that would have named the user.
    Load<GTIServerTable>(std::vector<GTIServer>{
        {8, "", 1, 0, 1, "GtfRowMark", 2},
        {8, "", 9, 0, 1, "GtfRowSlow", 3},
        {9, "", 11, 0, 1, "GtfRowMark", 1},
        {9, "", 9, 1, 1, "GtfRowSlow", 4},
        {10, "", 9, 0, 0, "GtfStrike", 1},
        {10, "", 1, 0, 0, "GtfStrike", 1},
    });
    // Lists the effects the player was told of, in order, and empties his frames, so each call
    // covers one effect.
    auto told = [&](Player* p) {
        std::vector<uint16_t> effects;
        for (const std::string& f : Of(Sent(p), 29, 241)) effects.push_back(Code(f));
        return effects;
    };
    using Set = GtfRowStates::Set;

    match->CreateItemEffect(nullptr, *a, 8);
    EXPECT_EQ(states.set, (std::vector<Set>{{ha, kMark, 2}, {ha, kSlow, 3}}));
    EXPECT_EQ(told(a), std::vector<uint16_t>{8});
    EXPECT_TRUE(told(b).empty());

    // The recorder keeps adding to its list, so it is emptied before the next effect.
    states.set.clear();
    match->CreateItemEffect(nullptr, *a, 9);
    // Both enemies qualify, but the row allows one target, and b was registered first.
    EXPECT_EQ(states.set, (std::vector<Set>{{hb, kSlow, 4}}));
    EXPECT_TRUE(told(a).empty());
    EXPECT_EQ(told(b), std::vector<uint16_t>{9});
    EXPECT_TRUE(told(b2).empty());

    match->CreateItemEffect(nullptr, *a, 10);
    using Cast = std::pair<uint16_t, uint16_t>;
    // Two rows with the same two targets give four casts, row by row. Yet each enemy is told only
    // once, by the row that found the targets.
    EXPECT_EQ(casts.cast, (std::vector<Cast>{{hb, kStrike}, {hb2, kStrike}, {hb, kStrike}, {hb2, kStrike}}));
    EXPECT_TRUE(told(a).empty());
    EXPECT_EQ(told(b), std::vector<uint16_t>{10});
    EXPECT_EQ(told(b2), std::vector<uint16_t>{10});
}

TEST_F(GuildTournamentFlags, OnlyTheRepresentativeSpendsGuildPointsOnASkillThatThenCoolsDown) {
    // Skill 0 costs 2 points and cools 1000 ms (10 ticks); skill 1 costs 5.
    GUILD_TOURNAMENT_SKILL rally{0, 0, 2, "GtfNoState", GUILD_TOURNAMENT_SKILL::kOwnTeam, 1000};
    GUILD_TOURNAMENT_SKILL curse{0, 1, 5, "GtfNoState", 0, 0};
    Load<GuildTournamentSkillTable>(std::vector<GUILD_TOURNAMENT_SKILL>{rally, curse});
    // The match was set up before this skill table existed. Setting it again gives each team one
    // timer for each of the two skills, and it has to happen before the members register.
    match->SetMatch(kGtfA, kGtfB, 0, 0);
    ASSERT_EQ(match->gts_Team(0).skillTimers.size(), 2u);
    Player* master = Member(1, "GtfAlda", kGtfA, 0);
    Player* officer = Member(2, "GtfAsta", kGtfA, 1);
    Member(3, "GtfBert", kGtfB, 0);

    // The last answer (a state name the dictionary lacks is reported with
    // 6989 before the skill's own success, as the rows here name none).
    auto use = [&](Player* p, uint16_t index) {
        gt::sp_UseGuildSkill(*p, index);
        // Frames are six bytes long: command word, code and skill index. The index is 0xFFFF when
        // the use was refused.
        const std::vector<std::string> got = Of(Sent(p), 29, 208);
        EXPECT_FALSE(got.empty());
        if (got.empty() || got.back().size() != 6) return std::make_pair(uint16_t(0), uint16_t(0));
        const std::string& last = got.back();
        return std::make_pair(Code(last), uint16_t(uint8_t(last[4]) | uint8_t(last[5]) << 8));
    };
    using Answer = std::pair<uint16_t, uint16_t>;
    EXPECT_EQ(use(officer, 0), Answer(gt::kNotRepresentative, 0xFFFF));
    EXPECT_EQ(use(master, 2), Answer(gt::kUnknownSkill, 0xFFFF));
    EXPECT_EQ(use(master, 0), Answer(gt::kFewPoints, 0xFFFF));

    match->AddPlayerDie(0, 3);
    Sent(master);
    EXPECT_EQ(use(master, 0), Answer(gt::kSuccess, 0));
    // Three points less the cost of 2 leave 1.
    EXPECT_EQ(match->gts_Team(0).points, 1);
    // One point would not pay for the skill either, so this answer shows that the cooling is
    // checked before the points.
    EXPECT_EQ(use(master, 0), Answer(gt::kSkillCooling, 0xFFFF));
    EXPECT_EQ(use(master, 1), Answer(gt::kFewPoints, 0xFFFF));
    // A cooling of 10 ticks is over only after more than 10 have passed.
    match->Tick(11);
    match->AddPlayerDie(0, 2);
    EXPECT_EQ(use(master, 0), Answer(gt::kSuccess, 0));
    EXPECT_EQ(match->gts_Team(0).points, 0);
    // The new points went to the representative (29/206).
    match->AddPlayerDie(0, 4);
    const std::vector<std::string> points = Of(Sent(master), 29, 206);
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(Code(points[0]), 4);
}

// The gap between the scores is turned into a step, and the team behind gets the groups whose own
// step is not above it. The team ahead gets none.
TEST_F(GuildTournamentFlags, TheTeamBehindGetsItsAdvantageGroupsUpToItsGapStep) {
    Member(1, "GtfAlda", kGtfA, 0);
    Member(2, "GtfBert", kGtfB, 0);
    // Steps: a gap below 100 is step 0, below 300 step 1, else step 2.
    Load<GTIGetRateGapTable>(std::vector<GTIGetRateGap>{{0, 100}, {0, 300}, {0, 1000}});
    auto group = [](const char* name) {
        MobRegenClass::MobBreederGroup* g = g_MobHatchery.mh_NewGroup();
        g->mbg_Set(name, "Field", 'N', 500, 500, 0, 0, 0);
        // A group is judged by its breeders, so it needs at least one to be seen as switched on.
        g->mbg_NewBreeder();
        return g;
    };
    auto on = [](MobRegenClass::MobBreederGroup* g) {
        bool any = false;
        g->l_ForEach([&](MobRegenClass::MobBreeder* b, auto*, ListHandle) {
            any = any || b->enabled;
            // Returning true keeps the walk going through the remaining breeders.
            return true;
        });
        return any;
    };
    MobRegenClass::MobBreederGroup* a1 = group("GtfA1");
    MobRegenClass::MobBreederGroup* a2 = group("GtfA2");
    MobRegenClass::MobBreederGroup* b1 = group("GtfB1");
    // The third value is the step from which the group is granted: 1 for GtfA1, 2 for GtfA2 and 0
    // for GtfB1.
    match->AddAdvanItemMonster({"Field", "GtfA1", 1, 0}, kGtfA);
    match->AddAdvanItemMonster({"Field", "GtfA2", 2, 0}, kGtfA);
    match->AddAdvanItemMonster({"Field", "GtfB1", 0, 0}, kGtfB);
    // No such group exists; this must only be logged and must not disturb the bound ones.
    match->AddAdvanItemMonster({"Field", "GtfNone", 0, 0}, kGtfB);
    EXPECT_EQ(CountInLogs("AddAdvanItemMonster Not Find BreedGroup :"), 1u);
    EXPECT_FALSE(on(a1) || on(a2) || on(b1));  // bound groups start switched off

    // The cases run in order on the same groups, so each also checks that what the previous one
    // switched on goes off again. A gap of 150 lies between 100 and 300 and gives step 1, which is
    // enough for GtfA1 but not for GtfA2.
    struct Case {
        int32_t scoreA, scoreB;
        bool a1, a2, b1;
    } cases[] = {
        {0, 150, true, false, false},   // A behind by step 1
        {0, 500, true, true, false},    // step 2
        {0, 50, false, false, false},   // step 0: below A's records
        {0, 0, false, false, false},    // equal: left as they were
        {200, 0, false, false, true},   // B behind
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scoreB - c.scoreA);
        match->gts_MutableTeam(0).score = c.scoreA;
        match->gts_MutableTeam(1).score = c.scoreB;
        // The scores are written directly, so the comparison has to be started by hand.
        match->Rebalance();
        EXPECT_EQ(on(a1), c.a1);
        EXPECT_EQ(on(a2), c.a2);
        EXPECT_EQ(on(b1), c.b1);
    }
}

} // namespace
