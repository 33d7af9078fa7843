// Timed items over the real zoneserver with the database peer: Aldric's
// worn cape gets its date at his first minute (13/73, saved by the store);
// the term extender moves the date of the cape in his inventory by 720 hours
// (12/88 13848, the store's extender stack lowered); a world time past that
// date destroys it (13/89).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "e2e/ZoneProcess.h"
#include "foundation/PackedDate.h"
#include "tools/peers/ChargedPlay.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/PlayBytes.h"
#include "tools/worldgen/ChargedRows.h"

namespace timed_item_process_test {

namespace {

using namespace zone_e2e;
namespace cr = worldgen::chargedrows;

constexpr uint8_t kExtenderSlot = 36, kCapeSlot = 37;
constexpr uint8_t kWornSlot = 20;
constexpr uint64_t kWornReg = 0x0A00000000007001, kExtenderReg = 0x0A00000000007002, kCapeReg = 0x0A00000000007003;

uint32_t TimedPacked(time_t t) {
    struct tm local {};
    localtime_r(&t, &local);
    return PackedDateTime::pdt_FromTm(local).pdt_Value;
}

std::vector<uint8_t> CapeForm(uint32_t date) {
    std::vector<uint8_t> form(8, 0);
    std::memcpy(form.data(), &date, 4);
    return form;
}

class TimedItemProcess : public ZoneProcess {
protected:
    void TearDown() override {
        peers::TheChargedPlay().Clear();
        ZoneProcess::TearDown();
    }
    std::optional<peers::StoredItem> StoredItem(uint64_t regNo) {
        for (const peers::StoredItem& i : Stored().items)
            if (i.regNo == regNo) return i;
        return std::nullopt;
    }
    static uint32_t DateOf(const peers::StoredItem& i) {
        uint32_t d = 0;
        if (i.attributes.size() >= 4) std::memcpy(&d, i.attributes.data(), 4);
        return d;
    }
};

TEST_F(TimedItemProcess, AWornCapeGetsItsDateTheExtenderMovesItAndPastItTheCapeIsDestroyed) {
    StartWithItems();
    if (IsSkipped() || HasFatalFailure()) return;
    const time_t now = time(nullptr);
    const uint32_t capeDate = TimedPacked(now + 2 * 3600);
    peers::CharacterItems items = Stored();
    ASSERT_TRUE(items.Add({8, kWornSlot, kWornReg, cr::kTimedCape, CapeForm(0)}, nullptr));
    ASSERT_TRUE(items.Add({9, kExtenderSlot, kExtenderReg, cr::kTermExtender, {2}}, nullptr));
    ASSERT_TRUE(items.Add({9, kCapeSlot, kCapeReg, cr::kTimedCape, CapeForm(capeDate)}, nullptr));
    local_->Items().Put(Character(0).charNo, items);

    Player a = Enter(Character(0).id);
    ASSERT_NE(a.handle, 0xFFFF);
    // The worn cape's clock starts: 24 hours from now, saved by the store.
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] {
        std::optional<peers::StoredItem> worn = StoredItem(kWornReg);
        return worn && DateOf(*worn) != 0;
    })) << a.Printed();
    const uint32_t worn = DateOf(*StoredItem(kWornReg));
    EXPECT_TRUE(worn == TimedPacked(now + 24 * 3600) || worn == TimedPacked(now + 24 * 3600 + 60)) << std::hex << worn;
    EXPECT_GE(DatabaseGot(Command(13, 73)), 1u);

    // The extension: 720 hours more, one extender spent. The store holding
    // the worn cape's date does not mean the zone has its answer yet: until
    // then the inventory is busy and the request is refused, so it is asked
    // again as a player would.
    std::optional<Frame> answer;
    for (int tries = 0; tries < 20; ++tries) {
        ASSERT_TRUE(a.client->SendScrambled(Command(12, 87), std::string{char(kExtenderSlot), char(kCapeSlot)}));
        answer = a.Until([](const Frame& f) { return f.command == Command(12, 88); }, 15000);
        ASSERT_TRUE(answer && answer->body.size() == 2) << a.Printed();
        if (U16(answer->body, 0) != 13850) break;
        a.Until([](const Frame&) { return false; }, 500);
    }
    EXPECT_EQ(U16(answer->body, 0), 13848);
    const uint32_t extended = DateOf(*StoredItem(kCapeReg));
    PackedDateTime expected(capeDate);
    expected.pdt_AddSeconds(int64_t(720) * 3600);
    EXPECT_EQ(extended, expected.pdt_Value);
    ASSERT_TRUE(StoredItem(kExtenderReg).has_value());
    EXPECT_EQ(StoredItem(kExtenderReg)->attributes, std::vector<uint8_t>{1});

    // The world's time past the new date: the cape goes at that minute.
    // Half an hour off the current minute, so the zone takes it as a new one.
    const time_t past = now + time_t(720 + 3) * 3600 + 1800;
    struct tm t {};
    localtime_r(&past, &t);
    ASSERT_TRUE(local_->SendFromWorldManager(peers::WorldTimeAt(t)));
    ASSERT_TRUE(peers::ServerPeer::WaitFor([&] { return !StoredItem(kCapeReg).has_value(); })) << a.Printed();
    EXPECT_TRUE(StoredItem(kExtenderReg).has_value());
}

} // namespace

}  // namespace timed_item_process_test
