/*
 * Runs a player's pet from the item cast to its removal, using a per-player record whose state is
 * moved on by the routine and by database answers. A cast locks the item and waits, then the pet
 * is placed; a pet without a stored number is created in the database first, a stored one asks for
 * its saved values. The load answer completes the summon, and naming, mood changes and unsummoning
 * follow. A second path hands a link block to the world manager so the next zone can place the pet
 * without a cast.
 */
#include "mob/PetSystem.h"

#include <cstring>
#include <unordered_map>
#include <vector>

#include "combat/CombatService.h"
#include "combat/SkillNames.h"
#include "foundation/AssertClass.h"
#include "foundation/BadNameFilter.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/MobDataBox.h"
#include "foundation/OrvelRadian.h"
#include "foundation/RandomTable.h"
#include "foundation/ServerTick.h"
#include "item/ItemService.h"
#include "mob/MobService.h"
#include "mob/PupDataBox.h"
#include "player/PlayerService.h"
#include "server/ProtocolPacket.h"
#include "server/GameDBSession.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "world/FieldMapBase.h"
#include "world/ObjectBroadcast.h"
#include "world/MobRowColumns.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPet.h"
#include "world/OrvelPlayer.h"

namespace pets {

namespace {

using OrvelObjectClass::OrvelPet;

// Keyed by object address, which another character may reuse later; RecordOf and FindRecord
// therefore compare the character number. An unordered_map keeps references valid when it grows,
// so a record pointer held by a caller survives the insertion of another player's record.
std::unordered_map<const Object*, PetRecord>& Records() {
    static std::unordered_map<const Object*, PetRecord> records;
    return records;
}

// Stands in until Install is called, so PetItems::Get can return a reference without a null case.
PetItems g_neutralItems;
PetItems* g_items = nullptr;

uint32_t CharNo(const Object& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

const pup::Limits& Limits() { return g_PupDataBox.pupdb_Limits(); }

// The command word inside the body also supplies the header. For 53/17 the word is 53 * 1024 + 17
// = 54289; shifted right by 10 it gives 53 and its low ten bits give 17. If the layout cannot be
// made, nothing is sent.
template <class T>
void SendTo(Player& p, const T& body) {
    PacketBuilder<64> packet;
    T* out = packet.pp_Layout<T>({uint8_t(body.command >> 10), uint16_t(body.command & 0x3FF)});
    if (out == nullptr) return;
    *out = body;
    p.so_SendProtocol(packet);
}

// Packs like SendTo but goes to the database link; false means the layout failed or the link
// reported a failed send.
template <class T>
bool SendToDB(const T& body) {
    PacketBuilder<64> packet;
    T* out = packet.pp_Layout<T>({uint8_t(body.command >> 10), uint16_t(body.command & 0x3FF)});
    if (out == nullptr) return false;
    *out = body;
    return GameDBLinks().sls_SendPacket(packet);
}

// The department takes the upper 6 bits and the command the lower 10, so a command number must
// stay below 1024.
constexpr uint16_t Word(uint16_t dept, uint16_t cmd) { return uint16_t(dept << 10 | cmd); }

// The item use's one answer, with the item the use road took in hand.
void UseResult(Player& p, uint16_t code) { item::ObjectOps::Of(p).so_ply_ItemUseResultPacket(p, code, kUseKind); }
void FailAck(Player& p, uint16_t code) { SendTo(p, UseItemFailAck{Word(kDept, 17), code}); }
// Tells the client that the cast is over, whether it succeeded or not. The packet has no body: its
// length of 2 is the command word alone.
void CastEnd(Player& p) {
    PacketBuilder<8> packet;
    packet.pp_SetProtocol(8, 72);
    packet.pp_SetPacketLen(2);
    p.so_SendProtocol(packet);
}

// Stops at 16 bytes, because a full-length name has no terminator.
size_t NameLength(const char* name) { return strnlen(name, kNameBytes); }

// The target is zeroed first, so a shorter name leaves no rest of the old one and a null source
// gives an empty name. A 16-byte name fills the target without a terminator.
void CopyName(char (&to)[kNameBytes], const char* from) {
    std::memset(to, 0, sizeof to);
    if (from != nullptr) std::memcpy(to, from, NameLength(from));
}

// Compares up to the end of the name, so differing bytes behind a terminator do not count.
bool SameName(const char* a, const char* b) {
    const size_t n = NameLength(a);
    return n == NameLength(b) && std::memcmp(a, b, n) == 0;
}

void LogCell(const char* text, Player& p, uint16_t cell) { g_Assert.ac_AssertFail(text, int(cell), int(CharNo(p))); }

// The pet item of the slot; the missing part is logged with prefix.
bool ReadPetItem(Player& p, uint16_t slot, PetItemView* view, const char* prefix) {
    char line[160];
    const char* part = nullptr;
    // The tests go from the cell inwards and the first one that fails names the log line. The
    // player is told nothing here, so a caller that owes an answer must send it itself.
    if (!PetItems::Get().pi_Read(p, slot, view) || !view->cell)
        part = "Inven cell data null";
    else if (!view->record)
        part = "Item total info data null";
    else if (!view->attribute)
        part = "Item attribute data null";
    else if (view->itemClass != 36)
        part = "Item class invalid";
    if (part == nullptr) return true;
    std::snprintf(line, sizeof line, "%s : %s", prefix, part);
    LogCell(line, p, slot);
    return false;
}

// The pet id of a pet item: item index name -> PupMain row -> pet id.
int32_t PetIdOfItem(const PetItemView& view) {
    // -1 stands for no pet: the item is not tied to one, or the id does not fit a signed 32-bit
    // number.
    const char* petName = g_PupDataBox.pupdb_GetPetByItem(view.indexName);
    if (petName == nullptr) return -1;
    const int64_t id = g_PupDataBox.pupdb_GetPetID(petName);
    return id < 0 || id > INT32_MAX ? -1 : int32_t(id);
}

// A regist of -1 copied from the item marks a pet the database has not stored yet; the summon then
// takes the creation path.
void FromItem(PetSummonInfo& info, const PetItemView& view) {
    info.petId = PetIdOfItem(view);
    info.regist = view.regist;
    CopyName(info.name, view.name);
}

// The pet object of the record when it is still that pet: the handle names
// a pet whose master is this character.
OrvelPet* LivePet(Player& p, const PetSummonInfo& info) {
    if (info.pet == nullptr || info.petHandle == kNoHandle) return nullptr;
    // The stored pointer is only compared with what the handle finds now, not followed, so a pet
    // freed in the meantime is not touched. The master number below also rules out the same object
    // reused as someone else's pet.
    Object* o = g_OrvelObjectManager.som_GetObject(info.petHandle);
    if (o == nullptr || o != info.pet || o->so_ObjectType() != ObjectKind::Pet) return nullptr;
    auto* pet = static_cast<OrvelPet*>(o);
    return pet->spt_MasterCharNo() == CharNo(p) ? pet : nullptr;
}

// The handle is read before anything is torn down because the free at the end needs it. A pet that
// never got onto a map has mode 0 and skips the unmark.
void RemovePetObject(OrvelPet& pet, int32_t code) {
    const uint16_t handle = pet.so_OwnHandle();
    spt_ClearMaster(pet);
    if (pet.so_GetMode() != 0) pet.so_Unmark(0, true, 3);
    g_OrvelObjectManager.som_FreeObject(handle, 0, code);
}

// Takes the pet off the map and clears the record, whatever the state (a
// failed database answer leaves no pet the database does not know).
void DropPet(Player& p, PetSummonInfo& info) {
    if (OrvelPet* pet = LivePet(p, info)) RemovePetObject(*pet, 120);
    sp_PetSystem_ClearInfo(p);
}

// Turns thousandths into the whole number the database stores: 45678 within 0 to 100 gives 45. The
// last step keeps the result inside one byte even when the upper bound is above 255.
uint8_t Clamp(uint32_t thousandths, uint16_t lo, uint16_t hi) {
    uint32_t whole = thousandths / 1000;
    if (whole < lo) whole = lo;
    if (whole > hi) whole = hi;
    return uint8_t(whole > 255 ? 255 : whole);
}

// A pending change applied: a value pushed past a bound (below 0 too) is
// set to the bound.
uint32_t Applied(uint32_t value, int32_t change, uint16_t lo, uint16_t hi) {
    // The sum is signed 64-bit, so a large negative change does not wrap. With a lower bound of 0,
    // value 2000 and change -5000 give -3000 and return 0. The upper test looks at whole points:
    // with bound 100, 101000 becomes 100000 while 100500 is kept.
    const int64_t v = int64_t(value) + change;
    if (v < int64_t(lo) * 1000) return uint32_t(lo) * 1000;
    if (v / 1000 > hi) return uint32_t(hi) * 1000;
    return uint32_t(v);
}

// Where a new pet stands: 50 units from its master in one of 64 directions,
// facing him.
struct Spot {
    int32_t x, y, degrees;
};
Spot SpotBeside(const Object& master, uint32_t draw) {
    // Maps the 64 draws to 0 through 177, in units of two degrees. Draw 16 gives 16 * 180 / 64 =
    // 45, that is 90 degrees from the master.
    const int d = int(draw % 64 * 180 / 64);
    const LocationRecord* at = master.so_GetLocation();
    Spot s;
    // Multiplying by the distance before dividing by the scale keeps the fraction that integer
    // division would drop.
    s.x = at->x + OrvelRadian::sr_Sin(d) * 50 / OrvelRadian::kScale;
    s.y = at->y + OrvelRadian::sr_Cos(d) * 50 / OrvelRadian::kScale;
    // The opposite direction, kept within 0 to 358: d = 45 gives 270 and d = 135 gives 90.
    s.degrees = d < 90 ? 2 * (d + 90) : 2 * (d - 90);
    return s;
}

// Allocates the pet object for the casting cell and places it; the record
// keeps it. how names the caller for the log lines.
OrvelPet* PlacePet(Player& p, PetSummonInfo& info, const char* how) {
    char line[160];
    ObjectHandle h = kNoObject;
    Object* o = g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Pet);
    if (o == nullptr) {
        std::snprintf(line, sizeof line, "%s : Too many pet", how);
        g_Assert.ac_AssertFail(line, int(CharNo(p)));
        return nullptr;
    }
    auto* pet = static_cast<OrvelPet*>(o);
    if (h == kNoObject) {
        std::snprintf(line, sizeof line, "%s : Invalid Handle", how);
        g_Assert.ac_AssertFail(line, int(CharNo(p)));
        return nullptr;
    }
    // spt_SummonPet reads this handle from the record when it places the pet, so it is set before
    // the call, and each failure below takes it back. info.pet follows only on success, so LivePet
    // finds nothing while the placing runs.
    info.petHandle = h;
    PetItemView view;
    if (!ReadPetItem(p, info.castingCell, &view, how)) {
        RemovePetObject(*pet, 120);
        info.petHandle = kNoHandle;
        return nullptr;
    }
    // Clears what a reused object may still carry. It has to come before the slot and the master
    // are set, since it resets both.
    spt_ClearMaster(*pet);
    pet->spt_SetItemSlot(info.castingCell);
    spt_SetMaster(*pet, &p, CharNo(p));
    const Spot s = SpotBeside(p, g_RandomTable.rt_Random(64));
    uint32_t d1 = 0, d2 = 0;
    p.so_GetDimension(&d1, &d2);
    // A player who is not on a map yet falls back on the map name of the login.
    FieldMapBase* map = p.so_GetFieldMap();
    const Name3 mapName = map != nullptr ? map->fm_Name : p.so_LoginMapName();
    // One byte more than the name, so a name that fills all its bytes is still terminated.
    char mapText[sizeof(Name3) + 1] = {};
    std::memcpy(mapText, mapName.fn_Data(), sizeof(Name3));
    if (!spt_SummonPet(*pet, mapText, s.x, s.y, s.degrees, d1, d2)) {
        FailAck(p, kCannotPlace);
        RemovePetObject(*pet, 120);
        info.petHandle = kNoHandle;
        return nullptr;
    }
    info.pet = pet;
    return pet;
}

// The number in the request must be the one held by the record, because OnLoadInfoDbAck drops an
// answer whose number differs.
void AskLoadInfo(Player& p, const PetSummonInfo& info) {
    SendToDB(LoadInfoDbReq{Word(kDept, 11), p.so_OwnHandle(), info.regist});
}

// The answer's player by handle, with its live pet; logs as the Part says.
Player* AnswerPlayer(const char* name, uint16_t handle, bool quiet) {
    char line[160];
    Object* o = g_OrvelObjectManager.som_GetObject(handle);
    // The object's kind is tested before the cast, and the first failing test supplies the log
    // text.
    const char* part = o == nullptr ? "Error during get player"
                       : o->so_ObjectType() != ObjectKind::Player ? "Not Player Handle" : nullptr;
    if (part == nullptr) {
        Player* p = CastToPlayer(o);
        if (p == nullptr) part = "Player Type Casting Error";
        else {
            PetRecord* r = RecordOf(*p);
            // A non-null return proves that the record exists and that its pet is alive. The
            // answer handlers rely on this when they use RecordOf and info.pet without testing
            // them again.
            if (r != nullptr && LivePet(*p, r->info) != nullptr) return p;
            part = "Error get pet";
        }
    }
    if (!quiet) {
        std::snprintf(line, sizeof line, "%s : %s", name, part);
        g_Assert.ac_AssertFail(line, int(handle));
    }
    return nullptr;
}

} // namespace

PetItems& PetItems::Get() { return g_items != nullptr ? *g_items : g_neutralItems; }
// Just the pointer is kept, so the installed object must outlive its use; null brings the neutral
// items back.
void PetItems::Install(PetItems* items) { g_items = items; }

// Depends on the character number alone, so a zone can recompute it and compare it with the value
// in an incoming link block. The number is widened before the addition, so the sum does not wrap
// at 32 bits.
uint64_t ResummonCheck(uint32_t charNo) { return uint64_t(charNo) + kResummonKey; }

// Fills just the index name of the view, the one part PetIdOfItem reads.
int32_t PetIdOfItemName(const char* itemIndexName) {
    if (itemIndexName == nullptr) return -1;
    PetItemView view;
    std::strncpy(view.indexName, itemIndexName, sizeof view.indexName - 1);
    return PetIdOfItem(view);
}

// Writes -1 into the first four bytes and zeros into the other 22. A buffer shorter than 26 bytes
// is left as it is.
void FillNewPetItem(uint8_t* attr, size_t bytes) {
    if (attr == nullptr || bytes < 26) return;
    std::memset(attr, 0, 26);
    const int32_t none = -1;
    std::memcpy(attr, &none, 4);
}

// Creates the record on first use. If the object now carries another character, the old one's
// record is replaced by a fresh one, so no pet passes from one character to the next. Null is
// returned for an object that is not a player.
PetRecord* RecordOf(Object& player) {
    if (player.so_ObjectType() != ObjectKind::Player) return nullptr;
    PetRecord& r = Records()[&player];
    const uint32_t charNo = CharNo(player);
    if (r.charNo != charNo) r = PetRecord{charNo, {}, {}};
    return &r;
}

// Looks without creating or resetting, for callers with a const object or in the middle of a walk
// over the players.
const PetRecord* FindRecord(const Object& player) {
    auto it = Records().find(&player);
    if (it == Records().end() || it->second.charNo != CharNo(player)) return nullptr;
    return &it->second;
}

void ForgetAll() { Records().clear(); }

// Resets the summon part and leaves the link block alone, so a pending resummon survives it.
void sp_PetSystem_ClearInfo(Player& p) {
    if (PetRecord* r = RecordOf(p)) r->info = PetSummonInfo{};
}

void sp_PetLinkResummonInfo_Clear(Player& p) {
    if (PetRecord* r = RecordOf(p)) r->link = PetLinkResummonInfo{};
}

// Using the pet item works as a switch: with a pet out, the same item sends it away, otherwise a
// cast begins. Past the record test, each way out sends exactly one use result. True means the
// unsummon was done or the cast has started, not that a pet stands on the map.
bool sp_PetSystem_Cast(Player& p, uint16_t cell) {
    const char* name = "OrvelPlayer::sp_PetSystem_Cast";
    FUNCTION_TRACE(name);
    PetRecord* r = RecordOf(p);
    if (r == nullptr) return false;
    PetSummonInfo& info = r->info;
    if (info.Summoned()) {
        if (cell != info.summonedCell) {
            UseResult(p, kUseInvalid);
            return false;
        }
        const bool done = so_PetSystem_Unsummon(p);
        UseResult(p, done ? kUseDone : kUseNotNow);
        return done;
    }
    // Covers the states between none and summoned, so a second use cannot start another cast while
    // one is running or waiting for the database.
    if (info.state != kNone) {
        UseResult(p, kUseNotNow);
        return false;
    }
    PetItems& items = PetItems::Get();
    if (items.pi_InClosedLayer(p)) {
        UseResult(p, kUseNotNow);
        return false;
    }
    PetItemView view;
    const char* missing = nullptr;
    // An empty cell replaces this default with its own code; the other missing parts share
    // kUseInvalid.
    uint16_t code = kUseInvalid;
    if (!items.pi_Read(p, cell, &view) || !view.cell)
        missing = "Inven cell data null", code = kUseEmpty;
    else if (!view.record)
        missing = "Pet Item Info null";
    else if (!view.attribute)
        missing = "Pet Attribute Class null";
    else if (view.itemClass != 36)
        missing = "Pet Attribute Item Class Invalid";
    if (missing != nullptr) {
        char line[160];
        std::snprintf(line, sizeof line, "OrvelPlayer::sp_PetSystem_Cast : %s", missing);
        LogCell(line, p, cell);
        UseResult(p, code);
        return false;
    }
    // The record is filled while the state is still kNone, so a failure has no lock or running
    // cast to undo.
    FromItem(info, view);
    if (info.petId < 0) {
        // Without a pet the cast would only end in a failed placing.
        info = PetSummonInfo{};
        UseResult(p, kUseInvalid);
        return false;
    }
    const uint16_t castMs = Limits().castingTime;
    // The time is given in milliseconds and a second counts ten ticks: 3000 gives 3000 * 10 / 1000
    // = 30 ticks. A remainder below 100 ms is cut off.
    info.castEnd = ServerTick::Now() + uint32_t(castMs) * 10 / 1000;
    // The index is kept in the record because the lock is released later, by the cancel, by a
    // failed summon or by a successful one.
    info.lockIndex = items.pi_LockIndex(p);
    info.castingCell = cell;
    info.state = kCasting;
    items.pi_Lock(p, info.lockIndex, cell);
    UseResult(p, kUseDone);
    SendTo(p, CastStart{Word(8, 71), castMs});
    return true;
}

// Has an effect during the cast only; once the state has moved on it returns false and changes
// nothing.
bool sp_PetSystem_CancelCasting(Player& p) {
    FUNCTION_TRACE("OrvelPlayer::sp_PetSystem_CancelCasting");
    PetRecord* r = RecordOf(p);
    if (r == nullptr || r->info.state != kCasting) return false;
    PetItemView view;
    // The read serves the log line and does not stop the cancel.
    if (!PetItems::Get().pi_Read(p, r->info.castingCell, &view) || !view.cell || !view.attribute)
        LogCell("OrvelPlayer::sp_PetSystem_CancelCasting : Inven cell data null", p, r->info.castingCell);
    // The lock goes whatever the cell holds now: it must not outlive the cast.
    PetItems::Get().pi_Free(p, r->info.lockIndex);
    CastEnd(p);
    r->info = PetSummonInfo{};
    return true;
}

void PetLogin(Player& p) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr) return;
    // The flag alone is not enough: the check must match this character as well. The link block is
    // cleared below in either case, so a resummon is tried once.
    if (r->link.flag == 1 && r->link.check == ResummonCheck(r->charNo)) {
        // A failed virtual cast may already have set the cell and the state, hence the reset.
        if (!sp_PetSystem_VirtualCast(p, r->link.summonedCell)) sp_PetSystem_ClearInfo(p);
    }
    sp_PetLinkResummonInfo_Clear(p);
}

