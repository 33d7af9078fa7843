#include "itemfeature/ChargedItemEffect.h"

ChargedItemEffectDataBox<ChargedEffect> g_ChargedBuffDataBox;
