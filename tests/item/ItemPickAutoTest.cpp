// The automatic pick-up switch: on only with an auto-pick minimon worn in
// slot 25 or 28, told to the player (4/189), and saved (16/28) only when it
// changes.
#include <gtest/gtest.h>

#include "item/AutoPickup.h"
#include "mob/MinimonDataBox.h"
#include "ItemPickFixture.h"

namespace {

using namespace pick_test;
using zone_test::U16;
using zone_test::U32;

constexpr uint16_t kPicker = 101, kUser = 102;  // minimons of type 1 and 2 here

class ItemPickAuto : public PickFixture {
protected:
    void SetUp() override {
        PickFixture::SetUp();
        g_MinimonDataBox.mmdb_Set(kPicker, CMinimonDataBox::kAutoPick);
        g_MinimonDataBox.mmdb_Set(kUser, CMinimonDataBox::kAutoUse);
    }
    void TearDown() override {
        g_MinimonDataBox.mmdb_Set(kPicker, 0);
        g_MinimonDataBox.mmdb_Set(kUser, 0);
        PickFixture::TearDown();
    }
    void Wear(uint16_t slot, uint16_t id) {
        ItemInventoryCell& cell = *PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(slot);
        cell.iic_Store(Record(id, 1, 0x6600 + slot));
    }
    void Switch(uint8_t flag, int n = 3) {
        Packet r(n);
        r.Put<uint16_t>(0, MakeCommandWord(4, 188));
        if (n >= 3) r.Put<uint8_t>(2, flag);
        AutoPickup::sp_Packet_4_188(*alice, r.data(), r.n);
    }
};

TEST_F(ItemPickAuto, TheSwitchNeedsAnAutoPickMinimonAndIsSavedWhenItChanges) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    struct Step {
        const char* name;
        uint16_t wear25, wear28;  // 0: nothing
        uint8_t flag;
        int n;
        uint8_t mode;
        int code;        // 4/189's code, -1: no answer
        int state;       // the flag 4/189 and 4/190 carry
        bool saved;
    };
    const Step steps[] = {
        {"a short body is dropped", kPicker, 0, 1, 2, 1, -1, 0, false},
        {"a mode other than normal, fight or riding is ignored", kPicker, 0, 1, 3, 3, -1, 0, false},
        {"no minimon: refused, the flag stays off", 0, 0, 1, 3, 1, AutoPickup::kRefused, 0, false},
        {"an auto-use minimon does not pick", kUser, 0, 1, 3, 1, AutoPickup::kRefused, 0, false},
        {"off while off: the state is told, nothing saved", 0, 0, 0, 3, 1, AutoPickup::kDone, 0, false},
        {"on with the picker in slot 28", 0, kPicker, 1, 3, 6, AutoPickup::kDone, 1, true},
        {"on again: told, not saved again", 0, kPicker, 1, 3, 2, AutoPickup::kDone, 1, false},
        {"off", kPicker, 0, 0, 3, 1, AutoPickup::kDone, 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        Wear(25, s.wear25 ? s.wear25 : 0xFFFF);
        Wear(28, s.wear28 ? s.wear28 : 0xFFFF);
        if (s.wear25 == 0) PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(25)->iic_Clear();
        if (s.wear28 == 0) PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(28)->iic_Clear();
        alice->so_SetMode(s.mode);
        Sent(alice);
        Switch(s.flag, s.n);
        const std::vector<std::string> answers = Of(alice, 4, 189);
        if (s.code < 0) {
            EXPECT_TRUE(answers.empty());
        } else {
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].size(), 5u);
            EXPECT_EQ(U16(answers[0], 2), s.code);
            EXPECT_EQ(uint8_t(answers[0][4]), s.state);
        }
        EXPECT_EQ(AutoPickup::IsOn(*alice), s.state == 1);
        const std::vector<std::string> saved = db.Sent();
        ASSERT_EQ(saved.size(), s.saved ? 1u : 0u);
        if (s.saved) {
            EXPECT_EQ(U16(saved[0], 0), MakeCommandWord(16, 28));
            EXPECT_EQ(U16(saved[0], 2), s.state);
            EXPECT_EQ(U32(saved[0], 4), 501u);
        }
    }
}

} // namespace