// Moves the record on by one step per call. States that wait for a database answer fall into the
// default branch and are advanced by the answer handlers instead.
void sp_PetSystem_Routine(Player& p) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr) return;
    PetSummonInfo& info = r->info;
    // A link block may arrive before the player stands on a map, so it is held until then.
    // PetLogin can set kLinkResummon, which the switch below handles in the same call.
    if (r->link.flag != 0 && info.state == kNone && p.so_GetMode() != 0 && p.so_GetFieldMap() != nullptr)
        PetLogin(p);
    switch (info.state) {
    case kCasting:
        // The signed difference stays right across a tick wrap. With castEnd 30, tick 25 gives -5
        // and waits, while tick 30 gives 0 and goes on.
        if (int32_t(ServerTick::Now() - info.castEnd) < 0) return;
        // Set before the call because spt_SummonPet refuses a record that is still casting.
        info.state = kSummoning;
        if (!so_PetSystem_Summon(p)) {
            // After a failure the lock and the client's cast display are ended here; a successful
            // summon does both itself.
            PetItems::Get().pi_Free(p, info.lockIndex);
            CastEnd(p);
            info = PetSummonInfo{};
        }
        return;
    case kSummonedNew:
    case kSummoned: {
        // An end of 0 means that no reaction is running; the signed difference works as for the
        // cast.
        if (info.reactionEnd != 0 && int32_t(ServerTick::Now() - info.reactionEnd) >= 0) {
            info.reactionEnd = 0;
            info.reactionRow = -1;
        }
        // A pet still being created has no number, and naming waits for one.
        if (info.naming != kNamingCheck || info.regist == -1 || info.regist == 0) return;
        PetItemView view;
        if (!ReadPetItem(p, info.summonedCell, &view, "OrvelObjectClass::OrvelPlayer::sp_PetSystem_Unsummon"))
            return;
        // The question is asked only when neither the record nor the item has a name. Otherwise
        // naming counts as done and the item is not read again each round.
        if (NameLength(info.name) == 0 && NameLength(view.name) == 0) {
            SendTo(p, AskNewNameReq{Word(kDept, 5), info.petHandle, info.petId,
                                    uint8_t(info.state == kSummonedNew ? 1 : 0)});
            info.naming = kNamingAsked;
        } else {
            info.naming = kNamingDone;
        }
        return;
    }
    // There was no real cast on this path, so a failure has no lock to free and no cast end to
    // send.
    case kLinkResummon:
        info.state = kSummoning;
        if (!sp_PetSystem_LinkResummon(p)) info = PetSummonInfo{};
        return;
    default:
        return;
    }
}

