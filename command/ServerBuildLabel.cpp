/*
 * Joins the label into one constant string at compile time, so nobody frees it.
 */
#include "command/ServerBuildLabel.h"

const char* ServerBuildLabel() { return "ZoneServer " __DATE__ " " __TIME__; }
