// Three small answers of the database: 13/169 item information, 13/171
// item rebuild, 13/76 item total information.
#include "item/ItemCreateAnswers.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "house/CardService.h"
#include "item/ItemDB.h"
#include "item/ItemsInChest.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"

namespace ItemCreateAnswers {

namespace {

using Player = OrvelObjectClass::OrvelPlayer;
constexpr ProtocolCommand kCardOpen{49, 7};
// The length includes the two-byte command word, so 106 bytes follow it.
constexpr int kCardOpenLength = 108;

} // namespace

// Success and refusal part here. A success is passed on only for the card-open command and needs
// nothing more for other commands. A refusal goes to the client, in the card-open answer's own
// layout or as a plain error code.
void gds_NC_ITEMDB_ITEMINFO_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMINFO_ACK";
    FUNCTION_TRACE(name);
    // Twelve bytes reach to the end of the last field read, the command word at 10.
    if (!PacketHasLength(name, n, 12)) return;
    // The character number at 2, the handle at 6.
    Player* p = LinkHandlers::SameCharacter(PacketField<uint16_t>(packet, 6), PacketField<uint32_t>(packet, 2));
    if (p == nullptr) return;
    const uint16_t result = PacketField<uint16_t>(packet, 8);
    const uint16_t command = PacketField<uint16_t>(packet, 10);
    if (result == kInfoDone) {
        // The card service gets the packet without its leading command word, hence the pointer
        // moved on by 2 and the length cut by 2.
        if (command == kCardOpen.Word())
            CardService::Get().so_ply_CollectCardOpen(*p, reinterpret_cast<const uint8_t*>(packet) + 2, n - 2);
        return;
    }
    if (command != kCardOpen.Word()) {
        player::ObjectOps::Of(*p).so_SendErrorCode(*p, command, result);
        return;
    }
    PacketBuilder<kCardOpenLength + 8> out;
    char* body = out.pp_SetProtocol(kCardOpen.department, kCardOpen.command);
    // Only the result, at body offset 2, carries a value; the rest is cleared so that the client
    // reads zeros there.
    std::memset(body + 2, 0, kCardOpenLength - 2);
    std::memcpy(body + 2, &result, 2);
    LinkHandlers::AppendReply(*p, out, kCardOpenLength, "UseEffect::UseItemCardOpen::uib_DirectUse");
}

void gds_NC_ITEMDB_ITEMREBUILD_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMREBUILD_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    Player* p = LinkHandlers::SameCharacter(PacketField<uint16_t>(packet, 6), PacketField<uint32_t>(packet, 2));
    // LockListOf takes a reference, so a missing player has to be sorted out before the call.
    InventoryLocking::InventoryCellLockList* locks = p != nullptr ? ItemDB::LockListOf(*p) : nullptr;
    if (locks == nullptr) return;
    // The lock index stands at 8 and the result at 10 here, while 13/169 has its result at 8.
    const uint16_t index = PacketField<uint16_t>(packet, 8);
    if (PacketField<uint16_t>(packet, 10) == kRebuildDone)
        locks->icl_Apply_N_Free(*p, index, 0);
    else
        locks->icl_Free(p, index);
}

void gds_NC_ITEMDB_ITEMTOTALINFORM_ACK(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_ITEMINFORM_INBOX_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 10)) return;
    ItemRecord item;
    item.ir_RegNo = PacketField<uint64_t>(packet, 2);
    if (item.ir_RegNo == ItemRecord::kNoRegNo) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_ITEMINFORM_INBOX_ACK : Invalid item", 0);
        return;
    }
    // The item number is optional: a packet of 10 or 11 bytes leaves the one the record was
    // constructed with.
    if (n >= 12) item.ir_ItemID = PacketField<uint16_t>(packet, 10);
    if (ItemsInChest::iic_SearchItem(item) == ItemsInChest::kNotFound)
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_ITEMINFORM_INBOX_ACK : store fail", int(item.ir_ItemID));
}

} // namespace ItemCreateAnswers
