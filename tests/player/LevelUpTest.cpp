// A player's parameters, experience and levels on a loaded map with a second
// player in sight: the maxima, the 4/53 report, a gain and its level-up with
// what it sends to the player, the players around, the world manager and the
// game log, the death loss and the operator's level-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "itemfeature/ItemFeatureService.h"
#include "player/CharClassManager.h"
#include "player/ExperiencePlayer.h"
#include "player/MobileClass.h"
#include "player/OrvelCommonParameter.h"
#include "player/ParameterBlock.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "script/ScriptService.h"
#include "server/GameLogSession.h"
#include "server/WorldManagerSession.h"
#include "support/LinkCapture.h"
#include "support/LogFiles.h"
#include "world/BehaviourTestSupport.h"
#include "world/ScanTestSupport.h"

namespace {

using namespace behaviour_test;
using OrvelObjectClass::OrvelPlayer;
namespace PE = PlayerExperience;
namespace PP = PlayerParameter;

// Enter stores this class in the shape as kFighter << 2, and SetUp fills the level rows under the
// same number, so the two must agree.
constexpr uint8_t kFighter = 1;

// The passives add to CON (so the total CON differs from the class row's).
struct Passives : combat::ObjectOps {
    // A new value shows only after the next so_allparametercalculate, which is why tests
    // recalculate after setting it.
    int32_t extraCon = 0;
    void cpl_RecalcParam(OrvelObjectClass::OrvelObject&, Parameter::Container& c) override {
        c.cluster[Parameter::PassiveAdd][Parameter::CON] += extraCon;
    }
};
// Stands in for the abnormal states: whatever a test puts in answers becomes the experience rate
// answers of a player.
struct LevelUpStates : abstate::ObjectOps {
    std::vector<int32_t> answers;
    // Writes no more than room values and returns how many were written; answers beyond that are
    // dropped.
    int asl_ExpRateAnswers(const OrvelObjectClass::OrvelObject&, int32_t* out, int room) override {
        int n = 0;
        for (int32_t a : answers)
            if (n < room) out[n++] = a;
        return n;
    }
};
// Hands out a copy of values on each call, so a test changes a field between two calls to switch a
// charged effect on or off.
struct Charged : itemfeature::ObjectOps {
    itemfeature::ChargedParameters values;
    itemfeature::ChargedParameters sp_ChargedParameters(const OrvelObjectClass::OrvelObject&) override {
        return values;
    }
};
// Records each level it is asked about, so a test can tell how often a level-up was announced and
// for which level.
struct LevelUpQuests : script::ObjectOps {
    std::vector<int> levels;
    bool CheckLevelUp(OrvelObjectClass::OrvelObject&, uint8_t level) override {
        levels.push_back(level);
        return false;
    }
};
struct Saves : player::ObjectOps {};

// Copies the bytes because the fields sit at odd offsets such as 5 and 13, where a direct 64-bit
// read would be misaligned. The frame must hold 8 bytes from at on; callers check its size first.
uint64_t U64(const std::string& s, size_t at) {
    uint64_t v;
    memcpy(&v, s.data() + at, 8);
    return v;
}

// Keeps the order of the frames, so an index found among the words is also the index of its frame.
std::vector<uint16_t> LevelUpWords(const std::vector<std::string>& frames) {
    std::vector<uint16_t> out;
    for (const std::string& f : frames) out.push_back(behaviour_test::Word(f));
    return out;
}

// Puts alice and bob on one loaded map with known class rows and experience needs. The ops tables,
// class rows and common parameters are global, so what SetUp installs there has to be undone in
// TearDown or it would leak into other tests.
class LevelUp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(zone.loaded) << zone.z.tree.AssertLog();
        scan_test::LoadSubLayerRules();
        scan_test::InitDistanceTable();
        InstallPlayerService();
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, &passives);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, &states);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &charged);
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &quests);
        // Fighter rows: level L has CON 20, STR 5 + L, base max HP 300 + L, SP 100.
        for (uint32_t level = 1; level <= 150; ++level) {
            // Fields not set below stay 0, MEN among them; the maximum SP test counts on that.
            CharClassLevelRow row{};
            row.level = int32_t(level);
            row.str = int32_t(5 + level);
            row.con = 20;
            row.baseMaxHP = uint16_t(300 + level);
            row.baseMaxSP = 100;
            row.hpStoneMax = 10;
            row.empowerPoints = int32_t(level);
            g_CharClassManager.ccm_Object(kFighter).cc_SetRow(level, row);
        }
        // Level L ends at L x L x 100: 100, 400, 900 and so on. A level begins where the one
        // before it ends, so level 2 runs from 100 to 400.
        for (uint32_t level = 1; level <= 150; ++level) g_OrvelCommonParameter.scp_SetNeedExp(level, level * level * 100);
        g_OrvelCommonParameter.scp_SetParameter(OrvelCommonParameter::kLevelLimit, 150);
        // Death costs experience under this value; the death test sets 3 to see the loss vanish.
        g_OrvelCommonParameter.scp_SetParameter(OrvelCommonParameter::kLostAndFree, 1);
        alice = zone.z.container ? Enter(500) : nullptr;
        // 20 units from alice on the same row, near enough to be sent what happens to her.
        bob = Enter(520);
        ASSERT_NE(alice, nullptr);
        ASSERT_NE(bob, nullptr);
        // Entering leaves frames in both batches; dropping them lets a test count only what it
        // causes itself.
        Drain();
    }
    void TearDown() override {
        zone.FreeAll();
        ObjectOpsTable<combat::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<abstate::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        for (uint32_t level = 1; level <= 150; ++level) {
            g_OrvelCommonParameter.scp_SetNeedExp(level, 0);
            g_CharClassManager.ccm_Object(kFighter).cc_SetRow(level, CharClassLevelRow{});
        }
        // A newly built object supplies the default values, so a level limit or loss setting
        // changed by a test does not outlast it.
        const OrvelCommonParameter fresh;
        for (int i = 0; i < OrvelCommonParameter::kValues; ++i)
            g_OrvelCommonParameter.scp_SetParameter(i, fresh.scp_GetParameter()[i]);
    }

    // Takes a player from the pool, places it on the map at (x, 500) and makes it a level 1
    // fighter. Returns null when the pool has none to give.
    OrvelPlayer* Enter(int32_t x) {
        OrvelPlayer* p = zone.Take<OrvelPlayer>(ObjectKind::Player);
        if (p == nullptr) return nullptr;
        LoggedIn(*p);
        *p->so_GetLocation() = {x, 500};
        zone.First()->fm_Marking(p, 25, 0, 1);
        PlayerState& s = *PlayerState::Of(*p);
        s.shape = kFighter << 2;
        s.base.level = 1;
        // Adding the handle gives each player its own character number.
        s.nCharRegNo = 7000 + p->so_OwnHandle();
        s.nWMSHandle = 0x4321;
        // Comes last because the shape and the level choose the class row the parameters are built
        // from.
        PP::so_allparametercalculate(*p);
        return p;
    }
    static PlayerState& State(OrvelPlayer* p) { return *PlayerState::Of(*p); }
    // Returns the frames waiting for p, then clears the batches of both players. Anything wanted
    // from bob must therefore be read before draining alice; without an argument it only clears.
    std::vector<std::string> Drain(OrvelPlayer* p = nullptr) {
        std::vector<std::string> out;
        if (p != nullptr) out = Frames(p->sp_OutputBatch());
        for (OrvelPlayer* q : {alice, bob})
            if (q) q->sp_OutputBatch().pcb_Clear();
        return out;
    }

    zone_test::ScopedTempDir dir;
    MapZone zone;
    Passives passives;
    LevelUpStates states;
    Charged charged;
    LevelUpQuests quests;
    OrvelPlayer* alice = nullptr;
    OrvelPlayer* bob = nullptr;
    // What a link was sent besides the character-save records a level-up
    // also sends (16/14, the light save's 1/16; the saver's own tests read them).
    template <class Capture>
    static std::vector<std::string> BesidesSaves(Capture& capture) {
        std::vector<std::string> out;
        for (std::string& f : capture.Sent()) {
            // The command word is stored low byte first. The casts to uint8_t keep a byte of 0x80
            // or more from being sign-extended into the high half.
            const uint16_t word = uint16_t(uint8_t(f[0]) | uint8_t(f[1]) << 8);
            // The department is the upper 6 bits of the word and the command the lower 10, so
            // 4/115 is 4 x 1024 + 115 = 4211, and 4211 >> 10 gives 4 again.
            if (word >> 10 != DEPT_CHARSAVE && word != Command(1, 16)) out.push_back(std::move(f));
        }
        return out;
    }
    zone_test::LinkCapture<WorldManagerSession> worldManager{WorldManagerLinks()};
    zone_test::LinkCapture<GameLogSession> gameLog{GameLogLinks()};
};

