/*
 * Turns the role word of an NPC row into a role object and runs what happens when a player uses
 * that NPC: a storage, a menu, a shop, or a gate to another map or dungeon. Make builds the
 * object; for gates nrb_Prepare then gathers destinations or dungeon rows, so it has to run after
 * the link table is loaded and before nrb_Role. The gate roles test the player's state, level and
 * link, report the result code through Notice, and then ask a Yes/No question, send a destination
 * list or pass the request to the world manager. Destinations, dungeon rows and the branch fields
 * belong to the role, not to the player, so one change affects whoever uses that gate next.
 */
#include "mob/NPCRole.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DataBoxRows.h"
#include "foundation/MapDataBox.h"
#include "item/ItemService.h"
#include "foundation/RandomTable.h"
#include "mob/MobService.h"
#include "mob/NPCConversation.h"
#include "mob/NPCManager.h"
#include "mob/ServerMenu.h"
#include "mob/ServerMenuFuncter.h"
#include "player/Experience.h"
#include "player/PlayerService.h"
#include "server/MessageScripts.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "server/ZoneServer.h"
#include "world/FieldContainer.h"
#include "world/FieldListRow.h"
#include "world/FieldLvConditionDataBox.h"
#include "world/OrvelObject.h"
#include "world/ZoneFields.h"

using OrvelObjectClass::OrvelObject;

namespace {

constexpr uint16_t kMaxLevel = Experience::kMaxLevel;

std::string Etc(const char* key) { return std::string(g_ETCScript.ss_GetScrString(key)); }

// Row fields have a fixed width and may fill it without a terminator, so the length is bounded by
// width instead of relying on a closing zero.
std::string RoleText(const uint8_t* at, size_t width) {
    return std::string(reinterpret_cast<const char*>(at), strnlen(reinterpret_cast<const char*>(at), width));
}

// The destination's level condition on its server map.
const FieldLvCondition* Condition(const MapLinkRecord& link) {
    return g_FieldLvConditionDataBox.flcdb_Find(RoleText(link.bytes + NPCManager::kLinkMapOffset, 33).c_str(), 0);
}

// The map table's display name of the link's client map; empty when absent.
std::string DisplayName(const MapLinkRecord& link) {
    // A name the map table doesn't know gives a negative id, which has to be caught before the
    // cast to uint32_t would turn it into a huge index.
    const int32_t id = g_MapDataBox.mdb_IDFromName(RoleText(link.bytes + MapLinkRecord::kMap, 12).c_str());
    const MapInfo* row = id >= 0 ? g_MapDataBox[uint32_t(id)] : nullptr;
    if (row == nullptr) return {};
    constexpr size_t kDisplay = 14;
    return RoleText(row->raw + kDisplay, sizeof row->raw - kDisplay);
}

// A false answer means the caller must stop; lowest and highest are the level range to show with
// the refusal.
bool Notice(OrvelObject& player, int32_t code, uint16_t lowest, uint16_t highest) {
    return ZoneFields().fc_LinkRefuseNotice(&player, code, lowest, highest);
}

// The result can be null, so callers test it before touching menus.
MobPlayerState* State(OrvelObject& player) { return MobPlayerState::Of(player); }

} // namespace

// --- base ---

NPCRoleBase::NPCRoleBase(const uint8_t* argument) {
    if (argument != nullptr) std::memcpy(argument_, argument, kArgumentWidth);
}

// The word is padded with zeros and the full width compared, so "Guild" matches only a field
// holding those five letters followed by zeros. A longer word with the same start, or stray bytes
// after the terminator, doesn't match.
bool NPCRoleBase::nrb_ArgumentIs(const char* word) const {
    uint8_t padded[kArgumentWidth] = {};
    std::memcpy(padded, word, strnlen(word, kArgumentWidth));
    return std::memcmp(padded, argument_, kArgumentWidth) == 0;
}

// A role that can be used must override this; reaching the base version is reported as a program
// error.
void NPCRoleBase::nrb_Role(OrvelObject&, const NPCEntry&, uint16_t) { g_Assert.ac_AssertFail("NPCRoleBase::nrb_Role", 0); }

const MapLinkRecord* NPCRoleBase::nrb_linkinform(uint32_t) {
    g_Assert.ac_AssertFail("NPCRoleBase::nrb_linkinform", 0);
    return nullptr;
}

