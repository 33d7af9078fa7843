/*
 * Holds the single definitions of the two script objects declared as shared.
 */
#include "server/MessageScripts.h"

OrvelScript g_ETCScript;
OrvelScript g_MenuStringScript;
