// The drop-location manager is header-only (item/DropLocationManager.h):
// the world's placement search uses it below the item library.
#include "item/DropLocationManager.h"
