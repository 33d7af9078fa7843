/*
 * Loads small state and sub-state tables into the dictionary and checks what its lookups return
 * and what they log. StateTables holds the rows, Load() turns them into the dictionary that the
 * static AbState calls read, and AssertLog() gives the text that Count searches. The parameterized
 * suite follows one state through its strength slots, while the Dictionary fixture covers lookups
 * by ID, index and name, the resistance component, a reload and two fatal loads. Rows have to be
 * in place before Load(), and a second Load() replaces what the first one built.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "AbstateTestSupport.h"
#include "abstate/AbnormalStateDictionary.h"
#include "foundation/AssertClass.h"

namespace {

using namespace abstate_test;
using AbnormalStateDictionary::AbState;
using AbnormalStateDictionary::AbStateEntry;
using AbnormalStateDictionary::kStrengthSlots;
using AbnormalStateDictionary::SubAbState;

// The tests search for the whole line, so the count equals the number of slot lookups that logged
// it: 40 means one for each slot from 0 to 39.
constexpr const char* kWrongMaxStrength = "AbnormalStateDictionary::SubAbState::sas_Find : Wrong MaxStrength";
constexpr const char* kNotFound = "AbnormalStateDictionary::SubAbState::sas_Find : Not found";

// The strengths whose slot holds a row of the sub-state, and the log lines.
struct SlotCase {
    const char* what;
    std::vector<SubAbStateInfo> subs; // before the state's own rows
    const char* subName;
    // Slots not listed must hold the shared empty row, so an empty list means that no slot is
    // served.
    std::vector<int> filled; // slots holding a row of subName
    const char* logLine;     // nullptr: nothing logged
    size_t logCount;
};

class StrengthSlots : public testing::TestWithParam<SlotCase> {
protected:
    zone_test::ScopedTempDir dir_;
};

// Both ends are included: Range(1, 5) gives 1, 2, 3, 4, 5.
std::vector<int> Range(int first, int last) {
    std::vector<int> v;
    for (int k = first; k <= last; ++k) v.push_back(k);
    return v;
}

TEST_P(StrengthSlots, HoldTheServingRowOrTheEmptyOne) {
    const SlotCase& c = GetParam();
    StateTables t;
    t.subs = c.subs;
    t.states = {State(4, "StaCase", 20, c.subName)};
    t.Load();

    const AbStateEntry* e = AbState::as_FromID(4);
    ASSERT_NE(e, nullptr);
    for (int k = 0; k < kStrengthSlots; ++k) {
        const SubAbStateInfo* row = e->slot[k].subAbState;
        // An unserved slot points to the empty row and is never null, so code that reads a slot
        // can follow the pointer without a check.
        ASSERT_NE(row, nullptr) << k;
        bool filled = std::find(c.filled.begin(), c.filled.end(), k) != c.filled.end();
        if (filled) {
            // The name field has a fixed width, so the comparison stops there and does not rely on
            // a terminating zero.
            EXPECT_EQ(strncmp(row->InxName, c.subName, kAbStateNameWidth), 0) << k;
            // The slot has its own argument array. Its first key must agree with the row it points
            // to, or the slot would mix the arguments of one row with the data of another.
            EXPECT_EQ(e->slot[k].argument[0].key, row->Argument[0].key);
        } else {
            // Compared by address: the slots share one empty row instead of each holding a blank
            // copy.
            EXPECT_EQ(row, &SubAbState::sas_Empty()) << k;
            EXPECT_EQ(row->Type, 38u);
            EXPECT_EQ(row->KeepTime, 0u);
            EXPECT_EQ(row->ID, 0xFFFF);
            EXPECT_EQ(e->slot[k].argument[0].key, 0u);
        }
    }
    std::string log = AssertLog();
    if (c.logLine) EXPECT_EQ(Count(log, c.logLine), c.logCount) << log;
    else EXPECT_EQ(log, "");
}

std::vector<SubAbStateInfo> Strengths(const char* name, int first, int last) {
    std::vector<SubAbStateInfo> v;
    // The strength is also the value of argument key 1, so the rows of one name differ in content
    // as well as in strength.
    for (int s = first; s <= last; ++s) v.push_back(Sub(name, uint32_t(s), 0, 1000, {{1, s}}));
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrengthSlots,
    testing::Values(
        SlotCase{"999 fills every slot, 0 too", {Sub("SubAll", 999, 0, 1000, {{5, 7}})}, "SubAll", Range(0, 39),
                 nullptr, 0},
        SlotCase{"1-5 leave 0 and 6-39 empty without a log", Strengths("SubFive", 1, 5), "SubFive", Range(1, 5),
                 nullptr, 0},
        // A row of strength 41 is met before the matching rows by every lookup.
        SlotCase{"41 before the match", [] {
                     // Each of the 40 lookups meets strength 41 first and stops there, so rows 1
                     // to 3 are never reached: 40 log lines and no filled slot.
                     auto v = Strengths("SubAfter", 1, 3);
                     v.insert(v.begin(), Sub("SubOther", 41));
                     return v;
                 }(),
                 "SubAfter", {}, kWrongMaxStrength, 40},
        // After the match the walk has ended: slots served before it stay filled.
        SlotCase{"41 after the match", [] {
                     // Slots 1 and 2 find their row before the walk reaches strength 41. The other
                     // 38 slots, 0 and 3 to 39, walk on into it and log, which gives 40 - 2 = 38
                     // lines.
                     auto v = Strengths("SubBefore", 1, 2);
                     v.push_back(Sub("SubOther", 41));
                     return v;
                 }(),
                 "SubBefore", Range(1, 2), kWrongMaxStrength, 38},
        SlotCase{"\"-\" names nothing", Strengths("-", 1, 3), "-", {}, nullptr, 0},
        SlotCase{"\"-x\" names nothing", {Sub("-x", 999)}, "-x", {}, nullptr, 0},
        SlotCase{"an unknown name logs every slot", Strengths("SubKnown", 1, 2), "SubMissing", {}, kNotFound, 40}),
    [](const testing::TestParamInfo<SlotCase>& info) { return "case" + std::to_string(info.index); });

class Dictionary : public testing::Test {
protected:
    zone_test::ScopedTempDir dir_;
    // Declared after dir_, so the tables are built once the directory exists and are destroyed
    // before it goes.
    StateTables t_;
};

TEST_F(Dictionary, LookupsByIdIndexAndNameAtTheirEdges) {
    t_.subs = {Sub("SubA", 999, 16, 5000, {{17, 500}, {26, 0}})};
    // Appended, not assigned, so rows already in the save type table stay. State 40 refers to this
    // row through its last argument, 7.
    t_.saveTypes.push_back(AbStateSaveTypeInfo{7, 1, 1, 0});
    t_.states = {State(3, "StaLow", 0, "SubA"), State(40, "StaHigh", 790, "SubA", 7)};
    t_.Load();

    // By ID: the largest is found, one past it is logged; a gap has no row.
    ASSERT_NE(AbState::as_FromID(40), nullptr);
    EXPECT_EQ(AbState::as_LargestID(), 40);
    EXPECT_EQ(AbState::as_FromID(40)->row->AbStateIndex, 790u);
    EXPECT_EQ(AbState::as_FromID(40)->saveType->KeepOverDeath, 1);
    ASSERT_NE(AbState::as_FromID(4), nullptr);
    EXPECT_EQ(AbState::as_FromID(4)->row, nullptr);
    EXPECT_EQ(AssertLog(), "");
    EXPECT_EQ(AbState::as_FromID(41), nullptr);
    EXPECT_EQ(Count(AssertLog(), "AbnormalStateDictionary::AbState::as_FromID : Invalid skill id[41]"), 1u);

    // By index: 791 unused gives null quietly; 792 and -1 are logged.
    EXPECT_EQ(AbState::as_FromIndex(790), AbState::as_FromID(40));
    EXPECT_EQ(AbState::as_FromIndex(0), AbState::as_FromID(3));
    // The lookup of ID 41 has already written to the log, so silence is shown by an unchanged text
    // and not by an empty one.
    std::string before = AssertLog();
    EXPECT_EQ(AbState::as_FromIndex(791), nullptr);
    EXPECT_EQ(AssertLog(), before);
    EXPECT_EQ(AbState::as_FromIndex(792), nullptr);
    EXPECT_EQ(AbState::as_FromIndex(-1), nullptr);
    std::string log = AssertLog();
    EXPECT_EQ(Count(log, "as_FromIndex : Invalid skill idx[792]"), 1u);
    EXPECT_EQ(Count(log, "as_FromIndex : Invalid skill idx[-1]"), 1u);

    // By name: both tries; an unknown name asks for ID 0xFFFF.
    EXPECT_EQ(AbState::as_FromName("StaHigh"), AbState::as_FromID(40));
    EXPECT_EQ(AbState::as_IndexFromName("StaHigh"), 790);
    EXPECT_EQ(AbState::as_IndexFromName("StaNone"), AbnormalStateDictionary::kUnknownIndex);
    EXPECT_EQ(AbState::as_FromName("StaNone"), nullptr);
    // 65535 is 0xFFFF. Two calls used the unknown name but one line is expected, so
    // as_IndexFromName must answer without this log line.
    EXPECT_EQ(Count(AssertLog(), "as_FromID : Invalid skill id[65535]"), 1u);

    // Arguments: a key with value 0 is there; a missing key is not.
    const auto& slot = AbState::as_FromID(3)->slot[12];
    // Strength 12 has no row of its own; the slot is served by the 999 row, which fits every
    // strength.
    EXPECT_EQ(AbnormalStateDictionary::GetAbStateArgument(slot, 17), 500);
    EXPECT_EQ(AbnormalStateDictionary::GetAbStateArgument(slot, 26), 0);
    EXPECT_TRUE(AbnormalStateDictionary::HasAbStateArgument(slot, 26));
    EXPECT_FALSE(AbnormalStateDictionary::HasAbStateArgument(slot, 27));
}

TEST_F(Dictionary, TheLaterOfTwoRowsWithOneNameWins) {
    t_.subs = {Sub("SubA", 999)};
    t_.states = {State(1, "StaSame", 10, "SubA"), State(2, "StaSame", 11, "SubA")};
    t_.Load();
    EXPECT_EQ(AbState::as_FromName("StaSame"), AbState::as_FromID(2));
    EXPECT_EQ(AbState::as_IndexFromName("StaSame"), 11);
    // The earlier row keeps its own ID and index.
    EXPECT_EQ(AbState::as_FromIndex(10), AbState::as_FromID(1));
}

// The expected values show the precedence: kind 4 alone gives component 1, but kind 4 with resist
// type 2 gives 4, so the resist type wins. Resist type 7 has no component, so kind 3 with type 7
// stays at 2.
TEST_F(Dictionary, ResistanceComponentFollowsKindThenResistType) {
    t_.subs = {Sub("SubA", 999)};
    struct {
        uint32_t kind, resist;
        uint8_t component;
    } cases[] = {{0, 0, 0}, {4, 0, 1}, {3, 0, 2}, {5, 1, 3}, {4, 2, 4}, {1, 13, 5}, {3, 7, 2}};
    uint16_t id = 1;
    for (const auto& c : cases) {
        AbnormalStateInfo row = State(id, ("Sta" + std::to_string(id)).c_str(), id, "SubA");
        row.StateKind = c.kind;
        row.ResistType = c.resist;
        t_.states.push_back(row);
        ++id;
    }
    t_.Load();
    // The loop above leaves id one past the last state, here 8, so this visits IDs 1 to 7 and case
    // i - 1 belongs to ID i.
    for (uint16_t i = 1; i < id; ++i) EXPECT_EQ(AbState::as_FromID(i)->resistance, cases[i - 1].component) << i;
}

TEST_F(Dictionary, AReloadForgetsTheStatesBefore) {
    t_.subs = {Sub("SubA", 999)};
    t_.states = {State(9, "StaOld", 9, "SubA")};
    t_.Load();
    t_.states = {State(2, "StaNew", 2, "SubA")};
    t_.Load();
    EXPECT_EQ(AbState::as_LargestID(), 2);
    // Index 9 is within the valid range, so null here means that the reload cleared the entry, not
    // that the index was refused.
    EXPECT_EQ(AbState::as_FromIndex(9), nullptr);
    EXPECT_EQ(AbState::as_IndexFromName("StaOld"), AbnormalStateDictionary::kUnknownIndex);
}

using DictionaryDeathTest = Dictionary;

// Each fatal case stops the load with its line; the exit log names the loader.
TEST_F(DictionaryDeathTest, FatalRowsStopTheLoadNamingWhatIsWrong) {
    // The fast style forks and runs the statement at once, so the child inherits these tables and
    // this directory. The threadsafe style would run the test again from its start, with a fixture
    // of its own.
    GTEST_FLAG_SET(death_test_style, "fast");
    t_.subs = {Sub("SubA", 999)};

    t_.states = {State(1, "StaFine", 1, "SubA"), State(6, "StaPast", 792, "SubA")};
    // The load runs in a child process. Nothing it changes in memory comes back, so the parent can
    // judge it only by the exit status and the log.
    EXPECT_EXIT(t_.Load(), testing::ExitedWithCode(kFatalExitStatus), "");
    // Rows are counted from 0, so the second state is row 1. Index 792 is the first value past the
    // valid range.
    EXPECT_EQ(Count(AssertLog(), "as_Load : Index out of range[row 1, ID 6, StaPast, index 792]"), 1u);

    t_.states = {State(1, "StaNoSave", 5, "SubA", 3)};
    EXPECT_EXIT(t_.Load(), testing::ExitedWithCode(kFatalExitStatus), "");
    // The number in brackets is the state's index, 5, and neither its ID 1 nor the save type 3
    // that has no row.
    EXPECT_EQ(Count(AssertLog(), "AbnormalStateDictionary::AbState::as_Load : Null SaveTypeInfo[5]"), 1u);
}

} // namespace
