#pragma once
// Map clusters: the copies of one map (instance dungeons, tutorial and job
// dungeons) collected under the range's base name and lent out to a holder
// (registration number and group kind) or picked while empty. The routine
// (every 150 ticks) releases copies left empty, warns and times out
// time-limited dungeons and tells the world manager (41/1, 41/3).
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Names.h"

class FieldMap;
namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
} // namespace OrvelObjectClass

namespace MapClusterManager {

// Columns of the instance-dungeon row the clusters read.
namespace DungeonRowColumn {
constexpr int kFilm = 35;          // the dungeon's film name, up to its zero
constexpr int kFilmWidth = 32;
constexpr int kLimitMinutes = 106;  // 0: no time limit
constexpr int kMaxPlayers = 107;
} // namespace DungeonRowColumn

// Kind bits of the objects on a map.
namespace ObjectMask {
constexpr uint32_t kPlayer = 0x4;
constexpr uint32_t kTakeCopy = 0x3B6;    // dropped item, player, NPC, mob, door, bandit, effect
constexpr uint32_t kRelease = 0x3B2;     // the same without players
constexpr uint32_t kPrepare = 0x3B0;     // NPC, mob, door, bandit, effect
constexpr uint32_t kTimeout = 0xB0;      // NPC, mob, door
} // namespace ObjectMask

// Answers of the search for a dungeon's copy that a ring packet carries.
enum FindAnswer : uint16_t { kFound = 0, kNoFreeCopy = 1, kNoRow = 2, kFull = 3 };

// Links the player into the dungeon copy through the first "LinkTable" row
// of the NPC document named by the key (its destination replaced by the
// copy); with an entry item the move waits for the item's removal.
void LinkToDungeon(OrvelObjectClass::OrvelPlayer* player, const Name5& key, const Name3& copy);
// A copy newly taken for a dungeon row: the objects of the mask cleared, the
// row's film stopped with every door closed, then the film started.
void PrepareCopy(FieldMap& copy, const uint8_t* dungeonRow, uint32_t mask);
// The text to every object standing on the map.
void WallNotice(FieldMap& map, const char* text);
// The film name of a dungeon row, terminated.
void FilmOf(const uint8_t* dungeonRow, char (&film)[DungeonRowColumn::kFilmWidth + 1]);

// A due tick and an interval in server-clock ticks.
struct ClusterTimer {
    uint32_t due = 0;
    uint32_t interval = 0;
    void Start(uint32_t now, uint32_t every) { due = now + every, interval = every; }
    bool Due(uint32_t now) const { return int32_t(due - now) < 0; }
    void Advance() { due += interval; }
};

struct CopySlot {
    FieldMap* map = nullptr;
    int32_t regnum = -1;
    uint8_t emptyFlag = 0;
    uint8_t firstWaitFlag = 0;
    ClusterTimer release;
    ClusterTimer firstWait;
    uint8_t limitFlag = 0;
    ClusterTimer limit;
    uint8_t timeoutFlag = 0;
    ClusterTimer timeout;
    uint8_t warningFlag = 0;
    ClusterTimer warning[2];
    int32_t kind = -1;
    int32_t level = 3;
};

class MapCluster {
public:
    static constexpr int kMaxCopies = 512;
    static constexpr uint32_t kReleaseTicks = 3000;
    static constexpr uint32_t kFirstWaitTicks = 200;
    static constexpr uint32_t kTimeoutTicks = 50;
    static constexpr uint32_t kTicksPerMinute = 600;

    explicit MapCluster(const Name3& name = Name3()) : name_(name) {}

    const Name3& mc_GetName() const { return name_; }
    int mc_Count() const { return count_; }
    CopySlot& mc_Slot(int i) { return slots_[size_t(i)]; }
    // -1, 0, 1 over the names as three unsigned words.
    static int mc_CompName(const Name3& a, const Name3& b);

    // For every map made: a copy when the map's row base name is the
    // cluster's and the map is not the base map itself.
    void mc_Regist(FieldMap* map, const uint8_t* fieldRow, uint32_t now);
    FieldMap* mc_FindEmptyByRegnum(int32_t regnum, int32_t kind, int32_t level, uint32_t now);
    FieldMap* mc_FindExistByRegnum(int32_t regnum, int32_t kind, int32_t* level);
    FieldMap* mc_FindEmpty();
    FieldMap* mc_FindNotFullMap(uint8_t capacity);
    bool mc_ChangeCategory(int32_t oldRegnum, int32_t oldKind, int32_t newRegnum, int32_t newKind);
    bool mc_DeleteInstanceDungeon(int32_t regnum, int32_t kind);
    bool mc_GetLimitTime(uint32_t* ticks, int32_t regnum, uint32_t now);
    bool mc_SetLimitItem(uint32_t minutes, int32_t regnum, uint32_t now);
    bool mc_PlayAllFilm(const char* film);
    void mc_AllDropFilm();
    void mc_Routine(uint32_t now);

private:
    void Release(CopySlot& slot);
    void Timeout(CopySlot& slot, uint32_t now);
    CopySlot* FindHeld(int32_t regnum, int32_t kind);

    Name3 name_;
    std::array<CopySlot, kMaxCopies> slots_{};
    int count_ = 0;
    int cursor_ = 0;
};

class ClusterManager {
public:
    static constexpr int kCapacity = 14;
    static constexpr uint32_t kRoutineTicks = 150;

    ClusterManager();

    // Binds the four fixed clusters ("Job1_Dn01", "Ves", "Job2_Dn01", "Job2_Dn02").
    void cm_Init();
    bool AddInstanceDungeonCluster(const Name3& map, uint8_t idNo);
    void cm_AddTutorialMapCluster(const uint8_t* tutorialRow);
    MapCluster* cm_FindMapCluster(const Name3& map);
    FieldMap* cm_FindEmptyByRegnum(const Name3& map, int32_t regnum, int32_t kind, int32_t level, uint32_t now);
    FieldMap* cm_FindExistByRegnum(const Name3& map, int32_t regnum, int32_t kind, int32_t* level);
    FieldMap* cm_FindEmpty(const Name3& map);
    FieldMap* cm_FindNotFullMap(const Name3& map, uint8_t capacity);
    bool cm_PlayAllFilm(const Name3& map, const char* film);
    bool cm_AllDropFilm(const Name3& map);
    bool cm_ChangeCategory(int32_t oldRegnum, int32_t oldKind, int32_t newRegnum, int32_t newKind);
    bool cm_DeleteDungeon(int32_t kind, int32_t regnum);
    // A player leaving its group (number, kind) while it stands in the
    // group's copy: a living one goes to the revive map, a dead one revives.
    void cm_ExpelFromDungeon(OrvelObjectClass::OrvelObject* player, int32_t regnum, int32_t kind);
    // The held or a newly taken copy (its name written when found).
    FindAnswer cm_FindDungeonForRing(Name3* mapName, const uint8_t* dungeonRow, int32_t regnum, int32_t kind,
                              uint32_t now);
    // mc_Regist on every cluster.
    void cm_RegistMap(FieldMap* map, uint32_t now);
    void cm_RoutineAll(uint32_t now);
    int cm_Count() const { return int(clusters_.size()); }
    MapCluster* cm_Cluster(int i) { return clusters_[size_t(i)].get(); }
    // Forgets every cluster but the fixed ones (tests, a new start).
    void cm_Reset();

    uint32_t nextRun = kRoutineTicks;

private:
    std::vector<std::unique_ptr<MapCluster>> clusters_;
};

extern ClusterManager g_ClusterManager;

} // namespace MapClusterManager
