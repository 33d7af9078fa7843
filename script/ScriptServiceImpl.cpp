#include "script/ScriptServiceImpl.h"

#include <new>

#include "script/CQuestStore.h"
#include "script/ScenarioBookShelf.h"

int32_t ScenarioCinema::cc_PlayFilm(const char* scenario, const void* argument, FieldMapBase* map) {
    (void)argument, (void)map;
    return films_.sf_PlayFilm(scenario);
}

void ScenarioCinema::cc_StopFilm(const char* scenario, FieldMapBase* map) {
    (void)map;
    films_.sf_StopFilm(scenario);
}

bool ScriptServiceImpl::sbs_ReadNAssert(const char* scenario) {
    g_ScenarioBookShelf.sbs_ReadNAssert(scenario);
    return true;
}

std::unique_ptr<Movie::CinemaComplex> ScriptServiceImpl::ss_NewCinemaComplex() {
    return std::unique_ptr<Movie::CinemaComplex>(new (std::nothrow) ScenarioCinema());
}

void InstallScriptService() {
    static ScriptServiceImpl service;
    script::Install(&service);
    InstallQuestStores();
}
