#pragma once
// Object handles: every world object is named by a 16-bit handle. Each kind
// owns one fixed, contiguous range, so a handle alone gives the kind and the
// pool slot.
#include <cstdint>

using ObjectHandle = uint16_t;

constexpr ObjectHandle kNoObject = 0xFFFF;

// Kind numbers: what so_ObjectType answers and the index of the kind's pool.
namespace ObjectKind {
enum : uint8_t {
    AxialFlag = 0,
    DropItem = 1,
    Player = 2,
    MiniHouse = 3,
    NPC = 4,
    Mob = 5,
    MagicField = 6,
    Door = 7,
    Bandit = 8,
    Effect = 9,
    Servant = 10,
    Mover = 11,
    Pet = 12,
    Count = 13,
    // The two abstract bases, and "no kind" when a handle is decoded.
    None = 255,
};
} // namespace ObjectKind

struct ObjectKindRange {
    uint16_t first;    // handle of pool slot 0
    uint16_t capacity; // pool size
};

// Indexed by kind. Between movers and pets lie 500 handles of no kind.
inline constexpr ObjectKindRange kObjectKindRanges[ObjectKind::Count] = {
    {13500, 3584}, // sentinels: seven per map for 512 maps
    {10500, 3000}, // ground items
    {8000, 1500},  // players
    {9500, 1000},  // mini houses
    {17084, 256},  // NPCs
    {0, 8000},     // mobs
    {20388, 250},  // magic fields
    {20638, 1000}, // doors
    {17340, 2048}, // bandits
    {19388, 1000}, // effects
    {21638, 500},  // servants
    {22138, 1000}, // movers
    {23638, 1500}, // pets
};

inline constexpr uint16_t ObjectPoolCapacity(uint8_t kind) {
    return kind < ObjectKind::Count ? kObjectKindRanges[kind].capacity : 0;
}

// The kind of a handle (255 for none) and, through index, its pool slot
// (0xFFFF for none).
uint8_t oh_Decode(ObjectHandle handle, uint16_t* index);

// The kind's handle maker: first handle + index when index is below the
// pool size, stored in *out (when given); 0xFFFF with *out untouched
// otherwise, or for an unknown kind.
ObjectHandle oh_Make(uint8_t kind, uint16_t index, ObjectHandle* out = nullptr);
