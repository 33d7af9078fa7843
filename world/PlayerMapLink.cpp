// A player's moves to another map: reservations, links within this zone and
// to other zones through the world manager, and the commands that start them.
#include <cstdio>
#include <cstring>

#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/MapDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/TextLog.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/MapInfoFields.h"
#include "world/MapLinkPackets.h"
#include "world/ObjectMode.h"
#include "world/OrvelMover.h"
#include "world/OrvelPlayer.h"
#include "world/ScanVisitors.h"
#include "world/ZoneFields.h"

namespace OrvelObjectClass {

namespace {

// Zone number that so_LinkTo replaces with this zone's own number before it compares zones.
constexpr int32_t kThisZone = 99;
constexpr uint8_t kMapKindInstance = 3;
constexpr uint8_t kMapTableKindGamble = 7;
constexpr int kDisconnectLinkFailed = 1669;
// Added to the character number for the pet's re-summon check after a link.
constexpr uint64_t kPetResummonKey = 0x5A6F6E654C696E6Bull;

// Reads 12 raw bytes, so the caller must point at a whole name field. The copy works at any
// alignment, as the link record and the field rows are plain byte arrays.
Name3 NameAt(const uint8_t* bytes) {
    Name3 n;
    std::memcpy(n.fn_Bytes, bytes, 12);
    return n;
}

Name3 ClientMap(const MapLinkRecord& link) { return NameAt(link.bytes + MapLinkRecord::kClientMap); }

// An unknown name gives -1, which leaves here as 65535 in the 16-bit number sent to clients and to
// the world manager.
uint16_t MapID(const Name3& name) {
    int32_t id = g_MapDataBox.mdb_IDFromName(name);
    return uint16_t(id < 0 ? -1 : id);
}

} // namespace

// Puts the link aside for sp_RunLinkReservation: the record goes into a store and the player keeps
// its slot. The store gets the option's low byte, while linkOption keeps bit 0 alone, so option 3
// is stored as 3 and kept as 1.
void OrvelPlayer::so_LinkToReserv(const MapLinkRecord& link, int option) {
    link_.linkSlot = player::ObjectOps::Of(*this).sp_LinkReserveStore(*this, link, uint8_t(option));
    link_.linkReserved = 1;
    link_.linkOption = uint8_t(option & 1);
    sp_Wake();
}

// The flag is cleared before the link runs. so_LinkTo may reserve again for a trading player, and
// clearing the flag afterwards would lose that new reservation.
void OrvelPlayer::sp_RunLinkReservation() {
    link_.linkReserved = 0;
    MapLinkRecord link;
    // A slot another reservation took since is not this player's any more.
    if (!player::ObjectOps::Of(*this).sp_LinkReserveFetch(*this, link_.linkSlot, &link)) return;
    so_LinkTo(link, 6, 9);
}

// One point is held, so a second call before the first has run replaces it.
void OrvelPlayer::so_TeleportReserv(const LocationRecord& point) {
    link_.teleportReserved = 1;
    link_.teleportPoint = point;
    sp_Wake();
}

// The flag is cleared first, so a reservation made during the teleport stays set.
void OrvelPlayer::sp_RunTeleportReservation() {
    link_.teleportReserved = 0;
    player::ObjectOps::Of(*this).so_mobile_Teleport(*this, link_.teleportPoint);
}

// Copies the current saved map, location and facing, so savedMap and the location must be set
// before the call. so_LinkTo calls it again after restoring the old ones when a link fails.
void OrvelPlayer::sp_StoreLoginLocation() {
    link_.loginMap = link_.savedMap;
    loginLocation_ = *so_GetLocation();
    loginFacing_ = so_GetFacing();
}

// Checks that can refuse the link come first, then the world manager is told and the ride and pet
// are dealt with, then the player is marked on the new map or handed to another zone. A pending
// roll back link replaces the request. The answer command is used for a link within this zone; a
// zone link sends its own packet instead.
bool OrvelPlayer::so_LinkTo(const MapLinkRecord& request, uint8_t answerDepartment, uint16_t answerCommand) {
    player::ObjectOps& ops = player::ObjectOps::Of(*this);
    MapLinkRecord link = request;
    MapLinkRecord rollBack;
    if (ops.sp_TakeRollBackLink(*this, &rollBack))
        link = rollBack;

    // The tent is folded and the mode set to normal ahead of the mode check, which then judges the
    // new mode. The tent stays folded even if a later check refuses the link.
    if (so_GetMode() == kModeTent) {
        ops.sp_FoldTent(*this);
        so_SetMode(kModeNormal);
    }
    if (!ModeIn(so_GetMode(), kModesMoving))
        return false;

    FieldMap* map = dynamic_cast<FieldMap*>(so_GetFieldMap());
    // A player with a trade partner is not linked in this call. On an instance map the link is
    // reserved to be tried again later; on other maps the request is dropped.
    if (OrvelObject* partner = ops.sp_GetTradePartner(*this)) {
        if (map && map->fm_GetMapKind() == kMapKindInstance) {
            if (!ops.sp_GetTradeState(*this)) {
                item::ObjectOps::Of(*this).so_CloseTradeMenu(*this);
                // 19/11 to the player, 19/12 to the partner: bare command words.
                PacketBuilder<16> packet;
                packet.pp_SetProtocol(DEPT_TRADE, 11);
                if (packet.pp_SetPacketLen(2))
                    so_SendProtocol(packet);
                packet.pp_SetProtocol(DEPT_TRADE, 12);
                if (packet.pp_SetPacketLen(2))
                    partner->so_SendProtocol(packet);
            }
            so_LinkToReserv(link, 0);
        }
        return false;
    }

    // Refused with a logged assertion and without a reservation, so the caller has to ask again
    // once the item operation is over.
    if (item::ObjectOps::Of(*this).icl_IsBusy(*this) != 0) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_LinkTo : Link during item operation", 0);
        return false;
    }

