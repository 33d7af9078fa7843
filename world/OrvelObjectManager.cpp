#include "world/OrvelObjectManager.h"

#include <new>
#include <type_traits>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "platform/Clock.h"
#include "platform/LargePages.h"
#include "mob/MobService.h"
#include "world/MoveManager.h"
#include "world/OrvelAxialFlag.h"
#include "world/OrvelBandit.h"
#include "world/OrvelDoor.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelEffectObject.h"
#include "world/OrvelMagicField.h"
#include "world/OrvelMiniHouse.h"
#include "world/OrvelMover.h"
#include "world/OrvelNPC.h"
#include "world/OrvelObjectFinders.h"
#include "world/OrvelPet.h"
#include "world/OrvelPlayer.h"
#include "world/OrvelServant.h"

using namespace OrvelObjectClass;

OrvelObjectManager g_OrvelObjectManager;

namespace {
constexpr uint32_t kReportInterval = 600; // ticks: one minute
} // namespace

// --- kind list ---

bool OrvelObjectEachList::soel_Bind(ListHandle i, OrvelObject* object) {
    if (slots_ == nullptr || i >= capacity_ || slots_[i].element != nullptr)
        return false;
    slots_[i].element = object;
    return true;
}

void OrvelObjectEachList::MakeUpTo(ListHandle i) {
    // One at a time, so a constructor that throws leaves the made ones whole.
    while (soel_Made <= i) {
        soel_Maker(soel_Pool, soel_Made, soel_Manager);
        ++soel_Made;
    }
}

namespace {

// A walker's rest holds while its due is ahead of the clock and nothing its
// step reads changed. The clock is read once for a run of slots passed
// over: passing one over costs nanoseconds, so the run is one moment of the
// walk, and a routine run or a sleeper's flush ends it.
bool StillResting(const WalkRest& rest, uint32_t& now, bool& nowRead) {
    if (rest.inputs != OrvelObjectClass::OrvelMobileObject::smo_WalkInputs()) return false;
    if (!nowRead) {
        now = platform::NowMs();
        nowRead = true;
    }
    return int32_t(rest.due - now) > 0;
}

// The step a resting walker's routine would take in this walk, taken here:
// none in the millisecond of its last during the line's first 100 ms (as
// MoveManager::mm_Step), else one, whose only work is the links' re-sort
// when a neighbour's change asked for it. False when the routine would take
// more than one (a walk over 100 ms after the last): it runs instead.
bool RestingStep(WalkRest& rest, OrvelObjectClass::OrvelObject& walker, uint32_t now) {
    constexpr uint32_t sub = MoveManager::kSubStepMs;
    if (rest.total >= sub && now - rest.start < sub && rest.stepMs == now) return true;
    if (now - rest.stepMs > sub) return false;
    rest.stepMs = now;
    if (rest.resort) rest.resort = walker.so_ResortInPlace();
    return true;
}

} // namespace

// Slots looked past for the next awake one (the sleepers among them cost a word each).
constexpr ListHandle kRoutineLookAhead = 8;

