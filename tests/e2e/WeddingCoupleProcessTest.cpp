// The generated world's wedding couple over the real zoneserver, as
// `./zone.sh run` serves them: Wystan proposes to Wenna with the proposal
// item he is stored with, she says yes (4800), both are engaged at the
// database and his item leaves the store; their preparation items stay for
// the hall.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/WeddingPlay.h"
#include "tools/worldgen/EnchantRows.h"
#include "tools/worldgen/WeddingCouple.h"

namespace wedding_couple_process_test {

namespace {

using namespace zone_e2e;
namespace couple = worldgen::weddingcouple;

class WeddingCoupleProcess : public ZoneProcess {
protected:
    void SetUp() override {
        ZoneProcess::SetUp();
        peers::TheWeddingPlay().Reset();
    }
    void TearDown() override {
        peers::TheWeddingPlay().Reset();
        ZoneProcess::TearDown();
    }
    size_t CoupleHolds(uint32_t charNo, const char* special) {
        const uint16_t id = worldgen::enchantsample::SpecialItemId(special);
        size_t n = 0;
        for (const peers::StoredItem& i : local_->Items().Get(charNo).value_or(peers::CharacterItems{}).items)
            n += i.box == 9 && i.itemID == id;
        return n;
    }
};

TEST_F(WeddingCoupleProcess, TheStoredCoupleGetsEngagedWithHisStoredProposalItem) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_EQ(CoupleHolds(couple::kGroomCharNo, "ProposeRing"), 1u);
    ASSERT_EQ(CoupleHolds(couple::kGroomCharNo, "WeddingCoupon"), 1u);
    ASSERT_EQ(CoupleHolds(couple::kBrideCharNo, "WeddingCoupon"), 1u);
    Player bride = Enter(couple::kBride);
    ASSERT_NE(bride.handle, 0xFFFF) << bride.Printed();
    Player groom = Enter(couple::kGroom);
    ASSERT_NE(groom.handle, 0xFFFF) << groom.Printed();

    // His item on her: the proposal's mark (8/78), then his words reach her.
    std::optional<Frame> used;
    for (int tries = 0; tries < 10 && !used; ++tries) {
        ASSERT_TRUE(groom.client->SendScrambled(Command(9, 1), U16Body(bride.handle)));
        ASSERT_TRUE(groom.client->SendScrambled(Command(12, 21), std::string{char(couple::kProposalSlot), char(9)}));
        used = groom.Until([](const Frame& f) { return f.command == Command(12, 22) && f.body.size() >= 2; }, 3000);
        if (used && U16(used->body, 0) != 1792) used.reset();
    }
    ASSERT_TRUE(used.has_value()) << groom.Printed();
    ASSERT_TRUE(groom.client->SendScrambled(Command(8, 79), std::string(36, 'w')));
    ASSERT_TRUE(bride.Until([](const Frame& f) { return f.command == Command(8, 80); }, 20000).has_value())
        << bride.Printed();
    ASSERT_TRUE(bride.client->SendScrambled(Command(8, 81), std::string(2, '\0') + std::string(1, '\1') + "Yes"));
    std::optional<Frame> answer = groom.Until([](const Frame& f) { return f.command == Command(8, 82); }, 20000);
    ASSERT_TRUE(answer && answer->body.size() == 41) << groom.Printed();
    EXPECT_EQ(U16(answer->body, 2), 4800);
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] {
        return peers::TheWeddingPlay().Get(couple::kGroomCharNo).stage == 1 &&
               peers::TheWeddingPlay().Get(couple::kBrideCharNo).stage == 1;
    }));
    EXPECT_TRUE(peers::ServerPeer::WaitFor([&] { return CoupleHolds(couple::kGroomCharNo, "ProposeRing") == 0; }));
    EXPECT_EQ(CoupleHolds(couple::kGroomCharNo, "WeddingCoupon"), 1u);
    EXPECT_EQ(CoupleHolds(couple::kBrideCharNo, "WeddingCoupon"), 1u);
}

} // namespace

}  // namespace wedding_couple_process_test
