#pragma once
// What the subsystems above world give the world objects, without world
// knowing them: per-object state kept in slots made when the pools are
// built, and per-kind behaviour objects (see ObjectOpsTable.h).
#include <cstdint>

// Checked builds (debug, and the sanitizer builds, which define it) verify
// what a release build trusts.
#if !defined(ZONE_CHECKED) && !defined(NDEBUG)
#define ZONE_CHECKED 1
#endif

// The subsystems that keep state in world objects or give kinds behaviour.
enum class ObjectFeature : uint8_t {
    Player,
    Combat,
    Abstate,
    Mob,
    Item,
    ItemFeature,
    Social,
    Script,
    Lua,
    House,
    Command,
    Count,
};

constexpr unsigned kObjectFeatureCount = unsigned(ObjectFeature::Count);

// Base of one subsystem's state in one object. The subsystem that made it
// is the only one that reads it, so it casts back to its own type.
class ObjectFeatureState {
public:
    virtual ~ObjectFeatureState() = default;
};
