// Damage, healing and death: each kind's steps at death run once, the
// states kept over death come back, the player-kill rating moves, the
// revive wait, normal hits that heal, and a kingdom-quest kill whose party
// is bad keeps the rest of the kill.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatObjectOps.h"
#include "combat/DamageArgument.h"
#include "combat/Death.h"
#include "combat/HitMeList.h"
#include "foundation/ServerTick.h"
#include "item/ItemService.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "script/ScriptService.h"
#include "server/PacketContainer.h"
#include "support/LogFiles.h"
#include "support/TempDir.h"
#include "world/FieldMap.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"
#include "world/ScanTestSupport.h"

namespace {

using OrvelObjectClass::OrvelObject;

// What the held states answer, and the calls death makes to them.
struct States : abstate::ObjectOps {
    std::vector<uint16_t> active;
    uint32_t remainMs = 0;
    abstate::AbstateFound counted;
    bool hasCounted = false;
    // Calls in order and with their numbers as text, so a test compares the whole sequence at
    // once, including that the erase comes first.
    std::vector<std::string> calls;
    bool so_IsAbstateActive(const OrvelObject&, uint16_t index) override {
        for (uint16_t a : active)
            if (a == index) return true;
        return false;
    }
    bool so_AbstateRemain(const OrvelObject&, uint16_t index, uint32_t* ms) override {
        (void)index;
        *ms = remainMs;
        // No time left means not found, so remainMs alone decides whether the rest bonus can be
        // set again.
        return remainMs != 0;
    }
    bool asl_Find(const OrvelObject&, uint16_t index, abstate::AbstateFound* out) override {
        // Answers for index 295 only, whatever else is active.
        if (!hasCounted || index != 295) return false;
        *out = counted;
        return true;
    }
    void asl_EraseAll(OrvelObject&) override { calls.push_back("erase"); }
    bool so_AbnormalState_SetByIndex(OrvelObject&, OrvelObject*, int index, uint32_t strength, bool inform,
                                     uint32_t keepMs, uint32_t shownMs, int32_t source) override {
        // Order of the numbers: index, strength, inform, kept time, shown time, source.
        calls.push_back("set " + std::to_string(index) + " " + std::to_string(strength) + " " +
                        std::to_string(inform) + " " + std::to_string(keepMs) + " " + std::to_string(shownMs) + " " +
                        std::to_string(source));
        return true;
    }
    bool asl_SetHeldCopy(OrvelObject&, OrvelObject*, uint16_t index, uint32_t strength, uint32_t start, int32_t rest,
                         int32_t source) override {
        // Order of the numbers: index, strength, start tick, remaining charges, source.
        calls.push_back("copy " + std::to_string(index) + " " + std::to_string(strength) + " " +
                        std::to_string(start) + " " + std::to_string(rest) + " " + std::to_string(source));
        return true;
    }
};

struct Shares : HitMeList::ExperienceSink {
    int calls = 0;
    void es_Give(OrvelObject&, uint32_t, uint16_t, uint16_t) override { ++calls; }
};

// Every packet a player is sent.
struct Sink : PacketContainerBase {
    std::vector<std::string> packets;
    void pcb_Append(OrvelObjectClass::OrvelPlayer*, const ProtocolPacket& p) override {
        // Copies the bytes with an explicit length, so zero bytes inside a packet do not cut it
        // short.
        packets.emplace_back(p.pp_Data(), size_t(p.pp_Length()));
    }
    // Picks packets by their first two bytes, a little-endian word of dept × 1024 + cmd: 4/77 is
    // 4173, sent as 4D 10. Each packet must hold at least those two bytes.
    std::vector<std::string> Of(uint32_t dept, uint32_t cmd) const {
        std::vector<std::string> out;
        for (const std::string& b : packets)
            if (uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8) == (dept << 10 | cmd)) out.push_back(b);
        return out;
    }
};

