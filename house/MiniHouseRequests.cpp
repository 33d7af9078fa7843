// The house's settings, character actions on furniture, seats used with an
// emotion, and the owner's portal: requests of department 35 that change
// nothing outside the house and answer at once.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/ItemBox.h"
#include "player/PlayerService.h"
#include "server/PacketReader.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

namespace {

// Answers requests made inside a house: the owner's settings and portal, and the furniture actions
// and seats that visitors may use too. A handler finds the house through HousePlayerState, lets
// MiniHouse decide and store a change, sends the result code to the requester, and broadcasts a
// second packet on the map only after success. ReqOwnedHouse sends its own refusals, so a null
// from it means the answer has already gone and the handler must simply return.
constexpr uint16_t kActionFurnitureWorn = 4578, kActionDone = 5312, kActionTooSoon = 5313, kNoAnimation = 5315,
                   kNoFurnitureHandle = 5829;
constexpr uint16_t kEmotionNotOnMap = 5898, kEmotionNoHouse = 5899, kEmotionCancelDone = 5912, kEmotionCancelNotOnMap = 5914,
                   kEmotionCancelNoHouse = 5915, kEmotionCancelNoFurniture = 5916;

void ReqAnswer(Player& p, uint8_t command, uint16_t code) {
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(35, command), code);
}

bool ReqOnMap(Player& p) { return p.so_GetFieldMap() != nullptr; }

// Tests just the recorded handle; whether it still names a house is left to
// so_ply_MH_GetMiniHouseObject.
bool ReqHasHouse(Player& p) {
    const HousePlayerState* s = HousePlayerState::Of(p);
    return s != nullptr && s->miniHouse != HousePlayerState::kNoHouse;
}

// Two conditions must hold: the house's recorded owner number is his, and the player object the
// house has as owner is this one.
bool ReqIsOwner(Player& p, MiniHouse& h) {
    return h.so_mh_GetOwnerRegNum() == player::ObjectOps::Of(p).sp_GetCharNo(p) && h.smh_Owner() == &p;
}

// The settings' checks: on a map, in a house, the house found, its owner.
MiniHouse* ReqOwnedHouse(Player& p, uint8_t answer) {
    // While the code stays kDone nothing has refused. The order matters, since ReqIsOwner takes a
    // house that the step before it must have found.
    uint16_t code = kDone;
    MiniHouse* h = nullptr;
    if (!ReqOnMap(p)) code = kNotOnMap;
    else if (!ReqHasHouse(p)) code = kNotInHouse;
    else if ((h = so_ply_MH_GetMiniHouseObject(p)) == nullptr) code = kHouseNotFound;
    else if (!ReqIsOwner(p, *h)) code = kNotOwner;
    if (code == kDone) return h;
    ReqAnswer(p, answer, code);
    return nullptr;
}

void ReqToMap(Player& p, ProtocolPacket& packet, int32_t length) {
    AxialListPacketBroadcast broadcast(packet, length);
    if (broadcast.alpb_Length() != 0) p.so_AllInMap1(&broadcast, true);
}

const char* ReqBody(NETCOMMAND* packet) { return reinterpret_cast<const char*>(packet) + 2; }

} // namespace

// --- settings ---

void sp_NC_MINIHOUSE_MODIFY_PASSWORD_REQ(Player& p, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_MODIFY_PASSWORD_REQ");
    MiniHouse* h = ReqOwnedHouse(p, 44);
    if (h == nullptr) return;
    // There is no length field: whatever follows the 2-byte command word is the password, so a
    // packet of 10 bytes carries 8.
    const uint16_t code = h->so_mh_reSetPassword(ReqBody(packet), size_t(n - 2));
    ReqAnswer(p, 44, code);
    // Removing and setting are separate successes; the flag tells the map which, 1 for removed and
    // 0 for set.
    if (code != kPasswordRemoved && code != kPasswordSet) return;
    PacketBuilder<8> out;
    PacketBuild b(out, 35, 45);
    b.u8(code == kPasswordRemoved ? 1 : 0);
    ReqToMap(p, out, b.pb_Length());
}

void sp_NC_MINIHOUSE_MODIFY_TITLE_REQ(Player& p, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_MODIFY_TITLE_REQ");
    MiniHouse* h = ReqOwnedHouse(p, 47);
    if (h == nullptr) return;
    const uint16_t code = h->so_mh_reSetTitle(ReqBody(packet), size_t(n - 2));
    ReqAnswer(p, 47, code);
    if (code != kDone) return;
    PacketBuilder<32> out;
    PacketBuild b(out, 35, 48);
    // The text comes from the house after the change, not from the packet: 20 bytes and a closing
    // zero.
    b.text(h->so_mh_GetTitle(), 20).u8(0);
    ReqToMap(p, out, b.pb_Length());
    h->so_mh_SendOutSideTitleCmd();
}

