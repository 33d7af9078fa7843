/*
 * Turns one chat-colour item into a colour in two halves joined by a database round trip. The
 * request half runs its checks, draws the colour, sends it with the reduced lot and stages the
 * matching inventory change under a lock index, without writing the cell itself. The apply half
 * takes the database's answer, renews the charged effect and then writes the colour into the
 * player's state. The charged effect table is looked up by item id in both halves and must give
 * the chat-colour kind each time.
 */
#include "itemfeature/ChatColourItem.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "item/BoothService.h"
#include "item/ItemAttribute.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ChargedBuff.h"
#include "itemfeature/ChargedItemEffect.h"
#include "itemfeature/ItemFeatureTables.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/UsedItemEffect.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "world/FieldListRow.h"
#include "world/FieldMapBase.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace chat_colour {

namespace {

constexpr const char* kColourReq = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ";
constexpr const char* kColourDBReq = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_CHAT_COLOR_CHANGE_REQ";
constexpr uint16_t kColourModes = 70;  // modes 1, 2, 6
constexpr size_t kServerUseAnywhere = 219;  // ItemInfoServer byte: usable where the map's byte 103 is 1
// 2 code + 2 lock index + 4 character + 8 key + 2 item id + 4 type + 1 colour = 23, so the colour
// is the byte at offset 22.
constexpr int kApplyBody = 23;

void ColourReply(Player& p, uint16_t code) {
    PacketBuilder<8> out;
    PacketBuild b(out, 12, 86);
    b.u16(code).u8(0);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

} // namespace

// The first check that fails decides the refusal code. The game checks all run before
// ItemDB::Request is built, so a refusal by one of them has reserved nothing.
void sp_NC_ITEM_CHATC_OLOR_CHANGE_REQ(Player& p, const NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(kColourReq);
    if (!PacketHasLength(kColourReq, n, 3)) return;
    const uint8_t slot = PacketField<uint8_t>(packet, 2);
    auto refuse = [&](uint16_t code) { ColourReply(p, code); };
    // The mode, cut to 0-15, is a bit number in 70: mode 6 gives 70 >> 6 = 1 and passes, mode 3
    // gives 70 >> 3 = 8, whose low bit is 0, and is refused.
    if (((kColourModes >> (p.so_GetMode() & 15)) & 1u) == 0) return refuse(kColourState);
    const FieldMapBase* map = p.so_GetFieldMap();
    if (map == nullptr || !item_use::sp_MapAllowsItems(p)) return refuse(kColourMap);
    if (item_use::sp_InExclusiveActivity(p)) return refuse(kColourState);
    PlayerItems& items = PlayerItems::OfPlayer(p);
    ItemInventory& inv = items.inventory.inventory;
    const int usable = std::min(inv.ib_UsableSize(&items.owner), inv.ib_Capacity());
    // The slot comes from the packet and the cell pointer is dereferenced below, so the bound has
    // to be tested first.
    if (slot >= usable) {
        g_Assert.ac_AssertFail((std::string(kColourReq) + " : wrong slot").c_str(), int(slot));
        return refuse(kColourItem);
    }
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr || locks->icl_IsBusy() || locks->icl_IsLocked(ItemBoxType::Inventory, slot))
        return refuse(kColourState);
    ItemInventoryCell& cell = *inv.ib_MutableCell(slot);
    if (cell.iic_Item.ir_IsEmpty() || cell.iic_Kind == nullptr) return refuse(kColourEmpty);
    const uint16_t id = cell.iic_Item.ir_ItemID;
    const ItemInfoServer* server = ItemRow::ir_Server(id);
    if (!ItemRow::ir_Exists(id) || server == nullptr) return refuse(kColourItem);
    if (player::ObjectOps::Of(p).so_GetLevel(p) < ItemRow::ir_U32(id, ItemInfoField::kRequiredLevel))
        return refuse(kColourLevel);
    const uint32_t lot = cell.iic_GetLot();
    // Lot 0 must stop here: the unsigned lot - 1 further down would wrap to 4294967295.
    if (lot == 0) {
        g_Assert.ac_AssertFail((std::string(kColourReq) + " : Try to use lot 0 item").c_str(), int(id));
        return refuse(kColourEmpty);
    }
    if (lot > ItemRow::ir_MaxLotColumn(id)) return refuse(kColourItem);
    const uint8_t* row = map->fm_GetFieldRow();
    if (row != nullptr && row[FieldListRow::kItemUseFlag] == 1 && DataBoxField::U8(server, kServerUseAnywhere) == 0)
        return refuse(kColourMap);
    // The item needs a use effect as well as a charged row of the right kind. Past this check the
    // row is not null, which the packet relies on when it reads charged->value.
    const ChargedEffect* charged = g_ChargedBuffDataBox.cideb_FindByItem(id);
    if (UseEffect::g_UsedItemEffect.uie_GetEntry(id).effect == nullptr || charged == nullptr ||
        charged->kind != kColourKind)
        return refuse(kColourItem);
    // Nothing to draw from: refused rather than a colour of nothing.
    const uint32_t rows = gChatColor.dr_GetRecordCount();
    if (rows == 0) return refuse(kColourItem);
    const uint8_t colour = ChatColorOf(g_RandomTable.rt_Random(int(rows)));

