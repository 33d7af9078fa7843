#pragma once
// Tables the loading stages read for their rows or only for the client data
// check: map link and way points and the client view tables.
#include "foundation/DataReader.h"
#include "server/LoadingStageRows.h"

extern BinaryDataBox<MapLinkPoint> gMapLinkPoint;
extern BinaryDataBox<MapWayPoint> gMapWayPoint;
// The reader the client view tables pass through (their digests stay).
extern CDataReader gViewData;
