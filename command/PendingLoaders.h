#pragma once
// Stage steps whose subsystem is not built yet. Each is the least the stage
// needs until the real call replaces it here.
namespace pending {

// MapClusterManager::ClusterManager::cm_Init: the map clusters.
void MapClustersInit();

} // namespace pending
