/*
 * Lends out copies of dungeon and tutorial maps and takes them back. Each cluster stands for one
 * base map and holds a slot for each registered copy; the manager finds the cluster by name and
 * passes the call on. Clusters must exist before the maps are registered, since a map joins only a
 * cluster already there. Instance dungeons mark a slot with its holder's regnum and kind, while
 * job dungeons treat a copy as taken as long as its film runs. The routine then watches the held
 * slots, reports empty ones to the world manager and releases them when their timers run out.
 */
#include "world/MapClusterManager.h"

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "server/ProtocolPacket.h"
#include "server/PacketReader.h"
#include "server/ServerClock.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "foundation/OrvelScript.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "script/ScriptService.h"
#include "server/MessageScripts.h"
#include "world/AxialListVisitors.h"
#include "world/ClusterVisitors.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/InstanceDungeonRing.h"
#include "world/MapLinkRecord.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

namespace MapClusterManager {

// The constructor reads kFixed, defined further down; this works because that table is
// constant-initialised before constructors run.
ClusterManager g_ClusterManager;

namespace {

// The order matters: cm_Init expects these names at positions 0 to 3 of the cluster list.
const char* const kFixed[4] = {"Job1_Dn01", "Ves", "Job2_Dn01", "Job2_Dn02"};

// Object modes the expulsion tells apart, and the map kind of dungeon copies.
enum PlayerMode : uint8_t { kModeNone = 0, kModeDead = 3 };
constexpr uint8_t kMapKindInstance = 3;
// An instance-dungeon row without an entry item.
constexpr uint16_t kNoItem = 0xFFFF;

// 41/1 (a held copy is empty) and 41/3 (a held copy is released).
constexpr ProtocolCommand kCopyEmpty{DEPT_INSTANCE_DUNGEON, 1};
constexpr ProtocolCommand kCopyReleased{DEPT_INSTANCE_DUNGEON, 3};

#pragma pack(push, 1)
// Packed to 7 bytes: 2 for the command word, 1 for the kind and 4 for the regnum.
struct HolderLayout {
    uint16_t word;
    uint8_t kind;
    int32_t regnum;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(HolderLayout, 7);

// Reads the holder from the slot, so a release must send this before it sets the regnum to -1.
void SendHolder(ProtocolCommand word, const CopySlot& slot) {
    PacketBuilder<sizeof(HolderLayout)> out;
    HolderLayout* p = out.pp_Layout<HolderLayout>(word);
    p->kind = uint8_t(slot.kind & 0xff);
    p->regnum = slot.regnum;
    WorldManagerLinks().sls_SendPacket(out);
}

// The map's scenario player runs at least one film.
bool FilmRunning(FieldMap& map) {
    // A map without a scenario player counts as having no film running, which makes it free for
    // mc_FindEmpty.
    const Movie::CinemaComplex* cinema = map.fm_GetScenarioPlayer();
    return cinema != nullptr && cinema->cc_IsRunning();
}

// A text of the "ETC" document to every object of the map.
void Notice(FieldMap& map, const char* key) {
    std::string text(g_ETCScript.ss_GetScrString(key));
    if (text.empty()) {
        char line[64];
        snprintf(line, sizeof line, "Not Found ETC : %s", key);
        g_Assert.ac_AssertFail(line, 0);
        return;
    }
    WallNotice(map, text.c_str());
}

} // namespace

// The text goes out through the map's centre object; a map without one gets no notice.
void WallNotice(FieldMap& map, const char* text) {
    if (OrvelObjectClass::OrvelAxialFlag* centre = map.fm_GetCenterObject()) {
        AxialListWall wall(text);
        centre->so_AllInMap1(&wall, false);
    }
}

// The array has one byte more than the row's field, so a film name that fills the field is still
// terminated.
void FilmOf(const uint8_t* row, char (&film)[DungeonRowColumn::kFilmWidth + 1]) {
    memcpy(film, row + DungeonRowColumn::kFilm, DungeonRowColumn::kFilmWidth);
    film[DungeonRowColumn::kFilmWidth] = 0;
}

// The map's film drop is the film stopped, then every door closed.
void PrepareCopy(FieldMap& copy, const uint8_t* row, uint32_t mask) {
    copy.fm_ClearObject(mask);
    char film[DungeonRowColumn::kFilmWidth + 1];
    FilmOf(row, film);
    // Dropped first so that a film left from earlier use is stopped; the other way round, the drop
    // would stop the film just started.
    copy.fm_DropFilm(film);
    copy.fm_PlayFilm(film, nullptr);
}

// Uses the first row of the NPC script's link table with this key and ignores later ones. Without
// a player, a table or a matching row nothing happens.
void LinkToDungeon(OrvelObjectClass::OrvelPlayer* player, const Name5& key, const Name3& copy) {
    if (player == nullptr) return;
    const OrvelScript* npcs = MobService::Get().nm_GetNPCScript();
    const ORTable* table = npcs != nullptr ? npcs->ss_FindTable("LinkTable") : nullptr;
    // Each row is copied as a whole MapLinkRecord below, so a table with shorter records would be
    // read past its end.
    if (table == nullptr || table->recordSize < int(sizeof(MapLinkRecord))) return;
    for (const ORRecord& record : table->records) {
        const uint8_t* row = record.data.get();
        if (row == nullptr || memcmp(row + MapLinkRecord::kKey, key.fn_Bytes, sizeof key.fn_Bytes) != 0) continue;
        // A local copy is changed, so the shared table row keeps its own client map for the next
        // player.
        MapLinkRecord link;
        memcpy(link.bytes, row, sizeof link.bytes);
        // A link inside a zone places the player on the map its client-map
        // field names: that is where the copy must stand. The map-table name
        // (the copies share the base map's row) stays for the map id.
        memset(link.bytes + MapLinkRecord::kClientMap, 0, MapLinkRecord::kMap - MapLinkRecord::kClientMap);
        link.mlr_SetClientMap(copy);
        const uint8_t* dungeon = ZoneFields().fc_FindInstanceDungeonByKey(key, 1);
        uint16_t item = dungeon ? FieldListRow::U16(dungeon, InstanceDungeonRow::kItemID) : kNoItem;
        uint8_t count = dungeon ? dungeon[InstanceDungeonRow::kItemCount] : 0;
        // Without an entry item the player is linked at once. Otherwise the link is handed over
        // together with the item to destroy, and no link is made here.
        if (item == kNoItem || count == 0)
            player->so_LinkTo(link, 6, 9);
        else
            item::ObjectOps::Of(*player).sp_DestroyItemB(*player, item, count, link);
        return;
    }
}

// ---- cluster ----

int MapCluster::mc_CompName(const Name3& a, const Name3& b) {
    // Compares the names as three 32-bit words in the machine's byte order, so the sign is a
    // consistent order but not an alphabetical one: on a little-endian machine "ba" sorts before
    // "ab". Names are equal only if all 12 bytes match, including those after the text's end.
    for (int i = 0; i < 3; ++i) {
        uint32_t x, y;
        memcpy(&x, a.fn_Bytes + 4 * i, 4);
        memcpy(&y, b.fn_Bytes + 4 * i, 4);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

void MapCluster::mc_Regist(FieldMap* map, const uint8_t* fieldRow, uint32_t) {
    if (map == nullptr || fieldRow == nullptr) return;
    Name3 base;
    memcpy(base.fn_Bytes, fieldRow + FieldListRow::kName, 12);
    // A map belongs here when its field row carries the cluster's name while its own name differs.
    // The base map itself is therefore not a copy and is left out.
    if (mc_CompName(base, name_) != 0 || mc_CompName(map->fm_Name, name_) == 0) return;
    if (count_ >= kMaxCopies) {
        g_Assert.ac_AssertFail("MapClusterNamager::mc_Regist : Too many mapcluster", count_);
        g_Assert.ac_AssertExit("MapClusterManager::MapCluster::mc_Regist");
        return;
    }
    slots_[size_t(count_)] = CopySlot();
    slots_[size_t(count_)].map = map;
    ++count_;
}

// Takes a free copy for a holder; a regnum of -1 marks a slot as free. The cursor moves before
// each test, so with 3 copies and the cursor at 0 the order is 1, 2, 0, and it stays on the copy
// taken. Null means that no slot was free.
FieldMap* MapCluster::mc_FindEmptyByRegnum(int32_t regnum, int32_t kind, int32_t level, uint32_t now) {
    for (int i = 0; i < count_; ++i) {
        cursor_ = (cursor_ + 1) % count_;
        CopySlot& s = slots_[size_t(cursor_)];
        if (s.regnum != -1 || s.map == nullptr) continue;
        s.emptyFlag = 0;
        s.map->fm_ClearObject(ObjectMask::kTakeCopy);
        s.regnum = regnum;
        s.kind = kind;
        s.level = level;
        s.timeoutFlag = 0;
        s.limitFlag = 0;
        // The time limit comes from the dungeon row of the base map. Without a row, or with 0
        // minutes, the copy runs without a limit.
        if (const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByMap(name_)) {
            s.warningFlag = 0;
            uint32_t m = row[DungeonRowColumn::kLimitMinutes];
            if (m != 0) {
                s.limitFlag = 1;
                s.limit.Start(now, m * kTicksPerMinute);
                // Warnings only where both fall inside the limit: a short limit
                // has no warning timers to run.
                if (m > 5) {
                    // A limit of 30 minutes warns after 25 and 29 minutes. At 5 minutes the first
                    // warning would be due at once, so none is set.
                    s.warningFlag = 1;
                    s.warning[0].Start(now, (m - 5) * kTicksPerMinute);
                    s.warning[1].Start(now, (m - 1) * kTicksPerMinute);
                }
            }
        }
        return s.map;
    }
    return nullptr;
}

// Starts at the cursor and leaves it on the match, so asking again for the same holder succeeds at
// the first slot. After a full miss the cursor is back where it began. The level is written only
// on a match.
FieldMap* MapCluster::mc_FindExistByRegnum(int32_t regnum, int32_t kind, int32_t* level) {
    for (int i = 0; i < count_; ++i) {
        CopySlot& s = slots_[size_t(cursor_)];
        if (s.regnum == regnum && s.kind == kind && s.map != nullptr) {
            if (level) *level = s.level;
            return s.map;
        }
        cursor_ = (cursor_ + 1) % count_;
    }
    return nullptr;
}

// Judges by the film alone and does not look at the regnum. The copy is not marked as taken, so
// the caller has to start a film on it before a later search comes round to it again.
FieldMap* MapCluster::mc_FindEmpty() {
    for (int i = 0; i < count_; ++i) {
        cursor_ = (cursor_ + 1) % count_;
        CopySlot& s = slots_[size_t(cursor_)];
        if (s.map != nullptr && !FilmRunning(*s.map)) return s.map;
    }
    return nullptr;
}

FieldMap* MapCluster::mc_FindNotFullMap(uint8_t capacity) {
    for (int i = 0; i < count_; ++i) {
        CopySlot& s = slots_[size_t(cursor_)];
        if (s.map == nullptr) return nullptr;
        // Moved on before the head count, so the next call begins at the following copy and
        // players are spread over the copies in turn.
        cursor_ = (cursor_ + 1) % count_;
        // With a capacity of 20, a copy holding 19 players is still given out and one holding 20
        // is not.
        if (s.map->fm_CountPlayers() < capacity) return s.map;
    }
    g_Assert.ac_AssertFail("MapClusterManager::MapCluster::mc_FindNotFullMap : Tutorial Map Full - MapNumber : ",
                           count_);
    return nullptr;
}

// Matches like mc_FindExistByRegnum but leaves the cursor alone, so changing or deleting a holder
// does not disturb the rotation.
CopySlot* MapCluster::FindHeld(int32_t regnum, int32_t kind) {
    if (count_ == 0) return nullptr;
    for (int i = 0; i < count_; ++i) {
        CopySlot& s = slots_[size_t((cursor_ + i) % count_)];
        if (s.regnum == regnum && s.kind == kind && s.map != nullptr) return &s;
    }
    return nullptr;
}

// Only the holder changes; the level and the running timers stay with the copy.
bool MapCluster::mc_ChangeCategory(int32_t oldRegnum, int32_t oldKind, int32_t newRegnum, int32_t newKind) {
    CopySlot* s = FindHeld(oldRegnum, oldKind);
    if (s == nullptr) return false;
    s->regnum = newRegnum;
    s->kind = newKind;
    return true;
}

// Gives a held copy back. The packet goes first because it carries the regnum reset at the end,
// and the film lookup needs the level before it returns to 3. The limit flag may stay set:
// mc_Routine skips free slots and mc_FindEmptyByRegnum resets it. The slot's map must not be null.
void MapCluster::Release(CopySlot& s) {
    SendHolder(kCopyReleased, s);
    s.emptyFlag = 0;
    s.timeoutFlag = 0;
    s.warningFlag = 0;
    s.map->fm_KickAll();
    if (const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByMapLevel(name_, uint8_t(s.level))) {
        char film[DungeonRowColumn::kFilmWidth + 1];
        FilmOf(row, film);
        s.map->fm_DropFilm(film);
    }
    s.map->fm_ClearObject(ObjectMask::kRelease);
    s.regnum = -1;
    s.level = 3;
}

bool MapCluster::mc_DeleteInstanceDungeon(int32_t regnum, int32_t kind) {
    CopySlot* s = FindHeld(regnum, kind);
    if (s == nullptr) return false;
    Release(*s);
    return true;
}

// Finds the copy by regnum alone, whatever its kind. The time left is a signed difference, which
// stays right when the tick counter wraps: due 5 and now 0xFFFFFFFB leave 10. A limit already past
// gives 0, and a copy without a limit gives false.
bool MapCluster::mc_GetLimitTime(uint32_t* ticks, int32_t regnum, uint32_t now) {
    for (int i = 0; i < count_; ++i) {
        CopySlot& s = slots_[size_t(i)];
        if (s.regnum != regnum || s.map == nullptr) continue;
        if (!s.limitFlag) return false;
        *ticks = int32_t(s.limit.due - now) > 0 ? s.limit.due - now : 0;
        return true;
    }
    return false;
}

// The new limit counts from now and is not added to the time left: 10 minutes set with 3 remaining
// leave 10. A copy that had no limit does not get one.
bool MapCluster::mc_SetLimitItem(uint32_t minutes, int32_t regnum, uint32_t now) {
    for (int i = 0; i < count_; ++i) {
        CopySlot& s = slots_[size_t(i)];
        if (s.regnum != regnum || s.map == nullptr) continue;
        if (!s.limitFlag) return false;
        s.limit.Start(now, minutes * kTicksPerMinute);
        return true;
    }
    return false;
}

// Begins after the cursor without moving it. A slot without a map stops the round with false,
// though copies before it have already started the film; a cluster without copies answers true.
bool MapCluster::mc_PlayAllFilm(const char* film) {
    if (film == nullptr) return false;
    for (int i = 0; i < count_; ++i) {
        CopySlot& s = slots_[size_t((cursor_ + 1 + i) % count_)];
        if (s.map == nullptr) {
            g_Assert.ac_AssertFail("MapClusterManager::MapCluster::mc_PlayAllFilm : Filed is NULL :", 0);
            return false;
        }
        s.map->fm_PlayFilm(film, nullptr);
    }
    return true;
}

void MapCluster::mc_AllDropFilm() {
    for (int i = 0; i < count_; ++i) {
        CopySlot& s = slots_[size_t((cursor_ + 1 + i) % count_)];
        // Copies with no film running are left as they are.
        if (s.map == nullptr || !FilmRunning(*s.map)) continue;
        const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByMapLevel(name_, uint8_t(s.level));
        if (row == nullptr) continue;
        s.map->fm_KickAll();
        char film[DungeonRowColumn::kFilmWidth + 1];
        FilmOf(row, film);
        s.map->fm_DropFilm(film);
        s.map->fm_ClearObject(ObjectMask::kRelease);
        // Sent before the regnum is reset, since the packet is filled from the slot.
        SendHolder(kCopyReleased, s);
        s.emptyFlag = s.timeoutFlag = s.warningFlag = 0;
        s.regnum = -1;
    }
}

// Ends play but not the hold: the film stops, the players are told and objects are cleared. They
// may stay until the timer started here runs out, when mc_Routine releases the copy.
void MapCluster::Timeout(CopySlot& s, uint32_t now) {
    s.timeoutFlag = 1;
    s.timeout.Start(now, kTimeoutTicks);
    if (const uint8_t* row = ZoneFields().fc_FindInstanceDungeonByMapLevel(name_, uint8_t(s.level))) {
        char film[DungeonRowColumn::kFilmWidth + 1];
        FilmOf(row, film);
        s.map->fm_DropFilm(film);
    }
    Notice(*s.map, "DungeonTimeout");
    s.map->fm_ClearObject(ObjectMask::kTimeout);
}

// Runs the timers of each held copy. An empty copy passes through two waits: after the first it is
// reported empty, after the second it is released. The time limit works beside this and ends a
// copy even with players inside.
void MapCluster::mc_Routine(uint32_t now) {
    for (int i = 0; i < count_; ++i) {
        CopySlot& s = slots_[size_t(i)];
        if (s.regnum == -1 || s.map == nullptr) continue;
        if (s.map->fm_Exist(ObjectMask::kPlayer)) {
            // A player has come back to a copy already reported empty, so the world manager is
            // told again; the flags below cancel both waits.
            if (s.emptyFlag) SendHolder(kCopyReleased, s);
            s.emptyFlag = 0;
            s.firstWaitFlag = 0;
        } else {
            // The flag lets the first wait start only once; restarting it on each pass would keep
            // it from ever running out.
            if (!s.emptyFlag && !s.firstWaitFlag) {
                s.firstWait.Start(now, kFirstWaitTicks);
                s.firstWaitFlag = 1;
            }
            if (s.firstWaitFlag && s.firstWait.Due(now)) {
                s.firstWait.Advance();
                if (!s.emptyFlag) {
                    s.emptyFlag = 1;
                    // The second wait starts when the copy is reported, not when the last player
                    // left.
                    s.release.Start(now, kReleaseTicks);
                    SendHolder(kCopyEmpty, s);
                }
            }
        }
        if (s.emptyFlag && s.release.Due(now)) {
            s.release.Advance();
            Release(s);
            // The slot is free now, so the limit, timeout and warning steps must not act on it.
            continue;
        }
        if (s.limitFlag && s.limit.Due(now)) {
            s.limit.Advance();
            Timeout(s, now);
        }
        if (s.timeoutFlag && s.timeout.Due(now)) {
            s.timeout.Advance();
            Release(s);
            continue;
        }
        if (s.warningFlag) {
            if (s.warning[0].Due(now)) {
                s.warning[0].Advance();
                Notice(*s.map, "LimitTimeMessageFirst");
            }
            if (s.warning[1].Due(now)) {
                s.warning[1].Advance();
                Notice(*s.map, "LimitTimeMessageSecond");
            }
        }
    }
}

// ---- manager ----

ClusterManager::ClusterManager() {
    // Clusters are held by pointer, so a MapCluster given out by cm_FindMapCluster stays where it
    // is when more are added.
    clusters_.reserve(kCapacity);
    for (const char* name : kFixed) clusters_.push_back(std::make_unique<MapCluster>(Name3(name)));
}

void ClusterManager::cm_Init() {
    FUNCTION_TRACE("MapClusterManager::ClusterManager::cm_Init");
    for (int i = 0; i < 4; ++i) {
        // The size is tested first, so a list that is too short is reported without reading past
        // its end.
        if (i >= int(clusters_.size()) || MapCluster::mc_CompName(clusters_[size_t(i)]->mc_GetName(), Name3(kFixed[i])) != 0) {
            g_Assert.ac_AssertFail("MapClusterManager::ClusterManager::cm_Init : Init error", i);
            g_Assert.ac_AssertExit("MapClusterManager::ClusterManager::cm_Init");
        }
    }
}

// The copies registered so far are forgotten with their clusters, so maps have to be registered
// again before a search can find one.
void ClusterManager::cm_Reset() {
    clusters_.clear();
    for (const char* name : kFixed) clusters_.push_back(std::make_unique<MapCluster>(Name3(name)));
    nextRun = kRoutineTicks;
}

// The number is used only in the log line; the name identifies the cluster.
bool ClusterManager::AddInstanceDungeonCluster(const Name3& map, uint8_t idNo) {
    if (int(clusters_.size()) >= kCapacity) {
        g_Assert.ac_AssertFail("MapClusterManager::ClusterManager::AddInstanceDungeonCluster : Cannot Add", idNo);
        return false;
    }
    clusters_.push_back(std::make_unique<MapCluster>(map));
    return true;
}

void ClusterManager::cm_AddTutorialMapCluster(const uint8_t* tutorialRow) {
    if (tutorialRow == nullptr) return;
    Name3 name;
    memcpy(name.fn_Bytes, tutorialRow, 12);
    char text[13] = {};
    memcpy(text, name.fn_Bytes, 12);
    // A second cluster of the same name would never be reached, because cm_FindMapCluster returns
    // the first match.
    if (cm_FindMapCluster(name) != nullptr) {
        char line[128];
        snprintf(line, sizeof line, "MapClusterManager::ClusterManager::cm_AddTutorialMapCluster : Exist MapName - %s",
                 text);
        g_Assert.ac_AssertFail(line, 0);
        g_Assert.ac_AssertExit("MapClusterManager::ClusterManager::cm_AddTutorialMapCluster");
        return;
    }
    if (int(clusters_.size()) >= kCapacity) {
        char line[128];
        snprintf(line, sizeof line,
                 "MapClusterManager::ClusterManager::cm_AddTutorialMapCluster : Cannot Add, MapName - %s", text);
        g_Assert.ac_AssertFail(line, 0);
        g_Assert.ac_AssertExit("MapClusterManager::ClusterManager::cm_AddTutorialMapCluster");
        return;
    }
    clusters_.push_back(std::make_unique<MapCluster>(name));
}

MapCluster* ClusterManager::cm_FindMapCluster(const Name3& map) {
    for (auto& c : clusters_)
        if (MapCluster::mc_CompName(c->mc_GetName(), map) == 0) return c.get();
    return nullptr;
}

// Null means either that no cluster has this name or that all its copies are held.
FieldMap* ClusterManager::cm_FindEmptyByRegnum(const Name3& map, int32_t regnum, int32_t kind, int32_t level,
                                               uint32_t now) {
    MapCluster* c = cm_FindMapCluster(map);
    return c ? c->mc_FindEmptyByRegnum(regnum, kind, level, now) : nullptr;
}

FieldMap* ClusterManager::cm_FindExistByRegnum(const Name3& map, int32_t regnum, int32_t kind, int32_t* level) {
    MapCluster* c = cm_FindMapCluster(map);
    return c ? c->mc_FindExistByRegnum(regnum, kind, level) : nullptr;
}

FieldMap* ClusterManager::cm_FindEmpty(const Name3& map) {
    MapCluster* c = cm_FindMapCluster(map);
    return c ? c->mc_FindEmpty() : nullptr;
}

FieldMap* ClusterManager::cm_FindNotFullMap(const Name3& map, uint8_t capacity) {
    MapCluster* c = cm_FindMapCluster(map);
    if (c == nullptr) {
        g_Assert.ac_AssertFail("MapClusterManager::ClusterManager::cm_FindNotFullMap : don't find MapCluster", 0);
        return nullptr;
    }
    return c->mc_FindNotFullMap(capacity);
}

bool ClusterManager::cm_PlayAllFilm(const Name3& map, const char* film) {
    if (film == nullptr) return false;
    MapCluster* c = cm_FindMapCluster(map);
    if (c == nullptr) {
        g_Assert.ac_AssertFail("MapClusterManager::ClusterManager::cm_PlayAllFilm : MapCluster Is NULL", 0);
        return false;
    }
    return c->mc_PlayAllFilm(film);
}

// True says that the cluster exists, not that a film was running.
bool ClusterManager::cm_AllDropFilm(const Name3& map) {
    MapCluster* c = cm_FindMapCluster(map);
    if (c == nullptr) return false;
    c->mc_AllDropFilm();
    return true;
}

// Each cluster is tried, because one holder may have copies of several dungeons. The answer is
// true even if nothing was changed.
bool ClusterManager::cm_ChangeCategory(int32_t oldRegnum, int32_t oldKind, int32_t newRegnum, int32_t newKind) {
    for (auto& c : clusters_) c->mc_ChangeCategory(oldRegnum, oldKind, newRegnum, newKind);
    return true;
}

// Takes kind before regnum, the reverse of the cluster's method, so the two are swapped in the
// call. Joining with |= keeps the loop going after a hit, so copies in other clusters are released
// too.
bool ClusterManager::cm_DeleteDungeon(int32_t kind, int32_t regnum) {
    bool any = false;
    for (auto& c : clusters_) any |= c->mc_DeleteInstanceDungeon(regnum, kind);
    return any;
}

void ClusterManager::cm_ExpelFromDungeon(OrvelObjectClass::OrvelObject* player, int32_t regnum, int32_t kind) {
    if (player == nullptr || player->so_GetMode() == kModeNone) return;
    FieldMap* map = dynamic_cast<FieldMap*>(player->so_GetFieldMap());
    if (map == nullptr || map->fm_GetMapKind() != kMapKindInstance || map->fm_GetFieldRow() == nullptr) return;
    Name3 base;
    memcpy(base.fn_Bytes, map->fm_GetFieldRow() + FieldListRow::kName, 12);
    int32_t level = 3;
    // The player must stand in the very copy this holder has; a player in another copy of the same
    // dungeon is left alone.
    if (cm_FindExistByRegnum(base, regnum, kind, &level) != map) return;
    // A dead player goes through the revive process instead of the kick.
    if (player->so_GetMode() == kModeDead)
        player::ObjectOps::Of(*player).sp_ReviveReqProcess(*player);
    else
        KickPlayer::kp_Kick(*map, *player);
}

// Answers for this zone whether the holder can enter a copy: one he already holds comes first, and
// a free one is taken only if he has none. The map name is written only together with kFound.
FindAnswer ClusterManager::cm_FindDungeonForRing(Name3* mapName, const uint8_t* row, int32_t regnum, int32_t kind,
                                                 uint32_t now) {
    if (row == nullptr) return kNoRow;
    Name3 base;
    memcpy(base.fn_Bytes, row + InstanceDungeonRow::kMapName, 12);
    MapCluster* c = cm_FindMapCluster(base);
    if (c == nullptr) return kNoRow;
    int32_t level = 3;
    if (FieldMap* held = c->mc_FindExistByRegnum(regnum, kind, &level)) {
        int32_t players = held->fm_CountPlayers();
        // A copy at its maximum is full: with a maximum of 30, 29 players still pass. Because the
        // count is capped at 100, a maximum above 100 is never reached.
        if (players > 100) players = 100;
        if (players >= row[DungeonRowColumn::kMaxPlayers]) return kFull;
        *mapName = held->fm_Name;
        return kFound;
    }
    // A copy taken here starts at level 1.
    FieldMap* copy = c->mc_FindEmptyByRegnum(regnum, kind, 1, now);
    if (copy == nullptr) return kNoFreeCopy;
    g_ZoneRingPacketFindInstanceDungeon.zrpb_Success(row, *copy);
    *mapName = copy->fm_Name;
    return kFound;
}

// The map is offered to each cluster, and mc_Regist keeps it only where the base name fits.
void ClusterManager::cm_RegistMap(FieldMap* map, uint32_t now) {
    if (map == nullptr) return;
    for (auto& c : clusters_) c->mc_Regist(map, map->fm_GetFieldRow(), now);
}

void ClusterManager::cm_RoutineAll(uint32_t now) {
    for (auto& c : clusters_) c->mc_Routine(now);
}

} // namespace MapClusterManager

namespace {
// Held timers move with the server clock's restart.
void ShiftClusterTicks(uint32_t shift) {
    using namespace MapClusterManager;
    // Taking the same shift from all due times keeps the time left: due 1000 at tick 950 becomes
    // due 100 at tick 50 for a shift of 900, with 50 left both times. Timers not in use are
    // shifted too, which does no harm because Start sets them anew.
    g_ClusterManager.nextRun -= shift;
    for (int c = 0; c < g_ClusterManager.cm_Count(); ++c) {
        MapCluster* cluster = g_ClusterManager.cm_Cluster(c);
        for (int i = 0; i < cluster->mc_Count(); ++i) {
            CopySlot& s = cluster->mc_Slot(i);
            for (ClusterTimer* t : {&s.release, &s.firstWait, &s.limit, &s.timeout, &s.warning[0], &s.warning[1]})
                t->due -= shift;
        }
    }
}
// The variable exists for its initialiser, which registers the hook during static initialisation.
[[maybe_unused]] const bool g_clusterTicksHooked = ServerClock::sc_AddRestartHook(&ShiftClusterTicks);
} // namespace
