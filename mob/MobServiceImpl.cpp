#include "mob/MobServiceImpl.h"

#include "mob/NPCManager.h"

const OrvelScript* MobServiceImpl::nm_GetNPCScript() { return &g_NPCManager.nm_GetNPCScript(); }

void InstallMobService() {
    static MobServiceImpl service;
    MobService::Install(&service);
}
