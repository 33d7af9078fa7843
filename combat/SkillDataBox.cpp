/*
 * Joins five skill tables into one vector of records sorted by ID and answers lookups by ID or by
 * name. sdb_TryLoad reads the tables and hands over to Build, which pairs rows, enters the names
 * in the dictionary, sorts, and only then links skills to one another. A failing step logs its
 * line and passes a text upward; sdb_Load turns that text into a fatal exit. Records keep pointers
 * to table rows and to other records, so tables and vector must stay in place while the index is
 * used. DataChecks finally reports implausible data without refusing it.
 */
#include "combat/SkillDataBox.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "abstate/AbstateService.h"
#include "combat/RulesOfEngagement.h"
#include "combat/SkillNames.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "server/StartupLoad.h"
#include "world/BmpDataBox.h"

SkillDataBox g_SkillDataBox;

// The position here is the position in special_, so a reordering changes what sdb_GetSpecialSkill
// hands out. The spelling must match the index names in the data, because Build looks these
// strings up as they stand.
const char* const SkillDataBox::kSpecialSkillNames[kSpecialSkills] = {
    "ProducePotion", "ProduceScroll", "ProduceSton", "ProduceResolve", "ProduceCompound", "SummonMate01"};

namespace {

constexpr const char* kSkillLoad = "SkillDataBox::sdb_Load";
constexpr size_t kW = SkillDataBoxNames::kNameWidth;

template <class T, class Row>
T Col(const Row* row, size_t offset) {
    // A null row, or a column that would run past the row's end, reads as zero rather than
    // failing.
    return SkillDataIndex::sdi_Read<T>(row, offset);
}

// A name field as a terminated string.
template <class Row>
std::string Field(const Row* row, size_t offset, size_t width = kW) {
    // An offset outside the row gives an empty string, and a width that would pass the row's end
    // is cut to what remains. strnlen then stops at the terminator or at the width, since a name
    // may fill its field without one.
    if (row == nullptr || offset >= sizeof(row->raw)) return std::string();
    width = std::min(width, sizeof(row->raw) - offset);
    const char* p = reinterpret_cast<const char*>(row->raw + offset);
    return std::string(p, strnlen(p, width));
}

std::string DisplayName(const ActiveSkill* row) {
    return Field(row, SkillDataIndex::kName, SkillDataIndex::kNameWidth);
}

bool EndsInBracket(const std::string& name) { return !name.empty() && name.back() == ']'; }

// The two digits before the closing bracket; -1 when they are not digits.
int StepOfName(const std::string& name) {
    // For a name such as "Bolt[07]" the third and second characters from the end are '0' and '7',
    // which gives 7. The caller tests for the closing bracket; it is not looked at here.
    if (name.size() < 3) return -1;
    const char a = name[name.size() - 3], b = name[name.size() - 2];
    if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
    return (a - '0') * 10 + (b - '0');
}

bool SameBut(const std::string& a, const std::string& b, size_t tail) {
    // Lengths must agree too: with a tail of 2, "Heal01" matches "Heal02" but not "Heal1". The
    // size tests come first so that the subtraction below cannot wrap.
    return a.size() >= tail && b.size() >= tail && a.size() == b.size() &&
           a.compare(0, a.size() - tail, b, 0, b.size() - tail) == 0;
}

void Fail(const char* text, int detail) { g_Assert.ac_AssertFail(text, detail); }
void Fail(const char* text, int a, int b) { g_Assert.ac_AssertFail(text, a, b); }
void Fail(const char* text, const std::string& name) { g_Assert.ac_AssertFail(text, name.c_str()); }

} // namespace

void SkillDataBox::sdb_Load() {
    FUNCTION_TRACE("SkillDataBox::sdb_Load");
    // A null answer means the index was built; any other is the text for the fatal exit, the
    // details having been logged at the failing step.
    if (const char* stop = sdb_TryLoad()) g_Assert.ac_AssertExit(stop);
}

void SkillDataBox::sdb_Reload() {
    FUNCTION_TRACE("SkillDataBox::sdb_Reload");
    g_Assert.ac_AssertFail("Reroad ActiveSkillData", 0);
    sdb_Load();
}

