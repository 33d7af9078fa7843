// Around a match: the world manager's start, member grades and fee, the
// offers to the two guilds' members, their recall onto the map, observers,
// the minute check, and the players' requests inside a match.
#include "social/GuildTournamentEntry.h"

#include <cstring>
#include <map>
#include <string>
#include <memory>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/CombatValues.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "foundation/MapDataBox.h"
#include "foundation/OrvelScript.h"
#include "foundation/ServerTick.h"
#include "item/InventoryCellLock.h"
#include "item/ItemDB.h"
#include "item/PlayerMoney.h"
#include "itemfeature/GatherRoad.h"
#include "mob/MobService.h"
#include "world/AxialListIterator.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/OrvelObjectManager.h"
#include "player/LinkCallBack.h"
#include "player/PlayerService.h"
#include "player/Revive.h"
#include "script/ScriptService.h"
#include "server/MessageScripts.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "social/GuildPlayer.h"
#include "social/GuildTournamentSystem.h"
#include "social/PartyPlayer.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/GuildTournamentSeed.h"
#include "world/MapBlockInformation.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/WorldService.h"
#include "world/ZoneFields.h"

namespace gt {

namespace {

using Player = OrvelObjectClass::OrvelPlayer;

constexpr uint16_t kGradesDone = 7000, kGradesNotFound = 7001, kGradesNotTournament = 7002;
constexpr uint16_t kRecallDone = 5184, kRecallNoSeed = 5185, kRecallNoMapInfo = 5187, kRecallNotPlaying = 5188;
constexpr uint16_t kObserverGo = 7008, kObserverFull = 7009, kObserverRefused = 7010, kObserverNoMatch = 6996;
// 7232 has two uses: from so_ply_GuildTournamentJoinNew it means the database was asked, and in
// the database's answer it means the fee goes through.
constexpr uint16_t kFeePending = 7232, kFeeNoGuild = 7234, kFeeShort = 7236;
constexpr uint16_t kObserverState = 289, kCaptureBlockState = 291;
constexpr uint16_t kCaptureHideStates[] = {75, 373};
constexpr uint32_t kClearKinds = 944;
constexpr const char* kFilm = "Guild/GuildTournament";

// The player's tournament seed (255 none), by character number.
std::map<uint32_t, uint8_t>& Seeds() {
    static std::map<uint32_t, uint8_t> seeds;
    return seeds;
}
// 29/215 asked for the world manager and not yet answered: handle -> {char number, seed}.
std::map<uint16_t, std::pair<uint32_t, uint8_t>>& PendingObservers() {
    // A player has one entry at most: a second request under the same handle replaces the first,
    // and an answer for the earlier seed then no longer matches.
    static std::map<uint16_t, std::pair<uint32_t, uint8_t>> pending;
    return pending;
}

uint32_t CharNo(const Player& p) { return uint32_t(party::sp_CharNo(p)); }
uint32_t Guild(const Player& p) { return guild::sp_GetGuildRegNum(p); }
bool LoggingOut(const Player& p) { return party::sp_IsLoggingOut(p); }

void Answer(Player& p, uint16_t command, uint16_t code) {
    PacketBuilder<8> out;
    PacketBuild b(out, 29, command);
    b.u16(code);
    if (b.pb_Finish()) p.so_SendProtocol(out);
}

// The tournament map structure of the seed's type, and its map's name.
const uint8_t* GTMapRow(uint32_t seed) {
    // The range test comes before the table is indexed, so the "none" seed 255 ends here as null,
    // which MakeLinkInfo turns into 5185.
    if (seed >= uint32_t(kGuildTournamentSeeds)) return nullptr;
    return ZoneFields().fc_GetGuildTournamentRow(GuildTournamentSeedMaps()[seed].type);
}

Name3 RowMapName(const uint8_t* row) {
    Name3 name;
    // The row is raw bytes, so the name is copied as its full 12 bytes and no terminator is looked
    // for.
    std::memcpy(name.fn_Bytes, row + GuildTournamentMapRow::kMapName, 12);
    return name;
}

const MapInfo* MapInfoOf(const Name3& name) {
    const int32_t id = g_MapDataBox.mdb_IDFromName(name);
    // A negative id means the name is unknown; it must be caught before the cast, which would make
    // it a huge index.
    return id < 0 ? nullptr : g_MapDataBox[uint32_t(id)];
}

// GuildTouramentLoginDataInfo::MakeLinkInfo: the map of the seed's structure
// at the team's start point (team B 1, others 0). 5185 without a structure,
// 5187 without map information or start points; 0 done.
uint16_t MakeLinkInfo(uint32_t seed, const Player& p, MapLinkRecord* link) {
    const uint8_t* row = GTMapRow(seed);
    if (row == nullptr) return kRecallNoSeed;
    const Name3 map = RowMapName(row);
    // The name may fill all 12 bytes; the thirteenth stays zero and ends the text for the lookup.
    char text[13] = {};
    std::memcpy(text, map.fn_Bytes, 12);
    const uint8_t* field = ZoneFields().fc_FindMapIDClient(text);
    if (MapInfoOf(map) == nullptr || field == nullptr) return kRecallNoMapInfo;
    const GuildTournamentSeed* slot = GuildTournamentSeedOf(seed);
    // The test for guild 0 keeps a player without a guild from matching an empty guildB. Whoever
    // is not in team B, observers included, gets point 0.
    const int point = slot != nullptr && Guild(p) != 0 && Guild(p) == slot->record.guildB ? 1 : 0;
    *link = MapLinkRecord{};
    link->mlr_SetClientMap(map);
    link->mlr_SetMap(map);
    link->mlr_SetPoint(int32_t(FieldListRow::ReviveX(field, point)), int32_t(FieldListRow::ReviveY(field, point)));
    link->mlr_SetTrailing(0);
    return 0;
}

bool InTeams(const GuildTournamentSeed& slot, uint32_t guild) {
    // Guild 0 is refused first, or a player without a guild would count as a member of a match
    // whose team is still 0.
    return guild != 0 && (slot.record.guildA == guild || slot.record.guildB == guild);
}

// What the walk over the players hands to OfferVisit through its void pointer. It lives on the
// stack of wms_GuildTournamantStart and is valid only during that walk.
struct OfferWalk {
    const GuildTournamentSeed* slot;
    uint8_t seed;
};

bool OfferVisit(Player& p, void* context) {
    const OfferWalk& w = *static_cast<const OfferWalk*>(context);
    if (!LoggingOut(p)) so_ply_Send2GuildTournamentLogIn(p, *w.slot, w.seed);
    return true;
}

// Null when the object stands on no field, or on one that is not a FieldMap; callers must test for
// it.
FieldMap* FieldOf(const OrvelObjectClass::OrvelObject& o) { return dynamic_cast<FieldMap*>(o.so_GetFieldMap()); }

GuildTournamentSystem* MatchOf(const OrvelObjectClass::OrvelObject& o) {
    FieldMap* map = FieldOf(o);
    return map ? map->fm_GetGuildTournamentSystem() : nullptr;
}

} // namespace

uint8_t sp_GetTournamentSeed(const Player& p) {
    auto it = Seeds().find(CharNo(p));
    // A character with no entry reads as 255, the same value sp_GuildTournamentLoginCheck stores
    // to forget a seed, so callers need not tell the two apart.
    return it == Seeds().end() ? 255 : it->second;
}

void sp_SetTournamentSeed(const Player& p, uint8_t seed) { Seeds()[CharNo(p)] = seed; }

// --- the start ---

void wms_NC_GUILD_TOURNAMENT_START_CMD(const uint8_t* body, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_TOURNAMENT_START_CMD";
    if (n < int(sizeof(GuildTournamentStartRecord))) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_TOURNAMENT_START_CMD : Short packet", n);
        return;
    }
    (void)name;
    GuildTournamentStartRecord record;
    // Copied out because the body has no promised alignment, and because the type is changed
    // below.
    std::memcpy(&record, body, sizeof record);
    GuildTournamentSeed* slot = GuildTournamentSeedOf(record.seed);
    if (slot == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_TOURNAMENT_START_CMD : Invalid seed", int(record.seed));
        return;
    }
    if (slot->gts_InUse()) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_TOURNAMENT_START_CMD : Seed not empty. May be RE-Match.",
                               int(record.seed));
        // A seed still in use does not stop the start: the old record is dropped and the new match
        // takes its place.
        slot->gts_Free();
    }
    // The type comes from this zone's own seed table; whatever the message carried there is
    // overwritten.
    record.type = GuildTournamentSeedMaps()[record.seed].type;
    wms_GuildTournamantStart(record);
}

