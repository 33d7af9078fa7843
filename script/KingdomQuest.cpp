/*
 * Runs kingdom quests in this zone from the World Manager's messages. wms_Make checks a quest and
 * binds its maps, wms_Start plays its scenario, files the admission list and reserves gate events,
 * and wms_Destroy undoes the binding. Each gate event walks the players and links the listed ones
 * in; sp_EntryResponse lets a player in on his own answer. The parts share the global container,
 * entrance ring and gate keepers, joined by the quest handle, so a quest must be made before any
 * other message finds it.
 */
#include "script/KingdomQuest.h"

#include "world/BriefRecords.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxRows.h"
#include "foundation/MapDataBox.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "player/CharacterTitle.h"
#include "player/PlayerService.h"
#include "player/Revive.h"
#include "script/KQContribute.h"
#include "script/ScenarioBookShelf.h"
#include "script/ScriptService.h"
#include "server/MessageScripts.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/GameLogSession.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldMap.h"
#include "world/MapBlockInformation.h"
#include "world/MapInfoFields.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"
#include "world/ZoneFields.h"

namespace KingdomQuest {

KingdomQuestContainer g_KingdomQuestContainer;
KingdomQuestEntrance g_KingdomQuestEntrance;

namespace {

using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

// Stands for unlimited revives. It must stay above 255, the most a record's one-byte count can
// allow.
constexpr int32_t kNoLimit = 99999;
// One bit for each object kind: 2 + 4 + 16 + 32 + 128 + 256 + 512 = 950. The destroy mask lacks
// the bits 2 and 4, so kinds 1 and 2 are cleared only when a quest is made.
constexpr uint32_t kMakeClearKinds = 950;    // kinds 1, 2, 4, 5, 7, 8, 9
constexpr uint32_t kDestroyClearKinds = 944; // kinds 4, 5, 7, 8, 9
constexpr uint8_t kModeDead = 3, kModeBooth = 5, kModeSitting = 4, kModeNormal = 1;
constexpr uint8_t kKingdomQuestMapKind = 1;
// Seconds after the start at which the gate looks for listed players. The repeats catch those who
// were busy or on a wrong map at an earlier look.
constexpr int kGateSeconds[5] = {0, 2, 5, 7, 10};
constexpr int kBodyStart = 2; // after the command word

// The event reservation receives a pointer to a keeper, so keepers live here and not in wms_Start.
// Each start takes five in turn, and the ring then reuses the oldest.
KingdomQuestGate::KingdomQuestGateKeeper g_KqGateKeepers[KingdomQuestGate::KingdomQuestGateKeeper::kRing];
int g_KqNextKeeper = 0;

// Stops at the first zero or at the field's width, so a text that fills its field without a
// terminator is not read past its end.
std::string KqText(const uint8_t* at, int width) {
    return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), size_t(width)));
}

Name3 KqName(const uint8_t* at) {
    Name3 n;
    std::memcpy(n.fn_Bytes, at, 12);
    return n;
}

void KqDebug(const char* text, const std::string& detail = std::string()) {
    Logs::KQLog << text << detail.c_str() << TextLog::endl;
}

// Eight bytes: the command word, the quest's handle and the result code.
void KqSendMakeAnswer(int32_t handle, uint16_t code) {
    PacketBuilder<16> out;
    char* p = out.pp_SetProtocol(22, 14);
    std::memcpy(p + 2, &handle, 4);
    std::memcpy(p + 6, &code, 2);
    if (out.pp_SetPacketLen(8)) WorldManagerLinks().sls_SendPacket(out);
}

// Used before a film starts and when a quest ends, so the next quest on the map begins with closed
// doors and no film of this scenario. A map may lack either part.
void KqStopAndClose(FieldMap& map, const char* scenario) {
    if (Movie::CinemaComplex* cinema = map.fm_GetScenarioPlayer()) cinema->cc_StopFilm(scenario, &map);
    if (MapBlock::MapBlockInformation* info = map.fm_GetBlockInfo()) info->mbi_Doors().mda_CloseAllDoor(*info);
}

// The first submap as a link destination: its field map, its index name
// and the map table row's start point.
bool KqFirstSubmapLink(const KQElement& e, MapLinkRecord* link) {
    const uint8_t* entry = e.submaps[0].entry;
    *link = MapLinkRecord{};
    link->mlr_SetClientMap(KqName(entry + Record::kSubmapFieldName));
    link->mlr_SetMap(KqName(entry + Record::kSubmapIndexName));
    const MapInfo* row = e.submaps[0].row;
    // The names are already set at this point, so a caller that ignores the result still has the
    // map but no start point. wms_Make refuses a quest whose first submap has no row.
    if (row == nullptr) return false;
    link->mlr_SetPoint(int32_t(MapInfoWorldField::DefaultX(row)), int32_t(MapInfoWorldField::DefaultY(row)));
    link->mlr_SetTrailing(10);
    return true;
}

