#include "script/ScenarioFilms.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "script/ScenarioBookShelf.h"
#include "world/FieldMap.h"

int32_t ScenarioFilms::sf_PlayFilm(const char* scenario) {
    FUNCTION_TRACE("Movie::CinemaComplex::cc_PlayFilm");
    if (!scenario || !g_ScenarioBookShelf.sbs_GetScenarioBook(scenario)) return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (!slots_[i].empty()) continue;
        slots_[i] = scenario;
        return i;
    }
    return -1;
}

void ScenarioFilms::sf_StopFilm(const char* scenario) {
    if (!scenario) return;
    for (std::string& slot : slots_)
        if (slot == scenario) {
            slot.clear();
            return;
        }
}

int ScenarioFilms::sf_Playing() const {
    int n = 0;
    for (const std::string& s : slots_) n += s.empty() ? 0 : 1;
    return n;
}

int PlayMapScenarios(const MapScenarioEntry* maps, int count) {
    FUNCTION_TRACE("PlayMapScenarios");
    int started = 0;
    for (int i = 0; i < count; ++i) {
        const MapScenarioEntry& m = maps[i];
        if (!m.scenario || m.scenario[0] == '-' || m.scenario[0] == 0) continue;
        if (!m.map || m.map->fm_PlayFilm(m.scenario, nullptr) < 0)
            g_Assert.ac_AssertFail("Movie::CinemaComplex::cc_PlayFilm : Script Error", m.scenario);
        else
            ++started;
    }
    return started;
}
