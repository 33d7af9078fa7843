/*
 * Defines the one global table that holds the level override rows.
 */
#include "command/AdminLvSet.h"

BinaryDataBox<AdminLvSet> gAdminLvSet;