// Starts the match in this zone. When the seed's map runs here, the old match is cleared, the film
// is played and the match system gets its teams; otherwise only the record is kept. In both cases
// the offers go to this zone's players at the end, since members may stand in a zone that does not
// run the map.
void wms_GuildTournamantStart(const GuildTournamentStartRecord& record) {
    FUNCTION_TRACE("WorldManagerSession::wms_GuildTournamantStart");
    GuildTournamentSeed* slot = GuildTournamentSeedOf(record.seed);
    if (slot == nullptr) return;
    const uint8_t* row = ZoneFields().fc_GetGuildTournamentRow(record.type < kGuildTournamentSeeds
                                                                    ? GuildTournamentSeedMaps()[record.type].type
                                                                    : 0xFF);
    if (row == nullptr) {
        g_Assert.ac_AssertFail("const FieldOption::GuildTournamentMapStr *gtms NULL", int(record.seed));
        return;
    }
    const Name3 seedMap = GuildTournamentSeedMapName(record.seed);
    FieldMap* map = ZoneFields().fc_FindFieldMap(seedMap);
    // Shared by both branches. A start at tick 0 is stored as 1, so 0 is never written as a start
    // time. Clearing ended lets wms_GuildTournamentCheck watch the slot again.
    auto fill = [&] {
        slot->record = record;
        std::memcpy(slot->map, seedMap.fn_Bytes, 12);
        slot->startTick = ServerTick::Now() == 0 ? 1 : ServerTick::Now();
        slot->ended = 0;
    };
    if (map != nullptr) {
        // The map can still carry the seed of an earlier match. Its slot is freed and its match
        // system reset before the map gets the new seed.
        if (GuildTournamentSeed* old = GuildTournamentSeedOf(map->fm_GetGTSeed())) {
            g_Assert.ac_AssertFail("WorldManagerSession::wms_GuildTournamantStart : seed not empty. May be RE-Match.",
                                   int(map->fm_GetGTSeed()));
            old->gts_Free();
            if (GuildTournamentSystem* match = map->fm_GetGuildTournamentSystem()) match->Reset();
        }
        map->fm_SetGTSeed(record.seed);
        // Must follow the freeing above: the old seed may be this very slot, and freeing it
        // afterwards would drop the record just written.
        fill();
        // Four ints of at most 11 characters, three spaces and the end mark make 48 bytes, so 64
        // is enough. The film reads its arguments by place: guild A, guild B, duration, scenario
        // value.
        char argument[64];
        std::snprintf(argument, sizeof argument, "%d %d %d %d", int(record.guildA), int(record.guildB),
                      int(record.duration), int(record.scenarioValue));
        // Order matters from here: the map is emptied, the old film stopped and the doors closed
        // before the new film plays, so that none of this undoes what the new film sets up.
        map->fm_ClearObject(kClearKinds);
        Movie::CinemaComplex* films = map->fm_GetScenarioPlayer();
        if (films != nullptr) films->cc_StopFilm(kFilm, map);
        if (MapBlock::MapBlockInformation* blocks = map->fm_GetBlockInfo())
            blocks->mbi_Doors().mda_CloseAllDoor(*blocks);
        if (films != nullptr) films->cc_PlayFilm(kFilm, argument, map);
        // The world manager gets one 29/198 for each of the two guilds, both with the same seed.
        for (uint32_t guild : {record.guildA, record.guildB}) {
            PacketBuilder<16> out;
            PacketBuild b(out, 29, 198);
            b.u8(record.seed).u32(guild);
            if (b.pb_Finish()) WorldManagerLinks().sls_SendPacket(out);
        }
        if (GuildTournamentSystem* match = fm_CreateGuildTournamentSystem(*map))
            match->SetMatch(record.guildA, record.guildB, GuildTournamentSeedMaps()[record.seed].type, record.seed);
    } else {
        // The map is not in this zone. The record is still needed here, since the offer, the login
        // check and the recall all read the slot.
        fill();
    }
    // Without map information a recall would end in 5187, so nobody is offered one.
    if (MapInfoOf(RowMapName(row)) != nullptr) {
        OfferWalk walk{slot, record.seed};
        WorldService::Get().som_ForEachPlayer(&OfferVisit, &walk);
    }
}

