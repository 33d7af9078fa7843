/*
 * Chooses whom a monster attacks. The bout kind takes the heaviest entry of the aggro list; the
 * aggressive kinds look there first and, while the monster stands at its spawn place, scan the map
 * for a new target. The result stays in current_, which points at an aggro entry, at the
 * selector's own_ record filled by a scan, or at the shared empty record, so current_ must leave
 * an entry before that entry is freed. Entries keep pointer, handle and serial, and Alive checks
 * these before the stored object is used. mts_Initialize has to run first, as it sets the list and
 * the sight.
 */
#include "mob/MobTargetSelector.h"

#include <cstdio>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelRadian.h"
#include "foundation/ServerTick.h"
#include "mob/MobBrain.h"
#include "mob/MobPlayerState.h"
#include "mob/MobService.h"
#include "mob/MobSpawn.h"
#include "player/PlayerService.h"
#include "world/MobRowColumns.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/SubLayerInteract.h"

namespace mob {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;

namespace {

// MobInfoServer columns of the selectors.
constexpr size_t kSelectorEnemyDetect = 45;  // 32-bit
constexpr size_t kAggroRange = 62;   // 16-bit
// In milliseconds; mts_Routine turns it into ticks.
constexpr size_t kMemoryMs = 64;     // 32-bit

// Null for a missing monster, table entry or server row, so callers must test the answer.
const uint8_t* SelectorServerRow(const OrvelMob* mob) {
    const MobDataBox::MobEntry* e = mob ? mob->sm_GetMobData() : nullptr;
    return e && e->server ? e->server->raw : nullptr;
}

// The entry's object while its handle still names it with the same serial.
OrvelObject* Alive(const MobTargetStruct& e) {
    if (e.object == nullptr) return nullptr;
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(e.handle);
    // The stored pointer may be stale, so it is just compared; what gets dereferenced is the
    // object the manager names now. The serial tells apart a new object that got the same handle
    // and address.
    return o == e.object && o->so_GetSerial() == e.serial ? o : nullptr;
}

// Any one of the four states is enough. Best passes over such an object but keeps its entry and
// points.
bool HiddenFromAll(const OrvelObject& o) {
    using namespace SelectorAbstate;
    return HasAbstate(o, kHideA) || HasAbstate(o, kHideB) || HasAbstate(o, kSkipA) || HasAbstate(o, kSkipB);
}

} // namespace

// One record for the whole program, so its address stays valid for any current_ that points at it.
const MobTargetStruct& NoTargetRecord() {
    static const MobTargetStruct none;
    return none;
}

bool HasAbstate(const OrvelObject& object, uint16_t index) {
    return abstate::ObjectOps::Of(object).so_IsAbstateActive(object, index);
}

// Players answer through their own operations, others from the spawn state; an object without that
// state counts as level 0.
uint8_t LevelOf(OrvelObject& object) {
    if (object.so_ObjectType() == ObjectKind::Player) return player::ObjectOps::Of(object).so_GetLevel(object);
    const MobSpawnState* st = MobSpawnState::Of(object);
    return st != nullptr ? uint8_t(st->level) : 0;
}

// An object without a monster id passes at once; for the others the monster table decides.
bool KillableByMob(const OrvelObject& object) {
    const uint16_t id = object.so_GetMobID();
    return id == MobDataBox::kNoMob || g_MobDataBox.mdb_CanIKill(id, 1);
}

// --- the base ---

bool MobTargetSelector::ali_Work(OrvelObject*, OrvelObject*, uint32_t) { return true; }

MobTargetSelector* MobTargetSelector::mts_Initialize(OrvelMob* owner, MobAggroManager* aggro) {
    owner_ = owner;
    aggro_ = aggro;
    const uint8_t* server = SelectorServerRow(owner);
    // Without a server row the sight is 0, and Scan then returns at once for that range.
    sight_ = server ? DataBoxField::U16(server, MobInfoServerColumn::kSight) : 0;
    current_ = &NoTargetRecord();
    best_ = 0;
    return this;
}

void MobTargetSelector::mts_InitThink() {
    current_ = &NoTargetRecord();
    // best_ is a squared distance, the bound that a scanned object must come under: sight 400
    // gives 160000. The unsigned product holds the largest 16-bit sight, 65535 x 65535 =
    // 4294836225.
    best_ = uint32_t(sight_) * sight_;
}

OrvelObject* MobTargetSelector::mts_CurrentTarget() const { return current_ ? Alive(*current_) : nullptr; }

// Moves the centre about 0.4 of the sight forward along the facing, so the circle reaches further
// ahead than behind. Sight 500 gives 500 x 205 / 512 = 200: the circle covers 700 ahead and 300
// behind. The division by 1024 undoes the fixed-point scale of sine and cosine. The location is
// copied, so the monster itself does not move.
LocationRecord MobTargetSelector::SightCentre() const {
    LocationRecord at = *owner_->so_GetLocation();
    const int32_t ahead = int32_t(uint32_t(sight_) * 205 / 512);
    const int d = owner_->so_GetFacing();
    at.x += ahead * OrvelRadian::sr_Cos(d) / 1024;
    at.y += ahead * OrvelRadian::sr_Sin(d) / 1024;
    return at;
}

namespace {
// Counts the objects a scan hands to the selector.
class CountingVisitor : public AxialListIterator {
public:
    // Keeps references, so the selector and the counter must outlive the visitor; in Scan it is a
    // local used for a single walk.
    CountingVisitor(AxialListIterator& inner, uint32_t& steps) : inner_(inner), steps_(steps) {}
    bool ali_Work(OrvelObject* scanner, OrvelObject* met, uint32_t d) override {
        ++steps_;
        // The selector's answer is passed on unchanged, so counting does not alter the walk.
        return inner_.ali_Work(scanner, met, d);
    }

private:
    AxialListIterator& inner_;
    uint32_t& steps_;
};
} // namespace

// Walks the objects in range and lets ali_Work put its choice into own_. Callers reset current_
// and best_ beforehand, because a scan that finds nothing leaves current_ as it was.
void MobTargetSelector::Scan(const LocationRecord& centre, uint32_t range) {
    scanSteps_ = 0;
    if (owner_ == nullptr || owner_->so_GetFieldMap() == nullptr || range == 0) return;
    // Emptied first, as a record left from the last scan would pass for a new find below.
    own_ = MobTargetStruct{};
    CountingVisitor visitor(*this, scanSteps_);
    owner_->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &centre, range, nullptr, &visitor, false, kNoObject);
    ++g_AICounters().scans;
    g_AICounters().scanSteps += scanSteps_;
    if (own_.object != nullptr) {
        current_ = &own_;
        ++g_AICounters().scansFound;
    }
}

