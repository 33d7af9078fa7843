// The service items: the rename ticket's and the unbind scroll's refusals
// (nothing asked, nothing locked), their requests' forms (the stack's
// lowered form or the used-up flag), their answers (applied only on the
// database's success, freed untouched otherwise), and the remote account
// storage's gates (no charm, already open, a busy lock list).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/DataBoxTestWorld.h"
#include "foundation/ItemDataBox.h"
#include "item/ItemAttribute.h"
#include "item/ItemBelongAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemService.h"
#include "foundation/BinaryTableWriter.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ChatColourItem.h"
#include "itemfeature/ItemFeatureTables.h"
#include "itemfeature/UsedItemEffect.h"
#include "itemfeature/ServiceItems.h"
#include "player/PlayerState.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "support/LinkCapture.h"
#include "support/PacketBytes.h"
#include "support/RecordHandlerFixture.h"
#include "tools/worldgen/ServiceItemRows.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelPlayer.h"

namespace {

namespace si = worldgen::serviceitems;
using zone_test::U16;
using zone_test::U32;

constexpr uint16_t kOtherScroll = 364;  // an unbind scroll of another value at byte 131
constexpr uint16_t kHighTint = 366;     // a chat-colour item for level 50

// A map that consists only of its field row. All flags start at zero, so a test must switch on
// each one it needs.
struct ServiceMap : FieldMapBase {
    uint8_t row[512] = {};
    const uint8_t* fm_GetFieldRow() const override { return row; }
};

struct StorageOpenOps : item::ObjectOps {
    int opened = 0;
    // Counts only openings of kind 1, so a call with another kind leaves the counter unchanged and
    // fails the test's expectation.
    void sp_AccountStorageOpen(OrvelObjectClass::OrvelObject&, uint8_t kind) override { opened += kind == 1; }
};

// Writes a small item world to disk, loads the global tables from it and sets alice on a bare map.
// The helpers build client requests and database answers byte by byte and hand them straight to
// the handlers, so a test plays both the client and the database.
class ServiceItems : public record_test::RecordFixture {
protected:
    void SetUp() override {
        RecordFixture::SetUp();
        // The two extra items must be added before Write, because the item table is loaded from
        // the written files and not from this object.
        world.world.AddItem(kOtherScroll, "OddUnbindScroll", "Etc");
        uint8_t* raw = reinterpret_cast<uint8_t*>(&world.world.itemInfo.back());
        const uint32_t use = si::kUnbindUse, match = 2, maxLot = 5;
        std::memcpy(raw + ItemInfoField::kKind, &use, 4);
        std::memcpy(raw + si::kMatchAt, &match, 4);
        std::memcpy(raw + ItemInfoField::kMaxLot, &maxLot, 4);
        world.world.AddItem(kHighTint, "HighTint", "Etc");
        // The pointer is taken afresh: back() is now the second added item, and the one held
        // before belongs to the first.
        raw = reinterpret_cast<uint8_t*>(&world.world.itemInfo.back());
        const uint32_t level = 50;
        std::memcpy(raw + ItemInfoField::kRequiredLevel, &level, 4);
        std::memcpy(raw + ItemInfoField::kMaxLot, &maxLot, 4);
        ASSERT_TRUE(world.Write());
        ASSERT_EQ(g_ItemDataBox.idb_TryLoad(world.Root().c_str()), nullptr) << world.FailureLog();
        ASSERT_TRUE(g_ItemBelongAttribute.LoadBelongTypeInfo(world.Path("BelongTypeInfo.orv").c_str()));
        alice->so_FeatureStateOrMake<PlayerState>(ObjectFeature::Player);
        alice->so_SetMode(1);
        // Item use is allowed on the map by default; the chat-colour test clears this flag to get
        // the map refusal.
        map.row[FieldListRow::kItemDrop] = 1;
        alice->so_SetFieldMap(&map);
    }
    // The map is a member of this fixture and the installed operations can be a test's local
    // object, so both are detached before the base fixture ends.
    void TearDown() override {
        alice->so_SetFieldMap(nullptr);
        ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, nullptr);
        RecordFixture::TearDown();
    }
    ItemInventoryCell& Cell(int slot) {
        return *PlayerItems::OfPlayer(*alice).inventory.ci_Box(ItemBoxType::Inventory)->ib_MutableCell(slot);
    }
    // Lot and belong word are written through the item's attribute class, since the class of the
    // id decides where they lie in the attribute bytes. The bytes are zeroed first, so an item put
    // without the bound flag has a belong word of 0.
    void Put(int slot, uint16_t id, uint32_t lot, uint64_t regNo, bool bound = false) {
        ItemRecord r;
        r.ir_RegNo = regNo;
        r.ir_ItemID = id;
        std::memset(r.ir_Attr, 0, sizeof r.ir_Attr);
        const ItemAttributeClass& kind = ItemAttributeClassContainer::Get()[id];
        kind.iac_SetLot(r, lot);
        if (bound) kind.iac_SetBelongWord(r, 1);
        Cell(slot).iic_Store(r);
    }
    // The codes of the answers of one command in alice's batch.
    std::vector<uint16_t> Answers(uint16_t command) {
        std::vector<uint16_t> out;
        // Only packets of the asked command are returned, but the whole batch is emptied
        // afterwards. Each call therefore sees just what was sent since the last one, and packets
        // of other commands are dropped with it.
        for (const std::string& f : record_test::Packets(*alice))
            if (f.size() >= 4 && U16(f, 0) == command) out.push_back(U16(f, 2));
        alice->sp_OutputBatch().pcb_Clear();
        return out;
    }
    void Rename(uint8_t slot) {
        // The command word is sent low byte first: 45 << 10 | 16 has the low byte 16 and the high
        // byte 45 << 2, which is 180. The slot is the only payload.
        const char req[3] = {char(16), char(45 << 2), char(slot)};
        service_items::sp_NC_USER_CONNECTION_CHANGE_CHAR_ID_ITEM_USE_REQ(*alice, req, 3);
    }
    // Plays the database's answer. lockIndex must be the one the request carried, because that is
    // how the answer finds the cell being held; code decides whether the use is applied.
    void RenameAnswer(uint16_t lockIndex, uint16_t code) {
        record_test::Packet a(14);
        a.Put<uint16_t>(0, uint16_t(45 << 10 | 18));
        a.Put<uint16_t>(2, Handle(alice));
        a.Put<uint32_t>(4, record_test::Rec(*alice).charNo);
        a.Put<uint16_t>(8, code);
        a.Put<uint16_t>(10, lockIndex);
        service_items::gds_NC_USER_CONNECTION_DB_CHANGE_CHAR_ID_ITEM_USE_ACK(a.data(), a.n);
    }
    void Unbind(uint8_t cancel, uint8_t target) {
        const char req[4] = {char(72), char(12 << 2), char(cancel), char(target)};
        service_items::sp_NC_ITEM_EQUIP_BELONGED_CANCEL_USE_REQ(*alice, req, 4);
    }
    // 13/167 echoing the request's fields.
    void UnbindAnswer(const std::string& request, uint16_t code) {
        // Keeps the command and the first 8 bytes of the request, slips the 2-byte code in at
        // offset 10 and appends the next 24 bytes. The answer is 36 bytes long, and everything
        // after the code lies two bytes further on than in the request.
        std::string a = request.substr(0, 2 + 8);
        // 13 << 10 | 167 is 0x34A7, written as A7 and then 34.
        a[0] = char((13 << 10 | 167) & 0xFF), a[1] = char((13 << 10 | 167) >> 8);
        a.append(reinterpret_cast<const char*>(&code), 2);
        a += request.substr(10, 24);
        service_items::gds_NC_ITEMDB_EQUIP_BELONGED_CANCEL_USE_ACK(a.data(), int(a.size()));
    }
    // The list in which a pending request holds its cells. A count of zero means that nothing is
    // waiting for the database.
    InventoryLocking::InventoryCellLockList& Locks() { return *ItemDB::LockListOf(*alice); }

