// Job dungeons: the search for a free copy here or round the ring (17/31),
// the player's entry into a copy and the report of a first class change.
#include "world/JobDungeonRing.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MapDataBox.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneListenSession.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapClusterManager.h"
#include "world/MapInfoFields.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelPlayer.h"
#include "world/PlayerRing.h"
#include "world/WorldPacketHandlers.h"
#include "world/WorldService.h"

using MapClusterManager::g_ClusterManager;
using namespace JobDungeonRing;

ZoneRingPacketFindJobDungeon g_ZoneRingPacketFindJobDungeon;

namespace {

// A 33-byte name field as a terminated text.
struct NameText {
    // The buffer is one byte longer than the field and zeroed, so a name that fills all 33 bytes
    // still ends in a NUL.
    explicit NameText(const char (&field)[kNameWidth]) { memcpy(text, field, kNameWidth); }
    char text[kNameWidth + 1] = {};
};

Name3 ClusterOf(const JobDungeonRing::FindLayout& record) { return Name3(NameText(record.map).text); }

// Tests the mode's bit in kModeMask, which is 0x46: mode 6 leaves 1 after the shift and passes,
// mode 3 leaves 8 and fails on its low bit. The test against 32 comes first because a shift by the
// word's full width or more is undefined.
bool ModeAllows(const OrvelObjectClass::OrvelPlayer& player) {
    uint8_t mode = player.so_GetMode();
    return mode < 32 && ((kModeMask >> mode) & 1) != 0;
}

void RefuseMode(OrvelObjectClass::OrvelPlayer& player) {
    player::ObjectOps::Of(player).so_SendErrorCode(player, uint16_t(kErrorCommand), kModeRefused);
}

// The two revive flags of a map.
constexpr uint8_t kReviveFlags = 0x03;

} // namespace

namespace JobDungeonRing {

// A refusal is left in the caller's record and the quest is not answered from here. Otherwise the
// request becomes a zeroed ring record, whose head and code stay zero until zrpb_Request fills
// them in for the ring.
void RequestFind(OrvelObjectClass::OrvelPlayer& player, Request& request) {
    if (!ModeAllows(player)) {
        RefuseMode(player);
        request.state = kRefused;
        return;
    }
    JobDungeonRing::FindLayout record{};
    memcpy(record.map, request.map, kNameWidth);
    memcpy(record.film, request.film, kNameWidth);
    record.quest = request.quest;
    record.statement = request.statement;
    record.value = request.value;
    g_ZoneRingPacketFindJobDungeon.zrpb_Request(&player, reinterpret_cast<const NETCOMMAND*>(&record), JobDungeonRing::kFindLength);
}

} // namespace JobDungeonRing

// ---- 17/31 ----

void ZoneRingPacketFindJobDungeon::zrpb_Request(Player* player, const NETCOMMAND* record, int n) {
    FUNCTION_TRACE("ZoneRingPacketFindJobDungeon::zrpb_Request");
    const JobDungeonRing::FindLayout* in = PacketLayout<JobDungeonRing::FindLayout>(record, n);
    if (player == nullptr || in == nullptr) return;
    // Tested again because this override can be called without passing through RequestFind.
    if (!ModeAllows(*player)) {
        RefuseMode(*player);
        return;
    }
    if (!PlayerRing::MapSummonCheck(*player)) return;
    if (FieldMap* copy = player->so_ply_FindJobDungeon(ClusterOf(*in))) {
        player->so_ply_2JobDungeon(copy, NameText(in->film).text);
        return;
    }
    PacketBuilder<JobDungeonRing::kFindLength> out;
    JobDungeonRing::FindLayout* p = out.pp_Layout<JobDungeonRing::FindLayout>(proto::NC_QUEST_JOBDUNGEON_FIND_RNG);
    *p = *in;
    // The assignment above replaced the whole layout, so the command, the ring head, the code and
    // the found name have to be written after it.
    out.pp_SetProtocol(proto::NC_QUEST_JOBDUNGEON_FIND_RNG);
    ZoneRing::zr_WriteHead(out.pp_Data(), PlayerRing::HeadOf(player));
    p->code = kFindCode;
    memset(p->found, 0, sizeof p->found);
    ZoneRing::zr_Send(out, out.pp_Length());
}

void ZoneRingPacketFindJobDungeon::zrpb_Success(Player*, const NETCOMMAND* record, int n) {
    const JobDungeonRing::FindLayout* in = PacketLayout<JobDungeonRing::FindLayout>(record, n);
    if (in == nullptr) return;
    if (FieldMap* copy = g_ClusterManager.cm_FindEmpty(ClusterOf(*in))) zrpb_Success(*copy, NameText(in->film).text);
}

// Starting the film is what takes the copy: mc_FindEmpty passes over maps whose film is running,
// and no other mark is set here. The objects go first, so the film begins on a cleared map.
void ZoneRingPacketFindJobDungeon::zrpb_Success(FieldMap& copy, const char* film) {
    copy.fm_ClearObject(MapClusterManager::ObjectMask::kTakeCopy);
    copy.fm_PlayFilm(film, nullptr);
}

