/*
 * Decides which objects are told about which others, and runs the map scans that do it. A scan
 * callback runs on the candidate with the source as argument; once admitted, the candidate's kind
 * selects the steps that send the source's packets to it at once or collect its record for a
 * player source. All exchanges share the global exchanger, so a player's exchange empties it, sets
 * the radius, scans, and then sends what was gathered. The visitors used during a movement bypass
 * the batches and send directly in both directions.
 */
#include "world/BriefInfoExchange.h"

#include <cstring>
#include <vector>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "mob/MobService.h"
#include "player/PlayerService.h"
#include "server/PacketContainer.h"
#include "world/AreaScanStep.h"
#include "world/BriefInfoExchanger.h"
#include "world/CalculateBroadcastDistance.h"
#include "world/MobRowColumns.h"
#include "world/ObjectCasts.h"
#include "world/OrvelBandit.h"
#include "world/OrvelDoor.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelMover.h"
#include "world/OrvelPet.h"
#include "world/OrvelPlayer.h"
#include "world/SubLayerInteract.h"

namespace OrvelObjectClass {

namespace {

BriefInfoExchanger& X() { return g_BriefInfoExchanger; }

bool IsPlayer(const OrvelObject* o) { return o->so_ObjectType() == ObjectKind::Player; }
bool SameLayer(const OrvelObject* a, const OrvelObject* b) {
    return IsSameLayer(a->so_GetFieldState()->layer, b->so_GetFieldState()->layer);
}
// The object's own brief packet to the receiver (only players get one).
void ShowTo(OrvelObject* o, OrvelObject* receiver) {
    if (IsPlayer(receiver))
        o->so_SendMyBriefInfo(static_cast<OrvelPlayer*>(receiver));
}

// May a be shown to b (by their sub-layers)?
bool Shown(const OrvelObject* a, const OrvelObject* b) { return SubLayer::so_SubLayer_CanSee(a, b); }

constexpr char kInvalidType[] = "OrvelObjectClass::OrvelObject::so_ExchageBriefInfo : INVALID TYPE";

// Steps 1 to 3 of the exchange step: sight class, in the map, met list.
bool Admit(OrvelObject* c, uint32_t d) {
    // Distances and radii are squared. Class 2 is measured against the candidate's own radius and
    // class 3 against the radius of the running exchange; a distance equal to the radius is still
    // admitted. An unknown class is logged and then admitted.
    switch (c->so_BriefSightClass()) {
    case 0:
        return false;
    case 1:
        break;
    case 2:
        if (d > CalculateBroadcastDistance::cbd_MapRadius(c))
            return false;
        break;
    case 3:
        if (d > X().radius)
            return false;
        break;
    default:
        g_Assert.ac_AssertFail(kInvalidType, c->so_ObjectType());
        break;
    }
    if (CastToMobileObject(c) != nullptr && c->so_GetMode() == 0)
        return false;
    // Noted before the layer and sub-layer tests of the later steps, so the list can also hold
    // objects whose record never joins a batch.
    if (c->so_HasMoveOrAction())
        X().met.push_back(c);
    return true;
}

// Character and mini house: the source is shown to the candidate, and the
// candidate's record joins the source's batch.
void MutualStep(OrvelObject* s, OrvelObject* c, BriefInfoBatch& batch) {
    if (!SameLayer(s, c))
        return;
    // The two directions are tested apart because sight can be one-sided. The source's packet goes
    // out at once; the candidate's record waits in the batch, and only when the source is a
    // player.
    if (Shown(s, c))
        ShowTo(s, c);
    if (Shown(c, s) && IsPlayer(s))
        batch.bib_Add(s, c);
}

// Monster, item, mover, pet: the candidate's record joins the batch.
void OneWayStep(OrvelObject* s, OrvelObject* c, BriefInfoBatch& batch) {
    if (!SameLayer(s, c) || !Shown(c, s) || !IsPlayer(s))
        return;
    // Must run before bib_Add copies the record: the bit is worked out for this one source.
    if (c->so_ObjectType() == ObjectKind::DropItem)
        static_cast<OrvelDropItem*>(c)->so_drpitm_CanLootingBitSet(s);
    batch.bib_Add(s, c);
}

// Door and effect: no layer test.
void AlwaysStep(OrvelObject* s, OrvelObject* c, BriefInfoBatch& batch) {
    if (IsPlayer(s))
        batch.bib_Add(s, c);
}

// The source's states to the candidate, the candidate's into the set.
void AbstateStep(OrvelObject* s, OrvelObject* c, BriefInfoExchangeAbstate& set) {
    if (!SameLayer(s, c))
        return;
    // The candidate receives the source's states only when each can see the other, while the
    // source needs only its own sight of the candidate. MakeAbstatePacket fills the one shared
    // packet, so it has to be appended before another object's states are made.
    bool cToS = Shown(c, s);
    if (cToS && Shown(s, c) && BriefInfo::MakeAbstatePacket(s) > 0) {
        OrvelPlayer* p = IsPlayer(c) ? static_cast<OrvelPlayer*>(c) : nullptr;
        c->so_GetPacketSink()->pcb_Append(p, BriefInfo::AbstatePacket());
    }
    if (cToS && IsPlayer(s))
        set.bixa_Add(s, c);
}

bool MoverOwnedBy(OrvelObject* mover, OrvelObject* p) {
    // Owners are compared by regist number, not by pointer; a mover without an owner belongs to
    // nobody.
    OrvelObject* owner = mob::ObjectOps::Of(*mover).smv_GetOwner(*mover);
    return owner != nullptr && owner->so_GetRegistNumber() == p->so_GetRegistNumber();
}

void SetLayerZero(OrvelObject* o, uint8_t subLayer = 0) {
    // Both layer fields are written before the routine is woken, since that routine looks at the
    // sub-layer. A monster that stays hidden passes 3, which is kept.
    o->so_GetFieldState()->layer = 0;
    o->so_GetFieldState()->subLayer = subLayer;
    // Its routine resets sub-layers other than 2 and 3.
    if (auto* mobile = CastToMobileObject(o)) mobile->smo_WakeRoutine();
}

// The exchange of an object entering its map, with itself as the source.
void EnterMapExchange(OrvelObject* o, bool wholeMap) {
    // With a source that is no player the batches gather nothing; the work is done by the steps
    // that send straight to the candidates. The whole-map scan still goes through Admit, so
    // candidates can be refused there too.
    X().met.clear();
    X().radius = CalculateBroadcastDistance::cbd_MapRadius(o);
    if (wholeMap)
        o->so_AllInMap0(&OrvelObject::so_ExchageBriefInfo, false);
    else
        o->so_AllOfRange_Class0(g_ScanSerial.sc_Next(), o->so_GetLocation(), 0, nullptr, &OrvelObject::so_ExchageBriefInfo, false,
                                kNoObject);
}

// The steps after the scan of a player's exchange.
void SendToPlayer(OrvelObject* player) {
    // The records go first, so that the client knows the objects before their movement packets
    // arrive.
    X().bix_SendAll(player);
    BriefInfo::SendActionStateOfMetObjects(player);
    abstate::ObjectOps::Of(*player).asl_SendAfterLogin(*player);
}

} // namespace

// The object itself is the candidate and s is the source. The result is true on every path,
// refused candidates included.
bool OrvelObject::so_ExchageBriefInfo(OrvelObject* s, uint32_t d) {
    OrvelObject* c = this;
    if (!Admit(c, d))
        return true;
    BriefInfoExchanger& x = X();
    // Kinds that share a batch share its fixed record size. A kind added here needs a batch whose
    // records are large enough for what so_CopyBriefRecord writes.
    switch (c->so_ObjectType()) {
    case ObjectKind::AxialFlag:
        break;
    case ObjectKind::DropItem:
        OneWayStep(s, c, x.bixi);
        break;
    case ObjectKind::Player:
    case ObjectKind::Bandit:
        MutualStep(s, c, x.bixc);
        AbstateStep(s, c, x.setA);
        break;
    case ObjectKind::MiniHouse:
        MutualStep(s, c, x.bixmh);
        break;
    case ObjectKind::NPC:
    case ObjectKind::Mob:
    case ObjectKind::Servant:
        OneWayStep(s, c, x.bixm);
        AbstateStep(s, c, x.setB);
        break;
    case ObjectKind::MagicField:
        break; // a field is shown when it is placed
    case ObjectKind::Door:
        AlwaysStep(s, c, x.bixd);
        break;
    case ObjectKind::Effect:
        AlwaysStep(s, c, x.bixe);
        break;
    case ObjectKind::Mover:
        OneWayStep(s, c, x.bixmv);
        AbstateStep(s, c, x.setA);
        break;
    case ObjectKind::Pet:
        OneWayStep(s, c, x.bixp);
        break;
    default:
        g_Assert.ac_AssertFail(kInvalidType, c->so_ObjectType());
        break;
    }
    return true;
}

bool OrvelObject::so_HideExceptMeOff_BriefInfo(OrvelObject* s, uint32_t d) {
    OrvelObject* c = this;
    if (!Admit(c, d))
        return true;
    BriefInfoExchanger& x = X();
    // Items, houses, doors, effects and other kinds are passed over here without a log entry.
    switch (c->so_ObjectType()) {
    case ObjectKind::Player:
    case ObjectKind::Bandit:
        MutualStep(s, c, x.bixc);
        AbstateStep(s, c, x.setA);
        break;
    case ObjectKind::NPC:
    case ObjectKind::Mob:
    case ObjectKind::Servant:
        OneWayStep(s, c, x.bixm);
        AbstateStep(s, c, x.setB);
        break;
    case ObjectKind::Mover:
        // The source's own mover is left out; the movers of others are exchanged as usual.
        if (!MoverOwnedBy(c, s)) {
            OneWayStep(s, c, x.bixmv);
            AbstateStep(s, c, x.setA);
        }
        break;
    case ObjectKind::Pet:
        OneWayStep(s, c, x.bixp);
        break;
    default:
        break;
    }
    return true;
}

bool OrvelObject::so_BroadcastBriefInfo(OrvelObject* source, uint32_t distance) {
    (void)distance;
    // Here the object itself is the receiver and the argument is what is shown. No sight class,
    // layer or distance is tested.
    ShowTo(source, this);
    return true;
}

bool OrvelObject::so_drpitm_BriefInfo(OrvelObject* item, uint32_t distance) {
    (void)distance;
    // The kind test guards the casts below. The looting bit is set anew for each receiving player,
    // just before the item is sent to that player.
    if (IsPlayer(this) && item->so_ObjectType() == ObjectKind::DropItem) {
        static_cast<OrvelDropItem*>(item)->so_drpitm_CanLootingBitSet(this);
        item->so_SendMyBriefInfo(static_cast<OrvelPlayer*>(this));
    }
    return true;
}

void so_BriefExchangeAll(OrvelObject* player) {
    X().met.clear();
    // bib_Send leaves a batch filled, so without this reset records of an earlier exchange would
    // go out again to this player.
    X().bix_ResetAll();
    X().radius = g_CalculateBroadcastDistance.cbd_DistanceSquar(player);
    // What the exchange admits: sight class 0 never, 1 and 2 at any distance
    // (class 2 by the candidate's own map radius), 3 within the radius.
    const int64_t within[4] = {-1, 0xFFFFFFFF, 0xFFFFFFFF, X().radius};
    // Admit still runs on what passes these limits, so they must never be tighter than its own
    // tests, or objects would be lost without notice. The 64-bit type holds both -1 and the full
    // unsigned range.
    AreaScan::AllInMapBySight(*player, &OrvelObject::so_ExchageBriefInfo, within);
    SendToPlayer(player);
}

void sp_BriefExchangeInView(OrvelObject* player) {
    X().met.clear();
    X().bix_ResetAll();
    X().radius = g_CalculateBroadcastDistance.cbd_DistanceSquar(player);
    // Apart from this scan, the reset, radius and sending match so_BriefExchangeAll.
    player->so_AllOfRange_Class0(g_ScanSerial.sc_Next(), player->so_GetLocation(), 0, nullptr, &OrvelObject::so_ExchageBriefInfo,
                                 false, kNoObject);
    SendToPlayer(player);
}

namespace {
// Collects every player of the map.
class AxialListCameraMove : public AxialListIterator {
public:
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        if (IsPlayer(met))
            players.push_back(met);
        return true;
    }
    std::vector<OrvelObject*> players;
};
} // namespace