// Finishes a normal cast. The state stays kSummoning or kCreating afterwards; the load answer from
// the database is what makes the pet count as summoned.
bool so_PetSystem_Summon(Player& p) {
    const char* name = "OrvelPlayer::so_PetSystem_Summon";
    FUNCTION_TRACE(name);
    PetRecord* r = RecordOf(p);
    if (r == nullptr || PetItems::Get().pi_InClosedLayer(p)) return false;
    PetSummonInfo& info = r->info;
    if (info.pet != nullptr) {
        FailAck(p, kAlreadySummoned);
        return false;
    }
    if (PlacePet(p, info, name) == nullptr) return false;
    // The summon skill waits PupCoolTime before the next summon.
    const int32_t skill = SkillDataBoxNames::SkillNameTrie().bt_Find("UseSumPup");
    // If the skill name is unknown, no cool time is set. The server side takes milliseconds and
    // the client packet seconds: 5000 is passed on as 5.
    if (skill >= 0) {
        const uint16_t id = SkillDataBoxNames::IDOf(skill);
        const uint32_t coolMs = Limits().coolTime;
        combat::ObjectOps::Of(p).sp_SetSkillCoolTime(p, id, coolMs, 0, 0, 0);
        player::ObjectOps::Of(p).so_ply_NewSkillCoolTime(p, id, coolMs / 1000);
    }
    // From here on the item is found through summonedCell; the casting cell is emptied so that the
    // two do not both name it.
    info.summonedCell = info.castingCell;
    info.castingCell = kNoCell;
    PetItems::Get().pi_Free(p, info.lockIndex);
    CastEnd(p);
    PetItems::Get().pi_SetSummoned(p, info.summonedCell);
    // A stored pet asks for its values now. A new one gets its number from OnCreateDbAck, which
    // sends the same request then.
    if (info.regist != -1) {
        info.naming = kNamingCheck;
        AskLoadInfo(p, info);
    }
    return true;
}