const char* SkillDataBox::sdb_TryLoad() {
    FUNCTION_TRACE("SkillDataBox::sdb_Load");
    // The reads are chained, so the first failing table ends the load and Build runs only with all
    // five present.
    if (!startup::ReadTable(activeSkill_, "ActiveSkill.orv") ||
        !startup::ReadTable(serverInfo_, "ActiveSkillInfoServer.orv") ||
        !startup::ReadTable(group_, "ActiveSkillGroup.orv") || !startup::ReadTable(toggle_, "ToggleSkill.orv") ||
        !startup::ReadTable(area_, "AreaSkill.orv"))
        return "BinaryDataBox<T>::bdb_ReadData";
    return Build();
}

// Null means "carry on", for an ignored kind as well as a stored one. Only an abnormal state ID
// that the service does not know gives a text, and that stops the whole load.
const char* SkillDataBox::ApplySpecialArgument(SkillDataIndex& skill, int32_t kind, int32_t value) {
    // Unused kinds, and kinds outside 1-73, never index the table.
    if (kind <= 0 || kind >= SkillDataIndex::kSpecialKinds) return nullptr;
    // These kinds are accepted but not stored, so sdi_HasSpecial answers false for them even when
    // a row carries them.
    if ((kind >= 29 && kind <= 33) || kind == 37 || kind == 39 || (kind >= 67 && kind <= 69)) return nullptr;
    if (kind == 51 || kind == 59 || kind == 65) {
        // The range is tested before the cast to 16 bits; otherwise 65537 would turn into 1 and
        // could pass as a known ID.
        if (value < 0 || value > 0xFFFF || !abstate::service().asd_IDExists(uint16_t(value))) {
            Fail(kind == 51   ? "SkillDataIndex::sdi_SetArgument : SS_SETABSTATEFRIEND invalid abstate"
                 : kind == 59 ? "SkillDataIndex::sdi_SetArgument : sdi_SETABSTATEME invalid abstate"
                              : "SkillDataIndex::sdi_SetArgument : SS_DISPELABSTATE invalid abstate",
                 value);
            return "SkillDataIndex::sdi_SetArgument";
        }
    }
    // Kind 36 is kept in slot 25, so readers must ask for 25; sdi_HasSpecial(36) stays false.
    if (kind == 36) kind = 25;
    // There is one slot per kind: when a row repeats a kind, the later pair replaces the earlier
    // value.
    skill.SpecialArgs[kind].set = 1;
    skill.SpecialArgs[kind].value = value;
    // 38 also carries the warp distance, without marking the warp.
    if (kind == 38) skill.SpecialArgs[25].value = value;
    return nullptr;
}