void so_CameraMoveBriefExchange(OrvelObject* object, int32_t x, int32_t y, uint32_t range) {
    // The first scan only gathers the players. Each of them then gets an exchange of its own,
    // because the exchanger can hold the batches of just one receiver at a time.
    AxialListCameraMove camera;
    object->so_AllInMap1(&camera, true);
    const LocationRecord point{x, y};
    for (OrvelObject* p : camera.players) {
        X().met.clear();
        X().bix_ResetAll();
        X().radius = CalculateBroadcastDistance::cbd_MapRadius(p);
        p->so_AllOfRange_Class0(g_ScanSerial.sc_Next(), &point, range, nullptr, &OrvelObject::so_ExchageBriefInfo, false, kNoObject);
        X().bix_SendAll(p);
        // The met list is dropped unsent: unlike SendToPlayer, this exchange shows no movements.
        X().met.clear();
        abstate::ObjectOps::Of(*p).asl_SendAfterLogin(*p);
    }
}

namespace {
bool ShowsAtOnce(OrvelObject* o) {
    OrvelMob* m = CastToOrvelMob(o);
    // Anything that is no monster, or has no server data, counts as not showing at once.
    if (m == nullptr || m->sm_GetMobData() == nullptr || m->sm_GetMobData()->server == nullptr)
        return false;
    return m->sm_GetMobData()->server->raw[MobInfoServerColumn::kShowAtRegen] != 0;
}
} // namespace

