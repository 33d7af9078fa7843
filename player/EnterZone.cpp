/*
 * Takes a character from freshly loaded data to full play on this zone, in two stages. The
 * character data handler settles the map and position, marks the player there (at the map's
 * default point if the saved one fails) and sends the map login answer. When the client reports
 * the map loaded, the login complete handler checks the character, switches its mode from off map
 * to normal and runs a long ordered list of steps that set up states, tell the client, world
 * manager and database, and end in the map's login script. The off-map mode is the gate both
 * stages share. The functions in EnterZone are the smaller pieces of this path, and most work on
 * the PlayerState found through StateOf.
 */
#include "player/EnterZone.h"
#include "player/Revive.h"

#include <algorithm>
#include <cstring>

#include "abstate/AbstateService.h"
#include "command/CommandService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MapDataBox.h"
#include "foundation/ServerTick.h"
#include "lua/LuaService.h"
#include "player/EnterZoneSteps.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "server/ClientSession.h"
#include "server/LinkHandshake.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerPackets.h"
#include "server/WorldManagerSession.h"
#include "server/GameDBSession.h"
#include "world/BriefInfoExchange.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/MapBuffDataBox.h"
#include "world/MapClusterManager.h"
#include "world/MapInfoFields.h"
#include "world/ObjectMode.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

using OrvelObjectClass::OrvelPlayer;
namespace R = BriefRecord::Char;
namespace Steps = EnterZoneSteps;

