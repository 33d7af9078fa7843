/*
 * Draws how many sockets a weapon gets, and handles setting a stone, removing one and opening a
 * further socket. Each request resolves two cell words, checks both items, sends the database a
 * head of 34 bytes plus its own fields, and locks a changed copy of the weapon together with the
 * lowered or cleared tool stack. Each answer frees the lock index and passes on the code when
 * refused; otherwise it applies the index, tells the client and writes a game-log record. Stones
 * set in or taken from an equipped weapon also add or remove their item actions.
 */
#include "itemfeature/EnchantSocket.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/RandomTable.h"
#include "item/ItemAttribute.h"
#include "item/ItemBox.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "item/ItemTableRows.h"
#include "itemfeature/ItemActionTables.h"
#include "itemfeature/ItemFeatureService.h"
#include "itemfeature/ItemFeatureTableRows.h"
#include "player/PlayerService.h"
#include "server/GameLogRecords.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace {

// Null until the rate table has been processed or a provider is set; the pointer is not owned
// here.
EnchantSocketRateDataChild* g_EnchantSocketRateData = nullptr;

} // namespace

bool EnchantSocketRateTable::DataProcess() {
    // Static, because the global pointer keeps referring to it after this call returns.
    static EnchantSocketRateDataChild provider;
    SetEnchantSocketRateData(&provider);
    return true;
}

EnchantSocketRateDataChild* GetEnchantSocketRateData() { return g_EnchantSocketRateData; }
void SetEnchantSocketRateData(EnchantSocketRateDataChild* provider) { g_EnchantSocketRateData = provider; }

// Takes the first row of the item's grade and makes a weighted draw of 0, 1 or 2 sockets. A
// missing table ends like a missing grade: a log line and 0.
int EnchantSocketRateDataChild::iod_GetSocketCount(uint16_t itemID) const {
    const EnchantSocketRateTable* table = EnchantSocketRateTable::GetTable();
    const uint32_t grade = ItemRow::ir_Grade(itemID);
    const EnchantSocketRate* row = nullptr;
    for (uint32_t i = 0; table != nullptr && i < table->GetRowCount() && row == nullptr; ++i)
        if (table->GetRow(i)->GradeType == grade) row = table->GetRow(i);
    if (row == nullptr) {
        g_Assert.ac_AssertFail("EnchantSocketRateDataChild::iod_GetSocketCount UnKnow Grade Type", int64_t(grade));
        return 0;
    }
    const int w0 = row->Weight[0], w1 = row->Weight[1], w2 = row->Weight[2];
    const int r = int(g_RandomTable.rt_Random(w0 + w1 + w2));
    // With weights 70, 25 and 5 a draw of 69 gives 0 sockets, 70 to 94 give 1, and 95 or more give
    // 2.
    return r < w0 ? 0 : r < w0 + w1 ? 1 : 2;
}

