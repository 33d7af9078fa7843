#include "script/ScriptServiceImpl.h"

#include <new>

#include "script/CQuestStore.h"
#include "script/QuillKeywordStatements.h"
#include "script/ScenarioBookShelf.h"
#include "script/SceneObjectOps.h"

bool ScriptServiceImpl::sbs_ReadNAssert(const char* scenario) {
    g_ScenarioBookShelf.sbs_ReadNAssert(scenario);
    return true;
}

std::unique_ptr<Movie::CinemaComplex> ScriptServiceImpl::ss_NewCinemaComplex() {
    return std::unique_ptr<Movie::CinemaComplex>(new (std::nothrow) ScenarioCinema());
}

void InstallScriptService() {
    QuillKeywordStatements::qks_EnsureTable();
    static ScriptServiceImpl service;
    script::Install(&service);
    InstallQuestStores();
    SceneObjectOps::Install();
}