void NPCRoleBase::nrb_LinkBrench(OrvelObject& player, int32_t, const MapLinkRecord&, uint16_t, uint16_t) {
    player::ObjectOps::Of(player).so_ply_Notice(player, "Not gate");
}

// One object shared by all callers, built on first use and owned by the function, so callers must
// not delete it.
NPCRoleBase& NPCRoleBase::Plain() {
    static NPCRoleBase plain;
    return plain;
}

// Answers null for a word not listed here, which the caller has to handle. QuestNpc and JobManager
// share one class. The argument bytes are copied by the role's constructor, so a role doesn't
// depend on the row staying in memory for them.
std::unique_ptr<NPCRoleBase> NPCRoleBase::Make(const uint8_t* word, const uint8_t* argument) {
    // Compares the whole role field after zero padding, so "Gate" can't match a longer word and
    // the order of the tests below doesn't matter. The copy has no bound of its own: a new name
    // must fit in the 20 bytes of kRoleWidth.
    auto is = [&](const char* name) {
        uint8_t padded[NPCManager::kRoleWidth] = {};
        std::memcpy(padded, name, strlen(name));
        return std::memcmp(padded, word, sizeof padded) == 0;
    };
    if (is("Merchant")) return std::make_unique<NPCRole_Merchant>(argument);
    if (is("JobManager")) return std::make_unique<NPCRole_JobManager>(argument);
    if (is("Gate")) return std::make_unique<NPCRole_Portal>(argument);
    if (is("QuestNpc")) return std::make_unique<NPCRole_JobManager>(argument);
    if (is("StoreManager")) return std::make_unique<NPCRole_StoreManager>(argument);
    if (is("ClientMenu")) return std::make_unique<NPCRole_ClientMenu>(argument);
    if (is("Guard")) return std::make_unique<NPCRole_Guard>(argument);
    if (is("NPCMenu")) return std::make_unique<NPCRole_MenuOpen>(argument);
    if (is("IDGate")) return std::make_unique<NPCRole_ID_Portal>(argument);
    if (is("ModeIDGate")) return std::make_unique<NPCRole_Mode_ID_Portal>(argument);
    if (is("RandomGate")) return std::make_unique<NPCRole_RandomMulti_Portal>(argument);
    return nullptr;
}

// --- menus and storage ---

void NPCRole_StoreManager::nrb_Role(OrvelObject& player, const NPCEntry&, uint16_t) {
    MobPlayerState* s = State(player);
    if (s == nullptr || !s->menus.dmc_CanMenuOpen(kMenuStorage)) return;
    s->menus.dmc_Open(kMenuStorage);
    // The storage opens with the database's first page (bit 0x10).
    item::ObjectOps::Of(player).sp_AccountStorageOpen(player, 0);
}

// Undoes nrb_Role: the menu mark is taken back when the player has state, and the storage flag is
// cleared in either case.
void NPCRole_StoreManager::nrb_EndOfTrade(OrvelObject& player) {
    if (MobPlayerState* s = State(player)) s->menus.dmc_Close(kMenuStorage);
    NPCConversation::SetStorageOpen(player, false);
}

// Marks the shop menu as open, then picks the client window by the row's argument. The packet is
// just the two-byte command with no body, hence the length of 2.
void NPCRole_MenuOpen::nrb_Role(OrvelObject& player, const NPCEntry&, uint16_t) {
    MobPlayerState* s = State(player);
    if (s == nullptr || !s->menus.dmc_CanMenuOpen(kMenuShop)) return;
    s->menus.dmc_Open(kMenuShop);
    ProtocolCommand word{};
    if (nrb_ArgumentIs("Guild"))
        word = {DEPT_MENU, 12};
    else if (nrb_ArgumentIs("ExchangeCoin"))
        word = {47, 12};
    else if (nrb_ArgumentIs("RandomOption"))
        word = {DEPT_MENU, 14};
    else {
        g_Assert.ac_AssertFail("NPCRole_MenuOpen::nrb_Role : Invalid argument", RoleText(argument_, kArgumentWidth).c_str());
        return;
    }
    PacketBuilder<8> out;
    out.pp_SetProtocol(word);
    if (out.pp_SetPacketLen(2)) player.so_SendProtocol(out);
}