// The summon after a change of zone. It differs from so_PetSystem_Summon in that it sets no cool
// time, frees no lock and ends no cast, and a stored pet is not asked for a name again.
bool sp_PetSystem_LinkResummon(Player& p) {
    const char* name = "OrvelPlayer::sp_PetSystem_LinkResummon";
    FUNCTION_TRACE(name);
    PetRecord* r = RecordOf(p);
    if (r == nullptr || r->info.state != kSummoning || PetItems::Get().pi_InClosedLayer(p)) return false;
    PetSummonInfo& info = r->info;
    if (info.pet != nullptr) {
        g_Assert.ac_AssertFail("OrvelPlayer::sp_PetSystem_LinkResummon, ERR_PET_SUMMON_ALREADY", int(r->charNo));
        FailAck(p, kAlreadySummoned);
        return false;
    }
    if (PlacePet(p, info, name) == nullptr) return false;
    info.summonedCell = info.castingCell;
    info.castingCell = kNoCell;
    PetItems::Get().pi_SetSummoned(p, info.summonedCell);
    if (info.regist != -1) {
        info.naming = kNamingDone;
        AskLoadInfo(p, info);
    }
    return true;
}

bool so_PetSystem_Unsummon(Player& p) {
    FUNCTION_TRACE("OrvelPlayer::so_PetSystem_Unsummon");
    PetRecord* r = RecordOf(p);
    if (r == nullptr || !r->info.Summoned()) return false;
    PetSummonInfo& info = r->info;
    // Without a pointer there is no object to remove, so the record is cleared and the client gets
    // a failure code.
    if (info.pet == nullptr) {
        FailAck(p, kNoPetObject);
        sp_PetSystem_ClearInfo(p);
        return false;
    }
    OrvelPet* pet = LivePet(p, info);
    if (pet == nullptr) {
        // The handle names another object now: it is not ours to remove.
        FailAck(p, kNotAPet);
        sp_PetSystem_ClearInfo(p);
        return false;
    }
    // The order matters: pending changes are added first, then the values are saved, and the
    // record is cleared last because the save reads it.
    sp_PetSystem_ApplyTendency(p);
    sp_PetSystem_SaveTendency(p);
    RemovePetObject(*pet, 120);
    sp_PetSystem_ClearInfo(p);
    return true;
}