// Ends each match whose film has stopped. The film is the match's clock here: as long as it runs
// nothing happens, and once it is over, or the map has no film player, the match is ended with 0,
// 0.
void wms_GuildTournamentCheck() {
    for (int n = 0; n < kGuildTournamentSeeds; ++n) {
        GuildTournamentSeed& slot = GuildTournamentSeeds()[n];
        // A match already ended is passed over, so that it is not ended again at every check.
        if (!slot.gts_InUse() || slot.ended) continue;
        Name3 name;
        std::memcpy(name.fn_Bytes, slot.map, 12);
        FieldMap* map = ZoneFields().fc_FindFieldMap(name);
        // Another zone may run this match; its slot is left as it is.
        if (map == nullptr) continue;
        const Movie::CinemaComplex* films = map->fm_GetScenarioPlayer();
        if (films == nullptr || !films->cc_IsRunning()) map->fm_GuildTournamentEnd(0, 0);
    }
}

// --- grades ---

void wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK(const uint8_t* body, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK";
    // The code alone is enough for a refusal, so only two bytes are asked for here; the longer
    // header is tested once the code is 7000.
    if (n < 2) return;
    uint16_t code = 0;
    std::memcpy(&code, body, 2);
    if (code != kGradesDone) {
        if (code == kGradesNotFound)
            g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK : ERR_GUILDTOURNAMENT_MEMBERGRADE_NOT_FOUND", 0);
        if (code == kGradesNotTournament)
            g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK : ERR_GUILDTOURNAMENT_MEMBERGRADE_NOT_TOURNAMENT", 0);
        DebugMessage("WorldManagerSession::wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK : ErrorCode :%u", unsigned(code));
        return;
    }
    if (n < 9) return;
    uint16_t count = 0;
    // The count stands at offset 7, after the code and five bytes that are not read here. The
    // records start at 9 with five bytes each, so a count of 3 needs 9 + 15 = 24 bytes.
    std::memcpy(&count, body + 7, 2);
    // The records must lie within the body.
    if (9 + int(count) * 5 > n) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_TOURNAMENT_MEMBERGRADE_ACK : Wrong count", int(count));
        return;
    }
    (void)name;
    for (int i = 0; i < count; ++i) {
        uint32_t charNo = 0;
        // Record i is a 4-byte character number and one grade byte: record 2 starts at 19 and has
        // its grade at 23.
        std::memcpy(&charNo, body + 9 + i * 5, 4);
        SetGuildTournamentMemberGrade(charNo, body[9 + i * 5 + 4]);
    }
}

