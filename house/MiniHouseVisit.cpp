// Going into and out of mini houses: the end of the building cast, looking
// at a house, entering, arriving, the furniture-loaded report, leaving and
// kicking out.
#include <cstring>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/TextLog.h"
#include "house/DiceTaiSaiHouseCalls.h"
#include "house/HouseObjectOps.h"
#include "house/HousePlayer.h"
#include "house/MiniHouse.h"
#include "house/MiniHousePlayer.h"
#include "item/ItemDB.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/PacketReader.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "world/AxialListIterator.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/FieldMap.h"
#include "world/ObjectHandle.h"
#include "world/OrvelMiniHouse.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace house {

using OrvelObjectClass::OrvelObject;

namespace {

// The two AfterGame codes answer a request that the dice game has put off: the player stays for
// now and is moved out later.
constexpr uint16_t kDisconnectCode = 1669, kExitAfterGame = 7619, kKickAfterGame = 7620;

player::ObjectOps& VisitOps(Player& p) { return player::ObjectOps::Of(p); }
uint32_t VisitCharNo(Player& p) { return VisitOps(p).sp_GetCharNo(p); }

// Returns the caller's own buffer, so the text lasts as long as that buffer; 21 bytes hold a name
// of 20 and its terminator.
const char* NameText(Player& p, char (&out)[21]) {
    VisitOps(p).sp_GetCharName(p).n5_ToCString(out);
    return out;
}

// Login mode 1 or 2 (0 also where allowed) and no action-blocking flag.
bool MayAct(Player& p, bool arrival = false) {
    const uint8_t mode = p.so_GetMode();
    const bool modeOk = mode == 1 || mode == 2 || (arrival && mode == 0);
    // The mask is 0x24, and either of the two bits alone is enough to refuse.
    return modeOk && (VisitOps(p).sp_GetBusyFlags(p) & ((1u << 2) | (1u << 5))) == 0;
}

bool OnMap(Player& p) { return p.so_GetFieldMap() != nullptr && p.so_IsMarked(); }

// Sends a result code under command group 35. Success goes this way too, as kDone, so each handler
// passes the number its client waits for: 17 for a visit, 19 for a kick, 25 for an exit, 30 for
// the furniture report.
void VisitAnswer(Player& p, uint8_t command, uint16_t code) { VisitOps(p).so_SendErrorCode(p, MakeCommandWord(35, command), code); }

void CancelAndStop(Player& p) {
    VisitOps(p).sp_CancelCasts(p);
    sp_MiniHouseBuildCastCancel(p);
    p.so_mobile_StopHere();
}

// May be null; test the result before use.
HousePlayerState* StateOf(Player& p) { return HousePlayerState::Of(p); }

void SetHouse(Player& p, uint16_t handle) {
    if (HousePlayerState* s = StateOf(p)) {
        s->miniHouse = handle;
        // Cleared before the lookup, so a handle that finds no house leaves the player as no
        // owner. Ownership goes by character number, not by object.
        s->ownsHouse = false;
        if (MiniHouse* h = MiniHouse::ByHandle(handle)) s->ownsHouse = h->so_mh_GetOwnerRegNum() == VisitCharNo(p);
    }
}

// Out of the house to its outside; a failed link cuts the player, so that
// nobody stays in a house he should have left.
void LinkOut(Player& p, MiniHouse& house) {
    MapLinkRecord outside;
    const bool have = house.so_mh_GetOutsideLocation(&outside);
    // The outside location is already copied, and the handle is cleared before the link so that
    // the take-off finds no house to leave. A missing location and a failed link both end in the
    // disconnect below.
    SetHouse(p, HousePlayerState::kNoHouse);
    if (have && p.so_LinkTo(outside, 6, 9)) return;
    char name[21];
    Logs::InnerMiniHouseLog << "player [" << NameText(p, name) << "cannot out minihouse" << TextLog::endl;
    p.so_Disconnect(kDisconnectCode, 0, 0);
}

// Into the house.
bool LinkIn(Player& p, MiniHouse& house) {
    MapLinkRecord inside;
    // The handle is set once the link went through: the link's take-off
    // would otherwise count as leaving the house.
    if (house.so_mh_GetInsideLocation(&inside) && p.so_LinkTo(inside, 6, 9)) {
        SetHouse(p, house.smh_Handle());
        so_ply_MH_ClearFurnitureEmotion(p);
        return true;
    }
    char name[21];
    Logs::InnerMiniHouseLog << "player [" << NameText(p, name) << "cannot enter minihouse" << TextLog::endl;
    return false;
}

// A packet to everyone in the house of the sender (the house map's scan).
void ToHouse(Player& sender, ProtocolPacket& packet, int32_t length, bool includeSelf) {
    AxialListPacketBroadcast broadcast(packet, length);
    if (broadcast.alpb_Length() == 0) return;
    sender.so_AllInMap1(&broadcast, includeSelf);
}

} // namespace

