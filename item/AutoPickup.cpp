#include "item/AutoPickup.h"

#include <unordered_map>

#include "foundation/CallTrace.h"
#include "item/ItemBoxPlayer.h"
#include "item/MinimonUse.h"
#include "mob/MinimonDataBox.h"
#include "player/PlayerService.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "world/AreaScanStep.h"
#include "world/AxialListIterator.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace AutoPickup {

namespace {

constexpr uint32_t kModes = 0x46;  // normal, fight, riding
constexpr uint8_t kAutoPickBit = 1u << 3;

// The flags byte of each player, by handle, kept for the character it was set for.
struct Flags {
    uint32_t charNo = 0;
    uint8_t bits = 0;
};
std::unordered_map<uint16_t, Flags>& All() {
    static std::unordered_map<uint16_t, Flags> all;
    return all;
}
uint8_t& BitsOf(Player& p) {
    Flags& f = All()[uint16_t(p.so_GetHandle())];
    const uint32_t charNo = player::ObjectOps::Of(p).sp_GetCharNo(p);
    if (f.charNo != charNo) f = Flags{charNo, 0};
    return f.bits;
}

void SendState(Player& p, uint16_t code) {
    const uint8_t flag = IsOn(p) ? 1 : 0;
    PacketBuilder<8> answer;
    PacketBuild a(answer, 4, 189);
    a.u16(code).u8(flag);
    LinkHandlers::AppendReply(p, answer, a.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_SetAutoPick");
    if (code != kDone) return;
    PacketBuilder<8> around;
    PacketBuild b(around, 4, 190);
    b.u16(uint16_t(p.so_GetHandle())).u8(flag);
    AxialListPacketBroadcast broadcast(around, b.pb_Length());
    if (broadcast.alpb_Length() == 0 || p.so_GetLocation() == nullptr) return;
    p.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), p.so_GetLocation(), 0, nullptr, &broadcast, false, kNoObject);
}

// 16/28 {flag, character number}: the saved option.
void Save(Player& p, uint8_t flag) {
    PacketBuilder<16> out;
    PacketBuild b(out, 16, 28);
    b.u16(flag).u32(player::ObjectOps::Of(p).sp_GetCharNo(p));
    if (out.pp_SetPacketLen(b.pb_Length())) GameDBLinks().sls_SendPacket(out);
}

void Handler(Player& p, NETCOMMAND* packet, int n, uint16_t) { sp_Packet_4_188(p, packet, n); }

} // namespace

bool IsOn(Player& p) { return (BitsOf(p) & kAutoPickBit) != 0; }

bool WearsAutoPickMinimon(Player& p) {
    const ItemEquipment& equipment = PlayerItems::OfPlayer(p).inventory.equipment;
    for (int slot : Minimon::kSlots)
        if (slot < equipment.ib_Capacity() &&
            g_MinimonDataBox.mmdb_GetMinimonType(equipment.ib_Cell(slot).iic_Item.ir_ItemID) ==
                CMinimonDataBox::kAutoPick)
            return true;
    return false;
}

void sp_SetAutoPick(Player& p, uint8_t flag) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_SetAutoPick");
    const bool on = flag != 0;
    if (on == IsOn(p)) return SendState(p, kDone);
    if (on && !WearsAutoPickMinimon(p)) return SendState(p, kRefused);
    uint8_t& bits = BitsOf(p);
    bits = uint8_t(on ? bits | kAutoPickBit : bits & ~kAutoPickBit);
    SendState(p, kDone);
    Save(p, on ? 1 : 0);
}

void sp_Packet_4_188(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_Packet_4_188";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    if (((kModes >> (p.so_GetMode() & 31)) & 1u) == 0) return;
    sp_SetAutoPick(p, PacketField<uint8_t>(packet, 2));
}

void Register() { g_ClientProtocol.pft_Store(4, 188, &Handler); }

} // namespace AutoPickup