// Moves the player and logs the entry. Map and position are read before so_LinkTo, because
// afterwards they could already describe the destination.
void KqLinkIn(OrvelPlayer& player, const MapLinkRecord& to, int16_t questNumber, int32_t handle) {
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    const FieldMapBase* from = player.so_GetFieldMap();
    const int32_t x = player.so_GetLocationX(), y = player.so_GetLocationY();
    player.so_LinkTo(to, 6, 9);
    if (from == nullptr) return;
    // 1/65: who went in, from where, into which quest.
    PacketBuilder<64> out;
    char* p = out.pp_SetProtocol(1, 65);
    const uint32_t charNo = ops.sp_GetCharNo(player);
    std::memcpy(p + 2, &charNo, 4);
    std::memcpy(p + 6, from->fm_Name.fn_Bytes, 12);
    std::memcpy(p + 18, &x, 4);
    std::memcpy(p + 22, &y, 4);
    std::memcpy(p + 26, &questNumber, 2);
    std::memcpy(p + 28, &handle, 4);
    // The length is 2 + 4 + 12 + 4 + 4 + 2 + 4 = 32 bytes, following the copies above.
    if (out.pp_SetPacketLen(32)) GameLogLinks().sls_SendPacket(out);
}

// Entry is allowed from an ordinary map only.
bool KqEntryAllowedFrom(const OrvelPlayer& player) {
    const FieldMapBase* map = player.so_GetFieldMap();
    return map != nullptr && map->fm_GetMapKind() == 0;
}

} // namespace

// ---- the player list ----

bool KQPlayerInfoList::kqpil_AddPlayer(uint32_t charNo, uint8_t side, uint8_t member) {
    // 0xFFFFFFFF marks the absence of a character, so it can never be listed.
    if (charNo == 0xFFFFFFFFu) return false;
    // A player already listed counts as success and keeps his side, rating and knock-downs, so a
    // repeated start does not reset him.
    if (kqpil_Find(charNo) != nullptr) return true;
    for (int i = 0; i < kCapacity; ++i) {
        if (used_[size_t(i)]) continue;
        KQPlayerInform& e = entries_[size_t(i)];
        // Deleting only clears the used mark, so the previous player's values must be wiped before
        // the place is reused.
        e = KQPlayerInform{};
        e.charNo = charNo;
        e.side = side;
        e.member = member;
        e.stat.rating = kStartPoints;
        used_[size_t(i)] = 1;
        ++count_;
        return true;
    }
    // Reached only when the list is full.
    return false;
}

bool KQPlayerInfoList::kqpil_DeletePlayerInfo(uint32_t charNo) {
    for (int i = 0; i < kCapacity; ++i) {
        if (used_[size_t(i)] && entries_[size_t(i)].charNo == charNo) {
            used_[size_t(i)] = 0;
            --count_;
            return true;
        }
    }
    return false;
}

KQPlayerInform* KQPlayerInfoList::kqpil_Find(uint32_t charNo) {
    for (int i = 0; i < kCapacity; ++i)
        if (used_[size_t(i)] && entries_[size_t(i)].charNo == charNo) return &entries_[size_t(i)];
    return nullptr;
}

// Answers the member flag, not the side; kqpil_SideGet reads the side. An unlisted player gives 0.
uint8_t KQPlayerInfoList::kqpil_GetTeamType(uint32_t charNo) {
    const KQPlayerInform* e = kqpil_Find(charNo);
    return e != nullptr ? e->member : 0;
}

// Runs one of the small counter functions on the player's entry. The 0 for an unlisted player
// looks the same as a real count or side of 0.
int32_t KQPlayerInfoList::kqpil_PlayerInformFunc(Func f, uint32_t charNo) {
    KQPlayerInform* e = kqpil_Find(charNo);
    return e != nullptr ? f(*e) : 0;
}

// The count stops at its largest value and its counterpart stops at 0, so neither can wrap around.
int32_t KQPlayerInfoList::kqpil_KnockDownPlus(KQPlayerInform& e) {
    if (e.knockDowns != UINT32_MAX) ++e.knockDowns;
    return int32_t(e.knockDowns);
}
int32_t KQPlayerInfoList::kqpi_KnockDownMinus(KQPlayerInform& e) {
    if (e.knockDowns != 0) --e.knockDowns;
    return int32_t(e.knockDowns);
}
int32_t KQPlayerInfoList::kqpil_KnockDownGet(KQPlayerInform& e) { return int32_t(e.knockDowns); }
int32_t KQPlayerInfoList::kqpil_SideGet(KQPlayerInform& e) { return e.side; }

void KQPlayerInfoList::kqpil_Clear() {
    used_.fill(0);
    count_ = 0;
}

// ---- the element ----