// Looks the house up by the stored handle on every call. Null means either no house at all or a
// handle that no longer finds one; handlers that must tell the two apart test the handle against
// kNoHouse first.
MiniHouse* so_ply_MH_GetMiniHouseObject(Player& p) {
    const HousePlayerState* s = StateOf(p);
    return s != nullptr ? MiniHouse::ByHandle(s->miniHouse) : nullptr;
}

// The box is handed out to the owner alone, and he must match twice: by character number and as
// the very object the house holds as its owner. On every refusal *box stays null, and the code
// tells which test failed.
uint16_t so_ply_MH_GetFurnitureBox(Player& p, uint8_t boxType, ItemBag** box) {
    *box = nullptr;
    const HousePlayerState* s = StateOf(p);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) return kNotInHouse;
    if (p.so_GetFieldMap() == nullptr) return kNotOnMap;
    MiniHouse* h = MiniHouse::ByHandle(s->miniHouse);
    if (h == nullptr) return kHouseNotFound;
    if (h->so_mh_GetOwnerRegNum() != VisitCharNo(p) || h->smh_Owner() != &p) return kNotOwner;
    *box = h->so_mh_GetFurnitureBox(boxType);
    return *box != nullptr ? uint16_t(kDone) : uint16_t(kNoPlayer);
}

// Passes one part of a stored box on to the house the player is in. The house is found by his
// current handle, so a part that comes after he has left, or while he visits someone else, is
// dropped with false.
bool so_ply_MH_SaveMHInven(Player& p, const uint8_t* part, int n, uint8_t boxType) {
    const HousePlayerState* s = StateOf(p);
    char name[21];
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) {
        Logs::InnerMiniHouseLog << "player [" << NameText(p, name) << "] does not active the minihouse" << TextLog::endl;
        return false;
    }
    MiniHouse* h = MiniHouse::ByHandle(s->miniHouse);
    if (h == nullptr) {
        Logs::InnerMiniHouseLog << "player [" << NameText(p, name) << "] does not get the minihouse" << TextLog::endl;
        return false;
    }
    // Only the owner's boxes load into his house.
    if (h->so_mh_GetOwnerRegNum() != VisitCharNo(p)) return false;
    return h->so_mh_SaveMHInven(part, n, boxType);
}

// Takes the player out of the house's records but does not move him: the caller links him out
// afterwards and must fetch the outside location beforehand, as the house may be gone on return.
// True means that the owner left and the house was removed.
bool so_ply_MH_LeaveMiniHouse(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_MH_LeaveMiniHouse");
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) {
        // The handle finds no house any more, so it is cleared to let the player enter another
        // one.
        SetHouse(p, HousePlayerState::kNoHouse);
        return false;
    }
    if (h->so_mh_GetOwnerRegNum() == VisitCharNo(p)) {
        // Everyone else goes out first: visitors from the last, then the reserved places.
        for (int i = h->so_mh_GetPlayerEnd() - 1; i >= h->smh_FirstPlace(); --i) {
            if (i == MiniHouse::kOwnerPlace) continue;
            Player* v = h->so_mh_GetPlayer(i);
            if (v == nullptr || v == &p) continue;
            VisitAnswer(*v, 25, kDone);
            LinkOut(*v, *h);
        }
        SetHouse(p, HousePlayerState::kNoHouse);
        h->so_mh_RemoveMH();
        return true;
    }
    // The place is freed first, then the others are told with 35/13 while the player is still on
    // the house map, and his handle is cleared last.
    h->so_mh_Out(&p);
    PacketBuilder<8> out;
    PacketBuild b(out, 35, 13);
    b.u16(p.so_OwnHandle());
    ToHouse(p, out, b.pb_Length(), false);
    SetHouse(p, HousePlayerState::kNoHouse);
    return false;
}

