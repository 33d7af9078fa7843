#pragma once
// A player's pet: the summon cast from a pet item, the pet object placed
// beside its master, its records in the game database (creation, loading,
// naming), its mind and stress in thousandths, and the pet that comes back
// after a zone link. Everything runs on the main thread; every database and
// world-manager answer finds the player again and re-checks the record.
#include <cstddef>
#include <cstdint>

#include "mob/PetPackets.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
class OrvelPet;
}

namespace pets {

using Player = OrvelObjectClass::OrvelPlayer;
using Object = OrvelObjectClass::OrvelObject;

constexpr uint16_t kNoCell = 0xFFFF;
constexpr uint16_t kNoHandle = 0xFFFF;
constexpr uint32_t kReactionTicks = 600;
// The resummon block's check value is the character number plus this; the
// same in every zone of a world, since one zone writes it and another reads.
constexpr uint64_t kResummonKey = 0x5A6F6E654C696E6Bull;

enum State : uint32_t {
    kNone = 0, kCasting = 1, kSummoning = 2, kCreating = 3, kCreated = 4,
    kSummonedNew = 5, kSummoned = 6, kLinkResummon = 8,
};
enum Naming : uint32_t { kNamingNone = 0, kNamingCheck = 1, kNamingAsked = 2, kNamingAgreed = 3, kNamingDone = 4 };

struct PetSummonInfo {
    uint32_t state = kNone;
    uint32_t naming = kNamingNone;
    uint32_t masterCalling = 0;
    uint32_t castEnd = 0;
    uint16_t lockIndex = 0xFFFF;
    uint16_t castingCell = kNoCell;
    uint16_t summonedCell = kNoCell;
    uint16_t petValue[2] = {};
    int32_t petId = -1;
    uint16_t petHandle = kNoHandle;
    int32_t regist = -1;
    char name[kNameBytes] = {};
    uint32_t mind = 0, stress = 0;
    int32_t pendingMind = 0, pendingStress = 0;
    // The pet's own walk and run speeds, taken from its monster row at summon.
    uint16_t walkSpeed = 0, runSpeed = 0;
    OrvelObjectClass::OrvelPet* pet = nullptr;
    // The 600-tick timer a tent or an emotion starts while the pet is out,
    // with the emotion's action view row (-1 for a tent); end 0: not running.
    uint32_t reactionEnd = 0;
    int32_t reactionRow = -1;
    bool Summoned() const { return state == kSummonedNew || state == kSummoned; }
};

struct PetLinkResummonInfo {
    uint8_t flag = 0;
    uint64_t check = 0;
    uint16_t summonedCell = kNoCell;
    uint32_t petId = 0xFFFFFFFFu;
    int32_t regist = -1;
};

// One player's pet records, kept for the character they were made for.
struct PetRecord {
    uint32_t charNo = 0xFFFFFFFFu;
    PetSummonInfo info;
    PetLinkResummonInfo link;
};

// The pet item in an inventory slot as the pet system reads it.
struct PetItemView {
    bool cell = false;       // the slot holds an item
    bool record = false;     // the item has its table entry
    bool attribute = false;  // the item has its attribute class
    uint8_t itemClass = 255;
    uint16_t itemId = 0xFFFF;
    char indexName[33] = {};
    int32_t regist = -1;
    char name[kNameBytes + 1] = {};
    bool IsPet() const { return cell && record && attribute && itemClass == 36; }
};

// What the pet system needs of the inventory; the item subsystem installs
// the real one at start (tests install their own).
class PetItems {
public:
    virtual ~PetItems() = default;
    virtual bool pi_Read(Player& player, uint16_t slot, PetItemView* out) { return (void)player, (void)slot, (void)out, false; }
    // The player's current lock index.
    virtual uint16_t pi_LockIndex(Player& player) { return (void)player, 0; }
    // icl_OnlyLock(index, box 9, slot), then the index moves on.
    virtual bool pi_Lock(Player& player, uint16_t index, uint16_t slot) {
        return (void)player, (void)index, (void)slot, false;
    }
    virtual void pi_Free(Player& player, uint16_t index) { (void)player, (void)index; }
    virtual void pi_SetRegist(Player& player, uint16_t slot, int32_t regist) { (void)player, (void)slot, (void)regist; }
    // The name cut at 16 characters, NUL-terminated.
    virtual void pi_SetName(Player& player, uint16_t slot, const char* name) { (void)player, (void)slot, (void)name; }
    virtual void pi_SetSummoned(Player& player, uint16_t slot) { (void)player, (void)slot; }
    // sp_PetItemSave: 13/73 with the cell stored under the lock index.
    virtual void pi_Save(Player& player, uint16_t slot) { (void)player, (void)slot; }
    // The cell sent again to the client as changed.
    virtual void pi_SendCell(Player& player, uint16_t slot) { (void)player, (void)slot; }
    // The player stands in a sub-layer of kind 3 (no pets or movers).
    virtual bool pi_InClosedLayer(Player& player) { return (void)player, false; }

