/*
 * Chooses the map container at each call from one unowned, file-local pointer.
 */
#include "world/ZoneFields.h"

#include "world/FieldContainer.h"

namespace {
FieldContainer* g_current = nullptr;
}

FieldContainer& ZoneFields() { return g_current ? *g_current : g_FieldContainer; }

void ZoneFields_Set(FieldContainer* container) { g_current = container; }
