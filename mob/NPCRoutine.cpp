// The NPC kind's round, run after its mobile routine.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "mob/MobSpawn.h"
#include "mob/NeighborhoodChecker.h"
#include "mob/NPCManager.h"
#include "script/ScriptService.h"
#include "server/ProtocolPacket.h"
#include "world/FieldMapBase.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectCasts.h"
#include "world/ObjectPackets.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"

namespace mob {

namespace {

TextLog& NPCDeadLog() {
    static TextLog log("NPCDeadLog", true);
    return log;
}

// Off the map and back to the pool; a run-time NPC's entry is cleared.
void Leave(OrvelObjectClass::OrvelObject& npc, int reason) {
    // The handle is read once up front because both the dynamic-entry release and the final free
    // need it. The object is taken off its map before it is freed, so the map does not keep an
    // object that has gone back to the pool.
    const uint16_t handle = uint16_t(npc.so_OwnHandle());
    g_NPCManager.nm_ReleaseDynamicNPC(handle);
    if (npc.so_IsMarked()) npc.so_Unmark(0, true, 3);
    g_OrvelObjectManager.som_FreeObject(handle, 0, reason);
}

} // namespace

// Each branch returns true, also after the NPC was freed. A killed table NPC is revived before the
// corpse branch, so that branch is left to run-time NPCs.
bool NPCSpawnOps::sm_AIRoutine(OrvelObjectClass::OrvelObject& self) {
    auto* npc = CastToOrvelMob(&self);
    MobSpawnState* st = MobSpawnState::Of(self);
    if (npc == nullptr || st == nullptr || self.so_GetMode() == 0) return true;
    // A table NPC does not stay dead; its death only leaves a line.
    if (st->fromTable && self.so_GetMode() == 3) {
        NPCDeadLog() << "OrvelObjectClass::OrvelNPC::so_Routine : NPC from table is killed" << TextLog::endl;
        self.so_SetMode(1);
        self.so_SetHP(int32_t(self.so_GetMaxHP()));
    }
    if (const FieldMapBase* map = self.so_GetFieldMap()) {
        const int32_t x = self.so_GetLocationX(), y = self.so_GetLocationY();
        // Valid cells run from 0 to width or height minus 1. The signs are tested first, so the
        // unsigned casts see no negative number.
        if (x < 0 || y < 0 || uint32_t(x) >= map->fm_Width || uint32_t(y) >= map->fm_Height) {
            g_Assert.ac_AssertFail("fm_IsInFieldSize : NPC", x, y);
            self.so_RetrateFromMap();
        }
    }
    if (self.so_GetMode() == 3) {
        const uint32_t now = ServerTick::Now();
        // A deathTick of 0 means not yet stamped, so a death at tick 0 is stored as 1.
        if (st->deathTick == 0) st->deathTick = now == 0 ? 1 : now;
        if (!st->deathTold) {
            PacketBuilder<64> packet;
            ObjectKillNoticeShown* shown = packet.pp_Layout<ObjectKillNoticeShown>({DEPT_BAT, 74});
            shown->handle = uint16_t(self.so_OwnHandle());
            shown->value = st->killer;
            ObjectBroadcast_InView(self, packet, sizeof *shown, false);
            st->deathTold = 1;
        }
        // The unsigned difference stays right when the tick counter wraps around.
        if (now - st->deathTick >= kNPCCorpseTicks) Leave(self, 11);
        return true;
    }
    script::ObjectOps::Of(self).smo_MoveByScenario(self);
    NPCAction::so_NeighborhoodCheck(self);
    // Tested last, so a removal marked by the scenario or a trigger takes effect in this same
    // round.
    if (npc->smo_IsRemoveMarked()) Leave(self, 12);
    return true;
}

} // namespace mob
