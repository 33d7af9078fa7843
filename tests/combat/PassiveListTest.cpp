// The learned passives: the bit set, the set-abstate list along steps, the
// event walk, and the parameter fill.
#include <gtest/gtest.h>

#include "combat/skill/CharacterPassiveList.h"
#include "foundation/DataBoxRows.h"
#include "player/Parameter.h"
#include "SkillTableFixture.h"

namespace {

using namespace skill_test;

// Only the ID, the name and the previous step's name are set; the other columns stay 0. The
// default "-" goes to a passive with no earlier step, while Guard02 below names Guard01.
PassiveSkill Passive(uint16_t id, const std::string& name, const std::string& prev = "-") {
    PassiveSkill row{};
    Put<uint16_t>(row, 0, id);
    Text(row, 2, name);
    Text(row, 70, prev);
    return row;
}

// The passive is given by name, not by ID, so the text must match a row passed to LoadPassives.
// Byte 70 is fixed at 3, the strength the walk test expects its set hook to receive.
PSkillSetAbstate SetState(const std::string& passive, int32_t condition, uint16_t rate, const std::string& state) {
    PSkillSetAbstate row{};
    Text(row, 0, passive);
    Put<int32_t>(row, 32, condition);
    Put<uint16_t>(row, 36, rate);
    Text(row, 38, state);
    row.raw[70] = 3;
    return row;
}

class PassiveList : public SkillTables {
protected:
    // Works on a copy because passive 998 is added to every load. Both tables are written before
    // pdb_TryLoad reads them, and a null result means the load succeeded.
    void LoadPassives(const std::vector<PassiveSkill>& rows, const std::vector<PSkillSetAbstate>& sets) {
        std::vector<PassiveSkill> all = rows;
        all.push_back(Passive(998, "PowerofLove01"));
        WriteRows(all);
        WriteRows(sets);
        ASSERT_EQ(g_PassiveDataBox.pdb_TryLoad(), nullptr);
    }
};

TEST_F(PassiveList, IDsBelowTheBitCountAreStoredAndOthersRefused) {
    LoadPassives({}, {});
    CharacterPassiveList list;
    // Only row 998 is loaded, so storing 999 shows that the ID is checked against the number of
    // bits and not against the table.
    EXPECT_TRUE(list.psl_Store(999));
    EXPECT_TRUE(list.cpl_IsLearned(999));
    EXPECT_FALSE(list.psl_Store(1000));
    EXPECT_FALSE(list.cpl_IsLearned(1000));
    EXPECT_EQ(Logged("CharacterPassiveList::cpl_Store : Invalid passive"), 1u);
    // The login record: a count past the body stores the IDs that are there.
    const uint8_t body[] = {5, 0, 7, 0, 0xE8, 0x03, 12, 0};
    list.cpl_Clear();
    // Read as little-endian words, the body is a count of 5 and the IDs 7, 1000 and 12. The 1000
    // is refused without ending the read, so 12 is still stored.
    list.psl_Store(body, sizeof body);
    EXPECT_EQ(list.cpl_LearnedIDs(), (std::vector<uint16_t>{7, 12}));
    list.cpl_Unlearn(7);
    EXPECT_EQ(list.cpl_LearnedIDs(), (std::vector<uint16_t>{12}));
}

TEST_F(PassiveList, AStepReplacesItsPreviousStepsEntryAndTheWalkStopsAtAFailure) {
    LoadPassives({Passive(1, "Guard01"), Passive(2, "Guard02", "Guard01"), Passive(5, "Calm01")},
                 {SetState("Guard01", 2, 1000, "StaA"), SetState("Guard02", 2, 1000, "StaB"),
                  SetState("Calm01", 2, 500, "StaC")});
    CharacterPassiveList list;
    list.psl_Store(1);
    list.psl_Store(5);
    // Guard02 takes out Guard01's entry and goes to the back of the list, so the order becomes 5,
    // 2. The learned bit of 1 stays set.
    list.psl_Store(2);
    EXPECT_TRUE(list.cpl_IsLearned(1));
    ASSERT_EQ(list.cpl_SetAbstateList().size(), 2u);
    EXPECT_EQ(list.cpl_SetAbstateList().front()->id, 5);
    EXPECT_EQ(list.cpl_SetAbstateList().back()->id, 2);

    // Calm01 (rate 500) comes first: a roll of 500 fails it and Guard02 never fires.
    struct Case {
        uint32_t roll;
        int condition;
        std::vector<std::string> set;
    } const cases[] = {{500, 2, {}}, {499, 2, {"StaC", "StaB"}}, {0, 1, {}}};
    // A roll passes when it is below the rate: 499 passes against 500, and 500 does not. The last
    // case rolls 0 but walks condition 1, which no entry has, so nothing is set.
    for (const Case& c : cases) {
        std::vector<std::string> set;
        CharacterPassiveList::WalkHooks hooks;
        hooks.roll = [&] { return c.roll; };
        hooks.set = [&](const char* name, uint8_t strength) {
            EXPECT_EQ(strength, 3);
            set.push_back(name);
            return true;
        };
        EXPECT_EQ(list.cpl_Walk(c.condition, hooks), int(c.set.size()));
        EXPECT_EQ(set, c.set) << c.roll;
    }
    // A refused state ends the walk too.
    int tries = 0;
    CharacterPassiveList::WalkHooks refuse;
    refuse.roll = [] { return 0u; };
    // Calm01 passes its roll and is refused here. One try and a result of 0 show that a refused
    // state is not counted and that Guard02 is not reached.
    refuse.set = [&](const char*, uint8_t) { return ++tries, false; };
    EXPECT_EQ(list.cpl_Walk(2, refuse), 0);
    EXPECT_EQ(tries, 1);
}

TEST_F(PassiveList, ParametersTakeTheHigherIDsColumnAndTheWeaponsMastery) {
    PassiveSkill low = Passive(3, "Low01"), high = Passive(9, "High01");
    // Both rows fill the same column, with 40 and 25. The expected 25 is neither the sum nor the
    // larger value: passive 9 overrides passive 3.
    Put<int32_t>(low, 202, 40);
    Put<int32_t>(high, 202, 25);
    Put<int32_t>(high, 66, 1);
    Put<int32_t>(high, 106, 150);  // one-handed type 1 rate
    Put<int32_t>(high, 154, 12);   // and additive
    Put<int32_t>(high, 218, 0);    // a zero rate leaves kind 22 alone
    Put<int32_t>(high, 224, 30);
    Put<uint16_t>(high, 232, 10);  // condition parameters 28-31, step 100
    Put<uint16_t>(high, 234, 100);
    LoadPassives({low, high}, {});
    CharacterPassiveList list;
    list.psl_Store(3);
    list.psl_Store(9);

    struct Case {
        const char* what;
        uint8_t hand;
        int32_t type;
        int32_t add, rate;
    } const cases[] = {
        {"one-handed type 1", 0, 1, 12, 1150},
        {"two-handed type 1", 1, 1, 0, 1000},
        {"no weapon", 0xFF, 0, 0, 1000},
    };
    for (const Case& c : cases) {
        ItemInfo weapon{};
        weapon.raw[122] = c.hand;
        std::memcpy(weapon.raw + 232, &c.type, 4);
        // Each case starts from a new container with neutral clusters, 0 for the additive and 1000
        // for the multiplicative one, so a rate of 150 reads back as 1150 and one of 30 as 1030.
        Parameter::Container p;
        p.cluster[Parameter::PassiveAdd] = Parameter::Cluster::Additive();
        p.cluster[Parameter::PassiveMul] = Parameter::Cluster::Multiplicative();
        list.cpl_RecalcParam(p, c.hand == 0xFF ? nullptr : &weapon);
        EXPECT_EQ(p.cluster[Parameter::PassiveAdd][Parameter::TB], 25) << c.what;
        EXPECT_EQ(p.cluster[Parameter::PassiveAdd][Parameter::WCSumValue], c.add) << c.what;
        EXPECT_EQ(p.cluster[Parameter::PassiveMul][Parameter::WCSumValue], c.rate) << c.what;
        EXPECT_EQ(p.cluster[Parameter::PassiveMul][22], 1000) << c.what;
        EXPECT_EQ(p.cluster[Parameter::PassiveMul][Parameter::WCmin], 1030) << c.what;
        EXPECT_EQ(p.condition[Parameter::CondMAmax].Id(), 9) << c.what;
        EXPECT_EQ(p.condition[Parameter::CondMAmax].Step(), 100) << c.what;
        EXPECT_EQ(p.condition[Parameter::CondAC].Count(), 0) << c.what;
    }
}

} // namespace
