#pragma once
// Class descriptors of the world-object tree: one immutable record per class
// that has its own, naming the class and pointing at its parent's record.
// Kind tests walk this chain instead of asking the compiler's type info.

struct ObjectClassInfo {
    const char* name;
    const ObjectClassInfo* parent;

    // True when `wanted` is this record or one of its ancestors.
    bool oci_IsA(const ObjectClassInfo* wanted) const {
        for (const ObjectClassInfo* c = this; c != nullptr; c = c->parent)
            if (c == wanted)
                return true;
        return false;
    }
};

// Ground items, effect objects and sentinels have none of their own: they
// report the root's.
namespace ObjectClassInfos {
extern const ObjectClassInfo OrvelObject;
extern const ObjectClassInfo OrvelMobileObject;
extern const ObjectClassInfo OrvelPlayer;
extern const ObjectClassInfo OrvelMiniHouse;
extern const ObjectClassInfo OrvelNPC;
extern const ObjectClassInfo OrvelMob;
extern const ObjectClassInfo OrvelMagicField;
extern const ObjectClassInfo OrvelDoor;
extern const ObjectClassInfo OrvelBandit;
extern const ObjectClassInfo OrvelServant;
extern const ObjectClassInfo OrvelMover;
extern const ObjectClassInfo OrvelPet;
} // namespace ObjectClassInfos