int32_t KQElement::kqe_ReviveNumber(bool* stay) const {
    // Turns the record's revive mode into a number of revives and a stay flag. Modes 1 and 3 are
    // unlimited, 2 and 4 use the record's count, and 3 and 4 also set the flag. An unknown mode
    // allows none.
    const uint8_t count = record[Record::kReviveCount];
    *stay = false;
    switch (record[Record::kReviveMode]) {
    case 1: return kNoLimit;
    case 2: return count;
    case 3: *stay = true; return kNoLimit;
    case 4: *stay = true; return count;
    default: return 0;
    }
}

bool KQElement::kqe_EntryPoint(int side, int32_t* x, int32_t* y) const {
    // The record holds one point for each of two sides, 8 bytes apart: side 1 has x at offset 8
    // and y at offset 12. For another side x and y are left unchanged.
    if (side != 0 && side != 1) return false;
    *x = I32(Record::kEntryPoints + side * 8);
    *y = I32(Record::kEntryPoints + side * 8 + 4);
    return true;
}

void KQElement::kqe_QuestStart() {
    // The game runs on ten ticks a second, so 600 ticks are a minute: a time limit of 30 gives
    // 18000 ticks.
    limitTick = ServerTick::Now() + uint32_t(U16(Record::kTimeLimit)) * 600u;
    started = 1;
    for (KQSubmap& s : submaps) {
        // Submaps without a field map in this zone are passed over.
        if (s.map == nullptr) continue;
        // The old film is stopped first, so the scenario starts from its beginning behind closed
        // doors.
        KqStopAndClose(*s.map, scenario.text);
        if (Movie::CinemaComplex* cinema = s.map->fm_GetScenarioPlayer())
            cinema->cc_PlayFilm(scenario.text, argument.text, s.map);
    }
}

// ---- the container ----

KingdomQuestContainer::KingdomQuestContainer() {
    // Gives unused elements the handle -1, the same value that marks a map as bound to no quest.
    for (KQElement& e : elements_) {
        const int32_t none = -1;
        std::memcpy(e.record + Record::kHandle, &none, 4);
    }
}

KQElement* KingdomQuestContainer::kqc_SearchHandle(int32_t handle, int* position) {
    for (int i = 0; i < kCapacity; ++i) {
        // The used mark must be tested too, since a freed element keeps its old record and handle.
        // The position is written only when the quest is found.
        if (used_[size_t(i)] && elements_[size_t(i)].kqe_Handle() == handle) {
            if (position) *position = i;
            return &elements_[size_t(i)];
        }
    }
    return nullptr;
}

// True means that the name is free. Only submaps with a field map in this zone count, and all 12
// bytes of the name are compared.
bool KingdomQuestContainer::kqc_MapUseCheck(const char* name12) {
    for (int i = 0; i < kCapacity; ++i) {
        if (!used_[size_t(i)]) continue;
        for (const KQSubmap& s : elements_[size_t(i)].submaps)
            if (s.map != nullptr && std::memcmp(s.map->fm_Name.fn_Bytes, name12, 12) == 0) return false;
    }
    return true;
}

// Marks the element as taken but leaves the former quest's data in it, so the caller has to fill
// or reset each field, as wms_Make does.
KQElement* KingdomQuestContainer::kqc_Alloc() {
    for (int i = 0; i < kCapacity; ++i) {
        if (!used_[size_t(i)]) {
            used_[size_t(i)] = 1;
            return &elements_[size_t(i)];
        }
    }
    return nullptr;
}

void KingdomQuestContainer::kqc_Free(KQElement* e) {
    for (int i = 0; i < kCapacity; ++i)
        if (&elements_[size_t(i)] == e) used_[size_t(i)] = 0;
}

int KingdomQuestContainer::kqc_Count() const { return int(std::count(used_.begin(), used_.end(), uint8_t(1))); }

void KingdomQuestContainer::kqc_Clear() { used_.fill(0); }

// ---- the entrance ----

int KingdomQuestEntrance::kqe_newentrance(int32_t handle, const uint8_t* list, int count) {
    const int index = next_;
    next_ = (next_ + 1) % kSlots;
    Slot& s = slots_[index];
    // Entries past the slot's room are reported and left out, which keeps the copy inside the
    // array.
    if (count > kEntries) {
        g_Assert.ac_AssertFail("KingdomQuestEntrance::kqe_newentrance : Too many entrance", count);
        count = kEntries;
    }
    s.handle = handle;
    s.count = count < 0 ? 0 : count;
    s.admitted = 0;
    for (int i = 0; i < s.count; ++i) {
        // Each list entry is 5 bytes, four of character number and one of side, so entry 2 starts
        // at byte 10.
        std::memcpy(&s.entries[i].charNo, list + i * 5, 4);
        s.entries[i].side = list[i * 5 + 4];
    }
    // kqe_Find's binary search relies on this descending order.
    std::sort(s.entries, s.entries + s.count, [](const Entry& a, const Entry& b) { return a.charNo > b.charNo; });
    return index;
}

