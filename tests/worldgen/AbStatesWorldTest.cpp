/*
 * Generates a sample world in a temporary folder, makes the server's folder the current one and
 * loads the sub-states and then the states that refer to them. Ten sample states are then looked
 * up by name and by index, and single states are checked for the values that set them apart. Load
 * problems are looked for in log files in the current folder, so an empty joined log stands for a
 * clean load.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <string>

#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbnormalStateList.h"
#include "support/TempDir.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/WorldGen.h"

namespace {

using AbnormalStateDictionary::AbState;
using AbnormalStateDictionary::AbStateEntry;
using AbnormalStateDictionary::SubAbState;
using namespace worldgen::abstates;

// Reads the folder that is current at the time of the call, so it must run after the change to the
// server's folder. The search at position 0 accepts only names that begin with "Assert".
std::string AssertLog() {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator("."))
        if (e.path().filename().string().rfind("Assert", 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

// The sample states load cleanly from the server's folder and each has the
// behaviour its test world needs.
TEST(GeneratedAbStates, LoadWithTheirSubStatesSaveTypesAndElements) {
    zone_test::ScopedTempDir dir;
    worldgen::GenOptions options;
    options.out = dir.path() / "world";
    ASSERT_TRUE(worldgen::GenerateWorld(options));
    std::filesystem::current_path(worldgen::ServerFolder(options));
    // A state's slots point at sub-states, so the sub-states are loaded first.
    SubAbState::sas_Load();
    AbState::as_Load();
    EXPECT_EQ(AssertLog(), "");
    EXPECT_TRUE(std::filesystem::exists("../9Data/SubAbStateClass.txt"));

    auto& elements = AbnormalStateContainer::TheAbnormalStateList();
    for (const worldgen::SampleAbState& s :
         {kBuff, kDebuff, kPoison, kShield, kStacking, kAura, kAuraMember, kKeptOverDeath, kArrival, kEventBonus}) {
        const AbStateEntry* e = AbState::as_FromName(s.name);
        ASSERT_NE(e, nullptr) << s.name;
        ASSERT_NE(e->row, nullptr) << s.name;
        EXPECT_EQ(e->row->ID, s.id);
        EXPECT_EQ(AbState::as_FromIndex(s.index), e) << s.name;
        // A slot with no sub-state is expected to point at one shared empty entry and not to be
        // null, so the test compares addresses.
        EXPECT_NE(e->slot[1].subAbState, &SubAbState::sas_Empty()) << s.name;
    }
    // The loop compares against the generator's own constants; this literal also catches a change
    // to the constant itself.
    EXPECT_EQ(AbState::as_IndexFromName(kArrival.name), 291);

    const AbStateEntry* buff = AbState::as_FromName(kBuff.name);
    // The buff is filled at slot 3 and empty from slot 4, which pins where its strengths end.
    EXPECT_NE(buff->slot[3].subAbState, &SubAbState::sas_Empty());
    EXPECT_EQ(buff->slot[4].subAbState, &SubAbState::sas_Empty());
    EXPECT_EQ(buff->row->StateKind, 1u);
    EXPECT_EQ(AbState::as_FromName(kDebuff.name)->resistance, 4);

    EXPECT_STREQ(elements.asl_GetElement(kPoison.index)->ase_Name(), "Tick");
    EXPECT_EQ(GetAbStateArgument(AbState::as_FromName(kPoison.name)->slot[1], 26), 2000);
    EXPECT_EQ(elements.asl_GetElement(kShield.index)
                  ->ase_InitialRestCount(AbState::as_FromName(kShield.name), 1, nullptr),
              500);
    EXPECT_EQ(AbState::as_FromName(kStacking.name)->row->StackLimit, 3);
    EXPECT_NE(AbState::as_FromName(kStacking.name)->slot[3].subAbState, &SubAbState::sas_Empty());

    const AbStateEntry* aura = AbState::as_FromName(kAura.name);
    EXPECT_TRUE(elements.asl_GetElement(kAura.index)->ase_IsAura());
    // The names sit in fixed-size arrays that a long name may fill without a closing zero. strnlen
    // stops at the array's end, and the std::string copy supplies the zero that c_str needs.
    for (const auto& name : aura->row->PartyState)
        EXPECT_EQ(AbState::as_IndexFromName(std::string(name, strnlen(name, sizeof name)).c_str()), kAuraMember.index);

    EXPECT_EQ(AbState::as_FromName(kKeptOverDeath.name)->saveType->KeepOverDeath, 1);
    EXPECT_EQ(AbState::as_FromName(kBuff.name)->saveType->KeepOverDeath, 0);
    EXPECT_EQ(AbState::as_FromName(kBuff.name)->saveType->SaveToDatabase, 1);
}

} // namespace