// Prepares a resummon without cast time, lock or client answer. When the final comparison fails,
// the state is already kLinkResummon, so the caller has to clear the record on false.
bool sp_PetSystem_VirtualCast(Player& p, uint16_t cell) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr || r->info.state != kNone || PetItems::Get().pi_InClosedLayer(p)) return false;
    PetItemView view;
    if (!ReadPetItem(p, cell, &view, "OrvelPlayer::sp_PetSystem_VirtualCast")) return false;
    PetSummonInfo& info = r->info;
    info.castingCell = cell;
    info.state = kLinkResummon;
    FromItem(info, view);
    // The cell may hold another item by now, so both the pet id and the stored number must equal
    // those in the link block.
    return uint32_t(info.petId) == r->link.petId && info.regist == r->link.regist;
}

// Looks the pet up by id, then its value by name, and starts both value fields with it. On failure
// it also answers the item use.
bool sp_PetSystemFillInfo(Player& p, int32_t petId) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr) return false;
    const char* petName = petId < 0 ? nullptr : g_PupDataBox.pupdb_GetPetName(uint32_t(petId));
    const int32_t value = petName != nullptr ? g_PupDataBox.pupdb_GetPetValue(petName) : -1;
    if (petName == nullptr || value < 0) {
        g_Assert.ac_AssertFail(petName == nullptr ? "OrvelPlayer::sp_PetSystemFillInfo : Pet ID is Invalid"
                                                  : "OrvelPlayer::sp_PetSystemFillInfo : Pet index null",
                               int(petId));
        UseResult(p, kUseInvalid);
        return false;
    }
    r->info.petValue[0] = r->info.petValue[1] = uint16_t(value);
    return true;
}

void sp_PetSystem_AddFactor(Player& p, uint32_t kind) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr || !r->info.Summoned()) return;
    // The mind is kept in thousandths and the table is read in whole points: 45600 looks up 45.
    const uint32_t mindType = g_PupDataBox.pupdb_GetMindType(r->info.mind / 1000);
    if (mindType == pup::kNoMindType) return;
    // The factor depends on both the mind type and the kind of event. Type 1 goes to the mind and
    // type 0 to the stress; a different type changes nothing. The sums wait as pending until
    // sp_PetSystem_ApplyTendency.
    const pup::Factor f = g_PupDataBox.pupdb_GetFactor(mindType, kind);
    if (f.type == 1)
        r->info.pendingMind += int32_t(f.thousandths);
    else if (f.type == 0)
        r->info.pendingStress += int32_t(f.thousandths);
}

void sp_PetSystem_ApplyTendency(Player& p) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr || !r->info.Summoned()) return;
    PetSummonInfo& info = r->info;
    info.mind = Applied(info.mind, info.pendingMind, Limits().minMind, Limits().maxMind);
    info.stress = Applied(info.stress, info.pendingStress, Limits().minStress, Limits().maxStress);
    // Cleared so that a second call does not add the same change again.
    info.pendingMind = info.pendingStress = 0;
}

// The values are in thousandths, and true is returned for a player without a pet as well; the pet
// id then shows what the empty record holds.
bool sp_PetTendency(Player& p, PetTendency* out) {
    const PetRecord* r = RecordOf(p);
    if (r == nullptr || out == nullptr) return false;
    *out = PetTendency{r->info.petId, r->info.mind, r->info.stress};
    return true;
}

// Takes whole points and stores thousandths, so 50 becomes 50000. The record keeps the value as
// given; the bounds are applied to the bytes sent to the database.
void sp_SetPetTendency(Player& p, uint32_t mind, uint32_t stress) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::sp_Send_NC_PET_SET_TENDENCY_DB_REQ");
    PetRecord* r = RecordOf(p);
    if (r == nullptr) return;
    r->info.mind = mind * 1000;
    r->info.stress = stress * 1000;
    // The record of a pet not yet stored has no number to save under.
    if (r->info.regist == -1 || p.so_OwnHandle() == kNoHandle) return;
    SendToDB(SetTendencyDbReq{Word(kDept, 1), p.so_OwnHandle(), r->info.regist,
                              Clamp(r->info.mind, Limits().minMind, Limits().maxMind),
                              Clamp(r->info.stress, Limits().minStress, Limits().maxStress)});
}

// Sends the applied values only; pending changes are lost to this save unless
// sp_PetSystem_ApplyTendency ran first.
void sp_PetSystem_SaveTendency(Player& p) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr || !r->info.Summoned() || r->info.regist == -1 || p.so_OwnHandle() == kNoHandle) return;
    const PetSummonInfo& info = r->info;
    SendToDB(SetTendencyDbReq{Word(kDept, 1), p.so_OwnHandle(), info.regist,
                              Clamp(info.mind, Limits().minMind, Limits().maxMind),
                              Clamp(info.stress, Limits().minStress, Limits().maxStress)});
}

void sp_PetLinkResummonInfo_Save2World(Player& p) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr) return;
    const uint32_t s = r->info.state;
    // In the states between, a summon is still unfinished, so nothing is sent.
    if (s != kNone && s != kSummonedNew && s != kSummoned) return;
    PacketBuilder<64> packet;
    // The block is taken from r->link, not from the live summon data, so PetMarkResummon has to
    // fill it beforehand. Without that it goes out with whatever the link part holds.
    LinkResummonCmd* out = packet.pp_Layout<LinkResummonCmd>({16, 51});
    if (out == nullptr) return;
    *out = {Word(16, 51), r->charNo, r->link.flag, r->link.check, r->link.summonedCell, int32_t(r->link.petId),
            r->link.regist};
    WorldManagerLinks().sls_SendPacket(packet);
}