void NPCRole_MenuOpen::nrb_EndOfTrade(OrvelObject& player) {
    if (MobPlayerState* s = State(player)) s->menus.dmc_Close(kMenuShop);
}

// Records this role as the player's menu link before calling the opener, so the link is already in
// place while the shop is being built. s_shopOpener is a hook and is skipped when none is set.
void NPCRole_Merchant::nrb_Role(OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) {
    if (player.so_GetFieldMap() == nullptr) {
        g_Assert.ac_AssertFail("NPCRole_Merchant::nrb_Role : Wrong mapindex", 0);
        return;
    }
    MobPlayerState* s = State(player);
    if (s == nullptr || !s->menus.dmc_CanMenuOpen(kMenuShop)) return;
    s->menus.dmc_Open(kMenuShop);
    NPCConversation::SetMenuLink(player, this);
    if (s_shopOpener != nullptr) s_shopOpener(player, *this, entry, npcHandle);
}

void NPCRole_Merchant::nrb_EndOfTrade(OrvelObject& player) {
    if (MobPlayerState* s = State(player)) s->menus.dmc_Close(kMenuShop);
}

// --- gates ---

bool NPCRole_Portal::nrb_IsTitleFormat(const char* text) {
    // Accepts at most one plain %s and any number of %%. "Go to %s?" passes, while "%s %s", "%d"
    // and "%5s" fail. A lone % at the end also fails, because the character after it is the
    // terminator, and the loop returns before stepping past it.
    int conversions = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '%') continue;
        if (*++p == '%') continue;
        if (*p != 's' || ++conversions > 1) return false;
    }
    return true;
}

void NPCRole_Portal::nrb_Prepare(OrvelObject& npc, const uint8_t*) {
    (void)npc;
    // Starting from zero lets the gate be prepared again without doubling its list. Rows whose key
    // equals the argument are copied in table order, and matches after the fifth are ignored.
    count_ = 0;
    for (uint32_t n = 0; const MapLinkRecord* row = g_NPCManager.nm_LinkRow(n); ++n)
        if (std::memcmp(row->bytes + MapLinkRecord::kKey, argument_, kArgumentWidth) == 0 &&
            count_ < NPCManager::kMaxDestinations)
            destinations_[count_++] = *row;
}

// Here n counts through the whole link table, whereas nrb_Destination indexes this gate's own
// list.
const MapLinkRecord* NPCRole_Portal::nrb_linkinform(uint32_t n) { return g_NPCManager.nm_LinkRow(n); }

const MapLinkRecord* NPCRole_Portal::nrb_Destination(int index) const {
    return index >= 0 && index < count_ ? &destinations_[index] : nullptr;
}

// The lowest minimum over the destinations, where one without a condition row counts as 1:
// minimums of 20 and 35 give 20, and adding an unconditioned map gives 1. With no destinations the
// answer is kMaxLevel, which together with a highest of 1 makes nrb_Role refuse with code 2.
uint16_t NPCRole_Portal::nrb_LowestLevel() const {
    uint16_t lowest = kMaxLevel;
    for (int i = 0; i < count_; ++i) {
        const FieldLvCondition* c = Condition(destinations_[i]);
        const uint16_t v = c ? c->minLevel : 1;
        if (v < lowest) lowest = v;
    }
    return lowest;
}

// Mirrors nrb_LowestLevel: a destination without a condition row is open up to kMaxLevel. The pair
// spans all destinations together, so a level inside it may still fit none of them.
uint16_t NPCRole_Portal::nrb_HighestLevel() const {
    if (count_ == 0) return 1;
    uint16_t highest = 1;
    for (int i = 0; i < count_; ++i) {
        const FieldLvCondition* c = Condition(destinations_[i]);
        const uint16_t v = c ? c->maxLevel : kMaxLevel;
        if (v > highest) highest = v;
    }
    return highest;
}

// True when the player is trading, busy with another action, or riding a mover that someone else
// owns, or when the gate is closed by a branch count of -1. The owner of a mover may use the gate
// while riding it.
bool NPCRole_Portal::nrb_Refuses(OrvelObject& player) const {
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    if (ops.sp_IsTrading(player) || branchCount_ == -1) return true;
    if (!mob::ObjectOps::Of(player).sma_IsEmpty(player)) return true;
    OrvelObject* mover = ops.sp_GetRidingMover(player);
    return mover != nullptr && mob::ObjectOps::Of(*mover).smv_GetOwner(*mover) != &player;
}

