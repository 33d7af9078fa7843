// States kept over death: what each shelter copies at death, what a revival
// gives back and for how long, the save of a dead character's copies, the
// refused self-revive, and buffers reused rather than grown.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "AbstateScene.h"
#include "AbstateTestSupport.h"
#include "abstate/AbstateListInObject.h"
#include "abstate/AbstateShelter.h"
#include "abstate/MobileAbstateOps.h"
#include "foundation/ServerTick.h"
#include "support/TempDir.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "world/OrvelPlayer.h"

namespace {

using namespace AbnormalStateContainer;
using namespace AbnormalStateShelter;
using abstate_test::State;
using abstate_test::Sub;
using OrvelObjectClass::OrvelObject;

// Kept: save type 1 keeps over death and saves to the database. Good: a
// good state (kind 1) that death ends. Bad: kind 4, never sheltered. Self:
// the self-revive state, index 48, kept.
enum : uint16_t { kKept = 1, kAbstateShelterGood, kAbstateShelterBad, kSelf };
// The self-revive state needs the fixed index 48, the number its test passes to as_DropSheltered.
// The rest follow their table ID: kKept, ID 1, gets 471 and kAbstateShelterBad, ID 3, gets 473.
constexpr uint16_t AbstateShelterIndex(uint16_t id) { return id == kSelf ? 48 : uint16_t(id + 470); }

// The holder is a living player of character number 77.
struct PlayerNumbers : player::ObjectOps {
    uint32_t sp_GetCharNo(const OrvelObject&) override { return 77; }
    int32_t so_GetHP(const OrvelObject&) override { return 100; }
};

class Shelter : public ::testing::Test {
protected:
    void SetUp() override {
        map = abstate_test::OpenScanMap();
        ServerTick::SetSource([] { return s_now; });
        s_now = 1000;
        InstallMobileAbstateOps();
        // Building the tables here moves the data root to their own folder, and the reset in
        // TearDown moves it back.
        tables.emplace();
        auto& t = *tables;
        t.subs = {Sub("Long", 1, 38, 30000)};
        // Appended after the all-zero row that StateTables starts with, so this is the row for
        // save type 1, which kKept and kSelf name.
        t.saveTypes.push_back(AbStateSaveTypeInfo{1, 1, 1, 1});
        t.states = {State(kKept, "Kept", AbstateShelterIndex(kKept), "Long", 1), State(kAbstateShelterGood, "Good", AbstateShelterIndex(kAbstateShelterGood), "Long"),
                    State(kAbstateShelterBad, "Bad", AbstateShelterIndex(kAbstateShelterBad), "Long"), State(kSelf, "Self", AbstateShelterIndex(kSelf), "Long", 1)};
        // The kinds are set by position in the list above, so [1] is the good state and [2] the
        // bad one. They must be set before Load, which writes the rows out and reads them back.
        t.states[1].StateKind = 1;
        t.states[2].StateKind = 4;
        t.Load();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &numbers);
        holder = map->Place(ObjectKind::Player, 5000, 5000);
        holder->so_SetFeatureState(ObjectFeature::Player, std::make_unique<PlayerState>());
        holder->so_FeatureState<PlayerState>(ObjectFeature::Player)->base.hp = 100;
        // Both shelters outlive a single test, so they are emptied here and again in TearDown. A
        // buffer left under the same register number would otherwise give its states to the next
        // holder.
        ItemShelter().as_Clear();
        DeathShelter().as_Clear();
    }
    void TearDown() override {
        // The player ops point at a member of this fixture, so the table must let go of them
        // before the fixture is destroyed.
        ObjectOpsTable<abstate::ObjectOps>::InstallAll(nullptr);
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        ServerTick::SetSource(nullptr);
        map.reset();
        tables.reset();
        ItemShelter().as_Clear();
        DeathShelter().as_Clear();
    }
    abstate::ObjectOps& Ops() { return abstate::ObjectOps::Of(*holder); }
    // Each state starts now and runs 30000 ms, which is 300 ticks of 100 ms. A failed ASSERT
    // leaves this helper but not the test that called it.
    void Hold(std::initializer_list<uint16_t> ids) {
        for (uint16_t id : ids) {
            AbstateSetArgs a;
            a.entry = AbnormalStateDictionary::AbState::as_FromID(id);
            a.index = AbstateShelterIndex(id);
            a.strength = 1;
            a.start = s_now;
            a.keepMs = 30000;
            ASSERT_TRUE(Ops().so_AbnormalState_Set(*holder, a));
        }
    }
    // Death: the shelters filled, then every state ends.
    void Die(bool carries) {
        // The copy has to come first: once asl_EraseAll has run, the holder has no states left to
        // shelter.
        Ops().as_ShelterAtDeath(*holder, carries);
        Ops().asl_EraseAll(*holder);
    }
    bool Holds(uint16_t id) { return MobileAbstateOps::List(*holder).asl_Find(AbstateShelterIndex(id)) != nullptr; }
    // Gives 0 both for a state not held and for one with no time left, so Holds is what tells the
    // two apart.
    uint32_t RestMs(uint16_t id) {
        const AbstateElementInObject* e = MobileAbstateOps::List(*holder).asl_Find(AbstateShelterIndex(id));
        return e != nullptr ? e->aeo_GetRestTime(s_now) : 0;
    }
    // The shelters keep their buffers under the holder's register number.
    int32_t Owner() { return int32_t(holder->so_GetRegistNumber()); }

