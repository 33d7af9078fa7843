#include "server/AnnounceSystem.h"

BinaryDataBox<AnnounceData> gAnnounceSystem;