// Ties a destination to the NPC actually used, since a role can serve more than one entry. An
// entry without a row matches nothing.
bool NPCRole_Portal::nrb_KeyIsArgument(const MapLinkRecord& link, const NPCEntry& entry) const {
    return entry.row != nullptr &&
           std::memcmp(link.bytes + MapLinkRecord::kKey, entry.row + NPCManager::kArgumentOffset, kArgumentWidth) == 0;
}

void NPCRole_Portal::nrb_AskLink(OrvelObject& player, uint16_t npcHandle, const MapLinkRecord& link, bool branch,
                                 uint16_t lowest, uint16_t highest) {
    // The title format was checked at load; the map name is only an argument.
    std::string format(g_MenuStringScript.ss_GetScrString("LinkTitle"));
    // The script text is used as a printf format, so it is tested again right before use: a second
    // conversion would make snprintf read an argument that isn't there. A rejected text gives an
    // empty title.
    if (!nrb_IsTitleFormat(format.c_str())) format.clear();
    char title[ServerMenu::kTitleSize + 1] = {};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(title, sizeof title, format.c_str(), DisplayName(link).c_str());
#pragma GCC diagnostic pop
    // The answer block carries the 97-byte link record at 0, the branch flag at 97 and the level
    // range at 98 and 100. The range is left at zero for an ordinary link. The block travels with
    // the Yes item to smfm_Link, so a change of layout must be made there as well.
    uint8_t block[ServerMenuActor::kDataSize] = {};
    std::memcpy(block, link.bytes, sizeof link.bytes);
    block[97] = branch ? 1 : 0;
    const uint16_t lo = branch ? lowest : 0, hi = branch ? highest : 0;
    std::memcpy(block + 98, &lo, 2);
    std::memcpy(block + 100, &hi, 2);
    const std::string yes = Etc("Yes"), no = Etc("No");
    ServerMenu::sp_ServerMenuTitle(player, title);
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuFuncter::smfm_Link, yes.c_str(), block, sizeof block);
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuFuncter::smfm_Cancel, no.c_str(), nullptr, 0);
    ServerMenu::sp_ServerMenuOpen(player, 0, npcHandle, nullptr, 1000);
}

// Works in three ways: an active branch overrides the table and skips the link check, a single
// destination is checked directly, and otherwise the list is searched for one the player may
// enter. Asking doesn't use up a branch count; nrb_LinkBrenchCheck does that.
void NPCRole_Portal::nrb_Role(OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) {
    FUNCTION_TRACE("NPCRole_Portal::nrb_Role");
    if (nrb_Refuses(player)) return;
    const uint16_t lowest = nrb_LowestLevel(), highest = nrb_HighestLevel();
    const MapLinkRecord* chosen = nullptr;
    int32_t code = 1;
    const bool branch = branchCount_ >= 1;
    if (branch) {
        chosen = &branch_;
        code = 0;
    } else if (count_ == 1) {
        if (!nrb_KeyIsArgument(destinations_[0], entry)) return;
        chosen = &destinations_[0];
        code = ZoneFields().fc_LinkCheck(&player, chosen);
    } else {
        const uint8_t level = player::ObjectOps::Of(player).so_GetLevel(player);
        if (level < lowest || level > highest) {
            code = 2;
        } else {
            // One open destination is enough, so the first 0 ends the search and replaces an
            // earlier 3. Checks of 2, 3, 2 end with code 3; 3 then 0 ends with 0; nothing but 2
            // leaves the initial code 1. Another result ends the request without a notice.
            for (int i = 0; i < count_; ++i) {
                if (!nrb_KeyIsArgument(destinations_[i], entry)) return;
                const int32_t check = ZoneFields().fc_LinkCheck(&player, &destinations_[i]);
                if (check == 0) {
                    code = 0;
                    break;
                }
                if (check == 3) {
                    code = 3;
                    continue;
                }
                if (check != 2) return;
            }
        }
    }
    if (!Notice(player, code, lowest, highest)) return;
    if (branch || count_ < 2) {
        // chosen is still null when the gate has no destinations and no branch is active.
        if (chosen == nullptr) return;
        nrb_AskLink(player, npcHandle, *chosen, branch, branchLowest_, branchHighest_);
        return;
    }
    // 6/31: the destinations to pick from.
    PacketBuilder<96> out;
    char* p = out.pp_SetProtocol(DEPT_MAP, 31);
    const LocationRecord& at = *player.so_GetLocation();
    const uint16_t range = 1000;
    std::memcpy(p + 2, &npcHandle, 2);
    std::memcpy(p + 4, &at.x, 4);
    std::memcpy(p + 8, &at.y, 4);
    std::memcpy(p + 12, &range, 2);
    p[14] = char(count_);
    // Five name slots of 12 bytes follow the 15-byte head, so the packet is 75 bytes long whatever
    // the count. Unused slots go out as zeros; the third name, for example, starts at 15 + 24 =
    // 39.
    std::memset(p + 15, 0, 60);
    for (int i = 0; i < count_; ++i) std::memcpy(p + 15 + 12 * i, destinations_[i].bytes + MapLinkRecord::kMap, 12);
    if (out.pp_SetPacketLen(75))
        player.so_SendProtocol(out);
    else
        g_Assert.ac_AssertFail("NPCRole_Portal::nrb_Role : Packet Too Long", 75);
}

