#pragma once
// A guild's new name or type, bought with the rename or retype item: the
// zone checks the player and his item (29/172, 29/180), asks the world
// manager (29/175, 29/183), uses the item when it agreed (29/176, 29/184)
// and tells it once the database took the item (29/177, 29/185). The
// client hears 29/173 or 29/181.
//
// The asked name or type waits in the player until his item is used up:
// other players' requests never overwrite it.
#include <cstdint>

#include "server/PacketFrame.h"

namespace OrvelObjectClass {
class OrvelPlayer;
}
namespace UseEffect {
class UseItemBase;
}

namespace guild {

using Player = OrvelObjectClass::OrvelPlayer;

enum GuildChangeCode : uint16_t {
    kRenameDone = 6720,
    kRetypeDone = 6744,
    // Offsets from the done code of each.
    kChangeBusy = 1,
    kChangeMap = 2,
    kChangeItem = 3,
    kChangeLocked = 4,
    kChangeEmpty = 5,
};
constexpr int kGuildNameBytes = 16;
constexpr uint16_t kModesGuildChange = 86;  // modes 1, 2, 4, 6
constexpr uint8_t kRenameSpecial = 30, kRetypeSpecial = 31;

// The item check of both steps: 0 when the player may use the item of the
// slot, else the refusal code.
uint16_t sp_GuildChangeItemCheck(Player& p, uint8_t slot, bool retype);

// The agreed step: the check again, then the item is used and the name or
// type waits for its use.
void so_ply_GuildReName(Player& p, uint8_t slot, const uint8_t name[kGuildNameBytes]);
void so_ply_GuildReType(Player& p, uint8_t slot, uint8_t type);
// The item is used up: the world manager and the client are told.
void so_ply_GuildReNameItemUseSuccess(Player& p);
void so_ply_GuildReTypeItemUseSuccess(Player& p);

// What waits in the player (tests).
bool sp_GuildRenamePending(const Player& p, uint8_t name[kGuildNameBytes]);
bool sp_GuildRetypePending(const Player& p, uint8_t* type);
void sp_KeepGuildRename(Player& p, const uint8_t name[kGuildNameBytes]);
void sp_KeepGuildRetype(Player& p, uint8_t type);

// The use effects of the two items: consumed, then the success above.
const UseEffect::UseItemBase& GuildReNameEffect();
const UseEffect::UseItemBase& GuildReTypeEffect();

} // namespace guild