void MobTargetSelector::mt_SelectTarget(OrvelMob* owner) {
    owner_ = owner;
    // Must precede the scan, as it opens best_ to the full sight and drops the old target.
    mts_InitThink();
    Scan(SightCentre(), sight_);
}

// --- the aggro list ---

void MobTargetBout::mt_InitRegen(OrvelMob* owner) {
    owner_ = owner;
    if (aggro_) aggro_->mam_Clear();
}

MobTargetSelector* MobTargetBout::mts_Initialize(OrvelMob* owner, MobAggroManager* aggro) {
    return MobTargetSelector::mts_Initialize(owner, aggro);
}

void MobTargetBout::mts_AggroClear() {
    if (aggro_) aggro_->mam_Clear();
    // current_ may point into the list just cleared.
    current_ = &NoTargetRecord();
}

void MobTargetBout::mts_ViewAggroList(OrvelObject& player) {
    if (aggro_ == nullptr) return;
    int rank = 0;
    for (int i = 0; i < aggro_->mam_Count(); ++i) {
        MobTargetStruct& e = aggro_->mam_At(i);
        OrvelObject* o = Alive(e);
        // Gone objects take no rank; the numbers follow list order, not points.
        if (o == nullptr) continue;
        char name[21] = {};
        // The precision stops reading after 20 bytes, which with the closing zero fills name
        // exactly.
        snprintf(name, sizeof name, "%.20s", o->so_GetName().fn_Bytes);
        char line[96];
        snprintf(line, sizeof line, "%d) %s : %d%c", ++rank, name, int(e.points), '\0');
        player.so_ply_Notice(line);
    }
}