namespace enchant_socket {

namespace {

constexpr uint8_t kEsEquipment = 8, kEsInventory = 9;
// Positions in the item data box's list of special IDs, not item IDs; the 34 here has nothing to
// do with the stone class of the same number.
constexpr uint8_t kEsRemoverSpecial = 34, kEsOpenerSpecial = 35;
constexpr uint32_t kEsWeaponClass = 5, kEsStoneClass = 34;

#pragma pack(push, 1)
struct EsTwoWords {  // 12/64, 12/68
    uint16_t command;
    uint16_t weapon, tool;
};
struct EsRemoveReq {  // 12/66
    uint16_t command;
    uint16_t weapon, tool;
    uint8_t socket;
};
// The part shared by the three answers. What follows from byte 14 differs for each, so the
// handlers read it by offset.
struct EsAckHead {  // 13/151, 13/153, 13/155
    uint16_t command;
    uint16_t handle;
    uint32_t charNo;
    uint16_t code;
    uint16_t lockIndex;
    uint16_t weapon;
};
#pragma pack(pop)
ZONE_PACKET_LAYOUT(EsTwoWords, 6);
ZONE_PACKET_LAYOUT(EsRemoveReq, 7);
ZONE_PACKET_LAYOUT(EsAckHead, 14);

// Works byte by byte, low byte first, because sockets lie three bytes apart and a stone ID can
// start at an odd address: bytes 0x34, 0x12 read as 0x1234.
uint16_t EsGet16(const uint8_t* a, int at) { return uint16_t(a[at] | a[at + 1] << 8); }
void EsPut16(uint8_t* a, int at, uint16_t v) { a[at] = uint8_t(v), a[at + 1] = uint8_t(v >> 8); }

// A cell named by a cell word. The weapon's word names the equipment (box
// 8) or the inventory (box 9); any other box names no cell. The stones and
// special items always come from the inventory, by the word's slot. A slot
// past the box's capacity gives an empty cell, which fails the item checks.
struct EsCell {
    bool exists = false;
    uint8_t box = 0;
    uint16_t slot = 0;
    const ItemInventoryCell* cell = nullptr;
    uint16_t Word() const { return uint16_t(box << 10 | slot); }
    // Needs exists to be true: cell is null otherwise. The handlers test exists before they reach
    // for the item.
    const ItemRecord& Item() const { return cell->iic_Item; }
};

// The result points at the live cell, so an Apply made later shows through it. A tool's box bits
// are ignored: word 8195 (box 8, slot 3) becomes inventory slot 3, and Word() then gives 9219, the
// value sent and locked.
EsCell EsResolve(Player& p, uint16_t word, bool weapon) {
    // Shared and static so that the pointer handed out for a slot past the capacity stays valid
    // after the return.
    static const ItemInventoryCell kNoCell;
    EsCell c;
    c.box = weapon ? uint8_t(word >> 10) : kEsInventory;
    c.slot = uint16_t(word & 0x3FF);
    if (c.box != kEsEquipment && c.box != kEsInventory) return c;
    ItemBag* bag = PlayerItems::OfPlayer(p).inventory.ci_Box(c.box);
    if (bag == nullptr) return c;
    c.exists = true;
    c.cell = c.slot < bag->ib_Capacity() ? &bag->ib_Cell(c.slot) : &kNoCell;
    return c;
}

// A player without a lock list counts as locked, which stops the request before anything is sent.
bool EsLocked(Player& p, const EsCell& c) {
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    return locks == nullptr || locks->icl_IsLocked(c.box, c.slot);
}

// The item has its table row and is of the class.
bool EsOfClass(const EsCell& c, uint32_t itemClass) {
    // Passing this check also proves iic_Kind non-null, which EsLock depends on when it lowers a
    // stone stack.
    if (c.Item().ir_IsEmpty() || c.cell->iic_Kind == nullptr) return false;
    const ItemDataBox::ItemEntry* e = g_ItemDataBox[c.Item().ir_ItemID];
    return e != nullptr && e->info != nullptr && ItemRow::ir_Class(c.Item().ir_ItemID) == int32_t(itemClass);
}

// Matches the exact item ID listed at that position, where EsOfClass accepts a whole class. It
// proves iic_Kind non-null as well, for the remover and the opener.
bool EsIsSpecial(const EsCell& c, uint8_t special) {
    return !c.Item().ir_IsEmpty() && c.cell->iic_Kind != nullptr &&
           c.Item().ir_ItemID == g_ItemDataBox.idb_GetSpecialID()[special];
}

// A stored count above three counts as three.
int EsSocketCount(const ItemRecord& weapon) {
    // The cap keeps socket indexes within 0 to 2, so a stored 7 cannot carry the loops past the
    // third socket's bytes.
    const int n = weapon.ir_Attr[kSocketCount];
    return n > kMostSockets ? kMostSockets : n;
}

// 12/65 (9 bytes) or 12/67 and 12/69 (7): the bytes after the code only on success.
void EsAnswer(Player& p, uint32_t command, uint16_t code, uint16_t word, uint16_t second, uint8_t last,
              const char* caller) {
    PacketBuilder<32> out;
    PacketBuild b(out, 12, command);
    b.u16(code);
    // The three success codes are tested together whatever the command; with another code the
    // fields are still written, as zeros, so the length stays the same.
    const bool done = code == kGemSet || code == kGemRemoved || code == kSocketOpened;
    b.u16(done ? word : 0);
    if (command == 65) b.u16(done ? second : 0);
    b.u8(done ? last : 0);
    LinkHandlers::AppendReply(p, out, b.pb_Length(), caller);
}
// A refusal passes just the code; the defaults fill the rest, which EsAnswer would send as zeros
// anyway.
void GemAnswer(Player& p, uint16_t code, uint16_t word = 0, uint16_t stone = 0, uint8_t socket = 0) {
    EsAnswer(p, 65, code, word, stone, socket, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ");
}
void RemoveAnswer(Player& p, uint16_t code, uint16_t word = 0, uint8_t socket = 0) {
    EsAnswer(p, 67, code, word, 0, socket, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ");
}
void OpenAnswer(Player& p, uint16_t code, uint16_t word = 0, uint8_t socket = 0) {
    EsAnswer(p, 69, code, word, 0, socket, "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ");
}

// Bytes 0-33 of 13/150, 13/152 and 13/154.
void EsHead(PacketBuild& b, Player& p, uint16_t lockIndex, const EsCell& weapon, const EsCell& tool) {
    // The handle, character number and lock index end at byte 10, the weapon takes 10 to 21 and
    // the tool 22 to 33, so a request's own fields start at 34.
    b.u16(uint16_t(p.so_GetHandle())).u32(player::ObjectOps::Of(p).sp_GetCharNo(p)).u16(lockIndex);
    b.u32(weapon.Item().ir_RegWord(0)).u32(weapon.Item().ir_RegWord(1)).u16(weapon.Item().ir_ItemID).u16(weapon.Word());
    b.u32(tool.Item().ir_RegWord(0)).u32(tool.Item().ir_RegWord(1)).u16(tool.Item().ir_ItemID).u16(tool.Word());
}

// The weapon's changed copy locked, the stone or tool stack one lower: a
// stack of one cleared, a larger one stored lowered in a copy (the zone's
// cell keeps its count until the database agreed).
void EsLock(ItemDB::Request& req, const EsCell& weapon, const ItemRecord& changed, const EsCell& tool) {
    // Call it after Send has succeeded and before Done. The tool must have passed its item check,
    // since iic_Kind is used without a test.
    const uint16_t w = weapon.Word(), t = tool.Word();
    req.Locks().icl_StoreItem(req.LockIndex(), w, changed, w, w);
    const uint32_t lot = tool.cell->iic_GetLot();
    // A count of 0 is cleared like a count of 1, which keeps lot - 1 from wrapping.
    if (lot <= 1) {
        req.Locks().icl_ClearItem(req.LockIndex(), t, t, t);
        return;
    }
    ItemRecord lowered = tool.Item();
    tool.cell->iic_Kind->iac_SetLot(lowered, lot - 1);
    req.Locks().icl_StoreItem(req.LockIndex(), t, lowered, t, t);
}

} // namespace

// -1 means that no provider is installed, unlike 0, which is a drawn result or an unknown grade.
// Each call draws anew, so keep the result if it is needed twice.
int SocketCountFor(uint16_t itemID) {
    const EnchantSocketRateDataChild* provider = GetEnchantSocketRateData();
    return provider != nullptr ? provider->iod_GetSocketCount(itemID) : -1;
}

// Uses the first action row of the stone. A UseCount of 0 there becomes 255, so a returned 0 means
// that the stone has no row; found, which may be null, says the same.
uint8_t StoneUses(uint16_t stoneID, bool* found) {
    const ActionEffectItemTable* table = ActionEffectItemTable::GetTable();
    const std::vector<const ActionEffectItem*> rows =
        table != nullptr ? table->Rows(stoneID) : std::vector<const ActionEffectItem*>{};
    if (found) *found = !rows.empty();
    if (rows.empty()) return 0;
    return rows.front()->UseCount == 0 ? 255 : rows.front()->UseCount;
}

// Checks that the weapon can take the stone, picks the socket and asks the database with 13/150.
// The weapon itself changes when the answer applies the lock index.
void sp_NC_ITEM_ENCHANT_ADD_GEM_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ";
    FUNCTION_TRACE(name);
    const EsTwoWords* in = PacketLayout<EsTwoWords>(name, packet, n);
    if (in == nullptr) return;
    const EsCell weapon = EsResolve(p, in->weapon, true), stone = EsResolve(p, in->tool, false);
    // Locks are tested first, so a cell waiting for an earlier database answer is refused before
    // its item is looked at.
    if (EsLocked(p, weapon) || EsLocked(p, stone)) return GemAnswer(p, kGemLocked);
    if (!weapon.exists || !stone.exists) return GemAnswer(p, kGemNoCell);
    if (!EsOfClass(weapon, kEsWeaponClass)) return GemAnswer(p, kGemBadWeapon);
    if (!EsOfClass(stone, kEsStoneClass)) return GemAnswer(p, kGemBadStone);
    const uint16_t stoneID = stone.Item().ir_ItemID;
    // Stone and weapon must carry the same upgrade grade; a higher stone is refused just like a
    // lower one.
    if (ItemRow::ir_U32(stoneID, ItemInfoField::kUpgradeGrade) !=
        ItemRow::ir_U32(weapon.Item().ir_ItemID, ItemInfoField::kUpgradeGrade))
        return GemAnswer(p, kGemGrade);
    const uint8_t* a = weapon.Item().ir_Attr;
    const int count = EsSocketCount(weapon.Item());
    int free = -1;
    // The scan goes on after the first empty socket, because a later one may hold the same stone.
    // With socket 0 empty and the stone already in socket 1, free becomes 0 and the request still
    // ends in kGemSameStone.
    for (int i = 0; i < count; ++i) {
        const uint16_t held = EsGet16(a, kSockets + 3 * i);
        if (held == stoneID) return GemAnswer(p, kGemSameStone);
        if (held == kEmptySocket && free < 0) free = i;
    }
    if (free < 0) return GemAnswer(p, kGemNoSocket);
    bool found = false;
    const uint8_t uses = StoneUses(stoneID, &found);
    if (!found)
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_ENCHANT_ADD_GEM_REQ Not Find ActionEffectItemTable",
                               int(stoneID));
    ItemRecord changed = weapon.Item();
    // A socket is three bytes, two for the stone ID and one for its uses: for free = 1 these are
    // kSockets + 3, + 4 and + 5.
    EsPut16(changed.ir_Attr, kSockets + 3 * free, stoneID);
    changed.ir_Attr[kSockets + 3 * free + 2] = uses;

