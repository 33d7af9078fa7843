// The tournament map's end report and the freeing of its seed.
#include <cstring>

#include "foundation/AssertClass.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/FieldMap.h"
#include "world/GuildTournamentSeed.h"

void FieldMap::fm_GuildTournamentEnd(int32_t scoreA, int32_t scoreB) {
    GuildTournamentSeed* slot = GuildTournamentSeedOf(fm_GTSeed);
    if (slot == nullptr) {
        g_Assert.ac_AssertFail("FieldMap::fm_GuildTournamentEnd : Seed not set", 0);
        return;
    }
    if (!slot->gts_InUse()) {
        g_Assert.ac_AssertFail("FieldMap::fm_GuildTournamentEnd : Seed not set<2>", fm_GTSeed);
        return;
    }
    // {seed, slot type word, draw, score A, score B}
    PacketBuilder<32> out;
    char* p = out.pp_SetProtocol(29, 130);
    p[2] = char(fm_GTSeed);
    std::memcpy(p + 3, &slot->record.type, 2);
    p[5] = char(scoreA == scoreB ? 1 : 0);
    std::memcpy(p + 6, &scoreA, 4);
    std::memcpy(p + 10, &scoreB, 4);
    if (out.pp_SetPacketLen(14)) out.pp_SendPacket(WorldManagerLinks().sls_GetSession());
    slot->ended = 1;
}

// A map without a seed has no slot to free; its match is reset by the caller.
void FieldMap::fm_GuildTournamentReset() {
    if (GuildTournamentSeed* slot = GuildTournamentSeedOf(fm_GTSeed)) slot->gts_Free();
    fm_GTSeed = 255;
}
