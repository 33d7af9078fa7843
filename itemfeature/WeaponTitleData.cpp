#include "itemfeature/WeaponTitleData.h"

#include "foundation/CallTrace.h"

WeaponTitleData g_WeaponTitleData;

int WeaponTitleData::wtd_Load(const char* path, uint32_t code, uint32_t rowSize) {
    FUNCTION_TRACE("WeaponTitleData::wtd_Load");
    return reader_.dr_LoadAndCheck(path, code, rowSize) ? 1 : 0;
}
