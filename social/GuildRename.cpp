/*
 * Carries out a guild's change of name or type that is paid for with an item. The client's request
 * is checked and passed to the world manager; its agreement leads to a second check, the consuming
 * of the item and the keeping of the wanted value for the player. When the item's effect runs, the
 * kept value is taken, sent to the world manager and confirmed to the client. The table of kept
 * values is the state shared by these steps, and the effect must come after the value was kept.
 * Rename and retype run side by side with their own flags, codes and commands.
 */
#include "social/GuildRename.h"

#include <cstring>
#include <unordered_map>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/TextLog.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "itemfeature/ItemUse.h"
#include "itemfeature/UsedItemEffect.h"
#include "player/PlayerService.h"
#include "server/LinkHandshake.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "server/PacketReader.h"
#include "server/ServerLinkSet.h"
#include "social/PartyPlayer.h"
#include "social/SocialPacketHandlers.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"

namespace guild {

namespace {

constexpr const char* kRenameReqName = "OrvelObjectClass::OrvelPlayer::sp_NC_GUILD_RENAME_REQ";
constexpr const char* kRetypeReqName = "OrvelObjectClass::OrvelPlayer::sp_NC_GUILD_RETYPE_REQ";
// Bits 2 and 3 together give the mask 12; the shifts bind tighter than the or. One of them set is
// enough to refuse.
constexpr uint16_t kGuildChangeBusyBits = 1u << 2 | 1u << 3;  // an open trade, an item request
constexpr uint8_t kGuildChangeInventory = 9;

// What one player asked and the world manager agreed to, until his item is
// used up. Kept for the character it was asked by: a pooled object serves
// many.
struct GuildChangeWaiting {
    uint32_t charNo = 0;
    bool renameSet = false;
    uint8_t name[kGuildNameBytes] = {};
    bool retypeSet = false;
    uint8_t type = 0;
};

// Built on first use. Adding players does not move the entries already there, so a reference from
// GuildChangeOf stays good while others are added.
std::unordered_map<const Player*, GuildChangeWaiting>& GuildChangeTable() {
    static std::unordered_map<const Player*, GuildChangeWaiting> table;
    return table;
}

uint32_t GuildChangeCharNo(const Player& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

GuildChangeWaiting& GuildChangeOf(const Player& p) {
    // Creates an empty entry for a player not seen before, so this never fails; even a mere query
    // may add one.
    GuildChangeWaiting& w = GuildChangeTable()[&p];
    // If character 10 had a rename waiting and the same object now serves character 25, the
    // numbers differ and the entry is wiped, so 25 does not inherit the rename. All access goes
    // through here for that reason.
    if (w.charNo != GuildChangeCharNo(p)) {
        w = GuildChangeWaiting{};
        w.charNo = GuildChangeCharNo(p);
    }
    return w;
}

std::string GuildChangeName(const Player& p) {
    const Name5& n = player::ObjectOps::Of(p).sp_GetCharName(p);
    const char* s = reinterpret_cast<const char*>(&n);
    // Bounded by the size of the name, which need not end in a zero.
    return std::string(s, strnlen(s, sizeof n));
}

// Bit m of the mask stands for mode m. With a mask of 6, mode 2 gives 6 >> 2 = 1 and is allowed,
// while mode 3 gives 0 and is not. The & 15 keeps the shift within the mask's 16 bits.
bool GuildChangeInModes(const Player& p, uint16_t mask) { return ((mask >> (p.so_GetMode() & 15)) & 1u) != 0; }

void GuildChangeAnswer(Player& p, bool retype, uint16_t code) {
    // The answers are 29/181 for a retype and 29/173 for a rename; success and refusal use the
    // same command and differ in the code.
    player::ObjectOps::Of(p).so_SendErrorCode(p, MakeCommandWord(29, retype ? 181 : 173), code);
}

uint16_t GuildChangeItemID(bool retype) {
    return g_ItemDataBox.idb_GetSpecialID()[retype ? kRetypeSpecial : kRenameSpecial];
}

// The player of the world manager's answer: present and not leaving.
Player* GuildChangeMember(uint32_t charNo) {
    Player* p = party::PlayerByCharNo(int32_t(charNo));
    return p != nullptr && !party::sp_IsLoggingOut(*p) ? p : nullptr;
}

// The item record and the entry are ignored: what was asked for is in the waiting table, and the
// item only triggers it. The retype effect works the same way.
class UseItemGuildReName final : public UseEffect::UseItemNormal {
public:
    void uib_Effect(Player& p, const ItemRecord&, const UseEffect::UsedItemEntry&) const override {
        so_ply_GuildReNameItemUseSuccess(p);
    }
};

class UseItemGuildReType final : public UseEffect::UseItemNormal {
public:
    void uib_Effect(Player& p, const ItemRecord&, const UseEffect::UsedItemEntry&) const override {
        so_ply_GuildReTypeItemUseSuccess(p);
    }
};

// One object of each for the life of the program, so the references given to Consume and returned
// by the functions below do not dangle. They hold no data of their own.
const UseItemGuildReName kGuildReNameEffect;
const UseItemGuildReType kGuildReTypeEffect;

} // namespace

const UseEffect::UseItemBase& GuildReNameEffect() { return kGuildReNameEffect; }
const UseEffect::UseItemBase& GuildReTypeEffect() { return kGuildReTypeEffect; }

// Returns 0 when the item may be used, else the base code of the kind of change plus the reason.
// It changes nothing, and it runs twice for each change: at the client's request and again at the
// world manager's answer, as the item may have been moved, locked or spent in between.
uint16_t sp_GuildChangeItemCheck(Player& p, uint8_t slot, bool retype) {
    const uint16_t base = retype ? kRetypeDone : kRenameDone;
    const char* name = retype ? kRetypeReqName : kRenameReqName;
    // A wrong mode and the busy flags below give the client the same code.
    if (!GuildChangeInModes(p, kModesGuildChange)) return uint16_t(base + kChangeBusy);
    if (!item_use::sp_MapAllowsItems(p)) return uint16_t(base + kChangeMap);
    if ((player::ObjectOps::Of(p).sp_GetBusyFlags(p) & kGuildChangeBusyBits) != 0) return uint16_t(base + kChangeBusy);
    ItemBag* box = PlayerItems::OfPlayer(p).inventory.ci_Box(kGuildChangeInventory);
    // The slot comes from a packet, so it is held against the capacity before ib_Cell is called
    // with it.
    if (box == nullptr || slot >= box->ib_Capacity()) {
        g_Assert.ac_AssertFail((std::string(name) + " : wrong slot").c_str(), int(slot));
        return uint16_t(base + kChangeItem);
    }
    InventoryLocking::InventoryCellLockList* locks = ItemDB::LockListOf(p);
    // Without a lock list it cannot be shown that the cell is free, so that counts as locked.
    if (locks == nullptr || locks->icl_IsLocked(kGuildChangeInventory, slot)) return uint16_t(base + kChangeLocked);
    const ItemInventoryCell& cell = box->ib_Cell(slot);
    // An empty cell is never the item, even while the item is not in the table.
    if (cell.iic_Item.ir_IsEmpty() || cell.iic_Item.ir_ItemID != GuildChangeItemID(retype))
        return uint16_t(base + kChangeItem);
    // The cell holds the right item, but one without a kind or with a lot of 0 has nothing to use
    // up.
    if (cell.iic_Kind == nullptr || cell.iic_GetLot() == 0) {
        g_Assert.ac_AssertFail((std::string(name) + " : Try to use lot 0 item").c_str(), 0);
        return uint16_t(base + kChangeEmpty);
    }
    // The item must also have its row in the item data; otherwise it is refused with the same code
    // as a lot of 0.
    if (g_ItemDataBox[cell.iic_Item.ir_ItemID] == nullptr) {
        g_Assert.ac_AssertFail((std::string(name) + " : Try to equip empty cell").c_str(), 0);
        return uint16_t(base + kChangeEmpty);
    }
    return 0;
}

bool sp_GuildRenamePending(const Player& p, uint8_t name[kGuildNameBytes]) {
    const GuildChangeWaiting& w = GuildChangeOf(p);
    // The caller's buffer is written only when a rename is waiting; otherwise it stays as it was.
    // Null may be passed to ask just whether there is one.
    if (w.renameSet && name != nullptr) std::memcpy(name, w.name, kGuildNameBytes);
    return w.renameSet;
}

bool sp_GuildRetypePending(const Player& p, uint8_t* type) {
    const GuildChangeWaiting& w = GuildChangeOf(p);
    if (w.retypeSet && type != nullptr) *type = w.type;
    return w.retypeSet;
}

void sp_KeepGuildRename(Player& p, const uint8_t name[kGuildNameBytes]) {
    GuildChangeWaiting& w = GuildChangeOf(p);
    // Copies all 16 bytes as they are, with no terminator added. A later rename replaces one still
    // waiting; the retype fields are left alone.
    std::memcpy(w.name, name, kGuildNameBytes);
    w.renameSet = true;
}

void sp_KeepGuildRetype(Player& p, uint8_t type) {
    GuildChangeWaiting& w = GuildChangeOf(p);
    w.type = type;
    w.retypeSet = true;
}

// Run once the world manager has agreed. It checks anew, starts the use of the item, and keeps the
// name for so_ply_GuildReNameItemUseSuccess to send.
void so_ply_GuildReName(Player& p, uint8_t slot, const uint8_t name[kGuildNameBytes]) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_GuildReName");
    if (const uint16_t code = sp_GuildChangeItemCheck(p, slot, false); code != 0)
        return GuildChangeAnswer(p, false, code);
    // If the use does not start, nothing is kept and this function sends no answer.
    if (!item_use::Consume(p, kGuildReNameEffect, GuildChangeItemID(false), slot)) return;
    // Kept only after Consume has accepted, so a refused use leaves no name behind for a later
    // item to pick up. The effect needs renameSet, so it must not run before this line.
    sp_KeepGuildRename(p, name);
}

void so_ply_GuildReType(Player& p, uint8_t slot, uint8_t type) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_GuildReType");
    if (const uint16_t code = sp_GuildChangeItemCheck(p, slot, true); code != 0)
        return GuildChangeAnswer(p, true, code);
    // The same order as for the rename: a refused use keeps no type.
    if (!item_use::Consume(p, kGuildReTypeEffect, GuildChangeItemID(true), slot)) return;
    sp_KeepGuildRetype(p, type);
}

