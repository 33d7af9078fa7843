// The cast checks on the target's states, a revive offer and the partner
// summon; the fear abort; the ends of production and item-use casts; the
// set-item ring.
#include "combat/Death.h"
#include "combat/NormalAttack.h"
#include "item/ItemService.h"
#include "itemfeature/ItemFeatureService.h"
#include "mob/MobService.h"
#include "SkillCastScene.h"
#include "combat/skill/MoverSkillList.h"
#include "mob/MobTableRows.h"
#include "world/OrvelMover.h"

namespace cast_test {
namespace {

// The state check answers as told and remembers what it was asked.
struct StateCheck : skill_test::Dictionary {
    bool canHold = true;
    // Keeps the latest question only, so a test has to look at it before another cast overwrites
    // it.
    abstate::SkillAbstateCheck asked;
    bool sp_AbstateCheck(const abstate::SkillAbstateCheck& skill, OrvelObject&) override {
        asked = skill;
        return canHold;
    }
};

// What the ends of production and item-use casts hand to the items.
struct ItemEnds : item::ObjectOps {};
// Records the hand-over instead of carrying it out, so a test can tell from the list that grew
// which way a cast ended.
struct ItemUseEnds : itemfeature::ObjectOps {
    std::vector<uint16_t> produced;
    void smo_ply_ItemProduce(OrvelObject&, uint16_t skillId) override { produced.push_back(skillId); }
    // The pointer is kept for its address and is not read through. Both byte arguments are packed
    // into one number without loss, so 3 and 4 become 772.
    std::vector<std::pair<const void*, int>> used;
    void smo_ply_ItemUse(OrvelObject&, const void* use, uint8_t a, uint8_t b) override {
        used.push_back({use, a * 256 + b});
    }
};

// Packs an event's code and its first argument into one number: event 2 with skill 100 logs
// 200100. Skill ids are 16 bits wide, at most 65535, so they cannot spill into the code's digits.
struct Events : normal_attack::Observer {
    explicit Events(std::vector<int32_t>* log) : log(log) {}
    uint32_t Offer(OrvelObject&, int32_t code, int32_t a, int32_t) override {
        log->push_back(code * 100000 + a);
        return 0;
    }
    // Owned by the test; the observer only appends through it.
    std::vector<int32_t>* log;
};

class CastChecks : public CastScene {
protected:
    // The base SetUp installs the plain dictionary, so this check has to go in afterwards or it
    // would be replaced. The scene's TearDown uninstalls whichever is set.
    void SetUp() override {
        CastScene::SetUp();
        abstate::Install(&check);
    }
    // The special skills (9001-9006) as given, the partner summon among them.
    void LoadWithSpecials(std::vector<Skill> skills, const Skill& summon) {
        // The names are taken in id order and the loop stops one short, because the last one
        // belongs to the summon row the test passes in.
        for (int k = 0; k < SkillDataBox::kSpecialSkills - 1; ++k)
            skills.emplace_back(uint16_t(9001 + k), SkillDataBox::kSpecialSkillNames[k]);
        skills.push_back(summon);
        skill_test::Tables t;
        t.skills = skills;
        // The list already carries the special rows, so the fixture must not add its own.
        t.specials = false;
        t.Write();
        ASSERT_EQ(g_SkillDataBox.sdb_TryLoad(), nullptr);
    }
    StateCheck check;
};

TEST_F(CastChecks, TheTargetDecidesRefusalsInTheirOrder) {
    Skill revive = Bolt(101, 300);
    revive.Special(0, 12, 1);
    Skill buff = Bolt(102, 300);
    buff.State(0, "StaBuff");
    buff.engagement = 2;
    Skill summon(9006, SkillDataBox::kSpecialSkillNames[SkillDataBox::kSpecialSkills - 1]);
    summon.Col<int32_t>(I::kTargetType, 5).Col<int32_t>(I::kTargetCount, 1).Col<uint8_t>(I::kInstant, 1);
    LoadWithSpecials({revive, buff}, summon);
    OrvelPlayer* a = Caster(500, {101, 102, 9006});
    OrvelPlayer* b = Enter(600);
    // Offer and canHold are the two answers the target gives. The fourth row sets both against the
    // cast and expects the offer's code.
    struct Case {
        const char* what;
        uint16_t skill;
        bool offer, canHold;
        uint16_t code;  // 0: the cast starts
    } const cases[] = {
        {"a revive at a pending offer", 101, true, true, skillcast::kReviveOffer},
        {"a revive without an offer", 101, false, true, 0},
        {"no state can take hold", 102, false, false, skillcast::kNoState},
        {"the offer is asked before the states", 101, true, false, skillcast::kReviveOffer},
        {"the map forbids the partner summon", 9006, false, true, skillcast::kNoSummon},
    };
    for (const Case& c : cases) {
        skillcast::sp_SetReviveOffer(*b, c.offer);
        check.canHold = c.canHold;
        Drain();
        ObjectCast(*a, c.skill, b->so_OwnHandle());
        // A running cast counts as 0; the stored error is read only when no cast began.
        const uint16_t started = skillcast::CastEnd(*a) != 0 ? 0 : skillcast::CastError(*a);
        EXPECT_EQ(started, c.code) << c.what;
        // Of the skills here only 102 was given a state, so only its question is worth reading.
        if (c.skill == 102) {
            EXPECT_EQ(check.asked.index[0], 5u) << "the skill's states are asked about";
            EXPECT_EQ(check.asked.engagement, 2u);
        }
        // Dropping the cast and reporting the error keep either from carrying over into the next
        // case.
        skillcast::smo_DropCast(*a);
        skillcast::sp_ReportCastError(*a);
    }
    // The loop compares codes only. The summon is asked for once more to look at the frames, where
    // 6/29 must reach the caster.
    ObjectCast(*a, 9006, b->so_OwnHandle());
    const std::vector<std::string> sent = Sent(*a);
    EXPECT_TRUE(Has(sent, 6, 29)) << "the player hears why the summon may not go";
}

TEST_F(CastChecks, APartnerSummonsCastEndAsksTheRingAndBlastsAtTheCaster) {
    Skill summon(9006, SkillDataBox::kSpecialSkillNames[SkillDataBox::kSpecialSkills - 1]);
    summon.Col<int32_t>(I::kTargetType, 5).Col<int32_t>(I::kTargetCount, 1).Col<uint8_t>(I::kInstant, 1);
    LoadWithSpecials({}, summon);
    OrvelPlayer* a = Caster(500, {9006});
    // Static, so that the lambda can reach it without a capture. It outlives the test body and is
    // therefore cleared before use.
    static std::vector<OrvelPlayer*> asked;
    asked.clear();
    skillblast::g_RequestPartnerSummon = [](OrvelPlayer& p) { asked.push_back(&p); };
    // The cast is started directly with the caster as its own target, because a request would meet
    // the map's ban that the test above runs into.
    skillcast::smo_SkillBash_Casting(*a, g_SkillDataBox.sdb_FindSkill(9006), a, nullptr, -1);
    ASSERT_NE(skillcast::CastEnd(*a), 0u);
    // Drops the frames of the cast's start, so the 9/87 found below belongs to its end.
    Drain();
    skillcast::smo_CastRoutine(*a);
    // The hook is global and must not stay set for later tests.
    skillblast::g_RequestPartnerSummon = nullptr;
    EXPECT_EQ(skillcast::CastEnd(*a), 0u);
    EXPECT_EQ(asked, std::vector<OrvelPlayer*>{a});
    EXPECT_TRUE(Has(Sent(*a), 9, 87));
    // The blast list's routine is not run here, so the blast is still waiting and can be counted.
    EXPECT_EQ(skillblast::g_SkillBlastContainer.sbec_CountOf(a->so_OwnHandle()), 1u) << "the blast at the caster";
}

TEST_F(CastChecks, FearAbortsARunningCastAndReports4044Once) {
    // Five seconds of cast time keep both casts running when fear comes. No cast routine is called
    // either, so only fear can end them.
    Load({Bolt(100, 300, 5000), Bolt(29203, 300, 5000)});
    OrvelPlayer* a = Caster(500, {100, 29203});
    OrvelPlayer* b = Enter(600);
    combat::ObjectOps& ops = combat::ObjectOps::Of(*a);
    for (const uint16_t skill : {uint16_t(100), uint16_t(29203)}) {
        ObjectCast(*a, skill, b->so_OwnHandle());
        ASSERT_NE(skillcast::CastEnd(*a), 0u);
        Drain();
        a->smo_SetFear(true);
        // The second call finds the cast already gone and must not add another refusal. The
        // comparison below is with a list of exactly one code, so a repeat would fail it.
        ops.sp_FearStop(*a);
        ops.sp_FearStop(*a);
        skillcast::sp_ReportCastError(*a);
        // Fear is lifted before the checks, so the next pass can start its cast.
        a->smo_SetFear(false);
        const std::vector<std::string> sent = Sent(*a);
        if (skill == 100) {
            EXPECT_EQ(skillcast::CastEnd(*a), 0u);
            EXPECT_TRUE(Has(sent, 9, 56));
            EXPECT_EQ(Refusals(sent), std::vector<uint16_t>{skillcast::kFeared});
        } else {
            EXPECT_NE(skillcast::CastEnd(*a), 0u) << "fear spares this skill";
            EXPECT_TRUE(Refusals(sent).empty());
        }
    }
}

TEST_F(CastChecks, ProductionAndItemUseCastsEndInTheirOwnWays) {
    ItemEnds items;
    ItemUseEnds uses;
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &items);
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, &uses);
    Skill recipe = Bolt(100, 300, 0);
    recipe.Col<uint32_t>(I::kCoolTime, 4000);
    Load({recipe});
    OrvelPlayer* a = Caster(500, {100});
    OrvelPlayer* b = Enter(600);
    std::vector<int32_t> events;
    normal_attack::registerObsersver(*a, std::make_unique<Events>(&events));
    // A reference into the player's own state, through which the test marks a cast while it is
    // running.
    skillcast::CastState& s = CombatObjectState::Of(*a).cast;
    const int64_t skills = death::so_GetBattleStat(*a).skills;