// --- offers, login, recall ---

void so_ply_Send2GuildTournamentLogIn(Player& p, const GuildTournamentSeed& slot, uint8_t seed) {
    // OfferVisit calls this for every player not logging out, so those of other guilds are sorted
    // out here without a word.
    if (!InTeams(slot, Guild(p))) return;
    if (player::ObjectOps::Of(p).sp_MapSummonCheck(p)) {
        // The seed has to be kept with the offer: the client's reply says only yes or no, and
        // sp_NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ takes the match from here.
        sp_SetTournamentSeed(p, seed);
        PacketBuilder<8> out;
        PacketBuild b(out, 29, 155);
        b.u8(0);
        if (b.pb_Finish()) p.so_SendProtocol(out);
        return;
    }
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    // The player may not be summoned from where he is. He gets two lines of text instead of the
    // offer, and his seed stays what it was.
    ops.so_ply_Notice(p, std::string(g_ETCScript.ss_GetScrString("GTEntryMapErr0")).c_str());
    ops.so_ply_Notice(p, std::string(g_ETCScript.ss_GetScrString("GTEntryMapErr1")).c_str());
}

void sp_GuildTournamentLoginCheck(Player& p) {
    // Forgotten first, so that a seed left from an earlier login does not survive when no match is
    // found below.
    sp_SetTournamentSeed(p, 255);
    const uint32_t guild = Guild(p);
    const uint32_t now = ServerTick::Now();
    for (int n = 0; n < kGuildTournamentSeeds; ++n) {
        const GuildTournamentSeed& slot = GuildTournamentSeeds()[n];
        if (!slot.gts_InUse() || !InTeams(slot, guild)) continue;
        // His guild has a match but it is not being played now: the search ends and the seed stays
        // 255.
        if (!slot.gts_IsPlaying(now)) return;
        const FieldMapBase* here = p.so_GetFieldMap();
        // He logged in on the match's own map, so he needs no offer; his seed is simply set again.
        // The names are compared over all 12 bytes.
        if (here != nullptr && std::memcmp(here->fm_Name.fn_Bytes, slot.map, 12) == 0) {
            sp_SetTournamentSeed(p, uint8_t(n));
            return;
        }
        so_ply_Send2GuildTournamentLogIn(p, slot, uint8_t(n));
    }
}

bool sp_IsGuildTournamentPlaying(const Player& p) {
    const GuildTournamentSeed* slot = GuildTournamentSeedOf(sp_GetTournamentSeed(p));
    // The slot is tested as well as the seed: a seed that is still kept counts for nothing once
    // its match is over.
    return slot != nullptr && slot->gts_IsPlaying(ServerTick::Now());
}

