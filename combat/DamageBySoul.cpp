#include "combat/DamageBySoul.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace DamageBySoul {

SoulDamageContainer g_SoulDamageContainer;

void SoulDamageContainer::sdc_Load(const char* worldName) {
    FUNCTION_TRACE("DamageBySoul::SoulDamageContainer::sdc_Load");
    if (!startup::ReadWorldText(doc_, worldName, "DamageBySoul.txt"))
        startup::Stop("DamageBySoul::SoulDamageContainer::sdc_Load : Read DamageBySoul.txt fail", 0,
                      "DamageBySoul::SoulDamageContainer::sdc_Load");
}

} // namespace DamageBySoul
