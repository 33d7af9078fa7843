#pragma once
// Building a server menu for a player (packet 15/1): the title, then the
// items, then the opening. The menu under construction keeps a buffer of its
// own, so packets built and sent between the calls leave it alone.
#include <cstddef>
#include <cstdint>

#include "mob/ServerMenuActor.h"
#include "server/PacketReader.h"

struct LocationRecord;

namespace ServerMenu {

constexpr int kTitleSize = 128;
constexpr int kItemTextSize = 32;
constexpr uint16_t kNoNPC = 0xFFFF;

#pragma pack(push, 1)
// 15/1 (no protocol name): the head, then count items.
struct MenuHead {
    uint16_t command;
    char title[kTitleSize];
    uint8_t replyKind;
    uint16_t npcHandle;
    int32_t x;
    int32_t y;
    uint16_t range;
    uint8_t count;
};
ZONE_PACKET_LAYOUT(MenuHead, 144);
struct MenuItem {
    uint8_t index;
    char text[kItemTextSize];
};
static_assert(sizeof(MenuItem) == 33);
#pragma pack(pop)

constexpr int kHeadLength = sizeof(MenuHead);
constexpr int kItemLength = sizeof(MenuItem);

// The player's actor; null for an object that keeps none.
ServerMenuActor* sp_GetServerMenuActor(OrvelObjectClass::OrvelObject& player);
// Starts 15/1 with the title and no items; clears the actor's entries and
// the menu-without-range flag.
OrvelObjectClass::OrvelObject& sp_ServerMenuTitle(OrvelObjectClass::OrvelObject& player, const char* title);
// Appends an item and registers its function with a copy of the data; the
// eleventh is logged and dropped.
OrvelObjectClass::OrvelObject& sp_ServerMenuItem(OrvelObjectClass::OrvelObject& player,
                                                 ServerMenuActor::Function function, const char* text,
                                                 const void* data, size_t length);
// Completes and sends 15/1 (position null: the player's own); remembers the
// player's own position for the range check of the answer.
OrvelObjectClass::OrvelObject& sp_ServerMenuOpen(OrvelObjectClass::OrvelObject& player, uint8_t replyKind,
                                                 uint16_t npcHandle, const LocationRecord* position,
                                                 uint16_t range);

} // namespace ServerMenu
