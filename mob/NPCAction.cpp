#include "mob/NPCAction.h"

#include <algorithm>
#include <filesystem>

#include "foundation/CallTrace.h"
#include "server/StartupLoad.h"

namespace {

struct NPCActionFiles {
    OrvelScript conditions;
    OrvelScript actions;
    uint32_t conditionCount = 0;
    uint32_t actionCount = 0;
    std::vector<std::string> owners;
};

NPCActionFiles& Files() {
    static NPCActionFiles files;
    return files;
}

bool LoadTable(OrvelScript& doc, const char* path, const char* table, uint32_t* count) {
    *count = 0;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return true;
    if (!doc.ss_ReadFile(path)) return false;
    *count = doc.ss_RecordCount(table);
    return true;
}

constexpr const char* kActionFolder = "../9Data/Orvel/MobSetting/Action/";
constexpr const char* kTriggersExit = "NPCAction::Util::loadTriggers";

} // namespace

bool NPCAction_LoadConditions(const char* path) {
    FUNCTION_TRACE("NPCAction_LoadConditions");
    return LoadTable(Files().conditions, path, "NPCCondition", &Files().conditionCount);
}

bool NPCAction_LoadActions(const char* path) {
    FUNCTION_TRACE("NPCAction_LoadActions");
    return LoadTable(Files().actions, path, "NPCAction", &Files().actionCount);
}

namespace NPCAction {

uint32_t ConditionCount() { return Files().conditionCount; }
uint32_t ActionCount() { return Files().actionCount; }

namespace Util {

const std::vector<std::string>& triggerOwners() { return Files().owners; }

bool loadTriggers() {
    FUNCTION_TRACE("NPCAction::Util::loadTriggers");
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(kActionFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt") names.push_back(it->path().filename().string());
    if (names.empty()) startup::Stop("ZoneServer::zs_start_old : Invalid file path", 0, kTriggersExit);
    std::sort(names.begin(), names.end());
    Files().owners.clear();
    for (const std::string& name : names) {
        OrvelScript doc;
        uint32_t rows = doc.ss_ReadFile((kActionFolder + name).c_str()) ? doc.ss_RecordCount("Trigger") : 0;
        if (rows == 0) startup::Stop("TriggerGen_OptionReader : Invalid Table", "Trigger", kTriggersExit);
        const ORTable* table = doc.ss_FindTable("Trigger");
        for (uint32_t r = 0; r < rows; ++r) {
            int64_t condition = 0, action = 0;
            startup::TextNumber(*table, r, 0, &condition);
            startup::TextNumber(*table, r, 1, &action);
            if (condition == 0 || condition > int64_t(ConditionCount()))
                startup::Stop(r == 0 ? "TriggerGen_OptionReader : Invalid condition(0). ConditionID"
                                     : "TriggerGen_OptionReader : Invalid condition(1). ConditionID",
                              int(condition), kTriggersExit);
            if (action == 0 || action > int64_t(ActionCount()))
                startup::Stop(r == 0 ? "TriggerGen_OptionReader : Invalid action(0). ActionID"
                                     : "TriggerGen_OptionReader : Invalid action(1). ActionID",
                              int(action), kTriggersExit);
        }
        Files().owners.push_back(name.substr(0, name.rfind('.')));
    }
    return true;
}

} // namespace Util
} // namespace NPCAction