void so_ply_GuildReNameItemUseSuccess(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_GuildReNameItemUseSuccess");
    GuildChangeWaiting& w = GuildChangeOf(p);
    // The effect ran with no name waiting for this character, for instance because the entry was
    // reset for another one. That is written to the charged item log and nothing is sent.
    if (!w.renameSet) {
        Logs::ChargedItemLog << "Guild ReName Null " << GuildChangeName(p).c_str() << TextLog::endl;
        return;
    }
    // Cleared before sending, so that one kept name is sent at most once even if the effect runs
    // again. Only the flag is cleared; w.name is still needed for the packet.
    w.renameSet = false;
    PacketBuilder<32> out;
    PacketBuild b(out, 29, 177);
    // Handle, character number and name: 2 + 4 + 16 = 22 bytes behind the command word.
    b.u16(uint16_t(p.so_GetHandle())).u32(GuildChangeCharNo(p)).bytes(w.name, kGuildNameBytes);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_GuildReNameItemUseSuccess : Packet Too Long",
                               b.pb_Length());
        return;
    }
    WorldManagerLinks().sls_SendPacket(out);
    // Reached only when the packet was built and handed to the links; the paths that return above
    // give the client no answer.
    GuildChangeAnswer(p, false, kRenameDone);
}

void so_ply_GuildReTypeItemUseSuccess(Player& p) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelPlayer::so_ply_GuildReTypeItemUseSuccess");
    GuildChangeWaiting& w = GuildChangeOf(p);
    if (!w.retypeSet) {
        Logs::ChargedItemLog << "Guild ReType Null " << GuildChangeName(p).c_str() << TextLog::endl;
        return;
    }
    // As with the rename, the flag goes first and the type itself stays readable for the packet.
    w.retypeSet = false;
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 185);
    // 2 + 4 + 1 = 7 bytes behind the command word, hence the smaller builder.
    b.u16(uint16_t(p.so_GetHandle())).u32(GuildChangeCharNo(p)).u8(w.type);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_GuildReTypeItemUseSuccess : Packet Too Long",
                               b.pb_Length());
        return;
    }
    WorldManagerLinks().sls_SendPacket(out);
    GuildChangeAnswer(p, true, kRetypeDone);
}

} // namespace guild