// Moves the target to this entry when its points exceed the current ones by about a tenth, so that
// near equals do not swap the target back and forth. With 1000 current points the bound is 1000 x
// 1126 / 1024 = 1099, so 1100 wins. Without a living target any positive points win. A change also
// resets the owner's thinking.
void MobTargetBout::TargetChange(MobTargetStruct& entry) {
    const int64_t current = current_ ? current_->points : 0;
    const bool none = current_ == nullptr || Alive(*current_) == nullptr;
    if ((none ? 0 : current * 1126 / 1024) < int64_t(entry.points)) {
        current_ = &entry;
        if (owner_) sm_ThinkReset(*owner_);
    }
}

// Adds points to the object's entry, or makes one, and then lets TargetChange compare it with the
// current target. The tick is renewed each time, which restarts the memory time that mts_Routine
// checks.
void MobTargetBout::mts_AppendAggroPoint(OrvelObject* object, int32_t points) {
    if (aggro_ == nullptr || object == nullptr) return;
    const uint32_t now = ServerTick::Now();
    MobTargetStruct* e = aggro_->mam_FindHandle(object->so_OwnHandle());
    if (e != nullptr && e->serial == object->so_GetSerial()) {
        // Summed in 64 bits and capped, so a long fight cannot wrap the points to a negative
        // number.
        e->points = int32_t(int64_t(e->points) + points > INT32_MAX ? INT32_MAX : int64_t(e->points) + points);
        e->tick = now;
    } else if (e != nullptr) {
        // A reused handle: the entry starts over for the new object.
        e->serial = object->so_GetSerial();
        e->object = object;
        e->points = points;
        e->tick = now;
    } else {
        e = aggro_->mam_Take();
        if (e == nullptr) {
            // With no new entry to be had, one that has 0 points is taken over; if there is none,
            // the new points are dropped.
            for (int i = 0; i < aggro_->mam_Count() && e == nullptr; ++i)
                if (aggro_->mam_At(i).points == 0) e = &aggro_->mam_At(i);
            if (e == nullptr) return;
        }
        e->handle = object->so_OwnHandle();
        e->serial = object->so_GetSerial();
        e->points = points;
        e->object = object;
        e->tick = now;
        SpyNet::ReportRing* ring = SpyNet::ReportRingOf(*object);
        e->office = SpyNet::IntelligenceOffice4Mob{};
        // Reading starts at the ring's present write position, not at its beginning; an object
        // without a ring starts at 0.
        e->office.cursor = ring ? ring->write : 0;
    }
    TargetChange(*e);
}

// Takes perMille thousandths off the points: 300 turns 1000 into 700. The rest is at least 1, so
// the entry is not open to takeover as a 0-point one. The current target is dropped even if the
// object has no entry.
void MobTargetBout::mts_DecreaseAggroPoint(OrvelObject* object, int32_t perMille) {
    if (aggro_ == nullptr || object == nullptr) return;
    if (MobTargetStruct* e = aggro_->mam_Find(object->so_OwnHandle(), object->so_GetSerial())) {
        const int64_t loss = int64_t(perMille) * e->points / 1000;
        const int64_t left = int64_t(e->points) - loss;
        e->points = int32_t(left < 1 ? 1 : left);
    }
    current_ = &NoTargetRecord();
    best_ = 0;
}

// Here perMille is the share that remains, not the loss: 300 turns 1000 into 300, and 1500 turns
// it into 1500. There is no lower bound of 1, and the current target stays.
void MobTargetBout::mts_AggroAdjust(OrvelObject* object, int32_t perMille) {
    if (aggro_ == nullptr || object == nullptr) return;
    if (MobTargetStruct* e = aggro_->mam_Find(object->so_OwnHandle(), object->so_GetSerial()))
        e->points = int32_t(int64_t(perMille) * e->points / 1000);
}