void sm_TeleportBriefExchange(OrvelObject* monster) {
    if (!ShowsAtOnce(monster))
        return;
    EnterMapExchange(monster, false);
}

void smv_BriefExchangeAround(OrvelObject* mover) {
    if (mover->so_ObjectType() != ObjectKind::Mover)
        return;
    uint8_t* r = static_cast<OrvelMover*>(mover)->smv_BriefRecord();
    BriefRecord::Put16(r, BriefRecord::Mover::kHandle, mover->so_GetHandle());
    // Handles take two bytes, so seat 2 lies 4 bytes after the first. The record is completed
    // before the exchange that shows the mover.
    for (int seat = 0; seat < BriefRecord::Mover::kSeats; ++seat)
        BriefRecord::Put16(r, BriefRecord::Mover::kPassengers + 2 * seat, kNoObject);
    EnterMapExchange(mover, false);
}

void so_door_BuildComplete(OrvelObject* door) {
    OrvelDoor* d = door->so_ObjectType() == ObjectKind::Door ? static_cast<OrvelDoor*>(door) : nullptr;
    if (d == nullptr)
        return;
    d->so_ClearAIBinding();
    d->smo_LastMovePacket().command = 0;
    d->so_SetMode(1);
    // The layer has to be set before the exchange, because the steps compare it with each
    // candidate's layer.
    SetLayerZero(d);
    X().bixd.bib_Init();
    EnterMapExchange(d, true);
    // Clears one bit and keeps the others: 0x07 becomes 0x05. This happens only after the door has
    // been exchanged.
    d->smo_SetStateByte(uint8_t(d->smo_GetStateByte() & ~0x02));
}

