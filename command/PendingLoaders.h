#pragma once
// Stage steps whose loaders are being built elsewhere (the map container and
// its tables). Each is the least the stage needs until the real loader
// replaces it here.
namespace pending {

// The map tables of the world subsystem.
void MapClustersInit();
void TownPortalLoad();
void RecallPointLoad(const char* worldName);
void SubLayerLoad(const char* worldName);
void FieldLvConditionLoad();
void BmpDataLoad();
void FieldListLoad(const char* worldName);
void AbstateInFieldLoad();
void MapBuffLoad();
// Stage "open": the scenario each map's field-list row names.
void PlayMapScenarios();

} // namespace pending