    // Static because the tick source is a lambda without captures and can't reach a fixture
    // member.
    static inline uint32_t s_now = 0;
    PlayerNumbers numbers;
    zone_test::ScopedTempDir dir;
    std::optional<abstate_test::StateTables> tables;
    std::unique_ptr<scan_test::ScanMap> map;
    OrvelObject* holder = nullptr;
};

TEST_F(Shelter, AKeptStateComesBackWithTheTimeItHadLeft) {
    Hold({kKept, kAbstateShelterBad});
    Die(false);
    EXPECT_FALSE(Holds(kKept));
    s_now += 100;  // 10 s dead of its 30
    Ops().as_RecoverDeathShelter(*holder);
    EXPECT_TRUE(Holds(kKept));
    // The state's time runs on during death. It was set at tick 1000 to end at 1300, so at 1100
    // there are 200 ticks left, or 20000 ms.
    EXPECT_EQ(RestMs(kKept), 20000u);
    EXPECT_FALSE(Holds(kAbstateShelterBad));
    // The state bits are kept apart from the list, so a revival has to bring back both.
    EXPECT_TRUE(Ops().so_GetAbstateBits(*holder).ab_Test(AbstateShelterIndex(kKept)));
    // The buffer is free again: a second revival gives nothing more.
    EXPECT_EQ(DeathShelter().as_GetAbstateBuffer(Owner()), nullptr);
}

TEST_F(Shelter, GoodStatesComeBackOnlyFromTheItemShelterWhenTheItemWasCarried) {
    struct Case {
        const char* what;
        bool carries;
        bool back;
    } const cases[] = {{"carried at death", true, true}, {"not carried", false, false}};
    for (const Case& c : cases) {
        // The first case ends with both states restored, so the second has to start from an empty
        // list.
        Ops().asl_EraseAll(*holder);
        Hold({kAbstateShelterGood, kKept});
        Die(c.carries);
        Ops().as_RecoverItemShelter(*holder);
        // Both shelters are emptied back in both cases, so the carried flag given at death is the
        // one thing that can change the result for the good state.
        Ops().as_RecoverDeathShelter(*holder);
        EXPECT_EQ(Holds(kAbstateShelterGood), c.back) << c.what;
        EXPECT_TRUE(Holds(kKept)) << c.what;
    }
}

TEST_F(Shelter, AStateThatEndedWhileDeadIsNotRestored) {
    Hold({kKept});
    Die(false);
    // This is the edge itself: set at 1000 for 300 ticks, the state ends at 1300, which is now. No
    // rest at all already means no return.
    s_now += 300;  // its 30 s are over
    Ops().as_RecoverDeathShelter(*holder);
    EXPECT_FALSE(Holds(kKept));
}

TEST_F(Shelter, ADeadCharactersSaveWritesAtMost222Entries) {
    // Indexing makes a buffer for an owner that has none, so the copies can be filled in by hand
    // without a death.
    AbstateBuffer& b = DeathShelter()[Owner()];
    AbstateElementInObject copy;
    copy.abstateIndex = AbstateShelterIndex(kKept);
    copy.strength = 1;
    copy.startTick = s_now;
    copy.endTick = s_now + 300;
    b.copies.assign(300, copy);
    std::vector<uint8_t> out(size_t(abstate::ObjectOps::kSaveEntriesMax) * abstate::ObjectOps::kSaveEntrySize);
    // The second argument is how many entries are already written, and the result is the new
    // total. Of the 300 copies, 222 are written.
    EXPECT_EQ(b.ab_SaveAbstate(out.data(), 0, 300, 1), 222);
    // The entry is the state's ID.
    EXPECT_EQ(out[0], kKept);
    // The buffer's copies come after what is already written.
    EXPECT_EQ(b.ab_SaveAbstate(out.data(), 220, 300, 1), 222);
}

TEST_F(Shelter, RefusingTheSelfReviveDropsOnlyItsState) {
    Hold({kKept, kSelf});
    Die(false);
    // This has to fall between death and revival: it removes the copy with index 48 from the
    // shelter, as the living list is already empty.
    Ops().as_DropSheltered(*holder, 48);
    Ops().as_RecoverDeathShelter(*holder);
    EXPECT_TRUE(Holds(kKept));
    EXPECT_FALSE(Holds(kSelf));
}

TEST_F(Shelter, FreedBuffersAreReusedSoTheShelterDoesNotGrow) {
    AbstateShelter s;
    s[7].copies.resize(3);
    // The bare index is there for its side effect, a second buffer with owner 8.
    s[8];
    s.as_ReleaseAbstateBuffer(7);
    // Owner 9 takes over the buffer freed by 7, so the size stays 2. The three copies left in it
    // must be gone, or 9 would be revived with the states of 7.
    AbstateBuffer& reused = s[9];
    EXPECT_EQ(s.as_Size(), 2u);
    EXPECT_EQ(reused.owner, 9);
    EXPECT_TRUE(reused.copies.empty());
    EXPECT_EQ(s.as_GetAbstateBuffer(7), nullptr);
    // Indexing a known owner finds its buffer again and makes no new one.
    EXPECT_EQ(&s[8], s.as_GetAbstateBuffer(8));
}

} // namespace
