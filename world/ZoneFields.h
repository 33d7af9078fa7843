#pragma once
// The zone's map container as the world objects' own operations reach it:
// the global one, or one a test sets up.
class FieldContainer;

FieldContainer& ZoneFields();
// Null restores the global container.
void ZoneFields_Set(FieldContainer* container);