// Reads a field at a byte offset that counts the two header bytes. Nothing checks the length, so
// assert the packet's size first.
template <class T>
T At(const std::string& b, size_t at) {
    T v{};
    memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// The drops asked for.
struct Drops : item::Service {
    int drops = 0;
    void dic_ItemDrop(OrvelObject*, uint16_t, OrvelObject&, const OrvelMultiTypeHandle&, int) override { ++drops; }
};

// A kingdom quest on every map handle, worth one kill each.
struct Quests : script::Service {
    int sent = 0;
    // The comma stores the value and then returns true, so each quest asked counts the monster.
    bool kq_MobKillValue(int32_t, int32_t* value) override { return *value = 1, true; }
    void kqcl_SendMobKill(int32_t, OrvelObject&, int32_t, int) override { ++sent; }
};

// Places players and monsters on a small scan map with the real player and combat operations
// installed, while held states, experience and packets go to recorders. Tests kill through
// Ops(...).so_KilledBy or swing damage and then read the recorders and the objects.
class Death : public ::testing::Test {
protected:
    void SetUp() override {
        scan_test::InitDistanceTable();
        scan_test::LoadSubLayerRules();
        // The manager is global and outlives a test, so only the first test initialises it.
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        map = std::make_unique<scan_test::ScanMap>(g_OrvelObjectManager);
        // The lambda captures nothing, which is why s_now is static; tests advance time by
        // changing it.
        ServerTick::SetSource([] { return s_now; });
        s_now = 5000;
        InstallPlayerService();
        InstallCombatObjectOps();
        for (uint8_t kind : combat::kMobileKinds) ObjectOpsTable<abstate::ObjectOps>::Install(kind, &states);
        HitMeList::SetExperienceSink(&shares);
        // A global record that other tests may have changed, and the penalty is compared with an
        // exact value.
        death::SharedBattleStat() = BattleStatRecord{};
    }
    void TearDown() override {
        HitMeList::SetExperienceSink(nullptr);
        script::Install(nullptr);
        // The objects go while the operation tables are still filled; the tables are emptied
        // afterwards.
        map.reset();
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<combat::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        ServerTick::SetSource(nullptr);
    }
    // At the monsters' point: a monster without data shares within range 0.
    OrvelObjectClass::OrvelPlayer* Player(uint32_t charNo, int32_t x = 5000) {
        // The cast holds because the map was asked for the Player kind.
        auto* p = static_cast<OrvelObjectClass::OrvelPlayer*>(map->Place(ObjectKind::Player, x, 5000));
        PlayerState* s = PlayerState::Of(*p);
        s->nCharRegNo = charNo;
        s->base.level = 10;
        s->base.hp = 100;
        p->sp_SetMapSink(&sink);
        return p;
    }
    OrvelObjectClass::OrvelMob* Mob(int32_t hp = 400) {
        auto* m = static_cast<OrvelObjectClass::OrvelMob*>(map->Place(ObjectKind::Mob, 5000, 5000));
        // Gives the monster a maximum by hand; the default 400 of 1000 leaves room for a heal as
        // well as damage.
        m->sm_SetMaxHPOverride(1000);
        m->so_SetHP(hp);
        return m;
    }
    combat::ObjectOps& Ops(OrvelObject& o) { return combat::ObjectOps::Of(o); }

    static inline uint32_t s_now = 0;
    zone_test::ScopedTempDir dir;
    std::unique_ptr<scan_test::ScanMap> map;
    States states;
    Shares shares;
    Sink sink;
};

TEST_F(Death, ASecondKillOfAMonsterOrAPlayerChangesNothing) {
    OrvelObjectClass::OrvelPlayer* p = Player(1);
    OrvelObjectClass::OrvelMob* m = Mob();
    Ops(*m).so_KilledBy(*m, p, 400, 1000, 1);
    Ops(*m).so_KilledBy(*m, p, 400, 1000, 1);
    // The second call found the monster already dead and must not share experience again.
    EXPECT_EQ(shares.calls, 1); // kill credit once
    EXPECT_EQ(m->so_GetMode(), 3);

    Ops(*p).so_KilledBy(*p, m, 100, 1000, 1);
    // Time moves on so that a second death, if it were processed, would show as 5050 + 1880 in the
    // revive tick.
    s_now += 50;
    Ops(*p).so_KilledBy(*p, m, 100, 1000, 1);
    EXPECT_EQ(sink.Of(4, 77).size(), 1u);
    // A single penalty of 50; a repeated one would change the total.
    EXPECT_EQ(death::SharedBattleStat().penalty, 50);
    EXPECT_EQ(PlayerState::Of(*p)->earliestReviveTick, 5000u + 1880u);
    // The one death counted, with its killer, on both death counters.
    EXPECT_EQ(PlayerState::Of(*p)->titles.counters[9], 1u);
    EXPECT_EQ(PlayerState::Of(*p)->titles.counters[8], 1u);
}

TEST_F(Death, ThePlayerKillRatingMovesByTheRatingsAndSaturates) {
    struct Case {
        const char* what;
        // Ratings before and after. Equal ratings are where both formulas meet: 2 × (2000/4000)² =
        // 1 − 2000/4000 = 0.5, so 500 moves.
        int64_t victim, killer, victimAfter, killerAfter;
    } const cases[] = {
        {"a low victim: 2 x (1000/4000)^2 x 1000 = 125, the floor holds", 1000, 3000, 1000, 3125},
        {"a high victim: 1 - 1000/4000 = 0.75", 3000, 1000, 2250, 1750},
        {"equals: half", 2000, 2000, 1500, 2500},
        {"a killer at the top stays there", std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::max(),
         std::numeric_limits<int64_t>::max() - 500, std::numeric_limits<int64_t>::max()},
    };
    for (const Case& c : cases) {
        BattleStatRecord victim, killer;
        victim.rating = c.victim;
        killer.rating = c.killer;
        // Changes both records. In the last row the two ratings together exceed 64 bits, so
        // neither their sum nor the killer's gain may wrap; the victim still loses 500.
        death::bs_PlayerKill(victim, killer);
        EXPECT_EQ(victim.rating, c.victimAfter) << c.what;
        EXPECT_EQ(killer.rating, c.killerAfter) << c.what;
        EXPECT_EQ(victim.deaths, 1) << c.what;
        EXPECT_EQ(killer.kills, 1) << c.what;
    }
}

TEST_F(Death, TheReviveWaitAddsTwoSecondsAMinuteAndTwo) {
    struct Case {
        uint32_t now;
        int32_t seconds;
        // Ten ticks a second: 180 seconds become 180 + 3 × 2 + 2 = 188, so 1880, and 59 hold no
        // full minute, so 61 give 610. Zero or less adds nothing, not even the fixed two seconds.
        uint32_t earliest;
    } const cases[] = {{100, 180, 100 + 1880}, {100, 59, 100 + 610}, {100, 0, 100}, {100, -5, 100}};
    for (const Case& c : cases) EXPECT_EQ(death::EarliestReviveTick(c.now, c.seconds), c.earliest) << c.seconds;

    // Without a map the wait is 180 seconds; 4/77 tells it with 50 and the offer.
    OrvelObjectClass::OrvelPlayer* p = Player(1);
    PlayerState::Of(*p)->selfRevive = 1;
    // A death without a killer is allowed and still sends the wait.
    Ops(*p).so_KilledBy(*p, nullptr, 100, 1000, 1);
    const std::vector<std::string> wait = sink.Of(4, 77);
    ASSERT_EQ(wait.size(), 1u);
    // Two header bytes, four for the seconds, one for the 50 and four for the offer. The packet
    // tells the plain 180 seconds, without the additions of the revive tick.
    ASSERT_EQ(wait[0].size(), 11u);
    EXPECT_EQ(At<uint32_t>(wait[0], 2), 180u);
    EXPECT_EQ(At<uint8_t>(wait[0], 6), 50);
    EXPECT_EQ(At<uint32_t>(wait[0], 7), 1u);
}

TEST_F(Death, TheRestBonusSurvivesWithItsTimeAndTheCountedStateWithItsCharges) {
    states.active = {345, 295};
    states.remainMs = 12345; // rounded up to whole seconds
    states.counted.startTick = 77;
    states.counted.restCount = 3;
    // Stays set to the end of the test, so the last part depends on the charges and not on a
    // failed lookup.
    states.hasCounted = true;

    OrvelObjectClass::OrvelMob* m = Mob();
    Ops(*m).so_KilledBy(*m, nullptr, 400, 1000, 1);
    // A monster gets back only state 345, with 12345 ms raised to 13000; the counted state is
    // offered as well but not copied.
    EXPECT_EQ(states.calls, (std::vector<std::string>{"erase", "set 345 1 1 13000 13000 0"}));

    states.calls.clear();
    OrvelObjectClass::OrvelPlayer* p = Player(1);
    Ops(*p).so_KilledBy(*p, m, 100, 1000, 1);
    // For a player the counted state follows the rest bonus, with its original start tick 77 and
    // its 3 charges.
    EXPECT_EQ(states.calls,
              (std::vector<std::string>{"erase", "set 345 1 1 13000 13000 0", "copy 295 1 77 3 9"}));

    // Without charges the counted state is not set again.
    states.calls.clear();
    states.counted.restCount = 0;
    states.remainMs = 0;
    states.active = {295};
    // A new player, because the first one is already dead and a second kill would do nothing.
    OrvelObjectClass::OrvelPlayer* q = Player(2);
    Ops(*q).so_KilledBy(*q, m, 100, 1000, 1);
    EXPECT_EQ(states.calls, (std::vector<std::string>{"erase"}));
}

TEST_F(Death, ANormalHitOnAHolderOfTheHealingStateHealsItByTheDamage) {
    OrvelObjectClass::OrvelPlayer* p = Player(1);
    struct Case {
        const char* what;
        std::vector<uint16_t> active;
        int32_t damage;
        int32_t hpAfter;
        // Set to 1 when the hit healed instead of hurting.
        uint8_t flag21;
        bool dead;
    } const cases[] = {
        {"201 against physical normal hits", {201}, 250, 650, 1, false},
        {"202 does not answer physical hits", {202}, 250, 150, 0, false},
        {"no state: the damage", {}, 250, 150, 0, false},
        {"damage at the HP left kills", {}, 400, 0, 0, true},
    };
    for (const Case& c : cases) {
        // A new monster for each row, since the last row kills and the others change the HP.
        OrvelObjectClass::OrvelMob* m = Mob(400);
        states.active = c.active;
        // No skill is given, which makes this a normal hit, the kind the healing state answers.
        DamageArgument hit(p, m, nullptr, nullptr, nullptr);
        // Goes through the attacker's operations. State 201 turns 400 − 250 = 150 into 400 + 250 =
        // 650, and a damage of exactly 400 leaves 0 and must kill.
        Ops(*p).smo_ApplySwingDamage(*p, *m, c.damage, &hit);
        EXPECT_EQ(m->so_GetHP(), c.hpAfter) << c.what;
        EXPECT_EQ(hit.Flag21, c.flag21) << c.what;
        EXPECT_EQ(m->so_GetMode() == 3, c.dead) << c.what;
    }
}

// A field map the monster and its killer stand on, in a kingdom quest.
struct QuestMap : FieldMap {
    // Quests answers for any handle, so the number only has to mark the map as belonging to a
    // quest.
    QuestMap() : FieldMap("KQ") { fm_SetKQHandle(3); }
};

TEST_F(Death, AKingdomQuestKillWithABadPartyLosesOnlyItsContribution) {
    Quests quests;
    script::Install(&quests);
    Drops drops;
    item::Install(&drops);
    QuestMap field;
    OrvelObjectClass::OrvelPlayer* p = Player(1);
    OrvelObjectClass::OrvelMob* m = Mob();
    // Kept so the objects can return to the map that owns them before the local field is
    // destroyed.
    FieldMapBase* own = p->so_GetFieldMap();
    // A party number beyond the accepted range, which the log line checked below reports.
    PlayerState::Of(*p)->partyNo = 4001;
    p->so_SetFieldMap(&field);
    m->so_SetFieldMap(&field);
    Ops(*m).so_KilledBy(*m, p, 400, 1000, 1);
    // The bad party stops the contribution alone; the checks that follow show the later steps of
    // the kill still ran.
    EXPECT_EQ(quests.sent, 0);
    // The kill goes on: its credit is stored and the monster drops.
    EXPECT_EQ(HitMeList::EnemyListOf(*m).el_Groups().size(), 1u);
    EXPECT_EQ(drops.drops, 1);
    EXPECT_NE(zone_test::AllLogText().find("OrvelMob::so_KilledBy : Too large party handle"), std::string::npos);

    // Without a party the killer's contribution goes.
    OrvelObjectClass::OrvelMob* other = Mob();
    other->so_SetFieldMap(&field);
    // Back to no party, so the same killer now takes the path that sends the contribution.
    PlayerState::Of(*p)->partyNo = PlayerState::kNoParty;
    Ops(*other).so_KilledBy(*other, p, 400, 1000, 1);
    EXPECT_EQ(quests.sent, 1);
    // The casts give the list one element type. All three must leave the field here, as it ends
    // with the test body while they live until TearDown.
    for (OrvelObject* o : {static_cast<OrvelObject*>(p), static_cast<OrvelObject*>(m), static_cast<OrvelObject*>(other)})
        o->so_SetFieldMap(own);
    // TearDown does not remove the item service, and drops is local to this test.
    item::Install(nullptr);
}

} // namespace
