#include "combat/DamageBySoul.h"

#include "foundation/CallTrace.h"
#include "foundation/OrvelScript.h"
#include "server/StartupLoad.h"

namespace DamageBySoul {

SoulDamageContainer g_SoulDamageContainer;

void SoulDamageContainer::sdc_Load(const char* worldName) {
    FUNCTION_TRACE("DamageBySoul::SoulDamageContainer::sdc_Load");
    OrvelScript doc;
    if (!startup::ReadWorldText(doc, worldName, "DamageBySoul.txt"))
        startup::Stop("DamageBySoul::SoulDamageContainer::sdc_Load : Read DamageBySoul.txt fail", 0,
                      "DamageBySoul::SoulDamageContainer::sdc_Load");
}

const SoulDamage& SoulDamageContainer::sdc_Get(int64_t key) const {
    (void)key;
    return default_;
}

uint16_t SoulDamageContainer::sdc_Rate(int64_t key, int64_t souls) const {
    const SoulDamage& e = sdc_Get(key);
    return souls >= 0 && souls < SoulDamage::kSouls ? e.rate[souls] : 0;
}

} // namespace DamageBySoul