// Moves a member to his team's start point. Wrong modes, a logout under way and strangers to the
// match are dropped without an answer; the caller has already sent one.
void so_ply_Summon2GuildTournament(Player& p, const GuildTournamentSeed& slot, uint8_t seed) {
    const uint8_t mode = p.so_GetMode();
    if (LoggingOut(p) || mode == 0 || mode == 3 || mode == 5 || mode == 7) return;
    if (!InTeams(slot, Guild(p))) return;
    // Comes after the refusals, so a player who is not moved keeps his mode.
    if (mode == 4) p.so_SetMode(1);
    MapLinkRecord link;
    const uint16_t code = MakeLinkInfo(seed, p, &link);
    // The recall request tests the structure before it answers 5184, so on that path this second
    // answer does not occur.
    if (code == kRecallNoSeed) return Answer(p, 157, kRecallNoSeed);
    if (code != 0) return;
    p.so_LinkTo(link, 6, 9);
}

void sp_NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ(Player& p, const uint8_t* body, int n) {
    if (n < 1) return;
    // Declining is answered with the same 5184 as accepting, but nothing is moved and the kept
    // seed stays.
    if (body[0] == 0) return Answer(p, 157, kRecallDone);
    const uint8_t seed = sp_GetTournamentSeed(p);
    const GuildTournamentSeed* slot = GuildTournamentSeedOf(seed);
    if (slot == nullptr) return Answer(p, 157, kRecallNoSeed);
    // Time may have passed between the offer and the reply, so the match is tested again now.
    if (!slot->gts_IsPlaying(ServerTick::Now())) return Answer(p, 157, kRecallNotPlaying);
    const uint8_t* row = GTMapRow(seed);
    if (row == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_GUILD_TOURNAMENT_RECALL_ENTER_REQ", int(seed));
        return Answer(p, 157, kRecallNoSeed);
    }
    if (MapInfoOf(RowMapName(row)) == nullptr) return Answer(p, 157, kRecallNoMapInfo);
    // The answer goes out before the link is started, so the client has it before the map change
    // begins.
    Answer(p, 157, kRecallDone);
    so_ply_Summon2GuildTournament(p, *slot, seed);
}

// --- observers ---

void sp_NC_GUILD_TOURNAMENT_OBSERVER_ENTER_REQ(Player& p, const uint8_t* body, int n) {
    if (n < 1) return;
    // Kept before the request is sent, so that the answer finds it. The character number is stored
    // because the handle can belong to somebody else by the time the answer comes.
    PendingObservers()[uint16_t(p.so_OwnHandle())] = {CharNo(p), body[0]};
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 217);
    b.u8(body[0]).u16(uint16_t(p.so_OwnHandle()));
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_GUILD_TOURNAMENT_OBSERVER_ENTER_REQ : Packet Too Long",
                               b.pb_Length());
        return;
    }
    WorldManagerLinks().sls_SendPacket(out);
}

void sp_ObserverLinkTo(Player& p, uint8_t seed) {
    if (seed >= kGuildTournamentSeeds) return Answer(p, 216, kNoMatch);
    const uint8_t mode = p.so_GetMode();
    if (mode == 0 || mode == 3 || mode == 5 || mode == 7) return;
    // The observer state must be on him before he is moved; if it does not take, he stays where he
    // is.
    if (!abstate::ObjectOps::Of(p).so_AbnormalState_SetDefault(p, &p, kObserverState, 1, true)) return;
    if (mode == 4) p.so_SetMode(1);
    MapLinkRecord link;
    if (MakeLinkInfo(seed, p, &link) != 0) return;
    const GuildTournamentSeed* slot = GuildTournamentSeedOf(seed);
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 216);
    // An observer may belong to neither team, so both guild numbers are sent along with the
    // success.
    b.u16(kSuccess).u8(link.bytes[MapLinkRecord::kFlag]).u32(slot->record.guildA).u32(slot->record.guildB);
    if (b.pb_Finish()) p.so_SendProtocol(out);
    // The way back is where he stands now; it is kept once the link started,
    // since a pending roll-back would take the link's place.
    auto back = std::make_shared<LinkCallBack::RollBackPosCallBackEvent>(p);
    const bool here = ZoneFields().fc_FindFieldMap(link.mlr_Map()) != nullptr;
    if (!here) g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_LinkTo : machine number", int(seed));
    // The way back is kept only when the link started and the target map is in this zone.
    // sp_ObserverOut runs it later.
    if (p.so_LinkTo(link, 6, 9) && here) LinkCallBack::sp_SetLinkCallBackEvent(p, back);
}

void sp_ObserverOut(Player& p) {
    // The kept way back goes first. Without one, the player is sent off only if he stands on a
    // tournament map; anywhere else nothing happens.
    if (LinkCallBack::sp_RunLinkCallBackEvent(p)) return;
    FieldMap* map = FieldOf(p);
    if (map != nullptr && fm_IsGuildTournamentMap(*map)) Revive::sp_2Veskar(p);
}

