#pragma once
// The cursors' view of the player's lock list.
#include "item/InventoryCellLock.h"
