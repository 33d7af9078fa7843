// The reward inventory (12/44 asks the database for a page by 4/153, 4/154
// fills it), the database's item list by box type (4/119) and the
// quest-reward answer (13/92).
#include "house/HouseObjectOps.h"
#include "item/RewardInventory.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemPacketHandlers.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "world/ObjectMode.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldService.h"

namespace RewardInventory {

namespace {
// Modes 1, 2, 4 and 6 (normal, fight, house, riding).
constexpr uint32_t kOpenModes = 86;
constexpr uint16_t kDone = 4608;
// Sent by 12/46 when the player's mode is outside kOpenModes; the request then ends before the
// storage is touched.
constexpr uint16_t kNotNow = 4611;
} // namespace

// Turns a page number into its inclusive slot range, page 0 being slots 0 to kPageSize - 1. On
// false neither output is written.
bool PageSlots(uint16_t page, uint16_t* first, uint16_t* last) {
    // The last slot is worked out in 32 bits, so a page that is too high shows as a value above
    // 0xFFFF instead of wrapping round to a low slot. A page that only partly fits is refused as
    // well.
    const uint32_t end = uint32_t(page) * kPageSize + (kPageSize - 1);
    if (end > 0xFFFF) return false;
    *first = uint16_t(end - (kPageSize - 1));
    *last = uint16_t(end);
    return true;
}

// Answers with 12/46 and just a code: kNotNow from the request itself, or the database's own
// result from the 4/154 handler.
void Refuse(Player& p, uint16_t code) {
    PacketBuilder<16> packet;
    PacketBuild b(packet, 12, 46);
    b.u16(code);
    LinkHandlers::AppendReply(p, packet, b.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_REWARDINVENOPEN_REQ");
}

void sp_NC_ITEM_REWARDINVENOPEN_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_REWARDINVENOPEN_REQ";
    FUNCTION_TRACE(name);
    // Two bytes of command word plus the two-byte page at offset 2.
    if (!PacketHasLength(name, n, 4)) return;
    const uint16_t page = PacketField<uint16_t>(packet, 2);
    if (!ModeIn(p.so_GetMode(), kOpenModes)) {
        Refuse(p, kNotNow);
        return;
    }
    uint16_t first = 0, last = 0;
    if (!PageSlots(page, &first, &last)) {
        // A bad page is only reported here; the client gets no reply and the storage keeps its
        // contents.
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_REWARDINVENOPEN_REQ : Invalid page", page);
        return;
    }
    // Emptied only after the mode and page checks have passed, and it stays empty until the
    // database's answer fills it.
    PlayerItems::OfPlayer(p).rewardStorage.ib_clear();
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    PacketBuilder<64> out;
    PacketBuild b(out, 4, 153);
    // The handle and character number lead the request; the answer handler reads the same pair at
    // offsets 2 and 4 to find the player again. Both slot bounds are inclusive.
    b.u16(p.so_GetHandle()).u32(charNo).u8(ItemBoxType::Reward).u32(charNo).u8(1).u16(first).u16(last);
    if (!LinkHandlers::SetLength(out, b.pb_Length(), name)) return;
    GameDBLinks().sls_SendPacket(out);
}

void so_ply_FillRewardInven(Player& p, const uint8_t* records, int n, int count) {
    const char* name = "OrvelObjectClass::OrvelPlayer::so_ply_FillRewardInven";
    ItemRewardStorage& box = PlayerItems::OfPlayer(p).rewardStorage;
    // Cleared again although the request did so, so that a second answer replaces the first one's
    // items instead of adding to them.
    box.ib_clear();
    box.irs_Initializetotal(count, records, n, ItemBoxType::Reward);
    PacketBuilder<> out;
    PacketBuild b(out, 12, 45);
    b.u8(0);
    uint8_t* data = reinterpret_cast<uint8_t*>(out.pp_Data());
    int sent = 0;
    // The items are written straight into the packet from data + 3, behind the command word and
    // the byte set to 0 above, whose address is passed too. The capacity is cut by those 3 bytes,
    // and the length adds them back: 40 bytes of items make 43, none or a negative result makes 3.
    const int bytes = box.irs_FillBufferItem(data + 2, data + 3, int(out.pp_Capacity()) - 3, &sent);
    LinkHandlers::AppendReply(p, out, 3 + (bytes > 0 ? bytes : 0), name);
}

} // namespace RewardInventory

void ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_NUM_ACK";
    FUNCTION_TRACE(name);
    // The fixed part ends with the count at offset 17; the item records start at 18 and may be
    // missing.
    if (!PacketHasLength(name, n, 18)) return;
    const uint16_t handle = PacketField<uint16_t>(packet, 2);
    const uint32_t charNo = PacketField<uint32_t>(packet, 4);
    const uint16_t result = PacketField<uint16_t>(packet, 13);
    const uint8_t count = PacketField<uint8_t>(packet, 17);
    // A leaving player is still served.
    ItemDB::Player* p = ItemDB::AnswerPlayer(handle, charNo, true);
    if (p == nullptr) return;
    // A failed load passes the database's code to the client unchanged, and the storage is not
    // filled.
    if (result != 4608) {
        RewardInventory::Refuse(*p, result);
        return;
    }
    RewardInventory::so_ply_FillRewardInven(*p, reinterpret_cast<const uint8_t*>(packet) + 18, n - 18, count);
}

void ItemGameDBPackets::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHAR_GET_ITEMLIST_BY_TYPE_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 15)) return;
    const uint8_t box = PacketField<uint8_t>(packet, 8);
    const uint32_t owner = PacketField<uint32_t>(packet, 9);
    const uint16_t result = PacketField<uint16_t>(packet, 13);
    // Failed results and box types other than furniture are dropped without a reply or a log line.
    if (result != 4608 || !ItemBoxType::IsFurniture(box)) return;
    // The player is looked up by the owner number at offset 9, not by a handle and character
    // number pair as in the other two handlers.
    ItemDB::Player* p = WorldService::Get().som_FindPlayer(owner);
    if (p == nullptr) {
        Logs::InnerMiniHouseLog << "player hnd[" << int64_t(owner) << "]cannot find" << TextLog::endl;
        return;
    }
    // The part {byte, flags, count, items} goes to the house the owner is in.
    house::ObjectOps::Of(*p).so_ply_MH_SaveMHInven(*p, reinterpret_cast<const uint8_t*>(packet) + 15, n - 15, box);
}

void ItemGameDBPackets::gds_NC_ITEMDB_QUESTREWARD_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_QUESTREWARD_ACK";
    FUNCTION_TRACE(name);
    // Covers just the handle and character number. The script side gets everything after the
    // command word, that pair included, which can be as little as 6 bytes.
    if (!PacketHasLength(name, n, 8)) return;
    ItemDB::Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    script::ObjectOps::Of(*p).Recv_NC_ITEMDB_QUESTREWARD_ACK(*p, reinterpret_cast<const uint8_t*>(packet) + 2, n - 2);
}
