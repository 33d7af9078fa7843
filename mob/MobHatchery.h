#pragma once
// The zone's monster spawn manager: regeneration groups (one per row of a
// map's "MobRegenGroup" table, or made by scripts and operators) and their
// breeders, one per monster to keep alive. The regeneration event walks
// every breeder every 10 ticks; a breeder whose monster (and whole family)
// is gone waits a delay computed from how long the monster lived, then
// places a new one in its group's area. The loading stage "earth" points
// the global spawn reference at it.
#include <cstdint>
#include <memory>

#include "foundation/Names.h"
#include "foundation/PooledList.h"
#include "world/ObjectHandle.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelMob;
} // namespace OrvelObjectClass

class OrvelScript;

namespace MobRoaming {
class MobRoamingPath;
}

namespace MobRegenClass {

class MobBreederGroup;

// The arguments of breeding monsters of one kind at a point (the operator's
// "&mobbreed" and the event script's summon), in the order callers give them.
struct MobBreedArgs {
    const char* mapName = nullptr;  // 12 bytes
    int32_t x = 0, y = 0;
    int32_t direction = 0;
    uint16_t mobId = 0xFFFF;
    int32_t unused5 = 0;
    int32_t count = 1;              // below 1: logged, and taken as its size
    int32_t regenSeconds = 0;
    int32_t family = 0;             // low byte non-zero: one family
    int32_t regenerations = -1;     // -1: endless
    const char* owner = nullptr;    // 20 bytes
    OrvelObjectClass::OrvelObject* source = nullptr;  // a bandit copies its look
    const char* region = nullptr;   // not read
    uint16_t dropMob = 0xFFFF;      // not read
    int32_t level = 0;              // below 1: the table's
    int32_t dimension1 = 0, dimension2 = 0;  // not read
};

// The 12 regeneration values of a "MobRegen" row, in seconds.
namespace RegenValue {
enum : int {
    Time = 0,
    MinDelay,
    MaxDelay,
    Step1,
    Bound1,
    Step2,
    Bound2,
    FirstDelay,
    Bound3,
    Step3,
    Bound4,
    Step4,
    Count
};
}

class MobBreeder {
public:
    static constexpr uint32_t kMaxRegenTime = 604800;  // a week; at or above, the row is refused

    void mb_SetGroup(MobBreederGroup* group);
    // Binds the breeder (waiting, first placing after the first delay).
    bool mb_Set(MobBreederGroup* group, uint16_t mobId, const int32_t values[RegenValue::Count], int32_t remaining);
    // Every regeneration value and the current delay become one value.
    void mb_Setregentime(int32_t seconds);
    // Appends this breeder at the end of the leader's chain.
    void mb_SetLeader(MobBreeder* leader);
    // Binds a breeder made at a point: every delay is the regeneration time
    // and it places at the next walk. False for a mob id the table lacks.
    bool mb_MobBreed(MobBreederGroup* group, uint16_t mobId, int32_t unused5, int32_t unused6, int32_t regenSeconds,
                     int32_t regenerations, MobBreeder* leader, OrvelObjectClass::OrvelObject* source,
                     int32_t level);
    // Places one monster for this breeder (head: the chain's head); its
    // handle, 0xFFFF when nothing was placed.
    ObjectHandle mb_regen(MobBreeder* head);
    bool mb_Routine();
    // The monster out for this breeder: the object at its handle while it
    // is a monster whose breeder is this one; null otherwise.
    OrvelObjectClass::OrvelMob* mb_Mob() const;
    // The head of the family chain (itself when alone or the leader).
    MobBreeder* mb_Head();
    // The lived-time rule: the next delay (seconds) from the current one and
    // the seconds the monster lived.
    static uint32_t mb_NextDelay(const int32_t values[RegenValue::Count], uint32_t currentDelay, uint32_t lived);
    // "  Mob[..] RgNum[..] Hnd[..] NxtRg[..]".
    void mb_View(char* out, size_t size) const;

    MobBreederGroup* group = nullptr;
    uint8_t enabled = 1;
    uint16_t mobId = 0;
    int32_t level = -1;
    int32_t values[RegenValue::Count] = {};
    ObjectHandle mob = kNoObject;
    uint32_t nextRegen = 0;
    uint8_t waiting = 0;
    uint32_t currentDelay = 0;
    uint32_t spawnedTick = 0;
    uint32_t diedTick = 0;
    int32_t remaining = -1;
    MobBreeder* previous = nullptr;
    MobBreeder* next = nullptr;
    OrvelObjectClass::OrvelObject* source = nullptr;
};

// The visitor that sets every breeder's enabled flag.
class MobBreedRegenEnable : public ListIteratorDefault<MobBreeder> {
public:
    explicit MobBreedRegenEnable(uint8_t on) : on_(on) {}
    bool lid_Call(MobBreeder* breeder, ListHandle hnd) override {
        (void)hnd;
        breeder->enabled = on_;
        return true;
    }

private:
    uint8_t on_;
};

class MobBreederGroup : public List<MobBreeder> {
public:
    static constexpr uint16_t kMaxBreeders = 64;

    MobBreederGroup();
    MobBreeder* l_AllocA(ListHandle hnd) override;
    MobBreeder* l_AllocZ(ListHandle hnd) override;
    bool l_Free(ListHandle hnd) override;
    // Takes the free head; null (logged) when the group is full.
    MobBreeder* mbg_NewBreeder();
    ListHandle mbg_HandleOf(const MobBreeder* breeder) const;

