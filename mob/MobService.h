#pragma once
// What the lower subsystems call in the monster, NPC and pet subsystem. Header
// only: the neutral bodies answer until that subsystem installs its own service
// and, for world objects, its behaviour for its kinds (ObjectOpsTable).
#include <cstdint>

#include "server/EventReserve.h"
#include "world/ObjectOpsTable.h"

class MobService {
public:
    virtual ~MobService() = default;
    // BossFieldContent::ServentBuffBossTable's boss-buff timer (a tick): the
    // main loop reopens it every 5 seconds.
    virtual uint32_t& sbbt_BuffTimer() { return buffTimer_; }
    // EventMobRegen's work: one step of every monster breeder group.
    virtual void emr_RegenStep() {}

    static MobService& Get() { return *Slot(); }
    static void Install(MobService* s) { Slot() = s ? s : &Neutral(); }

private:
    uint32_t buffTimer_ = 0;
    static MobService& Neutral() {
        static MobService neutral;
        return neutral;
    }
    static MobService*& Slot() {
        static MobService* current = &Neutral();
        return current;
    }
};

// The zone's monster regeneration event (every 10 ticks).
class EventMobRegen : public EventReserveBase {
public:
    void erb_happen() override { MobService::Get().emr_RegenStep(); }
};

namespace mob {

class ObjectOps {
public:
    virtual ~ObjectOps() = default;
    static ObjectOps& Of(const OrvelObjectClass::OrvelObject& o) { return ObjectOpsTable<ObjectOps>::Of(o); }

    // A mover's two link values: its owner value and the value of its first
    // link record (0 without one). False for an object that keeps no link
    // data; the mover finder passes such objects over.
    virtual bool so_MoverSystem_GetLinkData(const OrvelObjectClass::OrvelObject& self, uint32_t* owner,
                                            uint32_t* firstLink) {
        (void)self, (void)owner, (void)firstLink;
        return false;
    }

    // --- movers carrying passengers ---
    static constexpr int kMaxPassengers = 14;
    // The player that owns (drives) the mover; null for none.
    virtual OrvelObjectClass::OrvelObject* smv_GetOwner(const OrvelObjectClass::OrvelObject& self) {
        (void)self;
        return nullptr;
    }
    // The passengers present (the owner among them), at most 14; answers their number.
    virtual int smv_GetPassengers(const OrvelObjectClass::OrvelObject& self,
                                  OrvelObjectClass::OrvelObject* out[kMaxPassengers]) {
        (void)self, (void)out;
        return 0;
    }
    // Tells every passenger the text.
    virtual void so_smv_PassengerNotice(OrvelObjectClass::OrvelObject& self, const char* text) { (void)self, (void)text; }
};

} // namespace mob
