/*
 * Turns the trigger text files into lists kept per monster id, and runs a trigger's actions when
 * its condition asks for them. loadTriggers passes each file's table to ReadTriggers and stores
 * the result under the id that g_MobDataBox gives for the file name, so the monster names have to
 * be loaded first. Lookups then go through Find, a binary search over the sorted entries.
 */
#include "mob/MobTrigger.h"

#include <algorithm>
#include <filesystem>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/MobDataBox.h"
#include "server/StartupLoad.h"

namespace NPCAction {

TriggerDictionary g_TriggerDictionary;

namespace {

constexpr const char* kActionFolder = "../9Data/Orvel/MobSetting/Action/";
constexpr const char* kTriggersExit = "NPCAction::Util::loadTriggers";

std::vector<std::string>& Owners() {
    static std::vector<std::string> owners;
    return owners;
}

} // namespace

void Trigger::doActions(Object& object, Object& player) const {
    for (const IAction* a : actions_)
        if (a != nullptr) a->act(object, player);
}

uint32_t Trigger::notify(const NotifyContext& c) const {
    if (condition_ == nullptr) {
        g_Assert.ac_AssertFail("NPCAction::Trigger::notify : null condition_", 0);
        return kDrop;
    }
    const uint32_t result = condition_->notify(c);
    // With either object missing the actions are skipped, but the caller still gets the
    // condition's full result, the act bit included.
    if ((result & kAct) != 0 && c.object != nullptr && c.player != nullptr) doActions(*c.object, *c.player);
    return result;
}

TriggerList ReadTriggers(const ORTable& table) {
    TriggerList list;
    const uint32_t rows = uint32_t(table.records.size());
    if (rows == 0) startup::Stop("TriggerGen_OptionReader : Invalid Table", "Trigger", kTriggersExit);
    // -1 means no row has been read yet; accepted condition numbers start at 1, so it can't clash
    // with one.
    int64_t last = -1;
    std::vector<const IAction*> actions;
    for (uint32_t r = 0; r < rows; ++r) {
        int64_t condition = 0, action = 0;
        startup::TextNumber(table, r, 0, &condition);
        startup::TextNumber(table, r, 1, &action);
        if (condition <= 0 || condition > int64_t(ConditionCount()))
            startup::Stop(r == 0 ? "TriggerGen_OptionReader : Invalid condition(0). ConditionID"
                                 : "TriggerGen_OptionReader : Invalid condition(1). ConditionID",
                          int(condition), kTriggersExit);
        if (action <= 0 || action > int64_t(ActionCount()))
            startup::Stop(r == 0 ? "TriggerGen_OptionReader : Invalid action(0). ActionID"
                                 : "TriggerGen_OptionReader : Invalid action(1). ActionID",
                          int(action), kTriggersExit);
        // A trigger is closed only when the number changes, so equal numbers that are not adjacent
        // stay apart: rows (3,1), (3,4), (5,2), (3,7) give three triggers, 3 with actions 1 and 4,
        // 5 with 2, and 3 with 7.
        if (condition != last && last != -1) {
            list.emplace_back(Condition(uint32_t(last)), std::move(actions));
            // A moved-from vector has no promised content, so it is emptied before the next
            // trigger collects its actions.
            actions.clear();
        }
        last = condition;
        actions.push_back(Action(uint32_t(action)));
    }
    // The last group has no following row to close it, so it is added here.
    list.emplace_back(Condition(uint32_t(last)), std::move(actions));
    return list;
}

const TriggerList* TriggerDictionary::Find(uint16_t mobId) const {
    if (mobId == MobDataBox::kNoMob) return nullptr;
    auto it = std::lower_bound(lists_.begin(), lists_.end(), mobId, [](const Entry& e, uint16_t id) { return e.id < id; });
    return it != lists_.end() && it->id == mobId && !it->list.empty() ? &it->list : nullptr;
}

void TriggerDictionary::Store(uint16_t mobId, TriggerList list) {
    // Inserting at the lower bound keeps the order Find relies on. A second list for the same id
    // replaces the first, and an insert may move entries, so pointers from Find must not be kept
    // across a Store.
    auto it = std::lower_bound(lists_.begin(), lists_.end(), mobId, [](const Entry& e, uint16_t id) { return e.id < id; });
    if (it != lists_.end() && it->id == mobId)
        it->list = std::move(list);
    else
        lists_.insert(it, Entry{mobId, std::move(list)});
}

void TriggerDictionary::Clear() { lists_.clear(); }

namespace Util {

const std::vector<std::string>& triggerOwners() { return Owners(); }

bool loadTriggers() {
    FUNCTION_TRACE("NPCAction::Util::loadTriggers");
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(kActionFolder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".txt") names.push_back(it->path().filename().string());
    if (names.empty()) startup::Stop("ZoneServer::zs_start_old : Invalid file path", 0, kTriggersExit);
    // Directory order is unspecified; sorting makes the load order and the owner list the same on
    // each run.
    std::sort(names.begin(), names.end());
    Owners().clear();
    g_TriggerDictionary.Clear();
    for (const std::string& name : names) {
        OrvelScript doc;
        const ORTable* table = doc.ss_ReadFile((kActionFolder + name).c_str()) ? doc.ss_FindTable("Trigger") : nullptr;
        if (table == nullptr) startup::Stop("TriggerGen_OptionReader : Invalid Table", "Trigger", kTriggersExit);
        TriggerList list = ReadTriggers(*table);
        // Only the last extension is cut, so "A.b.txt" belongs to "A.b".
        const std::string owner = name.substr(0, name.rfind('.'));
        g_TriggerDictionary.Store(g_MobDataBox.mdb_IndexFromName(owner.c_str()), std::move(list));
        Owners().push_back(owner);
    }
    return true;
}

} // namespace Util
} // namespace NPCAction
