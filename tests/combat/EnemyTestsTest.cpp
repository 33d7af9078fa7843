// The enemy, damage, heal and immortality tests of each kind on maps with
// their flags: an ordinary map, a battle map, a party-battle map and a map
// of the group-versus-group kind; and the speed change and cool-time cut.
#include <cstring>
#include <functional>

#include "TargetScene.h"
#include "player/Parameter.h"
#include "player/PlayerService.h"
#include "server/ClientSession.h"
#include "social/SocialService.h"
#include "world/OrvelMover.h"
#include "world/OrvelPet.h"
#include "world/OrvelServant.h"

namespace {

using namespace target_test;
using OrvelObjectClass::OrvelMover;
using OrvelObjectClass::OrvelServant;

// Guilds 10 and 20 are at war.
struct Wars : SocialService {
    // Answers the same whichever guild is named first. Any other pair is at peace, and so is a
    // player without a guild, whose number is 0.
    bool IsWarGuild(uint32_t a, uint32_t b) override { return (a == 10 && b == 20) || (a == 20 && b == 10); }
};

// Starts from the plain one-map record and overwrites its three battle flags, so two maps differ
// in nothing but serial, name and flags.
FieldListWriter::Field Flagged(const char* name, int serial, int battle, int partyBattle, int guildWar) {
    FieldListWriter::Field f = map_test::OneMap(name, serial);
    f.battle = battle, f.partyBattle = partyBattle, f.guildWar = guildWar;
    return f;
}

// A scene of four maps, one for each set of rules under test. The helpers build players and
// servants on them, and the tests then compare what the enemy functions answer for pairs of these
// objects.
class Sides : public TargetScene {
protected:
    Sides()
        : TargetScene({{"Field", 1}, {"Battle", 2}, {"Party", 3}, {"Group", 4}},
                      {map_test::OneMap("Field", 1), Flagged("Battle", 2, 1, 0, 0), Flagged("Party", 3, 0, 1, 0),
                       Flagged("Group", 4, 0, 0, 1)}) {}
    void SetUp() override {
        TargetScene::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so without this check the
        // lines below would go on with a half-built scene.
        if (HasFatalFailure()) return;
        // The service is a member of the fixture, so it has to be uninstalled again before the
        // fixture is destroyed; TearDown does that.
        SocialService::Install(&wars);
        // The group map's table row is of the group-versus-group kind.
        MapInfo* row = const_cast<MapInfo*>(zone.Find("Group")->fm_GetMapInfo());
        ASSERT_NE(row, nullptr);
        // Written into the row the map itself hands out, which is why the const had to be cast
        // away above. The tests on this map depend on both this kind and the flag given in the
        // constructor.
        row->raw[MapInfoWorldField::kMapKind] = 4;
    }
    void TearDown() override {
        SocialService::Install(nullptr);
        TargetScene::TearDown();
    }
    // The defaults make a player who belongs to nothing: guild 0, academy 0 and party 0xFFFF.
    // Party numbers start out as 0xFFFF and not 0, so two players left at the default do not count
    // as one party.
    OrvelPlayer* Player(const char* map, int32_t x, uint32_t guild = 0, uint16_t party = 0xFFFF,
                        uint32_t academy = 0) {
        OrvelPlayer* p = Enter(x, 500, map);
        PlayerState& s = *PlayerState::Of(*p);
        s.guildNo = guild, s.partyNo = party, s.academyNo = academy;
        p->so_SetMode(2);
        return p;
    }
    // Places the servant on the scene's first map whatever map its master is on; a test that needs
    // one elsewhere builds it by hand. The master may be null, which gives a servant without a
    // master.
    OrvelServant* Servant(int32_t x, OrvelObject* master) {
        OrvelServant* s = zone.Take<OrvelServant>(ObjectKind::Servant);
        s->so_SetMode(2);
        MapZone::Place(s, zone.First(), x, 500);
        s->so_SetHP(100);
        s->so_serv_SetMaster(master);
        // The scene's list of objects taken from the zone; it must not outlive them, so a test
        // that frees the zone early clears it too.
        taken.push_back(s);
        return s;
    }