    // The zone that serves the destination.
    FieldContainer& fields = ZoneFields();
    // The client map name gives a field serial, and the serial with the server group gives the
    // number of the zone that serves it; -1 means no zone was found.
    FieldEnvironment& environment = fields.fc_Environment();
    const Name3 clientMap = ClientMap(link);
    int32_t serial = fields.fc_GetSerialOfName(NameStringRing::nsr_Name3(clientMap));
    int32_t zone = fields.FieldList_GetSerial(environment.fe_ServerGroupName(), serial);
    if (zone == -1) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_LinkTo : machine number", -1);
        return false;
    }
    // On zone 4 a looked-up 99 becomes 4 and the link counts as local. This must come before the
    // address lookup, which is made for other zones.
    int32_t ownZone = environment.fe_ZoneNumber();
    if (zone == kThisZone)
        zone = ownZone;
    bool sameZone = zone == ownZone;
    // A zone link needs the target's address; without it the player would
    // be saved and handed over to a zone nobody can reach.
    ZoneAddress address;
    if (!sameZone && !environment.fe_FindZoneServer(zone, &address)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_LinkTo : No zone server", zone);
        return false;
    }

    uint32_t charNo = ops.sp_GetCharNo(*this);
    {
        // Sent for local and zone links alike, once the checks above have let the link through.
        PacketBuilder<64> packet;
        MapLinkReserve* reserve = packet.pp_Layout<MapLinkReserve>({DEPT_MAP, 11});
        reserve->wmsHandle = ops.sp_GetWMSHandle(*this);
        reserve->charNo = charNo;
        WorldManagerLinks().sls_SendPacket(packet);
    }

    mob::ObjectOps& mobOps = mob::ObjectOps::Of(*this);
    // The seat is stored before the ride ends, while mover_ and seat_ still describe it. Seat 10
    // is not stored.
    if (mover_ != nullptr) {
        if (seat_ != 10)
            mobOps.smv_StoreSeatForLink(*mover_, *this, seat_);
        mobOps.sp_MoverSystem_RideOff(*this, 1);
    }
    uint8_t petState = mobOps.sp_GetPetState(*this);
    if (petState == 5 || petState == 6)
        mobOps.sp_MarkPetResummon(*this, uint64_t(charNo) + kPetResummonKey);
    ops.sp_ResetMoveState(*this);

    // Map, saved name and location are kept by value, so that a failed marking can put them back.
    if (sameZone) {
        FieldMapBase* oldMap = so_GetFieldMap();
        const Name3 oldSaved = link_.savedMap;
        const LocationRecord oldLocation = *so_GetLocation();
        // The player leaves the old map before its location and saved map change to the new ones.
        so_Unmark(answerCommand == 79 ? 3 : 0, true, 2);
        // The previous map changes only when the map does, so a link within one map keeps it. It
        // is taken from savedMap before that is overwritten; so_ply_ToNormalLoc may send the
        // player back there.
        if (link_.savedMap != clientMap) {
            so_ply_SetPreviousMap(link_.savedMap);
            link_.savedMap = clientMap;
        }
        *so_GetLocation() = {link.mlr_X(), link.mlr_Y()};
        sp_StoreLoginLocation();
        so_SetMode(kModeOffMap);
        // Any result but 0 means the marking failed. The player is disconnected and its map, saved
        // name, location and login location go back to the old values.
        if (so_MapMarking(25) != 0) {
            so_Disconnect(kDisconnectLinkFailed, 0, 0);
            so_SetFieldMap(oldMap);
            link_.savedMap = oldSaved;
            *so_GetLocation() = oldLocation;
            sp_StoreLoginLocation();
            return false;
        }
        PacketBuilder<64> packet;
        MapLinkDone* done = packet.pp_Layout<MapLinkDone>({answerDepartment, answerCommand});
        // The number comes from the link's map name, whereas the zone and savedMap come from its
        // client map name; the two may differ.
        done->mapID = MapID(link.mlr_Map());
        done->x = link.mlr_X();
        done->y = link.mlr_Y();
        // The answer goes into the map sink, so it must be appended before sp_MapSinkClose.
        // mapSink_ has to be set by the time so_MapMarking has succeeded.
        mapSink_->pcb_Append(this, packet);
        combat::ObjectOps::Of(*this).csl_Toggle_AllOff(*this);
        sp_MapSinkClose();
        return true;
    }

    // Both saves are made before the hand-over packet below, so the player's state is sent off
    // before the world manager is asked to move it.
    ops.ws_save2DB(*this, 0, 2);
    ops.ws_save2worldmanager(*this);
    so_SetMode(kModeOffMap);
    {
        PacketBuilder<128> packet;
        MapZoneLink* m = packet.pp_Layout<MapZoneLink>({DEPT_MAP, 13});
        m->handle = so_OwnHandle();
        m->charNo = charNo;
        m->wmsHandle = ops.sp_GetWMSHandle(*this);
        m->zone = uint8_t(zone);
        std::memcpy(m->clientMap, clientMap.fn_Bytes, sizeof m->clientMap);
        m->x = m->x2 = link.mlr_X();
        m->y = m->y2 = link.mlr_Y();
        m->mapID = MapID(link.mlr_Map());
        // Copies at most the field's size and leaves out the terminator, so a text that fills the
        // field arrives without one.
        std::memcpy(m->address, address.ip, strnlen(address.ip, sizeof m->address));
        m->port = address.port;
        m->linkWord = ops.sp_GetLinkWord(*this);
        WorldManagerLinks().sls_SendPacket(packet);
    }
    // Set on the zone path alone, as a link within this zone has returned above.
    link_.zoneLink = 1;
    combat::ObjectOps::Of(*this).csl_Toggle_AllOff(*this);
    {
        PacketBuilder<64> packet;
        GameLogZoneLink* log = packet.pp_Layout<GameLogZoneLink>({50, 9});
        log->userNo = ops.sp_GetUserNo(*this);
        log->charNo = charNo;
        log->toZone = uint8_t(zone);
        log->fromZone = uint8_t(ownZone);
        log->linkByte = ops.sp_GetLinkByte(*this);
        GameLogLinks().sls_SendPacket(packet);
    }
    return true;
}