// Turns a finished building cast into a house: allocate the object, set it up from the player's
// stored entry, show it on the map outside, then take the builder in. Once the object exists, each
// failing step has to give it back. The return value is 0 in every case.
int sp_MH_BuildingCastEnd(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_MH_BuildingCastEnd");
    HousePlayerState* s = StateOf(p);
    if (s == nullptr) return 0;
    s->buildingCast = 0;
    const BuildingEntry* entry = sp_MH_InnerInfo(p);
    ObjectHandle handle;
    OrvelObject* object = g_OrvelObjectManager.som_AllocObject(&handle, ObjectKind::MiniHouse);
    MiniHouse* h = MiniHouse::Of(object);
    if (h == nullptr) {
        // An object came back but is not a mini house, so it is freed by its own handle;
        // so_mh_RemoveMH needs a MiniHouse.
        if (object != nullptr) g_OrvelObjectManager.som_FreeObject(object->so_OwnHandle(), 0, 0x4002);
        VisitAnswer(p, 4, kNoHouseObject);
        return 0;
    }
    if (entry == nullptr) {
        h->so_mh_RemoveMH();
        return 0;
    }
    if (!h->so_mh_BuildingMiniHouse(p, FieldMap::s_MiniHouseMapName, entry->title, entry->password,
                                    entry->maxPlayers, entry->itemInfoOpen, entry->notice)) {
        h->so_mh_RemoveMH();
        return 0;
    }
    // 35/5 to everyone on the builder's map.
    PacketBuilder<96> out;
    PacketBuild b(out, 35, 5);
    char name[21];
    b.u16(p.so_OwnHandle()).u16(h->smh_Handle());
    // Zeroed first, so bytes that sp_CopyTentLook does not fill go out as 0 and not as stack
    // contents.
    uint8_t tent[12] = {};
    VisitOps(p).sp_CopyTentLook(p, tent);
    b.bytes(tent, 12).text(NameText(p, name), 20);
    b.u32(uint32_t(p.so_GetLocationX())).u32(uint32_t(p.so_GetLocationY())).u8(p.so_GetFacing());
    b.text(h->so_mh_GetTitle(), 20).u8(0);
    AxialListPacketBroadcast broadcast(out, b.pb_Length());
    // Sent before LinkIn, because both the receivers and the coordinates in the packet come from
    // the map the builder is standing on now.
    if (broadcast.alpb_Length() != 0) p.so_AllInMap1(&broadcast, true);
    if (!LinkIn(p, *h)) h->so_mh_RemoveMH();
    return 0;
}

// Answers whether the player could enter the house, and with what settings, without changing his
// state or taking a place.
void sp_NC_MINIHOUSE_VISITREADY_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_VISITREADY_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    PacketBuilder<16> out;
    PacketBuild b(out, 35, 15);
    uint8_t* data = reinterpret_cast<uint8_t*>(out.pp_Data());
    // Clears the seven body bytes after the command word: two 16-bit fields and three single
    // bytes, the same ones written further down.
    std::memset(data + 2, 0, 7);
    uint16_t code = kDone;
    MiniHouse* h = MiniHouse::ByHandle(PacketField<uint16_t>(packet, 2));
    // The first failing test decides the code. The null test on h must stay ahead of the call on
    // it, and kDone is what proves h non-null for so_mh_GetSetting below.
    if (!MayAct(p)) code = kMayNotAct;
    else if (!OnMap(p)) code = kNotOnMap;
    else if (so_ply_MH_GetMiniHouseObject(p) != nullptr) code = kAlreadyInHouse;
    else if (h == nullptr) code = kHouseNotFound;
    else if (!h->so_mh_isAlreadyEnterPlayer(&p)) code = kAlreadyInHouse;
    b.u16(code).u16(0).u8(0).u8(0).u8(0);
    if (code == kDone) h->so_mh_GetSetting(data);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

