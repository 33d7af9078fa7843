#pragma once
// The events a map's running scenario films are told of
// (FieldMap::fm_ScriptInterrupt), with the record each carries. Every
// record is built by the caller and read only for the call.
#include <cstdint>

namespace ScriptInterrupt {

enum Event : int32_t {
    sim_PickUpItem = 1,  // {uint16 item id, uint16 player handle}
    sim_TargetChange,    // MobTarget
    sim_HPFull,          // uint16 mob handle
    sim_NPCClick,        // ClickEvent
    sim_AreaEntry,       // AreaEvent
    sim_AreaLeave,       // AreaEvent
    sim_ObjectDead,      // DeathEvent
    sim_AdminInterrupt,  // AdminEvent
    sim_UnitEvent,       // const InterruptEventArgument (script/ScriptInterruptManager.h)
};

inline constexpr int kEventNameSize = 32;
inline constexpr int kAdminBlockSize = 256;

struct MobTarget {
    uint16_t mob;
    uint16_t target;
};

// An area name from the client is not terminated: readers compare at most
// the 32 bytes.
struct AreaEvent {
    char area[kEventNameSize];
    uint16_t player;
};

struct ClickEvent {
    char index[kEventNameSize];
    uint16_t npc;
};

// Names: a mob's index name, empty for other kinds.
struct DeathEvent {
    uint16_t dead;
    char deadName[kEventNameSize];
    uint16_t killer;
    char killerName[kEventNameSize];
};

struct AdminEvent {
    char block[kAdminBlockSize];
    uint16_t value;
};

} // namespace ScriptInterrupt