bool KingdomQuestEntrance::kqe_allentry(int slot) const {
    if (slot < 0 || slot >= kSlots) {
        g_Assert.ac_AssertFail("KingdomQuestEntrance::kqe_allentry : Subscript over", slot);
        // A bad slot counts as fully admitted, so the gate then does nothing. An empty list is
        // complete at once, as 0 >= 0.
        return true;
    }
    return slots_[slot].admitted >= slots_[slot].count;
}

void KingdomQuestEntrance::kqe_entry(int slot) {
    if (slot < 0 || slot >= kSlots) {
        g_Assert.ac_AssertFail("KingdomQuestEntrance::kqe_entry : Subscript over", slot);
        return;
    }
    ++slots_[slot].admitted;
}

KingdomQuestEntrance::Slot* KingdomQuestEntrance::kqe_Slot(int slot) {
    return slot >= 0 && slot < kSlots ? &slots_[slot] : nullptr;
}

KingdomQuestEntrance::Entry* KingdomQuestEntrance::kqe_Find(int slot, uint32_t charNo) {
    Slot* s = kqe_Slot(slot);
    // 0xFFFFFFFF is refused because it marks entries already admitted, and a search for it would
    // match one of them.
    if (s == nullptr || charNo == 0xFFFFFFFFu) return nullptr;
    // Descending order: binary search from the largest.
    Entry* end = s->entries + s->count;
    // Finds the first number not greater than the wanted one: among 90, 70, 40 a search for 70
    // stops at 70, while one for 60 stops at 40 and fails the equality test.
    Entry* at = std::lower_bound(s->entries, end, charNo, [](const Entry& e, uint32_t c) { return e.charNo > c; });
    return at != end && at->charNo == charNo ? at : nullptr;
}

// Looks through all slots, since a quest started twice has two lists. It reads them one by one and
// so does not depend on their order. Players the gate has admitted no longer match here.
bool KingdomQuestEntrance::kqe_Listed(int32_t handle, uint32_t charNo) const {
    if (charNo == 0xFFFFFFFFu) return false;
    for (const Slot& s : slots_) {
        if (s.handle != handle) continue;
        for (int i = 0; i < s.count; ++i)
            if (s.entries[i].charNo == charNo) return true;
    }
    return false;
}

void KingdomQuestEntrance::kqe_Clear() {
    for (Slot& s : slots_) s = Slot{};
    next_ = 0;
}

// ---- map binding ----

void kq_BindMap(FieldMap& map, int32_t handle, int32_t number) {
    // A handle and number of -1 release the map; wms_Make takes -1 as the sign that it is free.
    map.fm_SetKQHandle(handle);
    map.fm_SetKQNumber(number);
}

// Empties the quest state held in globals. A keeper whose event is still reserved then finds no
// element under its handle.
void kq_ResetAll() {
    g_KingdomQuestContainer.kqc_Clear();
    g_KingdomQuestEntrance.kqe_Clear();
    for (auto& k : g_KqGateKeepers) {
        k.handle = -1;
        k.slot = 0;
    }
    g_KqNextKeeper = 0;
    KQContribute::g_KQContributeList.kqcl_Clear();
}

// ---- 22/13 ----