    ObjectCast(*a, 100, b->so_OwnHandle());
    // Even with a cast time of 0 the request only starts the cast; the end comes with
    // smo_CastRoutine. The mark has to be set between the two, and it sends the end to the items
    // instead of to a blast.
    s.record.production = 1;
    skillcast::smo_CastRoutine(*a);
    EXPECT_EQ(uses.produced, std::vector<uint16_t>{100});
    EXPECT_EQ(events, std::vector<int32_t>{200100}) << "event 2 with the skill";
    EXPECT_EQ(skillcast::CastEnd(*a), 0u);
    EXPECT_FALSE(CharacterSkillStore::OfPlayer(*a).skills.csl_CoolTimeCheck(100)) << "the row's cool time";

    // Ends the 4000 ms the first cast left behind; otherwise the next request would be refused for
    // cool time.
    CharacterSkillStore::OfPlayer(*a).skills.csl_SetCoolTime(100, 0, 0, 0, 0);
    ObjectCast(*a, 100, b->so_OwnHandle());
    ASSERT_NE(skillcast::CastEnd(*a), 0u);
    static const int use = 0;
    // Any distinct address will do, as it is only compared later with what was handed over.
    s.record.itemUse = &use;
    s.record.itemArgs[0] = 3, s.record.itemArgs[1] = 4;
    // Takes the place of the row's 4000 ms. With 0 the skill is ready again at once, which is why
    // the third cast needs no reset.
    s.record.itemCoolTime = 0;
    skillcast::smo_CastRoutine(*a);
    ASSERT_EQ(uses.used.size(), 1u);
    EXPECT_EQ(uses.used[0], (std::pair<const void*, int>{&use, 3 * 256 + 4}));
    EXPECT_EQ(s.setItemSlot, 0xFFFF) << "the set-item slot is let go";
    EXPECT_TRUE(CharacterSkillStore::OfPlayer(*a).skills.csl_CoolTimeCheck(100)) << "the item's cool time, 0";
    EXPECT_EQ(death::so_GetBattleStat(*a).skills, skills) << "neither counts as a blasted skill";