TEST_F(LevelUp, MaxHPFollowsTheTotalCONAndIsAtLeast1) {
    // Replaces the row from SetUp to get a round base of 300 instead of 301.
    CharClassLevelRow row{};
    row.level = 1, row.con = 20, row.baseMaxHP = 300, row.baseMaxSP = 100;
    g_CharClassManager.ccm_Object(kFighter).cc_SetRow(1, row);
    passives.extraCon = 6;  // total CON 26
    PP::so_allparametercalculate(*alice);
    EXPECT_EQ(PP::Of(*alice)->container.c_Total()[Parameter::CON], 26);
    // Each point of CON above the row's adds 5: (26 - 20) x 5 + 300 = 330.
    EXPECT_EQ(PP::sp_CalcMaxHP(*alice), 330);
    State(alice).SetHP(5000);
    EXPECT_EQ(PP::so_GetMaxHP(*alice), 330u);
    EXPECT_EQ(State(alice).HP(), 330u);  // cut down to the new maximum
    // A maximum that comes to 0 or less is held at 1.
    charged.values.hpRate = 0;
    // sp_CalcMaxHP gives the raw result, 0 here; the floor of 1 appears only in so_GetMaxHP.
    EXPECT_EQ(PP::sp_CalcMaxHP(*alice), 0);
    EXPECT_EQ(PP::so_GetMaxHP(*alice), 1u);
    // A maximum of 0 gives 0 even with 1 HP left.
    EXPECT_EQ(PP::LostHPRate(1, 0), 0);
    EXPECT_EQ(PP::LostHPRate(250, 1000), 750);
}

