// The world manager's chat records of an arriving character: its chat
// block (4/203) and its chat colours (4/287).
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ServerTick.h"
#include "platform/Clock.h"
#include "player/CharacterDataRecords.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerState.h"
#include "player/SpamerPenalty.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"

using OrvelObjectClass::OrvelPlayer;

// Finds the player by zone handle and then compares the character number, so a record meant for
// another character under the same handle is dropped with an assert line.
void PlayerWorldManagerPackets::wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD>(name, packet, n);
    if (in == nullptr) return;
    WorldService& world = WorldService::Get();
    OrvelPlayer* p = world.som_GetPlayer(in->head.zoneHandle);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    // s is null whenever p is, so testing it first keeps so_IsGone from dereferencing a null
    // player.
    if (s == nullptr || s->nCharRegNo != in->head.nCharRegNo || world.so_IsGone(*p)) {
        g_Assert.ac_AssertFail((std::string(name) + " : Invalid player").c_str(), 0);
        return;
    }
    // Restore gets both clocks, the server tick and the time in seconds, next to the two values of
    // the record.
    chatflood::Restore(*s, in->delaySeconds, in->durationOrEnd, ServerTick::Now(), platform::NowSeconds());
}

// Makes the same three checks as the chat block handler, but each has its own assert text, and a
// wrong character number is logged with the number received.
void PlayerWorldManagerPackets::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD";
    FUNCTION_TRACE(name);
    const auto* in = PacketLayout<layout::NC_CHAR_ZONE_CHAT_COLOR_CMD>(name, packet, n);
    if (in == nullptr) return;
    WorldService& world = WorldService::Get();
    OrvelPlayer* p = world.som_GetPlayer(in->head.zoneHandle);
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD : Invalid player", 0);
        return;
    }
    if (s->nCharRegNo != in->head.nCharRegNo) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD : Invalid player CharNo",
                               int(in->head.nCharRegNo));
        return;
    }
    if (world.so_IsGone(*p)) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD : Invalid player Empty", 0);
        return;
    }
    // Reached only after all the checks, so a refused record leaves both colours as they were. The
    // colours are only stored here; nothing is sent on.
    s->chatColor1 = in->color1;
    s->chatColor2 = in->color2;
}