    databox_test::TestWorld world;
    ServiceMap map;
};

TEST_F(ServiceItems, TheRenameTicketIsRefusedInOrderAndSpentOnlyBySuccess) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    const uint16_t rename = uint16_t(45 << 10 | 19);
    Put(24, si::kRenameTicket, 3, 0x7401);
    Put(25, g_ItemDataBox.idb_IndexFromName("HPPotion"), 2, 0x7402);
    // Each row has one thing wrong while the rest would pass, so the code names the check that
    // stopped it. Slot 25 holds a potion, which shows that a filled cell is not enough.
    struct Case {
        const char* what;
        uint8_t slot;
        uint8_t mode;
        bool onMap;
        uint16_t code;
    } cases[] = {
        {"a mode outside 1, 2, 6", 24, 3, true, service_items::kRenameState},
        {"on no map", 24, 1, false, service_items::kRenameNoMap},
        {"a slot past the usable size", 200, 1, true, service_items::kRenameSlot},
        {"an empty cell", 26, 1, true, service_items::kRenameSlot},
        {"not a rename item", 25, 1, true, service_items::kRenameNotItem},
    };
    for (const Case& c : cases) {
        // Mode and map are both set on every pass, so a case never inherits the fault of the one
        // before it.
        alice->so_SetMode(c.mode);
        alice->so_SetFieldMap(c.onMap ? &map : nullptr);
        Rename(c.slot);
        EXPECT_EQ(Answers(rename), std::vector<uint16_t>{c.code}) << c.what;
    }
    alice->so_SetMode(1);
    alice->so_SetFieldMap(&map);
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Locks().icl_Count(), 0);

    // With three tickets the request carries the lowered stack. The lot of 2 follows the fixed
    // head as one extra byte, the attribute offset is filled in, and the used-up flag at byte 39
    // is 0.
    Rename(24);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    const std::string& r = sent[0];
    ASSERT_EQ(r.size(), size_t(service_items::kRenameHead) + 1);  // a byte lot of 2
    EXPECT_EQ(U16(r, 0), uint16_t(45 << 10 | 17));
    // 0x2400 is 9 << 10, so the word holds box 9 in its upper bits and cell 24 in the lower ten.
    EXPECT_EQ(U16(r, 2 + 8), 0x2400 | 24);
    EXPECT_EQ(uint8_t(r[2 + 10]), 0);  // use 4
    EXPECT_EQ(U32(r, 2 + 13), record_test::Rec(*alice).userNo);
    EXPECT_EQ(U16(r, 2 + 33), service_items::kRenameAttributeOffset);
    EXPECT_EQ(uint8_t(r[2 + 37]), 0);
    EXPECT_EQ(uint8_t(r[40]), 2);
    // Until the database answers, the client hears nothing and the stack still counts 3; the
    // lowered lot exists only in the request.
    EXPECT_TRUE(Answers(rename).empty());
    EXPECT_EQ(Cell(24).iic_GetLot(), 3u);
    // The cell is held: a second use waits.
    Rename(24);
    EXPECT_EQ(Answers(rename), std::vector<uint16_t>{service_items::kRenameBusy});

    // The lock index is read back from the request. A code other than kRenameDone goes to the
    // client unchanged, the stack keeps its 3 and the cell is released, which lets the next use
    // start.
    RenameAnswer(U16(r, 2 + 35), 8371);
    EXPECT_EQ(Answers(rename), std::vector<uint16_t>{8371});
    EXPECT_EQ(Cell(24).iic_GetLot(), 3u);
    EXPECT_EQ(Locks().icl_Count(), 0);

    // With a single ticket there is no lowered form to send: the request is only the head, its
    // attribute offset is 0 and the used-up flag is 1. The success answer then empties the cell.
    Put(24, si::kRenameTicket, 1, 0x7401);
    Rename(24);
    // Sent() hands over the captured requests and forgets them, so one entry here means one new
    // request since the last call.
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), size_t(service_items::kRenameHead));
    EXPECT_EQ(U16(sent[0], 2 + 33), 0);
    EXPECT_EQ(uint8_t(sent[0][2 + 37]), 1);
    RenameAnswer(U16(sent[0], 2 + 35), service_items::kRenameDone);
    EXPECT_EQ(Answers(rename), std::vector<uint16_t>{service_items::kRenameDone});
    EXPECT_TRUE(Cell(24).iic_Item.ir_IsEmpty());
}

