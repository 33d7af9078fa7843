/*
 * Turns a base object pointer into a pointer to a derived class by testing class descriptors
 * instead of using dynamic_cast. Each wrapper pairs one C++ class with its descriptor and passes
 * both to a shared template, which makes the test and the cast. A new wrapper must keep that
 * pairing exact, because nothing checks that the two agree.
 */
#pragma once
// Kind tests: the object itself when its class descriptor has the wanted
// class on its parent chain, else null (also for null).
#include "world/OrvelMob.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelNPC.h"
#include "world/OrvelPlayer.h"
#include "world/OrvelServant.h"

namespace ObjectCastDetail {
template <class T>
inline T* CastTo(OrvelObjectClass::OrvelObject* object, const ObjectClassInfo* wanted) {
    if (object == nullptr || !object->so_GetClassInfo()->oci_IsA(wanted))
        return nullptr;
    // The cast itself checks nothing: it is right only while the descriptor chain matches the C++
    // inheritance of T.
    return static_cast<T*>(object);
}
} // namespace ObjectCastDetail

inline OrvelObjectClass::OrvelMobileObject* CastToMobileObject(OrvelObjectClass::OrvelObject* object) {
    return ObjectCastDetail::CastTo<OrvelObjectClass::OrvelMobileObject>(object,
                                                                          &ObjectClassInfos::OrvelMobileObject);
}
inline OrvelObjectClass::OrvelPlayer* CastToPlayer(OrvelObjectClass::OrvelObject* object) {
    return ObjectCastDetail::CastTo<OrvelObjectClass::OrvelPlayer>(object, &ObjectClassInfos::OrvelPlayer);
}
// Descriptors below OrvelMob pass too, so NPCs, bandits, servants and pets are accepted when they
// report their own.
inline OrvelObjectClass::OrvelMob* CastToOrvelMob(OrvelObjectClass::OrvelObject* object) {
    return ObjectCastDetail::CastTo<OrvelObjectClass::OrvelMob>(object, &ObjectClassInfos::OrvelMob);
}
inline OrvelObjectClass::OrvelNPC* CastToNPC(OrvelObjectClass::OrvelObject* object) {
    return ObjectCastDetail::CastTo<OrvelObjectClass::OrvelNPC>(object, &ObjectClassInfos::OrvelNPC);
}
inline OrvelObjectClass::OrvelServant* CastToServant(OrvelObjectClass::OrvelObject* object) {
    return ObjectCastDetail::CastTo<OrvelObjectClass::OrvelServant>(object, &ObjectClassInfos::OrvelServant);
}
