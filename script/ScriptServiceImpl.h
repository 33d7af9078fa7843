#pragma once
// The quest and event-script subsystem's answers to what the world asks of
// it: scenarios come from the shelf, and every map's scenario player plays
// them in its film slots.
#include "script/ScenarioFilms.h"
#include "script/ScriptService.h"

// A map's scenario player over eight film slots.
class ScenarioCinema : public Movie::CinemaComplex {
public:
    int32_t cc_PlayFilm(const char* scenario, const void* argument, FieldMapBase* map) override;
    void cc_StopFilm(const char* scenario, FieldMapBase* map) override;
    bool cc_IsRunning() const override { return films_.sf_Playing() > 0; }
    size_t cc_MemorySize() const override { return sizeof(*this); }
    const ScenarioFilms& sc_Films() const { return films_; }

private:
    ScenarioFilms films_;
};

class ScriptServiceImpl : public script::Service {
public:
    // Stops the server when the scenario has no file.
    bool sbs_ReadNAssert(const char* scenario) override;
    std::unique_ptr<Movie::CinemaComplex> ss_NewCinemaComplex() override;
};

// Installs the script service in place of the neutral one.
void InstallScriptService();