    Wars wars;
};

TEST_F(Sides, PlayersOnEachMap) {
    // Each row describes two players, A and B, and the three answers A should get about B. In
    // these rows healing is allowed exactly where damage is not. Enemy and damage differ in one
    // row: guilds at war on the ordinary map are enemies but still cannot hurt each other. On the
    // group map a shared party protects members of different guilds, but not when those guilds are
    // at war.
    struct Case {
        const char* what;
        const char* map;
        uint32_t guildA, guildB;
        uint16_t partyA, partyB;
        uint32_t academyA, academyB;
        bool enemy, damage, heal;
    } const cases[] = {
        {"ordinary map", "Field", 0, 0, 0xFFFF, 0xFFFF, 0, 0, false, false, true},
        {"guilds at war", "Field", 10, 20, 0xFFFF, 0xFFFF, 0, 0, true, false, true},
        {"battle map", "Battle", 0, 0, 0xFFFF, 0xFFFF, 0, 0, true, true, false},
        {"party battle, no parties", "Party", 0, 0, 0xFFFF, 0xFFFF, 0, 0, true, true, false},
        {"party battle, other party", "Party", 0, 0, 1, 2, 0, 0, true, true, false},
        {"party battle, same party", "Party", 0, 0, 1, 1, 0, 0, false, false, true},
        {"group map, other guilds", "Group", 1, 2, 0xFFFF, 0xFFFF, 0, 0, true, true, false},
        {"group map, same guild", "Group", 1, 1, 0xFFFF, 0xFFFF, 0, 0, false, false, true},
        {"group map, same academy", "Group", 0, 0, 0xFFFF, 0xFFFF, 7, 7, false, false, true},
        {"group map, other guilds, same party", "Group", 1, 2, 5, 5, 0, 0, false, false, true},
        {"group map, guilds at war, same party", "Group", 10, 20, 5, 5, 0, 0, true, true, false},
        {"group map, guildless", "Group", 0, 3, 0xFFFF, 0xFFFF, 0, 0, true, true, false},
        {"group map, guildless, same party", "Group", 0, 3, 5, 5, 0, 0, false, false, true},
    };
    for (const Case& c : cases) {
        OrvelPlayer* a = Player(c.map, 500, c.guildA, c.partyA, c.academyA);
        OrvelPlayer* b = Player(c.map, 600, c.guildB, c.partyB, c.academyB);
        EXPECT_EQ(enemy::so_mobile_IsEnemy(*a, b), c.enemy) << c.what;
        EXPECT_EQ(enemy::so_mobile_ICanDamageTo(*a, b, "test"), c.damage) << c.what;
        EXPECT_EQ(enemy::smo_ICanHealTo(*a, b), c.heal) << c.what;
        // Holds even on rows where healing the other player is refused, such as the battle map.
        EXPECT_TRUE(enemy::smo_ICanHealTo(*a, a)) << c.what << ": himself";
        // Each row starts from an empty zone. The list is cleared along with it, since its
        // pointers now refer to freed objects.
        zone.FreeAll();
        taken.clear();
    }
}

// Each state is tried alone: the answer is first shown to be the opposite, then the state is held,
// then the held states are cleared for the next step.
TEST_F(Sides, StatesThatProtect) {
    OrvelPlayer* a = Player("Battle", 500);
    OrvelPlayer* b = Player("Battle", 600);
    OrvelPlayer* c = Player("Field", 500);
    OrvelPlayer* d = Player("Field", 600);
    ASSERT_TRUE(enemy::so_mobile_ICanDamageTo(*a, b, "test"));
    states.Hold(b, enemy::kNobodysEnemyFixed, 100);
    EXPECT_FALSE(enemy::so_mobile_ICanDamageTo(*a, b, "test"));
    // Without this, the next check would pass because of the target's state and say nothing about
    // the attacker's.
    states.ends.clear();
    states.Hold(a, enemy::kNobodysEnemy, 100);  // the attacker's own counts too
    EXPECT_FALSE(enemy::so_mobile_ICanDamageTo(*a, b, "test"));
    states.ends.clear();
    // 336: nobody heals the holder (the map allows healing otherwise).
    ASSERT_TRUE(enemy::smo_ICanHealTo(*c, d));
    states.Hold(d, enemy::kUnhealable, 100);
    EXPECT_FALSE(enemy::smo_ICanHealTo(*c, d));
    // 326 and the operator's flag with an operator level.
    EXPECT_FALSE(enemy::so_mobile_IsImmortal(*c));
    states.Hold(c, enemy::kPlayerImmortal, 100);
    EXPECT_TRUE(enemy::so_mobile_IsImmortal(*c));
    // Drops state 326, so that the answers below depend on the operator's flag and level alone.
    states.ends.clear();
    enemy::SetOperatorImmortal(*c, true);
    EXPECT_FALSE(enemy::so_mobile_IsImmortal(*c));  // no operator level
    PlayerState::Of(*c)->base.adminLevel = 9;
    EXPECT_TRUE(enemy::so_mobile_IsImmortal(*c));
    // The level stays at 9 here, so this shows that the level without the flag gives nothing, just
    // as the flag without the level gave nothing above.
    enemy::SetOperatorImmortal(*c, false);
    EXPECT_FALSE(enemy::so_mobile_IsImmortal(*c));
}

// The answer turns on the time the state has left, at ten ticks to the second. From 3600 s up the
// monster is nobody's enemy. From 1 s to 3599 s the question itself ends the state and the monster
// is an enemy. Below 1 s it is an enemy too, but nothing is ended.
TEST_F(Sides, AMonsterHolding291ByItsRestTime) {
    OrvelPlayer* p = Player("Field", 500);
    OrvelMob* m = Monster(600);
    struct Case {
        uint32_t ticks;
        // Whether asking should end the state, seen as one entry in the scene's list of resets.
        bool enemy, ended;
    } const cases[] = {
        {36000, false, false},  // 3600 s
        {36005, false, false},
        {35999, true, true},    // 3599 s: the state ends, the answer is true
        {10, true, true},       // 1 s
        {9, true, false},       // under a second: as if absent
    };
    for (const Case& c : cases) {
        states.ends.clear();
        // Resets are counted per row, so an entry left from the row before would spoil the count.
        states.resets.clear();
        states.Hold(m, enemy::kNobodysEnemy, c.ticks);
        EXPECT_EQ(enemy::so_mobile_IsEnemy(*p, m), c.enemy) << c.ticks;
        EXPECT_EQ(states.resets.size(), c.ended ? 1u : 0u) << c.ticks;
    }
    // A player holding it is no monster's enemy at all.
    states.ends.clear();
    ASSERT_TRUE(enemy::so_mobile_IsEnemy(*m, p));
    // The same 36000 ticks as the first row, now held by the player and asked from the monster's
    // side.
    states.Hold(p, enemy::kNobodysEnemy, 36000);
    EXPECT_FALSE(enemy::so_mobile_IsEnemy(*m, p));
    states.ends.clear();
    // Monsters have a state of their own for immortality, apart from the one tested on players.
    states.Hold(m, enemy::kMonsterImmortal, 100);
    EXPECT_TRUE(enemy::so_mobile_IsImmortal(*m));
}

// Covers three kinds of servant: one with a player as master, one with none, and one that is its
// own master. The first gives its master's answers, the second has no enemies, and the third
// follows the rule for monsters.
TEST_F(Sides, ServantsAnswerAsTheirMasters) {
    OrvelPlayer* master = Player("Field", 500, 10);
    OrvelPlayer* rival = Player("Field", 650, 20);  // guilds at war
    OrvelPlayer* friendly = Player("Field", 700);
    OrvelMob* m = Monster(600);
    OrvelServant* held = Servant(550, master);
    OrvelServant* alone = Servant(560, nullptr);
    OrvelServant* own = Servant(570, nullptr);
    own->so_serv_SetMaster(own);
    ClientSession session;  // the master is present
    master->so_ply_SetClientSession(&session);
    // The list type is spelled out because players and monsters have different pointer types, from
    // which the compiler could not deduce a common one.
    for (OrvelObject* other : std::initializer_list<OrvelObject*>{rival, friendly, m}) {
        // Compared with the master's answer and not with a fixed value, so it holds for an enemy
        // and a non-enemy alike.
        EXPECT_EQ(enemy::so_mobile_IsEnemy(*held, other), enemy::so_mobile_IsEnemy(*master, other));
        EXPECT_EQ(enemy::so_mobile_ICanDamageTo(*held, other, "test"),
                  enemy::so_mobile_ICanDamageTo(*master, other, "test"));
        EXPECT_FALSE(enemy::so_mobile_IsEnemy(*alone, other));
        EXPECT_FALSE(enemy::so_mobile_ICanDamageTo(*alone, other, "test"));
    }
    // The comparisons above would also pass if both sides said false throughout. The war between
    // guilds 10 and 20 gives one answer that must be true.
    EXPECT_TRUE(enemy::so_mobile_IsEnemy(*held, rival));
    // Asked about: the master answers for its servant.
    EXPECT_EQ(enemy::so_mobile_IsEnemy(*rival, held), enemy::so_mobile_IsEnemy(*rival, master));
    // Its own master: the monster rule (a monster's side against players).
    EXPECT_EQ(enemy::so_mobile_IsEnemy(*own, friendly), enemy::so_mobile_IsEnemy(*m, friendly));
    // The script's flag makes it decide as a monster.
    alone->so_serv_SetFlagByName("MobCanDamageTo", 1);
    EXPECT_EQ(enemy::so_mobile_ICanDamageTo(*alone, friendly, "test"),
              enemy::so_mobile_ICanDamageTo(*m, friendly, "test"));
    // The session is a local variable, while the player lives on until the scene is torn down, so
    // the pointer has to be taken back here.
    master->so_ply_SetClientSession(nullptr);
}

TEST_F(Sides, MountedFightersAreEnemiesOnlyOfMounts) {
    OrvelPlayer* rider = Player("Battle", 500);
    OrvelPlayer* other = Player("Battle", 600);
    OrvelMob* m = Monster(550, 500, "Battle");
    // Both must count the rider as an enemy while he is on foot; otherwise the refusals after
    // mounting would prove nothing.
    ASSERT_TRUE(enemy::so_mobile_IsEnemy(*other, rider));
    ASSERT_TRUE(enemy::so_mobile_IsEnemy(*m, rider));
    OrvelMover* mount = zone.Take<OrvelMover>(ObjectKind::Mover);
    mount->so_SetMode(2);
    MapZone::Place(mount, zone.Find("Battle"), 650, 500);
    taken.push_back(mount);
    rider->sp_SetMover(mount);
    EXPECT_TRUE(enemy::so_IsOnMover(rider));
    EXPECT_FALSE(enemy::so_mobile_IsEnemy(*other, rider));
    EXPECT_FALSE(enemy::so_mobile_IsEnemy(*m, rider));
    EXPECT_FALSE(enemy::so_mobile_ICanDamageTo(*other, rider, "test"));
    // The mount answers the other way round from those on foot: its own rider is an enemy to it,
    // the player on foot is not.
    EXPECT_TRUE(enemy::so_mobile_IsEnemy(*mount, rider));
    EXPECT_FALSE(enemy::so_mobile_IsEnemy(*mount, other));
    rider->sp_SetMover(nullptr);
}

TEST_F(Sides, HealingMonsters) {
    OrvelPlayer* p = Player("Field", 500);
    OrvelMob* m = Monster(600);
    MonsterData(*m, 16);  // anyone may heal it
    EXPECT_TRUE(enemy::smo_ICanHealTo(*p, m));
    // Without the mark: healing follows the damage test and the sides.
    MonsterData(*m, 5);
    // With the mark gone, healing needs both conditions: the player may not damage the monster,
    // and the two are on the same side.
    EXPECT_EQ(enemy::smo_ICanHealTo(*p, m), !enemy::so_mobile_ICanDamageTo(*p, m, "test") && p->so_IsSameSide(m));
}

// A speed change is announced when a walk is under way and its speed differs from the one last
// told. The test goes through an unchanged speed, a changed one asked about twice, a finished walk
// and a stopped one.
TEST_F(Sides, AWalkAtAChangedSpeedIsToldOnce) {
    OrvelPlayer* p = Player("Field", 500);
    OrvelMob* m = Monster(600);
    const LocationRecord to{900, 500};
    // The first value is the walking speed. Raising it from 40 to 60 below is what gets announced,
    // while the second stays at 80.
    m->sm_SetSpeedOverrides(40, 80);
    m->so_MoveStartFacing(&to, 40, 1, false);
    // Empties what the player has been sent so far, so that the start of the walk is not counted
    // as an announcement.
    Sent(*p);
    enemy::so_mobile_SpeedChange(*m);  // unchanged
    EXPECT_TRUE(Sent(*p).empty());
    m->sm_SetSpeedOverrides(60, 80);
    enemy::so_mobile_SpeedChange(*m);
    // The first call has already told the speed of 60, so this one must add no second frame.
    enemy::so_mobile_SpeedChange(*m);
    const std::vector<std::string> frames = Sent(*p);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Word(frames[0]), Command(8, 24));
    // The announcement as read here: the mover's handle at byte 2, the target's x at byte 12 and
    // the new speed at byte 20.
    EXPECT_EQ(frames[0].size(), 24u);
    EXPECT_EQ(Word(frames[0], 2), m->so_OwnHandle());
    EXPECT_EQ(Int(frames[0], 12), 900);
    EXPECT_EQ(Word(frames[0], 20), 60);
    EXPECT_EQ(Word(frames[0], 22) & 1, 0);
    EXPECT_EQ(m->smo_LastMovePacket().command, 24);
    // A walk that reached its end keeps its mode with no speed until the next
    // routine clears it: nothing is under way to announce.
    m->smo_MoveManager().mm_FinishReset();
    // Makes sure the mode still says walking, so the silence that follows comes from the missing
    // speed and not from the mode.
    ASSERT_EQ(m->smo_MoveManager().mm_GetMode(), 1);
    enemy::so_mobile_SpeedChange(*m);
    EXPECT_TRUE(Sent(*p).empty());
    m->so_StopMoving();
    // The speeds do change here, so the silence can only come from the monster no longer moving.
    m->sm_SetSpeedOverrides(70, 90);
    enemy::so_mobile_SpeedChange(*m);  // neither walking nor running
    EXPECT_TRUE(Sent(*p).empty());
}