TEST_F(ServiceItems, TheUnbindScrollChecksBothItemsAndUnbindsOnlyOnSuccess) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    zone_test::LinkCapture<GameLogSession> log(GameLogLinks());
    const uint16_t unbind = uint16_t(12 << 10 | 73);
    Put(24, si::kUnbindScroll, 2, 0x7501);
    Put(25, si::kBoundBlade, 1, 0x7502, true);
    Put(26, si::kBoundBlade, 1, 0x7503, false);
    Put(27, kOtherScroll, 1, 0x7504);
    Put(28, si::kRenameTicket, 1, 0x7505);
    // The sword's belong word is set as well, so its refusal below comes from its type and not
    // from being unbound.
    Put(29, g_ItemDataBox.idb_IndexFromName("IronSword"), 1, 0x7506, true);
    // The target cases use the good scroll in 24 and the scroll cases use the good blade in 25, so
    // each row has a single fault. Naming cell 24 twice is reported as a missing scroll cell, not
    // as a bad target.
    struct Case {
        const char* what;
        uint8_t cancel, target;
        uint16_t code;
    } cases[] = {
        {"one cell as both", 24, 24, service_items::kUnbindNoCancelCell},
        {"a target past the usable size", 24, 200, service_items::kUnbindNoTarget},
        {"an empty target", 24, 30, service_items::kUnbindTargetEmpty},
        {"a type that does not bind when worn", 24, 29, service_items::kUnbindNotEquipBound},
        {"a target not bound", 24, 26, service_items::kUnbindNotBound},
        {"a scroll cell past the usable size", 200, 25, service_items::kUnbindNoCancelCell},
        {"an empty scroll cell", 31, 25, service_items::kUnbindCancelEmpty},
        {"not an unbind scroll", 28, 25, service_items::kUnbindNotCancelItem},
        {"the values at 131 differ", 27, 25, service_items::kUnbindMismatch},
    };
    for (const Case& c : cases) {
        Unbind(c.cancel, c.target);
        EXPECT_EQ(Answers(unbind), std::vector<uint16_t>{c.code}) << c.what;
    }
    // None of the nine refusals may reach the database or leave a cell held.
    EXPECT_TRUE(db.Sent().empty());
    EXPECT_EQ(Locks().icl_Count(), 0);

    Unbind(24, 25);
    std::vector<std::string> sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), size_t(service_items::kUnbindRequest));
    EXPECT_EQ(U16(sent[0], 0), uint16_t(13 << 10 | 166));
    EXPECT_EQ(U32(sent[0], 30), 2u);  // the scroll's stack before the use
    // Refused: both items stay as they were.
    UnbindAnswer(sent[0], 10381);
    EXPECT_EQ(Answers(unbind), std::vector<uint16_t>{10381});
    EXPECT_EQ(Cell(24).iic_GetLot(), 2u);
    EXPECT_EQ(Cell(25).iic_Kind->iac_GetBelongWord(Cell(25).iic_Item), 1u);
    EXPECT_EQ(Locks().icl_Count(), 0);

    Unbind(24, 25);
    sent = db.Sent();
    ASSERT_EQ(sent.size(), 1u);
    // On success both items change together: the stack goes from 2 to 1 and the blade's belong
    // word from 1 to 0.
    UnbindAnswer(sent[0], service_items::kUnbindDone);
    EXPECT_EQ(Answers(unbind), std::vector<uint16_t>{service_items::kUnbindDone});
    EXPECT_EQ(Cell(24).iic_GetLot(), 1u);
    EXPECT_EQ(Cell(25).iic_Kind->iac_GetBelongWord(Cell(25).iic_Item), 0u);
    // The log capture has not been read since the test began, so a single entry also proves that
    // the refused attempt wrote no log.
    const std::vector<std::string> logged = log.Sent();
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(U16(logged[0], 0), uint16_t(1 << 10 | 1016));
    EXPECT_EQ(U32(logged[0], 2), service_items::kUnbindLogType);
    EXPECT_EQ(U32(logged[0], 2 + 32), si::kBoundBlade);
    EXPECT_EQ(U32(logged[0], 2 + 48), 2u);
}