// The order of the steps matters: names are entered before anything is looked up by name, and the
// sort precedes both ID searches and links between records. Answers null on success, otherwise the
// text for the fatal exit.
const char* SkillDataBox::Build() {
    const uint32_t count = serverInfo_.dr_GetRecordCount();
    if (count == 0) {
        Fail("SkillDataBox::sdb_Load : Error in record number", 0);
        return kSkillLoad;
    }
    // With a highest ID of 9012 the limit becomes 9013. It is kept in 32 bits because ID 65535
    // gives 65536.
    idLimit_ = 0;
    for (uint32_t i = 0; i < count; ++i)
        idLimit_ = std::max<uint32_t>(idLimit_, uint32_t(Col<uint16_t>(serverInfo_.bdb_GetRow(i), 0)) + 1);

    index_.clear();
    // Clearing first gives fresh records, so row lists and links from an earlier build do not
    // linger. The size is final here: later steps store addresses of elements, which growth would
    // invalidate.
    index_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        SkillDataIndex& s = index_[i];
        s.ServerInfo = serverInfo_.bdb_GetRow(i);
        if (s.ServerInfo == nullptr) {
            Fail("SkillDataBox::sdb_Load : No server data", int(i));
            return kSkillLoad;
        }
        const int32_t engagement = Col<int32_t>(s.ServerInfo, SkillDataIndex::kEngagement);
        s.Engagement = RulesOfEngagements::ForEngagement(engagement);
        if (s.Engagement == nullptr) {
            Fail("SkillDataBox::sdb_Load : Invalid Engagement", engagement);
            return kSkillLoad;
        }
    }

    // Rows are paired by position, so unequal counts cannot be joined. The loop below only helps
    // to locate the trouble: it logs the first pair of differing IDs, and logs nothing more if the
    // shared part agrees.
    if (activeSkill_.dr_GetRecordCount() != count) {
        Fail("SkillDataBox::sdb_Load : Number mismatch", int(activeSkill_.dr_GetRecordCount()), int(count));
        const uint32_t both = std::min(count, activeSkill_.dr_GetRecordCount());
        for (uint32_t i = 0; i < both; ++i) {
            const uint16_t a = Col<uint16_t>(activeSkill_.bdb_GetRow(i), 0);
            const uint16_t b = Col<uint16_t>(serverInfo_.bdb_GetRow(i), 0);
            if (a != b) {
                Fail("SkillDataBox::sdb_Load : Error in", a, b);
                break;
            }
        }
        return kSkillLoad;
    }

    for (uint32_t i = 0; i < count; ++i) {
        SkillDataIndex& s = index_[i];
        const ActiveSkill* info = activeSkill_.bdb_GetRow(i);
        const uint16_t id = Col<uint16_t>(info, 0), serverId = Col<uint16_t>(s.ServerInfo, 0);
        const char* a = reinterpret_cast<const char*>(info->raw + SkillDataIndex::kInxName);
        const char* b = reinterpret_cast<const char*>(s.ServerInfo->raw + SkillDataIndex::kInxName);
        // Both the name and the ID must agree at each position, so the two files need the same row
        // order, though not ID order. The comparison is bounded because a 32-character name has no
        // terminator.
        if (strncmp(a, b, kW) != 0) {
            Fail("SkillDataBox::sdb_Load : Index not match", id, serverId);
            return kSkillLoad;
        }
        s.SkillInfo = info;
        if (id != serverId) {
            Fail("SkillDataBox::sdb_Load : SkillID Unsync", id, serverId);
            return kSkillLoad;
        }
        const uint32_t range = Col<uint32_t>(info, SkillDataIndex::kRange);
        // The reach is the range plus a tenth, but at least 50 more: 300 gives 350, while 1000
        // gives 1100.
        s.ReachRange = int32_t(range + std::max<uint32_t>(range * 10 / 100, 50));
        for (auto& arg : s.SpecialArgs) arg = SkillDataIndex::SpecialArg{};
        for (int k = 0; k < 5; ++k) {
            // The pairs lie 8 bytes apart, at 531, 539 and so on to 563, with the kind first and
            // its value 4 bytes later.
            const size_t at = SkillDataIndex::kSpecialArg + size_t(k) * 8;
            if (const char* stop = ApplySpecialArgument(s, Col<int32_t>(info, at), Col<int32_t>(info, at + 4)))
                return stop;
        }
    }

    for (SkillDataIndex& s : index_) {
        for (int k = 0; k < 4; ++k) {
            // The four slots start at 271, 311, 351 and 391. Each holds a 32-character name
            // followed by two 32-bit arguments, at 32 and 36 from its start.
            const size_t at = SkillDataIndex::kAbState + size_t(k) * SkillDataIndex::kAbStateStride;
            const std::string name = Field(s.SkillInfo, at);
            const int32_t found = abstate::service().asd_FindIndex(name.c_str());
            uint32_t index = SkillDataIndex::kNoAbstate;
            if (found >= 0) {
                // kNoAbstate marks an empty slot, so a real index must stay below 792 or it could
                // not be told from "none".
                if (found >= int32_t(SkillDataIndex::kNoAbstate)) {
                    Fail("SkillDataBox::sdb_load_IndexSearch : Search error", name);
                    return "SkillDataBox::sdb_load_IndexSearch";
                }
                index = uint32_t(found);
            }
            s.AbStates[k] = {index, Col<int32_t>(s.SkillInfo, at + kW), Col<int32_t>(s.SkillInfo, at + kW + 4)};
            // A "-" in the table leaves the slot empty on purpose. Another name that the service
            // cannot find is a data error and stops the load.
            if (index == SkillDataIndex::kNoAbstate && name != "-") {
                Fail("SkillDataBox::SkillDataIndex::sdi_SetAbstate : StateName wrong", name);
                Fail("SkillDataBox::SkillDataIndex::sdi_SetAbstate : StateName wrong", s.sdi_ID());
                return "SkillDataBox::SkillDataIndex::sdi_SetAbstate";
            }
        }
        // The group, toggle, prestep, special and area lookups below go through this dictionary,
        // so this loop has to finish before they begin.
        if (!SkillDataBoxNames::EnterField(s.sdi_InxName(), s.sdi_ID(), SkillDataBoxNames::kActive)) {
            Fail("SkillDataBox::sdb_Load : Memory leak", s.sdi_ID());
            return kSkillLoad;
        }
    }

    // sdb_FindSkill searches by halving and needs ID order. Sorting moves whole records, so it
    // must happen before PrevStep and NextStep take their addresses.
    std::sort(index_.begin(), index_.end(),
              [](const SkillDataIndex& x, const SkillDataIndex& y) { return x.sdi_ID() < y.sdi_ID(); });

    for (uint32_t i = 0; i < group_.dr_GetRecordCount(); ++i) {
        const ActiveSkillGroup* row = group_.bdb_GetRow(i);
        // A row naming no active skill is logged by the lookup and skipped; it does not stop the
        // load. The same holds for toggle rows, where a single match is enough to make
        // sdi_IsToggle true.
        if (auto* s = const_cast<SkillDataIndex*>(GetSkillIndexByName(Field(row, 0).c_str())))
            s->GroupRows.push_back(row);
    }
    for (uint32_t i = 0; i < toggle_.dr_GetRecordCount(); ++i) {
        const ToggleSkill* row = toggle_.bdb_GetRow(i);
        if (auto* s = const_cast<SkillDataIndex*>(GetSkillIndexByName(Field(row, 0).c_str())))
            s->ToggleRows.push_back(row);
    }

    for (size_t i = 0; i < index_.size(); ++i) {
        SkillDataIndex& s = index_[i];
        if (s.SkillInfo == nullptr) {
            Fail("Null skll", int(i));
            g_Assert.ac_AssertExit(kSkillLoad);
        }
        const std::string demand = Field(s.SkillInfo, SkillDataIndex::kDemandSk);
        // A "-" means the skill has no prerequisite, so its PrevStep stays null.
        if (demand == "-") continue;
        const int32_t v = SkillDataBoxNames::FindField(demand.c_str());
        SkillDataIndex* prev = v >= 0 && SkillDataBoxNames::KindOf(v) == SkillDataBoxNames::kActive
                                   ? const_cast<SkillDataIndex*>(sdb_FindSkill(SkillDataBoxNames::IDOf(v)))
                                   : nullptr;
        if (prev == nullptr) {
            Fail("SkillDataBox::sdb_Load : Invalid Prestep", demand);
            return kSkillLoad;
        }
        s.PrevStep = prev;
        // When two skills demand the same one, the higher ID wins here: if 21 and 30 both demand
        // 20, NextStep of 20 ends as 30, while both keep 20 as PrevStep.
        prev->NextStep = &s;
    }
    // A chain that runs into itself would never end a walk along it.
    for (const SkillDataIndex& s : index_) {
        size_t steps = 0;
        // Meeting the starting record again reveals a loop through it. The step count catches a
        // loop further down that never returns to the start, since a sound chain has fewer links
        // than there are records.
        for (const SkillDataIndex* p = s.PrevStep; p != nullptr; p = p->PrevStep)
            if (++steps > index_.size() || p == &s) {
                Fail("SkillDataBox::sdb_Load : Invalid Prestep", Field(s.SkillInfo, SkillDataIndex::kDemandSk));
                return kSkillLoad;
            }
    }

    for (int k = 0; k < kSpecialSkills; ++k) {
        const SkillDataIndex* s = nullptr;
        const int32_t v = SkillDataBoxNames::SkillNameTrie().bt_Find(kSpecialSkillNames[k]);
        if (v >= 0 && SkillDataBoxNames::KindOf(v) == SkillDataBoxNames::kActive)
            s = sdb_FindSkill(SkillDataBoxNames::IDOf(v));
        // All six names must resolve to active skills; one missing stops the load.
        if (s == nullptr) {
            Fail("SkillDataBox::sdb_MakeSpecialSkill : Invalid Skill", kSpecialSkillNames[k]);
            return "SkillDataBox::sdb_MakeSpecialSkill";
        }
        special_[k] = s->sdi_ID();
    }

    if (area_.dr_GetRecordCount() > index_.size()) {
        Fail("SkillDataBox::sdb_Load : too many area_skill num", int(area_.dr_GetRecordCount()));
        return kSkillLoad;
    }
    for (uint32_t i = 0; i < area_.dr_GetRecordCount(); ++i) {
        const AreaSkill* row = area_.bdb_GetRow(i);
        const std::string name = Field(row, 0);
        const int32_t v = SkillDataBoxNames::FindField(name.c_str());
        auto* s = v >= 0 && SkillDataBoxNames::KindOf(v) == SkillDataBoxNames::kActive
                      ? const_cast<SkillDataIndex*>(sdb_FindSkill(SkillDataBoxNames::IDOf(v)))
                      : nullptr;
        // Unlike a group row, an area row whose name is not an active skill is passed over without
        // a log line.
        if (s == nullptr) continue;
        SkillDataIndex::AreaEntry e;
        e.areaKey = Col<uint8_t>(row, 32);
        // The row holds the skill name at 0, the key at 32, the bitmap name at 33, the value at 65
        // and the flag at 69. The copied name may lack a terminator, which is why the search below
        // uses Field instead.
        std::memcpy(e.bitmapName, row->raw + 33, sizeof e.bitmapName);
        e.value = Col<int32_t>(row, 65);
        e.flag = Col<uint8_t>(row, 69);
        const BmpDataInfo* bmp = g_BmpDataBox.bdb_Find(Field(row, 33).c_str());
        if (bmp == nullptr) {
            Fail("SkillDataBox::sdb_Load : undefined error - data get error", Field(row, 33));
            return kSkillLoad;
        }
        e.centerRow = bmp->bdi_CenterRow, e.centerColumn = bmp->bdi_CenterColumn, e.radius = bmp->bdi_Radius;
        e.rows = bmp->bdi_Rows, e.columns = bmp->bdi_Columns, e.bitmap = bmp;
        s->AreaEntries.push_back(e);
    }

    // Runs last because it compares neighbours in ID order. It only writes messages, so its
    // findings do not change the result.
    DataChecks();
    return nullptr;
}