// A player's speeds are read again only when something they follow may have
// changed; each such write is seen by the next check of a walk under way.
TEST_F(Sides, APlayersWalkAtAChangedSpeedIsToldWhicheverWriteChangedIt) {
    struct Case {
        const char* what;
        std::function<void(OrvelPlayer&)> change;
    };
    // Writing the base value is not enough: the totals have to be made again before the speed can
    // follow it.
    auto speedBase = [](OrvelPlayer& w, int32_t v) {
        Parameter::Container& c = PlayerState::Of(w)->parameters.container;
        c.cluster[Parameter::Base][Parameter::MoveSpeedRate] = v;
        c.c_MakeTotal();
    };
    const std::vector<Case> cases = {
        {"the parameters totalled again", [&](OrvelPlayer& w) { speedBase(w, 90); }},
        {"the speed factor", [](OrvelPlayer& w) { player::ObjectOps::Of(w).sp_SetEditSpeed(w, 1500); }},
        {"the state assigned whole",
         [&](OrvelPlayer& w) {
             // Replaces the whole state through a copy, so the new factor arrives by assignment
             // and not through a setter.
             PlayerState copy = *PlayerState::Of(w);
             copy.editSpeed = 2000;
             *PlayerState::Of(w) = copy;
         }},
    };
    OrvelPlayer* watcher = Player("Field", 500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new walker for each case, close enough for the watcher to be told. Earlier walkers
        // stay on the map but are not asked again.
        OrvelPlayer* w = Player("Field", 520);
        w->so_SetMode(1);
        speedBase(*w, 60);
        const uint16_t walk = w->so_GetWalkSpeed();
        ASSERT_GT(walk, 0);
        const LocationRecord to{900, 500};
        w->so_MoveStartFacing(&to, walk, 1, false);
        // Lets any difference between the start and the current speed be told now; the next check
        // must then be silent.
        enemy::so_mobile_SpeedChange(*w);
        Sent(*watcher);
        enemy::so_mobile_SpeedChange(*w);
        EXPECT_TRUE(Sent(*watcher).empty());
        c.change(*w);
        // If the write had left the speed as it was, there would be nothing to announce and the
        // case would test nothing.
        ASSERT_NE(w->so_GetWalkSpeed(), walk);
        // Discards whatever the change itself may have sent, leaving just the frame from the
        // check.
        Sent(*watcher);
        enemy::so_mobile_SpeedChange(*w);
        const std::vector<std::string> frames = Sent(*watcher);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(Word(frames[0]), Command(8, 24));
        EXPECT_EQ(Word(frames[0], 20), w->so_GetWalkSpeed());
    }
}

