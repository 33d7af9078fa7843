/*
 * Switches automatic pick-up for a player and ties it to wearing the right minimon. The client's
 * request, login, equipment changes and item destruction all end in sp_SetAutoPick, which stores
 * the flag, reports it and then has it saved. The flag is kept twice, in the player's state for
 * decisions and in the brief record for others to see, and Store writes both together.
 */
#include "item/AutoPickup.h"

#include "foundation/CallTrace.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemDestroy.h"
#include "item/MinimonUse.h"
#include "mob/MinimonDataBox.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "world/BriefRecords.h"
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

// The flag lives in the player's state (fresh for each connection) and is
// shown to others in the brief record.
void Store(Player& p, bool on) {
    // Without a state only the brief record is written, and IsOn goes on answering off.
    if (PlayerState* s = PlayerState::Of(p)) s->autoPick = on ? 1 : 0;
    p.sp_BriefRecord()[BriefRecord::Char::kAutoPickUp] = on ? 1 : 0;
}

void SendState(Player& p, uint16_t code) {
    // Reads the stored flag and takes no argument for it, so a change must be stored before this
    // is called or the old value is announced.
    const uint8_t flag = IsOn(p) ? 1 : 0;
    PacketBuilder<8> answer;
    PacketBuild a(answer, 4, 189);
    a.u16(code).u8(flag);
    LinkHandlers::AppendReply(p, answer, a.pb_Length(), "OrvelObjectClass::OrvelPlayer::sp_SetAutoPick");
    // A refusal concerns only the player who asked; those around him hear only a kDone.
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

bool IsOnHook(Player& p) { return IsOn(p); }
void SetHook(Player& p, int flag) { sp_SetAutoPick(p, flag != 0 ? 1 : 0); }

} // namespace

bool IsOn(Player& p) {
    const PlayerState* s = PlayerState::Of(p);
    return s != nullptr && s->autoPick != 0;
}

bool sp_IsAutoPickMinimon(Player& p, int slot) {
    const ItemEquipment& equipment = PlayerItems::OfPlayer(p).inventory.equipment;
    // The slot is checked against the box's capacity before the cell is read, so a number out of
    // range simply counts as not wearing one.
    return slot >= 0 && slot < equipment.ib_Capacity() &&
           g_MinimonDataBox.mmdb_GetMinimonType(equipment.ib_Cell(slot).iic_Item.ir_ItemID) ==
               CMinimonDataBox::kAutoPick;
}

bool WearsAutoPickMinimon(Player& p) {
    for (int slot : Minimon::kSlots)
        if (sp_IsAutoPickMinimon(p, slot)) return true;
    return false;
}

void sp_CheckAutoPickMinimon(Player& p) {
    if (IsOn(p) && !WearsAutoPickMinimon(p)) sp_SetAutoPick(p, 0);
}

void sp_AfterEquipAnswer(const NETCOMMAND* packet, int n) {
    // Handle and character number fill bytes 2 to 7, so a shorter answer cannot name a player.
    if (n < 8) return;
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), PacketField<uint32_t>(packet, 4));
    if (p != nullptr) sp_CheckAutoPickMinimon(*p);
}

void sp_AutoPickAtLogin(Player& p) {
    // The brief record outlives the connection that set it: shown afresh.
    Store(p, IsOn(p));
    // The flag passed equals the stored one, so sp_SetAutoPick only sends the notices and saves
    // nothing.
    if (WearsAutoPickMinimon(p)) sp_SetAutoPick(p, IsOn(p) ? 1 : 0);
}

void sp_SetAutoPick(Player& p, uint8_t flag) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_SetAutoPick");
    const bool on = flag != 0;
    // Asking for the present setting is answered as done and announced, but not saved again.
    if (on == IsOn(p)) return SendState(p, kDone);
    // Only switching on needs the minimon; switching off must work without it, as that is how its
    // loss is handled.
    if (on && !WearsAutoPickMinimon(p)) return SendState(p, kRefused);
    Store(p, on);
    SendState(p, kDone);
    Save(p, on ? 1 : 0);
}

void sp_Packet_4_188(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_Packet_4_188";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    // 0x46 has bits 1, 2 and 6 set. In any other mode the request is dropped without an answer.
    if (((kModes >> (p.so_GetMode() & 31)) & 1u) == 0) return;
    sp_SetAutoPick(p, PacketField<uint8_t>(packet, 2));
}

void Register() {
    g_ClientProtocol.pft_Store(4, 188, &Handler);
    // A destruction may take the minimon that allowed it.
    ItemDestroy::AutoPickHooks& hooks = ItemDestroy::TheAutoPickHooks();
    // Destruction reaches this code through function pointers, so Register must run before they
    // can have any effect.
    hooks.isOn = &IsOnHook;
    hooks.isPickMinimon = &sp_IsAutoPickMinimon;
    hooks.set = &SetHook;
}

} // namespace AutoPickup
