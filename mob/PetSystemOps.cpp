// The pet system's place in the kinds' operations: the player kind answers
// the pet questions of world (state, cast cancel on a move, the link block,
// the call by name), the pet kind checks its master before its round, and a
// timed event runs the players' pet step every tick.
#include "server/ServerClock.h"
#include "mob/MobServiceImpl.h"
#include "mob/MobSpawn.h"
#include "mob/MoverSeats.h"
#include "mob/PetSystem.h"
#include "server/EventReserve.h"
#include "world/ObjectCasts.h"
#include "world/ObjectOpsTable.h"
#include "world/OrvelMover.h"

namespace pets {

uint8_t PetStateOf(const Object& self);
void PetMarkResummon(Object& self, uint64_t check);
void PetCancelCasting(Object& self);
void PetChatCall(Object& self, const char* text, uint8_t length);
void PetStartTimer(Object& self, int32_t row);

namespace {

// Derives from MobPlayerOps, so a question not overridden here keeps that class's answer.
class PetPlayerOps : public MobPlayerOps {
public:
    uint8_t sp_GetPetState(const Object& self) override { return PetStateOf(self); }
    void sp_MarkPetResummon(Object& self, uint64_t check) override { PetMarkResummon(self, check); }
    void sp_PetSystem_CancelCasting(Object& self) override { PetCancelCasting(self); }
    void sp_PetSystem_ChatCall(Object& self, const char* text, uint8_t length) override {
        PetChatCall(self, text, length);
    }
    void sp_PetSystem_StartTimer(Object& self, int32_t row) override { PetStartTimer(self, row); }
    // Stores a seat only if both casts succeed: dynamic_cast yields null for an object that is no
    // OrvelMover, and the call then does nothing.
    void smv_StoreSeatForLink(Object& mover, Object& player, uint8_t) override {
        auto* m = dynamic_cast<OrvelObjectClass::OrvelMover*>(&mover);
        if (Player* p = CastToPlayer(&player); p != nullptr && m != nullptr) mover::StoreSeatForLink(*m, *p);
    }
    // The pets:: prefix is needed: without it, name lookup would stop at this member of the same
    // name and not reach the free function.
    void sp_PetSystem_AddFactor(Object& self, uint32_t kind) override {
        if (Player* p = CastToPlayer(&self)) pets::sp_PetSystem_AddFactor(*p, kind);
    }
    // The apply step runs first, so whatever it changes on the player is in place when the save
    // step runs.
    void sp_RideAndPetSave2DB(Object& self) override {
        if (Player* p = CastToPlayer(&self)) {
            sp_PetSystem_ApplyTendency(*p);
            sp_PetSystem_SaveTendency(*p);
        }
    }
    void sp_RideAndPetSave2World(Object& self) override {
        if (Player* p = CastToPlayer(&self)) {
            sp_PetLinkResummonInfo_Save2World(*p);
            mover::sp_MoverSystem_LinkDataSave2World(*p);
        }
    }
};

class PetKindOps : public mob::PetSpawnOps {
public:
    // A failed master check ends the round with true before the base routine runs, so the base
    // code can count on a check passed in this same call.
    bool sm_AIRoutine(Object& self) override {
        if (!spt_MasterCheck(self)) return true;
        return mob::PetSpawnOps::sm_AIRoutine(self);
    }
};

class PetRoundEvent : public EventReserveBase {
public:
    void erb_happen() override { PetRoutineStep(); }
};

} // namespace

// The operations and the event are function statics because the tables and the event container are
// handed their addresses, which must outlive this call. A repeated call installs the same objects
// again, but the flag keeps the round event from being reserved twice; a reservation that returned
// false is tried again on the next call.
void InstallPetSystem() {
    static PetPlayerOps players;
    static PetKindOps petKind;
    static PetRoundEvent round;
    static bool reserved = false;
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, &players);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Pet, &petKind);
    if (!reserved) reserved = g_EventReserveContainer.erc_Reserve(g_ServerClock.tick + 1, &round, 1);
}

} // namespace pets