void SkillDataBox::DataChecks() const {
    const char* msg = "Msg";
    for (const SkillDataIndex& s : index_) {
        const std::string name = DisplayName(s.SkillInfo);
        const int32_t step = Col<int32_t>(s.SkillInfo, SkillDataIndex::kStep);
        // A bracketed name without two digits yields -1 and is therefore reported for any step
        // other than -1.
        if (EndsInBracket(name) && StepOfName(name) != step)
            PrintDebugMessage(1, msg, "Skill Name : %s(%s) : Invalid Step(%d)", Field(s.SkillInfo, 2).c_str(),
                              name.c_str(), step);
    }
    std::map<int32_t, std::string> groups;
    for (const SkillDataIndex& s : index_) {
        if (s.sdi_ID() >= 9000) continue;
        const int32_t group = s.sdi_DlyGroupNum();
        const std::string inx = Field(s.SkillInfo, 2);
        auto it = groups.find(group);
        // The first skill in ID order sets the group's reference name. Later members must equal it
        // apart from the last two characters, as "Heal02" does "Heal01".
        if (it == groups.end()) {
            groups.emplace(group, inx);
            continue;
        }
        if (!SameBut(it->second, inx, 2))
            PrintDebugMessage(1, msg, "Skill Name : %s Vs %s(%s) : Invalid DlyGroupNum(%d)", it->second.c_str(),
                              inx.c_str(), DisplayName(s.SkillInfo).c_str(), group);
    }
    for (size_t i = 0; i < index_.size(); ++i) {
        const SkillDataIndex& s = index_[i];
        const std::string name = DisplayName(s.SkillInfo), inx = Field(s.SkillInfo, 2);
        // Only step 2 and above is checked: such a skill should demand the skill directly before
        // it in ID order.
        if (!EndsInBracket(name) || StepOfName(name) <= 1) continue;
        const std::string demand = Field(s.SkillInfo, SkillDataIndex::kDemandSk);
        const std::string before = i > 0 ? Field(index_[i - 1].SkillInfo, 2) : std::string();
        if (i == 0 || demand != before)
            PrintDebugMessage(1, msg, "Skill Name : %s(%s) : Invalid DemandSk(%s)", inx.c_str(), name.c_str(),
                              demand.c_str());
    }
    struct Column {
        size_t at;
        const char* plain;
        const char* stepped;
    };
    static const Column kEmpow[4] = {
        {SkillDataIndex::kEmpowPower, "Skill Name : %s : Invalid Power(%d-%d, %d-%d)",
         "Skill Name : %s(%s) : Invalid Power(%d-%d, %d-%d)"},
        {SkillDataIndex::kEmpowSP, "Skill Name : %s : Invalid SP(%d-%d, %d-%d)",
         "Skill Name : %s(%s) : Invalid SP(%d-%d, %d-%d)"},
        {SkillDataIndex::kEmpowDelay, "Skill Name : %s : Invalid Delay Time(%d-%d, %d-%d)",
         "Skill Name : %s(%s) : Invalid Delay Time(%d-%d, %d-%d)"},
        {SkillDataIndex::kEmpowCool, "Skill Name : %s : Invalid Cool Time(%d-%d, %d-%d)",
         "Skill Name : %s(%s) : Invalid Cool Time(%d-%d, %d-%d)"},
    };
    for (size_t i = 0; i < index_.size(); ++i) {
        const SkillDataIndex& s = index_[i];
        const std::string name = DisplayName(s.SkillInfo), inx = Field(s.SkillInfo, 2);
        const SkillDataIndex* next = i + 1 < index_.size() ? &index_[i + 1] : nullptr;
        // The next record counts as the following step when the display names differ only in their
        // last four characters, as "Bolt[01]" and "Bolt[02]" do.
        const bool nextStep = next != nullptr && EndsInBracket(name) && SameBut(name, DisplayName(next->SkillInfo), 4);
        // The messages show this position in the sorted index, counted from 1, not the skill ID.
        const int pos = int(i) + 1;
        if (nextStep && next->sdi_SP() < s.sdi_SP())
            PrintDebugMessage(1, msg, "Skill Name : %s(%s) : Invalid SP(%d-%d, %d-%d)", inx.c_str(), name.c_str(),
                              pos, int(s.sdi_SP()), pos + 1, int(next->sdi_SP()));
        for (const Column& c : kEmpow) {
            for (int level = 2; level <= 5; ++level) {
                const int32_t prev = s.sdi_Empow(c.at, level - 1), cur = s.sdi_Empow(c.at, level);
                // Values should not fall from one level to the next, and a zero before is not
                // compared. For 10, 20, 15, 0, 5 levels 3 and 4 are reported, but level 5 is not.
                if (prev != 0 && cur < prev)
                    PrintDebugMessage(1, msg, c.plain, inx.c_str(), level - 1, prev, level, cur);
            }
            if (!nextStep) continue;
            for (int level = 1; level <= 5; ++level) {
                const int32_t mine = s.sdi_Empow(c.at, level), theirs = next->sdi_Empow(c.at, level);
                // The same level is compared across two steps; a zero in the lower step is taken
                // as nothing to compare.
                if (mine != 0 && mine > theirs)
                    PrintDebugMessage(1, msg, c.stepped, inx.c_str(), name.c_str(), pos, mine, pos + 1, theirs);
            }
        }
    }
}

const SkillDataIndex* SkillDataBox::sdb_FindSkill(uint16_t id) const {
    auto it = std::lower_bound(index_.begin(), index_.end(), id,
                               [](const SkillDataIndex& s, uint16_t key) { return s.sdi_ID() < key; });
    // The search stops at the first ID not below the key, so equality must still be tested: among
    // 10, 20 and 30, key 25 lands on 30 and gives null. An empty index gives null as well.
    return it != index_.end() && it->sdi_ID() == id ? &*it : nullptr;
}

const SkillDataIndex* SkillDataBox::GetSkillIndexByName(const char* name) const {
    const int32_t v = name ? SkillDataBoxNames::FindField(name, SIZE_MAX) : -1;
    // A passive's name is not an active skill, whatever its ID.
    const SkillDataIndex* s = v >= 0 && SkillDataBoxNames::KindOf(v) == SkillDataBoxNames::kActive
                                  ? sdb_FindSkill(SkillDataBoxNames::IDOf(v))
                                  : nullptr;
    // A null name takes this path too and is logged as an empty text.
    if (s == nullptr) g_Assert.ac_AssertFail("SkillDataBox::GetSkillIndexByName : Invalid Skill", name ? name : "");
    return s;
}