// The shape names the class every class question asks; monsters answer
// the monster class and other movers the plain one.
TEST_F(LevelUp, TheClassQuestionsAskTheClassTheShapeNames) {
    EXPECT_EQ(smo_GetCharClass(*alice).cc_GetClassID(), kFighter);
    // The same step of 5 as for HP, on a base of 100: (1 - 0) x 5 + 100 = 105.
    EXPECT_EQ(PP::sp_CalcMaxSP(*alice), 105);  // total MEN held at 1 above the row's 0
    constexpr uint8_t kSentinel = 26, kArcher = 11;
    // 26 << 2 | 3 = 107, and 107 >> 2 is 26 again, so the two low bits drop out.
    State(alice).shape = kSentinel << 2 | 0x03;  // the bits beside the class do not count
    PP::so_allparametercalculate(*alice);
    EXPECT_EQ(smo_GetCharClass(*alice).cc_GetClassID(), kSentinel);
    EXPECT_EQ(PP::sp_CalcMaxSP(*alice), 1);  // whatever its MEN
    EXPECT_EQ(PP::so_GetMaxSP(*alice), 1u);
    EXPECT_EQ(smo_GetCharClass(*alice).cc_GetAttackRhythm(), AttackRhythmKind::Melee);
    // A player not yet recalculated already answers its shape's class.
    State(bob).shape = kArcher << 2;
    // With no stored class pointer the answer has to come from the shape itself.
    State(bob).parameters.charClass = nullptr;
    EXPECT_EQ(smo_GetCharClass(*bob).cc_GetClassID(), kArcher);
    EXPECT_EQ(smo_GetCharClass(*bob).cc_GetAttackRhythm(), AttackRhythmKind::Range);
    for (uint8_t kind : {ObjectKind::Mob, ObjectKind::NPC}) {
        OrvelObjectClass::OrvelObject* mob = zone.Take<OrvelObjectClass::OrvelObject>(kind);
        ASSERT_NE(mob, nullptr) << int(kind);
        // Compares addresses: it must be the one shared monster class, not a class with equal
        // contents.
        EXPECT_EQ(&smo_GetCharClass(*mob), &g_CharClassManager.ccm_MobClass()) << int(kind);
        EXPECT_EQ(smo_GetCharClass(*mob).cc_GetAttackRhythm(), AttackRhythmKind::Mob);
    }
    OrvelObjectClass::OrvelObject* mover = zone.Take<OrvelObjectClass::OrvelObject>(ObjectKind::Mover);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(&smo_GetCharClass(*mover), &g_CharClassManager.ccm_PlainClass());
}