bool OrvelObjectEachList::soel_Routine(List<OrvelObjectEachList>* list, ListHandle kind) {
    (void)list;
    bool walked = true;
    const uint32_t tick = ServerTick::Now();
    if (soel_WalkTick != tick) soel_WalkTick = tick, soel_WalksOfTick = 0;
    ++soel_WalksOfTick;
    uint32_t* sleeping = soel_SleepTicks;
    WalkRest* rests = soel_WalkRests;
    uint8_t* flushes = soel_FlushDue;
    // The clock of the run of slots passed over, read by its first resting walker.
    uint32_t now = 0;
    bool nowRead = false;
    if (slots_ != nullptr) {
        ListHandle hnd = slots_[sentinel_].next;
        while (hnd < capacity_) {
            const Slot& s = slots_[hnd];
            if (!s.inUse) {
                walked = false;
                break;
            }
            // Taken first, so a routine may release its own object.
            ListHandle next = s.next;
            if (sleeping != nullptr && sleeping[hnd] != kAwake) {
                const bool resting = rests != nullptr && rests[hnd].due != WalkRest::kNone;
                // Its routine would only have flushed its output and, resting,
                // taken its step; the step last, so that a routine run after a
                // failed flush takes it alone.
                if (OrvelObjectClass::OrvelMobileObject::smo_SleepsAt(sleeping[hnd], tick) &&
                    (!resting || StillResting(rests[hnd], now, nowRead)) &&
                    (flushes == nullptr || flushes[hnd] == 0 ||
                     (flushes[hnd] = 0, nowRead = false, static_cast<OrvelPlayer*>(s.element)->sp_FlushAsleep())) &&
                    (!resting || RestingStep(rests[hnd], *s.element, now))) {
                    ++soel_SleptCount;
                    ++soel_SleepPasses[hnd];
                    hnd = next;
                    continue;
                }
                // Spent: cleared, so that it cannot lie ahead again when the tick wraps.
                sleeping[hnd] = kAwake;
            }
            if (flushes != nullptr) flushes[hnd] = 0;
            // The next routine's object is asked for now: a routine reads
            // its own object first, one miss after another otherwise.
            for (ListHandle k = next, look = 0; k < capacity_ && look < kRoutineLookAhead; k = slots_[k].next, ++look) {
                if (!slots_[k].inUse)
                    break;
                if (sleeping != nullptr && sleeping[k] != kAwake &&
                    OrvelObjectClass::OrvelMobileObject::smo_SleepsAt(sleeping[k], tick))
                    continue;
                const char* o = reinterpret_cast<const char*>(slots_[k].element);
                __builtin_prefetch(o);
                __builtin_prefetch(o + 64);
                __builtin_prefetch(o + 128);
                break;
            }
            nowRead = false;
            if (!s.element->so_Routine(this, hnd)) {
                walked = false;
                break;
            }
            hnd = next;
        }
    }
    if (!walked)
        ++soel_StopCount;
    const uint32_t reportNow = ServerTick::Now();
    if (soel_NextReportTick < reportNow) {
        if (soel_StopCount != 0) {
            Logs::OrvelObjectHandleLog << "OrvelObjectEachList::soel_Routine - ObjectType[" << int(kind)
                                       << "] LISTNO Count[" << int(soel_StopCount) << "]" << TextLog::endl;
            soel_StopCount = 0;
        }
        soel_NextReportTick = reportNow + kReportInterval;
    }
    return walked;
}

// --- failed-release memory ---

bool OrvelObjectManager::FailedReleases::Add(uint32_t key) {
    uint32_t i = (key * 2654435761u) & (kSlots - 1);
    for (uint32_t probe = 0; probe < kSlots; ++probe, i = (i + 1) & (kSlots - 1)) {
        if (!used[i]) {
            // Kept at most three quarters full so probes stay short.
            if (count >= kSlots / 4 * 3)
                return false;
            used[i] = 1;
            keys[i] = key;
            ++count;
            return true;
        }
        if (keys[i] == key)
            return false;
    }
    return false;
}

void OrvelObjectManager::FailedReleases::Clear() {
    for (uint8_t& u : used)
        u = 0;
    count = 0;
}

// --- manager ---

OrvelObjectManager::OrvelObjectManager()
    : List(ObjectKind::Count), failedReleases_(std::make_unique<FailedReleases>()) {
    for (uint8_t k = 0; k < ObjectKind::Count; ++k)
        kindLists_[k] = std::make_unique<OrvelObjectEachList>(ObjectPoolCapacity(k));
}

namespace {
// Trivial, so it outlives every destructor run at exit.
bool g_globalEnded = false;
} // namespace

bool OrvelObjectManager::som_GlobalEnded() { return g_globalEnded; }

OrvelObjectManager::~OrvelObjectManager() {
    if (this == &g_OrvelObjectManager)
        g_globalEnded = true;
    for (uint8_t k = 0; k < ObjectKind::Count; ++k)
        if (pools_[k] != nullptr) {
            poolDeleters_[k](pools_[k], kindLists_[k]->soel_Made, ObjectPoolCapacity(k));
            pools_[k] = nullptr;
        }
}