int MobTargetBout::mts_StoreAggroList(std::vector<uint16_t>& handles) {
    if (aggro_ != nullptr)
        for (int i = 0; i < aggro_->mam_Count(); ++i)
            if (aggro_->mam_At(i).object != nullptr) handles.push_back(aggro_->mam_At(i).handle);
    // Handles are appended, so the count includes whatever the vector held before.
    return int(handles.size());
}

// Writes the serials of living players, in list order and at most room of them, and returns how
// many were written.
int MobTargetBout::mts_CollectSlayers(uint32_t* out, int room) {
    int n = 0;
    if (aggro_ == nullptr || out == nullptr) return 0;
    for (int i = 0; i < aggro_->mam_Count() && n < room; ++i) {
        const MobTargetStruct& e = aggro_->mam_At(i);
        const OrvelObject* o = Alive(e);
        if (o != nullptr && o->so_ObjectType() == ObjectKind::Player && !o->so_IsDead()) out[n++] = e.serial;
    }
    return n;
}

// Drops entries whose memory time has run out, whose object is gone, or which are beyond the aggro
// range; for those that stay it reads the object's reports.
void MobTargetBout::mts_Routine() {
    if (aggro_ == nullptr || owner_ == nullptr) return;
    const uint8_t* server = SelectorServerRow(owner_);
    uint32_t memory = 0, range = 0;
    if (server == nullptr) {
        g_Assert.ac_AssertFail("MobTarget_EnemyAnalysis::MobTarget_EnemyAnalysis : Null info", 0);
    } else {
        // Whole seconds times 10 ticks: 2500 ms becomes 2 seconds, so 20 ticks.
        memory = DataBoxField::U32(server, kMemoryMs) / 1000 * 10;
        range = DataBoxField::U16(server, kAggroRange);
    }
    const uint32_t now = ServerTick::Now();
    for (int i = 0; i < aggro_->mam_Count();) {
        MobTargetStruct& e = aggro_->mam_At(i);
        OrvelObject* o = Alive(e);
        // The signed difference stays right when the tick counter wraps. An entry of tick 100 with
        // a memory of 50 stays at tick 150 (0) and goes at 151 (-1). The null test must come
        // before the distance.
        const bool stays = int32_t(e.tick + memory - now) >= 0 && o != nullptr &&
                           uint64_t(owner_->so_DistanceSquare(o)) <= uint64_t(range) * range;
        if (!stays) {
            if (current_ == &e) current_ = &NoTargetRecord();
            aggro_->mam_Free(&e);
            // The index does not advance, so the loop relies on mam_Free shortening the list.
            continue;
        }
        if (SpyNet::ReportRing* ring = SpyNet::ReportRingOf(*o)) e.office.io_ReadReport(*owner_, *ring);
        ++i;
    }
}

// Sets freeIt for an entry that is no use any more and otherwise leaves it untouched, so the
// caller must start it at false.
int32_t MobTargetBout::Weight(MobTargetStruct& e, bool* freeIt) {
    OrvelObject* o = Alive(e);
    if (o == nullptr || !KillableByMob(*o) || o->so_IsDead()) {
        *freeIt = true;
        return 0;
    }
    return e.points;
}

// Returns the entry with the greatest weight above 0, or null, and frees on the way those that
// Weight gives up.
MobTargetStruct* MobTargetBout::Best() {
    if (aggro_ == nullptr) return nullptr;
    MobTargetStruct* best = nullptr;
    int32_t bestWeight = 0;
    for (int i = 0; i < aggro_->mam_Count();) {
        MobTargetStruct& e = aggro_->mam_At(i);
        OrvelObject* o = Alive(e);
        // Tested before Weight, so a hidden object is not freed and can be chosen again once it
        // shows itself.
        if (o != nullptr && HiddenFromAll(*o)) {
            ++i;
            continue;
        }
        bool freeIt = false;
        const int32_t w = Weight(e, &freeIt);
        if (freeIt) {
            if (current_ == &e) current_ = &NoTargetRecord();
            aggro_->mam_Free(&e);
            continue;
        }
        // Strictly greater: of the weights 50, 80, 80 the second entry wins, and a weight of 0 is
        // not chosen.
        if (w > bestWeight) best = &e, bestWeight = w;
        ++i;
    }
    return best;
}