    // The handler sends nothing itself on the two early returns below; the 12/65 answer for a
    // failure is handed to the request here.
    ItemDB::Request req(p, 2, name, ItemDB::FailAnswer{{12, 65}, kGemLocked});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 13, 150);
    EsHead(b, p, req.LockIndex(), weapon, stone);
    // Bytes 34 and 35 of the request: the chosen socket and the stone's uses, the same values as
    // in the locked copy.
    b.u8(uint8_t(free)).u8(uses);
    if (!req.Send(b.pb_Length())) return;
    EsLock(req, weapon, changed, stone);
    req.Done();
}

// Empties one named socket at the price of one remover. The stone is not put back into the
// inventory by the locks set here.
void sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_ENCHANT_REMOVE_GEM_REQ";
    FUNCTION_TRACE(name);
    const EsRemoveReq* in = PacketLayout<EsRemoveReq>(name, packet, n);
    if (in == nullptr) return;
    const EsCell weapon = EsResolve(p, in->weapon, true), remover = EsResolve(p, in->tool, false);
    if (EsLocked(p, weapon) || EsLocked(p, remover)) return RemoveAnswer(p, kRemoveLocked);
    if (!weapon.exists || !remover.exists) return RemoveAnswer(p, kRemoveNoCell);
    if (!EsOfClass(weapon, kEsWeaponClass)) return RemoveAnswer(p, kRemoveBadWeapon);
    if (!EsIsSpecial(remover, kEsRemoverSpecial)) return RemoveAnswer(p, kRemoveBadTool);
    const int socket = in->socket;
    // The index from the client is compared with the count first, so the attribute bytes are read
    // for an existing socket only.
    if (socket >= EsSocketCount(weapon.Item()) || EsGet16(weapon.Item().ir_Attr, kSockets + 3 * socket) == kEmptySocket)
        return RemoveAnswer(p, kRemoveBadSocket);
    ItemRecord changed = weapon.Item();
    // Both parts of the socket are reset, the ID to kEmptySocket and the uses to 0, so no old use
    // count is left for the next stone.
    EsPut16(changed.ir_Attr, kSockets + 3 * socket, kEmptySocket);
    changed.ir_Attr[kSockets + 3 * socket + 2] = 0;

    ItemDB::Request req(p, 2, name, ItemDB::FailAnswer{{12, 67}, kRemoveLocked});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 13, 152);
    EsHead(b, p, req.LockIndex(), weapon, remover);
    // One flag byte for each possible socket: removing socket 1 writes 0, 1, 0. The answer carries
    // its own flags in the same way.
    for (int i = 0; i < kMostSockets; ++i) b.u8(i == socket ? 1 : 0);
    b.u8(1);
    if (!req.Send(b.pb_Length())) return;
    EsLock(req, weapon, changed, remover);
    req.Done();
}

