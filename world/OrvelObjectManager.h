#pragma once
// The object manager: the thirteen fixed pools of world objects, one per
// kind, built once at start; allocation and release by handle, look-ups by
// handle, character number, name, monster id and mover link; and the walk
// that lets every object in use run its routine once a round.
#include <cstdint>
#include <memory>

#include "foundation/PooledList.h"
#include "world/ObjectFeature.h"
#include "world/OrvelObject.h"
#include "world/WalkRest.h"

class OrvelObjectManager;

namespace OrvelObjectClass {
class OrvelPlayer;
class OrvelNPC;
class OrvelMover;
} // namespace OrvelObjectClass

// The objects of one kind. Slot i stands for pool object i for the whole run.
// The pool objects are constructed on first need, in slot order (a slot
// taken, or looked up by handle): the slots never used cost no memory.
class OrvelObjectEachList : public List<OrvelObjectClass::OrvelObject> {
public:
    // Constructs pool object index of the pool block at pool.
    using SlotMaker = void (*)(void* pool, uint16_t index, OrvelObjectManager* manager);

    explicit OrvelObjectEachList(uint16_t capacity) : List(capacity) {}

    OrvelObjectClass::OrvelObject* l_AllocA(ListHandle hnd) override {
        soel_Ready(hnd);
        return List::l_AllocA(hnd);
    }
    OrvelObjectClass::OrvelObject* l_AllocZ(ListHandle hnd) override {
        soel_Ready(hnd);
        return List::l_AllocZ(hnd);
    }

    // Constructs the pool objects up to slot i, unless they are.
    void soel_Ready(ListHandle i) {
        if (i >= soel_Made && i < capacity_ && soel_Maker != nullptr)
            MakeUpTo(i);
    }
    // Slots 0 .. soel_Made - 1 hold objects.
    uint16_t soel_MadeCount() const { return soel_Made; }

    // One round of the kind's routines, run by the manager's l_ForEach (the
    // manager's slot number is the kind). False when a routine answered
    // false or a slot freed during the round broke the walk; the main loop
    // then leaves the rest of this kind and the later kinds for next round.
    bool soel_Routine(List<OrvelObjectEachList>* list, ListHandle kind);

    // Points slot i at its pool object, once, at start; false when the slot
    // does not exist or is already bound.
    bool soel_Bind(ListHandle i, OrvelObjectClass::OrvelObject* object);

    uint32_t soel_NextReportTick = 0;
    uint32_t soel_StopCount = 0;
    // Per slot, the last server tick its object sleeps through (kAwake:
    // none): the walk skips a slot until the tick passes its entry, so a
    // sleeper runs again then or when its entry is cleared. Only the
    // players' and the monsters'.
    static constexpr uint32_t kAwake = 0xFFFFFFFFu;
    uint32_t* soel_SleepTicks = nullptr;
    // Per slot, the walks that passed it over asleep, modulo 256: a sleeper
    // whose rounds would have alternated between two states takes up the
    // alternation from it.
    uint8_t* soel_SleepPasses = nullptr;
    // Per slot, a walker's rest (the players' only): a slot asleep by its
    // tick entry whose rest is due or whose walks' inputs changed runs.
    WalkRest* soel_WalkRests = nullptr;
    // Per slot, output waits in a sleeper's batch (the players' only): the
    // walk flushes it and leaves the sleeper asleep.
    uint8_t* soel_FlushDue = nullptr;
    // The tick of the last walk and how many walks it has begun: a sleeper
    // run in a later walk of a tick was passed over by an earlier one.
    uint32_t soel_WalkTick = 0;
    uint32_t soel_WalksOfTick = 0;
    // Slots the walks passed over asleep (benchmarks read it).
    uint64_t soel_SleptCount = 0;

private:
    friend class OrvelObjectManager; // sets the maker with the pool
    void MakeUpTo(ListHandle i);

    SlotMaker soel_Maker = nullptr;
    void* soel_Pool = nullptr;
    OrvelObjectManager* soel_Manager = nullptr;
    uint16_t soel_Made = 0;
};

class OrvelObjectManager : public List<OrvelObjectEachList> {
public:
    // Makes one subsystem's state for one object of a kind it serves.
    using FeatureStateMaker = std::unique_ptr<ObjectFeatureState> (*)(OrvelObjectClass::OrvelObject& object);

    OrvelObjectManager();
    ~OrvelObjectManager() override;

    // Maps the pools and binds them to the kind lists; once, at start.
    // Fatal on failure. Each pool object is constructed on first need.
    void som_Initialize();
    bool som_IsInitialized() const { return pools_[0] != nullptr; }
    // The global manager has been destroyed (the end of the process).
    static bool som_GlobalEnded();