void wms_NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK(const uint8_t* body, int n) {
    // The code is at 0, the seed at 2 and the handle at 3, five bytes together.
    if (n < 5) return;
    uint16_t code = 0, handle = 0;
    std::memcpy(&code, body, 2);
    std::memcpy(&handle, body + 3, 2);
    const uint8_t seed = body[2];
    // Only a player who asked to observe this seed and is still the same character.
    auto it = PendingObservers().find(handle);
    Player* p = party::PlayerByHandle(handle);
    // The tests for a missing entry and a missing player stand first because the later ones read
    // through both.
    if (it == PendingObservers().end() || p == nullptr || it->second.first != CharNo(*p) || it->second.second != seed) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_GUILD_TOURNAMENT_ZONE_OBSERVER_ENTER_ACK : no request",
                               int(handle));
        return;
    }
    // Taken out before acting on it, so a repeated answer finds no request and cannot link the
    // player twice.
    PendingObservers().erase(it);
    if (code == kObserverGo) return sp_ObserverLinkTo(*p, seed);
    if (code == kObserverFull) return Answer(*p, 216, kObserverFull);
    // A refusal 7010 reaches the client as 6996, while full, 7009, is passed on unchanged. Any
    // other code is dropped.
    if (code == kObserverRefused) return Answer(*p, 216, kObserverNoMatch);
}

// --- the fee ---

// 29/227 and 29/228 share the world manager's fields after the code.
struct __attribute__((packed)) FeeFields {
    // Only charNo and fee are used in this zone; the other fields go to the database and back to
    // the world manager as they came.
    uint16_t v;
    uint32_t charNo;
    uint32_t w1, w2;
    uint8_t x;
    uint16_t y;
    uint64_t fee;
};
// 2 + 4 + 4 + 4 + 1 + 2 + 8 = 25. Unpacked, the compiler would pad the struct, and the raw copies
// from and to the messages would shift.
static_assert(sizeof(FeeFields) == 25);

namespace {

void SendFeeAnswer(uint16_t code, const FeeFields& f) {
    PacketBuilder<48> out;
    PacketBuild b(out, 29, 228);
    b.u16(code).bytes(&f, sizeof f);
    if (b.pb_Finish()) WorldManagerLinks().sls_SendPacket(out);
}

// Holds the fee in the player's lock list and asks the database to take it. 7232 means the request
// is on its way and the answer comes later; any other code is a refusal the caller reports at
// once, with nothing left locked.
uint16_t so_ply_GuildTournamentJoinNew(Player& p, const FeeFields& f) {
    if (Guild(p) == 0) return kFeeNoGuild;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    if (locks == nullptr) return kFeeShort;
    // Money and what pending requests reserve, as signed 64-bit sums.
    const int64_t money = int64_t(std::min<uint64_t>(PlayerMoney::sp_GetMoney(p), uint64_t(INT64_MAX)));
    const int64_t reserved = locks->icl_ReservedQuantity().money;
    // A negative reserve lowers what he can spend: with 1000 held and -300 reserved 700 is left,
    // so a fee of 700 passes and 701 gives 7236. The first test keeps the sum from running below
    // the signed range.
    const int64_t available = reserved < 0 && money < INT64_MIN - reserved ? INT64_MIN : money + reserved;
    // The size test must come first: a fee above the signed range would turn negative in the cast
    // and seem affordable.
    if (f.fee > uint64_t(INT64_MAX) || available < int64_t(f.fee)) return kFeeShort;
    if (!locks->icl_Reserve(1)) return kFeeShort;
    const uint16_t index = locks->icl_NextIndex();
    // The fee is passed as its low and high 32 bits: 4294967297 becomes 1 and 1.
    const bool stored = locks->icl_StoreMoney(index, uint32_t(f.fee), uint32_t(f.fee >> 32), -1);
    // Given back whether or not the store worked, hence before the result is looked at.
    locks->icl_Unreserve();
    if (!stored) return kFeeShort;
    locks->icl_AdvanceIndex();
    PacketBuilder<64> out;
    PacketBuild b(out, 29, 229);
    // The character number goes twice. The first copy, with the handle and the lock index, leads
    // the answer back to this player's lock; the second belongs to the world manager's own fields.
    b.u16(uint16_t(p.so_OwnHandle())).u32(f.charNo).u16(index).u16(f.v).u32(f.charNo).u32(f.w1).u32(f.w2).u8(f.x).u16(
        f.y);
    b.u32(uint32_t(f.fee)).u32(uint32_t(f.fee >> 32));
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_GuildTournamentJoinNew : Packet Too Long",
                               b.pb_Length());
        // No request leaves, so no answer would ever free this lock; it has to be freed here or
        // the money would stay held.
        locks->icl_Free(&p, index);
        return kFeeShort;
    }
    GameDBLinks().sls_SendPacket(out);
    return kFeePending;
}

} // namespace

