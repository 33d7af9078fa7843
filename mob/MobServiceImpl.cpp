#include "mob/MobServiceImpl.h"

#include <string>

#include "foundation/CallTrace.h"
#include "mob/MobHatchery.h"
#include "mob/MobHatcheryService.h"
#include "mob/MobDeadCount.h"
#include "mob/MobKindOps.h"
#include "mob/MobPlayerState.h"
#include "mob/MobSpawn.h"
#include "mob/NPCManager.h"
#include "mob/ServerMenu.h"
#include "mob/ServerMenuFuncter.h"
#include "server/MessageScripts.h"
#include "world/OrvelObjectManager.h"

const OrvelScript* MobServiceImpl::nm_GetNPCScript() { return &g_NPCManager.nm_GetNPCScript(); }

void MobServiceImpl::sp_AskDeleteInstanceDungeon(OrvelObjectClass::OrvelObject& player, int32_t kind,
                                                 int32_t regnum) {
    FUNCTION_TRACE("MobServiceImpl::sp_AskDeleteInstanceDungeon");
    std::string title(g_MenuStringScript.ss_GetScrString("ID_DeleteNow"));
    std::string yes(g_ETCScript.ss_GetScrString("Yes"));
    std::string no(g_ETCScript.ss_GetScrString("No"));
    const int32_t holder[2] = {kind, regnum};
    ServerMenu::sp_ServerMenuTitle(player, title.c_str());
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuFuncter::smfm_DeleteInstanceDungeon, yes.c_str(), holder,
                                  sizeof holder);
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuFuncter::smfm_Cancel, no.c_str(), nullptr, 0);
    ServerMenu::sp_ServerMenuOpen(player, 0, ServerMenu::kNoNPC, nullptr, 1000);
}

void MobServiceImpl::emr_RegenStep() { g_MobHatchery.mh_RegenStep(); }

namespace {
// Each map's regeneration file, loaded as the map is.
class HatcheryServiceImpl : public mob::HatcheryService {
public:
    void mh_Load(const char* worldFolder, const char* mapName) override { g_MobHatchery.mh_Load(worldFolder, mapName); }
};
} // namespace
void MobServiceImpl::mdc_Count(FieldMap& map, uint16_t mobID) { MobDeadCount(map).mdc_Count(mobID); }

bool MobPlayerOps::sma_IsEmpty(const OrvelObjectClass::OrvelObject& self) {
    MobPlayerState* state = MobPlayerState::Of(const_cast<OrvelObjectClass::OrvelObject&>(self));
    return state == nullptr || state->serverMenu.sma_IsEmpty();
}

void InstallMobService() {
    static MobServiceImpl service;
    static MobPlayerOps players;
    static HatcheryServiceImpl hatchery;
    MobService::Install(&service);
    mob::InstallHatchery(&hatchery);
    ObjectOpsTable<mob::ObjectOps>::Install(ObjectKind::Player, &players);
    g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Mob, ObjectKind::Player, &MobPlayerState::Make);
    MobKindOps::Install();
    // The placing's operations and state take over the monster kinds' (they
    // derive from the kinds' own).
    InstallMobSpawn();
}
