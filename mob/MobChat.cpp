/*
 * Turns the seven chat tables into per-monster speaking elements and lets a monster say a line at
 * a given moment. Loading builds, for each moment, an array indexed by monster id whose slots
 * point either to an element the manager owns or to one shared silent element. At run time the
 * moment and the mob's id pick the slot, and the element draws whether to speak and which line.
 * Loading has to come before chatting: until then the arrays are empty and lookups fall back to
 * the silent element.
 */
#include "mob/MobChat.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomTable.h"
#include "server/StartupLoad.h"
#include "world/ActRequests.h"
#include "world/MobRowColumns.h"
#include "world/ObjectCasts.h"

namespace MobChat {

MobChatManager g_MobChatManager;

static_assert(sizeof(MobChatRow) == MobChatRow::kSize, "a chat row is 288 packed bytes");

namespace {

// Ordered as the Moment enum, because mcm_Build uses one index for both the table name and
// moments_; reordering only one of them attaches lines to the wrong moment.
constexpr const char* kTables[kMomentCount] = {"PIECE", "ATTACK", "DAMAGED", "DEAD", "HELPMAIN", "HELPSUB", "RACERESCU"};
constexpr const char* kExit = "MobChat::MobChatManager::mcm_Load";

MobChatRow RowFrom(const uint8_t* data, int recordSize) {
    // A shorter row reads as if zero-filled: nothing past its end is read.
    MobChatRow row;
    std::memset(&row, 0, sizeof row);
    // A negative record size is raised to 0 before the cast, where it would become a huge length;
    // a row longer than the struct is cut.
    std::memcpy(&row, data, std::min(size_t(std::max(recordSize, 0)), sizeof row));
    return row;
}

// The field needs no terminator: a name filling its whole width is taken complete.
std::string Text(const char* field, size_t width) { return std::string(field, strnlen(field, width)); }

} // namespace

MobChatElement::MobChatElement(const MobChatRow& row) : row_(row) {
    lineCount_ = MobChatRow::kLines;
    // The usable lines are a prefix: "Hi", "-", "Bye", "-" counts 1, so "Bye" is not drawn.
    // Without a '-' all four count.
    for (int i = 0; i < MobChatRow::kLines; ++i)
        if (row_.lines[i][0] == '-') {
            lineCount_ = i;
            break;
        }
}

void MobChatElement::mce_Speak(OrvelObjectClass::OrvelObject& mob, const char* line, uint8_t length) {
    if (OrvelObjectClass::OrvelMobileObject* speaker = CastToMobileObject(&mob))
        ActRequests::so_Chat(*speaker, 0xFFFF, line, length, 0);
}

void MobChatElement::mce_Say(OrvelObjectClass::OrvelObject& mob) {
    if (lineCount_ <= 0) return;
    const char* line = row_.lines[g_RandomTable.rt_TableRandom(lineCount_)];
    mce_Speak(mob, line, uint8_t(strnlen(line, MobChatRow::kLineWidth)));
}

void MobChatElement::mce_SayByRate(OrvelObjectClass::OrvelObject& mob) {
    if (lineCount_ == 0) return;
    if (mce_Speaks(row_.rate, g_RandomTable.rt_PerMille())) mce_Say(mob);
}

MobChatElementWander::MobChatElementWander(const MobChatRow& row) : MobChatElement(row) {
    // The spread between both intervals, subtracted in 64 bits. With 10 and 310 it goes 300, 150,
    // 75 while the multiplier reaches 4, so the interval is 10 plus 0 to 74 steps of 4, at most
    // 306.
    int32_t h = int32_t(int64_t(row.second) - row.rate);
    while (h > 99) {
        h /= 2;
        multiplier_ *= 2;
    }
    reducedRange_ = h;
}

uint32_t MobChatElementWander::mceb_MobChatInterval() {
    if (lineCount_ == 0) return kNever;
    return uint32_t(row_.rate + int32_t(g_RandomTable.rt_TableRandom(reducedRange_)) * multiplier_);
}

// No chance is drawn here, since a wander row's rate holds the minimum interval; the pacing comes
// from mceb_MobChatInterval.
void MobChatElementWander::mceb_WanderChat(OrvelObjectClass::OrvelObject& mob) { mce_Say(mob); }

void MobChatManager::mcm_Clear() {
    count_ = 0;
    // The slots point into owned_, so they are emptied before the elements are destroyed.
    for (auto& moment : moments_) moment.clear();
    owned_.clear();
}

void MobChatManager::mcm_Load(const char* worldName) {
    FUNCTION_TRACE("MobChat::MobChatManager::mcm_Load");
    OrvelScript doc;
    if (!startup::ReadWorldText(doc, worldName, "MobChat.txt"))
        startup::Stop("MobChat::MobChatManager::mcm_Load : Error in Script read", doc.ss_ErrorLine(), kExit);
    mcm_Build(doc);
}

void MobChatManager::mcm_Build(const OrvelScript& doc) {
    mcm_Clear();
    count_ = int32_t(g_MobDataBox.mdb_GetIDCount());
    // Starting on the shared silent element spares lookups a null check, and its address also
    // marks a slot as still free during the fill.
    for (auto& moment : moments_) moment.assign(size_t(count_), &default_);

    // Each table's rows by their monster index (the first row of a name).
    std::map<std::string, MobChatRow> rows[kMomentCount];
    for (int m = 0; m < kMomentCount; ++m) {
        const ORTable* table = doc.ss_FindTable(kTables[m]);
        if (!table) continue;
        for (const ORRecord& record : table->records) {
            MobChatRow row = RowFrom(record.data.get(), table->recordSize);
            rows[m].emplace(Text(row.index, MobChatRow::kIndexWidth), row);
        }
    }

    uint32_t cursor = 0;
    for (bool more = g_MobDataBox.mdb_FirstIndex(cursor); more; more = g_MobDataBox.mdb_NextIndex(cursor)) {
        const uint16_t id = g_MobDataBox.mdb_IndexToMobID(cursor);
        const MobDataBox::MobEntry* entry = g_MobDataBox[id];
        // The id indexes arrays of count_ slots below, so it has to be in range before the first
        // access.
        if (entry == nullptr || entry->info == nullptr || id >= uint32_t(count_))
            startup::Stop("MobChat::MobChatManager::mcm_Load : Null inf", int(id), kExit);
        const std::string name(DataBoxField::Name(entry->info->raw, MobInfoColumn::kIndexName,
                                                  MobInfoColumn::kIndexNameWidth));
        for (int m = 0; m < kMomentCount; ++m) {
            auto it = rows[m].find(name);
            if (it == rows[m].end()) continue;
            // Each name holds one row by now, so this fires when the walk meets an id a second
            // time.
            if (moments_[m][id] != &default_)
                startup::Stop("MobChat::MobChatManager::mcm_Load : Duplicate entry", int(id), kExit);
            std::unique_ptr<MobChatElementBase> element;
            if (m == kWander)
                element = std::make_unique<MobChatElementWander>(it->second);
            else
                element = std::make_unique<MobChatElement>(it->second);
            // The slot keeps a raw pointer; it stays valid when owned_ grows, because only the
            // unique_ptr moves, not the element.
            moments_[m][id] = element.get();
            owned_.push_back(std::move(element));
        }
    }
}

MobChatElementBase& MobChatManager::mcm_Element(Moment moment, uint16_t mobID) {
    // The moment is tested first because the last test already indexes moments_ with it.
    if (moment < 0 || moment >= kMomentCount || mobID >= moments_[moment].size()) return default_;
    return *moments_[moment][mobID];
}

uint32_t MobChatManager::mcm_MobChatInterval(uint16_t mobID) { return mcm_Element(kWander, mobID).mceb_MobChatInterval(); }

void MobChatManager::Say(Moment moment, OrvelObjectClass::OrvelObject& object) {
    OrvelObjectClass::OrvelMob* mob = CastToOrvelMob(&object);
    if (mob == nullptr || mob->sm_GetMobData() == nullptr) return;
    MobChatElementBase& element = mcm_Element(moment, mob->so_GetMobID());
    switch (moment) {
    case kWander: element.mceb_WanderChat(object); break;
    case kAttack: element.mceb_AttackChat(object); break;
    case kDamage: element.mceb_DamageChat(object); break;
    case kKilled: element.mceb_KilledChat(object); break;
    case kHelpReq: element.mceb_HelpReqChat(object); break;
    case kHelpAck: element.mceb_HelpAckChat(object); break;
    // Takes kDetectBattle; an out-of-range moment also lands here, but with the silent element.
    default: element.mceb_DetectBattleChat(object); break;
    }
}

} // namespace MobChat