void wms_NC_GUILD_TOURNAMENT_ZONE_JOIN_NEW_REQ(const uint8_t* body, int n) {
    if (n < int(sizeof(FeeFields))) return;
    FeeFields f;
    std::memcpy(&f, body, sizeof f);
    Player* p = party::PlayerByCharNo(int32_t(f.charNo));
    if (p == nullptr || LoggingOut(*p)) return;
    const uint16_t code = so_ply_GuildTournamentJoinNew(*p, f);
    // A pending fee is not answered yet: gds_NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK does that when
    // the database has decided.
    if (code != kFeePending) SendFeeAnswer(code, f);
}

void gds_NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK(const uint8_t* body, int n) {
    // {handle, char number, lock index, code, V, char number, W1, W2, X, Y, fee}
    if (n < 2 + 4 + 2 + 2 + 2 + 12 + 1 + 2 + 8) return;
    uint16_t handle = 0, index = 0, code = 0;
    uint32_t charNo = 0;
    std::memcpy(&handle, body, 2);
    std::memcpy(&charNo, body + 2, 4);
    std::memcpy(&index, body + 6, 2);
    std::memcpy(&code, body + 8, 2);
    FeeFields f;
    // From offset 10 the body holds the same fields as FeeFields, in the same order: 10 + 25 = 35,
    // the length asked for above.
    std::memcpy(&f.v, body + 10, 2);
    std::memcpy(&f.charNo, body + 12, 4);
    std::memcpy(&f.w1, body + 16, 4);
    std::memcpy(&f.w2, body + 20, 4);
    f.x = body[24];
    std::memcpy(&f.y, body + 25, 2);
    std::memcpy(&f.fee, body + 27, 8);
    // Sent before the player is looked up, so the world manager hears the result even if he has
    // left meanwhile.
    SendFeeAnswer(code, f);
    // Only the player of that handle with the same character number: another
    // character now holding the handle keeps his locks.
    Player* p = party::PlayerByHandle(handle);
    if (p == nullptr || CharNo(*p) != charNo) return;
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(*p);
    if (locks == nullptr) return;
    // The lock ends either way: applied when the database took the fee, only released on any other
    // code.
    if (code == kFeePending) {
        if (!locks->icl_Apply_N_Free(*p, index, 0))
            g_Assert.ac_AssertFail("GameDBSession::gds_NC_GUILD_TOURNAMENT_DB_JOIN_NEW_ACK : ", int(index));
    } else {
        locks->icl_Free(p, index);
    }
}

// --- requests inside the match ---

namespace {

// The player's two action-blocking flags (an open trade board sets the first).
constexpr uint16_t kActionBlockBits = (1u << 2) | (1u << 5);

// Whatever the player is busy with gives way to the capture cast: his other
// casts and casting bar, a running skill cast, a pending swing and a
// gathering. Each cancel does nothing when its action is not running; a
// pending logout stays.
void InterruptActions(Player& p) {
    player::ObjectOps::Of(p).sp_CancelCasts(p);
    combat::ObjectOps& combat = combat::ObjectOps::Of(p);
    combat.sp_castabort(p);
    combat.smo_BashStop(p, true);
    // 0xFFFF stands for no object being gathered, so the cancel runs only during a gathering.
    if (gather_road::StateOf(p).rawObject != 0xFFFF) gather_road::sp_NC_ACT_GATHERCANCEL_CMD(p);
}

} // namespace