// Enters a house in fixed order: tests on the player, tests on the house, taking a place, the
// answer, then the link. The place is taken before the link so that the player has one when he
// arrives.
void sp_NC_MINIHOUSE_VISIT_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_VISIT_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    // The password is read inside the body only.
    const char* password = reinterpret_cast<const char*>(packet) + 4;
    // Whatever follows the first four bytes is the password, and it may be empty. The length test
    // above matters here: an n below 4 would wrap to a huge size.
    const size_t passwordBytes = size_t(n - 4);
    if (!MayAct(p)) return VisitAnswer(p, 17, kMayNotAct);
    if (!OnMap(p)) return VisitAnswer(p, 17, kNotOnMap);
    if (so_ply_MH_GetMiniHouseObject(p) != nullptr) return VisitAnswer(p, 17, kAlreadyInHouse);
    // From here on even a refused visit, such as one with a wrong password, has cancelled the
    // player's casts and stopped him.
    CancelAndStop(p);
    MiniHouse* h = MiniHouse::ByHandle(PacketField<uint16_t>(packet, 2));
    if (h == nullptr) return VisitAnswer(p, 17, kHouseNotFound);
    // Squares are compared to spare the root: a distance of 10000 gives 100000000 and passes,
    // 10001 gives 100020001 and is too far.
    if (p.so_DistanceSquare(&h->smh_Object()) >= 10001u * 10001u) return VisitAnswer(p, 17, kTooFar);
    // While the kStateReserved state is active the password is not looked at.
    if (!abstate::ObjectOps::Of(p).so_IsAbstateActive(p, kStateReserved) &&
        !h->so_mh_CheckPassword(password, passwordBytes))
        return VisitAnswer(p, 17, kWrongPassword);
    if (!h->so_mh_isAlreadyEnterPlayer(&p)) return VisitAnswer(p, 17, kAlreadyInHouse);
    const uint16_t code = h->so_mh_Enter(&p);
    VisitAnswer(p, 17, code);
    if (code != kDone) return;
    if (LinkIn(p, *h)) return;
    // The link failed after a place was taken, so the place is given back; LinkIn has not set the
    // handle in that case.
    h->so_mh_Out(&p);
}