// A number of 1 or more sends players to this link that many times, 0 returns the gate to its
// table destinations, and -1 closes it.
void NPCRole_Portal::nrb_LinkBrench(OrvelObject&, int32_t number, const MapLinkRecord& link, uint16_t lowest,
                                    uint16_t highest) {
    branchCount_ = number;
    branch_ = link;
    branchLowest_ = lowest;
    branchHighest_ = highest;
}

// Decides whether a link may still be taken and counts down the branch. A link that differs from
// branch_ passes without using a count. With a number of 2, the branch link passes twice, leaving
// 0, and is then refused; a closed gate refuses everything.
bool NPCRole_Portal::nrb_LinkBrenchCheck(const MapLinkRecord& link) {
    if (branchCount_ == -1) return false;
    if (std::memcmp(link.bytes, branch_.bytes, sizeof link.bytes) != 0) return true;
    if (branchCount_ >= 1) {
        --branchCount_;
        return true;
    }
    return false;
}

void NPCRole_RandomMulti_Portal::nrb_Role(OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) {
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    if (ops.sp_IsTrading(player) || !mob::ObjectOps::Of(player).sma_IsEmpty(player) || branchCount_ == -1) return;
    if (branchCount_ >= 1) {
        nrb_AskLink(player, npcHandle, branch_, true, branchLowest_, branchHighest_);
        return;
    }
    const MapLinkRecord* first = nullptr;
    // The first destination that matches the NPC stands for the whole list in the level and party
    // tests below.
    for (int i = 0; i < count_ && first == nullptr; ++i)
        if (nrb_KeyIsArgument(destinations_[i], entry)) first = &destinations_[i];
    if (first == nullptr) return;
    // No condition row means no level limit.
    if (const FieldLvCondition* c = Condition(*first)) {
        const uint8_t level = ops.so_GetLevel(player);
        if (level < c->minLevel || level > c->maxLevel) {
            Notice(player, 2, c->minLevel, c->maxLevel);
            return;
        }
    }
    // A party number of 0xFFFF means the player is in no party; a link with party flag 0 turns
    // party members away with code 3.
    if (first->mlr_PartyFlag() == 0 && ops.so_GetPartyNo(player) != 0xFFFF) {
        Notice(player, 3, 0, 0);
        return;
    }
    // count_ is at least 1 here, because first was found, so the draw has something to choose
    // from.
    const MapLinkRecord& picked = destinations_[g_RandomTable.rt_Random(count_)];
    nrb_AskLink(player, npcHandle, picked, false, 0, 0);
}

// --- instance-dungeon gates ---

void NPCRole_ID_Portal::nrb_Prepare(OrvelObject& npc, const uint8_t* argument) {
    // The base call fills destinations_, which nrb_Role needs for the key test and the title. Only
    // kind 1 is looked up, and a missing dungeon leaves rows_[1] null.
    NPCRole_Portal::nrb_Prepare(npc, argument);
    Name5 key;
    std::memcpy(key.fn_Bytes, argument_, kArgumentWidth);
    rows_[1] = ZoneFields().fc_FindInstanceDungeonByKey(key, 1);
}