// Does not scan: without a usable aggro entry this kind has no target. The margin of TargetChange
// does not apply here.
void MobTargetBout::mt_SelectTarget(OrvelMob* owner) {
    owner_ = owner;
    MobTargetStruct* best = Best();
    current_ = best ? best : &NoTargetRecord();
    if (best == nullptr) best_ = 0;
}

// Leaves the current target alone, except when Best frees its entry.
OrvelObject* MobTargetBout::mts_GetTopAggroTarget(OrvelMob* owner) {
    owner_ = owner;
    MobTargetStruct* best = Best();
    return best ? Alive(*best) : nullptr;
}

// --- the aggressive family ---

int32_t MobTargetAggresive::Weight(MobTargetStruct& e, bool* freeIt) {
    (void)freeIt;
    // This kind asks for no freeing; a weight of 0 just passes the entry over, and mts_Routine
    // removes it later.
    OrvelObject* o = Alive(e);
    if (o == nullptr || !KillableByMob(*o) || o->so_IsDead()) return 0;
    // The lowest useful weight, so a fearing object is taken when no other entry weighs more.
    if (auto* mobile = CastToMobileObject(o); mobile != nullptr && mobile->smo_IsFear()) return 1;
    const uint32_t d = owner_->so_DistanceSquare(o);
    // Full points when near, half at middle distance, none beyond: 900 points at middle distance
    // weigh 450 and lose to 500 nearby.
    if (d <= kNearSquare) return e.points;
    if (d <= kMidSquare) return e.points / 2;
    return 0;
}

bool MobTargetAggresive::mts_IsHidden(OrvelObject* o) {
    using namespace SelectorAbstate;
    return HasAbstate(*o, kHideB) || HasAbstate(*o, kHideA) || HasAbstate(*o, kHideFromAggressiveA);
}

// Tells whether a scanned object may become a target. It must be killable and damageable, not
// hidden, in a mode other than 0 and 3, on the same layer and visible there, and not ruled out by
// the level gap. Without a server row nothing is valid.
bool MobTargetAggresive::Valid(OrvelObject* c) {
    using namespace SelectorAbstate;
    if (c == nullptr || c == owner_ || !KillableByMob(*c)) return false;
    if (!combat::ObjectOps::Of(*owner_).so_mobile_ICanDamageTo(*owner_, c, "MobTargetAggresive::ali_Work"))
        return false;
    if (HasAbstate(*c, kHideA) || HasAbstate(*c, kHideB)) return false;
    if (c->so_GetMode() == 3 || c->so_GetMode() == 0) return false;
    if (!IsSameLayer(owner_->so_GetFieldState()->layer, c->so_GetFieldState()->layer) ||
        !SubLayer::so_SubLayer_CanSee(c, owner_))
        return false;
    const uint8_t* server = SelectorServerRow(owner_);
    if (server == nullptr) return false;
    // Type 4 is TargetSelector::AggresiveALL. It sees through the two states tested next, but not
    // through kHideA and kHideB, which were refused above.
    const bool seesHidden = DataBoxField::U32(server, kSelectorEnemyDetect) == 4;
    if (!seesHidden && (HasAbstate(*c, kHideFromAggressiveA) || HasAbstate(*c, kHideFromAggressiveB))) return false;
    return !mts_LevelGapSkips(LevelOf(*c), LevelOf(*owner_));
}

bool MobTargetAggresive::ali_Work(OrvelObject* scanner, OrvelObject* c, uint32_t d) {
    (void)scanner;
    // The cheap distance test comes first, so Valid runs just for objects nearer than the best so
    // far. From a bound of 160000, distances 90000, 40000 and 62500 leave the second object in
    // own_.
    if (d < best_ && Valid(c)) {
        own_ = MobTargetStruct{};
        own_.handle = c->so_OwnHandle();
        own_.serial = c->so_GetSerial();
        own_.object = c;
        best_ = d;
    }
    return true;
}