template <class T>
void OrvelObjectManager::BuildPool(uint8_t kind, int allocStep, int bindStep) {
    uint16_t capacity = ObjectPoolCapacity(kind);
    // The pools are most of what the start would touch: a block mapped in
    // huge pages where the kernel gives them, whose slots are constructed in
    // place on first need, so a slot never used faults no page.
    void* block = platform::AllocateLarge(sizeof(T) * capacity);
    if (block == nullptr) {
        g_Assert.ac_AssertFail("__LARGEOBJECTBUFFER Needed", allocStep);
        g_Assert.ac_AssertExit("OrvelObjectManager::som_Initialize");
    }
    T* pool = static_cast<T*>(block);
    pools_[kind] = block;
    poolDeleters_[kind] = [](void* p, uint16_t made, uint16_t count) {
        T* slots = static_cast<T*>(p);
        for (uint16_t i = made; i > 0; --i)
            slots[i - 1].~T();
        platform::FreeLarge(slots, sizeof(T) * count);
    };
    OrvelObjectEachList& list = *kindLists_[kind];
    for (uint16_t i = 0; i < capacity; ++i) {
        if (!list.soel_Bind(i, &pool[i])) {
            g_Assert.ac_AssertFail("OrvelObjectList::OrvelObjectList", bindStep);
            g_Assert.ac_AssertExit("OrvelObjectManager::som_Initialize");
        }
    }
    if (HasSleepTable(kind)) {
        sleepTicks_[kind] = std::make_unique<uint32_t[]>(capacity);
        for (uint16_t i = 0; i < capacity; ++i)
            sleepTicks_[kind][i] = OrvelObjectEachList::kAwake;
        list.soel_SleepTicks = sleepTicks_[kind].get();
        sleepPasses_[kind] = std::make_unique<uint8_t[]>(capacity);
        list.soel_SleepPasses = sleepPasses_[kind].get();
    }
    if (kind == ObjectKind::Player) {
        walkRests_ = std::make_unique<WalkRest[]>(capacity);
        list.soel_WalkRests = walkRests_.get();
        flushDue_ = std::make_unique<uint8_t[]>(capacity);
        list.soel_FlushDue = flushDue_.get();
    }
    list.soel_Pool = block;
    list.soel_Manager = this;
    list.soel_Made = 0;
    list.soel_Maker = [](void* p, uint16_t i, OrvelObjectManager* manager) {
        T* object = new (static_cast<T*>(p) + i) T();
        object->handle_ = object->so_RemakeHandle(i);
        object->pool_ = manager;
        if constexpr (std::is_same_v<T, OrvelPlayer> || std::is_same_v<T, OrvelMob>)
            object->smo_SetSleepEntry(manager->sleepTicks_[object->so_ObjectType()].get() + i,
                                      manager->sleepPasses_[object->so_ObjectType()].get() + i,
                                      std::is_same_v<T, OrvelPlayer> ? manager->walkRests_.get() + i : nullptr);
        if constexpr (std::is_same_v<T, OrvelPlayer>)
            object->sp_SetFlushEntry(manager->flushDue_.get() + i);
    };
}

void OrvelObjectManager::som_Initialize() {
    FUNCTION_TRACE("OrvelObjectManager::som_Initialize");
    // The pools are built once; a second call keeps them.
    if (som_IsInitialized())
        return;
    BuildPool<OrvelAxialFlag>(ObjectKind::AxialFlag, 0, 1);
    BuildPool<OrvelDropItem>(ObjectKind::DropItem, 2, 3);
    BuildPool<OrvelEffectObject>(ObjectKind::Effect, 4, 5);
    BuildPool<OrvelPlayer>(ObjectKind::Player, 6, 7);
    BuildPool<OrvelNPC>(ObjectKind::NPC, 8, 9);
    BuildPool<OrvelBandit>(ObjectKind::Bandit, 10, 11);
    BuildPool<OrvelDoor>(ObjectKind::Door, 12, 13);
    BuildPool<OrvelMob>(ObjectKind::Mob, 14, 15);
    BuildPool<OrvelMagicField>(ObjectKind::MagicField, 16, 17);
    BuildPool<OrvelMiniHouse>(ObjectKind::MiniHouse, 18, 19);
    BuildPool<OrvelServant>(ObjectKind::Servant, 20, 21);
    BuildPool<OrvelMover>(ObjectKind::Mover, 20, 21);
    BuildPool<OrvelPet>(ObjectKind::Pet, 20, 21);

    for (uint8_t k = 0; k < ObjectKind::Count; ++k) {
        if (slots_ == nullptr || slots_[k].element != nullptr) {
            g_Assert.ac_AssertFail("OrvelObjectList::OrvelObjectList : Fail in list making", k);
            g_Assert.ac_AssertExit("OrvelObjectManager::som_Initialize");
        }
        slots_[k].element = kindLists_[k].get();
    }
    // The free chain is 0..12, so kinds run in that order each round.
    while (freeHead_ != kListHandleNone)
        l_AllocZ(freeHead_);
    for (uint8_t k = 0; k < ObjectKind::Count; ++k)
        kindTable_[k] = kindLists_[k].get();
}