    // An unmarked cast of the same skill ends as a blast and is counted. This shows that the marks
    // of the two casts before do not carry over.
    ObjectCast(*a, 100, b->so_OwnHandle());
    skillcast::smo_CastRoutine(*a);
    EXPECT_EQ(death::so_GetBattleStat(*a).skills, skills + 1);
    // The tables point at locals of this test and have to be emptied before those go.
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
    ObjectOpsTable<itemfeature::ObjectOps>::Install(ObjectKind::Player, nullptr);
}

TEST_F(CastChecks, ASetItemSlotServesItsOwnerUntilTheRingComesRound) {
    Load({Bolt(100, 300)});
    OrvelPlayer* a = Caster(500, {100});
    OrvelPlayer* b = Enter(600);
    // The slot number is also kept in the player's cast state. The second call finds it there and
    // returns it instead of taking the next slot.
    const uint16_t slot = skillcast::smo_ply_SetItemEffect(*a, 100);
    EXPECT_EQ(skillcast::smo_ply_SetItemEffect(*a, 100), slot) << "a held slot is kept";
    ASSERT_NE(skillcast::SetItemEffectOf(slot, *a), nullptr);
    EXPECT_EQ(skillcast::SetItemEffectOf(slot, *a)->rate[0], 1000);
    // The lookup compares the owner too, so a number alone does not open a slot.
    EXPECT_EQ(skillcast::SetItemEffectOf(slot, *b), nullptr) << "not another's";
    for (int i = 0; i < 128; ++i) {
        // 0xFFFF means no slot. Without this B would keep its first slot and the ring would not
        // advance; with it, 128 turns go far enough round to reach A's slot.
        CombatObjectState::Of(*b).cast.setItemSlot = 0xFFFF;
        skillcast::smo_ply_SetItemEffect(*b, 100);
    }
    EXPECT_EQ(skillcast::SetItemEffectOf(slot, *a), nullptr) << "overwritten by the ring";
    // A still carries its old number, but that slot is now B's, so A is given a new one.
    EXPECT_NE(skillcast::smo_ply_SetItemEffect(*a, 100), 0xFFFF);
    EXPECT_NE(skillcast::SetItemEffectOf(CombatObjectState::Of(*a).cast.setItemSlot, *a), nullptr);
}