uint16_t wms_Make(const uint8_t* packet, int n, bool* answered) {
    static const char* const kName = "WorldManagerSession::wms_NC_KQ_W2Z_MAKED_CMD";
    FUNCTION_TRACE(kName);
    *answered = false;
    // A packet this short may not even hold a handle, so no answer is sent and answered stays
    // false.
    if (n < kBodyStart + Record::kSize) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_MAKED_CMD : Short packet", n);
        return 0;
    }
    const uint8_t* record = packet + kBodyStart;
    int32_t handle;
    std::memcpy(&handle, record + Record::kHandle, 4);
    // Refusals go out through here, so the code sent, the code returned and the answered flag
    // always agree.
    auto answer = [&](uint16_t code) {
        KqSendMakeAnswer(handle, code);
        *answered = true;
        return code;
    };
    KqDebug("   Title : ", KqText(record + Record::kTitle, Record::kTitleWidth));
    if (g_KingdomQuestContainer.kqc_SearchHandle(handle) != nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_MAKED_CMD : Duplicate handle", handle);
        KqDebug("ERR_KINGDOMQUEST_MAKE_DUPLICATEHANDLE");
        return answer(kMakeDuplicateHandle);
    }
    const std::string scenario = KqText(record + Record::kScenario, Record::kTextWidth);
    // Checked before the maps, because a quest without its scenario could be bound but never
    // played.
    if (g_ScenarioBookShelf.sbs_GetScenarioBook(scenario.c_str()) == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_MAKED_CMD : Script not found", scenario.c_str());
        KqDebug("ERR_KINGDOMQUEST_MAKE_SCRIPTNOTFOUND");
        return answer(kMakeScriptNotFound);
    }
    // Everything is checked before any map is bound or cleared: a refused
    // quest leaves no map bound to nobody.
    KQSubmap found[Record::kSubmapCount];
    // Index of the last submap filled in; the record's list ends at the first empty name.
    int last = -1;
    for (int i = 0; i < Record::kSubmapCount; ++i) {
        const uint8_t* entry = record + Record::kSubmaps + i * Record::kSubmapSize;
        if (entry[Record::kSubmapFieldName] == 0) {
            // The first submap is required, as it is the destination of every entry.
            if (i == 0) {
                KqDebug("   Not found ", "0");
                return answer(uint16_t(kMakeNotFound));
            }
            break;
        }
        const char* fieldName = reinterpret_cast<const char*>(entry + Record::kSubmapFieldName);
        if (!g_KingdomQuestContainer.kqc_MapUseCheck(fieldName)) {
            g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_MAKED_CMD : Submap in use",
                                   KqText(entry + Record::kSubmapFieldName, 12).c_str());
            KqDebug("   Not empty ", std::to_string(i));
            // The submap's index is added to the code, so a conflict on the third submap (i = 2)
            // is sent as kMakeInUse + 2.
            return answer(uint16_t(kMakeInUse + i));
        }
        std::memcpy(found[i].entry, entry, Record::kSubmapSize);
        // A null map is accepted, and later steps skip it. The table row below is required in any
        // case.
        found[i].map = ZoneFields().fc_FindFieldMap(KqName(entry + Record::kSubmapFieldName));
        const int32_t id = g_MapDataBox.mdb_IDFromName(KqName(entry + Record::kSubmapIndexName));
        found[i].row = id >= 0 ? g_MapDataBox[uint32_t(id)] : nullptr;
        if (found[i].row == nullptr) {
            KqDebug("   Not found ", std::to_string(i));
            return answer(uint16_t(kMakeNotFound + i));
        }
        // Asks the map itself, which also catches a binding that no element in the container
        // accounts for.
        if (found[i].map != nullptr && found[i].map->fm_GetKQHandle() != -1) {
            KqDebug("   Not empty ", std::to_string(i));
            return answer(uint16_t(kMakeInUse + i));
        }
        for (int j = 0; j < i; ++j) {
            // The same map named twice in one record: nothing is bound yet, so the checks above
            // cannot notice it.
            if (found[j].map != nullptr && found[j].map == found[i].map) return answer(uint16_t(kMakeInUse + i));
        }
        last = i;
    }
    // Taken only after the last check on the maps, so no refusal has to give an element back.
    KQElement* e = g_KingdomQuestContainer.kqc_Alloc();
    if (e == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_MAKED_CMD : Buffer full", handle);
        KqDebug("ERR_KINGDOMQUEST_MAKE_TOOMANYQUEST");
        return answer(kMakeTooManyQuest);
    }
    std::memcpy(e->record, record, Record::kSize);
    e->players.kqpil_Clear();
    e->started = 0;
    e->teamBattle = 0;
    e->limitTick = 0;
    // Submaps past the last one are reset, so that no map pointer of the element's former quest
    // remains.
    for (int i = 0; i < Record::kSubmapCount; ++i) e->submaps[i] = i <= last ? found[i] : KQSubmap{};
    ScriptValueCopy(&e->scenario, scenario.c_str());
    ScriptValueCopy(&e->argument, KqText(record + Record::kArgument, Record::kTextWidth).c_str());
    for (int i = 0; i <= last; ++i) {
        FieldMap* map = e->submaps[i].map;
        if (map == nullptr) continue;
        kq_BindMap(*map, handle, e->kqe_QuestNumber());
        // Each submap's own flag decides whether its map is cleared of old objects.
        if (e->submaps[i].entry[Record::kSubmapClear] != 0) map->fm_ClearObject(kMakeClearKinds);
    }
    KQContribute::g_KQContributeList.kqcl_NewKQ(handle);
    // The success is sent only where the last submap's map is present. Otherwise the same code is
    // returned with answered still false.
    if (last >= 0 && e->submaps[last].map != nullptr) {
        KqDebug("ERR_KINGDOMQUEST_MAKE_NOERR");
        return answer(kMakeNoError);
    }
    return kMakeNoError;
}

// ---- 22/15 ----