// Raises the weapon's socket count by one, which a weapon allows once. Its request is the bare
// head, as the database needs no socket number from here.
void sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ(Player& p, const NETCOMMAND* packet, int n) {
    const char* name = "OrvelObjectClass::OrvelPlayer::sp_NC_ITEM_ENCHANT_ADD_NEW_SOCKET_REQ";
    FUNCTION_TRACE(name);
    const EsTwoWords* in = PacketLayout<EsTwoWords>(name, packet, n);
    if (in == nullptr) return;
    const EsCell weapon = EsResolve(p, in->weapon, true), opener = EsResolve(p, in->tool, false);
    if (EsLocked(p, weapon) || EsLocked(p, opener)) return OpenAnswer(p, kOpenLocked);
    if (!weapon.exists || !opener.exists) return OpenAnswer(p, kOpenNoCell);
    if (!EsOfClass(weapon, kEsWeaponClass)) return OpenAnswer(p, kOpenBadWeapon);
    if (!EsIsSpecial(opener, kEsOpenerSpecial)) return OpenAnswer(p, kOpenBadTool);
    // Opened once, or already at the three sockets the weapon can hold.
    if (weapon.Item().ir_Attr[kOpened] != 0 || weapon.Item().ir_Attr[kSocketCount] >= kMostSockets)
        return OpenAnswer(p, kOpenDone);
    ItemRecord changed = weapon.Item();
    // Count and opened mark rise together in the copy: a weapon with 1 socket goes to 2 with
    // kOpened at 1, and the test above then refuses a second opener.
    changed.ir_Attr[kSocketCount] = uint8_t(changed.ir_Attr[kSocketCount] + 1);
    changed.ir_Attr[kOpened] = uint8_t(changed.ir_Attr[kOpened] + 1);

    ItemDB::Request req(p, 2, name, ItemDB::FailAnswer{{12, 69}, kOpenLocked});
    if (!req.Ok()) return;
    PacketBuild b(req.Packet(), 13, 154);
    EsHead(b, p, req.LockIndex(), weapon, opener);
    if (!req.Send(b.pb_Length())) return;
    EsLock(req, weapon, changed, opener);
    req.Done();
}