void so_effect_BlastComplete(OrvelObject* effect) {
    if (effect->so_ObjectType() != ObjectKind::Effect)
        return;
    effect->so_ClearAIBinding();
    SetLayerZero(effect);
    X().bixe.bib_Init();
    EnterMapExchange(effect, true);
}

void so_mob_RegenComplete(OrvelObject* monster) {
    OrvelMob* m = CastToOrvelMob(monster);
    if (m == nullptr)
        return;
    // The world's part of the reset; the AI, parameters and attack
    // sequence are the monster subsystem's.
    m->so_SetMode(2);
    // The spot where the monster stands now becomes its home location.
    m->sm_HomeLocation() = *m->so_GetLocation();
    uint8_t* r = m->sm_RegenRecord().brief.bytes();
    r[BriefRecord::Mob::kRegenerating] = 0;
    if (r[BriefRecord::Mob::kNameOverride] == 0)
        std::memset(r + BriefRecord::Mob::kAbstateBits, 0, BriefRecord::Mob::kAbstateBitsWidth);
    // A monster that does not show at once goes to sub-layer 3, takes an abnormal state and leaves
    // here, so no exchange is run for it.
    if (!ShowsAtOnce(m)) {
        SetLayerZero(m, 3);
        abstate::ObjectOps::Of(*m).so_AbnormalState_Set(*m, 288, 1, ServerTick::Now(), m);
        return;
    }
    SetLayerZero(m);
    // The same pairing of kind and batch as in so_ExchageBriefInfo; keep the two in step.
    if (m->so_ObjectType() == ObjectKind::Bandit) {
        X().bixc.bib_Init();
        X().setA.bixa_Init();
    } else if (m->so_ObjectType() == ObjectKind::Pet) {
        X().bixp.bib_Init();
    } else {
        X().bixm.bib_Init();
        X().setB.bixa_Init();
    }
    EnterMapExchange(m, false);
}

void spt_RegenComplete(OrvelObject* pet) {
    if (pet->so_ObjectType() != ObjectKind::Pet)
        return;
    OrvelPet* p = static_cast<OrvelPet*>(pet);
    SetLayerZero(p);
    X().bixp.bib_Init();
    EnterMapExchange(p, false);
    // Mode and regenerating byte change only after the exchange, the reverse of
    // so_mob_RegenComplete, so the scan runs with their earlier values.
    p->so_SetMode(2);
    p->sm_RegenRecord().brief.bytes()[BriefRecord::Mob::kRegenerating] = 0;
}

