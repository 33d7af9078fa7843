#include "mob/MobRoaming.h"

#include <cstring>

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace MobRoaming {

MobRoamingSet g_MobRoamingSet;

namespace {
constexpr size_t kNameWidth = 20;
}

OrvelScript* MobRoamingSet::mrs_Get(const char* name) {
    auto it = paths_.find(std::string(name, strnlen(name, kNameWidth)));
    return it == paths_.end() ? nullptr : it->second.get();
}

OrvelScript* MobRoamingSet::mrs_Load(const char* worldName, const char* name) {
    std::string key(name, strnlen(name, kNameWidth));
    if (OrvelScript* path = mrs_Get(key.c_str())) return path;
    auto doc = std::make_unique<OrvelScript>();
    std::string own = std::string("../9Data/Orvel/World/") + worldName + "/MobRoam/" + key + ".txt";
    if (!doc->ss_ReadFile(own.c_str())) {
        doc = std::make_unique<OrvelScript>();
        if (!doc->ss_ReadFile(("../9Data/Orvel/MobRoam/" + key + ".txt").c_str())) return nullptr;
    }
    OrvelScript* path = doc.get();
    paths_[key] = std::move(doc);
    return path;
}

void MobRoamingSet::mrs_Load(const char* worldName) {
    FUNCTION_TRACE("MobRoaming::MobRoamingSet::mrs_Load");
    OrvelScript list;
    if (!list.ss_ReadFile("../9Data/Orvel/World/QuillScript.txt"))
        startup::Stop("MobRoaming::MobRoamingSet::mrs_Load : Option read error", list.ss_ErrorLine(),
                      "MobRoaming::MobRoamingSet::mrs_Load");
    const ORTable* table = list.ss_FindTable("RoamingData");
    if (!table) return;
    int column = table->FindColumn(Name5("RoamingFile"));
    for (uint32_t i = 0; i < table->records.size(); ++i) {
        int kind = column < 0 || table->records[i].fieldCount <= column ? 0 : table->Field(i, column).f_Kind();
        if (kind != kORString)
            startup::Stop("ScenarioBookShelf::sbs_LoadScripts : Type error", kind, "ScenarioBookShelf::sbs_LoadScripts");
        std::string name = startup::TextString(*table, i, column);
        if (!mrs_Load(worldName, name.c_str()))
            startup::Stop("MobRoaming::MobRoamingSet::mrs_Load : Roaming Data(in QuillScript.txt)not found", name.c_str(),
                          "ScenarioBookShelf::sbs_LoadScripts");
    }
}

} // namespace MobRoaming
