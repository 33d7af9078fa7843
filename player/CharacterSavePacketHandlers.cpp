// The game database's answer to a character save: a character of level 60
// or more that is still here is told to the world manager (29/268). Nothing
// records which saves were answered.
#include "foundation/CallTrace.h"
#include "player/CharacterSavePackets.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerState.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/GameLogSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {
constexpr uint8_t kHighLevel = 60;
}

void PlayerGameDBPackets::gds_NC_CHARSAVE_ALL_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_CHARSAVE_ALL_ACK";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHARSAVE_ALL_ACK>(name, packet, n);
    if (in == nullptr) return;
    OrvelObjectClass::OrvelPlayer* p = g_OrvelObjectManager.som_FindPlayer(in->nCharRegNo);
    if (p == nullptr) return;
    const PlayerState* s = PlayerState::Of(*p);
    if (s == nullptr || s->Level() < kHighLevel) return;
    PacketBuilder<16> out;
    if (auto* o = out.pp_Layout<layout::NC_GUILD_CHARSAVE_HIGHLEVEL_CMD>(proto::NC_GUILD_CHARSAVE_HIGHLEVEL_CMD)) {
        o->nCharRegNo = in->nCharRegNo;
        WorldManagerLinks().sls_SendPacket(out);
    }
}