// --- the packets ---

void SocialClientPackets::sp_NC_GUILD_RENAME_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n,
                                                 uint16_t) {
    FUNCTION_TRACE(guild::kRenameReqName);
    // The command word, the slot at 2 and the 16 bytes of the name from 3 on: 19 bytes.
    if (!PacketHasLength(guild::kRenameReqName, n, 3 + guild::kGuildNameBytes)) return;
    const uint8_t slot = PacketField<uint8_t>(packet, 2);
    // Checked before the world manager is asked, so that a player without a usable item gets his
    // refusal at once.
    if (const uint16_t code = guild::sp_GuildChangeItemCheck(p, slot, false); code != 0)
        return guild::GuildChangeAnswer(p, false, code);
    PacketBuilder<48> out;
    PacketBuild b(out, 29, 175);
    // Slot and name travel with the request because nothing is kept here meanwhile: the answer's
    // handler reads both from the answer.
    b.u16(uint16_t(p.so_GetHandle())).u32(guild::GuildChangeCharNo(p)).u8(slot);
    b.bytes(reinterpret_cast<const uint8_t*>(packet) + 3, guild::kGuildNameBytes);
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_GUILD_RENAME_REQ : Packet Too Long", b.pb_Length());
        return;
    }
    WorldManagerLinks().sls_SendPacket(out);
}

