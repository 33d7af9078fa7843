#pragma once
// The two message documents of the text-table context, read by the loading
// stage "yellow": server texts ("ETC") and menu texts ("MenuString").
#include "foundation/OrvelScript.h"

extern OrvelScript g_ETCScript;
extern OrvelScript g_MenuStringScript;
