// A monster that fights for a tournament team shows its guild to each player
// it comes into view of (29/141), so the client can colour it as friend or foe.
#include "foundation/AssertClass.h"
#include "mob/MobKindOps.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMob.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

void MobKindOps::mb_SendMyGuildInfo(OrvelObjectClass::OrvelObject& self, OrvelObjectClass::OrvelObject& player) {
    const OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(&self);
    OrvelObjectClass::OrvelPlayer* to = CastToPlayer(&player);
    if (mob == nullptr || to == nullptr || mob->so_mob_GetGuildRegNum() == 0) return;
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 141);
    b.u16(uint16_t(self.so_OwnHandle())).u32(mob->so_mob_GetGuildRegNum());
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelMob::mb_SendMyGuildInfo : Packet Too Long", b.pb_Length());
        return;
    }
    to->so_SendProtocol(out);
}
