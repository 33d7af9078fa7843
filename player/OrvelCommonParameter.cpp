#include "player/OrvelCommonParameter.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

OrvelCommonParameter g_OrvelCommonParameter;

OrvelCommonParameter::OrvelCommonParameter() {
    for (int i = 0; i < kDefaultRates; ++i) values_[i] = 1000;
}

void OrvelCommonParameter::scp_Load(const char* worldName) {
    FUNCTION_TRACE("OrvelCommonParameter::scp_Load");
    if (!startup::ReadWorldText(doc_, worldName, "ChrCommon.txt"))
        startup::Stop("PrimaryParameterTable::ppt_Load : Error in read : ChrCommon.txt", doc_.ss_ErrorLine(),
                      "OrvelCommonParameter::scp_Load");
}