    // The lower lot goes on a copy, because the cell keeps its present content until the database
    // has answered. A last item skips iac_SetLot, since its cell is cleared instead.
    ItemRecord after = cell.iic_Item;
    if (lot > 1 && !cell.iic_Kind->iac_SetLot(after, lot - 1)) return refuse(kColourItem);
    // The request is made before the packet is filled because the packet carries its lock index,
    // which the answer names again.
    ItemDB::Request req(p, 1, kColourDBReq, ItemDB::FailAnswer{{0, 0}, 0});
    if (!req.Ok()) return refuse(kColourState);
    PacketBuild b(req.Packet(), 13, 181);
    b.u16(req.LockIndex()).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).bytes(&cell.iic_Item.ir_RegNo, 8).u16(id);
    b.u32(lot - 1).u32(charged->value).u8(colour);
    // Sending comes before staging, so a failed send returns with no inventory change stored under
    // the lock index.
    if (!req.Send(b.pb_Length())) {
        g_Assert.ac_AssertFail((std::string(kColourDBReq) + " : Packet Too Long").c_str(), b.pb_Length());
        return refuse(kColourState);
    }
    // The box sits from bit 10 up and the slot below it: slot 5 gives Inventory * 1024 + 5. An
    // 8-bit slot cannot reach the box bits.
    const uint16_t word = uint16_t(ItemBoxType::Inventory << 10 | slot);
    // A lot of 3 stages the copy holding 2; a lot of 1 stages an empty cell, which agrees with the
    // 0 sent as the new lot.
    if (lot > 1)
        req.Locks().icl_StoreItem(req.LockIndex(), word, after, word, word);
    else
        req.Locks().icl_ClearItem(req.LockIndex(), word, word, word);
    req.Done();
}

void so_ply_ChatColorInfoApply(Player& p, const uint8_t* body, int n) {
    FUNCTION_TRACE("OrvelPlayer::so_ply_ChatColorInfoApply");
    if (body == nullptr || n < kApplyBody) return;
    uint64_t key;
    uint16_t id;
    uint32_t type;
    // The fields are copied with memcpy because the packed layout puts the four-byte type at
    // offset 18, which is not a multiple of four.
    std::memcpy(&key, body + 8, 8);
    std::memcpy(&id, body + 16, 2);
    std::memcpy(&type, body + 18, 4);
    const uint8_t colour = body[22];
    if (id == 0xFFFF) return;
    const ChargedEffect* row = g_ChargedBuffDataBox.cideb_FindByItem(id);
    if (row == nullptr || row->kind != kColourKind) return;
    charged::ChargedEffectChatColorItemFree(p, *row);
    charged::so_ply_ChargedBuff(p, key, id);
    booth::service().so_ply_SendBoothSize(p);
    // The colour is written last, so nothing the effect calls above do to it can replace the new
    // value. Without a PlayerState those calls have still run and no colour is set.
    PlayerState* s = PlayerState::Of(p);
    if (s == nullptr) return;
    switch (type) {
    case 1: s->chatColor1 = colour; break;
    case 2: s->chatColor2 = colour; break;
    case 3: s->chatColor1 = s->chatColor2 = colour; break;
    // An unknown type is logged and leaves both colours as they were.
    default:
        g_Assert.ac_AssertFail("OrvelPlayer::so_ply_ChatColorInfoApply : invalid chatcoloritemtype", int(type));
        break;
    }
}

} // namespace chat_colour