// Rows made here differ only in id and item name, so a different result for two tint items must
// come from the items themselves. The value 3 is looked for again in the database request.
ChargedEffect TintRow(uint16_t id, const char* item) {
    ChargedEffect r{};
    r.id = id;
    std::strncpy(r.item, item, sizeof r.item);
    r.hours = 24;
    r.kind = chat_colour::kColourKind;
    r.value = 3;
    return r;
}

TEST_F(ServiceItems, TheChatColourItemDrawsAColourAndSpendsOneUnit) {
    zone_test::LinkCapture<GameDBSession> db(GameDBLinks());
    const uint16_t colour = uint16_t(12 << 10 | 86);
    const std::vector<ChargedEffect> rows = {TintRow(1, "ChatTint"), TintRow(2, "HighTint")};
    ASSERT_TRUE(UseEffect::g_UsedItemEffect.uie_Build(nullptr, 0));
    ASSERT_TRUE(g_ChargedBuffDataBox.cideb_Build(rows.data(), uint32_t(rows.size()), &UseEffect::ChargedBuff(), 91));
    // Writes a new colour file and reloads the global table, so each call replaces the previous
    // set of colours. The colour is the first byte of its row. An ASSERT that fails in here leaves
    // only the lambda, not the test.
    auto colour_table = [&](std::vector<uint8_t> colours) {
        BinaryTableWriter w = BinaryTableWriter::For<ChatColor>();
        for (uint8_t c : colours) {
            ChatColor row{};
            row.raw[0] = c;
            w.btw_AddRow(row);
        }
        ASSERT_TRUE(w.btw_Write(world.Path("ChatColor.orv")));
        ASSERT_TRUE(gChatColor.bdb_TryReadData(world.Path("ChatColor.orv").c_str()));
    };
    auto use = [&](uint8_t slot) {
        const char req[3] = {char(85), char(12 << 2), char(slot)};
        chat_colour::sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ(*alice, req, 3);
    };
    Put(24, si::kChatTint, 1, 0x7601);
    Put(25, si::kChatTint, 5, 0x7602);
    Put(26, kHighTint, 1, 0x7603);
    Put(27, si::kRenameTicket, 1, 0x7604);
    // No colour to draw: refused, and nothing below 0 is read.
    colour_table({});
    use(24);
    EXPECT_EQ(Answers(colour), std::vector<uint16_t>{chat_colour::kColourItem});
    // With one colour in the table the draw can only give 7, which makes the byte checked in the
    // request predictable.
    colour_table({7});
    // Slot 26 has a charged row like the plain tint, so only its level of 50 stops it. Slot 27
    // holds a real item without such a row.
    struct Case {
        const char* what;
        uint8_t slot;
        uint16_t code;
    } cases[] = {
        {"an empty cell", 28, chat_colour::kColourEmpty},
        {"a slot past the usable size", 200, chat_colour::kColourItem},
        {"a level below the item's", 26, chat_colour::kColourLevel},
        {"no colour row", 27, chat_colour::kColourItem},
    };
    for (const Case& c : cases) {
        use(c.slot);
        EXPECT_EQ(Answers(colour), std::vector<uint16_t>{c.code}) << c.what;
    }
    // Slot 24 would pass every other check, so the refusal comes from the map flag, which is set
    // again for the uses below.
    map.row[FieldListRow::kItemDrop] = 0;
    use(24);
    EXPECT_EQ(Answers(colour), std::vector<uint16_t>{chat_colour::kColourMap}) << "a map without items";
    map.row[FieldListRow::kItemDrop] = 1;
    EXPECT_TRUE(db.Sent().empty());

    // The last unit clears its cell, a stack of five keeps four.
    const struct {
        uint8_t slot;
        uint32_t after;
    } uses[] = {{24, 0}, {25, 4}};
    for (const auto& u : uses) {
        use(u.slot);
        const std::vector<std::string> sent = db.Sent();
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].size(), size_t(chat_colour::kColourRequest));
        EXPECT_EQ(U16(sent[0], 0), uint16_t(13 << 10 | 181));
        // The request carries the stack as it will be after the use, 0 or 4, then the row's value
        // 3 and the drawn colour.
        EXPECT_EQ(U32(sent[0], 2 + 16), u.after);
        EXPECT_EQ(U32(sent[0], 2 + 20), 3u);
        EXPECT_EQ(uint8_t(sent[0][26]), 7);
        EXPECT_TRUE(Answers(colour).empty());
        EXPECT_EQ(Locks().icl_Count(), 1);
        // No answer is played here. Freeing the lock by the index in the request ends the use
        // without applying it, which is why the cells still hold 1 and 5 at the end.
        ItemDB::Free(*alice, U16(sent[0], 2));
    }
    EXPECT_EQ(Cell(24).iic_GetLot(), 1u);
    EXPECT_EQ(Cell(25).iic_GetLot(), 5u);
}