// --- the database's answers ---

namespace {

// What sets one answer apart from the others, so EsAnswerStart and EsApply can serve all three.
struct EsAnswerForm {
    const char* name;       // the handler's short name, for its lines
    const char* qualified;  // the handler's full name
    int length;
    uint16_t success;
};

// The player of an answer, its lock index applied or freed; null when the
// answer ends there (no player, or a refusal already told to the client).
Player* EsAnswerStart(const NETCOMMAND* packet, int n, const EsAnswerForm& f, const EsAckHead** head,
                      void (*refuse)(Player&, uint16_t)) {
    // The length is checked before the cast, since the head is read straight from the packet. On
    // success the lock index is still held at the return: the caller applies it, because the
    // removal has to read the old sockets first.
    if (!PacketHasLength(f.qualified, n, f.length)) return nullptr;
    const EsAckHead* in = reinterpret_cast<const EsAckHead*>(packet);
    *head = in;
    Player* p = ItemDB::AnswerPlayer(in->handle, in->charNo);
    if (p == nullptr) {
        g_Assert.ac_AssertFail((std::string(f.name) + " Null Char Handle").c_str(), int(in->handle));
        return nullptr;
    }
    // The cells are freed before the client hears the refusal, and the database's code is passed
    // on as it came.
    if (in->code != f.success) {
        ItemDB::Free(*p, in->lockIndex);
        refuse(*p, in->code);
        return nullptr;
    }
    return p;
}

void EsApply(Player& p, uint16_t lockIndex, const EsAnswerForm& f) {
    // A failed apply is logged and nothing more; the handler carries on, so its later checks look
    // at whatever the cell then holds.
    if (!ItemDB::Apply(p, lockIndex, f.qualified))
        g_Assert.ac_AssertFail((std::string(f.name) + " Not Free").c_str(), int(lockIndex));
}

// The game-log record of type F of an enchant event.
void EsLog(Player& p, uint32_t event, const ItemRecord& weapon, uint32_t socket, const EsCell& tool,
           uint16_t toolID) {
    std::array<uint32_t, 16> v{};
    v[0] = event;
    v[1] = player::ObjectOps::Of(p).sp_GetCharNo(p);
    const Name5& name = player::ObjectOps::Of(p).sp_GetCharName(p);
    // Twelve bytes of the name fill words 2 to 4; the location follows in 5 and 6.
    std::memcpy(&v[2], name.fn_Bytes, 12);
    v[5] = uint32_t(p.so_GetLocationX()), v[6] = uint32_t(p.so_GetLocationY());
    v[7] = 0;
    v[8] = weapon.ir_ItemID;
    v[9] = weapon.ir_RegWord(0), v[10] = weapon.ir_RegWord(1);
    v[11] = socket;
    v[12] = 0;
    v[13] = toolID;
    // Runs after the apply. If the last of a stack was spent the cell is empty and both
    // registration words are logged as all ones; if some are left, the stack's own number is
    // logged.
    const bool held = tool.exists && !tool.Item().ir_IsEmpty() && tool.Item().ir_ItemID == toolID;
    v[14] = held ? tool.Item().ir_RegWord(0) : 0xFFFFFFFFu;
    v[15] = held ? tool.Item().ir_RegWord(1) : 0xFFFFFFFFu;
    Send_NC_LOG_GAME_DATA_TYPE_F(v);
}

// Call it only for a weapon that exists. It repeats the table lookup because the cell may hold
// something else by the time the answer comes.
bool EsWeaponData(const EsCell& weapon) {
    return !weapon.Item().ir_IsEmpty() && g_ItemDataBox[weapon.Item().ir_ItemID] != nullptr &&
           g_ItemDataBox[weapon.Item().ir_ItemID]->info != nullptr;
}

} // namespace

