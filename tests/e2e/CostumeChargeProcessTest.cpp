// The costume charge refill over the real zoneserver: Aldric's CostumeSaber
// at 480 of its 500 takes a SaberCharge100 and ends at 500 (12/54), the
// charge item spent and the new charge in the store; a refused refill
// keeps both; a full saber is refused at once (6791) with nothing asked.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"
#include "tools/worldgen/CostumeChargeRows.h"
#include "tools/worldgen/CostumeRows.h"

namespace costume_charge_process_test {

namespace {

using namespace zone_e2e;
namespace cc = worldgen::costumecharge;

constexpr uint16_t kSaberSlot = 24, kChargeSlot = 25;

std::vector<uint8_t> Charge(uint32_t v) {
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

class CostumeChargeProcess : public ZoneProcess {
protected:
    void StartWithSaber(uint32_t charge) {
        StartWithItems();
        if (HasFatalFailure()) return;
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        std::string error;
        ASSERT_TRUE(items.Add({9, kSaberSlot, 0x7E000201, worldgen::costumesample::kSaber, Charge(charge)}, &error))
            << error;
        ASSERT_TRUE(items.Add({9, kChargeSlot, 0x7E000202, cc::kChargeItem, {2}}, &error)) << error;
        local_->Items().Put(Character(0).charNo, items);
    }
    std::optional<peers::StoredItem> Stored(uint16_t slot) {
        peers::CharacterItems items = local_->Items().Get(Character(0).charNo).value_or(peers::CharacterItems{});
        for (const peers::StoredItem& i : items.items)
            if (i.box == 9 && i.slot == slot) return i;
        return std::nullopt;
    }
    // 12/53 for the saber's cell; the answer's {charge, code}.
    static std::pair<uint32_t, uint16_t> Refill(Player& p) {
        const uint16_t cell = uint16_t(9 << 10 | kSaberSlot);
        std::string body{char(kChargeSlot), char(cell & 0xFF), char(cell >> 8)};
        if (!p.client->SendScrambled(Command(12, 53), body)) return {0, 0};
        std::optional<Frame> f = p.Until([](const Frame& g) { return g.command == Command(12, 54); }, 15000);
        if (!f || f->body.size() != 8) return {0, 0};
        return {U32(f->body, 0), U16(f->body, 6)};
    }
};

TEST_F(CostumeChargeProcess, ASaberAt480IsRefilledTo500AndTheChargeItemIsSpent) {
    StartWithSaber(480);
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    EXPECT_EQ(Refill(p), (std::pair<uint32_t, uint16_t>{cc::kSaberFull, 6784})) << p.Printed();
    EXPECT_EQ(Stored(kSaberSlot)->attributes, Charge(cc::kSaberFull));
    EXPECT_EQ(peers::StoredLot(*Stored(kChargeSlot)), 1u);
    // Full now: refused before anything is asked.
    EXPECT_EQ(Refill(p).second, 6791) << p.Printed();
    EXPECT_EQ(DatabaseGot(Command(13, 141)), 1u);
}

TEST_F(CostumeChargeProcess, ARefusedRefillKeepsTheChargeAndTheItem) {
    StartWithSaber(480);
    if (IsSkipped() || HasFatalFailure()) return;
    Player p = Enter(Character(0).id);
    ASSERT_NE(p.handle, 0xFFFF);
    local_->ItemPlay().RefuseWith(6792);
    EXPECT_EQ(Refill(p).second, 6792) << p.Printed();
    local_->ItemPlay().RefuseWith(0);
    EXPECT_EQ(Stored(kSaberSlot)->attributes, Charge(480));
    EXPECT_EQ(peers::StoredLot(*Stored(kChargeSlot)), 2u);
    // The cells are free again.
    EXPECT_EQ(Refill(p).second, 6784) << p.Printed();
}

} // namespace

}  // namespace costume_charge_process_test