TEST_F(LevelUp, TheReportAlwaysCarriesCodes18To27) {
    PP::smo_NotifyParameterChange(*alice, true);
    std::vector<std::string> first = Drain(alice);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(behaviour_test::Word(first[0]), Command(4, 53));
    // Max HP and SP, the ten bonuses and the changed kinds on the first report.
    EXPECT_GT(uint8_t(first[0][2]), 12);
    // Nothing has changed since the first report, so only the ten fixed codes remain.
    PP::smo_NotifyParameterChange(*alice, true);
    std::vector<std::string> again = Drain(alice);
    ASSERT_EQ(again.size(), 1u);
    ASSERT_EQ(uint8_t(again[0][2]), 10);
    // Two bytes of command word and one of count, then 5 bytes an entry: the code and a 4-byte
    // value.
    ASSERT_EQ(again[0].size(), 3u + 5 * 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(uint8_t(again[0][3 + 5 * i]), 18 + i);
    // A changed STR is told under code 0.
    passives.extraCon = 3;
    PP::so_allparametercalculate(*alice);
    PP::smo_NotifyParameterChange(*alice, true);
    std::vector<std::string> changed = Drain(alice);
    ASSERT_EQ(changed.size(), 1u);
    std::string codes;
    for (int i = 0; i < uint8_t(changed[0][2]); ++i) codes += std::to_string(uint8_t(changed[0][3 + 5 * i])) + " ";
    EXPECT_EQ(codes, "16 18 19 20 21 22 23 24 25 26 27 1 ");
}

TEST_F(LevelUp, APolymorphIntoAnUnknownMonsterIsLoggedAndReportsNothing) {
    // No monster has this number, so the whole report is given up, even the ten codes it otherwise
    // carries.
    PP::Of(*alice)->container.AbsPolymorphMob = 4000;
    PP::smo_NotifyParameterChange(*alice, true);
    EXPECT_TRUE(Drain(alice).empty());
    EXPECT_NE(zone_test::AllLogText().find("so_mobile_NotifyParameterChange Not Find MobID"), std::string::npos);
}

TEST_F(LevelUp, AGainCrossingTwoNeedsRaisesOneLevelAndTellsEveryone) {
    // One below the cap, so the fame that comes with the level can be added only in part.
    State(alice).SetFame(999999);
    // 700 is past both needs, yet one gain raises at most one level: alice ends at level 2 with
    // her total already beyond its end.
    PE::sp_GainExp(*alice, 700, 0x1234, 0xFFFF);  // need[1] 100, need[2] 400
    EXPECT_EQ(State(alice).base.level, 2);
    EXPECT_EQ(State(alice).Exp(), 700u);
    EXPECT_EQ(quests.levels, std::vector<int>{2});

    std::vector<std::string> mine = Drain(alice);
    // (bob's batch was read before the drain cleared it)
    ASSERT_GE(mine.size(), 3u);
    // The gain is told before the level-up it causes; other tests also rely on the gain being
    // frame 0.
    EXPECT_EQ(behaviour_test::Word(mine[0]), Command(9, 11));
    EXPECT_EQ(mine[0].size(), 8u);
    EXPECT_EQ(Int(mine[0], 2), 700);
    const std::string& up = mine[1];
    EXPECT_EQ(behaviour_test::Word(up), Command(9, 12));
    // Command word, level at 2 and the id given to sp_GainExp at 3, then a parameter block of 232
    // bytes from 5 on: 5 + 232 = 237.
    ASSERT_EQ(up.size(), 237u);
    EXPECT_EQ(uint8_t(up[2]), 2);
    EXPECT_EQ(behaviour_test::Word(up, 3), 0x1234);
    EXPECT_EQ(U64(up, 5), 100u);   // level 2 begins at need[1]
    EXPECT_EQ(U64(up, 13), 400u);  // and ends at need[2]
    // The block opens with two 8-byte experience bounds, then pairs of 8 bytes each, which puts
    // pair 0 at 16 and pair 4 at 16 + 32.
    EXPECT_EQ(Int(up, 5 + 16), 7);  // pair 0: base STR of level 2
    EXPECT_EQ(Int(up, 5 + 16 + 32), 0);  // pair 4 is zero
    EXPECT_EQ(Int(up, 5 + 144), 302);    // max HP: (20 - 20) x 5 + 302
    // The level-up leaves HP at the new maximum.
    EXPECT_EQ(State(alice).HP(), 302u);
    std::vector<uint16_t> words = LevelUpWords(mine);
    EXPECT_NE(std::find(words.begin(), words.end(), Command(18, 16)), words.end());  // empowerment points
    auto fame = std::find(words.begin(), words.end(), Command(9, 70));
    ASSERT_NE(fame, words.end());
    // The frame carries the fame really added, 1, and not the 2 that were due.
    EXPECT_EQ(Int(mine[fame - words.begin()], 2), 1);  // 999,999 + 2 stops at the cap
    EXPECT_EQ(State(alice).Fame(), 1000000u);
    EXPECT_NE(std::find(words.begin(), words.end(), Command(4, 111)), words.end());
    // The brief record keeps its own copy of the level, so a level-up has to update it too.
    EXPECT_EQ(alice->sp_BriefRecord()[BriefRecord::Char::kLevel], 2);

    std::vector<std::string> wm = BesidesSaves(worldManager);
    // One message for the new experience total and one for the new level, in that order.
    ASSERT_EQ(wm.size(), 2u);
    EXPECT_EQ(behaviour_test::Word(wm[0]), Command(4, 115));
    ASSERT_EQ(wm[0].size(), 16u);
    EXPECT_EQ(U64(wm[0], 8), 700u);
    EXPECT_EQ(behaviour_test::Word(wm[1]), Command(4, 116));
    ASSERT_EQ(wm[1].size(), 9u);
    EXPECT_EQ(uint8_t(wm[1][8]), 2);
    std::vector<std::string> log = BesidesSaves(gameLog);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(behaviour_test::Word(log[0]), Command(1, 30));
    ASSERT_EQ(log[0].size(), 35u);
    // The log record holds the map name from byte 6, alice's x at 18 and the new level at 26.
    EXPECT_EQ(std::string(log[0].data() + 6, 5), "Field");
    EXPECT_EQ(Int(log[0], 18), 500);
    EXPECT_EQ(uint8_t(log[0][26]), 2);

    // The next gain, however small, raises the next level.
    PE::sp_GainExp(*alice, 1, 0xFFFF, 0xFFFF);
    EXPECT_EQ(State(alice).base.level, 3);
}

TEST_F(LevelUp, PlayersAroundSeeTheLevelUp) {
    // Exactly need[1]: reaching the need is enough, it does not have to be exceeded.
    PE::sp_GainExp(*alice, 100, 0x1234, 0xFFFF);
    std::vector<std::string> seen = Frames(bob->sp_OutputBatch());
    // Bob gets the level-up alone; the gain itself is told only to alice.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(behaviour_test::Word(seen[0]), Command(9, 13));
    ASSERT_EQ(seen[0].size(), 6u);
    EXPECT_EQ(behaviour_test::Word(seen[0], 2), uint16_t(alice->so_OwnHandle()));
    EXPECT_EQ(behaviour_test::Word(seen[0], 4), 0x1234);
}

TEST_F(LevelUp, LockedDeadOrCappedPlayersGainNothing) {
    // A lock differs from the two cases below: the player and the world manager still get their
    // messages, with a gain of 0.
    charged.values.expLock = 1;
    PE::sp_GainExp(*alice, 500, 1, 0xFFFF);
    std::vector<std::string> mine = Drain(alice);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(Int(mine[0], 2), 0);  // told of a gain of 0
    EXPECT_EQ(State(alice).Exp(), 0u);
    // Reading also empties the capture, so the check at the end sees only what the later gains
    // sent.
    EXPECT_EQ(worldManager.Sent().size(), 1u);
    charged.values.expLock = 0;

    alice->so_SetMode(3);
    PE::sp_GainExp(*alice, 500, 1, 0xFFFF);
    // Back to mode 1, so that the level limit alone stops the next gain.
    alice->so_SetMode(1);
    // Equal to alice's level, which already counts as capped.
    g_OrvelCommonParameter.scp_SetParameter(OrvelCommonParameter::kLevelLimit, 1);
    PE::sp_GainExp(*alice, 500, 1, 0xFFFF);
    EXPECT_TRUE(Drain(alice).empty());
    EXPECT_EQ(State(alice).Exp(), 0u);
    EXPECT_TRUE(worldManager.Sent().empty());
}

TEST_F(LevelUp, AKillsShareIsCappedAndAtLeast1) {
    states.answers = {200};
    alice->sp_SetConnectFrom(1);
    zone.First()->fm_SetBonusRate(1500, 1000);
    // Given in thousandths: 2000 is a factor of 2.0. Without it the kill would give 216.
    g_OrvelCommonParameter.scp_SetMaxExpBonus(2000);
    PE::so_GetExperienceFromMob(*alice, 100, 12, 0x1234);  // 1.0 x 1.5 x 1.2 x 1.2 capped at 2.0
    std::vector<std::string> mine = Drain(alice);
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(Int(mine[0], 2), 200);
    // A base of 0 still yields 1.
    PE::so_GetExperienceFromMob(*alice, 0, 12, 0x1234);
    mine = Drain(alice);
    ASSERT_FALSE(mine.empty());
    EXPECT_EQ(Int(mine[0], 2), 1);
}

TEST_F(LevelUp, DeathTakesAHundredthOfTheLevelButNeverTheLevel) {
    State(alice).base.level = 2;  // 100 .. 400
    State(alice).SetExp(150);
    // Level 2 spans 400 - 100 = 300, and a hundredth of that is 3, leaving 147.
    EXPECT_EQ(PE::sp_LostExperienceByKilled(*alice, PE::LossRule::KilledByMob), 3);
    EXPECT_EQ(State(alice).Exp(), 147u);
    std::vector<std::string> mine = Drain(alice);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(behaviour_test::Word(mine[0]), Command(9, 17));
    EXPECT_EQ(Int(mine[0], 2), 3);
    EXPECT_EQ(worldManager.Sent().size(), 1u);

    // Only 1 above the start of the level, so the loss of 3 is cut to 1.
    State(alice).SetExp(101);
    EXPECT_EQ(PE::sp_LostExperienceByKilled(*alice, PE::LossRule::KilledByMob), 1);
    EXPECT_EQ(State(alice).Exp(), 100u);
    // Both outputs are emptied here, because the checks at the end expect silence from the two
    // cases without a loss.
    Drain();
    worldManager.Sent();

    charged.values.deathProtection = 1;
    EXPECT_EQ(PE::sp_LostExperienceByKilled(*alice, PE::LossRule::KilledByMob), 0);
    charged.values.deathProtection = 0;
    g_OrvelCommonParameter.scp_SetParameter(OrvelCommonParameter::kLostAndFree, 3);
    EXPECT_EQ(PE::sp_LostExperienceByKilled(*alice, PE::LossRule::KilledByMob), 0);
    EXPECT_TRUE(Drain(alice).empty());
    EXPECT_TRUE(worldManager.Sent().empty());
}

TEST_F(LevelUp, TheOperatorsLevelUpStopsAtTheLimitAndAt150) {
    g_OrvelCommonParameter.scp_SetParameter(OrvelCommonParameter::kLevelLimit, 3);
    // Levels 2 and 3 are granted; the third call finds alice at the limit and is refused.
    EXPECT_TRUE(PE::sp_CommandLevelUp(*alice));
    EXPECT_TRUE(PE::sp_CommandLevelUp(*alice));
    EXPECT_FALSE(PE::sp_CommandLevelUp(*alice));
    EXPECT_EQ(State(alice).base.level, 3);
    EXPECT_EQ(State(alice).Exp(), 0u);  // no experience is given
    std::vector<std::string> mine = Drain(alice);
    std::vector<uint16_t> words = LevelUpWords(mine);
    ASSERT_NE(std::find(words.begin(), words.end(), Command(9, 12)), words.end());
    // No monster is behind this level-up, so the id at byte 3 is 0.
    EXPECT_EQ(behaviour_test::Word(mine[std::find(words.begin(), words.end(), Command(9, 12)) - words.begin()], 3), 0);

    // A limit above 150 takes the setting out of play and leaves the fixed stop at 150 to refuse
    // the second call.
    g_OrvelCommonParameter.scp_SetParameter(OrvelCommonParameter::kLevelLimit, 255);
    State(alice).base.level = 149;
    EXPECT_TRUE(PE::sp_CommandLevelUp(*alice));
    EXPECT_FALSE(PE::sp_CommandLevelUp(*alice));
    EXPECT_EQ(State(alice).base.level, 150);
}

} // namespace