// Applies the new stone, then checks the weapon again in its live cell before the actions are
// added and the client is told.
void gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK(const NETCOMMAND* packet, int n) {
    static const EsAnswerForm kForm{"gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK", "GameDBSession::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK",
                                    20, kGemSet};
    FUNCTION_TRACE(kForm.qualified);
    const EsAckHead* in = nullptr;
    Player* p = EsAnswerStart(packet, n, kForm, &in, [](Player& q, uint16_t code) { GemAnswer(q, code); });
    if (p == nullptr) return;
    const uint8_t* body = reinterpret_cast<const uint8_t*>(packet);
    // Byte 14 is the socket, 15 and 16 the stone ID, 18 and 19 the stone's cell word.
    const uint8_t socket = body[14];
    const uint16_t stoneID = EsGet16(body, 15), stoneWord = EsGet16(body, 18);
    EsApply(*p, in->lockIndex, kForm);
    const EsCell weapon = EsResolve(*p, in->weapon, true);
    // exists guarantees a bag, so ci_Box can be dereferenced. The slot is tested apart from that,
    // because one past the capacity resolves to the shared empty cell and would pass for an empty
    // weapon cell.
    if (!weapon.exists || weapon.slot >= PlayerItems::OfPlayer(*p).inventory.ci_Box(weapon.box)->ib_Capacity()) {
        g_Assert.ac_AssertFail("InventoryLocking::InvenCellReleaser_Enchant_AddGem::icr_Apply pEquipInvenCell",
                               int(in->weapon));
        return;
    }
    if (weapon.Item().ir_IsEmpty()) {
        g_Assert.ac_AssertFail("InventoryLocking::InvenCellReleaser_Enchant_AddGem::icr_Apply ItemData NULL - 1", 0);
        return GemAnswer(*p, kGemBadWeapon);
    }
    if (!EsWeaponData(weapon)) {
        g_Assert.ac_AssertFail("InventoryLocking::InvenCellReleaser_Enchant_AddGem::icr_Apply ItemData NULL - 2",
                               int(weapon.Item().ir_ItemID));
        return GemAnswer(*p, kGemBadWeapon);
    }
    if (ItemRow::ir_Class(weapon.Item().ir_ItemID) != int32_t(kEsWeaponClass)) {
        g_Assert.ac_AssertFail("InventoryLocking::InvenCellReleaser_Enchant_AddGem::icr_Apply No Weapon Item",
                               int(weapon.Item().ir_ItemID));
        return GemAnswer(*p, kGemBadWeapon);
    }
    if (socket >= EsSocketCount(weapon.Item())) {
        g_Assert.ac_AssertFail("InventoryLocking::InvenCellReleaser_Enchant_AddGem::icr_Apply Over Count", int(socket));
        return GemAnswer(*p, kGemNoSocket);
    }
    // A stone acts only while its weapon is worn, so one set in the inventory adds no actions
    // here. A failure to add them is logged and the client still gets kGemSet.
    if (weapon.box == kEsEquipment && !itemfeature::ObjectOps::Of(*p).AddItemActionsOfItem(*p, stoneID))
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_ENCHANT_ADD_GEM_ACK. OrvelItemID=", int(stoneID));
    GemAnswer(*p, kGemSet, in->weapon, stoneID, socket);
    EsLog(*p, 2020, weapon.Item(), socket, EsResolve(*p, stoneWord, false), stoneID);
}