// Starts the capture of a flag. Refusals go back in 29/203; on success the player is told first,
// then those around him, then the capture starts and his casting bar is sent.
void sp_FlagCaptureCast(Player& p, uint16_t flagHandle) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_FlagCaptureCast");
    GuildTournamentSystem* match = MatchOf(p);
    if (match == nullptr) return Answer(p, 203, kNoMatch);
    if (match->IsFlagOwner(p, flagHandle)) return Answer(p, 203, 6984);
    if (!match->IsRegisterPlayer(p)) return Answer(p, 203, kNoTeam);
    OrvelObjectClass::OrvelObject* flag = g_OrvelObjectManager.som_GetObject(flagHandle);
    // The one refusal without an answer: the handle names no object.
    if (flag == nullptr) return;
    // Both sides are squares, which saves the root; the limit has to be changed as a square too.
    if (p.so_DistanceSquare(flag) > kCaptureRangeSquare) return Answer(p, 203, kTooFar);
    player::ObjectOps& ops = player::ObjectOps::Of(p);
    if (p.so_GetMode() == 6) {
        if (ops.sp_GetRideState(p) == 2)
            mob::ObjectOps::Of(p).sp_MoverSystem_RideOff(p, 0);
        else
            ops.sp_HorseOff(p);
    }
    abstate::ObjectOps& states = abstate::ObjectOps::Of(p);
    // Read again and not taken from the test above, since leaving the mount may have changed the
    // mode.
    const uint8_t mode = p.so_GetMode();
    // One code covers all these reasons. The busy flags are tested with the mask 4 + 32 = 36, so
    // flags of 8 pass and flags of 40 block.
    if (mode == 3 || mode == 4 || mode == 5 || states.so_IsAbstateActive(p, kCaptureBlockState) ||
        CombatValues::cv_Container(&p).c_IsActionBlocked() || (ops.sp_GetBusyFlags(p) & kActionBlockBits) != 0)
        return Answer(p, 203, kCannotCapture);
    // Has to come before InterruptActions, or a repeated request would cancel casts while his own
    // capture is running.
    if (match->gts_IsCapturing(p)) return Answer(p, 203, kCaptureBusy);
    InterruptActions(p);
    for (uint16_t s : kCaptureHideStates)
        if (states.so_IsAbstateActive(p, s)) states.so_AbnormalState_Reset(p, s);
    Answer(p, 203, kSuccess);
    PacketBuilder<16> around;
    PacketBuild b(around, 29, 204);
    b.u16(kSuccess).u16(uint16_t(p.so_OwnHandle()));
    if (b.pb_Finish()) {
        AxialListPacketBroadcast broadcast(around, b.pb_Length());
        // Nothing is sent round for an empty packet or a player without a location; the capture
        // starts all the same.
        if (broadcast.alpb_Length() != 0 && p.so_GetLocation() != nullptr)
            p.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), p.so_GetLocation(), 0, nullptr, &broadcast, true, 0xFFFF);
    }
    match->gts_StartCapture(p, flagHandle);
    PacketBuilder<8> bar;
    PacketBuild c(bar, 8, 71);
    // The time goes out as 16 bits, so kCaptureMs must not exceed 65535.
    c.u16(uint16_t(kCaptureMs));
    if (c.pb_Finish()) p.so_SendProtocol(bar);
}

void sp_UseGuildSkill(Player& p, uint16_t index) {
    GuildTournamentSystem* match = MatchOf(p);
    if (match == nullptr) {
        PacketBuilder<8> out;
        PacketBuild b(out, 29, 208);
        // 0xFFFF fills the place of the skill index, since no skill was used.
        b.u16(kNoMatch).u16(0xFFFF);
        if (b.pb_Finish()) p.so_SendProtocol(out);
        return;
    }
    // While this is set, the match has the player and the command 29/208 to report errors with.
    // That is why a false result below sends nothing itself.
    match->SetErrorReporter(&p, MakeCommandWord(29, 208));
    if (match->PlayerUseGuildSkill(p, int32_t(index))) {
        PacketBuilder<8> out;
        PacketBuild b(out, 29, 208);
        b.u16(kSuccess).u16(index);
        if (b.pb_Finish()) p.so_SendProtocol(out);
        PacketBuilder<16> used;
        PacketBuild u(used, 29, 209);
        // Those around get the guild's number and the skill index, while the player's own answer
        // carries the code and the index.
        u.u32(Guild(p)).u16(index);
        AxialListPacketBroadcast broadcast(used, u.pb_Length());
        if (broadcast.alpb_Length() != 0 && p.so_GetLocation() != nullptr)
            p.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), p.so_GetLocation(), 0, nullptr, &broadcast, false, 0xFFFF);
    }
    // Reached after success and failure alike. The match outlives this call, so a reporter left in
    // place would still point at this player.
    match->ClearErrorReporter();
}

void sp_DiceThrow(Player& p) {
    GuildTournamentSystem* match = MatchOf(p);
    if (match == nullptr) return Answer(p, 212, kNoMatch);
    match->SetErrorReporter(&p, MakeCommandWord(29, 212));
    // Nothing is answered here on success or failure; the reporter set around the call serves
    // 29/212 as it does 29/208 for the skills.
    match->DiceThrow(p);
    match->ClearErrorReporter();
}

} // namespace gt
