#pragma once
// A map's film slots: eight scenarios of the shelf playing on one map (the
// map's scenario player, Movie::CinemaComplex, plays through them). Until
// the scenario host is built, playing a film binds a free slot to a known
// scenario.
#include <cstdint>
#include <string>

class FieldMap;

class ScenarioFilms {
public:
    static constexpr int kSlots = 8;

    // The slot now playing the scenario; -1 when no slot is free or the
    // shelf does not know the scenario.
    int32_t sf_PlayFilm(const char* scenario);
    // Frees the slot playing the scenario, if one does.
    void sf_StopFilm(const char* scenario);
    int sf_Playing() const;
    const std::string& sf_Scenario(int slot) const { return slots_[slot < 0 || slot >= kSlots ? 0 : slot]; }

private:
    std::string slots_[kSlots];
};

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