// A record without a summoned cell has no item to save.
void sp_PetItemSave(Player& p) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr || r->info.summonedCell == kNoCell) return;
    PetItems::Get().pi_Save(p, r->info.summonedCell);
}

void sp_PetSystem_ChatCall(Player& p, const char* text, uint8_t length) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr || text == nullptr || !r->info.Summoned() || r->info.regist == -1) return;
    const size_t n = NameLength(r->info.name);
    // Names under 4 bytes do not count as a call. Ruling out a name longer than the text also
    // spares the search.
    if (n < 4 || n > length) return;
    // The text is bounded by length, not by a terminator. For a 4-byte name in 9 bytes of text,
    // the start runs from 0 to 5. The comparison is exact, so upper and lower case differ.
    for (size_t at = 0; at + n <= length; ++at)
        if (std::memcmp(text + at, r->info.name, n) == 0) {
            r->info.masterCalling = 1;
            return;
        }
}

// Starting again while a reaction runs replaces its end and its row. The routine clears both when
// the time is over.
void sp_PetSystem_StartTimer(Player& p, int32_t row) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr || !r->info.Summoned()) return;
    // 0 marks a stopped timer.
    r->info.reactionEnd = ServerTick::Now() + kReactionTicks;
    if (r->info.reactionEnd == 0) r->info.reactionEnd = 1;
    r->info.reactionRow = row;
}

// --- the pet side ---

Player* spt_GetMaster(OrvelPet& pet) {
    Object* owner = pet.spt_GetOwner();
    if (owner == nullptr || pet.spt_MasterCharNo() == 0xFFFFFFFFu) return nullptr;
    // The master is looked up by character number and compared with the owner pointer before
    // anything is read through it, so an owner who has left or whose object was reused is not
    // followed.
    Player* master = g_OrvelObjectManager.som_FindPlayer(pet.spt_MasterCharNo());
    if (master == nullptr || master != owner || master->smo_IsRemoveMarked()) return nullptr;
    const uint8_t mode = master->so_GetMode();
    // A master in mode 0 or 7, or on another map than the pet, counts as no master.
    if (mode == 0 || mode == 7 || master->so_GetFieldMap() == nullptr ||
        master->so_GetFieldMap() != pet.so_GetFieldMap())
        return nullptr;
    return master;
}

void spt_SetMaster(OrvelPet& pet, Player* master, uint32_t charNo) {
    pet.spt_SetOwner(master);
    pet.spt_SetMasterCharNo(charNo);
}

// 0xFFFFFFFF is the number for no master that spt_GetMaster tests. The item slot and the stored
// number go too, so the slot must be set after this call.
void spt_ClearMaster(OrvelPet& pet) {
    pet.spt_SetOwner(nullptr);
    pet.spt_SetMasterCharNo(0xFFFFFFFFu);
    pet.spt_SetItemSlot(kNoCell);
    pet.spt_SetRegistNumber(-1);
}

int32_t spt_GetRegistNumber(const OrvelPet& pet) { return pet.spt_RegistNumber(); }
void spt_SetRegistNumber(OrvelPet& pet, int32_t regist) { pet.spt_SetRegistNumber(regist); }

bool spt_SummonPetCreate(OrvelPet& pet, Player& master, int32_t petId) {
    const char* petName = petId < 0 ? nullptr : g_PupDataBox.pupdb_GetPetName(uint32_t(petId));
    if (petName == nullptr) return false;
    PetRecord* r = RecordOf(master);
    // The pet must already carry this character's number, so spt_SetMaster has to run before.
    if (r == nullptr || r->charNo != pet.spt_MasterCharNo()) return false;
    const auto mindRange = g_PupDataBox.pupdb_GetMindRange(petName);
    const auto stressRange = g_PupDataBox.pupdb_GetStressRange(petName);
    const uint32_t m = g_RandomTable.rt_PerMille(), s = g_RandomTable.rt_PerMille();
    // Both ends of the range can come up. For 40 to 60 and a roll of 537, 537 % 21 = 12 gives 52.
    // If the range is reversed, its first value is used, which also avoids a modulo by zero or a
    // wrapped width.
    const uint32_t mind =
        mindRange.second >= mindRange.first ? mindRange.first + m % (mindRange.second - mindRange.first + 1u)
                                            : mindRange.first;
    const uint32_t stress = stressRange.second >= stressRange.first
                                ? stressRange.first + s % (stressRange.second - stressRange.first + 1u)
                                : stressRange.first;
    r->info.mind = mind * 1000;
    r->info.stress = stress * 1000;
    // The database gets whole points, while the record above holds thousandths.
    CreateDbReq req{Word(kDept, 13), master.so_OwnHandle(), r->charNo, {}, uint8_t(mind), uint8_t(stress)};
    SendToDB(req);
    r->info.state = kCreating;
    return true;
}

bool spt_SummonPet(OrvelPet& pet, const char* map, int32_t x, int32_t y, int32_t degrees, uint32_t d1, uint32_t d2) {
    Object* owner = pet.spt_GetOwner();
    Player* master = owner != nullptr && owner->so_ObjectType() == ObjectKind::Player ? CastToPlayer(owner) : nullptr;
    PetRecord* r = master != nullptr ? RecordOf(*master) : nullptr;
    // The state must have left kNone and kCasting, so callers set kSummoning first. CastToPlayer
    // is tried only on an owner that is a player.
    if (r == nullptr || r->info.state == kNone || r->info.state == kCasting || r->info.petId == -1) return false;
    PetSummonInfo& info = r->info;
    // -1 means the database does not know this pet. It is accepted in kSummoning alone, so one
    // summon does not send two creation requests.
    if (info.regist == -1) {
        if (info.state != kSummoning) return false;
        if (!spt_SummonPetCreate(pet, *master, info.petId)) {
            g_Assert.ac_AssertFail("OrvelPet::spt_SummonPet : Create Pet Error", int(r->charNo), int(info.petId));
            return false;
        }
        info.state = kCreating;
        info.naming = kNamingCheck;
    }
    if (!sp_PetSystemFillInfo(*master, info.petId)) {
        g_Assert.ac_AssertFail("OrvelPet::spt_SummonPet : Filling Pet Common Info is Failed", int(info.petId));
        return false;
    }
    // For a new pet this is still -1; OnCreateDbAck replaces it when the answer comes.
    pet.spt_SetRegistNumber(info.regist);
    mob::PetPlace place;
    place.mapName = map;
    place.x = x, place.y = y, place.degrees = degrees;
    place.handle = info.petHandle;
    place.petId = uint32_t(info.petId);
    place.registNumber = uint32_t(info.regist);
    place.name = info.name;
    place.dimension1 = d1, place.dimension2 = d2;
    // A result other than 0 is a failure; the caller then frees the object and resets the handle.
    if (mob::ObjectOps::Of(pet).spt_Regenerate(pet, place) != 0) return false;
    // The pet object answers its master's speeds; the script reads its own.
    const MobDataBox::MobEntry* data = pet.sm_GetMobData();
    // Without mob data the speeds in the record stay as they were.
    if (data != nullptr && data->info != nullptr) {
        info.walkSpeed = DataBoxField::U16(data->info->raw, MobInfoColumn::kWalkSpeed);
        info.runSpeed = DataBoxField::U16(data->info->raw, MobInfoColumn::kRunSpeed);
    }
    return true;
}