// A mount's skill list: which skills are ready.
struct MountSkills : mob::ObjectOps {
    bool ready = true;
    bool msl_CoolTimeCheck(const OrvelObject&, uint16_t) override { return ready; }
};

TEST_F(CastChecks, AMountCastsForItsRiderAndTellsItsRefusalsAtOnce) {
    MountSkills skills;
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, &skills);
    Load({Bolt(100, 300, 2000)});
    OrvelMob* mount = Monster(500);
    OrvelPlayer* rider = Enter(500);
    OrvelPlayer* b = Enter(600);
    Drain();
    skillcast::so_smv_SkillBash_Object(*mount, 100, b->so_OwnHandle(), nullptr);
    EXPECT_EQ(skillcast::CastEnd(*mount), 0u) << "no rider, no cast";

    // Range 300 is measured from the mount at 500: the point at 1400 is 900 away and refused, the
    // one at 650 is 150 away and allowed. The 2000 ms of cast time keep a started cast visible to
    // CastEnd.
    struct Case {
        const char* what;
        bool ready, barred, field;
        int32_t x;
        uint16_t code;  // 0: the mount casts
    } const cases[] = {
        {"the mount's cool time runs", false, false, false, 0, skillcast::kCoolTime},
        {"a target holding 499", true, true, false, 0, skillcast::kMountEnemy},
        {"a point out of reach", true, false, true, 1400, skillcast::kRange},
        {"at an object", true, false, false, 0, 0},
        {"at a point", true, false, true, 650, 0},
    };
    for (const Case& c : cases) {
        skills.ready = c.ready;
        // The state is laid on B for this case alone. Clearing castStates.ends below takes it off
        // again, or the later cast at B would be refused for it too.
        if (c.barred) castStates.Hold(b, skillcast::kBarred, 100);
        if (c.field)
            skillcast::so_smv_SkillBash_Field(*mount, 100, c.x, 500, rider);
        else
            skillcast::so_smv_SkillBash_Object(*mount, 100, b->so_OwnHandle(), rider);
        // Nothing calls sp_ReportCastError here: the refusal has to reach the rider within the
        // request itself.
        const std::vector<uint16_t> told = Refusals(Sent(*rider));
        EXPECT_EQ(told, c.code ? std::vector<uint16_t>{c.code} : std::vector<uint16_t>{}) << c.what;
        EXPECT_EQ(skillcast::CastEnd(*mount) != 0, c.code == 0) << c.what;
        skillcast::smo_DropCast(*mount);
        castStates.ends.clear();
        Drain();
    }
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mob, nullptr);
}

