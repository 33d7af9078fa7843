#include "item/UseClassTypeInfo.h"

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

UseClassTypeInfoBox g_UseClassTypeInfo;

void UseClassTypeInfoBox::ucti_Load() {
    FUNCTION_TRACE("UseClassTypeInfoBox::ucti_Load");
    startup::ReadTableOrStop(rows_, "UseClassTypeInfo.orv");
}