namespace {

using Player = OrvelPlayer;

#pragma pack(push, 1)
// 6/12: the character stands on this zone's map.
struct MapLoginToWorld {
    uint16_t command;
    uint16_t nWMSHandle;
    uint16_t zoneHandle;
    uint32_t nCharRegNo;
    // Filled by copying 12 raw bytes of the map's name, so a reader must not count on a
    // terminating zero when the name uses the full width.
    char map[12];
    uint8_t zone;
    // The player's location is signed; both coordinates are cast to unsigned for the wire.
    uint32_t x;
    uint32_t y;
    uint8_t constant;  // always 99
    uint64_t exp;
    uint64_t money;
    // The one sender here writes 0.
    uint8_t tournamentRunning;
};
// 14/78: the character's party, for the world manager.
struct PartyLogin {
    uint16_t command;
    uint16_t party;
};
// 4/128: the character is in play, for the database.
struct LoginToDB {
    uint16_t command;
    uint16_t zoneHandle;
    uint32_t nCharRegNo;
};
// 13/207: the character's number, for the database.
struct CharNoToDB {
    uint16_t command;
    uint32_t nCharRegNo;
};
// 2/16: the map cluster's time limit.
struct ClusterTimeLimit {
    uint16_t command;
    uint8_t one;
    uint16_t limit;
};
// One byte after the command; carries the administrator level (4/198) and the display option
// (4/212).
struct Value8 {
    uint16_t command;
    uint8_t value;
};
// One 32-bit value after the command; carries the prison time (2-byte command plus 4 bytes) and
// the map kind notice.
struct Value32 {
    uint16_t command;
    uint32_t value;
};
#pragma pack(pop)
// The sizes hold only under the one-byte packing above. Here that is 2+2+2+4+12+1+4+4+1+8+8+1 =
// 49; a field added or widened changes the sum and what the world manager must read.
ZONE_PACKET_LAYOUT(MapLoginToWorld, 49);
ZONE_PACKET_LAYOUT(PartyLogin, 4);
ZONE_PACKET_LAYOUT(LoginToDB, 8);
ZONE_PACKET_LAYOUT(CharNoToDB, 6);
ZONE_PACKET_LAYOUT(ClusterTimeLimit, 5);
ZONE_PACKET_LAYOUT(Value8, 3);
ZONE_PACKET_LAYOUT(Value32, 6);

// Each pair is a department and a command number, the same pair the struct comments write as 6/12,
// 14/78 and so on.
constexpr ProtocolCommand kMapLoginToWorld{DEPT_MAP, 12};
constexpr ProtocolCommand kPartyLogin{DEPT_PARTY, 78};
constexpr ProtocolCommand kLoginToDB{DEPT_CHAR, 128};
constexpr ProtocolCommand kCharNoToDB{DEPT_ITEMDB, 207};
constexpr ProtocolCommand kClusterTimeLimit{DEPT_MISC, 16};
constexpr ProtocolCommand kPrisonTime{DEPT_ZONE, 5};
constexpr ProtocolCommand kAdminLevel{DEPT_CHAR, 198};
constexpr ProtocolCommand kDisplayOption{DEPT_CHAR, 212};
constexpr ProtocolCommand kMapKindNotice{DEPT_MAP, 44};

// The codes of a refused map login (6/4).
enum class MapLoginFailCode : uint16_t { NoPlace = 322, NoTutorialMap = 12780 };
// so_MapMarking's argument of a login.
constexpr int kLoginMarking = 25;
constexpr int kDisconnectBadLevel = 1677;
// Inclusive: a stored level of 150 enters, while 0 or 151 is disconnected.
constexpr uint8_t kEnterMaxLevel = 150;
// Replaces the saved direction that SetupBriefInfo writes to the position record, once the client
// has loaded the map.
constexpr uint8_t kLoginFacing = 90;
// States the login looks at: hiding, the tournament team, one ended at
// login, the arrival protection.
constexpr uint16_t kHideState = 288;
constexpr uint16_t kTournamentState = 289;
constexpr uint16_t kLoginEndedState = 290;
constexpr uint16_t kProtectionState = 291;
constexpr uint8_t kMapKindInstance = 3;
// An exclusive bound: kinds 0, 1 and 2 are sent, and kind 3, the instance kind, is not.
constexpr uint8_t kMapKindNotices = 3;  // kinds below it are told to the client
// The lowest level that may stay in an instance dungeon without the usual check. Other places in
// the login test merely for a level other than 0.
constexpr uint8_t kAdministratorLevel = 100;
constexpr uint32_t kHealOnEntryRate = 1;
constexpr uint8_t kWorldConstant = 99;

// The result can be null when the player has no such feature state, so callers test it before use.
PlayerState* StateOf(const Player& player) {
    return player.so_FeatureState<PlayerState>(ObjectFeature::Player);
}

// Goes out as a reply through the link handlers and not through ToClient, because the character is
// not yet in play. It sends the refusal and nothing more: moving or unmarking the player is left
// to the caller.
void LoginFail(Player& player, MapLoginFailCode code, const char* builder) {
    PacketBuilder<16> out;
    if (auto* o = out.pp_Layout<layout::NC_MAP_LOGINFAIL_ACK>(proto::NC_MAP_LOGINFAIL_ACK)) {
        o->errorCode = uint16_t(code);
        o->fileIndex = layout::kNoFileIndex;
        LinkHandlers::AppendReply(player, out, builder);
    }
}

// A fixed packet on the play channel, open once the character is in play.
template <class Packet>
void ToClient(Player& player, PacketBuilder<64>& out) {
    // The length comes from the template argument and not from the builder, so Packet must be the
    // same struct that was laid out in out.
    out.pp_SetPacketLen(int32_t(sizeof(Packet)));
    player.so_GetPacketSink()->pcb_Append(&player, out);
}

// A map without an info row still yields a position: its centre point.
LocationRecord DefaultPoint(const FieldMap& map) {
    if (const MapInfo* row = map.fm_GetMapInfo())
        return {int32_t(MapInfoWorldField::DefaultX(row)), int32_t(MapInfoWorldField::DefaultY(row))};
    return map.fm_GetCenterPoint();
}

// Carries both the world manager's handle and this zone's handle for the character, with the
// position, experience and money of this moment. It is sent after the mode has become normal, so
// the world manager hears of a character that really stands on the map.
void SendMapLoginToWorld(Player& player, const PlayerState& s, const FieldMap& map) {
    PacketBuilder<64> out;
    auto* o = out.pp_Layout<MapLoginToWorld>(kMapLoginToWorld);
    if (o == nullptr) return;
    o->nWMSHandle = s.nWMSHandle;
    o->zoneHandle = uint16_t(player.so_OwnHandle());
    o->nCharRegNo = s.nCharRegNo;
    memcpy(o->map, map.fm_Name.fn_Bytes, sizeof o->map);
    o->zone = uint8_t(ZoneFields().fc_Environment().fe_ZoneNumber());
    o->x = uint32_t(player.so_GetLocationX());
    o->y = uint32_t(player.so_GetLocationY());
    o->constant = kWorldConstant;
    o->exp = s.Exp();
    o->money = s.Money();
    o->tournamentRunning = 0;
    WorldManagerLinks().sls_SendPacket(out);
}

// Hiding and the tournament team, as the login finds the player's states.
void VisibilityAtLogin(Player& player, const PlayerState& s) {
    // Hiding survives the login for a character with any administrator level other than 0; an
    // ordinary one loses it. The tournament state is dropped on a map without a guild tournament
    // system. If the player's field is not a FieldMap, the tournament state is left as it is.
    abstate::ObjectOps& states = abstate::ObjectOps::Of(player);
    abstate::AbstateFound found;
    if (states.asl_Find(player, kHideState, &found) && s.AdminLevel() == 0) states.asl_AbstateReset(player, kHideState);
    const FieldMap* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    if (map != nullptr && map->fm_GetGuildTournamentSystem() == nullptr &&
        states.asl_Find(player, kTournamentState, &found))
        states.asl_AbstateReset(player, kTournamentState);
}

} // namespace