// Runs when the client reports its arrival in the house. It answers with the house and visitor
// data, and only on success goes on: it tells the others, sends furniture and portal, asks the
// database for the stored data and writes the log.
void sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ(Player& p, NETCOMMAND*, int) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ";
    FUNCTION_TRACE(name);
    PacketBuilder<512> out;
    PacketBuild b(out, 35, 11);
    uint8_t* data = reinterpret_cast<uint8_t*>(out.pp_Data());
    // The fixed part is 142 bytes: the command word and 140 bytes cleared here. A refusal is sent
    // at that length too, with zeros behind the code.
    std::memset(data + 2, 0, 140);
    uint16_t code = kDone;
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    const HousePlayerState* s = StateOf(p);
    // Login mode 0 is allowed here, unlike in the other handlers.
    if (!MayAct(p, true)) code = kMayNotAct;
    else if (!OnMap(p)) code = kNotOnMap;
    else if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) code = kNotInHouse;
    else if (h == nullptr) code = kHouseNotFound;
    int length = 142;
    if (code == kDone) {
        h->so_mh_GetVisitorInfo(data, VisitCharNo(p));
        // Byte 141 holds the number of three-byte entries behind the fixed part: 5 entries make
        // 142 + 15 = 157 bytes.
        length = 142 + 3 * data[141];
    }
    // Written after so_mh_GetVisitorInfo, which fills the same buffer, so the code is what stands
    // at offset 2 in the end.
    std::memcpy(data + 2, &code, 2);
    if (!out.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_LOGINCOMPLETE_REQ : Packet Too Long",
                               length);
        return;
    }
    p.so_SendProtocol(out);
    (void)b;
    if (code != kDone) return;

    PacketBuilder<8> enter;
    PacketBuild e(enter, 35, 12);
    e.u8(VisitOps(p).so_GetLevel(p)).u16(p.so_OwnHandle());
    // The newcomer is left out; the others learn his level and handle.
    ToHouse(p, enter, e.pb_Length(), false);
    h->smh_SendFurnitureInfo(p);
    // The open portal, shown as furniture 60000.
    if (h->so_mh_isActivePortal()) {
        PacketBuilder<32> gate;
        PacketBuild g(gate, 35, 36);
        const float point[4] = {5810.0f, 4135.0f, 758.0f, 160.0f};
        g.u8(1).u16(MiniHouse::kPortalHandle).u16(h->so_mh_GetActivePortalID()).bytes(point, sizeof point).u8(1);
        if (g.pb_Finish()) p.so_SendProtocol(gate);
    }

    const bool owner = h->so_mh_GetOwnerRegNum() == VisitCharNo(p);
    // The owner's arrival asks the database for his boxes, one request for each box type, and for
    // his portals. A visitor's arrival sends a single request with both character numbers.
    if (owner) {
        for (uint8_t t : MiniHouse::kBoxTypes) {
            PacketBuilder<32> req;
            PacketBuild r(req, 4, 118);
            r.u16(h->smh_Handle()).u32(VisitCharNo(p)).u8(t).u32(VisitCharNo(p));
            if (r.pb_Finish()) GameDBLinks().sls_SendPacket(req);
        }
        PacketBuilder<16> portals;
        PacketBuild r(portals, 35, 89);
        r.u16(p.so_OwnHandle()).u32(VisitCharNo(p));
        if (r.pb_Finish()) GameDBLinks().sls_SendPacket(portals);
    } else {
        PacketBuilder<16> visitors;
        PacketBuild r(visitors, 35, 91);
        r.u16(p.so_OwnHandle()).u32(VisitCharNo(p)).u32(h->so_mh_GetOwnerRegNum());
        if (r.pb_Finish()) GameDBLinks().sls_SendPacket(visitors);
    }

    h->so_mh_SendInnerPlayerFurnitureEmotion(p);

    MapLinkRecord outside;
    const bool known = h->so_mh_GetOutsideLocation(&outside);
    PacketBuilder<40> log;
    // Log 201 is the owner's arrival and 202 a visitor's, which carries the visitor's number as an
    // extra field.
    PacketBuild l(log, 1, owner ? 201 : 202);
    l.u32(h->so_mh_GetOwnerRegNum());
    if (!owner) l.u32(VisitCharNo(p));
    if (known) {
        Name3 map;
        int32_t x, y;
        h->smh_OutsidePoint(&map, &x, &y);
        l.bytes(map.fn_Bytes, 12).i32(x).i32(y);
    } else {
        // Without an outside location the same 20 bytes are filled, so the record keeps its
        // length.
        l.text(nullptr, 12).u32(0).u32(0);
    }
    if (l.pb_Finish()) GameLogLinks().sls_SendPacket(log);
}