void sp_NC_ACT_INNERMH_RESET_MAX_PLAYER(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ACT_INNERMH_RESET_MAX_PLAYER";
    FUNCTION_TRACE(name);
    // The command word and one value make 3 bytes, which must be there before the value is read.
    if (!PacketHasLength(name, n, 3)) return;
    MiniHouse* h = ReqOwnedHouse(p, 51);
    if (h == nullptr) return;
    const uint8_t maxPlayers = PacketField<uint8_t>(packet, 2);
    const uint16_t code = h->so_mh_reSetMaxPlayer(maxPlayers);
    // The requester gets the house's verdict either way; the map hears just of an accepted change.
    ReqAnswer(p, 51, code);
    if (code != kDone) return;
    PacketBuilder<8> out;
    PacketBuild b(out, 35, 52);
    b.u8(maxPlayers);
    ReqToMap(p, out, b.pb_Length());
}

void sp_NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_MODIFY_ITEM_INFO_OPEN_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    MiniHouse* h = ReqOwnedHouse(p, 68);
    if (h == nullptr) return;
    const uint8_t open = PacketField<uint8_t>(packet, 2);
    const uint16_t code = h->so_mh_reSetItemInfoOpen(open);
    ReqAnswer(p, 68, code);
    if (code != kDone) return;
    PacketBuilder<8> out;
    PacketBuild b(out, 35, 69);
    b.u8(open);
    ReqToMap(p, out, b.pb_Length());
}

void sp_NC_MINIHOUSE_MODIFY_NOTIFY_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_MODIFY_NOTIFY_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    // The length byte must be readable before it can bound the text: a length of 40 asks for a
    // packet of 43 bytes.
    const uint8_t length = PacketField<uint8_t>(packet, 2);
    // The text must lie inside the body.
    if (!PacketHasLength(name, n, 3 + length)) return;
    MiniHouse* h = ReqOwnedHouse(p, 73);
    if (h == nullptr) return;
    const char* text = reinterpret_cast<const char*>(packet) + 3;
    const uint16_t code = h->so_mh_reSetNotify(length, text, length);
    ReqAnswer(p, 73, code);
    if (code != kDone) return;
    PacketBuilder<128> out;
    PacketBuild b(out, 35, 74);
    b.u8(length).bytes(text, length).u8(0);
    ReqToMap(p, out, b.pb_Length());
}

// --- a character action on furniture ---

void sp_NC_MINIHOUSE_CHAR_ACTION_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_CHAR_ACTION_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    const uint16_t key = PacketField<uint16_t>(packet, 2), furniture = PacketField<uint16_t>(packet, 4);
    // The refusals go from the player to the house to the furniture, and the first that applies is
    // the one answer sent.
    if (!ReqOnMap(p)) return ReqAnswer(p, 62, kNotOnMap);
    if (!ReqHasHouse(p)) return ReqAnswer(p, 62, kNotInHouse);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return ReqAnswer(p, 62, kHouseNotFound);
    const ItemInventoryCell* cell = h->so_mh_GetItemCellByFurnitureHandle(furniture);
    if (cell == nullptr) return ReqAnswer(p, 62, kNoFurnitureHandle);
    // Grade 2 still allows an action, although so_mh_CheckFurnitureEmotion already refuses a seat
    // there.
    if (cell->iic_Item.ir_Attr[27] >= 3) return ReqAnswer(p, 62, kActionFurnitureWorn);
    // The interval is asked by furniture handle and tick with no player passed, so it belongs to
    // the piece and not to whoever uses it.
    if (!h->so_mh_CheckActionInterval(furniture, ServerTick::Now())) return ReqAnswer(p, 62, kActionTooSoon);
    const MiniHouseObjAniDataBox::Animation* a = g_MiniHouseObjAniDataBox.mhoadb_GetAnimation(key);
    // An unknown key and a row without an animation get the same answer.
    if (a == nullptr || a->animation == 0xFFFF) return ReqAnswer(p, 62, kNoAnimation);
    const MiniHouseObjAniDataBox::Animation found = *a;
    ReqAnswer(p, 62, kActionDone);
    PacketBuilder<16> out;
    PacketBuild b(out, 35, 63);
    b.u16(found.actionKey).u16(found.animation).u16(furniture).u16(p.so_OwnHandle());
    b.u8(uint8_t(found.variationA)).u8(uint8_t(found.variationB));
    ReqToMap(p, out, b.pb_Length());
}

// --- seats used with an emotion ---

void so_ply_MH_ClearFurnitureEmotion(Player& p) {
    // The three fields are reset together; 0xFFFF in emotionFurniture is what the seat checks read
    // as not seated. No packet is sent here, so a caller that wants others to know must tell them.
    if (HousePlayerState* s = HousePlayerState::Of(p)) {
        s->emotionFurniture = 0xFFFF;
        s->emotionSeat = s->emotion = 255;
    }
}