namespace EnterZone {

// Adds one thousandth of the factor to hp, dropping the fraction, then clamps the sum to 1 or
// more. With hp 0, a factor of 2500 gives 2, while 999 gives 0 and is raised to 1, as is a
// negative sum. The 64-bit arithmetic keeps a large hp from wrapping before the clamp.
uint32_t HealOnEntry(uint32_t hp, int32_t healFactor) {
    const int64_t healed = int64_t(hp) + int64_t(kHealOnEntryRate) * healFactor / 1000;
    // A factor of 999 or less heals nothing: the character would enter play dead.
    return uint32_t(std::clamp<int64_t>(healed, 1, UINT32_MAX));
}

// Copies name, class, level and direction from the state into the record other players are shown.
// The name is copied at its full fixed width. Without a state the record stays untouched.
void SetupBriefInfo(Player& player) {
    const PlayerState* s = StateOf(player);
    if (s == nullptr) return;
    uint8_t* r = player.sp_BriefRecord();
    memcpy(r + R::kName, s->base.charID, R::kNameWidth);
    r[R::kClass] = s->ClassId();
    r[R::kLevel] = s->Level();
    player.sp_PositionRecord().facing = s->base.direction;
}

// A player without state answers 1 and not 0, because 0 is the value on which the login goes
// looking for the tutorial map.
uint32_t TutorialState(const Player& player) {
    const PlayerState* s = StateOf(player);
    return s != nullptr ? s->tutorialState : 1;
}

// Both checks come before the first write, so a false answer leaves the saved map and location
// unchanged. On success it only sets them; marking the player on the map is a later step.
bool UseTutorialMap(Player& player) {
    FieldMap* map = ZoneFields().fc_FindFieldMap(kTutorialMap);
    if (map == nullptr || map->fm_GetMapKind() != kTutorialMapKind) return false;
    player.sp_LinkState().savedMap = map->fm_Name;
    *player.so_GetLocation() = DefaultPoint(*map);
    return true;
}

// Second attempt after the saved position was refused. It looks the map up by the login map name,
// so the login location must have been stored before. The location is already overwritten when
// marking fails, so a false answer does not mean the old position is still there.
bool MarkAtDefaultCoord(Player& player) {
    FieldMap* map = ZoneFields().fc_FindFieldMap(player.so_LoginMapName());
    if (map == nullptr) return false;
    *player.so_GetLocation() = DefaultPoint(*map);
    player.sp_StoreLoginLocation();
    // fm_Marking answers 0 for success, which becomes true here.
    return map->fm_Marking(&player, kLoginMarking, 0, 0) == 0;
}

// Reads the player's current location, so it belongs after marking; called earlier it would tell
// the client a position the character may not get.
void FillLoginAnswer(Player& player, PROTO_NC_CHAR_MAPLOGIN_ACK* out) {
    out->zoneHandle = uint16_t(player.so_OwnHandle());
    out->x = uint32_t(player.so_GetLocationX());
    out->y = uint32_t(player.so_GetLocationY());
    so_fill_CHAR_PARAMETER_DATA(player, &out->parameters);
}

// Runs late in the login complete handler, after the charged effects are applied again and before
// the hit points are checked.
void sp_LoginInit(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_LoginInit");
    Steps::so_ply_SendBoothSize(player);
    Steps::sp_RideInitialize(player);
    Steps::PlayerPartyInfoClear(player);
    Steps::HuntLogClear(player);
    Steps::ExtraParametersReset(player);
}

// Removes no field, despite its name: it ends the unsaved states, and only for a player standing
// on a FieldMap. The login calls it near its end, so states set by the steps since the first
// EndUnsavedStates are covered too.
void sp_RemoveField(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_RemoveField");
    const FieldMap* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    if (map == nullptr) return;
    // The refused states end at their next tick; what the player holds is
    // the active states' to walk.
    Steps::EndUnsavedStates(player);
}

// Acts on instance maps alone. An administrator of level 100 or more gets a notice and stays; for
// others InstanceDungeonKeeps decides, and a player it does not keep is sent off by sp_2Veskar. A
// player without state is treated as an ordinary one.
void sp_EscapeFromEmptyID(Player& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_EscapeFromEmptyID");
    const FieldMap* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    if (map == nullptr || map->fm_GetMapKind() != kMapKindInstance) return;
    const PlayerState* s = StateOf(player);
    if (s != nullptr && s->AdminLevel() >= kAdministratorLevel) {
        player.so_ply_Notice("You are administrator.");
        return;
    }
    if (Steps::InstanceDungeonKeeps(player, *map)) return;
    Steps::sp_2Veskar(player);
}

} // namespace EnterZone

