/*
 * Keeps a map's monsters coming back. Script rows, or a direct breed request, become groups of
 * breeders; a breeder holds one monster's handle, waits out its delay, places the monster, and
 * adjusts the next delay by how long the last one lived. mh_RegenStep drives it: each group runs
 * its breeders, and a group left without breeders goes back to the pool. In a family the breeders
 * form a chain whose head does the waiting for all, so groups must be loaded before the rows that
 * fill them, and a head placed before its followers.
 */
#include "mob/MobHatchery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelRadian.h"
#include "foundation/OrvelScript.h"
#include "foundation/RandomCrt.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "mob/FamilyMobManager.h"
#include "mob/MobRoaming.h"
#include "mob/MobSpawn.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

MobHatchery g_MobHatchery;
MobHatchery* g_pMobHatchery = nullptr;

namespace {

// The row being stored and the map it belongs to, for the group walk.
const char* g_StoreMap = nullptr;
const uint8_t* g_StoreRow = nullptr;
// The stop text of a store that ran out of breeders.
const char* g_StoreStop = nullptr;

// An exclusive upper limit, compared after a cast to unsigned, so one test turns away negative
// coordinates as well: -1 becomes 0xFFFFFFFF.
constexpr uint32_t kInvalidCoordinate = 0xFFFFFF;

// Copied bytewise because the row fields are packed: offsets such as 21 or 55 are not aligned for
// a 32-bit read.
int32_t Get32(const uint8_t* row, int at) {
    int32_t v;
    std::memcpy(&v, row + at, 4);
    return v;
}

// Fixed-width names compared as the rows hold them.
bool SameName(const char* a, const char* b, size_t width) { return strncmp(a, b, width) == 0; }

// A name that fills its whole field has no terminating zero, so the length is bounded by the width
// before the string is built.
std::string Text(const char* bytes, size_t width) { return std::string(bytes, strnlen(bytes, width)); }

// Cuts toward zero, so 1023.99 becomes 1023 and -0.5 becomes 0.
int32_t Truncate(double v) { return int32_t(v); }

// A centre plus an offset, held to the coordinate range: areas can come from
// scripts with any numbers.
int32_t OffsetPoint(int32_t centre, int64_t offset) {
    // The sum is made in 64 bits and then clamped, so a centre of 2147483000 plus 1000 stops at
    // 2147483647 instead of overflowing.
    const int64_t v = int64_t(centre) + offset;
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

} // namespace

namespace MobRegenClass {

// --- areas ---

void RegenCircle::rc_RandomPoint(int32_t* outX, int32_t* outY) const {
    // k is the distance in 128ths of the radius. One of three bands is drawn first: the inner
    // half, the third quarter or the outer quarter. The two outer bands are half as wide but as
    // likely as the inner one, which spreads points outward.
    int k;
    switch (g_RandomTable.rt_TableRandom(3)) {
    case 0: k = g_RandomTable.rt_TableRandom(64); break;
    case 1: k = 64 + g_RandomTable.rt_TableRandom(32); break;
    default: k = 96 + g_RandomTable.rt_TableRandom(32); break;
    }
    // With radius 50 and k 100 this is 5000 / 128 = 39. The product is taken in 64 bits so that a
    // large radius cannot overflow it.
    const int32_t distance = int32_t(int64_t(radius) * k / 128);
    // Spreads 64 possible draws evenly, so a draw of 32 gives 90. Sine and cosine come back scaled
    // by 1024, which the divisions below take out again.
    const int a = g_RandomTable.rt_TableRandom(64) * 180 / 64;
    *outX = OffsetPoint(x, int64_t(OrvelRadian::sr_Sin(a)) * distance / 1024);
    *outY = OffsetPoint(y, int64_t(OrvelRadian::sr_Cos(a)) * distance / 1024);
}

// Stores the rotation as integers in 1024ths, so that drawing a point needs no floating point. At
// 0 degrees the cosine is 1024 and the sine 0; at 90 the sine truncates to 1023, because the
// conversion factor is slightly short.
void RegenRectangle::rr_Set(int32_t cx, int32_t cy, int32_t hw, int32_t hh, int32_t degrees) {
    x = cx, y = cy, halfWidth = hw, halfHeight = hh, value = degrees;
    cosine = Truncate(std::cos(degrees * 0.01745329) * 1024);
    sine = Truncate(std::sin(degrees * 0.01745329) * 1024);
}

// Draws an offset in the unrotated rectangle, then turns it by the stored cosine and sine. With a
// half-width below 1 it returns false but still writes both outputs, and the point is then the
// centre.
bool RegenRectangle::rr_RandomPoint(int32_t* outX, int32_t* outY) const {
    int64_t dx = 0, dy = 0;
    const bool ok = halfWidth >= 1;
    if (ok) {
        // A half-height below 1 would divide by zero: the point stays on the axis.
        dx = int64_t(crt::rand()) % (2 * int64_t(halfWidth)) - halfWidth;
        // A half-height of 10 gives rand % 20 - 10, so -10 to 9: the lower edge can be drawn, the
        // upper cannot.
        dy = halfHeight >= 1 ? int64_t(crt::rand()) % (2 * int64_t(halfHeight)) - halfHeight : 0;
    }
    *outX = OffsetPoint(x, (cosine * dx + sine * dy) / 1024);
    *outY = OffsetPoint(y, (cosine * dy - sine * dx) / 1024);
    return ok;
}

// --- breeders ---

void MobBreeder::mb_SetGroup(MobBreederGroup* g) {
    // Leaves the breeder due, with no delay of its own. Prepare and l_Free use this to tie a blank
    // slot to its group.
    group = g;
    waiting = 1;
    nextRegen = 0;
}

// Fills a breeder from a table row. left is the number of rounds it may still place: mb_Routine
// counts down positive values and retires the breeder at 0, so -1 goes on without end and 1 gives
// a single round.
bool MobBreeder::mb_Set(MobBreederGroup* g, uint16_t id, const int32_t v[RegenValue::Count], int32_t left) {
    group = g;
    mobId = id;
    level = -1;
    std::memcpy(values, v, sizeof values);
    waiting = 1;
    // The table counts in seconds and the server clock in tenths, so a first delay of 5 becomes
    // tick 50.
    nextRegen = uint32_t(values[RegenValue::FirstDelay]) * 10;
    // Only the starting delay: mb_NextDelay moves it after each round, while the row's own value
    // stays in values.
    currentDelay = uint32_t(values[RegenValue::Time]);
    remaining = left;
    return true;
}

// Setting all values alike also makes the minimum and maximum delay equal, which pins the delay.
// With 30 seconds a step can bring it to 60, but the clamp in mb_NextDelay returns it to 30.
void MobBreeder::mb_Setregentime(int32_t seconds) {
    for (int32_t& v : values) v = seconds;
    currentDelay = uint32_t(seconds);
}

// Appends this breeder at the tail of the leader's chain. It must not be in a chain yet, because
// its own links are overwritten without being unhooked; the group's alloc methods clear them for
// that reason. A null leader or the breeder itself changes nothing.
void MobBreeder::mb_SetLeader(MobBreeder* leaderBreeder) {
    if (leaderBreeder == nullptr || leaderBreeder == this) return;
    MobBreeder* last = leaderBreeder;
    // The chain holds at most the group's breeders; a longer walk is a loop.
    for (int guard = 0; last->next != nullptr && guard < MobBreederGroup::kMaxBreeders; ++guard) last = last->next;
    last->next = this;
    previous = last;
}

// Walks back to the first breeder of the chain. A breeder outside a family has no previous one and
// is its own head.
MobBreeder* MobBreeder::mb_Head() {
    MobBreeder* head = this;
    for (int guard = 0; head->previous != nullptr && guard < MobBreederGroup::kMaxBreeders; ++guard)
        head = head->previous;
    return head;
}

// The handle alone proves little, because its object may since have been given to another monster.
// The monster's spawn state must also point back at this breeder; otherwise the breeder counts as
// having none.
OrvelObjectClass::OrvelMob* MobBreeder::mb_Mob() const {
    if (mob == kNoObject) return nullptr;
    OrvelObjectClass::OrvelMob* m = CastToOrvelMob(g_OrvelObjectManager.som_GetObject(mob));
    if (m == nullptr) return nullptr;
    mob::MobSpawnState* st = mob::MobSpawnState::Of(*m);
    return st != nullptr && st->breeder == this ? m : nullptr;
}

// Moves the delay by one step according to how long the last monster lived. A life from Bound2 up
// to Bound3 leaves it as it was. With current 300, lived 40, Bound1 60 and Step1 -30 the result is
// 270, if the limits allow it.
uint32_t MobBreeder::mb_NextDelay(const int32_t v[RegenValue::Count], uint32_t current, uint32_t lived) {
    using namespace RegenValue;
    // Bound4 is tested before Bound3 below because a life beyond Bound4 is normally beyond Bound3
    // too, and would otherwise take the smaller case.
    const int32_t l = int32_t(lived);
    int32_t step = 0;
    if (l < v[Bound1])
        step = v[Step1];
    else if (l < v[Bound2])
        step = v[Step2];
    else if (l > v[Bound4])
        step = v[Step4];
    else if (l > v[Bound3])
        step = v[Step3];
    int64_t delay = int64_t(int32_t(current)) + step;
    if (delay > v[MaxDelay]) delay = v[MaxDelay];
    // Applied last, so the minimum wins should a row hold a minimum above its maximum.
    if (delay < v[MinDelay]) delay = v[MinDelay];
    return uint32_t(int32_t(delay));
}

// Places one monster and returns its handle, or kNoObject. The object is taken from the pool
// first, so each later failure has to give it back before returning. The caller stores the handle
// in mob; this method does not.
ObjectHandle MobBreeder::mb_regen(MobBreeder* head) {
    FUNCTION_TRACE("MobRegenClass::MobBreeder::mb_regen");
    if (group == nullptr) return kNoObject;
    ObjectHandle handle = kNoObject;
    const uint8_t kind = source != nullptr ? ObjectKind::Bandit : ObjectKind::Mob;
    OrvelObjectClass::OrvelObject* object = g_OrvelObjectManager.som_AllocObject(&handle, kind);
    if (object == nullptr) {
        g_Assert.ac_AssertFail("MobBreeder::mb_regen : Too many mob", 0);
        return kNoObject;
    }
    int32_t x = 0, y = 0, direction = 0;
    OrvelObjectClass::OrvelMob* headMob = nullptr;
    if (head == nullptr || head == this) {
        group->mbg_RegenLoc(&x, &y, &direction);
    } else {
        // A follower appears at the home of the head's monster, not at a point of its own. The
        // head's mob must therefore be set already, which mb_Routine ensures by starting its loop
        // with the head; without a living head monster the follower is not placed.
        headMob = head->mb_Mob();
        if (headMob == nullptr) {
            g_OrvelObjectManager.som_FreeObject(handle, 0, 36);
            return kNoObject;
        }
        x = headMob->sm_HomeLocation().x;
        y = headMob->sm_HomeLocation().y;
    }
    // The heading is a multiple of 5 degrees: a draw of 18 gives 90.
    direction = g_RandomTable.rt_TableRandom(72) * 5;
    // A roaming group's monsters start on its path's first point.
    if (group->roamingPath != nullptr && group->roamingPath->mrp_Count() > 0) {
        x = group->roamingPath->mrp_Point(0).x;
        y = group->roamingPath->mrp_Point(0).y;
    }
    // Checked after the roaming path has had its say, so a bad path point is caught as well as a
    // bad area.
    if (uint32_t(x) >= kInvalidCoordinate || uint32_t(y) >= kInvalidCoordinate) {
        g_Assert.ac_AssertFail("MobRegenClass::MobBreeder::mb_regen : Invalid locate", x, y);
        g_Assert.ac_AssertFail("MobRegenClass::MobBreeder::mb_regen : GroupName", Text(group->name, 20).c_str());
        g_OrvelObjectManager.som_FreeObject(handle, 0, 36);
        return kNoObject;
    }
    // The group's map name may fill all 12 bytes without a terminator, so a copy with a thirteenth
    // zero byte is handed on.
    char map[13] = {};
    std::memcpy(map, group->mapName, 12);
    mob::RegenPlace place;
    place.mapName = map;
    place.x = x, place.y = y;
    place.degrees = direction;
    place.handle = handle;
    place.mobId = mobId;
    place.source = source;
    place.leader = headMob;
    // This is the back pointer that mb_Mob later checks.
    place.breeder = this;
    place.level = level;
    place.flag = 1;
    // Zero means placed. Any other result may have left the object on a map, hence the unmarking
    // before it is freed.
    if (mob::ObjectOps::Of(*object).so_mob_Regenerate(*object, place) != 0) {
        // Off whatever map the placing reached, then back to the pool.
        if (object->so_IsMarked()) object->so_Unmark(0, false, 3);
        g_OrvelObjectManager.som_FreeObject(handle, 0, 37);
        return kNoObject;
    }
    // Path and life time are given after the placing succeeded, so a failed attempt has nothing
    // further to undo.
    if (auto* placed = CastToOrvelMob(object)) MobRoaming::so_mob_RoamingPathSet(*placed, group->roamingPath);
    if (const MobDataBox::MobEntry* e = g_MobDataBox[mobId]) mob::sm_SetLifeTime(*object, e->lifeTime);
    return handle;
}

// Fills a breeder for a direct request rather than a table row. False means the monster index is
// unknown; that is found before any chain or family record is touched, so the caller has just the
// breeder to free.
bool MobBreeder::mb_MobBreed(MobBreederGroup* g, uint16_t id, int32_t unused5, int32_t unused6, int32_t regenSeconds,
                             int32_t regenerations, MobBreeder* leaderBreeder, OrvelObjectClass::OrvelObject* from,
                             int32_t lvl) {
    (void)unused5, (void)unused6;
    level = lvl;
    group = g;
    mobId = id;
    if (g_MobDataBox[id] == nullptr) {
        g_Assert.ac_AssertFail("MobBreeder::mb_MobBreed : Invalid mob index", id);
        return false;
    }
    // Inserting behind the leader reverses the followers: after leader A, adding B and then C
    // gives A, C, B. Both neighbours' links must be set, because mb_Head walks back and mb_Routine
    // walks forward.
    if (leaderBreeder != nullptr && leaderBreeder != this) {
        // Right after the leader: the family places its members newest first.
        next = leaderBreeder->next;
        if (next != nullptr) next->previous = this;
        leaderBreeder->next = this;
        previous = leaderBreeder;
        g_FamilyMobManager.fmm_Regist(leaderBreeder, id, 3);
    }
    mb_Setregentime(regenSeconds);
    mob = kNoObject;
    remaining = regenerations;
    waiting = 1;
    nextRegen = uint32_t(regenSeconds) * 10;
    source = from;
    return true;
}

// One step of a breeder, in a fixed order: retire when no rounds are left, notice a lost monster,
// then, for a head or a lone breeder, start the wait or place the next round. Followers take part
// in the first two parts and leave the timing to their head.
bool MobBreeder::mb_Routine() {
    // 1.
    if (remaining == 0) {
        // The slot is kept until its last monster is gone. l_Free wipes this very object, so
        // nothing may read the breeder's fields afterwards; the method returns at once.
        if (mb_Mob() == nullptr && group != nullptr) group->l_Free(group->mbg_HandleOf(this));
        return true;
    }
    // 2.
    {
        FUNCTION_TRACE("MobRegenClass::MobBreeder::mb_Routine - FAMILYANIHILATED");
        // A stored handle without a matching monster means it was lost since the last step.
        // Clearing the handle makes the loss count once towards the family, not at each step.
        if (mob != kNoObject && mb_Mob() == nullptr) {
            mob = kNoObject;
            MobBreeder* head = mb_Head();
            if (g_FamilyMobManager.fmm_Dead(head, mobId)) {
                // When fmm_Dead reports the family finished, the members still alive are killed
                // too, each named as its own killer with its remaining hit points. Those already
                // dead are passed over.
                for (MobBreeder* b = head; b != nullptr; b = b->next) {
                    OrvelObjectClass::OrvelMob* m = b->mb_Mob();
                    if (m == nullptr || m->so_GetMode() == 3 || m->so_IsDead()) continue;
                    combat::ObjectOps::Of(*m).so_KilledBy(*m, m, m->so_GetHP(), 1000, 1);
                }
            }
        }
    }
    // 3.
    if (previous != nullptr || !enabled) return true;
    const uint32_t now = ServerTick::Now();
    // 4.
    if (!waiting) {
        // The whole chain must be empty before the wait begins; one living follower holds back the
        // round for all.
        for (MobBreeder* b = this; b != nullptr; b = b->next)
            if (b->mb_Mob() != nullptr) return true;
        // The ticks are tenths of a second, so 4500 ticks give 450 seconds. For a family it is the
        // head's own monster that is measured.
        const uint32_t lived = (diedTick - spawnedTick) / 10;
        currentDelay = mb_NextDelay(values, currentDelay, lived);
        waiting = 1;
        nextRegen = now + currentDelay * 10;
        return true;
    }
    // 5.
    if (int32_t(now - nextRegen) > 0) {
        // The family's record is reset before the first member is placed, so losses of the
        // previous round do not count against the new one.
        g_FamilyMobManager.fmm_Initialize(this);
        for (MobBreeder* b = this; b != nullptr; b = b->next) {
            // waiting is cleared and a round is used up even if mb_regen fails. The breeder then
            // holds kNoObject, and if rounds are left and nobody in the chain lives, the next step
            // starts a fresh wait: a failure is retried after the delay, not at once.
            b->waiting = 0;
            b->mob = b->mb_regen(this);
            if (b->remaining > 0) --b->remaining;
        }
    }
    return true;
}

void MobBreeder::mb_View(char* out, size_t size) const {
    // Looks up the handle alone, without mb_Mob's check of the back pointer, so "Act" says that
    // the handle names an object, not that it is this breeder's monster.
    const bool active = g_OrvelObjectManager.som_GetObject(mob) != nullptr;
    snprintf(out, size, "  Mob[%d] RgNum[%d] Hnd[%d[%s]] NxtRg[%d/%d[%d]]", int(mobId), int(remaining), int(mob),
             active ? "Act" : "No", int(waiting), int(nextRegen), int(ServerTick::Now()));
}

// --- groups ---

MobBreederGroup::MobBreederGroup() : List<MobBreeder>(0) {}

// The breeders are allocated at first use, so unused groups in the pool cost little. The list
// starts with size 0 and is sized and bound here, which is why both alloc methods and
// mbg_NewBreeder call this first. Later calls do nothing.
void MobBreederGroup::Prepare() {
    if (breeders_) return;
    breeders_.reset(new MobBreeder[kMaxBreeders]);
    l_Init(kMaxBreeders);
    l_BindElements(breeders_.get());
    for (uint16_t i = 0; i < kMaxBreeders; ++i) breeders_[i].mb_SetGroup(this);
}

MobBreeder* MobBreederGroup::l_AllocA(ListHandle hnd) {
    Prepare();
    MobBreeder* b = List<MobBreeder>::l_AllocA(hnd);
    if (b == nullptr) {
        g_Assert.ac_AssertFail("MobRegenClass::MobBreederGroup::l_AllocA", 0);
        return nullptr;
    }
    // mb_SetLeader walks and extends these links, so a slot must start without any.
    b->previous = b->next = nullptr;
    return b;
}

MobBreeder* MobBreederGroup::l_AllocZ(ListHandle hnd) {
    Prepare();
    MobBreeder* b = List<MobBreeder>::l_AllocZ(hnd);
    if (b == nullptr) {
        g_Assert.ac_AssertFail("MobRegenClass::MobBreederGroup::l_AllocZ", 0);
        return nullptr;
    }
    b->previous = b->next = nullptr;
    return b;
}

// Takes a breeder out of chain, family and list, in that order. The neighbours are joined first,
// while its links are still known; if it led the group, the next in the chain takes over, or none.
bool MobBreederGroup::l_Free(ListHandle hnd) {
    MobBreeder* b = l_GetUsed(hnd);
    if (b == nullptr) {
        g_Assert.ac_AssertFail("MobRegenClass::MobBreederGroup::l_Free", 0);
        return false;
    }
    // Out of its chain, so the rest of the family stays linked.
    if (b->previous) b->previous->next = b->next;
    if (b->next) b->next->previous = b->previous;
    if (leader == b) leader = b->next;
    b->previous = b->next = nullptr;
    g_FamilyMobManager.fmm_Remove(b);
    *b = MobBreeder();
    // The wipe also took the pointer to the group, which mb_regen needs, so it is put back before
    // the slot returns to the list.
    b->mb_SetGroup(this);
    return List<MobBreeder>::l_Free(hnd);
}

MobBreeder* MobBreederGroup::mbg_NewBreeder() {
    Prepare();
    ListHandle got = kListHandleNone;
    // Full is tested after Prepare, since the list has no room at all before it. A full group
    // gives null and the callers report it.
    return l_IsFull() ? nullptr : AllocNode(&got);
}

// A breeder's handle is its index in the array, so the third breeder has handle 2. A pointer from
// outside this group's array gives kListHandleNone.
ListHandle MobBreederGroup::mbg_HandleOf(const MobBreeder* breeder) const {
    if (!breeders_ || breeder < breeders_.get() || breeder >= breeders_.get() + kMaxBreeders) return kListHandleNone;
    return ListHandle(breeder - breeders_.get());
}

// The height decides the shape. If it is not 0 the area is a rectangle, with w and h as half sizes
// and t as its angle in degrees; if it is 0 the area is a circle and t is its radius. The fields
// of the other shape stay 0.
void MobBreederGroup::mbg_Set(const char* groupName, const char* map, char family, int32_t cx, int32_t cy, int32_t w,
                              int32_t h, int32_t t) {
    // Cleared before copying, so a shorter name is padded with zeros; mh_FindBreederGroup compares
    // the full width and relies on that.
    std::memset(name, 0, sizeof name);
    if (groupName) std::memcpy(name, groupName, strnlen(groupName, sizeof name));
    std::memset(mapName, 0, sizeof mapName);
    if (map) std::memcpy(mapName, map, strnlen(map, sizeof mapName));
    familyFlag = family;
    leader = nullptr;
    x = cx, y = cy, width = w, height = h, third = t;
    halfWidth = halfHeight = cosine = sine = radius = radiusSquare = 0;
    if (height != 0) {
        halfWidth = width;
        halfHeight = height;
        cosine = Truncate(std::cos(third * 0.01745329) * 1024);
        sine = Truncate(std::sin(third * 0.01745329) * 1024);
    } else {
        radius = third;
        radiusSquare = int32_t(int64_t(third) * third);
    }
}

// The area for direct requests: a circle of radius 50 round the given point. Height 0 is what
// makes mbg_RegenLoc treat it as a circle.
void MobBreederGroup::mbg_SetRegenLoc(int32_t cx, int32_t cy) {
    x = cx, y = cy;
    width = height = 0;
    third = radius = 50;
    radiusSquare = 2500;
    halfWidth = halfHeight = cosine = sine = 0;
}

// Returns true even for a rectangle without width: that is reported, and the centre is used as the
// point. outDirection may be null.
bool MobBreederGroup::mbg_RegenLoc(int32_t* outX, int32_t* outY, int32_t* outDirection) {
    if (height != 0) {
        RegenRectangle r;
        r.x = x, r.y = y, r.halfWidth = halfWidth, r.halfHeight = halfHeight, r.cosine = cosine, r.sine = sine;
        if (!r.rr_RandomPoint(outX, outY))
            g_Assert.ac_AssertFail("MobRegenClass::MobBreederGroup::mbg_RegenLoc : Width Zero", Text(name, 20).c_str());
    } else {
        RegenCircle c;
        c.rc_Set(x, y, radius);
        c.rc_RandomPoint(outX, outY);
    }
    if (outDirection) *outDirection = direction;
    return true;
}

// Offered one table row by the load's walk over the groups. True means "not mine, ask the next
// group", false means "taken, stop". False also covers running out of breeders, which g_StoreStop
// tells apart.
bool MobBreederGroup::mbg_StoreData(const uint8_t* row) {
    // 1.
    if (!SameName(reinterpret_cast<const char*>(row), name, 20) || g_StoreMap == nullptr ||
        !SameName(g_StoreMap, mapName, 12))
        return true;
    // 2.
    int32_t v[RegenValue::Count];
    // The values follow the name (20 bytes), the monster name (33), the count and the threshold,
    // four bytes each from offset 55: value 2 is at 63.
    for (int i = 0; i < RegenValue::Count; ++i) v[i] = Get32(row, 55 + 4 * i);
    std::memcpy(values, v, sizeof values);
    // The unsigned comparison also catches negative times. The row then counts as not taken, so
    // unless another group accepts it the load ends with a stop text.
    if (uint32_t(v[RegenValue::Time]) >= MobBreeder::kMaxRegenTime) {
        char value[16];
        snprintf(value, sizeof value, "%u", uint32_t(v[RegenValue::Time]));
        g_Assert.ac_AssertFail("MobRegenClass::MobBreederGroup::mbg_StoreData : Minus regen time", value);
        g_Assert.ac_AssertFail("MobRegenClass::MobBreederGroup::mbg_StoreData : Minus regen time",
                               Text(name, 20).c_str());
        return true;
    }
    // 3.
    const uint8_t count = row[53];
    const uint16_t threshold = row[54];
    char mobName[34] = {};
    std::memcpy(mobName, row + 20, 33);
    for (int n = 0; n < count; ++n) {
        MobBreeder* b = mbg_NewBreeder();
        if (b == nullptr) {
            g_Assert.ac_AssertFail("MobBreederGroup::mbg_StoreData : Too many mob in regengroup", 0);
            g_StoreStop = "MobBreederGroup::mbg_StoreData : Too many mob in regengroup";
            return false;
        }
        uint16_t id = g_MobDataBox.mdb_IndexFromName(mobName);
        // The id must name a row of the monster table, whatever the name trie holds.
        if (id == MobDataBox::kNoMob || g_MobDataBox[id] == nullptr) {
            g_Assert.ac_AssertFail("MobBreederGroup::mbg_StoreData : Wrong mob name", mobName);
            // An unknown name is reported and the breeder gets monster 1, so the row still fills
            // its count.
            id = 1;
        }
        // The first breeder of a family group becomes leader and later ones join its chain. A
        // second row for the same group extends that chain, as the leader is kept between rows.
        if (mbg_IsFamily()) {
            if (leader == nullptr)
                leader = b;
            else
                b->mb_SetLeader(leader);
            g_FamilyMobManager.fmm_Regist(leader, id, threshold);
        }
        b->mb_Set(this, id, v, -1);
    }
    // 4.
    return false;
}

bool MobBreederGroup::mbg_RegenEnable(uint8_t on) {
    MobBreedRegenEnable visitor(on);
    l_Iterate(visitor);
    return true;
}

void MobBreederGroup::mbg_RegenAll() {
    l_ForEach([](MobBreeder* b, List<MobBreeder>*, ListHandle) {
        b->mb_regen(b);
        return true;
    });
}

// A group without breeders is returned to the pool here, so whatever fills a group must do so
// before its next step.
bool MobBreederGroup::mbg_Routine() {
    if (l_Count() == 0) {
        g_MobHatchery.mh_FreeGroup(this);
        return true;
    }
    l_ForEach([](MobBreeder* b, List<MobBreeder>*, ListHandle) { return b->mb_Routine(), true; });
    return true;
}

// Fills a group created by a script. Unlike mbg_StoreData it gives each breeder a single round, so
// the group empties itself once those monsters are gone.
void MobBreederGroup::mbg_ScriptDataStore(const uint8_t* row, const char* ownerName) {
    // 1.
    for (int i = 0; i < RegenValue::Count; ++i) values[i] = Get32(row, 55 + 4 * i);
    std::memset(owner, 0, sizeof owner);
    if (ownerName) std::memcpy(owner, ownerName, strnlen(ownerName, sizeof owner));
    // 2.
    char mobName[34] = {};
    std::memcpy(mobName, row + 20, 33);
    const uint16_t id = g_MobDataBox.mdb_IndexFromName(mobName);
    if (id == MobDataBox::kNoMob || g_MobDataBox[id] == nullptr) {
        // The empty group is freed by the next walk.
        g_Assert.ac_AssertFail("MobBreeder::mbg_ScriptDataStore : Invalid mob name", mobName);
        return;
    }
    // 3. No family record: such a family never annihilates.
    for (int n = 0; n < row[53]; ++n) {
        MobBreeder* b = mbg_NewBreeder();
        if (b == nullptr) {
            g_Assert.ac_AssertFail("MobRegenClass::MobBreederGroup::mbg_ScriptDataStore : Too many mob in regengroup", 0);
            return;
        }
        b->mb_Set(this, id, values, 1);
        if (mbg_IsFamily()) {
            if (leader == nullptr)
                leader = b;
            else
                b->mb_SetLeader(leader);
        }
    }
}

// Fills the group for a direct request. False can mean that nothing was made or that the count was
// cut to the room left, so a caller cannot take it to mean no monsters will come.
bool MobBreederGroup::mbg_MobBreed(const MobBreedArgs& a) {
    // 1.
    familyFlag = char(a.family & 0xFF);
    std::memset(mapName, 0, sizeof mapName);
    if (a.mapName) std::memcpy(mapName, a.mapName, strnlen(a.mapName, sizeof mapName));
    mbg_SetRegenLoc(a.x, a.y);
    direction = a.direction;
    std::memset(owner, 0, sizeof owner);
    if (a.owner) std::memcpy(owner, a.owner, strnlen(a.owner, sizeof owner));
    // 2.
    int64_t count = a.count;
    if (count < 1) {
        g_Assert.ac_AssertFail("MobRegenClass::MobBreederGroup::mbg_MobBreed : Minus mobnum", a.count);
        // A count of -3 is reported and treated as 3, and 0 leaves an empty group for the next
        // walk to free. In 64 bits even the lowest 32-bit value can be negated.
        count = -count;
    }
    Prepare();
    bool all = true;
    const int64_t room = int64_t(kMaxBreeders) - l_Count();
    if (count > room) {
        // Cut to what the group holds, rather than failing half-way.
        g_Assert.ac_AssertFail("MobRegenClass::MobBreederGroup::mbg_MobBreed : Too many mob", int32_t(count));
        count = room;
        all = false;
    }
    // 3.
    MobBreeder* first = nullptr;
    for (int64_t n = 0; n < count; ++n) {
        MobBreeder* b = mbg_NewBreeder();
        if (b == nullptr) return false;
        // Null for the first breeder, which thereby becomes the head; the ones after it are linked
        // behind it.
        MobBreeder* head = familyFlag != 0 ? first : nullptr;
        if (!b->mb_MobBreed(this, a.mobId, a.unused5, int32_t(count), a.regenSeconds, a.regenerations, head, a.source,
                            a.level)) {
            l_Free(mbg_HandleOf(b));
            return false;
        }
        if (first == nullptr) first = b;
    }
    if (familyFlag != 0) leader = first;
    // 4.
    return all;
}

// Marks a fresh group with the default owner, which the script and direct routes overwrite, and
// records its list handle in it.
MobBreederGroup* MobRegenGroupList::l_AllocA(ListHandle hnd) {
    MobBreederGroup* g = List<MobBreederGroup>::l_AllocA(hnd);
    if (g) {
        std::memset(g->owner, 0, sizeof g->owner);
        std::memcpy(g->owner, "Def", 3);
        g->handle = hnd;
    }
    return g;
}

MobBreederGroup* MobRegenGroupList::l_AllocZ(ListHandle hnd) {
    MobBreederGroup* g = List<MobBreederGroup>::l_AllocZ(hnd);
    if (g) {
        std::memset(g->owner, 0, sizeof g->owner);
        std::memcpy(g->owner, "Def", 3);
        g->handle = hnd;
    }
    return g;
}

} // namespace MobRegenClass

using MobRegenClass::MobBreeder;
using MobRegenClass::MobBreederGroup;

MobHatchery::MobHatchery() = default;
MobHatchery::~MobHatchery() = default;

// Runs at first use; list_ doubles as the sign that it has run. The pool must exist before the
// list is bound to it.
void MobHatchery::Build() {
    if (list_) return;
    pool_.reset(new MobBreederGroup[kMaxGroups]);
    list_ = std::make_unique<MobRegenClass::MobRegenGroupList>(uint16_t(kMaxGroups));
    list_->l_BindElements(pool_.get());
}

MobRegenClass::MobRegenGroupList& MobHatchery::mh_Groups() {
    Build();
    return *list_;
}

MobBreederGroup* MobHatchery::mh_NewGroup() {
    Build();
    ListHandle h = kListHandleNone;
    return list_->AllocNode(&h);
}

// Makes a group from two raw rows, one for the monsters and one for the area. Row lengths are not
// checked here, so the caller must pass full rows: the group row is read up to byte 40.
void MobHatchery::mh_ScriptBreed(const char* mapName, const uint8_t* regenRow, const uint8_t* groupRow,
                                 const char* owner) {
    FUNCTION_TRACE("MobHatchery::mh_ScriptBreed");
    if (regenRow == nullptr || groupRow == nullptr) return;
    // 1.
    MobBreederGroup* g = mh_NewGroup();
    if (g == nullptr) {
        g_Assert.ac_AssertFail("MobHatchery::mh_ScriptBreed : Too many MobRegenGroup", 0);
        return;
    }
    // 2. The group is named by the regeneration row's group index.
    char name[21] = {};
    std::memcpy(name, regenRow, 20);
    g->mbg_Set(name, mapName, char(groupRow[20]), Get32(groupRow, 21), Get32(groupRow, 25), Get32(groupRow, 29),
               Get32(groupRow, 33), Get32(groupRow, 37));
    // 3. Only a path already loaded under that name.
    g->roamingPath = MobRoaming::g_MobRoamingSet.mrs_Get(name);
    // 4.
    g->mbg_ScriptDataStore(regenRow, owner);
}

bool MobHatchery::mh_MobBreed(const MobRegenClass::MobBreedArgs& args) {
    FUNCTION_TRACE("MobHatchery::mh_MobBreed");
    // An unknown kind takes no group at all.
    if (g_MobDataBox[args.mobId] == nullptr) {
        g_Assert.ac_AssertFail("MobBreeder::mb_MobBreed : Invalid mob index", args.mobId);
        return false;
    }
    MobBreederGroup* g = mh_NewGroup();
    if (g == nullptr) return false;
    // A reused slot starts clean: no path or leader of the group it last held.
    g->roamingPath = nullptr;
    g->leader = nullptr;
    return g->mbg_MobBreed(args);
}

void MobHatchery::mh_FreeGroup(MobBreederGroup* group) {
    if (group == nullptr || !list_) return;
    // Breeders go first: each takes its family record with it.
    for (ListHandle h = 0; h < MobBreederGroup::kMaxBreeders; ++h)
        if (group->l_GetUsed(h)) group->l_Free(h);
    group->leader = nullptr;
    group->roamingPath = nullptr;
    std::memset(group->name, 0, sizeof group->name);
    std::memset(group->mapName, 0, sizeof group->mapName);
    // The group's handle is its index in the pool. It is released last, once breeders, leader,
    // path and names are cleared, so a reused slot carries none of them over.
    const ListHandle h = ListHandle(group - pool_.get());
    if (h < kMaxGroups) list_->l_Free(h);
}

void MobHatchery::mh_Clear() {
    if (!list_) return;
    for (ListHandle h = 0; h < kMaxGroups; ++h)
        if (MobBreederGroup* g = list_->l_GetUsed(h)) mh_FreeGroup(g);
}

void MobHatchery::mh_FreeGroupsOfMap(const char* mapName) {
    if (!list_ || mapName == nullptr) return;
    for (ListHandle h = 0; h < kMaxGroups; ++h) {
        MobBreederGroup* g = list_->l_GetUsed(h);
        if (g && SameName(g->mapName, mapName, 12)) mh_FreeGroup(g);
    }
}

void MobHatchery::mh_Load(const char* worldName, const char* mapName) {
    if (const char* stop = mh_TryLoad(worldName, mapName)) g_Assert.ac_AssertExit(stop);
}

// Looks in the world's own folder first and then in the common one. A map with neither file has no
// breeding, which is no error: null means success, any other result is the stop text.
const char* MobHatchery::mh_TryLoad(const char* worldName, const char* mapName) {
    FUNCTION_TRACE("MobHatchery::mh_Load");
    OrvelScript doc;
    char path[256];
    snprintf(path, sizeof path, "../9Data/Orvel/World/%s/MobRegen/%s.txt", worldName ? worldName : "",
             mapName ? mapName : "");
    if (!doc.ss_ReadFile(path)) {
        doc.ss_Clear();
        snprintf(path, sizeof path, "../9Data/Orvel/MobRegen/%s.txt", mapName ? mapName : "");
        if (!doc.ss_ReadFile(path)) return nullptr;
    }
    return mh_TryLoadDocument(doc, worldName, mapName);
}

// Works in two passes: groups first, then the monster rows, which find their group by name and
// map. A stop text leaves the groups made so far in place.
const char* MobHatchery::mh_TryLoadDocument(OrvelScript& doc, const char* worldName, const char* mapName) {
    Build();
    // A map loaded again replaces its groups (its monsters stay until they die).
    mh_FreeGroupsOfMap(mapName);
    const ORTable* groups = doc.ss_FindTable("MobRegenGroup");
    const ORTable* rows = doc.ss_FindTable("MobRegen");
    if (groups && groups->recordSize < kGroupRowSize) return "MobHatchery::mh_Load : Invalid MobRegenGroup";
    if (rows && rows->recordSize < kRegenRowSize) return "MobHatchery::mh_Load : Invalid MobRegen";
    for (size_t n = 0; groups && n < groups->records.size(); ++n) {
        const uint8_t* row = groups->records[n].data.get();
        const uint32_t gx = uint32_t(Get32(row, 21)), gy = uint32_t(Get32(row, 25));
        // The bad group is skipped, but rows that name it will then find no group, and that ends
        // the load below.
        if (gx >= kInvalidCoordinate || gy >= kInvalidCoordinate) {
            g_Assert.ac_AssertFail("MobHatchery::mh_Load : Invalid LoginLoc", int(gx), int(gy));
            continue;
        }
        MobBreederGroup* g = mh_NewGroup();
        if (g == nullptr) {
            g_Assert.ac_AssertFail("MobHatchery::mh_Load : Too many MobRegenGroup", 0);
            return "MobHatchery::mh_Load : Too many MobRegenGroup";
        }
        char name[21] = {};
        std::memcpy(name, row, 20);
        g->mbg_Set(name, mapName, char(row[20]), int32_t(gx), int32_t(gy), Get32(row, 29), Get32(row, 33),
                   Get32(row, 37));
        g->roamingPath = MobRoaming::g_MobRoamingSet.mrs_Load(worldName ? worldName : "", name);
    }
    for (size_t n = 0; rows && n < rows->records.size(); ++n) {
        // mbg_StoreData reads these shared variables, so two loads must not overlap. The stop text
        // is cleared for each row, otherwise an earlier one would be taken for this row's.
        g_StoreMap = mapName;
        g_StoreRow = rows->records[n].data.get();
        g_StoreStop = nullptr;
        bool taken = false;
        list_->l_ForEach([&](MobBreederGroup* g, List<MobBreederGroup>*, ListHandle) {
            if (!g->mbg_StoreData(g_StoreRow)) {
                taken = true;
                return false;
            }
            return true;
        });
        g_StoreMap = nullptr;
        // Tested before taken, since a group that ran out of breeders also reports the row as
        // taken.
        if (g_StoreStop) return g_StoreStop;
        if (!taken) {
            g_Assert.ac_AssertFail("MobHatchery::mh_Load : RegenMob without RegenGroup in", mapName);
            char group[21] = {};
            std::memcpy(group, g_StoreRow, 20);
            g_Assert.ac_AssertFail("MobHatchery::mh_Load : RegenGroup is", group);
            return "MobHatchery::mh_Load : RegenMob without RegenGroup in";
        }
    }
    return nullptr;
}

// One pass over the groups in use. Due times are checked only here, so how often this is called
// sets how promptly monsters return.
void MobHatchery::mh_RegenStep() {
    if (!list_) return;
    list_->l_ForEach([](MobBreederGroup* g, List<MobBreederGroup>*, ListHandle) { return g->mbg_Routine(); });
}

MobBreederGroup* MobHatchery::mh_FindBreederGroup(const char* mapName, const char* groupName) {
    if (!list_ || mapName == nullptr || groupName == nullptr) return nullptr;
    // Copied into zeroed buffers of the stored width, so the bytes behind a short name match the
    // zero padding of the group's fields.
    char map[12] = {}, name[20] = {};
    std::memcpy(map, mapName, strnlen(mapName, 12));
    std::memcpy(name, groupName, strnlen(groupName, 20));
    MobBreederGroup* found = nullptr;
    list_->l_ForEach([&](MobBreederGroup* g, List<MobBreederGroup>*, ListHandle) {
        if (std::memcmp(g->mapName, map, 12) == 0 && std::memcmp(g->name, name, 20) == 0) {
            found = g;
            return false;
        }
        return true;
    });
    return found;
}

// Shows the groups on the player's map with their breeders, sending each line to the player and to
// the log. Nothing happens if the player is on no map.
void MobHatchery::mh_View(OrvelObjectClass::OrvelObject& player) {
    if (!list_ || player.so_GetFieldMap() == nullptr) return;
    const Name3 map = player.so_GetFieldMap()->fm_Name;
    list_->l_ForEach([&](MobBreederGroup* g, List<MobBreederGroup>*, ListHandle) {
        if (std::memcmp(g->mapName, map.fn_Bytes, 12) != 0) return true;
        const int32_t* v = g->values;
        char line[256];
        snprintf(line, sizeof line, "%s [%d/%d/%d]%d/%d/%d/%d/%d/%d/%d/%d/%d %s", Text(g->name, 20).c_str(), v[0],
                 v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], Text(g->mapName, 12).c_str());
        player.so_ply_Notice(line);
        Logs::MobHatcheryLog << line << TextLog::endl;
        g->l_ForEach([&](MobBreeder* b, List<MobBreeder>*, ListHandle) {
            b->mb_View(line, sizeof line);
            player.so_ply_Notice(line);
            Logs::MobHatcheryLog << line << TextLog::endl;
            return true;
        });
        return true;
    });
}
