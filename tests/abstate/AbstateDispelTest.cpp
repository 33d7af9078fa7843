// Dispel and cure over an object's held states: which matches end, the
// draw among matches, the steal to the caster, and the cure's first match.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "AbstateScene.h"
#include "AbstateTestSupport.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/RandomCrt.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "world/OrvelMob.h"

namespace {

using namespace AbnormalStateContainer;
using abstate_test::State;
using abstate_test::Sub;
using OrvelObjectClass::OrvelObject;

// States by ID; the index is the ID + 470. A, B and C are of kind 4, D of
// kind 1; E and F of kind 3 with cure levels 5 and 2.
enum : uint16_t { kA = 1, kB, kC, kD, kE, kF };
// IDs 1 to 6 become indexes 471 to 476.
constexpr uint16_t Index(uint16_t id) { return uint16_t(id + 470); }
// The dispel mask has one bit for each state kind, so bit 4 selects A, B and C and passes over D,
// E and F.
constexpr uint64_t kKind4 = 1u << 4;

class Dispel : public ::testing::Test {
protected:
    void SetUp() override {
        map = abstate_test::OpenScanMap();
        ServerTick::SetSource([] { return s_now; });
        s_now = 1000;
        InstallMobileAbstateOps();
        // Built here and not with the fixture, so that the map is opened before the tables exist.
        tables.emplace();
        auto& t = *tables;
        t.subs = {Sub("Plain", 999, 38, 100000)};
        t.states = {State(kA, "A", Index(kA), "Plain"), State(kB, "B", Index(kB), "Plain"),
                    State(kC, "C", Index(kC), "Plain"), State(kD, "D", Index(kD), "Plain"),
                    State(kE, "E", Index(kE), "Plain"), State(kF, "F", Index(kF), "Plain")};
        // The first three rows are A, B and C; the row number is the ID minus 1.
        for (int i = 0; i < 3; ++i) t.states[size_t(i)].StateKind = 4;
        t.states[3].StateKind = 1;
        t.states[4].StateKind = 3, t.states[4].CureLevel = 5;
        t.states[5].StateKind = 3, t.states[5].CureLevel = 2;
        t.Load();
        holder = map->Place(ObjectKind::Mob, 5000, 5000);
        caster = map->Place(ObjectKind::Mob, 5100, 5000);
    }
    void TearDown() override {
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ServerTick::SetSource(nullptr);
        map.reset();
        tables.reset();
    }
    // Starts from an empty list and sets the states in the order given. That order decides which
    // match is first or last, so the tests choose it with care. A failed ASSERT leaves this helper
    // but not the test that called it.
    void Hold(std::initializer_list<uint16_t> ids) {
        abstate::ObjectOps::Of(*holder).asl_EraseAll(*holder);
        for (uint16_t id : ids) {
            AbstateSetArgs a;
            a.entry = AbnormalStateDictionary::AbState::as_FromID(id);
            a.index = uint16_t(a.entry->row->AbStateIndex);
            a.strength = 1;
            a.start = s_now;
            ASSERT_TRUE(abstate::ObjectOps::Of(*holder).so_AbnormalState_Set(*holder, a));
        }
    }
    // The states whose end is now, by ID.
    std::vector<uint16_t> Ended(OrvelObject* o) {
        // A dispel or cure does not remove a state but moves its end to now, so the state can
        // still be found here. The result is in ID order, whatever order the states were set in.
        std::vector<uint16_t> out;
        for (uint16_t id = kA; id <= kF; ++id)
            if (const AbstateElementInObject* e = MobileAbstateOps::List(*o).asl_Find(Index(id)))
                if (e->endTick <= s_now) out.push_back(id);
        return out;
    }
    // The state must still be held, because the result of the search is used without a null check.
    uint8_t EndFlags(uint16_t id) { return MobileAbstateOps::List(*holder).asl_Find(Index(id))->endFlags; }
    bool Dispelled(const abstate::DispelArgs& args) {
        return abstate::ObjectOps::Of(*holder).asl_Dispel(*holder, *caster, args);
    }

