#pragma once
// The events a map's running scenario films are told of
// (FieldMap::fm_ScriptInterrupt), with the argument each carries.
#include <cstdint>

namespace ScriptInterrupt {

enum Event : int32_t {
    sim_PickUpItem = 1,  // {uint16 item id, uint16 player handle}
    sim_TargetChange,    // {uint16 mob handle, uint16 target handle}
    sim_HPFull,          // uint16 mob handle
    sim_NPCClick,        // uint16 NPC handle
};

struct MobTarget {
    uint16_t mob;
    uint16_t target;
};

} // namespace ScriptInterrupt