// The client's report on loading the furniture. Only a status of 0 leads on to the removal from
// the house; any other value is answered with kNotMiniHouse and changes nothing.
void sp_NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_FUNITUREINFOCOMPLETE_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 3)) return;
    if (!OnMap(p)) return VisitAnswer(p, 30, kNotOnMap);
    const HousePlayerState* s = StateOf(p);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) return VisitAnswer(p, 30, kNotInHouse);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return VisitAnswer(p, 30, kHouseNotFound);
    if (PacketField<uint8_t>(packet, 2) != 0) return VisitAnswer(p, 30, kNotMiniHouse);
    MapLinkRecord outside;
    // Copied before the leave below, because an owner's leaving removes the house that knows this
    // location.
    if (!h->so_mh_GetOutsideLocation(&outside)) return VisitAnswer(p, 30, kNoOutside);
    VisitAnswer(p, 30, kFurnitureLoadFailed);
    // A client that could not load the room goes out, and no place keeps
    // him (an owner's leaving takes the house down).
    so_ply_MH_LeaveMiniHouse(p);
    if (!p.so_LinkTo(outside, 6, 9)) {
        char text[21];
        Logs::InnerMiniHouseLog << "player [" << NameText(p, text) << "cannot out minihouse" << TextLog::endl;
        p.so_Disconnect(kDisconnectCode, 0, 0);
    }
}

// Leaves the house at the player's wish. All tests come before the leave, so a refused exit keeps
// him in his place, though his casts are already cancelled once CancelAndStop has run.
void sp_NC_MINIHOUSE_EXIT_REQ(Player& p, NETCOMMAND*, int) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_EXIT_REQ");
    if (!MayAct(p)) return VisitAnswer(p, 25, kMayNotAct);
    if (!OnMap(p)) return VisitAnswer(p, 25, kNotOnMap);
    const HousePlayerState* s = StateOf(p);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) return VisitAnswer(p, 25, kNotInHouse);
    CancelAndStop(p);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return VisitAnswer(p, 25, kHouseNotFound);
    MapLinkRecord outside;
    if (!h->so_mh_GetOutsideLocation(&outside)) return VisitAnswer(p, 25, kNoOutside);
    // The owner, or a player seated at a rolled table, leaves after the game.
    if (DiceTaiSai_DeferMoveOut(*h, p, outside)) return VisitAnswer(p, 25, kExitAfterGame);
    VisitAnswer(p, 25, kDone);
    // The owner's leaving takes the house down; a visitor's frees his place.
    so_ply_MH_LeaveMiniHouse(p);
    if (!p.so_LinkTo(outside, 6, 9)) {
        char text[21];
        Logs::InnerMiniHouseLog << "player [" << NameText(p, text) << "cannot out minihouse" << TextLog::endl;
        p.so_Disconnect(kDisconnectCode, 0, 0);
    }
}

// The owner puts a player out, named by object handle. The answers go to the owner, and the target
// is moved only if he really is in this house.
void sp_NC_MINIHOUSE_KICKOUT(Player& p, NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MINIHOUSE_KICKOUT_REQ";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 4)) return;
    if (!OnMap(p)) return VisitAnswer(p, 19, kNotOnMap);
    const HousePlayerState* s = StateOf(p);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) return VisitAnswer(p, 19, kNotInHouse);
    MiniHouse* h = so_ply_MH_GetMiniHouseObject(p);
    if (h == nullptr) return VisitAnswer(p, 19, kHouseNotFound);
    if (h->so_mh_GetOwnerRegNum() != VisitCharNo(p)) return VisitAnswer(p, 19, kNotOwner);
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(PacketField<uint16_t>(packet, 2));
    // The handle comes from the client and may belong to any kind of object, so the kind is tested
    // before the cast.
    Player* target = o != nullptr && o->so_ObjectType() == ObjectKind::Player ? static_cast<Player*>(o) : nullptr;
    if (target == nullptr) return VisitAnswer(p, 19, kKickTargetNotFound);
    if (target == &p) return VisitAnswer(p, 19, kKickSelf);
    // The house decides by character number whether the target can be kicked; its code goes back
    // to the owner unchanged if it is not kDone.
    const uint16_t code = h->so_mh_KickOut(VisitCharNo(*target));
    if (code != kDone) return VisitAnswer(p, 19, code);
    MapLinkRecord outside;
    if (!h->so_mh_GetOutsideLocation(&outside)) return VisitAnswer(p, 19, kNoOutside);
    // The dice game is asked only for a visitor present in this house. If it puts the move off,
    // the owner gets kKickAfterGame and nobody is moved now.
    if (so_ply_MH_GetMiniHouseObject(*target) == h && target != h->smh_Owner() &&
        DiceTaiSai_DeferMoveOut(*h, *target, outside))
        return VisitAnswer(p, 19, kKickAfterGame);
    VisitAnswer(p, 19, kDone);
    PacketBuilder<8> kicked;
    PacketBuild k(kicked, 35, 20);
    k.u8(1);
    if (k.pb_Finish()) p.so_SendProtocol(kicked);
    // Only a player in this house is taken out of it.
    if (so_ply_MH_GetMiniHouseObject(*target) != h) return;
    // The target is not the owner, so this takes the visitor's branch: his place is freed and the
    // house, with h, stays.
    so_ply_MH_LeaveMiniHouse(*target);
    if (!target->so_LinkTo(outside, 6, 9)) {
        char text[21];
        Logs::InnerMiniHouseLog << "player [" << NameText(*target, text) << "cannot out minihouse" << TextLog::endl;
        target->so_Disconnect(kDisconnectCode, 0, 0);
    }
}