// Carries out the removal for each socket flagged in bytes 24 to 26 of the answer.
void gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK(const NETCOMMAND* packet, int n) {
    static const EsAnswerForm kForm{"gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK",
                                    "GameDBSession::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK", 28, kGemRemoved};
    FUNCTION_TRACE(kForm.qualified);
    const EsAckHead* in = nullptr;
    Player* p = EsAnswerStart(packet, n, kForm, &in, [](Player& q, uint16_t code) { RemoveAnswer(q, code); });
    if (p == nullptr) return;
    const uint8_t* body = reinterpret_cast<const uint8_t*>(packet);
    const uint16_t removerWord = EsGet16(body, 14);
    const uint16_t removerID = g_ItemDataBox.idb_GetSpecialID()[kEsRemoverSpecial];
    // The stones leaving are read before the weapon takes its new sockets.
    uint16_t leaving[kMostSockets] = {kEmptySocket, kEmptySocket, kEmptySocket};
    EsCell weapon = EsResolve(*p, in->weapon, true);
    if (weapon.exists)
        for (int i = 0; i < kMostSockets; ++i)
            if (body[24 + i] != 0) leaving[i] = EsGet16(weapon.Item().ir_Attr, kSockets + 3 * i);
    // From here on the weapon's flagged sockets are empty, and leaving is the one place that still
    // knows which stones' actions have to go.
    EsApply(*p, in->lockIndex, kForm);
    // Resolved again so that the checks and the log below work on the cell as it stands after the
    // apply.
    weapon = EsResolve(*p, in->weapon, true);
    if (!weapon.exists || !EsWeaponData(weapon)) {
        g_Assert.ac_AssertFail(weapon.exists && !weapon.Item().ir_IsEmpty()
                                   ? "GameDBSession::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK No ItemData NULL - 2"
                                   : "GameDBSession::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK No ItemData NULL - 1",
                               int(in->weapon));
        return RemoveAnswer(*p, kRemoveBadWeapon);
    }
    if (ItemRow::ir_Class(weapon.Item().ir_ItemID) != int32_t(kEsWeaponClass)) {
        g_Assert.ac_AssertFail("GameDBSession::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK No Weapon Item",
                               int(weapon.Item().ir_ItemID));
        return RemoveAnswer(*p, kRemoveBadWeapon);
    }
    const EsCell remover = EsResolve(*p, removerWord, false);
    // Each flagged socket gets its own client answer and log record: flags 1, 0, 1 send two of
    // each, for sockets 0 and 2.
    for (int i = 0; i < kMostSockets; ++i) {
        if (body[24 + i] == 0) continue;
        // An unworn weapon has no running actions to delete, and a socket that was already empty
        // names no stone.
        if (weapon.box == kEsEquipment && leaving[i] != kEmptySocket &&
            !itemfeature::ObjectOps::Of(*p).DelItemActionsOfItem(*p, leaving[i]))
            g_Assert.ac_AssertFail(
                "GameDBSession::gds_NC_ITEMDB_ENCHANT_REMOVE_GEM_ACK ItemAction Can`t Del ActionID. OrvelItemID=",
                int(leaving[i]));
        RemoveAnswer(*p, kGemRemoved, in->weapon, uint8_t(i));
        EsLog(*p, 2021, weapon.Item(), uint32_t(i), remover, removerID);
    }
}

