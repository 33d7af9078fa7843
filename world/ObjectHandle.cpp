/*
 * Converts between a handle and its kind and slot by arithmetic on the range table alone. No
 * object is looked up, so a decoded slot may well be empty.
 */
#include "world/ObjectHandle.h"

namespace {

// Kinds in handle order, so decoding is a short walk over ascending ranges.
constexpr uint8_t kKindsByHandle[ObjectKind::Count] = {
    ObjectKind::Mob,     ObjectKind::Player,     ObjectKind::MiniHouse, ObjectKind::DropItem, ObjectKind::AxialFlag,
    ObjectKind::NPC,     ObjectKind::Bandit,     ObjectKind::Effect,    ObjectKind::MagicField, ObjectKind::Door,
    ObjectKind::Servant, ObjectKind::Mover,      ObjectKind::Pet,
};

} // namespace

uint8_t oh_Decode(ObjectHandle handle, uint16_t* index) {
    for (uint8_t kind : kKindsByHandle) {
        const ObjectKindRange& r = kObjectKindRanges[kind];
        // Ranges ascend, so a handle below this start lies in a gap: 23200 is past the movers'
        // last, 23137, and below the pets' first, 23638.
        if (handle < r.first)
            break;
        if (uint32_t(handle) < uint32_t(r.first) + r.capacity) {
            if (index)
                *index = uint16_t(handle - r.first);
            return kind;
        }
    }
    if (index)
        *index = 0xFFFF;
    return ObjectKind::None;
}

ObjectHandle oh_Make(uint8_t kind, uint16_t index, ObjectHandle* out) {
    // The capacity test keeps an index out of the next kind's range: player 1499 gives 9499, but
    // 1500 would give 9500, a mini house.
    if (kind >= ObjectKind::Count || index >= kObjectKindRanges[kind].capacity)
        return kNoObject;
    ObjectHandle h = ObjectHandle(kObjectKindRanges[kind].first + index);
    if (out)
        *out = h;
    return h;
}