// Takes the portal list from the database, stores it in the house and passes it to the owner. The
// answer comes some time after the request, so player, house and ownership are all tested again,
// and a mismatch is logged and dropped.
void gds_NC_MINIHOUSE_PORTAL_LIST_ACK(NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_MINIHOUSE_PORTAL_LIST_ACK";
    FUNCTION_TRACE(name);
    if (!PacketHasLength(name, n, 12)) return;
    const uint32_t number = PacketField<uint32_t>(packet, 4);
    Player* p = ItemDB::AnswerPlayer(PacketField<uint16_t>(packet, 2), number, true);
    if (p == nullptr) {
        Logs::InnerMiniHouseLog << "cannot find player [" << int64_t(number)
                                << "]. ignore 'minihouse portal list' command" << TextLog::endl;
        return;
    }
    const HousePlayerState* s = StateOf(*p);
    if (s == nullptr || s->miniHouse == HousePlayerState::kNoHouse) {
        Logs::InnerMiniHouseLog << "player regnum[" << int64_t(number) << "] : not active mh" << TextLog::endl;
        return;
    }
    MiniHouse* h = MiniHouse::ByHandle(s->miniHouse);
    if (h == nullptr) {
        Logs::InnerMiniHouseLog << "player regnum[" << int64_t(number) << "] : not found mh" << TextLog::endl;
        return;
    }
    if (h->so_mh_GetOwnerRegNum() != number) {
        Logs::InnerMiniHouseLog << "player regnum[" << int64_t(number) << "] : not owner" << TextLog::endl;
        return;
    }
    const uint16_t code = PacketField<uint16_t>(packet, 8), count = PacketField<uint16_t>(packet, 10);
    // 6664 is the one code taken as success; the entries are not read with any other.
    if (code != 6664) {
        Logs::InnerMiniHouseLog << "player regnum[" << int64_t(number) << "] : DB error[" << int64_t(code) << "]"
                                << TextLog::endl;
        return;
    }
    // The entries must lie inside the packet.
    if (count > MiniHouse::kPortalMax || 12 + 6 * int(count) > n) {
        Logs::InnerMiniHouseLog << "player regnum[" << int64_t(number) << "] : portal count error["
                                << int64_t(count) << "]" << TextLog::endl;
        return;
    }
    const uint8_t* entries = reinterpret_cast<const uint8_t*>(packet) + 12;
    h->so_mh_SetPortalList(count, entries);
    PacketBuilder<320> list;
    PacketBuild l(list, 35, 75);
    l.u16(count).bytes(entries, 6 * int32_t(count));
    if (l.pb_Finish()) p->so_SendProtocol(list);
    else g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_MH_SetMHPortalList : Packet Too Long", l.pb_Length());
    // Sent again now that the house has its portal list; the first sending was at the player's
    // arrival.
    h->smh_SendFurnitureInfo(*p);
}

} // namespace house