    static PetItems& Get();
    static void Install(PetItems* items);
};

// The record of the player (made, or cleared for a new character, on first
// use); null for an object that is not a player.
PetRecord* RecordOf(Object& player);
const PetRecord* FindRecord(const Object& player);
void ForgetAll();  // tests

// --- the player side ---
bool sp_PetSystem_Cast(Player& p, uint16_t cell);
bool sp_PetSystem_CancelCasting(Player& p);
void sp_PetSystem_Routine(Player& p);
bool so_PetSystem_Summon(Player& p);
bool sp_PetSystem_LinkResummon(Player& p);
bool so_PetSystem_Unsummon(Player& p);
bool sp_PetSystem_VirtualCast(Player& p, uint16_t cell);
// Map login completion: the resummon block is used when its check value is
// the character's, and always cleared.
void PetLogin(Player& p);
void sp_PetSystem_ClearInfo(Player& p);
void sp_PetLinkResummonInfo_Clear(Player& p);
bool sp_PetSystemFillInfo(Player& p, int32_t petId);
void sp_PetSystem_AddFactor(Player& p, uint32_t kind);
void sp_PetSystem_ApplyTendency(Player& p);
void sp_PetSystem_SaveTendency(Player& p);
// The operator's view of a master's pet mood: the pet id, mind and stress in
// thousandths; false for an object that is not a player.
struct PetTendency {
    int32_t petId = -1;
    uint32_t mind = 0, stress = 0;
};
bool sp_PetTendency(Player& p, PetTendency* out);
// The operator's setting: mind and stress in whole points are kept in
// thousandths and sent to the game database (53/1) for the pet's record.
void sp_SetPetTendency(Player& p, uint32_t mind, uint32_t stress);
// 16/51 to the world manager, while the state is 0, 5 or 6.
void sp_PetLinkResummonInfo_Save2World(Player& p);
void sp_PetItemSave(Player& p);
// The pet is called by name in the master's chat.
void sp_PetSystem_ChatCall(Player& p, const char* text, uint8_t length);
void sp_PetSystem_StartTimer(Player& p, int32_t row);
uint64_t ResummonCheck(uint32_t charNo);
// Item creation's pet step: the pet id of a pet item by its index name (-1
// for an item no pet comes from), and a new pet item's attribute block (no
// register number, no name, not summoned; at least 26 bytes).
int32_t PetIdOfItemName(const char* itemIndexName);
void FillNewPetItem(uint8_t* attr, size_t bytes);

// --- the pet side ---
// The master only while it exists, is not being removed, its mode is
// neither 0 nor 7 and it stands on the pet's map.
Player* spt_GetMaster(OrvelObjectClass::OrvelPet& pet);
void spt_SetMaster(OrvelObjectClass::OrvelPet& pet, Player* master, uint32_t charNo);
void spt_ClearMaster(OrvelObjectClass::OrvelPet& pet);
int32_t spt_GetRegistNumber(const OrvelObjectClass::OrvelPet& pet);
void spt_SetRegistNumber(OrvelObjectClass::OrvelPet& pet, int32_t regist);
bool spt_SummonPet(OrvelObjectClass::OrvelPet& pet, const char* map, int32_t x, int32_t y, int32_t degrees,
                   uint32_t d1, uint32_t d2);
bool spt_SummonPetCreate(OrvelObjectClass::OrvelPet& pet, Player& master, int32_t petId);
// The pet round's first step: a living pet without its master leaves its
// map (release code 9) and the master's record forgets it; false then.
bool spt_MasterCheck(Object& pet);

// --- packets (each checks its length first) ---
void OnSetNameDbAck(const NETCOMMAND* packet, int n);
void OnLoadInfoDbAck(const NETCOMMAND* packet, int n);
void OnCreateDbAck(const NETCOMMAND* packet, int n);
void OnAskNewNameAck(Player& p, const NETCOMMAND* packet, int n);
void OnSetNameReq(Player& p, const NETCOMMAND* packet, int n);
void OnSetNameCancelReq(Player& p, const NETCOMMAND* packet, int n);
void OnLinkResummonCmd(const NETCOMMAND* packet, int n);

// The player kind's pet operations, the pet kind's master check and the
// pet round's timed event.
void InstallPetSystem();
// One round of every player with a pet record (the player's routine step).
void PetRoutineStep();

} // namespace pets
