#pragma once
// The monster, NPC and pet subsystem's answers to what lower subsystems ask
// of it, as far as they are built: the NPC document.
#include "mob/MobService.h"

class MobServiceImpl : public MobService {
public:
    const OrvelScript* nm_GetNPCScript() override;
};

// Installs the subsystem's service in place of the neutral one.
void InstallMobService();
