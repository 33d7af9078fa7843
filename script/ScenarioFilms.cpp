/*
 * Starts the scenarios named in the maps' field-list rows, one row after another; a failed start
 * does not hold back the rows after it.
 */
#include "script/ScenarioFilms.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "script/ScenarioBookShelf.h"
#include "world/FieldMap.h"

int PlayMapScenarios(const MapScenarioEntry* maps, int count) {
    FUNCTION_TRACE("PlayMapScenarios");
    int started = 0;
    for (int i = 0; i < count; ++i) {
        const MapScenarioEntry& m = maps[i];
        // A null name also counts as none.
        if (!m.scenario || m.scenario[0] == '-' || m.scenario[0] == 0) continue;
        if (!m.map || m.map->fm_PlayFilm(m.scenario, nullptr) < 0)
            g_Assert.ac_AssertFail("Movie::CinemaComplex::cc_PlayFilm : Script Error", m.scenario);
        else
            ++started;
    }
    return started;
}
