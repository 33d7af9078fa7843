/*
 * Defines the parent links that oci_IsA climbs, so the shape of this tree decides which kind tests
 * succeed. Records are matched by address; the name takes no part in the test.
 */
#include "world/ObjectClassInfo.h"

// Constant-initialised, so they are ready before any static constructor runs.
namespace ObjectClassInfos {
// The root: its null parent is what ends a climb that found no match.
constinit const ObjectClassInfo OrvelObject{"OrvelObjectClass::OrvelObject", nullptr};
constinit const ObjectClassInfo OrvelMobileObject{"OrvelObjectClass::OrvelMobileObject", &OrvelObject};
constinit const ObjectClassInfo OrvelPlayer{"OrvelPlayer", &OrvelMobileObject};
constinit const ObjectClassInfo OrvelMiniHouse{"OrvelObjectClass::OrvelMiniHouse", &OrvelObject};
constinit const ObjectClassInfo OrvelMob{"OrvelObjectClass::OrvelMob", &OrvelMobileObject};
// Its parent is the mob record, so a test for OrvelMob succeeds on the second step, while one for
// OrvelPlayer climbs to the root and fails.
constinit const ObjectClassInfo OrvelNPC{"OrvelObjectClass::OrvelNPC", &OrvelMob};
constinit const ObjectClassInfo OrvelMagicField{"OrvelObjectClass::OrvelMagicField", &OrvelObject};
constinit const ObjectClassInfo OrvelDoor{"OrvelObjectClass::OrvelDoor", &OrvelMobileObject};
constinit const ObjectClassInfo OrvelBandit{"OrvelObjectClass::OrvelBandit", &OrvelMob};
constinit const ObjectClassInfo OrvelServant{"OrvelObjectClass::OrvelServant", &OrvelMob};
constinit const ObjectClassInfo OrvelMover{"OrvelObjectClass::OrvelMover", &OrvelMobileObject};
constinit const ObjectClassInfo OrvelPet{"OrvelObjectClass::OrvelPet", &OrvelMob};
} // namespace ObjectClassInfos
