// The parameter container: the order the total is built in, the factors
// that are skipped or zero, the 32-bit bounds, and the condition tables.
#include <gtest/gtest.h>

#include <cstring>

#include "player/Parameter.h"
#include "player/ParameterPackets.h"
#include "server/ProtocolPacket.h"

namespace {

using namespace Parameter;

class Totals : public ::testing::Test {
protected:
    void SetUp() override { c.c_Init(); }
    Container c;
};

TEST_F(Totals, SourcesAddAndMultiplyInTheirOrder) {
    // Base 20 + equipment 10 = 30; equipment rate 1100 → 33; state rate 1000
    // leaves it; passive rate 1050 → 34 (34.65 cut); + passives 2 + states 5 → 41;
    // last rate 1050 → 43.
    c.cluster[Base][STR] = 20;
    c.cluster[EquipAdd][STR] = 10;
    c.cluster[EquipRateMul][STR] = 1100;
    c.cluster[PassiveMul][STR] = 1050;
    c.cluster[PassiveAdd][STR] = 2;
    c.cluster[AbstateAdd][STR] = 5;
    c.cluster[LastMul][STR] = 1050;
    // Sources the total does not use change nothing in it.
    c.cluster[EquipMul][STR] = 5000;
    c.cluster[EquipRateAdd][STR] = 77;
    c.cluster[UpgradeMul][STR] = 0;
    c.c_MakeTotal();
    EXPECT_EQ(c.c_Total()[STR], 43);
    EXPECT_EQ(c.c_Component(ComponentId(STR, kTotal)), 43);
}

TEST_F(Totals, AFactorOf1000IsSkippedAnd0Zeroes) {
    Cluster value;
    value[WCmin] = INT32_MAX;  // × 1000 / 1000 would overflow if it were applied
    value[WCmax] = -7;
    value[30] = 999;
    Cluster factor = Cluster::Multiplicative();
    factor[WCmax] = 0;
    factor[30] = 1500;
    value *= factor;
    EXPECT_EQ(value[WCmin], INT32_MAX);
    EXPECT_EQ(value[WCmax], 0);
    EXPECT_EQ(value[30], 1498);  // multiplied once
}

TEST_F(Totals, OnlyKinds0To31TakePartAndResultsStayIn32Bits) {
    Cluster a, b;
    a[31] = INT32_MAX;
    b[31] = 5;
    a[32] = 1;
    b[32] = 100;
    a[AC] = INT32_MIN;
    b[AC] = -1;
    a += b;
    EXPECT_EQ(a[31], INT32_MAX);
    EXPECT_EQ(a[AC], INT32_MIN);
    EXPECT_EQ(a[32], 1);
    Cluster f;
    f[TH] = 100000000;
    a[TH] = 100000000;
    a *= f;
    EXPECT_EQ(a[TH], INT32_MAX);
    f[TH] = -100000000;
    a[TH] = 100000000;
    a *= f;
    EXPECT_EQ(a[TH], INT32_MIN);
}

TEST_F(Totals, PrimaryStatsStayAtLeast1OthersMayGoNegative) {
    for (int k = STR; k <= MEN; ++k) c.cluster[AbstateAdd][k] = -100;
    c.cluster[AbstateAdd][AC] = -100;
    c.c_MakeTotal();
    for (int k = STR; k <= MEN; ++k) EXPECT_EQ(c.c_Total()[k], 1) << k;
    EXPECT_EQ(c.c_Total()[AC], -100);
}

TEST_F(Totals, InitResetsEveryPartAndComponentIdsAddressTheRun) {
    c.cluster[WeaponTitleMul][0] = 5;
    c.AbsPolymorphMob = 12;
    c.AbsActionBlock = 0xFF;
    c.PassiveHealRate = 9;
    c.condition[CondTB].cbcp_Set(3, 100, 5);
    c.c_Init();
    EXPECT_EQ(c.c_Component(ComponentId(0, WeaponTitleMul)), 1000);
    EXPECT_EQ(c.c_Component(ComponentId(CriticalRate, WeaponTitleMul)), 0);
    EXPECT_EQ(c.c_Component(ComponentId(33, WeaponTitleMul)), 0);
    EXPECT_EQ(c.c_Component(ComponentId(43, AbstateMul)), 0);
    EXPECT_EQ(c.c_Component(ComponentId(49, AbstateMul)), 1000);
    EXPECT_EQ(c.AbsPolymorphMob, 0xFFFF);
    EXPECT_EQ(c.AbsActionBlock, 0xF8);  // only bits 0-2 belong to the states
    EXPECT_EQ(c.AbsSPUseRate, 1000);
    EXPECT_EQ(c.PassiveHealRate, 0);
    EXPECT_EQ(c.condition[CondTB].Count(), 0);
    EXPECT_EQ(c.condition[CondTB].Id(), -1);
    c.cluster[AbstateAdd][AC] = 42;
    EXPECT_EQ(ComponentId(AC, AbstateAdd), 568);
    EXPECT_EQ(c.c_Component(568), 42);
    EXPECT_EQ(c.c_Component(-1), 0);
    EXPECT_EQ(c.c_Component(kComponents), 0);
}

TEST(ParameterCompare, ReportsChangedKinds0To14UnderTheirCodes) {
    Cluster old, now;
    now[STR] = 1;
    now[MEN] = 2;   // code 5
    now[Kind14] = 3;  // code 15
    now[15] = 4;    // never compared
    Change list[16];
    int n = now.c_compare(old, list, 0, 16);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(list[0].code, 0);
    EXPECT_EQ(list[1].code, 5);
    EXPECT_EQ(list[1].value, 2);
    EXPECT_EQ(list[2].code, 15);
    EXPECT_EQ(now.c_compare(old, list, 0, 2), 2);  // never past the room
}

TEST(ConditionParameter, StepsCoverTheLostShareOfHP) {
    ChangeByConditionParam p;
    EXPECT_EQ(p.cbcp_Set(7, 300, 50), 4);
    EXPECT_EQ(p.Count(), 4);
    PacketBuilder<8192> out;
    ASSERT_TRUE(p.cbcp_Build(100, 1024, 28, false, out));
    // entry i = base × i × value / 1000
    EXPECT_EQ(p.cbcp_GetByRate(0), 0);
    EXPECT_EQ(p.cbcp_GetByRate(299), 0);
    EXPECT_EQ(p.cbcp_GetByRate(300), 5);
    EXPECT_EQ(p.cbcp_GetByRate(1000), 15);  // entry 3
    EXPECT_EQ(p.cbcp_GetByRate(1200), 0);   // beyond the table
    EXPECT_EQ(p.cbcp_GetByRate(-1), 0);
    EXPECT_EQ(out.pp_Length(), 8 + 6 * 4);
    const char* d = out.pp_Data();
    uint16_t head[4];
    memcpy(head, d, sizeof head);
    EXPECT_EQ(head[0], proto::NC_CHAR_CHANGEBYCONDITION_PARAM_CMD.Word());
    EXPECT_EQ(head[1], 7);
    EXPECT_EQ(head[2], 300);
    EXPECT_EQ(head[3], 4);
    uint32_t shown;
    memcpy(&shown, d + 8 + 6 * 3 + 2, 4);
    EXPECT_EQ(d[8 + 6 * 3], 28);
    EXPECT_EQ(d[8 + 6 * 3 + 1], 3);
    EXPECT_EQ(shown, 115u);  // (100 + 15) × 1024 >> 10
    // The same base and factor again send nothing.
    EXPECT_FALSE(p.cbcp_Build(100, 1024, 28, false, out));
    // A copy (a snapshot of the player's state) owns a table of its own.
    ChangeByConditionParam copy(p);
    ASSERT_TRUE(p.cbcp_Build(100, 2048, 35, true, out));
    EXPECT_EQ(p.cbcp_GetByIndex(0), 50);  // flat: value × (i + 1)
    EXPECT_EQ(p.cbcp_GetByIndex(3), 200);
    EXPECT_EQ(copy.cbcp_GetByIndex(3), 15);
}

TEST(ConditionParameter, Step0AndValue0LeaveItCleared) {
    ChangeByConditionParam p;
    p.cbcp_Set(1, 100, 1);
    EXPECT_EQ(p.cbcp_Set(1, 0, 5), 0xFFFF);
    EXPECT_EQ(p.Count(), 0);
    EXPECT_EQ(p.cbcp_GetByRate(500), 0);
    EXPECT_EQ(p.cbcp_Set(1, -10, 5), 0xFFFF);
    EXPECT_EQ(p.cbcp_Set(1, 100, 0), 0);
    EXPECT_EQ(p.Id(), -1);
    PacketBuilder<64> out;
    EXPECT_FALSE(p.cbcp_Build(1, 1, 28, false, out));
    // Step 1 needs 1000 entries; every one is reachable.
    EXPECT_EQ(p.cbcp_Set(2, 1, 3), 1000);
    PacketBuilder<8192> big;
    ASSERT_TRUE(p.cbcp_Build(0, 1024, 35, true, big));
    EXPECT_EQ(p.cbcp_GetByRate(999), 3000);
    EXPECT_EQ(big.pp_Length(), 8 + 6 * 1000);
    // A builder too small for the table logs and sends nothing.
    PacketBuilder<64> small;
    EXPECT_FALSE(p.cbcp_Build(0, 2048, 35, true, small));
}

} // namespace