    // A free object of the kind with its handle in *out; null when the pool
    // is full (*out = 0xFFFF) or the kind is unknown (*out untouched).
    OrvelObjectClass::OrvelObject* som_AllocObject(ObjectHandle* out, uint16_t kind);
    // The object of a handle whose slot is in use, else null.
    OrvelObjectClass::OrvelObject* som_GetObject(uint16_t handle) const;
    // The pool object of a handle, in use or not (constructed now if it was
    // not yet); null for no kind.
    OrvelObjectClass::OrvelObject* som_GetObjectAbsolute(uint16_t handle) const;
    // Returns the object to its pool; keep = 1 keeps it. The caller code
    // only shows in the failure log.
    bool som_FreeObject(uint16_t handle, int32_t keep, int32_t callerCode);

    OrvelObjectClass::OrvelPlayer* som_FindPlayer(uint32_t characterNumber);
    OrvelObjectClass::OrvelPlayer* som_FindPlayer(const Name5& name);
    OrvelObjectClass::OrvelNPC* som_FindNPC(const Name5& name);
    OrvelObjectClass::OrvelNPC* som_FindNPC(uint16_t mobId);
    OrvelObjectClass::OrvelMover* som_FindMover(uint32_t key1, uint32_t key2);

    // A player's slot runs in the next walk (a handle of no player: nothing).
    void som_WakePlayer(ObjectHandle handle);
    // The slot of a kind that sleeps (players, monsters) runs in the next walk.
    void som_WakeSlot(ObjectHandle handle);
    static constexpr bool HasSleepTable(uint8_t kind) {
        return kind == ObjectKind::Player || kind == ObjectKind::Mob;
    }
    // Every player's slot runs in the next walk.
    void som_WakeAllPlayers();

    // The list of a kind; 13 or more gives the sentinels'.
    OrvelObjectEachList* som_GetKindList(uint16_t kind);

    // One round of every kind's routines, kind 0 to 12; stops at the first
    // kind whose walk ended early.
    bool som_RunRoutines();

    // The once-a-minute check that every pool object still carries the
    // handle of its kind and slot; logs, repairs nothing.
    void som_CheckHandleTable();
    // Forgets which refused releases were logged (each world-time minute).
    void som_ClearFailedReleases();

    // Registers the state a later subsystem keeps in every object of a
    // kind; a pooled object gets its state on first use.
    void som_SetFeatureStateMaker(ObjectFeature feature, uint8_t kind, FeatureStateMaker maker);
    bool som_HasFeatureStateMaker(ObjectFeature feature, uint8_t kind) const {
        return kind < ObjectKind::Count && unsigned(feature) < kObjectFeatureCount &&
               makers_[kind][unsigned(feature)] != nullptr;
    }

private:
    friend class OrvelObjectClass::OrvelObject; // reads the makers
    struct FailedReleases {
        static constexpr uint32_t kSlots = 4096; // power of two
        uint32_t keys[kSlots] = {};
        uint8_t used[kSlots] = {};
        uint32_t count = 0;
        // True when the key was new and is now remembered; false when known
        // or when the memory is full (the line is then not repeated).
        bool Add(uint32_t key);
        void Clear();
    };

    template <class T>
    void BuildPool(uint8_t kind, int allocStep, int bindStep);
    bool IsReleasing(ObjectHandle handle) const;

    static constexpr int kMaxNestedReleases = 8;

    // Indexed by kind; each owns a block of capacity objects of its class,
    // the first made ones constructed.
    void* pools_[ObjectKind::Count] = {};
    void (*poolDeleters_[ObjectKind::Count])(void* pool, uint16_t made, uint16_t capacity) = {};
    std::unique_ptr<OrvelObjectEachList> kindLists_[ObjectKind::Count];
    OrvelObjectEachList* kindTable_[ObjectKind::Count] = {};
    FeatureStateMaker makers_[ObjectKind::Count][kObjectFeatureCount] = {};
    std::unique_ptr<FailedReleases> failedReleases_;
    // Per kind that sleeps (HasSleepTable), its slots' sleep ticks.
    std::unique_ptr<uint32_t[]> sleepTicks_[ObjectKind::Count];
    std::unique_ptr<uint8_t[]> sleepPasses_[ObjectKind::Count];
    std::unique_ptr<WalkRest[]> walkRests_;
    std::unique_ptr<uint8_t[]> flushDue_;
    // Handles whose release is under way: a nested release of one of them
    // (from a kind's clean-up) is refused, so no slot is freed twice.
    ObjectHandle releasing_[kMaxNestedReleases] = {};
    int releasingDepth_ = 0;
};

// The one manager of the process.
extern OrvelObjectManager g_OrvelObjectManager;