// --- answers and requests ---

void OnCreateDbAck(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_PET_CREATE_DB_ACK";
    const CreateDbAck* in = PacketLayout<CreateDbAck>(name, packet, n);
    if (in == nullptr) return;
    if (in->result != kCreateOk) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_PET_CREATE_DB_ACK : ERR_PET_CREATE_DB_ERR", int(in->result));
        return;
    }
    Player* p = AnswerPlayer(name, in->player, true);
    if (p == nullptr) return;
    PetSummonInfo& info = RecordOf(*p)->info;
    // Only the record that waits for this creation takes the number.
    if (info.regist != -1 || info.state != kCreating || in->regist == -1) return;
    PetItemView view;
    if (!ReadPetItem(*p, info.summonedCell, &view, name)) return;
    // Set before AskLoadInfo because the request carries it. The pet object and the item receive
    // the same number below, and the load answer is later checked against the item.
    info.regist = in->regist;
    AskLoadInfo(*p, info);
    info.pet->spt_SetRegistNumber(in->regist);
    PetItems::Get().pi_SetRegist(*p, info.summonedCell, in->regist);
    sp_PetItemSave(*p);
    // Keeps apart a pet made just now from a loaded one; OnLoadInfoDbAck turns it into
    // kSummonedNew.
    info.state = kCreated;
}

void OnLoadInfoDbAck(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_PET_LOAD_INFO_DB_ACK";
    const LoadInfoDbAck* in = PacketLayout<LoadInfoDbAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = AnswerPlayer(name, in->player, false);
    if (p == nullptr) return;
    PetSummonInfo& info = RecordOf(*p)->info;
    const bool waiting = info.state == kSummoning || info.state == kCreated || info.state == kLinkResummon;
    // An answer for another pet (or a record not waiting) is dropped.
    if (!waiting || info.regist == -1 || info.regist != in->regist) return;
    // A pet whose values cannot be loaded does not stay: it leaves the map and the record is
    // emptied.
    if (in->result != kLoadInfoOk) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_PET_LOAD_INFO_DB_ACK : ERR_PET_LOAD_INFO_DB_ERR", int(in->result));
        DropPet(*p, info);
        return;
    }
    PetItemView view;
    if (!ReadPetItem(*p, info.summonedCell, &view, name)) return;
    char answerName[kNameBytes + 1] = {};
    std::memcpy(answerName, in->name, kNameBytes);
    // Number and name must agree between the database, the item and the record before the values
    // are taken over.
    if (view.regist != in->regist) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_PET_LOAD_INFO_DB_ACK : Not Item class invalid", int(in->regist));
        return;
    }
    if (!SameName(view.name, answerName) || !SameName(info.name, answerName)) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_PET_LOAD_INFO_DB_ACK : Item class invalid", int(in->regist));
        return;
    }
    // The database holds whole points, so 45 becomes 45000. Changes that gathered while waiting
    // are discarded.
    info.mind = uint32_t(in->mind) * 1000;
    info.stress = uint32_t(in->stress) * 1000;
    info.pendingMind = info.pendingStress = 0;
    // The only place where the pet becomes summoned. The two results differ in the new-pet flag of
    // the naming question.
    info.state = info.state == kCreated ? kSummonedNew : kSummoned;
}

void OnSetNameDbAck(const NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_PET_SET_NAME_DB_ACK";
    const SetNameDbAck* in = PacketLayout<SetNameDbAck>(name, packet, n);
    if (in == nullptr) return;
    Player* p = AnswerPlayer(name, in->player, false);
    if (p == nullptr) return;
    PetSummonInfo& info = RecordOf(*p)->info;
    // Only a record that asked for a name takes the answer.
    if (!info.Summoned() || info.regist == -1 || info.naming != kNamingAgreed) return;
    // OnSetNameReq has already written the name to the item and the record, so a refused name ends
    // with the pet being sent away.
    if (in->result != kSetNameOk) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_PET_SET_NAME_DB_ACK : ERR_PET_SET_NAME_DB_ERR", int(in->result));
        so_PetSystem_Unsummon(*p);
        return;
    }
    PetItemView view;
    if (!ReadPetItem(*p, info.summonedCell, &view, name)) return;
    info.naming = kNamingDone;
    SendTo(*p, ResultPetId{Word(kDept, 8), kNamedOrCancelled, info.petId});
    PacketBuilder<32> notice;
    // Players around the master learn the new name from this packet; the owner's own result was
    // sent above.
    if (NameNotice* out = notice.pp_Layout<NameNotice>({kDept, 19})) {
        out->pet = info.petHandle;
        std::memcpy(out->name, info.name, kNameBytes);
        ObjectBroadcast_InView(*p, notice, int32_t(sizeof(NameNotice)), true);
    }
    // Shows the client the item with the name that was written when the request was made.
    PetItems::Get().pi_SendCell(*p, info.summonedCell);
}

void OnAskNewNameAck(Player& p, const NETCOMMAND* packet, int n) {
    const AskNewNameAck* in = PacketLayout<AskNewNameAck>("OrvelPlayer::sp_NC_PET_ASK_NEW_NAME_ACK", packet, n);
    PetRecord* r = RecordOf(p);
    if (in == nullptr || r == nullptr) return;
    PetSummonInfo& info = r->info;
    // Moves the talk from asked to agreed. Another answer, another pet's handle or an answer out
    // of turn changes nothing.
    if (in->answer != kWillName || in->pet != info.petHandle || info.naming != kNamingAsked || !info.Summoned() ||
        info.petId == -1 || info.regist == -1)
        return;
    info.naming = kNamingAgreed;
}