// The bit allows one cut and is used up by it, so of the first three calls only the one right
// after setting it counts.
TEST_F(Sides, TheCoolTimeCutRunsOnlyWithItsBit) {
    OrvelPlayer* p = Player("Field", 500);
    enemy::sp_ChineCastCut(*p);
    EXPECT_EQ(states.coolTimeCuts, 0);
    enemy::SetCoolTimeTakeover(*p);
    enemy::sp_ChineCastCut(*p);
    enemy::sp_ChineCastCut(*p);  // the bit was cleared
    EXPECT_EQ(states.coolTimeCuts, 1);
    enemy::sp_ChineCastCutNow(*p);
    // This pair of calls adds exactly one cut, taking the count from 1 to 2.
    enemy::sp_ChineCastCut(*p);
    EXPECT_EQ(states.coolTimeCuts, 2);
}

// Asks whether a player's attack may begin on a target. For a servant with a master the answer
// follows what the attacker may do to that master. A servant without one may be attacked, although
// it has no enemies itself.
TEST_F(Sides, WhatAPlayersAttackMayStartOn) {
    OrvelPlayer* master = Player("Field", 500);
    OrvelPlayer* rival = Player("Field", 650);
    OrvelPlayer* friendly = Player("Field", 700);
    // On the battle map every player may hit every other.
    OrvelPlayer* fighter = Player("Battle", 500);
    OrvelPlayer* foe = Player("Battle", 600);
    OrvelMob* wild = Monster(600);
    wild->sm_SetSideTypeOverride(0);  // side 1
    OrvelMob* tame = Monster(610);
    tame->sm_SetSideTypeOverride(1);  // the players' side 2
    OrvelServant* held = Servant(550, master);
    OrvelServant* alone = Servant(560, nullptr);
    // Built by hand because the helper places servants on the first map, and this one has to stand
    // beside its master on the battle map.
    OrvelServant* fighters = zone.Take<OrvelServant>(ObjectKind::Servant);
    ASSERT_NE(fighters, nullptr);
    fighters->so_SetMode(2);
    MapZone::Place(fighters, zone.Find("Battle"), 550, 500);
    fighters->so_SetHP(100);
    fighters->so_serv_SetMaster(fighter);
    taken.push_back(fighters);
    OrvelObjectClass::OrvelPet* pet = zone.Take<OrvelObjectClass::OrvelPet>(ObjectKind::Pet);
    ASSERT_NE(pet, nullptr);
    pet->so_SetMode(2);
    MapZone::Place(pet, zone.First(), 580, 500);
    taken.push_back(pet);
    ClientSession session, fighterSession;  // the masters are present
    master->so_ply_SetClientSession(&session);
    fighter->so_ply_SetClientSession(&fighterSession);
    struct Case {
        const char* what;
        OrvelObject* target;
        OrvelPlayer* attacker;
        bool allowed;
    };
    const Case cases[] = {
        {"a monster of another side", wild, friendly, true},
        {"a monster of the players' side", tame, friendly, false},
        {"a pet", pet, friendly, false},
        {"a servant without a master", alone, friendly, true},
        {"a servant whose master the attacker may hit", fighters, foe, true},
        {"a servant whose master the attacker may not hit", held, rival, false},
        {"a player", rival, friendly, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enemy::so_mob_CanBeAttackedByPlayer(*c.target, c.attacker), c.allowed) << c.what;
    // Both sessions are local, so the players must let go of them before the test body ends.
    master->so_ply_SetClientSession(nullptr);
    fighter->so_ply_SetClientSession(nullptr);
}

} // namespace