// The end of the character data: placed on its map and answered with 6/2.
// Only the player that asked for the data (4/28 out, still off the map)
// takes it: a late or stray record never touches whoever holds the handle.
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHARDATA_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_ZONE_CHARDATA_ACK>(name, packet, n);
    if (in == nullptr) return;
    Player* p = LinkHandlers::PresentByHandle(in->zoneHandle);
    player::ObjectOps* ops = p != nullptr ? &player::ObjectOps::Of(*p) : nullptr;
    // The order of the tests matters: the null test protects ops, and sp_TakeCharDataEnd is
    // reached only for a player that is present and off the map.
    if (p == nullptr || p->so_GetMode() != kModeOffMap || !ops->sp_TakeCharDataEnd(*p)) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK : Invalid Object", in->zoneHandle);
        return;
    }
    // The login position is the base record's: its map by the map list's name.
    if (const PlayerState* s = StateOf(*p); s != nullptr && s->baseStored) {
        Name3 map;
        memcpy(map.fn_Bytes, s->base.mapName, sizeof s->base.mapName);
        // When the map is found, the field's own name replaces the stored bytes; an unknown name
        // is kept as stored and is left for the marking to judge.
        if (const FieldMap* found = ZoneFields().fc_FindFieldMap(map)) map = found->fm_Name;
        p->sp_LinkState().savedMap = map;
    }
    ops->sp_SetupBriefInfo(*p);
    // Has to follow the saved map set above, since the tutorial map is meant to take its place.
    if (ops->sp_GetTutorialInfo(*p) == 0 && !ops->sp_UseTutorialMap(*p)) {
        g_Assert.ac_AssertFail(
            "WorldManagerSession::wms_NC_CHAR_ZONE_CHARDATA_ACK : Not Find Empty TutorialMap - CharNo : ",
            int(ops->sp_GetCharNo(*p)));
        LoginFail(*p, MapLoginFailCode::NoTutorialMap, name);
    }
    // The login map is the one the base record (or the tutorial) named.
    p->sp_StoreLoginLocation();
    // Any result other than 0 is a failure. The player is then unmarked before the second try at
    // the default point, so that try does not start from a half-made marking. If it fails too, the
    // client gets the refusal, the player goes to its normal location and no login answer is sent.
    if (p->so_MapMarking(kLoginMarking) != 0) {
        p->so_Unmark(0, true, 3);
        if (!ops->so_MapMarkingAtDefaultCoord(*p)) {
            LoginFail(*p, MapLoginFailCode::NoPlace, name);
            p->so_ply_ToNormalLoc(2);
            return;
        }
    }
    // Stored a second time because marking may have settled on another point than the one asked
    // for.
    p->sp_StoreLoginLocation();
    // Writes the place actually taken back to the base record. After a fallback to the default
    // point, the record would otherwise still name the refused position.
    if (PlayerState* s = StateOf(*p)) {
        s->base.x = uint32_t(p->so_GetLocationX());
        s->base.y = uint32_t(p->so_GetLocationY());
        s->base.direction = p->so_GetFacing();
        memcpy(s->base.mapName, p->so_LoginMapName().fn_Bytes, sizeof s->base.mapName);
    }
    // Comes before the answer is filled, as the answer carries the character's parameters.
    ops->so_allparametercalculate(*p);
    PacketBuilder<256> out;
    auto* o = out.pp_Layout<layout::NC_CHAR_MAPLOGIN_ACK>(proto::NC_CHAR_MAPLOGIN_ACK);
    if (o == nullptr) return;
    ops->so_fill_PROTO_NC_CHAR_MAPLOGIN_ACK(*p, reinterpret_cast<uint8_t*>(&o->body));
    if (LinkHandlers::AppendReply(*p, out, name)) {
        // Only now may the client confirm its map login (6/3).
        if (ClientSession* session = p->so_ply_GetClientSession(); session != nullptr && session->cs_IsRealSession())
            session->cs_SetMapLoginAnswered(true);
    }
}

