#include "mob/MobHatchery.h"

MobHatchery g_MobHatchery;
MobHatchery* g_pMobHatchery = nullptr;
