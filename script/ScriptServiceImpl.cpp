/*
 * Links the world's service interface to the script side: installation registers one static
 * service object after the keyword table is ensured, and a guild's win is passed on as a unit
 * event to the map's scripts.
 */
#include "script/ScriptServiceImpl.h"

#include <new>

#include "script/CQuestStore.h"
#include "script/QuillKeywordStatements.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScriptInterruptManager.h"
#include "world/FieldMap.h"
#include "world/ScriptInterrupts.h"
#include "script/SceneObjectOps.h"

bool ScriptServiceImpl::sbs_ReadNAssert(const char* scenario) {
    g_ScenarioBookShelf.sbs_ReadNAssert(scenario);
    return true;
}

std::unique_ptr<Movie::CinemaComplex> ScriptServiceImpl::ss_NewCinemaComplex() {
    // When memory runs out this yields a null pointer instead of throwing.
    return std::unique_ptr<Movie::CinemaComplex>(new (std::nothrow) ScenarioCinema());
}

void InstallScriptService() {
    QuillKeywordStatements::qks_EnsureTable();
    static ScriptServiceImpl service;
    script::Install(&service);
    InstallQuestStores();
    SceneObjectOps::Install();
}

void ScriptServiceImpl::sim_WinGuild(FieldMapBase* map, uint32_t guild) {
    // A map that is not a FieldMap is silently ignored.
    auto* field = dynamic_cast<FieldMap*>(map);
    if (field == nullptr) return;
    const ScriptInterrupt::InterruptEventWinGuild event(guild);
    field->fm_ScriptInterrupt(ScriptInterrupt::sim_UnitEvent, &event);
}