OrvelObject* OrvelObjectManager::som_AllocObject(ObjectHandle* out, uint16_t kind) {
    if (kind >= ObjectKind::Count) {
        g_Assert.ac_AssertFail("OrvelObjectList::pl_allocobject", kind);
        return nullptr;
    }
    OrvelObjectEachList* list = kindTable_[kind];
    ListHandle index = kListHandleNone;
    OrvelObject* object = list ? list->AllocNode(&index) : nullptr;
    if (object == nullptr) {
        if (out)
            *out = kNoObject;
        return nullptr;
    }
    ObjectHandle handle = oh_Make(uint8_t(kind), index);
    if (out)
        *out = handle;
    som_WakeSlot(handle);
    static uint32_t s_serial = 0;
    object->serial_ = ++s_serial;
    object->lastClicker_ = 0xFFFF;
    object->so_ClearForcedSpeeds();
    return object;
}

OrvelObject* OrvelObjectManager::som_GetObject(uint16_t handle) const {
    uint16_t index = 0;
    uint8_t kind = oh_Decode(handle, &index);
    if (kind >= ObjectKind::Count || kindTable_[kind] == nullptr)
        return nullptr;
    return kindTable_[kind]->l_GetUsed(index);
}

OrvelObject* OrvelObjectManager::som_GetObjectAbsolute(uint16_t handle) const {
    uint16_t index = 0;
    uint8_t kind = oh_Decode(handle, &index);
    if (kind >= ObjectKind::Count || kindTable_[kind] == nullptr)
        return nullptr;
    kindTable_[kind]->soel_Ready(index);
    return kindTable_[kind]->l_GetByHandle(index);
}

bool OrvelObjectManager::IsReleasing(ObjectHandle handle) const {
    for (int i = 0; i < releasingDepth_; ++i)
        if (releasing_[i] == handle)
            return true;
    return false;
}

bool OrvelObjectManager::som_FreeObject(uint16_t handle, int32_t keep, int32_t callerCode) {
    if (keep == 1)
        return true;
    OrvelObject* object = som_GetObject(handle);
    if (object == nullptr || IsReleasing(handle) || releasingDepth_ >= kMaxNestedReleases) {
        uint32_t key = uint32_t(callerCode) << 16 | handle;
        if (failedReleases_->Add(key))
            g_Assert.ac_AssertFail("OrvelObjectList::som_FreeObject : Try to free unalloced object", handle,
                                   callerCode);
        return false;
    }
    // The slot stays in use while the kind cleans up, so the clean-up can
    // neither free it again nor see it handed to someone else.
    releasing_[releasingDepth_++] = handle;
    object->so_UnlinkFromLists();
    object->so_ply_SetClientSession(OrvelPlayer::s_PlaceholderSession);
    --releasingDepth_;

    uint16_t index = 0;
    uint8_t kind = oh_Decode(handle, &index);
    if (kind >= ObjectKind::Count) {
        g_Assert.ac_AssertFail("OrvelObjectList::pl_freeobject", 0, callerCode);
        return false;
    }
    som_WakeSlot(handle);
    return kindTable_[kind]->l_Free(index);
}

OrvelPlayer* OrvelObjectManager::som_FindPlayer(uint32_t characterNumber) {
    OrvelCharRegnumFinder finder(characterNumber);
    if (kindTable_[ObjectKind::Player])
        kindTable_[ObjectKind::Player]->l_Iterate(finder);
    return static_cast<OrvelPlayer*>(finder.found);
}

OrvelPlayer* OrvelObjectManager::som_FindPlayer(const Name5& name) {
    OrvelCharIDFinder finder(&name);
    if (kindTable_[ObjectKind::Player])
        kindTable_[ObjectKind::Player]->l_Iterate(finder);
    return static_cast<OrvelPlayer*>(finder.found);
}

OrvelNPC* OrvelObjectManager::som_FindNPC(const Name5& name) {
    OrvelCharIDFinder finder(&name);
    if (kindTable_[ObjectKind::NPC])
        kindTable_[ObjectKind::NPC]->l_Iterate(finder);
    return static_cast<OrvelNPC*>(finder.found);
}

OrvelNPC* OrvelObjectManager::som_FindNPC(uint16_t mobId) {
    OrvelMobIDFinder finder(mobId);
    if (kindTable_[ObjectKind::NPC])
        kindTable_[ObjectKind::NPC]->l_Iterate(finder);
    return static_cast<OrvelNPC*>(finder.found);
}

OrvelMover* OrvelObjectManager::som_FindMover(uint32_t key1, uint32_t key2) {
    OrvelMoverFinder finder(key1, key2);
    if (kindTable_[ObjectKind::Mover])
        kindTable_[ObjectKind::Mover]->l_Iterate(finder);
    return static_cast<OrvelMover*>(finder.found);
}