    // Static so that the clock source, a lambda without captures, can read it.
    static inline uint32_t s_now = 0;
    zone_test::ScopedTempDir dir;
    std::optional<abstate_test::StateTables> tables;
    std::unique_ptr<scan_test::ScanMap> map;
    OrvelObject* holder = nullptr;
    OrvelObject* caster = nullptr;
};

TEST_F(Dispel, TheSpecialArgumentsChooseHowManyMatchesEnd) {
    struct Case {
        const char* what;
        abstate::DispelArgs args;
        bool result;
        std::vector<uint16_t> ended;
    } const cases[] = {
        {"kind 9 ends the first match only, even with 8", {kKind4, true, true}, true, {kA}},
        {"kind 8 ends every match", {kKind4, false, true}, true, {kA, kB, kC}},
        {"kind 48 ends every match with end flag bit 1", {kKind4, false, false, false, true}, true, {kA, kB, kC}},
        {"neither: matches count but stay", {kKind4}, true, {}},
        {"a mask no state's kind is in", {1u << 7, false, true}, false, {}},
    };
    for (const Case& c : cases) {
        // D stands between the matches and has kind 1, so a dispel that ignored the mask would end
        // it and fail the case.
        Hold({kA, kD, kB, kC});
        EXPECT_EQ(Dispelled(c.args), c.result) << c.what;
        EXPECT_EQ(Ended(holder), c.ended) << c.what;
    }
    Hold({kA, kB});
    Dispelled({kKind4, false, false, false, true});
    // Ending by dispel leaves flag 0x02, while the cure test below expects 0x01, so the two causes
    // can be told apart.
    EXPECT_EQ(EndFlags(kA), 0x02);
}

TEST_F(Dispel, ADrawAmongThreeMatchesEndsExactlyOneEachAboutEquallyOften) {
    // Fixed tables, so the counts never move. The draws read the head of rings
    // 2 and 3, as the first dispels after a start do; with the second seed a
    // lopsided shuffle once drew the first match 109 times in 600.
    for (uint32_t seed : {20260101u, 1700009414u}) {
        // Seeded before the table is filled, so the same seed gives the same draws on each run.
        crt::srand(seed);
        g_RandomTable.rt_FillLazily();
        std::map<uint16_t, int> picked;
        constexpr int kRounds = 600;
        for (int i = 0; i < kRounds; ++i) {
            // Each round sets the states anew, so a state ended by the last draw is a candidate
            // again.
            Hold({kA, kD, kB, kC});
            abstate::DispelArgs args{kKind4};
            args.draw = true;
            ASSERT_TRUE(Dispelled(args));
            const std::vector<uint16_t> ended = Ended(holder);
            ASSERT_EQ(ended.size(), 1u);
            EXPECT_EQ(EndFlags(ended[0]), 0x02);
            ++picked[ended[0]];
        }
        // A fair pick of 600 varies by about 12 around 200.
        for (uint16_t id : {kA, kB, kC}) EXPECT_NEAR(picked[id], kRounds / 3, 40) << "seed " << seed << " state " << id;
    }
}

TEST_F(Dispel, StealMovesTheLastMatchToTheCasterWithItsStrength) {
    Hold({kA, kD, kB});
    abstate::DispelArgs args{kKind4};
    args.steal = true;
    // 1000 makes the steal certain, so the test does not depend on a roll.
    args.stealRate = 1000;
    EXPECT_TRUE(Dispelled(args));
    // Both A and B match the mask, but the steal takes the later one, and A keeps its end.
    EXPECT_EQ(Ended(holder), std::vector<uint16_t>{kB});
    const AbstateElementInObject* taken = MobileAbstateOps::List(*caster).asl_Find(Index(kB));
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->strength, 1);
    // The caster's bit set must agree with its list, so the stolen state is looked for in both.
    EXPECT_TRUE(abstate::ObjectOps::Of(*caster).so_GetAbstateBits(*caster).ab_Test(Index(kB)));
}

TEST_F(Dispel, ACureEndsTheFirstStateOfKindThreeOrFourItsLevelReaches) {
    struct Case {
        uint32_t level;
        bool result;
        std::vector<uint16_t> ended;
    } const cases[] = {{1, false, {}}, {2, true, {kF}}, {5, true, {kE}}};
    for (const Case& c : cases) {
        Hold({kD, kE, kF});
        EXPECT_EQ(abstate::ObjectOps::Of(*holder).asl_SkillCure(*holder, c.level), c.result) << c.level;
        EXPECT_EQ(Ended(holder), c.ended) << c.level;
        for (uint16_t id : c.ended) EXPECT_EQ(EndFlags(id), 0x01) << c.level;
    }
}

} // namespace