// Applies the raised count and answers the client at once; no item actions change, as a new socket
// brings no stone.
void gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK(const NETCOMMAND* packet, int n) {
    static const EsAnswerForm kForm{"gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK",
                                    "GameDBSession::gds_NC_ITEMDB_ENCHANT_ADD_NEW_SOCKET_ACK", 17, kSocketOpened};
    FUNCTION_TRACE(kForm.qualified);
    const EsAckHead* in = nullptr;
    Player* p = EsAnswerStart(packet, n, kForm, &in, [](Player& q, uint16_t code) { OpenAnswer(q, code); });
    if (p == nullptr) return;
    const uint8_t* body = reinterpret_cast<const uint8_t*>(packet);
    // Byte 14 is the socket reported to the client and the log, 15 and 16 the opener's cell word.
    const uint8_t socket = body[14];
    const uint16_t openerWord = EsGet16(body, 15);
    const uint16_t openerID = g_ItemDataBox.idb_GetSpecialID()[kEsOpenerSpecial];
    EsApply(*p, in->lockIndex, kForm);
    OpenAnswer(*p, kSocketOpened, in->weapon, socket);
    const EsCell weapon = EsResolve(*p, in->weapon, true);
    // The weapon is needed for the log alone, so a word that names no cell logs a default record
    // instead of ending the handler.
    const ItemRecord logged = weapon.exists ? weapon.Item() : ItemRecord{};
    EsLog(*p, 2022, logged, socket, EsResolve(*p, openerWord, false), openerID);
}

} // namespace enchant_socket