namespace {

// Candidates still within sight of the moving object's current position
// are left alone; so are the kinds never exchanged (sentinels).
bool StillInSight(OrvelObject* o, OrvelObject* c) {
    // Measured from the stored position, so the answer depends on whether the move has already
    // happened. The test is strict: with a squared radius of 10000, a squared distance of 9999 is
    // in sight and 10000 is not.
    return c->so_DistanceSquareTo(o->so_GetLocationX(), o->so_GetLocationY()) <
           CalculateBroadcastDistance::cbd_MapRadius(o);
}

// Used before the move, around the new point. Take a radius of 100 and a step from x = 0 to x =
// 30: an object at x = 120 is out of sight now and 90 away afterwards, so it is exchanged. One at
// x = 50 is already in sight and left alone.
class AxialListBriefExchangerAtMove : public AxialListIterator {
public:
    bool ali_Work(OrvelObject* o, OrvelObject* c, uint32_t) override {
        if (c->so_BriefSightClass() == 0 || StillInSight(o, c))
            return true;
        // An object is at distance 0 from itself, so StillInSight normally stops it earlier. The
        // failure is only logged; the work goes on.
        if (c == o)
            g_Assert.ac_AssertFail("AxialListBriefExchangerAtMove::ali_Work : BriefInfo to me", 0);
        if (Shown(o, c)) {
            ShowTo(o, c);
            SendStates(o, c);
        }
        if (Shown(c, o)) {
            ShowTo(c, o);
            SendStates(c, o);
        }
        return true;
    }

private:
    static void SendStates(OrvelObject* from, OrvelObject* to) {
        // Called after ShowTo, so the receiver has the object before its states. Objects that are
        // not mobile, or have no states to show, send nothing.
        if (CastToMobileObject(from) == nullptr || BriefInfo::MakeAbstatePacket(from) == 0)
            return;
        OrvelPlayer* p = IsPlayer(to) ? static_cast<OrvelPlayer*>(to) : nullptr;
        to->so_GetPacketSink()->pcb_Append(p, BriefInfo::AbstatePacket());
    }
};

// The counterpart, used after the move around the old point. In the same step from 0 to 30, an
// object at x = -80 was 80 away and is now 110 away, so both sides are told to forget each other.
// NPCs are never deleted this way.
class AxialListBriefDeleteAtMove : public AxialListIterator {
public:
    bool ali_Work(OrvelObject* o, OrvelObject* c, uint32_t) override {
        if (c->so_BriefSightClass() == 0 || c->so_ObjectType() == ObjectKind::NPC || StillInSight(o, c))
            return true;
        if (c == o)
            g_Assert.ac_AssertFail("AxialListBriefDeleteAtMove::ali_Work : BriefInfo to me", 0);
        if (Shown(o, c))
            BriefInfo::SendDelete(c, o->so_GetHandle());
        if (Shown(c, o))
            BriefInfo::SendDelete(o, c->so_GetHandle());
        return true;
    }
};

} // namespace

// The object must not have moved yet: from the new position, the objects coming into sight would
// already count as seen and be skipped.
void smo_NewObjBriefInfoChange(OrvelObject* object, const LocationRecord& newPoint) {
    AxialListBriefExchangerAtMove v;
    object->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &newPoint, 0, nullptr, &v, false, kNoObject);
}

// The object must already stand at its new position; before the move, what is about to leave sight
// would still count as seen.
void smo_OldObjectDelete(OrvelObject* object, const LocationRecord& oldPoint) {
    AxialListBriefDeleteAtMove v;
    object->so_AllOfRange_Class1(g_ScanSerial.sc_Next(), &oldPoint, 0, nullptr, &v, false, kNoObject);
}

void smo_StepBriefInfo(OrvelObject* object, const LocationRecord& newPoint, const LocationRecord& oldPoint,
                       void (*move)(void*), void* context, AxialListIterator* inView) {
    // The scans hold pointers to these two local visitors, so they are valid only until this call
    // returns.
    AxialListBriefExchangerAtMove entering;
    AxialListBriefDeleteAtMove leaving;
    AreaScan::StepScans scans;
    // The visitors leave alone what is still within the map radius of the
    // object's point (before the move for the one, after it for the other).
    scans.enterPoint = newPoint;
    scans.entering = &entering;
    scans.enterBelow = CalculateBroadcastDistance::cbd_MapRadius(object);
    scans.leavePoint = oldPoint;
    scans.leaving = &leaving;
    scans.leaveBelow = scans.enterBelow;
    // Takes NPCs out of the leaving scan, in line with the visitor, which would skip them anyway.
    scans.leaveKinds = ~AreaScan::KindBit(ObjectKind::NPC);
    scans.inView = inView;
    AreaScan::Step(*object, scans, move, context);
}

} // namespace OrvelObjectClass