void MobTargetAggresive::ScanWhenHome() {
    // Away from its spawn place the monster looks for no new enemies and is left without a target.
    if (owner_->sm_DistanceFromSpawn() != 0) {
        current_ = &NoTargetRecord();
        best_ = 0;
        return;
    }
    // The class name is needed: a plain call would reach this class's own mt_SelectTarget, which
    // calls back here without end.
    MobTargetSelector::mt_SelectTarget(owner_);
    if (OrvelObject* found = Alive(*current_)) {
        // A find starts with five points per level of the monster, so level 20 gives 100.
        const int32_t points = int32_t(LevelOf(*owner_)) * 5;
        ObjectOps::Of(*owner_).so_mob_AppendAggro(*owner_, found, points);
    }
}

void MobTargetAggresive::mt_SelectTarget(OrvelMob* owner) {
    owner_ = owner;
    // Enemies already on the list come before new ones; the scan runs when no entry weighs more
    // than 0.
    if (MobTargetStruct* best = Best()) {
        current_ = best;
        return;
    }
    ScanWhenHome();
}

OrvelObject* MobTargetAggresive::mts_GetTopAggroTarget(OrvelMob* owner) {
    owner_ = owner;
    MobTargetStruct* best = Best();
    return best ? Alive(*best) : nullptr;
}

bool MobTargetAggresive2::ali_Work(OrvelObject* scanner, OrvelObject* c, uint32_t d) {
    if (c != nullptr && c->so_ObjectType() == ObjectKind::Player) {
        const MobPlayerState* p = MobPlayerState::Of(*c);
        // Skips this player but lets the walk go on. A player without a MobPlayerState is judged
        // like any other object.
        if (p != nullptr && p->sp_AvoidsMobs(*c)) return true;
    }
    return MobTargetAggresive::ali_Work(scanner, c, d);
}

// Leaves out kHideFromAggressiveA, which the MobTargetAggresive version counts as hidden.
bool MobTargetAggresiveALL::mts_IsHidden(OrvelObject* o) {
    using namespace SelectorAbstate;
    return HasAbstate(*o, kHideA) || HasAbstate(*o, kHideB);
}

// Takes the first usable entry in list order, not the one with the most points, and frees nothing.
MobTargetStruct* MobTargetAggresiveALL::First() {
    if (aggro_ == nullptr) return nullptr;
    for (int i = 0; i < aggro_->mam_Count(); ++i) {
        MobTargetStruct& e = aggro_->mam_At(i);
        OrvelObject* o = Alive(e);
        if (o == nullptr || o->so_IsDead() || mts_IsHidden(o) || HiddenFromAll(*o)) continue;
        if (!KillableByMob(*o) || e.points <= 0) continue;
        return &e;
    }
    return nullptr;
}

void MobTargetAggresiveALL::mt_SelectTarget(OrvelMob* owner) {
    owner_ = owner;
    if (MobTargetStruct* first = First()) {
        current_ = first;
        return;
    }
    // Done before the distance test, so a monster away from its spawn place ends up without a
    // target.
    mts_InitThink();
    if (owner_->sm_DistanceFromSpawn() != 0) return;
    // Centred on the monster itself with its view range, not ahead of it with its sight. Unlike
    // ScanWhenHome, nothing is added to the aggro list for a find.
    Scan(*owner_->so_GetLocation(), owner_->so_ViewRange());
}

OrvelObject* MobTargetAggresiveALL::mts_GetTopAggroTarget(OrvelMob* owner) {
    owner_ = owner;
    MobTargetStruct* first = First();
    return first ? Alive(*first) : nullptr;
}

// The numbers are the values of TargetSelector; 0 and unknown ones give the bout. The pointer
// names a member of this set, so it is valid as long as the set lives.
MobTargetSelector* MobTargetSelectorSet::mtss_Of(int kind) {
    switch (kind) {
    case 1: return &aggresive;
    case 2: return &noBrain;
    case 3: return &aggresive2;
    case 4: return &aggresiveAll;
    case 5: return &aggresiveNoLevel;
    default: return &bout;
    }
}

} // namespace mob