// Turns a client map name and a point into a link. The name finds a field row, whose kName must be
// known to the map data; if either lookup fails the call ends silently. The result of so_LinkTo is
// not passed back.
void OrvelPlayer::so_ply_BriefLink(const Name3* map, const LocationRecord* point) {
    if (map == nullptr || point == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_BriefLink : Error", 0);
        return;
    }
    const uint8_t* row = ZoneFields().fc_FindMapIDClient(NameStringRing::nsr_Name3(*map));
    if (row == nullptr)
        return;
    Name3 destination = NameAt(row + FieldListRow::kName);
    if (g_MapDataBox.mdb_IDFromName(destination) < 0)
        return;
    MapLinkRecord link{};
    link.mlr_SetClientMap(*map);
    link.mlr_SetMap(destination);
    link.mlr_SetPoint(point->x, point->y);
    so_LinkTo(link, 6, 9);
}

// Does not move the player: it picks a normal place, sends it to the database and the game log,
// then disconnects. Later choices override earlier ones: this map's first revive point, the revive
// map for a non-zero map kind, then the previous map for the gamble kind.
void OrvelPlayer::so_ply_ToNormalLoc(int reason) {
    const FieldMap* map = dynamic_cast<const FieldMap*>(so_GetFieldMap());
    if (map == nullptr || map->fm_GetFieldRow() == nullptr)
        return;
    const uint8_t* row = map->fm_GetFieldRow();
    Logs::CoordRepairLog << NameStringRing::nsr_Name3(map->fm_Name) << "/" << so_GetLocationX() << "/"
                         << so_GetLocationY() << "/" << reason << TextLog::endl;

    Name3 place = map->fm_Name;
    LocationRecord point{int32_t(FieldListRow::ReviveX(row, 0)), int32_t(FieldListRow::ReviveY(row, 0))};
    if (row[FieldListRow::kMapKind] != 0) {
        place = NameAt(row + FieldListRow::kReviveMap);
        point = {int32_t(FieldListRow::ReviveX(row, 0)), int32_t(FieldListRow::ReviveY(row, 0))};
    }
    const MapInfo* here = g_MapDataBox[uint32_t(g_MapDataBox.mdb_IDFromName(map->fm_Name))];
    // A gamble map uses the previous map's default point, whatever the row gave above. Without
    // data for the previous map, the fixed place below is used.
    if (here && DataBoxField::U8(here, MapInfoWorldField::kMapKind) == kMapTableKindGamble) {
        int32_t id = g_MapDataBox.mdb_IDFromName(link_.previousMap);
        const MapInfo* previous = id < 0 ? nullptr : g_MapDataBox[uint32_t(id)];
        if (previous) {
            place = link_.previousMap;
            point = {int32_t(MapInfoWorldField::DefaultX(previous)), int32_t(MapInfoWorldField::DefaultY(previous))};
        } else {
            place = Name3("VesN");
            point = {6445, 8630};
        }
    }

    player::ObjectOps& ops = player::ObjectOps::Of(*this);
    uint32_t charNo = ops.sp_GetCharNo(*this);
    {
        PacketBuilder<64> packet;
        CharSaveNormalCoord* save = packet.pp_Layout<CharSaveNormalCoord>({DEPT_CHARSAVE, 3});
        save->handle = so_OwnHandle();
        save->charNo = save->charNo2 = charNo;
        std::memcpy(save->map, place.fn_Bytes, sizeof save->map);
        save->x = point.x;
        save->y = point.y;
        save->minusOne = -1;
        GameDBLinks().sls_SendPacket(packet);
    }
    {
        PacketBuilder<64> packet;
        GameLogCoordRepair* log = packet.pp_Layout<GameLogCoordRepair>({DEPT_GAMELOG, 490});
        log->charNo = charNo;
        std::memcpy(log->map, place.fn_Bytes, sizeof log->map);
        log->x = point.x;
        log->y = point.y;
        log->minusOne = -1;
        // The player's location has not been touched, so these still give the spot it stood on,
        // next to the chosen one in x and y.
        log->fromX = so_GetLocationX();
        log->fromY = so_GetLocationY();
        log->mark = 9999;
        GameLogLinks().sls_SendPacket(packet);
    }
    so_SetMode(kModeOffMap);
    player::ObjectOps::Of(*this).sp_RefreshWMSSocket(*this);
    so_Disconnect(kDisconnectLinkFailed, 0, 0);
}

// Looks the mob up by index name, searches this map for one and links the player to its location.
// A null name is handled like an unknown one, so indexName is not null after the first return.
void OrvelPlayer::sp_Admin_FindMob(const char* indexName) {
    char text[256];
    uint16_t id = indexName ? g_MobDataBox.mdb_IndexFromName(indexName) : MobDataBox::kNoMob;
    if (id == MobDataBox::kNoMob) {
        std::snprintf(text, sizeof text, "%s is not Mob index", indexName ? indexName : "");
        so_ply_Notice(text);
        return;
    }
    AxialListMobFind find(ObjectKind::None, id, 0);
    so_AllInMap1(&find, false);
    OrvelObject* mob = find.almf_Object();
    if (mob != nullptr && mob->so_GetFieldMap() != nullptr) {
        // The name is copied because so_ply_BriefLink takes a pointer to a Name3, and the link it
        // starts may take the player off this map.
        Name3 map = mob->so_GetFieldMap()->fm_Name;
        so_ply_BriefLink(&map, mob->so_GetLocation());
        return;
    }
    std::snprintf(text, sizeof text, "%s is not in this map", indexName);
    so_ply_Notice(text);
}

} // namespace OrvelObjectClass