// The client loaded the map: the character enters play. The steps keep
// their order; a feature not built yet is its least form (EnterZoneSteps).
void PlayerClientPackets::sp_NC_MAP_LOGINCOMPLETE_CMD(Player& p, NETCOMMAND*, int, uint16_t) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_MAP_LOGINCOMPLETE_CMD";
    FUNCTION_TRACE(name);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    abstate::ObjectOps& states = abstate::ObjectOps::Of(p);

    // In every mode: parameters, the death bookkeeping, the card collection,
    // the swing damage.
    ops.so_allparametercalculate(p);
    Steps::ClearDeathBookkeeping(p);
    Steps::sp_CardCollectionSend(p);
    Steps::ClearSwingDamage(p);
    command::service().sp_SetNoAdmin(p);
    // A repeated confirmation ends here: the first one sets the mode to normal further down, so
    // the entry steps do not run twice.
    if (p.so_GetMode() != kModeOffMap) return;

    PlayerState* s = StateOf(p);
    if (s == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_MAP_LOGINCOMPLETE_CMD : No state", 0);
        return;
    }
    uint8_t* brief = p.sp_BriefRecord();
    brief[R::kLevel] = s->Level();
    p.sp_PositionRecord().facing = kLoginFacing;
    combat::ObjectOps::Of(p).nadt_Clear(p);
    // The stored level, not the one the game uses (1 to 150).
    if (s->base.level == 0 || s->base.level > kEnterMaxLevel) {
        p.so_Disconnect(kDisconnectBadLevel, 0, 0);
        return;
    }
    // Asked only of a character that stays: a cut one leaves nothing to check.
    Steps::sp_RegistNumberVarification(p);
    // Asked again because the steps since the first test could have changed the mode; a player no
    // longer off the map must not be put into play.
    if (p.so_GetMode() != kModeOffMap) {
        g_Assert.ac_AssertFail("sp_NC_MAP_LOGINCOMPLETE_CMD Link", int(p.so_OwnHandle()), p.so_GetMode());
        return;
    }
    FieldMap* map = dynamic_cast<FieldMap*>(p.so_GetFieldMap());
    if (map == nullptr) {
        g_Assert.ac_AssertFail("sp_NC_MAP_LOGINCOMPLETE_CMD Field", int(p.so_OwnHandle()));
        return;
    }
    // The brief record is completed here, before the exchange further down shows the player to
    // those around it.
    BriefRecord::Put16(brief, R::kActionWord, 0xFFFF);
    Steps::cbi_SetTitle(p, *map);
    memset(brief + R::kCaption, 0, R::kCaptionWidth);

    // In play: both channels reach the client from here on.
    p.so_SetMode(kModeNormal);
    p.sp_MapSinkOpen();
    VisibilityAtLogin(p, *s);
    Steps::EndUnsavedStates(p);
    {
        abstate::AbstateFound found;
        if (states.asl_Find(p, kLoginEndedState, &found)) states.asl_AbstateReset(p, kLoginEndedState);
    }
    // Server ticks are 100 ms long, so 5000 ms becomes 50 ticks from now. A time of 0 means no
    // protection, and the state's bit is set only when the state itself was accepted.
    if (uint32_t ms = Steps::MapProtectionMs(*map); ms != 0) {
        if (states.so_AbnormalState_Set(p, kProtectionState, 1, ServerTick::Now() + ms / 100, &p))
            states.so_SetAbstateBit(p, kProtectionState);
    }
    // Dimension, sight, team type and polymorph are settled before the brief exchange, so that
    // neighbours first see the character in its final form.
    p.so_ResetDimension();
    p.so_SetSightState(0);
    Steps::sp_GetJoinKQTeamType(p);
    Steps::sp_SendKQTeamType(p);
    Steps::ApplyPolymorph(p);
    // What the player sees, and who sees it.
    OrvelObjectClass::so_BriefExchangeAll(&p);
    Steps::ReleaseInventoryLocks(p);
    // The account storage opens anew at the keeper or by the charged buff.
    s->storageKeeper = s->storageRemoteOpen = false;
    Steps::ServerMenuReset(p);
    Steps::ResetLPRecovery(p);
    Steps::so_ply_Send2GuildTournamentLogIn(p);
    SendMapLoginToWorld(p, *s, *map);

    // Kept for the whole login: it guards the member fill here and the 14/78 message further down.
    // The fill is skipped for a character in a raid, but the message is sent with or without one.
    const bool inParty = s->partyNo != PlayerState::kNoParty;
    // A party that is not found is only logged; the login goes on.
    if (inParty && s->raidNo == PlayerState::kNoParty && !Steps::FillPartyMember(p, s->partyNo))
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_MAP_LOGINCOMPLETE_CMD : Party not found",
                               s->partyNo);
    p.smo_MoveManager().mm_Stop();
    Steps::ClearCombatWatches(p);
    combat::ObjectOps::Of(p).smo_SetAttackRhythm(p);
    Steps::so_ply_WeaponSpeedSet(p);
    Steps::so_ply_WeaponRangeSet(p);
    Steps::sp_StatRemainSend(p);
    Steps::StartPlayerTimers(p);
    // A handle of 0 or more keeps the battle statistics; a negative one clears them.
    if (map->fm_GetKQHandle() < 0) Steps::BattleStatClear(p);
    Steps::MarkParametersForRecalculation(p);
    Steps::sp_RemoveKQItem(p, 9);
    Steps::sp_RemoveKQItem(p, 8);
    Steps::sp_ItemInvenDelete(p, 1);
    Steps::sp_NextSaveExperience(p);
    Steps::SoulStoneTimers(p);
    p.so_SendMoveSpeed(false);
    Steps::ReapplyChargedEffects(p);
    Steps::sp_MakeMiniHouse(p);
    EnterZone::sp_LoginInit(p);
    // Touches only a character arriving with no hit points; one with a single point left keeps
    // exactly that. The heal starts from 0, so a factor of 1000 gives 1.
    if (s->HP() == 0) s->SetHP(EnterZone::HealOnEntry(0, ops.pc_Rate(p, player::ObjectOps::Rate::HealReceived)));
    // Arriving alive: nothing of a death on another zone or login may stay.
    Revive::sp_ClearDeathBookkeeping(p);
    abstate::ObjectOps::Of(p).as_ReleaseShelters(p);
    Steps::sp_EscapeFromEmptyKQ(p);
    EnterZone::sp_EscapeFromEmptyID(p);
    // The guild tournament check is the last of three tests of whether the player may remain on
    // this map; a false answer sends it away.
    if (!Steps::GuildTournamentCheck(p, *map)) Steps::sp_2Veskar(p);
    Steps::MapNotices(p, *map);
    Steps::so_ply_SendCanUseReviveItem(p);
    if (inParty) {
        PacketBuilder<64> out;
        if (auto* o = out.pp_Layout<PartyLogin>(kPartyLogin)) {
            o->party = s->partyNo;
            WorldManagerLinks().sls_SendPacket(out);
        }
    }
    Steps::sp_ConnectFromWhere(p);
    Steps::EmptyRewardStorage(p);
    Steps::WeddingDataClear(p);
    {
        PacketBuilder<64> out;
        if (auto* o = out.pp_Layout<LoginToDB>(kLoginToDB)) {
            o->zoneHandle = uint16_t(p.so_OwnHandle());
            o->nCharRegNo = s->nCharRegNo;
            // The wedding record's request: on the character's own link, as
            // its later ones go (a link is answered in order).
            GameDBLinks().sls_SendPacketFor(s->nCharRegNo, out);
        }
    }
    Steps::sp_GhostBan(p);
    Steps::sp_KeepFromDoubleLogin(p);
    Steps::ItemLotInspectorClear(p);
    Steps::KQSendMobKill(p, *map);
    Steps::AutoPickAndMinimon(p);
    // A title without state records ends nothing: the steps after it still
    // run for that character.
    Steps::ApplyTitleStates(p);

    // A map outside a cluster, or a cluster with no limit to report, sends nothing. The limit is
    // divided by ten for the client, so 6005 goes out as 600.
    if (MapClusterManager::MapCluster* cluster = MapClusterManager::g_ClusterManager.cm_FindMapCluster(map->fm_Name)) {
        uint32_t limit = 0;
        if (cluster->mc_GetLimitTime(&limit, s->partyNo, ServerTick::Now())) {
            PacketBuilder<64> out;
            if (auto* o = out.pp_Layout<ClusterTimeLimit>(kClusterTimeLimit)) {
                o->one = 1;
                o->limit = uint16_t(limit / 10);
                ToClient<ClusterTimeLimit>(p, out);
            }
        }
    }
    if (s->base.prisonMinutes != 0) {
        PacketBuilder<64> out;
        if (auto* o = out.pp_Layout<Value32>(kPrisonTime)) {
            // Minutes become seconds, widened to 32 bits before multiplying: 5 goes out as 300.
            o->value = uint32_t(s->base.prisonMinutes) * 60;
            ToClient<Value32>(p, out);
        }
    }
    if (s->AdminLevel() != 0) {
        PacketBuilder<64> out;
        if (auto* o = out.pp_Layout<Value8>(kAdminLevel)) {
            o->value = s->AdminLevel();
            ToClient<Value8>(p, out);
        }
    }
    Steps::sp_ChargedEffectAfterLoginComplete(p);
    Steps::so_GetItemActionObserves(p);
    EnterZone::sp_RemoveField(p);
    {
        PacketBuilder<64> out;
        if (auto* o = out.pp_Layout<Value8>(kDisplayOption)) {
            o->value = Steps::DisplayOption(p);
            ToClient<Value8>(p, out);
        }
    }
    // Kind 7 is the exception that keeps the previous map on record; on other kinds it is replaced
    // with a default name.
    if (map->fm_GetMapKind() != 7) p.so_ply_SetPreviousMap(Name3{});
    Steps::sp_PassiveOnEvent(p, 2);
    Steps::sp_MoverSystem_MapLogin(p);
    ops.sp_MoverSystem_ClearLinkData(p);
    p.sp_SetDungeonLevelSelectWaiting(0);
    p.so_ply_SendFieldAttribute();
    Steps::RaidLogin(p, *map);
    Steps::CheckWorldEvents(p);
    Steps::PetLogin(p);
    if (map->fm_GetMapKind() < kMapKindNotices) {
        PacketBuilder<64> out;
        if (auto* o = out.pp_Layout<Value32>(kMapKindNotice)) {
            o->value = map->fm_GetMapKind();
            ToClient<Value32>(p, out);
        }
    }
    const int32_t mapIndex = g_MapDataBox.mdb_IDFromName(map->fm_Name);
    // A negative index means the map is not in the map data, and the map buff is then skipped.
    if (mapIndex >= 0)
        g_MapBuffDataBox.mbdb_ApplyMapBuff(mapIndex, MapBuffDataBox::mbdb_MapKindToBuffType(map->fm_GetMapKind()), &p);
    {
        PacketBuilder<64> out;
        // Sent without choosing the character's own link, unlike 4/128 above, so nothing here ties
        // the order of the two.
        if (auto* o = out.pp_Layout<CharNoToDB>(kCharNoToDB)) {
            o->nCharRegNo = s->nCharRegNo;
            GameDBLinks().sls_SendPacket(out);
        }
    }
    // The script event comes last, so the map's script meets a character whose login steps are
    // done. The argument lives on the stack and is valid only for the length of this call.
    LuaScriptArgument::LuaArgumentPlayerLogin login(map, &p);
    map->fm_ScriptEvent(FieldMap::MapLogin, login);
}
