/*
 * Defines the shared map point tables and the view table reader.
 */
#include "server/LoadingStageTables.h"

BinaryDataBox<MapLinkPoint> gMapLinkPoint;
BinaryDataBox<MapWayPoint> gMapWayPoint;
CDataReader gViewData;
