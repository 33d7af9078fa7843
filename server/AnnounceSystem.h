#pragma once
// The announcement texts ("AnnounceData.orv"), read by the loading stage
// "moon"; the announcements themselves build on these rows.
#include "foundation/DataReader.h"
#include "server/ServerTableRows.h"

extern BinaryDataBox<AnnounceData> gAnnounceSystem;