// The condition is looked up by map name and the dungeon's own level, unlike ordinary gates, which
// use level 0. Without a dungeon row, this and nrb_HighestLevel give kMaxLevel and 0, a range no
// level fits.
uint16_t NPCRole_ID_Portal::nrb_LowestLevel() const {
    const uint8_t* row = rows_[1];
    if (row == nullptr) return kMaxLevel;
    const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(
        RoleText(row + InstanceDungeonRow::kMapName, 12).c_str(), row[InstanceDungeonRow::kLevel]);
    return c ? c->minLevel : 1;
}

uint16_t NPCRole_ID_Portal::nrb_HighestLevel() const {
    const uint8_t* row = rows_[1];
    if (row == nullptr) return 0;
    const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(
        RoleText(row + InstanceDungeonRow::kMapName, 12).c_str(), row[InstanceDungeonRow::kLevel]);
    return c ? c->maxLevel : kMaxLevel;
}

void NPCRole_ID_Portal::nrb_Role(OrvelObject& player, const NPCEntry& entry, uint16_t) {
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    if (ops.sp_IsTrading(player) || !mob::ObjectOps::Of(player).sma_IsEmpty(player) || branchCount_ == -1) return;
    // An active branch waives the need for a matching destination, which is why count_ can still
    // be 0 when the title is built below.
    if (branchCount_ < 1 && (count_ == 0 || !nrb_KeyIsArgument(destinations_[0], entry))) return;
    if (rows_[1] == nullptr) return;
    int32_t owner = -1, kind = 0;
    const int32_t code = ZoneFields().fc_InstanceLinkCheck(&player, rows_[1], &owner, &kind);
    if (!Notice(player, code, nrb_LowestLevel(), nrb_HighestLevel())) return;
    // The Yes/No question of the dungeon; no NPC holds it.
    std::string format(g_MenuStringScript.ss_GetScrString("LinkTitle"));
    if (!nrb_IsTitleFormat(format.c_str())) format.clear();
    char title[ServerMenu::kTitleSize + 1] = {};
    const std::string map = count_ > 0 ? DisplayName(destinations_[0]) : std::string();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(title, sizeof title, format.c_str(), map.c_str());
#pragma GCC diagnostic pop
    // smfm_LinkToDungeon receives the owner at 0, the dungeon key from 4 and the kind at 28. Owner
    // and kind are the values fc_InstanceLinkCheck filled in above.
    uint8_t block[ServerMenuActor::kDataSize] = {};
    std::memcpy(block, &owner, 4);
    std::memcpy(block + 4, argument_, kArgumentWidth);
    std::memcpy(block + 28, &kind, 4);
    const std::string yes = Etc("Yes"), no = Etc("No");
    ServerMenu::sp_ServerMenuTitle(player, title);
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuFuncter::smfm_LinkToDungeon, yes.c_str(), block, sizeof block);
    ServerMenu::sp_ServerMenuItem(player, &ServerMenuFuncter::smfm_Cancel, no.c_str(), nullptr, 0);
    ServerMenu::sp_ServerMenuOpen(player, 0, ServerMenu::kNoNPC, nullptr, 1000);
}

void NPCRole_Mode_ID_Portal::nrb_Prepare(OrvelObject& npc, const uint8_t* argument) {
    NPCRole_Portal::nrb_Prepare(npc, argument);
    Name5 key;
    std::memcpy(key.fn_Bytes, argument_, kArgumentWidth);
    // Each of the three kinds may be missing; its slot is then null and the loops over rows_ skip
    // it.
    for (uint8_t kind = 0; kind < 3; ++kind) rows_[kind] = ZoneFields().fc_FindInstanceDungeonByKey(key, kind);
}

// Takes the lowest minimum over the kinds that exist. If none exists, the range becomes kMaxLevel
// to 0 and nrb_Role answers with code 2.
uint16_t NPCRole_Mode_ID_Portal::nrb_LowestLevel() const {
    uint16_t lowest = kMaxLevel;
    for (const uint8_t* row : rows_) {
        if (row == nullptr) continue;
        const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(
            RoleText(row + InstanceDungeonRow::kMapName, 12).c_str(), row[InstanceDungeonRow::kLevel]);
        const uint16_t v = c ? c->minLevel : 1;
        if (v < lowest) lowest = v;
    }
    return lowest;
}