void wms_Start(const uint8_t* packet, int n) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_KQ_W2Z_START_CMD");
    // The packet needs the command word, the whole record and the two-byte player count before the
    // count can be read.
    if (n < kBodyStart + Record::kSize + 2) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_START_CMD : Short packet", n);
        return;
    }
    const uint8_t* record = packet + kBodyStart;
    uint16_t count;
    std::memcpy(&count, record + Record::kSize, 2);
    // Whole 5-byte entries that fit the bytes left: 23 bytes make room for 4, so a count of 5 is
    // refused before anything changes.
    const int room = (n - kBodyStart - Record::kSize - 2) / 5;
    if (int(count) > room) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_START_CMD : Short packet", n);
        return;
    }
    const uint8_t* list = record + Record::kSize + 2;
    int32_t handle;
    std::memcpy(&handle, record + Record::kHandle, 4);
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(handle);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_START_CMD : Not exist KingdomQuest", handle);
        return;
    }
    // The film and the player list belong to the zone that holds the first submap's map. The
    // admission list and the gates below are set up without it too, as listed players may be
    // standing in this zone.
    if (e->submaps[0].map != nullptr) {
        e->kqe_QuestStart();
        for (int i = 0; i < count; ++i) {
            uint32_t charNo;
            std::memcpy(&charNo, list + i * 5, 4);
            e->players.kqpil_AddPlayer(charNo, list[i * 5 + 4], 1);
        }
    }
    const int slot = g_KingdomQuestEntrance.kqe_newentrance(handle, list, count);
    MapLinkRecord destination;
    KqFirstSubmapLink(*e, &destination);
    // Reserves five looks at 0, 20, 50, 70 and 100 ticks from now. They share one entrance slot,
    // so a player admitted by one is not admitted again by the next.
    for (int seconds : kGateSeconds) {
        KingdomQuestGate::KingdomQuestGateKeeper& k = g_KqGateKeepers[g_KqNextKeeper];
        g_KqNextKeeper = (g_KqNextKeeper + 1) % KingdomQuestGate::KingdomQuestGateKeeper::kRing;
        k.slot = slot;
        k.destination = destination;
        k.questNumber = e->kqe_QuestNumber();
        k.handle = handle;
        if (!g_EventReserveContainer.erc_Reserve(ServerTick::Now() + uint32_t(seconds) * 10u, &k, 0)) {
            g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_START_CMD : EventReserve error", 0);
            // Looks already reserved still take place; only the later ones are given up.
            break;
        }
    }
}

// ---- the gate ----

namespace {

// Carries the keeper and its quest through the void pointer of som_ForEachPlayer. It lives on
// erb_happen's stack, so it is valid only during that walk.
struct KqGateVisit {
    KingdomQuestGate::KingdomQuestGateKeeper* keeper;
    KQElement* element;
};

void KqNotices(OrvelPlayer& player, const char* first, const char* second) {
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    ops.so_ply_Notice(player, std::string(g_ETCScript.ss_GetScrString(first)).c_str());
    ops.so_ply_Notice(player, std::string(g_ETCScript.ss_GetScrString(second)).c_str());
}

// Judges one player for the gate. A player turned away for his map or his mode keeps his entry
// uncounted, so a later look can still take him.
bool KqGateLooksAt(OrvelPlayer& player, void* context) {
    auto* v = static_cast<KqGateVisit*>(context);
    const uint8_t mode = player.so_GetMode();
    if (mode == 0 || mode == kModeDead) return true;
    const uint32_t charNo = player::ObjectOps::Of(player).sp_GetCharNo(player);
    if (charNo == 0xFFFFFFFFu) {
        g_Assert.ac_AssertFail("KingdomQuestGate::KingdomQuestGateKeeper::erb_happen : Invalin registnumber", 0);
        return true;
    }
    // Looked up before the map and booth tests, so that only listed players receive the notices.
    KingdomQuestEntrance::Entry* entry = g_KingdomQuestEntrance.kqe_Find(v->keeper->slot, charNo);
    if (entry == nullptr) return true;
    if (!KqEntryAllowedFrom(player)) {
        KqNotices(player, "KQEntryMapErr0", "KQEntryMapErr1");
        return true;
    }
    if (mode == kModeBooth) {
        KqNotices(player, "KQEntryInCamp0", "KQEntryInCamp1");
        return true;
    }
    // A sitting player is put back to the normal mode before he is moved.
    if (mode == kModeSitting) player.so_SetMode(kModeNormal);
    // Goes together with wiping the entry's number below: the count tells kqe_allentry when
    // everyone is in, and the wipe keeps one player from being counted twice.
    g_KingdomQuestEntrance.kqe_entry(v->keeper->slot);
    WithTitles(player, [](CCharacterTitleZone& t) { t.CountKQEntry(); });
    // A copy, since the point set for this player's side must not change the keeper's destination
    // for the next one.
    MapLinkRecord to = v->keeper->destination;
    int32_t x = 0, y = 0;
    // A side other than 0 or 1 keeps the destination's own start point.
    if (v->element->kqe_EntryPoint(entry->side, &x, &y)) to.mlr_SetPoint(x, y);
    // Admitted once: the entry no longer matches anybody.
    entry->charNo = 0xFFFFFFFFu;
    KqLinkIn(player, to, v->keeper->questNumber, v->keeper->handle);
    return true;
}

} // namespace