void sp_NC_MINIHOUSE_FURNITURE_EMOTION_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_FURNITURE_EMOTION_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 6)) return;
    const uint16_t furniture = PacketField<uint16_t>(packet, 2);
    const uint8_t seat = PacketField<uint8_t>(packet, 4), emotion = PacketField<uint8_t>(packet, 5);
    uint16_t code;
    MiniHouse* h = nullptr;
    if (!ReqOnMap(p)) code = kEmotionNotOnMap;
    else if (!ReqHasHouse(p) || (h = so_ply_MH_GetMiniHouseObject(p)) == nullptr) code = kEmotionNoHouse;
    else code = h->so_mh_CheckFurnitureEmotion(&p, furniture, seat);
    // Past the length check the reply goes out whatever the code, and it echoes the request so the
    // client can tell which seat is meant.
    PacketBuilder<16> ack;
    PacketBuild a(ack, 35, 99);
    a.u16(furniture).u8(seat).u8(emotion).u16(code);
    if (a.pb_Finish()) p.so_SendProtocol(ack);
    if (code != kEmotionAllowed) return;
    HousePlayerState* s = HousePlayerState::Of(p);
    if (s == nullptr) return;
    // This record is what holds the seat: so_mh_isFurnitureSeatFree looks for it. A player has
    // room for one, so taking a second seat gives up the first.
    s->emotionFurniture = furniture;
    s->emotionSeat = seat;
    s->emotion = emotion;
    PacketBuilder<16> out;
    PacketBuild b(out, 35, 100);
    // The leading 1 is the number of entries, as in the list so_mh_SendInnerPlayerFurnitureEmotion
    // builds for a whole house.
    b.u16(1).u16(p.so_OwnHandle()).u16(furniture).u8(seat).u8(emotion);
    ReqToMap(p, out, b.pb_Length());
}

void sp_NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ(Player& p, NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_FURNITURE_EMOTION_CANCEL_REQ");
    // The packet's body is not read: the seat given up is the one on record.
    if (!ReqOnMap(p)) return ReqAnswer(p, 102, kEmotionCancelNotOnMap);
    if (!ReqHasHouse(p) || so_ply_MH_GetMiniHouseObject(p) == nullptr) return ReqAnswer(p, 102, kEmotionCancelNoHouse);
    const HousePlayerState* s = HousePlayerState::Of(p);
    if (s == nullptr || s->emotionFurniture == 0xFFFF) return ReqAnswer(p, 102, kEmotionCancelNoFurniture);
    so_ply_MH_ClearFurnitureEmotion(p);
    ReqAnswer(p, 102, kEmotionCancelDone);
    PacketBuilder<8> out;
    PacketBuild b(out, 35, 103);
    // A count of one, then the handle: the form in which so_mh_StopFurnitureEmotion reports
    // several players.
    b.u16(1).u16(p.so_OwnHandle());
    ReqToMap(p, out, b.pb_Length());
}

// --- the owner's portal ---

void sp_NC_MINIHOUSE_PORTAL_OPEN_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_PORTAL_OPEN_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    MiniHouse* h = ReqOwnedHouse(p, 81);
    if (h == nullptr) return;
    // The id is looked up in the house's own list, so an owner can open just what has been added
    // there. A portal already open is a refusal too.
    const uint16_t code = h->so_mh_PortalOpen(PacketField<uint16_t>(packet, 2), ServerTick::Now());
    ReqAnswer(p, 81, code);
    if (code != kDone) return;
    // The open portal shows as a placed furniture item of handle 60000.
    PacketBuilder<32> out;
    PacketBuild b(out, 35, 36);
    b.u8(1).u16(MiniHouse::kPortalHandle).u16(h->so_mh_GetActivePortalID());
    // The point is fixed whichever portal opens, and goes out as 16 raw bytes, four floats.
    const float point[4] = {5568.0f, 4440.0f, 755.0f, 0.0f};
    b.bytes(point, sizeof point).u8(1);
    ReqToMap(p, out, b.pb_Length());
}

void sp_NC_MINIHOUSE_PORTAL_CLOSE_REQ(Player& p, NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_PORTAL_CLOSE_REQ");
    MiniHouse* h = ReqOwnedHouse(p, 84);
    if (h == nullptr) return;
    const uint16_t code = h->so_mh_PortalClose();
    ReqAnswer(p, 84, code);
    if (code != kDone) return;
    PacketBuilder<8> out;
    PacketBuild b(out, 35, 39);
    // RoutinePortals sends this same packet when the time runs out, so a change to its layout
    // belongs in both places.
    b.u8(1).u16(MiniHouse::kPortalHandle);
    ReqToMap(p, out, b.pb_Length());
}

} // namespace house