void OnSetNameReq(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelPlayer::sp_NC_PET_SET_NAME_REQ";
    const SetNameReq* in = PacketLayout<SetNameReq>(name, packet, n);
    PetRecord* r = RecordOf(p);
    if (in == nullptr || r == nullptr) return;
    PetSummonInfo& info = r->info;
    // One byte longer than the field, so a 16-byte name is terminated for the calls below.
    char petName[kNameBytes + 1] = {};
    std::memcpy(petName, in->name, kNameBytes);
    const size_t length = NameLength(petName);
    // A name that runs on past its 16 bytes is longer than 16 characters.
    const bool runsOn = length == kNameBytes && n > int(sizeof(SetNameReq)) &&
                        reinterpret_cast<const uint8_t*>(packet)[sizeof(SetNameReq)] != 0;
    // A name needs 4 to 16 bytes, the agreed state and a pass by the bad-name filter; otherwise
    // the request is dropped without an answer.
    if (in->pet != info.petHandle || length < 4 || runsOn || info.naming != kNamingAgreed || !info.Summoned() ||
        info.petId == -1 || info.regist == -1 || g_BadNameFilter.bnf_IsBadName(petName, kNameBytes))
        return;
    PetItemView view;
    if (!ReadPetItem(p, info.summonedCell, &view, name)) return;
    SetNameDbReq req{Word(kDept, 3), p.so_OwnHandle(), info.regist, {}};
    std::memcpy(req.name, petName, length);
    // The naming state stays agreed until the database answers, which is what OnSetNameDbAck looks
    // for.
    SendToDB(req);
    PetItems::Get().pi_SetName(p, info.summonedCell, petName);
    CopyName(info.name, petName);
}

void OnSetNameCancelReq(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelPlayer::sp_NC_PET_SET_NAME_CANCEL_REQ";
    const SetNameCancelReq* in = PacketLayout<SetNameCancelReq>(name, packet, n);
    PetRecord* r = RecordOf(p);
    if (in == nullptr || r == nullptr) return;
    PetSummonInfo& info = r->info;
    // A cancel counts only after the player agreed to give a name. It closes the naming for this
    // summon, and as no name is stored, a later summon asks again.
    if (in->pet != info.petHandle || info.naming != kNamingAgreed || !info.Summoned() || info.petId == -1 ||
        info.regist == -1)
        return;
    PetItemView view;
    if (!ReadPetItem(p, info.summonedCell, &view, name)) return;
    info.naming = kNamingDone;
    SendTo(p, ResultPetId{Word(kDept, 10), kNamedOrCancelled, info.petId});
}

void OnLinkResummonCmd(const NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_PET_LINK_RESUMMON_CMD";
    const LinkResummonCmd* in = PacketLayout<LinkResummonCmd>(name, packet, n);
    if (in == nullptr) return;
    Player* p = g_OrvelObjectManager.som_FindPlayer(in->charNo);
    if (p == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_PET_LINK_RESUMMON_CMD : Error during get player",
                               int(in->charNo));
        return;
    }
    PetRecord* r = RecordOf(*p);
    if (r == nullptr || r->charNo != in->charNo) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_PET_LINK_RESUMMON_CMD : Not Player Handle",
                               int(in->charNo));
        return;
    }
    // Only stores the block. The player's routine acts on it once the character stands on a map
    // and has no summon running.
    r->link = {in->flag, in->check, in->summonedCell, uint32_t(in->petId), in->regist};
}

// --- the kinds' operations ---

namespace {

// Must run while the pet is still summoned, because it copies the cell, the pet id and the number
// that an unsummon clears.
void MarkResummon(Player& p, uint64_t check) {
    PetRecord* r = RecordOf(p);
    if (r == nullptr || !r->info.Summoned()) return;
    // The block goes to the world manager with the character's hand-over.
    r->link = {1, check, r->info.summonedCell, uint32_t(r->info.petId), r->info.regist};
}

} // namespace

void PetRoutineStep() {
    std::vector<const Object*> players;
    players.reserve(Records().size());
    // The objects are gathered first because a step may add a record, and an insertion can
    // invalidate the iterators of the map. Players with neither a summon nor a link block are left
    // out.
    for (const auto& [object, record] : Records())
        if (record.info.state != kNone || record.link.flag != 0) players.push_back(object);
    for (const Object* o : players) {
        auto* p = CastToPlayer(const_cast<Object*>(o));
        // FindRecord checks again that the record still belongs to this character, since an
        // earlier step may have changed things.
        if (p != nullptr && p->so_GetMode() != 0 && FindRecord(*p) != nullptr) sp_PetSystem_Routine(*p);
    }
}

// Reads without creating a record; a player who has none reports 0.
uint8_t PetStateOf(const Object& self) {
    const PetRecord* r = FindRecord(self);
    return r != nullptr ? uint8_t(r->info.state) : 0;
}

// Like the other wrappers here, it does nothing for an object that is not a player.
void PetMarkResummon(Object& self, uint64_t check) {
    if (Player* p = CastToPlayer(&self)) MarkResummon(*p, check);
}

void PetCancelCasting(Object& self) {
    if (Player* p = CastToPlayer(&self)) sp_PetSystem_CancelCasting(*p);
}

void PetChatCall(Object& self, const char* text, uint8_t length) {
    if (Player* p = CastToPlayer(&self)) sp_PetSystem_ChatCall(*p, text, length);
}

void PetStartTimer(Object& self, int32_t row) {
    if (Player* p = CastToPlayer(&self)) sp_PetSystem_StartTimer(*p, row);
}

// A pet whose master is gone leaves its map; the master's record forgets it.
bool spt_MasterCheck(Object& self) {
    auto* pet = dynamic_cast<OrvelPet*>(&self);
    // Pets that are off the map or dead are left alone and count as passed.
    if (pet == nullptr || self.so_GetMode() == 0 || self.so_IsDead()) return true;
    if (spt_GetMaster(*pet) != nullptr) return true;
    // The number is read before RemovePetObject wipes it. The former master may still be online,
    // for instance on another map.
    if (Player* former = g_OrvelObjectManager.som_FindPlayer(pet->spt_MasterCharNo())) {
        PetRecord* r = RecordOf(*former);
        // His record is cleared only if it names this very pet, so one he has summoned since is
        // kept.
        if (r != nullptr && r->info.pet == pet) r->info = PetSummonInfo{};
    }
    RemovePetObject(*pet, 9);
    // False means the pet has been freed, so the caller must not use it any more.
    return false;
}

} // namespace pets
