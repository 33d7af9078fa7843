/*
 * Keeps one tick per player slot in a shared array indexed by the handle, so a value belongs to
 * the slot and stays there until it is set again or cleared.
 */
#include "player/LastPacketTick.h"

#include <array>

#include "world/ObjectCasts.h"
#include "world/ObjectHandle.h"

namespace last_packet {

namespace {

std::array<uint32_t, ObjectPoolCapacity(ObjectKind::Player)> g_Ticks{};

uint32_t* Slot(const OrvelObjectClass::OrvelObject& player) {
    if (player.so_ObjectType() != ObjectKind::Player) return nullptr;
    // A handle below the player range wraps to a huge unsigned number, so the single size check
    // below rejects both sides.
    const uint32_t slot = uint32_t(player.so_OwnHandle()) - kObjectKindRanges[ObjectKind::Player].first;
    return slot < g_Ticks.size() ? &g_Ticks[slot] : nullptr;
}

} // namespace

void Set(const OrvelObjectClass::OrvelObject& player, uint32_t tick) {
    if (uint32_t* t = Slot(player)) *t = tick;
}

uint32_t Get(const OrvelObjectClass::OrvelObject& player) {
    const uint32_t* t = Slot(player);
    return t != nullptr ? *t : 0;
}

void Clear(const OrvelObjectClass::OrvelObject& player) { Set(player, 0); }

} // namespace last_packet