// A mover's real skill list behind the mover operations.
struct MountList : mob::ObjectOps {
    MoverSkillList list;
    bool msl_CoolTimeCheck(const OrvelObject&, uint16_t skill) override { return list.msl_CoolTimeCheck(skill); }
    // Passes the cool time on to the same list that the check reads. Without it a second cast
    // would find the skill ready.
    void msl_SetCoolTime(OrvelObject&, int32_t a, int32_t b, int32_t c, int32_t d) override {
        list.msl_SetCoolTime(uint16_t(a), uint32_t(b), c, uint32_t(d));
    }
};

TEST_F(CastChecks, ARidersCastRequestsAreItsMountsAndItsCoolTimeIsTheMounts) {
    MountList mountOps;
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, &mountOps);
    Skill ram = Bolt(100, 300, 0, 0);
    ram.Col<uint32_t>(I::kCoolTime, 3000);
    Load({ram, Bolt(101, 300, 0, 0)});
    MoverUseSkill row{};
    // Seven letters are copied without a terminator; the zeroed row supplies it.
    std::memcpy(row.raw + MoverSkillList::kSkillName, "Bolt100", 7);
    // Only Bolt100 goes into the mount's list. Skill 101 stays out for the first case below.
    mountOps.list.msl_Store({&row});

    OrvelObjectClass::OrvelMover* mount = zone.Take<OrvelObjectClass::OrvelMover>(ObjectKind::Mover);
    ASSERT_NE(mount, nullptr);
    mount->so_SetMode(1);
    MapZone::Place(mount, zone.Find("Field"), 500, 500);
    taken.push_back(mount);
    // The rider knows the skill itself too: while riding, the mount answers.
    OrvelPlayer* rider = Caster(500, {100, 101});
    OrvelPlayer* b = Enter(600);
    // Riding takes both the mode and the mover. The end of this test shows that mode 6 alone
    // leaves the request with the rider.
    rider->so_SetMode(6);
    rider->sp_SetMover(mount);
    Drain();

    // The order matters: the second row casts and starts the 3000 ms that refuse the last two. The
    // first row gets the same code for another reason, as the list's check answers false for a
    // skill it does not hold.
    struct Case {
        const char* what;
        bool field;
        uint16_t skill;
        uint16_t code;  // 0: the mount casts
    } const cases[] = {
        {"a skill the mount has not learned", false, 101, skillcast::kCoolTime},
        {"at an object", false, 100, 0},
        {"again within the mount's cool time", false, 100, skillcast::kCoolTime},
        {"at a point within the cool time", true, 100, skillcast::kCoolTime},
    };
    for (const Case& c : cases) {
        if (c.field)
            PointCast(*rider, c.skill, 600, 500);
        else
            ObjectCast(*rider, c.skill, b->so_OwnHandle());
        EXPECT_EQ(Refusals(Sent(*rider)), c.code ? std::vector<uint16_t>{c.code} : std::vector<uint16_t>{}) << c.what;
        EXPECT_EQ(skillcast::CastEnd(*rider), 0u) << c.what;
        EXPECT_EQ(CombatObjectState::Of(*rider).cast.errorWord, 0) << c.what << ": nothing left to report later";
        if (c.code == 0) {
            ASSERT_NE(skillcast::CastEnd(*mount), 0u) << c.what;
            // The cast is ended before the next request, so the refusal that follows comes from
            // the cool time and not from a cast still running.
            skillcast::smo_CastRoutine(*mount);  // no cast time: it ends at once
            EXPECT_EQ(skillcast::CastEnd(*mount), 0u) << c.what;
        }
    }
    ASSERT_EQ(mountOps.list.msl_Entries().size(), 1u);
    EXPECT_GT(mountOps.list.msl_Entries()[0].coolEnd, ServerTick::Now()) << "the mount's list holds the cool time";
    // The rider has learned skill 100 as well, so a cool time charged to the wrong one would show
    // here.
    EXPECT_TRUE(CharacterSkillStore::OfPlayer(*rider).skills.csl_CoolTimeCheck(100)) << "not the rider's";

    // Off the mount the same request is the rider's own again (mode 6 without
    // a mount refuses as any cast outside mode 2).
    rider->sp_SetMover(nullptr);
    ObjectCast(*rider, 100, b->so_OwnHandle());
    // The rider's own refusal is only stored by the request, so it has to be reported before a
    // frame can be read.
    skillcast::sp_ReportCastError(*rider);
    EXPECT_EQ(Refusals(Sent(*rider)), std::vector<uint16_t>{skillcast::kNotMode2});
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Mover, nullptr);
}

} // namespace
} // namespace cast_test