void SocialClientPackets::sp_NC_GUILD_RETYPE_REQ(OrvelObjectClass::OrvelPlayer& p, NETCOMMAND* packet, int n,
                                                 uint16_t) {
    FUNCTION_TRACE(guild::kRetypeReqName);
    // The command word, the slot at 2 and the wanted type at 3.
    if (!PacketHasLength(guild::kRetypeReqName, n, 4)) return;
    const uint8_t slot = PacketField<uint8_t>(packet, 2);
    if (const uint16_t code = guild::sp_GuildChangeItemCheck(p, slot, true); code != 0)
        return guild::GuildChangeAnswer(p, true, code);
    PacketBuilder<16> out;
    PacketBuild b(out, 29, 183);
    // As with the rename, slot and type go along and are read again from the answer.
    b.u16(uint16_t(p.so_GetHandle())).u32(guild::GuildChangeCharNo(p)).u8(slot).u8(PacketField<uint8_t>(packet, 3));
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::sp_NC_GUILD_RETYPE_REQ : Packet Too Long", b.pb_Length());
        return;
    }
    WorldManagerLinks().sls_SendPacket(out);
}

void SocialWorldManagerPackets::wms_NC_GUILD_WORLD_RENAME_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_WORLD_RENAME_ACK";
    FUNCTION_TRACE(name);
    // {2 not read, char number, slot, name (16), code}
    if (!PacketHasLength(name, n, 2 + 2 + 4 + 1 + guild::kGuildNameBytes + 2)) return;
    // The player is found by his character number, as he may have left or changed character since
    // he asked; if he is gone, the answer is dropped and no item is touched.
    OrvelObjectClass::OrvelPlayer* p = guild::GuildChangeMember(PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // The code stands behind the name, at 9 + 16 = 25, which makes the packet 27 bytes long.
    const uint16_t code = PacketField<uint16_t>(packet, 9 + guild::kGuildNameBytes);
    // A code other than kRenameDone is the world manager's refusal; it reaches the client
    // unchanged and the item stays.
    if (code != guild::kRenameDone) return guild::GuildChangeAnswer(*p, false, code);
    uint8_t newName[guild::kGuildNameBytes];
    std::memcpy(newName, reinterpret_cast<const uint8_t*>(packet) + 9, sizeof newName);
    // Agreement does not yet finish the change: the item is checked again and consumed first, and
    // the client hears of success only from the item's effect.
    guild::so_ply_GuildReName(*p, PacketField<uint8_t>(packet, 8), newName);
}

void SocialWorldManagerPackets::wms_NC_GUILD_WORLD_RETYPE_ACK(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_GUILD_WORLD_RETYPE_ACK";
    FUNCTION_TRACE(name);
    // {2 not read, char number, slot, type, code}
    if (!PacketHasLength(name, n, 2 + 2 + 4 + 1 + 1 + 2)) return;
    OrvelObjectClass::OrvelPlayer* p = guild::GuildChangeMember(PacketField<uint32_t>(packet, 4));
    if (p == nullptr) return;
    // The one-byte type replaces the name here, so the code is at 10 and the packet is 12 bytes
    // long.
    const uint16_t code = PacketField<uint16_t>(packet, 10);
    if (code != guild::kRetypeDone) return guild::GuildChangeAnswer(*p, true, code);
    // The slot at 8 and the type at 9 are those of the answer, and the item in that slot is
    // checked afresh.
    guild::so_ply_GuildReType(*p, PacketField<uint8_t>(packet, 8), PacketField<uint8_t>(packet, 9));
}
