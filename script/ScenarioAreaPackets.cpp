// 27/6 and 27/8: a client says that its player walked into or out of an area
// a film watches (the film's "interruptset" sent 27/5 or 27/7 with the area).
// The event reaches every film of the player's own map; the units check the
// player's place themselves before they fire.
#include <cstring>

#include "foundation/CallTrace.h"
#include "script/ScriptPacketHandlers.h"
#include "server/PacketReader.h"
#include "world/FieldMap.h"
#include "world/OrvelPlayer.h"
#include "world/ScriptInterrupts.h"

namespace {

void ScenarioAreaEvent(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n, int32_t event,
                       const char* handler) {
    FUNCTION_TRACE(handler);
    // The command word, then the 32-byte area name.
    if (!PacketHasLength(handler, n, 2 + ScriptInterrupt::kEventNameSize)) return;
    const uint8_t mode = player.so_GetMode();
    if (mode != 1 && mode != 2 && mode != 6) return;
    auto* map = dynamic_cast<FieldMap*>(player.so_GetFieldMap());
    if (map == nullptr || map->fm_GetScenarioPlayer() == nullptr) return;
    ScriptInterrupt::AreaEvent record{};
    // The name is the client's: cut at its first NUL, zero after it.
    const char* name = reinterpret_cast<const char*>(packet) + 2;
    std::memcpy(record.area, name, strnlen(name, sizeof record.area));
    record.player = uint16_t(player.so_OwnHandle());
    map->fm_ScriptInterrupt(event, &record);
}

} // namespace

void ScriptClientPackets::sp_NC_SCENARIO_AREAENTRY_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                       uint16_t) {
    ScenarioAreaEvent(player, packet, n, ScriptInterrupt::sim_AreaEntry,
                      "OrvelObjectClass::OrvelPlayer::sp_NC_SCENARIO_AREAENTRY_ACK");
}

void ScriptClientPackets::sp_NC_SCENARIO_AREALEAVE_ACK(OrvelObjectClass::OrvelPlayer& player, NETCOMMAND* packet, int n,
                                                       uint16_t) {
    ScenarioAreaEvent(player, packet, n, ScriptInterrupt::sim_AreaLeave,
                      "OrvelObjectClass::OrvelPlayer::sp_NC_SCENARIO_AREALEAVE_ACK");
}
