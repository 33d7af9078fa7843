#include "mob/MerchantCityData.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

MerchantCityData g_MerchantCityData;

void MerchantCityData::mcd_Load() {
    FUNCTION_TRACE("MerchantCityData::mcd_Load");
    startup::ReadTableOrStop(rows_, "ItemMerchantInfo.orv");
}