void KingdomQuestGate::KingdomQuestGateKeeper::erb_happen() {
    FUNCTION_TRACE("KingdomQuestGate::KingdomQuestGateKeeper::erb_happen");
    // Ends the look when everyone is in. It also turns away a slot out of range, which is why the
    // pointer fetched next needs no null test.
    if (g_KingdomQuestEntrance.kqe_allentry(slot)) return;
    KingdomQuestEntrance::Slot* s = g_KingdomQuestEntrance.kqe_Slot(slot);
    // Admitted entries were overwritten with 0xFFFFFFFF in place: 90, 70, 40 becomes 90,
    // 0xFFFFFFFF, 40 once 70 is in. Sorting moves the marks to the front and restores the order
    // kqe_Find needs.
    std::sort(s->entries, s->entries + s->count,
              [](const KingdomQuestEntrance::Entry& a, const KingdomQuestEntrance::Entry& b) { return a.charNo > b.charNo; });
    // Looked up by handle and not kept as a pointer, because the quest may have been destroyed
    // since the event was reserved.
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(handle);
    if (e == nullptr) {
        g_Assert.ac_AssertFail("KingdomQuestGate::KingdomQuestGateKeeper::erb_happen : pKQElement NULL", handle);
        return;
    }
    KqGateVisit visit{this, e};
    WorldService::Get().som_ForEachPlayer(&KqGateLooksAt, &visit);
}

// ---- 22/26 ----

void sp_EntryResponse(OrvelPlayer& player, const uint8_t* packet, int n) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_NC_KQ_ENTRYRESPONCE_ACK");
    // Two bytes of command, one of answer and four of key.
    if (n < 2 + 5) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_KQ_ENTRYRESPONCE_ACK : Short packet", n);
        return;
    }
    const uint8_t mode = player.so_GetMode();
    // A zero answer declines the call. Dead players, booth keepers and other modes not listed here
    // are ignored.
    if (packet[2] == 0 || !(mode == 1 || mode == 2 || mode == 4 || mode == 6)) return;
    uint32_t key;
    std::memcpy(&key, packet + 3, 4);
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    // XOR undoes itself, so the handle comes back when the key was made with the same WMS handle:
    // 0x1234 ^ 0x1200 gives 0x34.
    const int32_t handle = int32_t(key ^ uint32_t(ops.sp_GetWMSHandle(player)));
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(handle);
    if (e == nullptr) return;
    // Only a character the quest's start listed may answer its call.
    const uint32_t charNo = ops.sp_GetCharNo(player);
    // Either list is enough: the player list is filled only where the first submap's map is
    // present, the entrance list at each start.
    if (e->players.kqpil_Find(charNo) == nullptr && !g_KingdomQuestEntrance.kqe_Listed(handle, charNo)) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_KQ_ENTRYRESPONCE_ACK : Not listed", int(charNo));
        return;
    }
    if (mode == kModeSitting) player.so_SetMode(kModeNormal);
    MapLinkRecord to;
    if (!KqFirstSubmapLink(*e, &to)) return;
    KqLinkIn(player, to, e->kqe_QuestNumber(), handle);
}

// ---- 22/17, 22/51, 22/59 ----

void wms_Destroy(const uint8_t* packet, int n) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_KQ_W2Z_DESTROY_CMD");
    if (n < 6) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_W2Z_DESTROY_CMD : Short packet", n);
        return;
    }
    int32_t handle;
    std::memcpy(&handle, packet + 2, 4);
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(handle);
    // An unknown quest is passed over without an assert, so a repeated destroy does no harm.
    if (e == nullptr) return;
    KQContribute::g_KQContributeList.kqpl_EndOfKQ(handle);
    for (KQSubmap& s : e->submaps) {
        if (s.map == nullptr) continue;
        // Clears while the map is still bound to the quest, and only where the submap asks for it.
        if (s.entry[Record::kSubmapClear] != 0) s.map->fm_ClearObject(kDestroyClearKinds);
        // Frees the map for the next wms_Make, which refuses a map whose handle is not -1.
        kq_BindMap(*s.map, -1, -1);
        KqStopAndClose(*s.map, e->scenario.text);
        // Without this the unused element would go on pointing at a map that may by then belong to
        // another quest.
        s.map = nullptr;
    }
    // Comes last, because the loop still reads the element's submaps and scenario name.
    g_KingdomQuestContainer.kqc_Free(e);
}

