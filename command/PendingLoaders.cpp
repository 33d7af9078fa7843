#include "command/PendingLoaders.h"

namespace pending {

void MapClustersInit() {}

} // namespace pending