namespace {

// The quest of the player who asked gets its answer {quest, statement, value}.
void AnswerQuest(OrvelObjectClass::OrvelPlayer& player, const JobDungeonRing::FindLayout& record, int32_t value) {
    script::ObjectOps::Of(player).Recv_NC_QUEST_SCRIPT_CMD_ACK(player, record.quest, record.statement, value);
}

// Found: the player goes to the copy another zone took, at the entry point
// of the cluster's map record; his quest waits on unanswered.
void LinkToFound(OrvelObjectClass::OrvelPlayer& player, const JobDungeonRing::FindLayout& record) {
    // Two names are needed: the cluster's finds the map id and the entry point, while the found
    // copy's goes in as the client map, which decides where the player is placed.
    const Name3 cluster = ClusterOf(record);
    const int32_t id = g_MapDataBox.mdb_IDFromName(cluster);
    const MapInfo* info = id >= 0 ? g_MapDataBox[uint32_t(id)] : nullptr;
    if (info == nullptr) return;
    MapLinkRecord link{};
    link.mlr_SetMap(cluster);
    link.mlr_SetClientMap(Name3(NameText(record.found).text));
    link.mlr_SetPoint(int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info)));
    player.so_LinkTo(link, 6, 9);
}

} // namespace

// Plays two parts, told apart by where the packet stands: a zone on the way may take a copy and
// passes the packet on, while the zone it started from ends the search for its player.
void WorldZoneListenPackets::zls_NC_QUEST_JOBDUNGEON_FIND_RNG(ZoneListenSession&, NETCOMMAND* packet, int n) {
    ZoneRing::Where where;
    const JobDungeonRing::FindLayout* in =
        ZoneRing::zr_Arrive<JobDungeonRing::FindLayout>("ZoneListenSession::zls_NC_QUEST_JOBDUNGEON_FIND_RNG", packet, n, &where);
    if (in == nullptr) return;
    JobDungeonRing::FindLayout copy = *in;
    if (where == ZoneRing::kInRing) {
        // The first zone with an empty copy takes it; the search goes on
        // round the ring either way, back to where it started.
        if (copy.code == kFindCode) {
            if (FieldMap* free = g_ClusterManager.cm_FindEmpty(ClusterOf(copy))) {
                g_ZoneRingPacketFindJobDungeon.zrpb_Success(*free, NameText(copy.film).text);
                // The changed code keeps later zones from taking a second copy, since they search
                // only while it is 12481.
                copy.code = kFoundCode;
                // The 12 name bytes land in a zeroed field of 33, so the name is terminated even
                // at full length.
                memset(copy.found, 0, sizeof copy.found);
                memcpy(copy.found, free->fm_Name.fn_Bytes, sizeof free->fm_Name.fn_Bytes);
            }
        }
        ZoneRing::zr_PassOn(reinterpret_cast<const NETCOMMAND*>(&copy), JobDungeonRing::kFindLength);
        return;
    }
    if (where != ZoneRing::kAtOrigin) return;
    OrvelObjectClass::OrvelPlayer* player = WorldService::Get().som_FindPlayer(copy.head.originCharNo);
    if (player == nullptr) return;
    // The mode may have changed while the packet went round. Here the quest itself gets value 2
    // besides the error packet, whereas RequestFind only marks its caller's record.
    if (!ModeAllows(*player)) {
        RefuseMode(*player);
        AnswerQuest(*player, copy, kRefused);
        return;
    }
    if (copy.code == kFoundCode) {
        LinkToFound(*player, copy);
        return;
    }
    AnswerQuest(*player, copy, 0);
}

// ---- the player's job-change operations ----

namespace OrvelObjectClass {

// The search moves the cluster's cursor on, so two calls in a row can give different copies. It
// neither clears the copy nor starts its film; so_ply_2JobDungeon does both.
FieldMap* OrvelPlayer::so_ply_FindJobDungeon(const Name3& cluster) { return g_ClusterManager.cm_FindEmpty(cluster); }

// Clears the copy before the player is linked in, so the clearing meets only what earlier use
// left. A missing copy, field row or map record is logged and answered with false before anything
// has changed.
bool OrvelPlayer::so_ply_2JobDungeon(FieldMap* copy, const char* film) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_2JobDungeon");
    const uint8_t* row = copy != nullptr ? copy->fm_GetFieldRow() : nullptr;
    if (row == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_2JobDungeon : Null option", 0);
        return false;
    }
    Name3 base;
    memcpy(base.fn_Bytes, row + FieldListRow::kName, 12);
    int32_t id = g_MapDataBox.mdb_IDFromName(base);
    const MapInfo* info = id >= 0 ? g_MapDataBox[uint32_t(id)] : nullptr;
    if (info == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_2JobDungeon : Null info", 0);
        return false;
    }
    copy->fm_ClearObject(MapClusterManager::ObjectMask::kTakeCopy);
    LocationRecord point{int32_t(MapInfoWorldField::DefaultX(info)), int32_t(MapInfoWorldField::DefaultY(info))};
    // The map record was found under the base name, but the link must name the copy itself, or the
    // player would not be sent to the map just cleared.
    Name3 target = copy->fm_Name;
    so_ply_BriefLink(&target, &point);
    // Nobody revives inside a job dungeon's copy: both revive flags off.
    copy->fm_SetReviveFlags(uint8_t(copy->fm_GetReviveFlags() & ~kReviveFlags));
    if (film != nullptr) copy->fm_PlayFilm(film, this);
    return true;
}

// The job change itself is the player subsystem's (its class rows and the
// game database's answer).
uint8_t OrvelPlayer::so_ply_FirstJobChange() { return player::ObjectOps::Of(*this).so_ply_FirstJobChange(*this); }

} // namespace OrvelObjectClass