void wms_LinkToForceByBan(const uint8_t* packet, int n) {
    FUNCTION_TRACE("WorldManagerSession::wms_NC_KQ_LINK_TO_FORCE_BY_BAN_CMD");
    // The 52 bytes are a character number of 4 and four map names of 12 each, the first name at
    // offset 6 and the last at 42.
    if (n < 2 + 52) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_KQ_LINK_TO_FORCE_BY_BAN_CMD : Short packet", n);
        return;
    }
    uint32_t charNo;
    std::memcpy(&charNo, packet + 2, 4);
    OrvelPlayer* player = WorldService::Get().som_FindPlayer(charNo);
    if (player == nullptr || player->so_GetMode() == 0) return;
    const FieldMapBase* map = player->so_GetFieldMap();
    if (map == nullptr) return;
    bool named = false;
    for (int i = 0; i < 4; ++i)
        named = named || std::memcmp(map->fm_Name.fn_Bytes, packet + 6 + i * 12, 12) == 0;
    // The player is moved only if he is still on one of the named maps; one who has already left
    // stays where he is.
    if (!named) return;
    MapLinkRecord to{};
    const Name3 town("VesN");
    to.mlr_SetClientMap(town);
    to.mlr_SetMap(town);
    to.mlr_SetPoint(6445, 8630);
    player->so_LinkTo(to, 6, 9);
}

void wms_DropPlayer(const uint8_t* packet, int n) {
    // Command word, handle and character number make 10 bytes.
    if (n < 2 + 8) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_Packet_22_59 : Short packet", n);
        return;
    }
    int32_t handle;
    uint32_t charNo;
    std::memcpy(&handle, packet + 2, 4);
    std::memcpy(&charNo, packet + 6, 4);
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(handle);
    // An unknown quest is ignored, but a known quest without this player is reported.
    if (e != nullptr && !e->players.kqpil_DeletePlayerInfo(charNo))
        g_Assert.ac_AssertFail("KQPlayerInfoList::kqpil_DeletePlayerInfo : l_Free fail", int(charNo));
}

// ---- the player's quest ----

KQElement* sp_MyKQElement(const OrvelObject& player) {
    const FieldMap* map = dynamic_cast<const FieldMap*>(player.so_GetFieldMap());
    // A map bound to no quest is an ordinary case and gives null quietly. A bound map whose quest
    // is missing from the container is reported.
    if (map == nullptr || map->fm_GetKQHandle() == -1) return nullptr;
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(map->fm_GetKQHandle());
    if (e == nullptr)
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_MyKQElement : Cannot found KQ Element",
                               map->fm_GetKQHandle());
    return e;
}

// Applies a function to the player's entry in the quest of his current map. It gives 0 without a
// quest as well as for a player not on its list.
int32_t sp_KQElementFunction(const OrvelObject& player, KQPlayerInfoList::Func f) {
    KQElement* e = sp_MyKQElement(player);
    if (e == nullptr) return 0;
    return e->players.kqpil_PlayerInformFunc(f, player::ObjectOps::Of(player).sp_GetCharNo(player));
}

// Decides whether a player on a kingdom-quest map may remain there. A listed member with revives
// left stays and is told how many; otherwise he is sent away through sp_2Veskar.
void sp_EscapeFromEmptyKQ(OrvelPlayer& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_EscapeFromEmptyKQ");
    FieldMap* map = dynamic_cast<FieldMap*>(player.so_GetFieldMap());
    if (map == nullptr) return;
    const uint8_t* row = map->fm_GetFieldRow();
    if (row == nullptr || row[FieldListRow::kMapKind] != kKingdomQuestMapKind) return;
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    if (map->fm_GetKQHandle() == -1) {
        Movie::CinemaComplex* cinema = map->fm_GetScenarioPlayer();
        // With no quest bound, a running film is the one reason to let the player stay.
        if (cinema == nullptr || !cinema->cc_IsRunning()) Revive::sp_2Veskar(player);
        return;
    }
    KQElement* e = g_KingdomQuestContainer.kqc_SearchHandle(map->fm_GetKQHandle());
    if (e == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_EscapeFromEmptyKQ : Cannot found KQ Element",
                               map->fm_GetKQHandle());
        return;
    }
    KQPlayerInform* mine = e->players.kqpil_Find(ops.sp_GetCharNo(player));
    if (mine != nullptr && mine->member == 1) {
        player.sp_BriefRecord()[BriefRecord::Char::kKQSide] = mine->side;
        bool stay = false;
        const int32_t allowance = e->kqe_ReviveNumber(&stay);
        // Compared in 64 bits, since a knock-down count above the signed 32-bit range would turn
        // negative in a cast and pass the test. An allowance of 0 always fails it.
        if (int64_t(mine->knockDowns) < int64_t(allowance)) {
            // An allowance of 5 with 2 knock-downs leaves 3. An unlimited one is sent as 0, which
            // cannot be confused with none left, because that case never reaches this line.
            const uint8_t left = allowance == kNoLimit ? 0 : uint8_t(allowance - int32_t(mine->knockDowns));
            PacketBuilder<8> out;
            char* p = out.pp_SetProtocol(22, 24);
            p[2] = char(left);
            if (out.pp_SetPacketLen(3)) player.so_SendProtocol(out);
            return;
        }
        Revive::sp_2Veskar(player);
        return;
    }
    // No exemption is kept for unregistered players yet: they leave.
    Revive::sp_2Veskar(player);
}

} // namespace KingdomQuest