    // Name, family flag, map name and area; the leader cleared.
    void mbg_Set(const char* name, const char* mapName, char familyFlag, int32_t x, int32_t y, int32_t width,
                 int32_t height, int32_t third);
    // A circle of radius 50 around the point.
    void mbg_SetRegenLoc(int32_t x, int32_t y);
    // A random point of the area, and the group's direction.
    bool mbg_RegenLoc(int32_t* x, int32_t* y, int32_t* direction);
    // Takes one "MobRegen" row of the current map; false when it took it.
    bool mbg_StoreData(const uint8_t* row);
    bool mbg_RegenEnable(uint8_t on);
    void mbg_RegenAll();
    // Frees the group when it has no breeder left; else walks its breeders.
    bool mbg_Routine();
    bool mbg_IsFamily() const { return familyFlag == 'Y'; }
    // A script group: breeders that each place their monster once.
    void mbg_ScriptDataStore(const uint8_t* regenRow, const char* ownerName);
    // Breeders of one kind at a point; false when not every one was made.
    bool mbg_MobBreed(const MobBreedArgs& args);

    char name[20] = {};
    char familyFlag = 0;
    int32_t values[RegenValue::Count] = {};
    char mapName[12] = {};
    char owner[20] = {};
    int32_t x = 0, y = 0, width = 0, height = 0, third = 0;
    int32_t halfWidth = 0, halfHeight = 0, cosine = 0, sine = 0;
    int32_t radius = 0, radiusSquare = 0;
    int32_t direction = 0;
    MobBreeder* leader = nullptr;
    // The group's roaming path (null: none); its first point is where
    // monsters are placed.
    const MobRoaming::MobRoamingPath* roamingPath = nullptr;
    // Set while the hatchery's walk holds the group.
    ListHandle handle = kListHandleNone;

private:
    // The breeders come with the first one taken: the hatchery keeps thousands
    // of groups, and a map uses a few of them.
    void Prepare();

    std::unique_ptr<MobBreeder[]> breeders_;
};

// The hatchery's list of groups: taking a group names its owner "Def".
class MobRegenGroupList : public List<MobBreederGroup> {
public:
    explicit MobRegenGroupList(uint16_t capacity) : List<MobBreederGroup>(capacity) {}
    MobBreederGroup* l_AllocA(ListHandle hnd) override;
    MobBreederGroup* l_AllocZ(ListHandle hnd) override;
};

// Random points of the script spawn areas (the groups compute the same).
struct RegenCircle {
    int32_t x = 0, y = 0, radius = 0;
    void rc_Set(int32_t cx, int32_t cy, int32_t r) { x = cx, y = cy, radius = r; }
    void rc_RandomPoint(int32_t* outX, int32_t* outY) const;
};
struct RegenRectangle {
    int32_t x = 0, y = 0, halfWidth = 0, halfHeight = 0, cosine = 1024, sine = 0, value = 0;
    void rr_Set(int32_t cx, int32_t cy, int32_t hw, int32_t hh, int32_t degrees);
    // False (point = centre) when the half-width is below 1.
    bool rr_RandomPoint(int32_t* outX, int32_t* outY) const;
};

} // namespace MobRegenClass

class MobHatchery {
public:
    static constexpr int kMaxGroups = 4096;
    // Packed record sizes of the regeneration file's two tables.
    static constexpr int kGroupRowSize = 41;
    static constexpr int kRegenRowSize = 103;

    MobHatchery();
    ~MobHatchery();

    // Loads one map's regeneration file; a fatal fault stops the server.
    void mh_Load(const char* worldName, const char* mapName);
    // The same, answering the stop text (null when loaded) instead of stopping.
    const char* mh_TryLoad(const char* worldName, const char* mapName);
    // Loads the two tables of a document already read (tests).
    const char* mh_TryLoadDocument(OrvelScript& doc, const char* worldName, const char* mapName);
    // The regeneration walk (every 10 ticks).
    void mh_RegenStep();
    MobRegenClass::MobBreederGroup* mh_FindBreederGroup(const char* mapName, const char* groupName);
    // The operator's view of the groups on the player's map (and the log).
    void mh_View(OrvelObjectClass::OrvelObject& player);
    // A stored group (a "MobRegenGroup" row and one "MobRegen" row) bred
    // once on the map.
    void mh_ScriptBreed(const char* mapName, const uint8_t* regenRow, const uint8_t* groupRow, const char* owner);
    // Monsters of one kind at a point; false when not every breeder was made.
    bool mh_MobBreed(const MobRegenClass::MobBreedArgs& args);
    // A free group (owner "Def"); null when all are taken.
    MobRegenClass::MobBreederGroup* mh_NewGroup();
    void mh_FreeGroup(MobRegenClass::MobBreederGroup* group);
    // Every group back to the free list (tests, and a map loaded again).
    void mh_Clear();
    void mh_FreeGroupsOfMap(const char* mapName);
    uint16_t mh_GroupCount() const { return list_ ? list_->l_Count() : 0; }
    MobRegenClass::MobRegenGroupList& mh_Groups();

private:
    void Build();
    std::unique_ptr<MobRegenClass::MobBreederGroup[]> pool_;
    std::unique_ptr<MobRegenClass::MobRegenGroupList> list_;
};

extern MobHatchery g_MobHatchery;
// Null until the stage "earth".
extern MobHatchery* g_pMobHatchery;