uint16_t NPCRole_Mode_ID_Portal::nrb_HighestLevel() const {
    uint16_t highest = 0;
    for (const uint8_t* row : rows_) {
        if (row == nullptr) continue;
        const FieldLvCondition* c = g_FieldLvConditionDataBox.flcdb_Find(
            RoleText(row + InstanceDungeonRow::kMapName, 12).c_str(), row[InstanceDungeonRow::kLevel]);
        const uint16_t v = c ? c->maxLevel : kMaxLevel;
        if (v > highest) highest = v;
    }
    return highest;
}

void NPCRole_Mode_ID_Portal::nrb_Role(OrvelObject& player, const NPCEntry& entry, uint16_t npcHandle) {
    FUNCTION_TRACE("NPCRole_Mode_ID_Portal::nrb_Role");
    MobPlayerState* s = State(player);
    player::ObjectOps& ops = player::ObjectOps::Of(player);
    // waitLevelSelect holds back a second request while an earlier one is still waiting for the
    // player's choice of level.
    if (s == nullptr || s->waitLevelSelect || ops.sp_IsTrading(player) || !mob::ObjectOps::Of(player).sma_IsEmpty(player))
        return;
    if (count_ == 0 || !nrb_KeyIsArgument(destinations_[0], entry)) return;
    const uint16_t lowest = nrb_LowestLevel(), highest = nrb_HighestLevel();
    const uint8_t level = ops.so_GetLevel(player);
    int32_t code = 1, owner = -1, kind = 0;
    int chosen = -1;
    if (level < lowest || level > highest) {
        code = 2;
    } else {
        // Kinds are tried from 0 to 2 and the first open one wins. A 2 is skipped and codes 4 to 6
        // are remembered, the later replacing the earlier: 4, 2, 6 reports 6, while 4 then 0
        // chooses kind 1. Another result ends the request without a notice.
        for (int k = 0; k < 3; ++k) {
            if (rows_[k] == nullptr) continue;
            // Fresh variables for each try keep the values of a refused kind out of the packet.
            int32_t o = -1, g = 0;
            const int32_t check = ZoneFields().fc_InstanceLinkCheck(&player, rows_[k], &o, &g);
            if (check == 0) {
                code = 0, chosen = k, owner = o, kind = g;
                break;
            }
            if (check == 2) continue;
            if (check >= 4 && check <= 6) {
                code = check;
                continue;
            }
            return;
        }
    }
    chosen_ = chosen;
    // The test on chosen is needed in addition to the notice, because -1 must not reach rows_ as
    // an index.
    if (!Notice(player, code, lowest, highest) || chosen < 0) return;
    // 41/8: the world manager lets the player choose the dungeon's level.
    const uint8_t* row = rows_[chosen];
    PacketBuilder<64> out;
    char* p = out.pp_SetProtocol(41, 8);
    // After the two command bytes come this server's zone, the dungeon's zone, the character
    // number at 4, owner at 8, kind at 12, NPC handle at 16 and the 20-byte key at 18, which makes
    // 38 bytes.
    p[2] = char(TheZoneServer().zs_MyServerInfo().zone);
    p[3] = char(row[InstanceDungeonRow::kZone]);
    const uint32_t charNo = ops.sp_GetCharNo(player);
    std::memcpy(p + 4, &charNo, 4);
    std::memcpy(p + 8, &owner, 4);
    std::memcpy(p + 12, &kind, 4);
    std::memcpy(p + 16, &npcHandle, 2);
    std::memcpy(p + 18, row + InstanceDungeonRow::kKey, 20);
    if (!out.pp_SetPacketLen(38)) {
        g_Assert.ac_AssertFail("NPCRole_Mode_ID_Portal::nrb_Role : Packet Too Long", 38);
        return;
    }
    WorldManagerLinks().sls_SendPacket(out);
    // Set only once the request has been passed on, so a packet that couldn't be built doesn't
    // leave the player locked out of the gate.
    s->waitLevelSelect = true;
}