TEST_F(ServiceItems, TheRemoteStorageOpensOnlyWithTheCharmAndOnce) {
    StorageOpenOps ops;
    ObjectOpsTable<item::ObjectOps>::Install(ObjectKind::Player, &ops);
    PlayerState& s = *PlayerState::Of(*alice);
    // The command has no payload, so its length of 2 covers just the command word. Without the
    // charm nothing opens and an assert record is written.
    service_items::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(*alice, nullptr, 2);
    EXPECT_EQ(ops.opened, 0);
    EXPECT_EQ(record_test::Count(record_test::FilesStartingWith("Assert"), "No ChargedBuff"), 1u);

    // Sets the storage access in alice's charged block directly, so no charged item has to be used
    // first.
    charged::Of(*alice).block.set8(charged::Block::kStorageAccess, 1);
    // A pending request holds the lock list: emptying the box would lose it.
    Locks().icl_Reserve(1);
    const uint16_t index = Locks().icl_NextIndex();
    ItemRecord r;
    r.ir_ItemID = si::kRenameTicket;
    // One stored entry is enough to make the list busy; the item and the cell, box 9 slot 3 in all
    // three words, are arbitrary.
    Locks().icl_StoreItem(index, uint16_t(9 << 10 | 3), r, uint16_t(9 << 10 | 3), uint16_t(9 << 10 | 3));
    service_items::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(*alice, nullptr, 2);
    EXPECT_EQ(ops.opened, 0);
    Locks().icl_Clear();

    // The same command that was just refused now succeeds, so the held lock was the only obstacle.
    service_items::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(*alice, nullptr, 2);
    EXPECT_EQ(ops.opened, 1);
    EXPECT_TRUE(s.storageRemoteOpen);
    // A second open while the first still stands does not reach the operations; it only leaves an
    // "Already Open" record.
    service_items::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(*alice, nullptr, 2);
    EXPECT_EQ(ops.opened, 1);
    EXPECT_EQ(record_test::Count(record_test::FilesStartingWith("Assert"), "Already Open"), 1u);
    // Closing resets the flag, and the next open then goes through as the second one counted.
    service_items::sp_NC_ITEM_ACCOUNT_STORAGE_CLOSE_CMD(*alice, nullptr, 2);
    EXPECT_FALSE(s.storageRemoteOpen);
    service_items::sp_NC_ITEM_ACCOUNT_STORAGE_OPEN_CMD(*alice, nullptr, 2);
    EXPECT_EQ(ops.opened, 2);
}

} // namespace
