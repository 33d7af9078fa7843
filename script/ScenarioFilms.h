#pragma once
// The start-up stage that plays each map's scenario (its field-list row).

class FieldMap;

// One map's row for the stage "open": the map, the scenario its field-list
// row names ("-" or empty for none).
struct MapScenarioEntry {
    FieldMap* map;
    const char* scenario;
};

// Plays on every map whose scenario name does not begin with '-' that
// scenario (FieldMap::fm_PlayFilm); a film that cannot start is logged.
// Answers the films started.
int PlayMapScenarios(const MapScenarioEntry* maps, int count);