bool OrvelMoverFinder::lid_Call(OrvelObject* element, ListHandle) {
    uint32_t owner = 0, firstLink = 0;
    if (!mob::ObjectOps::Of(*element).so_MoverSystem_GetLinkData(*element, &owner, &firstLink))
        return true;
    return owner == key1_ && firstLink == key2_ ? Found(element) : true;
}

OrvelObjectEachList* OrvelObjectManager::som_GetKindList(uint16_t kind) {
    return kindLists_[kind < ObjectKind::Count ? kind : 0].get();
}

static_assert(OrvelObjectEachList::kAwake == OrvelMobileObject::kAwake);

void OrvelObjectManager::som_WakeSlot(ObjectHandle handle) {
    uint16_t index = 0;
    const uint8_t kind = oh_Decode(handle, &index);
    if (kind < ObjectKind::Count && sleepTicks_[kind] != nullptr && index < ObjectPoolCapacity(kind))
        sleepTicks_[kind][index] = OrvelObjectEachList::kAwake;
}

void OrvelObjectManager::som_WakePlayer(ObjectHandle handle) {
    const uint16_t index = uint16_t(handle - kObjectKindRanges[ObjectKind::Player].first);
    if (sleepTicks_[ObjectKind::Player] != nullptr && index < ObjectPoolCapacity(ObjectKind::Player))
        sleepTicks_[ObjectKind::Player][index] = OrvelObjectEachList::kAwake;
}

void OrvelObjectManager::som_WakeAllPlayers() {
    const std::unique_ptr<uint32_t[]>& table = sleepTicks_[ObjectKind::Player];
    if (table == nullptr)
        return;
    for (uint16_t i = 0; i < ObjectPoolCapacity(ObjectKind::Player); ++i)
        table[i] = OrvelObjectEachList::kAwake;
}

bool OrvelObjectManager::som_RunRoutines() { return l_ForEach(&OrvelObjectEachList::soel_Routine); }

void OrvelObjectManager::som_CheckHandleTable() {
    for (uint8_t k = 0; k < ObjectKind::Count; ++k) {
        OrvelObjectEachList& list = *kindLists_[k];
        // A slot not yet constructed gets its handle when it is.
        const uint16_t made = list.l_Capacity() < list.soel_MadeCount() ? list.l_Capacity() : list.soel_MadeCount();
        for (uint16_t i = 0; i < made; ++i) {
            bool inUse = false;
            OrvelObject* object = list.l_GetByHandle(i, &inUse);
            if (object == nullptr)
                break;
            uint16_t index = 0;
            uint8_t kind = oh_Decode(object->so_OwnHandle(), &index);
            if (kind != k || index != i)
                Logs::OrvelObjectHandleLog << "ZoneServer::zs_mainthreadfunction - so_GetZoneHandle["
                                           << int(object->so_OwnHandle()) << "] ObjType[" << int(k) << ","
                                           << int(kind) << "] Index[" << int(i) << "," << int(index)
                                           << "] inlist[" << int(inUse) << "]" << TextLog::endl;
        }
    }
}

void OrvelObjectManager::som_ClearFailedReleases() { failedReleases_->Clear(); }

void OrvelObjectManager::som_SetFeatureStateMaker(ObjectFeature feature, uint8_t kind, FeatureStateMaker maker) {
    if (kind >= ObjectKind::Count || unsigned(feature) >= kObjectFeatureCount)
        return;
    makers_[kind][unsigned(feature)] = maker;
    if (pools_[kind] == nullptr)
        return;
    // States of the old maker go; the new maker makes each on first use.
    // Slots not yet constructed have no state to drop.
    OrvelObjectEachList& list = *kindLists_[kind];
    for (uint16_t i = 0; i < list.l_Capacity() && i < list.soel_MadeCount(); ++i)
        if (OrvelObject* object = list.l_GetByHandle(i))
            object->so_SetFeatureState(feature, nullptr);
}

ObjectFeatureState* OrvelObject::so_MakePooledFeatureState(ObjectFeature f) const {
    const uint8_t kind = so_ObjectType();
    if (kind >= ObjectKind::Count || unsigned(f) >= kObjectFeatureCount)
        return nullptr;
    OrvelObjectManager::FeatureStateMaker maker = pool_->makers_[kind][unsigned(f)];
    if (maker == nullptr)
        return nullptr;
    // The slot lives in a pool that is never const; only this cache is filled.
    featureState_[unsigned(f)] = maker(const_cast<OrvelObject&>(*this));
    return featureState_[unsigned(f)].get();
}

