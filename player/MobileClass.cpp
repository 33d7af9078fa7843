/*
 * Picks the CharClass that speaks for an object from its class info: players by their own class,
 * mobs by a shared one, the rest by the plain class.
 */
#include "player/MobileClass.h"

#include "player/CharClassManager.h"
#include "player/PlayerState.h"
#include "world/ObjectClassInfo.h"
#include "world/OrvelPlayer.h"

const CharClass& smo_GetCharClass(const OrvelObjectClass::OrvelObject& object) {
    const ObjectClassInfo* info = object.so_GetClassInfo();
    if (info->oci_IsA(&ObjectClassInfos::OrvelPlayer)) {
        PlayerState* s = PlayerState::Of(static_cast<const OrvelObjectClass::OrvelPlayer&>(object));
        if (s == nullptr) return g_CharClassManager.ccm_PlainClass();
        // Before the first recalculation the shape already names the class.
        if (s->parameters.charClass == nullptr) s->parameters.charClass = &g_CharClassManager.ccm_GetClass(s->ClassId());
        return *s->parameters.charClass;
    }
    if (info->oci_IsA(&ObjectClassInfos::OrvelMob)) return g_CharClassManager.ccm_MobClass();
    return g_CharClassManager.ccm_PlainClass();
}
