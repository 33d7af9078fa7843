// The cast requests, the cast start and the cast end step.
#include "SkillCastScene.h"
#include "server/ClientSession.h"
#include "world/ObjectRoutines.h"

namespace cast_test {
namespace {

class SkillCast : public CastScene {};

// A refused request only stores its code on the player. sp_ReportCastError later sends the stored
// code and clears it, so within a tick the newest code wins.
TEST_F(SkillCast, TwoRefusalsInOneTickReportTheLastCodeOnce) {
    Load({Bolt(100, 50)});
    OrvelPlayer* a = Caster(500, {100});
    OrvelPlayer* b = Enter(900);  // 400 away: out of reach
    Drain();
    ObjectCast(*a, 100, 25137);  // no object: 4036
    EXPECT_EQ(skillcast::CastError(*a), skillcast::kBusy);
    // This request replaces the stored kBusy with kRange. If the codes were queued instead, the
    // list below would hold two entries.
    ObjectCast(*a, 100, b->so_OwnHandle());
    skillcast::sp_ReportCastError(*a);
    // The first report has already used up the code, so this one must add nothing to the single
    // entry expected below.
    skillcast::sp_ReportCastError(*a);
    EXPECT_EQ(Refusals(Sent(*a)), std::vector<uint16_t>{skillcast::kRange});
}

// The player's receive step tells a refusal in the round after the request
// left it, once; the rounds between tell nothing.
TEST_F(SkillCast, TheReceiveStepTellsTheRefusalOnceInTheNextRound) {
    // Keeps every written byte in memory, so the test can search the raw stream that the receive
    // step produces.
    struct Written : ClientSession {
        int zbs_Write(const void* data, uint32_t length) override {
            bytes.append(static_cast<const char*>(data), length);
            return 1;
        }
        std::string bytes;
    } session;
    Load({Bolt(100, 50)});
    OrvelPlayer* a = Caster(500, {100});
    OrvelPlayer* b = Enter(900);
    Drain();
    session.zbs_SetState(ZoneBaseSession::kConnected);
    a->so_ply_SetClientSession(&session);
    // The session is a local object, so the player must stop pointing at it before it goes. Locals
    // are destroyed in reverse order, and this guard is declared after the session, so it runs
    // first, even when the test leaves early.
    struct Restore {
        OrvelPlayer* p;
        ~Restore() { p->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession); }
    } restore{a};
    const uint16_t word = Command(9, 52);
    // The refusal as it stands on the wire: a length byte of 4, then the command word and the
    // code, two bytes each with the low byte first.
    const std::string refusal{char(4), char(word & 0xFF), char(word >> 8), char(skillcast::kRange & 0xFF),
                              char(skillcast::kRange >> 8)};
    // Counts matches in the whole stream instead of splitting it into frames, so other packets
    // written in the same rounds do not disturb the result.
    auto told = [&] {
        size_t n = 0;
        for (size_t at = session.bytes.find(refusal); at != std::string::npos; at = session.bytes.find(refusal, at + 1)) ++n;
        return n;
    };
    // Three rounds without a request give the baseline: no refusal may appear before one has been
    // caused.
    for (int round = 0; round < 3; ++round) PlayerRoutine_Parse(*a, 0);
    EXPECT_EQ(told(), 0u);
    ObjectCast(*a, 100, b->so_OwnHandle());
    // Running three rounds instead of one also shows that the later rounds do not repeat the
    // refusal.
    for (int round = 0; round < 3; ++round) PlayerRoutine_Parse(*a, 0);
    EXPECT_EQ(told(), 1u);
}

TEST_F(SkillCast, ReachIsTheTargetRadiusAndTheSkillReachWithinSight) {
    // Range 50 gives a reach of 100 (r = 150, limit 187); range 300 a reach
    // of 350 (r = 400, limit 460); range 1000 reaches past the sight of 700.
    Load({Bolt(100, 50), Bolt(101, 300), Bolt(102, 1000)});
    EXPECT_EQ(g_SkillDataBox.sdb_FindSkill(100)->ReachRange, 100);
    // The limit comes back squared and is inclusive: a distance of 187 passes (34969), while 188
    // (35344) is over it.
    EXPECT_EQ(skillcast::ReachLimitSquared(150), 187u * 187u);
    EXPECT_EQ(skillcast::ReachLimitSquared(400), 460u * 460u);
    struct Case {
        uint16_t skill;
        int32_t distance;
        uint16_t code;  // 0: the cast starts
    };
    // The first two skills are tried exactly at their limit and one unit past it. Skill 102 would
    // reach both of its distances by range alone, so the refusal at 800 comes from the sight of
    // 700, which 690 still respects.
    const Case cases[] = {{100, 187, 0}, {100, 188, skillcast::kRange}, {101, 460, 0},
                          {101, 461, skillcast::kRange}, {102, 690, 0}, {102, 800, skillcast::kRange}};
    for (const Case& c : cases) {
        OrvelPlayer* a = Caster(200, {c.skill});
        OrvelPlayer* b = Enter(200 + c.distance);
        Drain();
        ObjectCast(*a, c.skill, b->so_OwnHandle());
        skillcast::sp_ReportCastError(*a);
        const std::vector<std::string> frames = Sent(*a);
        if (c.code == 0) {
            EXPECT_TRUE(Refusals(frames).empty()) << c.skill << " at " << c.distance;
            EXPECT_NE(skillcast::smo_CastingSkill(*a), 0xFFFF);
        } else {
            EXPECT_EQ(Refusals(frames), std::vector<uint16_t>{c.code}) << c.skill << " at " << c.distance;
        }
        // Each case enters its own caster and target, so the previous pair has to leave the zone
        // before the next one starts.
        zone.FreeAll();
        taken.clear();
    }
}

TEST_F(SkillCast, ATargetOnAnotherMapIsOutOfReach) {
    // With a range of 5000 and both players on the same coordinates, distance cannot cause the
    // refusal; only the differing map can.
    Load({Bolt(100, 5000)});
    OrvelPlayer* a = Caster(500, {100});
    OrvelPlayer* b = Enter(500, 500, "Other");
    Drain();
    ObjectCast(*a, 100, b->so_OwnHandle());
    skillcast::sp_ReportCastError(*a);
    EXPECT_EQ(Refusals(Sent(*a)), std::vector<uint16_t>{skillcast::kRange});
}

TEST_F(SkillCast, CastStartSendsItsPacketsAndCountsTicksFromMilliseconds) {
    Load({Bolt(100, 300, 0), Bolt(101, 300, 250)});
    OrvelPlayer* a = Caster(500, {100, 101});
    OrvelPlayer* b = Enter(600);
    Drain();
    ObjectCast(*a, 100, b->so_OwnHandle());
    EXPECT_EQ(skillcast::CastEnd(*a), g_Tick);  // 0 ms: ends now
    // Kept so that the second cast can be checked to take the next serial.
    const uint16_t serial = skillcast::CastSerial(*a);
    const std::vector<std::string> mine = Sent(*a);
    // The order matters as well as the content: 9/78 must reach the caster before 9/53. The other
    // player gets 9/79 for the same cast.
    ASSERT_EQ(Commands(mine), (std::vector<uint16_t>{Command(9, 78), Command(9, 53)}));
    EXPECT_EQ(Word(mine[0], 2), 100);
    EXPECT_EQ(Word(mine[0], 4), b->so_OwnHandle());
    EXPECT_EQ(Word(mine[0], 6), serial);
    const std::vector<std::string> theirs = Sent(*b);
    ASSERT_TRUE(Has(theirs, 9, 79));
    // Ends the first cast without a blast, so the point cast below does not meet one that is still
    // running.
    skillcast::smo_DropCast(*a);

    PointCast(*a, 101, 650, 520);
    // A tick is 100 ms and the division truncates, so 250 ms gives 2 ticks, not 3.
    EXPECT_EQ(skillcast::CastEnd(*a), g_Tick + 2);  // 250 ms
    // The serial has 15 bits: the one after 0x7FFF is 0, which the mask reproduces.
    EXPECT_EQ(skillcast::CastSerial(*a), uint16_t((serial + 1) & 0x7FFF));
    const std::vector<std::string> point = Sent(*a);
    ASSERT_EQ(Commands(point), (std::vector<uint16_t>{Command(9, 80), Command(9, 53)}));
    // A point cast carries its place as two 32-bit values, x at offset 4 and y at offset 8, where
    // the object cast has a handle and the serial.
    EXPECT_EQ(Int(point[0], 4), 650);
    EXPECT_EQ(Int(point[0], 8), 520);
    EXPECT_TRUE(Has(Sent(*b), 9, 81));
}

TEST_F(SkillCast, CostRefusalsSayWhatIsShortInBothForms) {
    // SP 10 and LP 50 against the player's 300 SP and 50 LP.
    Skill lp = Bolt(100, 300, 0, 10);
    // A cost equal to what the player holds is still payable: 50 of 50 LP passes, while 301 of 300
    // SP in the next skill is one too many.
    lp.Col<uint32_t>(I::kLP, 50);
    Skill sp = Bolt(101, 300, 0, 301);
    Skill hp = Bolt(102, 300, 0, 10);
    hp.Col<uint32_t>(I::kHP, 900);
    // Short of both SP (301 of 300) and LP (51 of 50). The expected code is kNoLP, so the LP
    // shortage takes precedence over the SP shortage.
    Skill both = Bolt(103, 300, 0, 301);
    both.Col<uint32_t>(I::kLP, 51);
    Load({lp, sp, hp, both});
    struct Case {
        uint16_t skill;
        uint16_t code;
    };
    for (const Case& c : {Case{100, 0}, Case{101, skillcast::kNoSP}, Case{102, skillcast::kHPOrToggle},
                          Case{103, skillcast::kNoLP}}) {
        // Form 0 asks with a target object and form 1 with a point. Both must give the same code,
        // and each gets fresh players, so a cast started by skill 100 cannot influence the next
        // request.
        for (int form = 0; form < 2; ++form) {
            OrvelPlayer* a = Caster(500, {c.skill});
            OrvelPlayer* b = Enter(600);
            Drain();
            if (form == 0)
                ObjectCast(*a, c.skill, b->so_OwnHandle());
            else
                PointCast(*a, c.skill, 600, 500);
            skillcast::sp_ReportCastError(*a);
            const std::vector<uint16_t> got = Refusals(Sent(*a));
            if (c.code == 0)
                EXPECT_TRUE(got.empty()) << c.skill << " form " << form;
            else
                EXPECT_EQ(got, std::vector<uint16_t>{c.code}) << c.skill << " form " << form;
            zone.FreeAll();
            taken.clear();
        }
    }
}

TEST_F(SkillCast, AbortAnswersByModeAndRidingLeavesTheCastRunning) {
    // The cast lasts 2000 ms, or 20 ticks, and the test never advances g_Tick, so the cast can end
    // only through an abort.
    Load({Bolt(100, 300, 2000)});
    OrvelPlayer* a = Caster(500, {100});
    OrvelPlayer* b = Enter(600);
    ObjectCast(*a, 100, b->so_OwnHandle());
    ASSERT_NE(skillcast::CastEnd(*a), 0u);
    // Discards the packets of the cast start, so that the abort's answer is the only frame counted
    // below.
    Drain();
    // In mode 6 the request is answered with the riding code and nothing else happens: CastEnd
    // stays set.
    a->so_SetMode(6);
    skillcast::sp_NC_BAT_SKILLBASH_CASTABORT_REQ(*a);
    std::vector<std::string> frames = Sent(*a);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(Word(frames[0]), Command(9, 69));
    EXPECT_EQ(Word(frames[0], 2), skillcast::kAbortRiding);
    EXPECT_NE(skillcast::CastEnd(*a), 0u);

    a->so_SetMode(1);
    skillcast::sp_NC_BAT_SKILLBASH_CASTABORT_REQ(*a);
    EXPECT_EQ(Word(Sent(*a).at(0), 2), skillcast::kAbortNotMode2);

    // Only mode 2 carries the abort out. The caster and the nearby player both get 9/56, and the
    // caster's last frame is the answer.
    a->so_SetMode(2);
    skillcast::sp_NC_BAT_SKILLBASH_CASTABORT_REQ(*a);
    frames = Sent(*a);
    EXPECT_TRUE(Has(frames, 9, 56));
    EXPECT_EQ(Word(frames.back(), 2), skillcast::kAbortDone);
    EXPECT_TRUE(Has(Sent(*b), 9, 56));
    EXPECT_EQ(skillcast::CastEnd(*a), 0u);
}

TEST_F(SkillCast, AShieldedMonsterLosesItsShieldOnlyWithinAnHour) {
    Load({Bolt(100, 300)});
    for (const uint32_t seconds : {3601u, 3600u}) {
        OrvelPlayer* a = Caster(500, {100});
        OrvelMob* m = Monster(600);
        // The keep time is in ticks of 100 ms. The extra 5 show that the hour is judged in whole
        // seconds: 36005 ticks still count as 3600 s and the shield goes, while 36015 count as
        // 3601 s and the cast is refused.
        castStates.Hold(m, skillcast::kShield, seconds * 10 + 5);
        ops.bashStops = 0;
        Drain();
        ObjectCast(*a, 100, m->so_OwnHandle());
        skillcast::sp_ReportCastError(*a);
        const std::vector<uint16_t> got = Refusals(Sent(*a));
        if (seconds > 3600) {
            EXPECT_EQ(got, std::vector<uint16_t>{skillcast::kRefused});
            EXPECT_TRUE(castStates.so_IsAbstateActive(*m, skillcast::kShield));
        } else {
            EXPECT_FALSE(castStates.so_IsAbstateActive(*m, skillcast::kShield));
            EXPECT_NE(skillcast::smo_CastingSkill(*a), 0xFFFF) << (got.empty() ? 0 : got[0]);
        }
        zone.FreeAll();
        taken.clear();
    }
}

TEST_F(SkillCast, ShortAndWrongRequestsAreRefusedWithoutTouchingTheCast) {
    Load({Bolt(100, 300)});
    OrvelPlayer* a = Caster(500, {100});
    OrvelPlayer* b = Enter(600);
    Drain();
    // Five bytes are too few for either request. Both are dropped without storing a code, so the
    // report sends nothing.
    char shortPacket[5] = {};
    skillcast::sp_NC_BAT_SKILLBASH_OBJ_CAST_REQ(*a, shortPacket, 5);
    skillcast::sp_NC_BAT_SKILLBASH_FLD_CAST_REQ(*a, shortPacket, 5);
    skillcast::sp_ReportCastError(*a);
    EXPECT_TRUE(Sent(*a).empty());
    ObjectCast(*a, 4444, b->so_OwnHandle());  // no such skill
    skillcast::sp_ReportCastError(*a);
    EXPECT_EQ(Refusals(Sent(*a)), std::vector<uint16_t>{skillcast::kNotSkill});
    a->so_SetMode(1);
    PointCast(*a, 100, 600, 500);
    skillcast::sp_ReportCastError(*a);
    EXPECT_EQ(Refusals(Sent(*a)), std::vector<uint16_t>{skillcast::kNotMode2});
    EXPECT_EQ(skillcast::smo_CastingSkill(*a), 0xFFFF);
}

TEST_F(SkillCast, TheCastEndBlastsSetsTheCoolTimeAndTheHoldWaitsThreeTicks) {
    Skill held = Bolt(101, 300, 0);
    held.Col<uint8_t>(I::kInstant, 0).Col<uint32_t>(I::kCoolTime, 3000);
    Load({Bolt(100, 300, 0), held});
    OrvelPlayer* a = Caster(500, {100, 101});
    OrvelPlayer* b = Enter(600);
    // A pass of the routine without a cast lowers the mark, so later passes can skip this object.
    // A starting cast has to raise it again, or the routine would not reach the cast's end.
    skillcast::smo_CastRoutine(*a);  // no cast: the routine's mark goes down
    EXPECT_FALSE(a->smo_MayCast());
    ObjectCast(*a, 101, b->so_OwnHandle());
    EXPECT_TRUE(a->smo_MayCast());
    // The cast time is 0, so the end is already due. For a skill whose kInstant is 0 this pass
    // only starts the hold and moves the end 3 ticks on; no blast is stored and the cool time has
    // not begun.
    skillcast::smo_CastRoutine(*a);  // first pass: the hold
    EXPECT_TRUE(skillcast::BlastHold(*a));
    EXPECT_EQ(skillcast::CastEnd(*a), g_Tick + 3);
    EXPECT_EQ(skillblast::g_SkillBlastContainer.sbec_Size(), 0u);
    EXPECT_TRUE(CharacterSkillStore::OfPlayer(*a).skills.csl_CoolTimeCheck(101));
    skillcast::smo_CastRoutine(*a);  // before the end: waits
    EXPECT_TRUE(skillcast::BlastHold(*a));
    // The tick is moved by hand to the exact end of the hold, which is enough for the next pass to
    // finish the cast.
    g_Tick += 3;
    skillcast::smo_CastRoutine(*a);
    EXPECT_FALSE(skillcast::BlastHold(*a));
    EXPECT_EQ(skillcast::CastEnd(*a), 0u);
    EXPECT_EQ(skillblast::g_SkillBlastContainer.sbec_Size(), 1u);
    EXPECT_FALSE(CharacterSkillStore::OfPlayer(*a).skills.csl_CoolTimeCheck(101));
    // A move in the hold cancels the cast.
    ObjectCast(*a, 100, b->so_OwnHandle());
    // The hold is set directly, without a pass of the routine, to test the cancel on its own.
    skillcast::SetBlastHold(*a, true);
    skillcast::sp_SkillShiftCancel(*a);
    EXPECT_FALSE(skillcast::BlastHold(*a));
    EXPECT_EQ(skillcast::CastEnd(*a), 0u);
    // g_Tick is global, so the 3 ticks are taken back for the tests that follow.
    g_Tick -= 3;
}

TEST_F(SkillCast, AMonsterCastsPayingItsSpAtTheCastEnd) {
    Skill bolt = Bolt(100, 300, 500, 40);
    Load({bolt});
    OrvelMob* m = Monster(500);
    m->sm_SetSP(100);
    OrvelPlayer* b = Enter(600);
    Drain();
    skillcast::smo_CastRoutine(*m);
    EXPECT_FALSE(m->smo_MayCast());
    // A monster sends no request, so its cast is started directly through the object operations.
    ops.smo_SkillBash_Casting(*m, g_SkillDataBox.sdb_FindSkill(100), b, nullptr, -1);
    EXPECT_TRUE(m->smo_MayCast());
    EXPECT_EQ(skillcast::CastEnd(*m), g_Tick + 5);
    EXPECT_TRUE(Has(Sent(*b), 9, 79));
    // 500 ms are 5 ticks. At that tick the 40 SP are taken from 100, leaving 60, and the blast is
    // stored; the clock is then set back.
    g_Tick += 5;
    skillcast::smo_CastRoutine(*m);
    g_Tick -= 5;
    EXPECT_EQ(m->so_GetSP(), 60);
    EXPECT_EQ(skillcast::CastEnd(*m), 0u);
    EXPECT_EQ(skillblast::g_SkillBlastContainer.sbec_Size(), 1u);
}

} // namespace
} // namespace cast_test
