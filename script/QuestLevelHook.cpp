#include "script/QuestLevelHook.h"

#include "foundation/CallTrace.h"
#include "world/ObjectHandle.h"

bool QuestLevelHookOps::CheckLevelUp(OrvelObjectClass::OrvelObject& self, uint8_t level) {
    FUNCTION_TRACE("CQuest::CheckLevelUp");
    (void)self, (void)level;
    return false;
}

void QuestLevelHook_Install() {
    static QuestLevelHookOps ops;
    ObjectOpsTable<script::ObjectOps>::Install(ObjectKind::Player, &ops);
}
