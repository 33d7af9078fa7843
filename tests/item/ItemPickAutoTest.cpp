// The automatic pick-up switch: on only with an auto-pick minimon worn in
// slot 25 or 28, told to the player (4/189), and saved (16/28) only when it
// changes.
#include <gtest/gtest.h>

#include "item/AutoPickup.h"
#include "item/ItemDestroy.h"
#include "item/ItemService.h"
#include "player/EnterZoneSteps.h"
#include "player/PlayerPacketHandlers.h"
#include "server/WorldManagerSession.h"
#include "world/ObjectOpsTable.h"
#include "world/BriefRecords.h"
#include "mob/MinimonDataBox.h"
#include "ItemPickFixture.h"

namespace {

using namespace pick_test;
using zone_test::U16;
using zone_test::U32;

// Drives the automatic pick-up switch through the player's request, the login step, the answers to
// item changes and the world manager's option packet. The tests put minimons straight into the
// worn cells, trigger one of these paths, then compare the player's flag with the packets sent to
// the player or captured on the way to the game database. The flag lives in the player's state,
// and a copy is kept in the player's brief record. A request needs a worn auto-pick minimon, while
// a saved flag is kept at login even without one.
constexpr uint16_t kPicker = 101, kUser = 102;  // minimons of type 1 and 2 here

class ItemPickAuto : public PickFixture {
protected:
    // The minimon types go into a global data box, so TearDown sets both back to 0 before the base
    // fixture ends.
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
    // Writes the cell directly, without any equip request or answer, so wearing something does not
    // itself run the code under test. The registration number follows the slot: slot 25 gives
    // 0x6619.
    void Wear(uint16_t slot, uint16_t id) {
        ItemInventoryCell& cell = *PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(slot);
        cell.iic_Store(Record(id, 1, 0x6600 + slot));
    }
    // With n = 2 the packet holds just the command word, and the flag is left out because there is
    // no room for it.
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
    // The rows build on each other, since the flag is not reset between them. "On again" is not
    // saved because the row before it switched on, and the final "off" is saved because the flag
    // is still on by then.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        // A 0 in the row means an empty slot: the cell is first written with 0xFFFF and then
        // cleared below, which also removes what the previous row wore.
        Wear(25, s.wear25 ? s.wear25 : 0xFFFF);
        Wear(28, s.wear28 ? s.wear28 : 0xFFFF);
        if (s.wear25 == 0) PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(25)->iic_Clear();
        if (s.wear28 == 0) PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(28)->iic_Clear();
        alice->so_SetMode(s.mode);
        // Takes away what has been sent so far, so that the answers counted below belong to this
        // row's request.
        Sent(alice);
        Switch(s.flag, s.n);
        const std::vector<std::string> answers = Of(alice, 4, 189);
        if (s.code < 0) {
            EXPECT_TRUE(answers.empty());
        } else {
            ASSERT_EQ(answers.size(), 1u);
            // The answer is 5 bytes: the command word, a 16-bit code at 2 and the flag at 4.
            EXPECT_EQ(answers[0].size(), 5u);
            EXPECT_EQ(U16(answers[0], 2), s.code);
            EXPECT_EQ(uint8_t(answers[0][4]), s.state);
        }
        EXPECT_EQ(AutoPickup::IsOn(*alice), s.state == 1);
        // Sent hands out just what came since the last call; otherwise the final row would also
        // count the save made two rows earlier.
        const std::vector<std::string> saved = db.Sent();
        ASSERT_EQ(saved.size(), s.saved ? 1u : 0u);
        if (s.saved) {
            EXPECT_EQ(U16(saved[0], 0), MakeCommandWord(16, 28));
            // The save carries the new flag as 16 bits at offset 2 and the character number at 4.
            EXPECT_EQ(U16(saved[0], 2), s.state);
            EXPECT_EQ(U32(saved[0], 4), 501u);
        }
    }
}

