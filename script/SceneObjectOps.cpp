/*
 * Plugs scene behaviour into the script operation table by object kind, and holds the path and
 * duplication steps behind it. A path is a queue in the object's QuillSceneState: each scenario
 * move takes at most one point from its front, and the object counts as idle only when that queue
 * is empty and it has stopped. Duplication takes objects from the global manager and regenerates
 * them from the original's own values.
 */
#include "script/SceneObjectOps.h"

#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "mob/MobService.h"
#include "script/QuillSceneState.h"
#include "script/ScriptService.h"
#include "world/FieldMapBase.h"
#include "world/ObjectCasts.h"
#include "world/OrvelDropItem.h"
#include "world/OrvelMobileObject.h"
#include "world/OrvelObjectManager.h"

namespace SceneObjectOps {

namespace {

constexpr uint16_t kWalk = 24, kRun = 26;

class SceneMobOps : public script::ObjectOps {
public:
    // Idle: nothing moving and no scripted point waiting.
    bool so_scene_IsIdle(const OrvelObjectClass::OrvelObject& self) override {
        // An object that was never given a scene state counts as having an empty path.
        const QuillSceneState* s = QuillSceneState::Find(self);
        return !self.so_HasMoveOrAction() && (s == nullptr || s->pathCount == 0);
    }
    void smo_MoveByScenario(OrvelObjectClass::OrvelObject& self) override { SceneObjectOps::TakeNextPoint(self); }
};

class SceneDropItemOps : public script::ObjectOps {
public:
    void so_scene_EraseItem(OrvelObjectClass::OrvelObject& self, uint16_t itemIndex, int32_t) override {
        auto* item = dynamic_cast<OrvelObjectClass::OrvelDropItem*>(&self);
        if (item != nullptr && item->sdi_Record().ItemID() == itemIndex) item->so_RetrateFromMap();
    }
};

} // namespace

void TakeNextPoint(OrvelObjectClass::OrvelObject& self) {
    const QuillSceneState* found = QuillSceneState::Find(self);
    if (found == nullptr || found->pathCount == 0) return;
    auto* mobile = CastToMobileObject(&self);
    // A mobile still under way leaves the point queued for a later call; taking it now would cut
    // the current walk short.
    if (mobile == nullptr || mobile->so_GetMoveState() != 0 || mobile->so_HasMoveStep()) return;
    QuillSceneState* s = QuillSceneState::Of(self);
    // Copied out before the shift overwrites entry 0. With pathCount 3, two entries slide down and
    // the count becomes 2; with 1, zero bytes move.
    const QuillSceneState::PathPoint point = s->path[0];
    std::memmove(s->path, s->path + 1, sizeof s->path[0] * size_t(s->pathCount - 1));
    --s->pathCount;
    const LocationRecord to{point.x, point.y};
    if (point.mode == 1)
        mobile->so_MoveByServer(to, kWalk, kWalk, 1, 0);
    else
        mobile->so_MoveByServer(to, kRun, kRun, 2, 0);
}

int DuplicateMob(OrvelObjectClass::OrvelObject& self, int32_t count) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMob::so_scene_Duplicate");
    const FieldMapBase* map = self.so_GetFieldMap();
    if (count <= 0 || map == nullptr || CastToOrvelMob(&self) == nullptr) return 0;
    // One byte more than the 12 of the name, so a name that fills its field is still terminated.
    // Each place points into this buffer.
    char mapName[13] = {};
    std::memcpy(mapName, map->fm_Name.fn_Bytes, 12);
    int made = 0;
    for (int32_t i = 0; i < count; ++i) {
        ObjectHandle handle = kNoObject;
        OrvelObjectClass::OrvelObject* copy = g_OrvelObjectManager.som_AllocObject(&handle, self.so_ObjectType());
        if (copy == nullptr) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelMobRegen::sa_Step : Too many mob", 0);
            break;
        }
        mob::RegenPlace place;
        place.mapName = mapName;
        place.x = self.so_GetLocationX(), place.y = self.so_GetLocationY();
        // Facing is held in steps of two degrees: 45 becomes 90.
        place.degrees = int32_t(self.so_GetFacing()) * 2;
        place.handle = handle;
        place.mobId = self.so_GetMobID();
        place.registNumber = 0xFFFFFFFFu;
        place.level = -1;
        // Nonzero means the copy was not placed. It is unmarked if needed and given back to the
        // pool, and the loop goes on, so the result can be below count.
        if (mob::ObjectOps::Of(*copy).so_mob_Regenerate(*copy, place) != 0) {
            if (copy->so_IsMarked()) copy->so_Unmark(0, false, 3);
            g_OrvelObjectManager.som_FreeObject(handle, 0, 22);
            continue;
        }
        ++made;
    }
    return made;
}

void Install() {
    // Static because the table is given their addresses. One instance serves five kinds, so it
    // must hold no state of a single object.
    static SceneMobOps mobs;
    static SceneDropItemOps items;
    for (uint8_t kind : {ObjectKind::Mob, ObjectKind::NPC, ObjectKind::Bandit, ObjectKind::Servant, ObjectKind::Pet})
        ObjectOpsTable<script::ObjectOps>::Install(kind, &mobs);
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::DropItem, &items);
}

} // namespace SceneObjectOps
