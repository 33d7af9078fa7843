#include "item/DropLocationManager.h"

DropLocationManager g_DropLocationManager;