TEST_F(ItemPickAuto, TheLoginShowsTheSavedFlagAndReappliesItWithAMinimon) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    InstallPlayerItemBoxes();
    struct Case {
        const char* name;
        uint8_t saved;     // the world manager's option
        uint8_t stale;     // the brief byte a former player of the object left
        uint16_t wear25;   // 0: nothing
        bool notice;       // 4/189 7680 and 4/190
    };
    const Case cases[] = {
        {"on with the picker: told", 1, 0, kPicker, true},
        {"on without a minimon: kept, not told", 1, 0, 0, false},
        {"off with the picker: told off", 0, 1, kPicker, true},
        {"off with an auto-use minimon: shown off", 0, 1, kUser, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(25)->iic_Clear();
        if (c.wear25 != 0) Wear(25, c.wear25);
        PlayerState::Of(*alice)->autoPick = c.saved;
        // In the last two rows the old byte is the opposite of the saved flag, so a login step
        // that left it alone would fail the check below.
        alice->sp_BriefRecord()[BriefRecord::Char::kAutoPickUp] = c.stale;
        Sent(alice);
        EnterZoneSteps::AutoPickAndMinimon(*alice);
        // The brief byte follows the saved flag in each row, with or without a minimon; only the
        // notice depends on wearing an auto-pick one.
        EXPECT_EQ(alice->sp_BriefRecord()[BriefRecord::Char::kAutoPickUp], c.saved);
        EXPECT_EQ(AutoPickup::IsOn(*alice), c.saved == 1);
        const std::vector<std::string> told = Of(alice, 4, 189);
        ASSERT_EQ(told.size(), c.notice ? 1u : 0u);
        if (c.notice) {
            EXPECT_EQ(U16(told[0], 2), AutoPickup::kDone);
            EXPECT_EQ(uint8_t(told[0][4]), c.saved);
        }
        EXPECT_TRUE(db.Sent().empty()) << "nothing changed, nothing saved";
    }
    // Undoes InstallPlayerItemBoxes, whose table is global.
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
}

TEST_F(ItemPickAuto, ChangesOfTheWornItemsEndItWithoutAnAutoPickMinimon) {
    // The hooks are shared by the whole process. They are emptied before registering and again at
    // the end, so this test neither inherits hooks nor leaves its own behind.
    ItemDestroy::TheAutoPickHooks() = {};
    AutoPickup::Register();
    // One 12-byte layout serves all three commands: player handle at 2, character number at 4,
    // lock index at 8 and result code at 10.
    auto answer = [&](uint32_t command, uint32_t charNo) {
        Packet a(12);
        a.Put<uint16_t>(0, MakeCommandWord(13, command));
        a.Put<uint16_t>(2, H(alice));
        a.Put<uint32_t>(4, charNo);
        a.Put<uint16_t>(8, 0xFFF0);  // a lock index nobody holds
        a.Put<uint16_t>(10, ItemDestroy::kDestroyed);
        return a;
    };
    struct Case {
        const char* name;
        uint16_t wear25, wear28;  // 0: nothing, what the change left worn
        uint32_t command;         // 17 equip, 20 unequip, 90 destruction
        uint32_t charNo;
        bool on;                  // after the answer
    };
    const Case cases[] = {
        {"equipped over the only picker", 0, kUser, 17, 501, false},
        {"one picker taken off, the other still worn", 0, kPicker, 20, 501, true},
        {"the last picker taken off", 0, 0, 20, 501, false},
        {"the picker destroyed", kUser, 0, 90, 501, false},
        {"the picker still worn after a destruction", kPicker, 0, 90, 501, true},
        {"an answer for another character", 0, 0, 20, 999, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each row keeps a save from one row out of the next row's count.
        zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
        for (uint16_t slot : {25, 28}) PlayerItems::OfPlayer(*alice).inventory.equipment.ib_MutableCell(slot)->iic_Clear();
        // The flag is set directly, so each row starts switched on without a request or a save.
        PlayerState::Of(*alice)->autoPick = 1;
        if (c.wear25 != 0) Wear(25, c.wear25);
        if (c.wear28 != 0) Wear(28, c.wear28);
        Packet a = answer(c.command, c.charNo);
        // The destruction answer goes through its own handler and reaches the switch by the
        // registered hook; equip and unequip answers are passed to the switch directly.
        if (c.command == 90)
            ItemDestroy::gds_NC_ITEMDB_DESTROY_ACK(a.data(), a.n);
        else
            AutoPickup::sp_AfterEquipAnswer(a.data(), a.n);
        EXPECT_EQ(AutoPickup::IsOn(*alice), c.on);
        // Switching off saves once and staying on saves nothing. The row for character 999 stays
        // on although no picker is worn, because the number does not match 501.
        EXPECT_EQ(db.Sent().size(), c.on ? 0u : 1u) << "switched off and saved";
    }
    ItemDestroy::TheAutoPickHooks() = {};
}

TEST_F(ItemPickAuto, TheWorldManagersFirstOptionIsTheSavedFlag) {
    // 1 comes before 0, so the second pass has to turn off a flag that is on.
    for (const uint8_t option : {1, 0}) {
        SCOPED_TRACE(int(option));
        Packet p(23);
        p.Put<uint16_t>(0, MakeCommandWord(4, 211));
        p.Put<uint32_t>(4, 501);
        // The first option is the byte at offset 16. The test puts on no minimon, and the flag is
        // taken over all the same.
        p.Put<uint8_t>(16, option);
        WorldManagerSession s;
        PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_SINGLE_OPTION_CMD(s, p.data(), p.n);
        EXPECT_EQ(AutoPickup::IsOn(*alice), option == 1);
        EXPECT_EQ(alice->sp_BriefRecord()[BriefRecord::Char::kAutoPickUp], option);
    }
}

} // namespace
