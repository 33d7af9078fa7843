/*
 * Takes in the records that make up a character at login, from the world manager and the game
 * database, and keeps them with the player logging in. A typical handler checks the fixed part of
 * the packet, then the length its count calls for, then finds the player through RecordPlayer, and
 * only then stores the data and passes it to the client. PlayerState holds the plain values, while
 * quests, states, skills and items go to their own services. CharacterDataPackets_Register ties
 * the handlers to the protocol tables, so it must run before packets are dispatched.
 */
#include "itemfeature/ItemFeatureService.h"
#include "player/CharacterDataPacketHandlers.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/LogText.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "house/CardService.h"
#include "item/ItemService.h"
#include "platform/Clock.h"
#include "player/CharClass.h"
#include "player/CharacterDataRecords.h"
#include "player/MobileClass.h"
#include "player/PlayerService.h"
#include "player/PlayerState.h"
#include "social/SocialService.h"
#include "script/ScriptService.h"
#include "server/LinkHandshake.h"
#include "server/PacketReader.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"
#include "world/ZoneFields.h"

using Player = OrvelObjectClass::OrvelPlayer;
using LinkHandlers::AppendReply;

namespace {

// A record that does not fit the login it names cuts the player with this.
constexpr int kDisconnectRegistNumber = 1673;
// The highest level let in: 150 passes the check in so_charbasedata, 151 is cut.
constexpr uint8_t kMaxLevel = 150;
// Size of the record head. The bytes from Bytes(packet) + kHead on are what several handlers hand
// to a store or send to the client.
constexpr int kHead = int(sizeof(layout::CharRecordHead));

// What goes to the client while the records are stored.
constexpr ProtocolCommand kBaseToClient{DEPT_CHAR, 56};
constexpr ProtocolCommand kShapeToClient{DEPT_CHAR, 57};
constexpr ProtocolCommand kQuestDoingToClient{DEPT_CHAR, 58};
constexpr ProtocolCommand kQuestDoneToClient{DEPT_CHAR, 59};
constexpr ProtocolCommand kSkillsToClient{DEPT_CHAR, 61};
constexpr ProtocolCommand kPassivesToClient{DEPT_CHAR, 62};
constexpr ProtocolCommand kItemsToClient{DEPT_CHAR, 71};
constexpr ProtocolCommand kGameToClient{DEPT_CHAR, 72};
constexpr ProtocolCommand kChargedBuffsToClient{DEPT_CHAR, 74};
constexpr ProtocolCommand kQuestReadToClient{DEPT_CHAR, 206};
constexpr ProtocolCommand kQuestRepeatToClient{DEPT_CHAR, 215};
constexpr ProtocolCommand kAccountStorageToClient{15, 8};

// Entry sizes of the counted records.
constexpr int kQuestRecord = 32;
constexpr int kQuestDoneRecord = 10;
constexpr int kAbstateSaveEntry = 36;
// A skill arrives in 16 bytes and leaves for the client in 12, so a length must be worked out with
// the size of its own direction.
constexpr int kSkillRecord = 16;
constexpr int kSkillToClient = 12;
constexpr int kChargedBuffRecord = 14;
constexpr int kCoolTimeRecord = 10;
// A stored-state list is not longer than this.
constexpr int kMaxAbstates = 792;
// The login skill list: entries a part, and the part's head.
constexpr int kSkillsPerPart = 500;
// Command 2, free empower points 1, flags 1, total 2, character number 4 and entry count 2 make
// 12. A full part is then 12 + 500 * 12 = 6012 bytes.
constexpr int kSkillPartHead = 12;
// Item records: a length byte, then at least the 16-bit cell location.
constexpr int kItemRecordMinimum = 3;
// Limits the item bytes of a part; the 5 bytes of its head come on top.
constexpr int kItemPartBytes = 8000;
// The records of a storage answer may take this much for each unit of its size byte: a size byte
// of 10 allows 360 bytes.
constexpr int kStorageBytesPerUnit = 36;

// Box types by the first set bit of the item record's selector.
constexpr uint8_t kBoxInventory = 9, kBoxEquipment = 8, kBoxMiniHouse = 12, kBoxActionItems = 15;
// No selector bit leads here; the storage answer of the game database uses it directly.
constexpr uint8_t kBoxAccountStorage = 6;

// Joins the two texts in a fixed buffer. snprintf cuts a longer text at 255 characters and still
// ends it with a null.
void LogFail(const char* name, const char* what, int value) {
    char text[256];
    snprintf(text, sizeof text, "%s%s", name, what);
    g_Assert.ac_AssertFail(text, value);
}

// The common check: the player at the record's zone handle, holding the
// record's character number and not gone. Anything else is logged and the
// record dropped; whoever holds the handle now is left alone, since a stale
// record must not cut a player who logged in since.
Player* RecordPlayer(const char* name, const layout::CharRecordHead& head, PlayerState** state) {
    WorldService& world = WorldService::Get();
    Player* p = world.som_GetPlayer(head.zoneHandle);
    // s is null both when no player holds the handle and when the player has no state, so one test
    // below covers the two.
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    // A record carrying kNoRegistNumber is refused before the comparison, since it would otherwise
    // match a player whose state holds that same value. so_IsGone comes last because it needs a
    // player that exists.
    if (s == nullptr || head.nCharRegNo == PlayerState::kNoRegistNumber || s->nCharRegNo != head.nCharRegNo ||
        world.so_IsGone(*p)) {
        LogFail(name, " : Invalid player", 0);
        return nullptr;
    }
    *state = s;
    // The state is handed out only together with a non-null player, so callers need to test just
    // the returned pointer.
    return p;
}

// A fixed record, or null when n does not cover it.
template <class T>
const T* Record(const char* name, NETCOMMAND* packet, int n) {
    FUNCTION_TRACE(name);
    return PacketLayout<T>(name, packet, n);
}

// n covers the fixed part and count entries of size each.
bool Counted(const char* name, int n, int fixed, int count, int size) {
    // count is read from the packet, so Record must have accepted the fixed part first. Three
    // quests of 32 bytes, for example, need 96 bytes beyond it.
    return PacketHasLength(name, n, fixed + count * size);
}

const uint8_t* Bytes(NETCOMMAND* packet) { return reinterpret_cast<const uint8_t*>(packet); }

// Sends the command word and len bytes of body.
bool Forward(Player& p, ProtocolCommand word, const uint8_t* body, int len, const char* builder) {
    PacketBuilder<> out;
    out.pp_SetProtocol(word);
    // The negative test cannot be dropped: as an unsigned value, -1 plus 2 wraps to 1 and would
    // pass the capacity test, and the copy below would then get a huge size.
    if (len < 0 || uint32_t(len) + 2 > out.pp_Capacity()) {
        LogFail(builder, " : Packet Too Long", len + 2);
        return false;
    }
    // The body starts behind the 2-byte command word, which is why 2 is added to the length here
    // and in the reply.
    memcpy(out.pp_Data() + 2, body, size_t(len));
    return AppendReply(p, out, len + 2, builder);
}

// count item records each of a length byte and that many bytes: their
// extent within the n bytes; -1 when they run past the end.
int ItemRecordsExtent(const uint8_t* records, int n, int count) {
    // Walks from length byte to length byte. With length bytes 4 and 2 the records take 5 and 3
    // bytes, so the extent is 8; a count of 0 gives 0.
    int at = 0;
    for (int i = 0; i < count; ++i) {
        // The length byte itself must lie within n before it is read.
        if (at >= n) return -1;
        const int len = 1 + records[at];
        // Refuses a length byte below 2, which could not hold the cell location, and a record that
        // would run past n.
        if (len < kItemRecordMinimum || at + len > n) return -1;
        at += len;
    }
    // Bytes behind the last counted record are not part of the extent, so callers neither load nor
    // send them.
    return at;
}

// --- the player's own stores ---

void so_charbasedata(Player& p, PlayerState& s, const layout::CharBaseRecord& base) {
    // The steps run in order and stop at the first that fails, with the earlier ones left done: on
    // an unknown map the base and the position are kept, but the client gets no base record.
    const char* name = "OrvelObjectClass::OrvelPlayer::so_charbasedata";
    // RecordPlayer has compared the number in the record's head; this is the second copy, inside
    // the base record itself.
    if (s.nCharRegNo != base.nCharRegNo) {
        // Saved under this number the character would overwrite another:
        // refused, where the record alone was logged and used before.
        const std::string mine = LogEscapeField(s.charID, sizeof s.charID);
        // The IDs are fixed-size fields, so their sizes go along to bound the read.
        const std::string theirs = LogEscapeField(base.charID, sizeof base.charID);
        Logs::RegistNumberLog() << mine.c_str() << "/" << std::to_string(s.nCharRegNo).c_str() << "\t"
                                << theirs.c_str() << "/" << std::to_string(base.nCharRegNo).c_str() << TextLog::endl;
        p.so_Disconnect(kDisconnectRegistNumber, 0, 0);
        return;
    }
    s.base = base;
    s.baseStored = true;
    s.watch.PointsChanged();
    // The character registers here: the item-action cool times of whoever
    // held the object before go, the world manager's (4/208) come after.
    itemfeature::ObjectOps::Of(p).sp_ItemActionRegister(p);
    if (base.level > kMaxLevel) {
        p.so_Disconnect(kDisconnectRegistNumber, 0, 0);
        return;
    }
    LocationRecord* at = p.so_GetLocation();
    at->x = int32_t(base.x);
    at->y = int32_t(base.y);

    Name3 mapName;
    memcpy(mapName.fn_Bytes, base.mapName, sizeof base.mapName);
    const FieldMap* map = ZoneFields().fc_FindFieldMap(mapName);
    if (map == nullptr) {
        LogFail(name, " : Map not fount", 0);
        return;
    }
    // Only the copy for the client gets the name held by the map that was found; s.base keeps the
    // name as received.
    layout::CharBaseRecord shown = base;
    memcpy(shown.mapName, map->fm_Name.fn_Bytes, sizeof shown.mapName);
    Forward(p, kBaseToClient, reinterpret_cast<const uint8_t*>(&shown), int(sizeof shown), name);
}

// The login skill list in parts, once every announced skill is stored. The
// hidden skills are left out and the total each part carries is lowered for
// each met so far.
void SendSkills(Player& p, PlayerState& s, uint16_t total) {
    // Runs after each skill record but sends nothing until the stored count equals the announced
    // total. With a total of 30 arriving as 20 and 10, the first call returns at the count test
    // and the second sends the whole list.
    const char* name = "OrvelObjectClass::OrvelPlayer::so_charskilldata";
    combat::ObjectOps& skills = combat::ObjectOps::Of(p);
    const int stored = skills.csl_Count(p);
    if (stored != total) return;
    // Points the class grants minus points already spent on skills. Overspending is logged and
    // shown as 0 instead of cutting the player.
    int free = smo_GetCharClass(p).cc_EmpowerPoints(p) - skills.csl_EmpowerSummary(p);
    if (free < 0) {
        LogFail(name, " : Too many empow", 0);
        free = 0;
    }
    // Bit 0 marks the first part, bit 1 the last, and the bits above count the parts in steps of
    // 4. Three parts carry 1, 4 and 10; a single part carries 3.
    uint8_t flags = 1;
    int index = 0;
    int shown = stored;
    // The body runs at least once, so a character without skills still gets one part, marked both
    // first and last, and the client learns that the list is complete.
    do {
        PacketBuilder<> out;
        out.pp_SetProtocol(kSkillsToClient);
        uint8_t* o = reinterpret_cast<uint8_t*>(out.pp_Data());
        memset(o + 2, 0, kSkillPartHead - 2);  // a filler that writes nothing leaves a part of none
        // The filler starts at offset 6, where the character number goes, which puts its entry
        // count at offset 10 and the entries at 12. It returns the index to go on from and lowers
        // shown for hidden skills.
        const int next = skills.csl_FillClientBuffer(p, o + kSkillPartHead - 6, index, &shown);
        uint16_t written = 0;
        memcpy(&written, o + kSkillPartHead - 2, 2);
        // Each pass must move the index forward without passing the stored count, or the loop
        // might not end. More than 500 entries in a part is refused before the length is built
        // from it.
        if (stored > 0 && (next <= index || next > stored || written > kSkillsPerPart)) return;
        index = stored > 0 ? next : 0;
        if (index >= stored) flags |= 2;
        // The field is one byte, so more than 255 free points are shown as 255.
        o[2] = uint8_t(free > 255 ? 255 : free);
        o[3] = flags;
        // Has to follow the fill, which may just have lowered shown: with 30 stored and 2 hidden
        // ones met so far, this part carries 28.
        const uint16_t sentTotal = uint16_t(shown < 0 ? 0 : shown);
        memcpy(o + 4, &sentTotal, 2);
        memcpy(o + 6, &s.nCharRegNo, 4);
        // One part that cannot be queued ends the list, so no later part goes out behind a gap.
        if (!AppendReply(p, out, kSkillPartHead + written * kSkillToClient, name)) return;
        // Clears the first-part bit and moves the part number up by one.
        flags = uint8_t((flags & ~1u) + 4);
    } while (index < stored);
}

} // namespace

void CharacterDataPackets::wms_NC_CHAR_ZONE_BASE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_BASE_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_BASE_CMD>(name, packet, n);
    if (in == nullptr) return;
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, in->head, &s);
    if (p == nullptr) return;
    so_charbasedata(*p, *s, in->base);
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_SHAPE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_SHAPE_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_SHAPE_CMD>(name, packet, n);
    if (in == nullptr) return;
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, in->head, &s);
    if (p == nullptr) return;
    s->shape = in->shape;
    s->shapeStored = true;
    // The whole shape is kept in the state, while the client gets the 4 bytes at its start.
    Forward(*p, kShapeToClient, reinterpret_cast<const uint8_t*>(&in->shape), 4,
            "OrvelObjectClass::OrvelPlayer::so_charsharpdata");
}

namespace {

using QuestStore = void (script::ObjectOps::*)(OrvelObjectClass::OrvelObject&, const uint8_t*, int);

// The quest records go to the player's quest container, then to the client
// as received: the record from its own character number on.
template <class T>
void QuestRecords(const char* name, NETCOMMAND* packet, int n, int entry, QuestStore store, ProtocolCommand word,
                  const char* builder) {
    // Shared by the four quest records. T supplies the head and the count, entry the size of one
    // quest, and store the container method that takes them.
    const auto* in = Record<T>(name, packet, n);
    if (in == nullptr || !Counted(name, n, int(sizeof *in), in->count, entry)) return;
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, in->head, &s);
    if (p == nullptr) return;
    // Everything behind the head: the rest of the fixed part plus the entries. The store and the
    // client get this same stretch of bytes.
    const int len = int(sizeof *in) - kHead + in->count * entry;
    (script::ObjectOps::Of(*p).*store)(*p, Bytes(packet) + kHead, len);
    Forward(*p, word, Bytes(packet) + kHead, len, builder);
}

} // namespace

void CharacterDataPackets::wms_NC_CHAR_ZONE_QUEST_DOING_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    // Entries of 32 bytes, the same size as in the repeat record, but kept by a different store
    // and sent under a different command.
    QuestRecords<layout::NC_CHAR_ZONE_QUEST_DOING_CMD>(
        "WorldManagerSession::wms_NC_CHAR_ZONE_QUEST_DOING_CMD", packet, n, kQuestRecord,
        &script::ObjectOps::CQuest_StoreDoing, kQuestDoingToClient, "OrvelObjectClass::OrvelPlayer::so_StoreQuestDoing");
}

void CharacterDataPackets::wms_NC_CHAR_ZONE__DONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    QuestRecords<layout::NC_CHAR_ZONE__DONE_CMD>(
        "WorldManagerSession::wms_NC_CHAR_ZONE__DONE_CMD", packet, n, kQuestDoneRecord,
        &script::ObjectOps::CQuest_StoreDone, kQuestDoneToClient, "OrvelObjectClass::OrvelPlayer::so_StoreQuestDone");
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_QUEST_READ_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    // Each entry is a bare 2-byte value, so 10 of them add 20 bytes.
    QuestRecords<layout::NC_CHAR_ZONE_QUEST_READ_CMD>(
        "WorldManagerSession::wms_NC_CHAR_ZONE_QUEST_READ_CMD", packet, n, 2, &script::ObjectOps::CQuest_StoreRead,
        kQuestReadToClient, "OrvelObjectClass::OrvelPlayer::so_StoreQuestRead");
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_QUEST_REPEAT_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    QuestRecords<layout::NC_CHAR_ZONE_QUEST_REPEAT_CMD>(
        "WorldManagerSession::wms_NC_CHAR_ZONE_QUEST_REPEAT_CMD", packet, n, kQuestRecord,
        &script::ObjectOps::CQuest_StoreRepeat, kQuestRepeatToClient,
        "OrvelObjectClass::OrvelPlayer::so_StoreQuestRepeat");
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_ABSTATE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_ABSTATE_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_ABSTATE_CMD>(name, packet, n);
    if (in == nullptr) return;
    // The limit itself is refused too: 791 entries is the longest list taken.
    if (in->count >= kMaxAbstates) {
        // Checked before the length: so long a record is refused whole.
        LogFail("OrvelObjectClass::OrvelPlayer::so_CharAbstateData", " : Too many ABState", in->count);
        return;
    }
    if (!Counted(name, n, int(sizeof *in), in->count, kAbstateSaveEntry)) return;
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, in->head, &s);
    if (p == nullptr) return;
    abstate::ObjectOps& states = abstate::ObjectOps::Of(*p);
    // The record counts as the complete list, so the states held so far go first. Nothing is sent
    // to the client from here.
    states.asl_EraseAll(*p);
    states.asl_Store(*p, Bytes(packet) + kHead, int(sizeof *in) - kHead + in->count * kAbstateSaveEntry);
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_SKILL_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_SKILL_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_SKILL_CMD>(name, packet, n);
    if (in == nullptr || !Counted(name, n, int(sizeof *in), in->count, kSkillRecord)) return;
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, in->head, &s);
    if (p == nullptr) return;
    // Unlike states and passives, the skills are not erased first, because the announced total may
    // be spread over several records.
    combat::ObjectOps::Of(*p).csl_Store(*p, Bytes(packet) + kHead,
                                        int(sizeof *in) - kHead + in->count * kSkillRecord);
    SendSkills(*p, *s, in->total);
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_PASSIVE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_PASSIVE_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_PASSIVE_CMD>(name, packet, n);
    if (in == nullptr || !Counted(name, n, int(sizeof *in), in->count, 2)) return;
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, in->head, &s);
    if (p == nullptr) return;
    // The ids are copied out since the packet bytes need not be aligned for uint16_t, while the
    // store takes a uint16_t pointer.
    std::vector<uint16_t> ids(in->count);
    // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
    // 0 bytes.
    if (in->count != 0) memcpy(ids.data(), Bytes(packet) + sizeof *in, size_t(in->count) * 2);
    combat::ObjectOps& passives = combat::ObjectOps::Of(*p);
    // The record replaces the whole passive list, so an empty record leaves the player with none.
    passives.psl_Clear(*p);
    passives.psl_Store(*p, ids.data(), in->count);
    // The 2 extra bytes are the count, which sits between the head and the ids.
    Forward(*p, kPassivesToClient, Bytes(packet) + kHead, 2 + in->count * 2,
            "OrvelObjectClass::OrvelPlayer::so_charpassivedata");
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_GUILD_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_GUILD_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_GUILD_CMD>(name, packet, n);
    if (in == nullptr) return;
    PlayerState* s = nullptr;
    // Only the state is needed, as the number is kept without any message to the client.
    if (RecordPlayer(name, in->head, &s) != nullptr) s->guildNo = in->guildNo;
}

void CharacterDataPackets::wms_NC_CHAR_GUILD_ACADEMY_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_GUILD_ACADEMY_ZONE_CMD";
    const auto* in = Record<layout::NC_CHAR_GUILD_ACADEMY_ZONE_CMD>(name, packet, n);
    if (in == nullptr) return;
    PlayerState* s = nullptr;
    if (RecordPlayer(name, in->head, &s) != nullptr) s->academyNo = in->academyNo;
}

namespace {

// 4/71 from the player's loaded box: parts of whole entries, at most
// kItemPartBytes of them (the action-item bag in one part), the first with
// flag bit 0. False while the player keeps no boxes of its own.
bool SendLoadedBox(Player& p, uint8_t box, const char* store) {
    // Each pass fills one part, and the filler moves sent forward so the next pass goes on behind
    // it. A box that fills two parts takes a third pass, which finds nothing and ends the loop
    // without sending.
    item::ObjectOps& items = item::ObjectOps::Of(p);
    int sent = 0;
    uint8_t flags = 1;
    for (;;) {
        PacketBuilder<> out;
        out.pp_SetProtocol(kItemsToClient);
        uint8_t* o = reinterpret_cast<uint8_t*>(out.pp_Data());
        // The 5 bytes are the command word, the item count, the box and the flag; the items start
        // behind them.
        const int room = std::min(int(out.pp_Capacity()) - 5, kItemPartBytes);
        const int written = items.ci_FillBufferInventoryTotal(p, box, &o[2], o + 5, room, &sent,
                                                              box == kBoxActionItems ? 0 : kItemPartBytes);
        // Tested ahead of the other failures because only this answer makes the caller send the
        // record's own items instead.
        if (written == item::ObjectOps::kNoBoxes) return false;
        if (written < 0) {
            LogFail(store, " : Invalid ItemID found", sent);
            // True although nothing more is sent: the player does have boxes, so the caller must
            // not fall back to the raw records.
            return true;
        }
        // An empty part is dropped only after a first one has gone out. An empty box is still
        // reported, as one part with count 0 and flag 1.
        if (o[2] == 0 && flags == 0) return true;
        o[3] = box;
        o[4] = flags;
        if (!AppendReply(p, out, 5 + written, store)) return true;
        if (o[2] == 0) return true;
        flags = 0;
    }
}

} // namespace

void CharacterDataPackets::wms_NC_CHAR_ZONE_ITEM_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_ITEM_CMD";
    const char* store = "OrvelObjectClass::OrvelPlayer::so_StoreInventoryFromServer";
    const auto* in = Record<layout::NC_CHAR_ZONE_ITEM_CMD>(name, packet, n);
    // A quick lower bound: count records of at least 3 bytes must fit. The walk below then checks
    // the real lengths.
    if (in == nullptr || !Counted(name, n, int(sizeof *in), in->count, kItemRecordMinimum)) return;
    const uint8_t* records = Bytes(packet) + sizeof *in;
    // Done before the player is looked up or changed, so a record with broken lengths loads
    // nothing.
    const int extent = ItemRecordsExtent(records, n - int(sizeof *in), in->count);
    if (extent < 0) {
        LogFail(name, " : Short packet", n);
        return;
    }
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, in->head, &s);
    if (p == nullptr) return;
    const uint8_t sel = in->boxSelector;
    // The lowest set bit of the four wins: 0x0C has both 0x04 and 0x08 set and selects the
    // inventory.
    const uint8_t box = sel & 0x04 ? kBoxInventory
                        : sel & 0x08 ? kBoxEquipment
                        : sel & 0x10 ? kBoxMiniHouse
                        : sel & 0x20 ? kBoxActionItems
                                     : 0;
    // A selector with none of the four bits set is ignored without a log line.
    if (box == 0) return;
    const int loaded = item::ObjectOps::Of(*p).ib_Initializetotal(*p, box, records, extent, in->count);
    // The box is loaded either way; bit 7 of the flag only decides whether the client is shown it
    // now.
    if ((in->sendFlag & 0x80) == 0) return;
    if (box == kBoxActionItems && loaded != in->count) LogFail(store, " : ItemNumber not match", loaded - in->count);
    // True means the loaded box has been dealt with, even if sending stopped early, so the raw
    // records must not follow.
    if (SendLoadedBox(*p, box, store)) return;
    // Without boxes of the player's own, the box as loaded is the record's items: they go out in parts of
    // whole records, each part at most kItemPartBytes.
    int at = 0, sent = 0;
    uint8_t flags = 1;
    do {
        int partBytes = 0, partItems = 0;
        // Adds whole records until the next would pass the limit. With 100 records of 101 bytes,
        // 79 make 7979 bytes and an 80th would make 8080, so the parts hold 79 and 21.
        while (sent + partItems < in->count) {
            const int len = 1 + records[at + partBytes];
            // The action-item bag has no such limit and stays in one part, which leaves the
            // capacity test below to bound it.
            if (partBytes + len > kItemPartBytes && box != kBoxActionItems) break;
            partBytes += len;
            ++partItems;
        }
        if (partItems == 0 && sent < in->count) return;  // one record longer than a part: never sent whole
        PacketBuilder<> out;
        out.pp_SetProtocol(kItemsToClient);
        uint8_t* o = reinterpret_cast<uint8_t*>(out.pp_Data());
        // Must come before the copy, since an action-item part can be longer than kItemPartBytes.
        if (5 + partBytes > int(out.pp_Capacity())) {
            LogFail(store, " : Packet Too Long", 5 + partBytes);
            return;
        }
        o[2] = uint8_t(partItems);
        o[3] = box;
        o[4] = flags;
        memcpy(o + 5, records + at, size_t(partBytes));
        if (!AppendReply(*p, out, 5 + partBytes, store)) return;
        // at counts bytes and sent counts items; both have to move by the same part, or the next
        // length byte would be read in the middle of a record.
        at += partBytes;
        sent += partItems;
        flags = 0;
    } while (sent < in->count);
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_CHESTINFO_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHESTINFO_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_CHESTINFO_CMD>(name, packet, n);
    if (in == nullptr || !Counted(name, n, int(sizeof *in), in->count, 2)) return;
    PlayerState* s = nullptr;
    if (RecordPlayer(name, in->head, &s) == nullptr) return;
    // The record lists all chests that count, so bits from an earlier record are cleared first.
    memset(s->chests, 0, sizeof s->chests);
    for (int i = 0; i < in->count; ++i) {
        const uint16_t location = PacketField<uint16_t>(packet, int(sizeof *in) + 2 * i);
        // A location outside the bit range is logged and skipped, and the rest of the list is
        // still taken.
        if (location >= PlayerState::kChestBits) {
            LogFail("OrvelObjectClass::OrvelPlayer::so_ply_Getchestinform", " : Too large location", location);
            continue;
        }
        // One bit for each location: 19 sets bit 3 of byte 2. Setting bits with OR makes a
        // location listed twice harmless.
        s->chests[location / 8] = uint8_t(s->chests[location / 8] | 1u << (location % 8));
    }
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_GAME_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_GAME_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_GAME_CMD>(name, packet, n);
    if (in == nullptr) return;
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, in->head, &s);
    if (p == nullptr) return;
    s->operatorChat = in->operatorChat;
    s->partyNo = in->partyNo;
    s->raidNo = in->raidNo;
    s->gameStored = true;
    // The client gets the party and raid numbers only; operatorChat stays in the server's state.
    const uint16_t numbers[2] = {s->partyNo, s->raidNo};
    Forward(*p, kGameToClient, reinterpret_cast<const uint8_t*>(numbers), 4,
            "OrvelObjectClass::OrvelPlayer::so_Storegamedata");
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_CHARGEDBUFF_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHARGEDBUFF_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_CHARGEDBUFF_CMD>(name, packet, n);
    if (in == nullptr || !Counted(name, n, int(sizeof *in), in->count, kChargedBuffRecord)) return;
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, in->head, &s);
    if (p == nullptr) return;
    itemfeature::ObjectOps::Of(*p).so_CharChargedBuffData(*p, Bytes(packet) + int(sizeof *in), in->count);
    Forward(*p, kChargedBuffsToClient, Bytes(packet) + kHead, 2 + in->count * kChargedBuffRecord,
            "OrvelObjectClass::OrvelPlayer::so_CharChargedBuffData");
    // Comes after the store, so the player's values are worked out with the charged buffs already
    // in place.
    player::ObjectOps::Of(*p).so_allparametercalculate(*p);
}

void CharacterDataPackets::wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD";
    const auto* in = Record<layout::NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD>(name, packet, n);
    if (in == nullptr) return;
    PlayerState* s = nullptr;
    if (RecordPlayer(name, in->head, &s) == nullptr) return;
    // Server ticks are tenths of a second; the end is kept within the tick range.
    const uint64_t now = ServerTick::Now();
    // The sums are made in 64 bits and cut to UINT32_MAX at the end, so a very long block cannot
    // wrap round to an early tick.
    const auto tick = [](uint64_t t) { return uint32_t(t > UINT32_MAX ? UINT32_MAX : t); };
    // Signed and 64 bits wide, so it compares with durationOrEnd without wrapping.
    const int64_t wall = int64_t(platform::NowSeconds());
    // With a delay, durationOrEnd is a length in seconds. At tick 1000, a delay of 5 and a
    // duration of 60 give a start of 1050 and an end of 1650.
    if (in->delaySeconds != 0) {
        const uint64_t start = now + 10ull * in->delaySeconds;
        s->chatBlockStart = tick(start);
        s->chatBlockEnd = tick(start + 10ull * in->durationOrEnd);
        s->chatBlocked = true;
    } else if (int64_t(in->durationOrEnd) > wall) {
        // Without a delay, durationOrEnd is a wall-clock second, and only the time left counts: 30
        // seconds ahead of the clock ends the block 300 ticks from now.
        s->chatBlockStart = tick(now);
        s->chatBlockEnd = tick(now + 10ull * uint64_t(int64_t(in->durationOrEnd) - wall));
        s->chatBlocked = true;
    } else {
        // The end has already passed, so start and end fall on the same tick.
        s->chatBlockStart = s->chatBlockEnd = tick(now);
    }
}

void CharacterDataPackets::wms_NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD";
    const auto* in = Record<layout::NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD>(name, packet, n);
    if (in == nullptr || !Counted(name, n, int(sizeof *in), in->count, kCoolTimeRecord)) return;
    PlayerState* s = nullptr;
    // These must be handled after the base record, whose handler clears the item-action cool
    // times.
    if (Player* p = RecordPlayer(name, in->head, &s))
        itemfeature::ObjectOps::Of(*p).sp_ItemActionCoolTimesFromWorld(
            *p, reinterpret_cast<const uint8_t*>(in + 1), in->count);
}

// The card collection keeps the records with the collection itself and
// sends them at login complete.
namespace {
using CardLoad = void (CardService::*)(Player&, const uint8_t*, int);
void CardCollectRecords(const char* name, NETCOMMAND* packet, int n, CardLoad load) {
    // Only the fixed part and the player are checked here. The loader gets the whole packet from
    // its command word on, with n to measure the rest.
    const auto* in = Record<layout::CardCollectRecord>(name, packet, n);
    PlayerState* s = nullptr;
    Player* p = in != nullptr ? RecordPlayer(name, in->head, &s) : nullptr;
    if (p != nullptr) (CardService::Get().*load)(*p, reinterpret_cast<const uint8_t*>(packet), n);
}
} // namespace
void CharacterDataPackets::wms_NC_CHAR_ZONE_CARDCOLLECT_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    CardCollectRecords("WorldManagerSession::wms_NC_CHAR_ZONE_CARDCOLLECT_CMD", packet, n,
                       &CardService::so_ply_CardCollect);
}
void CharacterDataPackets::wms_NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    CardCollectRecords("WorldManagerSession::wms_NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD", packet, n,
                       &CardService::so_ply_CardCollectBookMark);
}
void CharacterDataPackets::wms_NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    CardCollectRecords("WorldManagerSession::wms_NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD", packet, n,
                       &CardService::so_ply_CardCollectReward);
}

void CharacterDataPackets::wms_NC_CHAR_TUTORIAL_INFO_ZONE_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_TUTORIAL_INFO_ZONE_CMD";
    const auto* in = Record<layout::NC_CHAR_TUTORIAL_INFO_ZONE_CMD>(name, packet, n);
    if (in == nullptr) return;
    // Tested ahead of RecordPlayer so that an empty handle gets its own log text; the common check
    // still runs afterwards.
    if (WorldService::Get().som_GetPlayer(in->head.zoneHandle) == nullptr) {
        g_Assert.ac_AssertFail("WorldManagerSession::wms_NC_CHAR_TUTORIAL_INFO_ZONE_CMD - OrvelObject Null", 0);
        return;
    }
    // Another character's state would send this one to the tutorial map.
    PlayerState* s = nullptr;
    if (RecordPlayer(name, in->head, &s) == nullptr) return;
    s->tutorialState = in->tutorialState;
    s->tutorialStep = in->tutorialStep;
}

void CharacterDataPackets::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD(WorldManagerSession&, NETCOMMAND* packet, int n) {
    const char* name = "WorldManagerSession::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD";
    const auto* in = Record<layout::NC_CHAR_ZONE_CHAT_COLOR_CMD>(name, packet, n);
    if (in == nullptr) return;
    WorldService& world = WorldService::Get();
    Player* p = world.som_GetPlayer(in->head.zoneHandle);
    // The same conditions as in RecordPlayer, but taken one by one so that each failure is logged
    // with its own text.
    PlayerState* s = p != nullptr ? PlayerState::Of(*p) : nullptr;
    if (s == nullptr) {
        LogFail(name, " : Invalid player", 0);
        return;
    }
    // Logs the number the record carried, which tells a stale record from a missing player.
    if (s->nCharRegNo != in->head.nCharRegNo || in->head.nCharRegNo == PlayerState::kNoRegistNumber) {
        LogFail(name, " : Invalid player CharNo", int(in->head.nCharRegNo));
        return;
    }
    if (world.so_IsGone(*p)) {
        LogFail(name, " : Invalid player Empty", 0);
        return;
    }
    s->chatColor1 = in->color1;
    s->chatColor2 = in->color2;
}

namespace {

#pragma pack(push, 1)
// 45/15: a character's ID changed, or the character gone (flag 1).
struct ChangeCharIDCmd {
    // The record names the character by number and has no zone handle, so its handler cannot go
    // through RecordPlayer.
    uint16_t command;
    uint32_t nCharRegNo;
    uint8_t flag;
    char oldID[20];
    char newID[20];
};
// 13/70: the account storage, from the zone handle on.
struct OpenStorageAck {
    uint16_t command;
    uint16_t zoneHandle;
    uint32_t nCharRegNo;
    // Bounds the item records at kStorageBytesPerUnit bytes a unit and is passed on to the client.
    uint8_t sizeByte;
    uint8_t storageFlag;
    uint64_t money;
    uint8_t count;
};
// 15/8's head (the item records follow).
struct AccountStorageHead {
    uint16_t command;
    uint64_t money;
    // Filled with the constant 16 in every answer.
    uint8_t sixteen;
    uint8_t sizeByte;
    uint8_t storageFlag;
    uint8_t count;
};
#pragma pack(pop)
// 2 + 4 + 1 + 20 + 20 = 47. Without the packing, padding would follow the command word and the
// fields would no longer match the bytes of the packet.
ZONE_PACKET_LAYOUT(ChangeCharIDCmd, 47);
// 2 + 2 + 4 + 1 + 1 + 8 + 1 = 19, with money at offset 10.
ZONE_PACKET_LAYOUT(OpenStorageAck, 19);
// 2 + 8 + 1 + 1 + 1 + 1 = 14, so the item records start at offset 14.
ZONE_PACKET_LAYOUT(AccountStorageHead, 14);

} // namespace

// Hands the number, flag and new ID straight to the social service, so it works for a character
// with no player object in this zone.
void CharacterDataPackets::wms_NC_USER_CONNECTION_ZONE_CHANGE_CHAR_ID_CMD(WorldManagerSession&, NETCOMMAND* packet,
                                                                          int n) {
    // The zone's raid and party records hold the character's ID.
    if (const auto* in = Record<ChangeCharIDCmd>("WorldManagerSession::wms_NC_USER_CONNECTION_ZONE_CHANGE_CHAR_ID_CMD", packet, n))
        SocialService::Get().pm_ChangeCharID(int32_t(in->nCharRegNo), in->flag, in->newID);
}

void CharacterDataPackets::gds_NC_ITEMDB_OPENSTORAGE_ACK(GameDBSession&, NETCOMMAND* packet, int n) {
    const char* name = "GameDBSession::gds_NC_ITEMDB_OPENSTORAGE_ACK";
    const char* store = "OrvelObjectClass::OrvelPlayer::so_accountstoragefill";
    const auto* in = Record<OpenStorageAck>(name, packet, n);
    if (in == nullptr || !Counted(name, n, int(sizeof *in), in->count, kItemRecordMinimum)) return;
    const uint8_t* records = Bytes(packet) + sizeof *in;
    const int extent = ItemRecordsExtent(records, n - int(sizeof *in), in->count);
    // Two limits at once: the records must be well formed within n, and they must fit the size the
    // answer itself declares.
    if (extent < 0 || extent > kStorageBytesPerUnit * in->sizeByte) {
        LogFail(name, " : Short packet", n);
        return;
    }
    // This answer does not begin with a CharRecordHead, so one is filled from its fields to let
    // RecordPlayer make the usual check.
    layout::CharRecordHead head{};
    head.zoneHandle = in->zoneHandle;
    head.nCharRegNo = in->nCharRegNo;
    PlayerState* s = nullptr;
    Player* p = RecordPlayer(name, head, &s);
    if (p == nullptr) return;
    item::ObjectOps& items = item::ObjectOps::Of(*p);
    const int written = items.ib_Initializetotal(*p, kBoxAccountStorage, records, extent, in->count);
    // A differing item count is only logged; the money is still set and the client still gets its
    // answer.
    if (written != in->count) LogFail(store, " : ItemNumber not match", written - in->count);
    items.sp_SetStorageMoney(*p, in->money);
    // Once the storage is open remotely, a further answer leaves both marks as they are. Otherwise
    // flag 0 marks the storage as opened at a keeper.
    if (!s->storageRemoteOpen) {
        if (in->storageFlag == 0) {
            s->storageKeeper = true;
        } else if (in->storageFlag == 1) {
            s->storageRemoteOpen = true;
            LogFail(store, " : AccountStorage Flag Error", 0);
        }
    }
    PacketBuilder<> out;
    auto* o = out.pp_Layout<AccountStorageHead>(kAccountStorageToClient);
    if (o == nullptr) return;
    o->money = in->money;
    o->sixteen = 16;
    o->sizeByte = in->sizeByte;
    o->storageFlag = in->storageFlag;
    o->count = in->count;
    // The client gets the records as received, not the box as loaded. The one-byte size limits
    // them to 36 * 255 = 9180 bytes, so the answer is at most 9194.
    memcpy(out.pp_Data() + sizeof *o, records, size_t(extent));
    AppendReply(*p, out, int(sizeof *o) + extent, store);
}

// Pairs each command with its handler. A command left out here would never reach its handler
// through these tables.
void CharacterDataPackets_Register() {
    using C = CharacterDataPackets;
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_BASE_CMD, &C::wms_NC_CHAR_ZONE_BASE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_SHAPE_CMD, &C::wms_NC_CHAR_ZONE_SHAPE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_QUEST_DOING_CMD, &C::wms_NC_CHAR_ZONE_QUEST_DOING_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE__DONE_CMD, &C::wms_NC_CHAR_ZONE__DONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_QUEST_READ_CMD, &C::wms_NC_CHAR_ZONE_QUEST_READ_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_QUEST_REPEAT_CMD, &C::wms_NC_CHAR_ZONE_QUEST_REPEAT_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_ABSTATE_CMD, &C::wms_NC_CHAR_ZONE_ABSTATE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_SKILL_CMD, &C::wms_NC_CHAR_ZONE_SKILL_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_PASSIVE_CMD, &C::wms_NC_CHAR_ZONE_PASSIVE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_GUILD_CMD, &C::wms_NC_CHAR_ZONE_GUILD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_GUILD_ACADEMY_ZONE_CMD, &C::wms_NC_CHAR_GUILD_ACADEMY_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_ITEM_CMD, &C::wms_NC_CHAR_ZONE_ITEM_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHESTINFO_CMD, &C::wms_NC_CHAR_ZONE_CHESTINFO_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_GAME_CMD, &C::wms_NC_CHAR_ZONE_GAME_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHARGEDBUFF_CMD, &C::wms_NC_CHAR_ZONE_CHARGEDBUFF_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD,
                                     &C::wms_NC_CHAR_GET_CHAT_BLOCK_SPAMMER_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD,
                                     &C::wms_NC_CHAR_ITEMACTIONCOOLTIME_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CARDCOLLECT_CMD, &C::wms_NC_CHAR_ZONE_CARDCOLLECT_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD,
                                     &C::wms_NC_CHAR_ZONE_CARDCOLLECT_BOOKMARK_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD,
                                     &C::wms_NC_CHAR_ZONE_CARDCOLLECT_REWARD_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_TUTORIAL_INFO_ZONE_CMD, &C::wms_NC_CHAR_TUTORIAL_INFO_ZONE_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_CHAR_ZONE_CHAT_COLOR_CMD, &C::wms_NC_CHAR_ZONE_CHAT_COLOR_CMD);
    g_WorldManagerProtocol.pft_Store(proto::NC_USER_CONNECTION_ZONE_CHANGE_CHAR_ID_CMD,
                                     &C::wms_NC_USER_CONNECTION_ZONE_CHANGE_CHAR_ID_CMD);
    // Goes into the other table because this answer comes over the game database link and its
    // handler takes a GameDBSession.
    g_GameDBProtocol.pft_Store(proto::NC_ITEMDB_OPENSTORAGE_ACK, &C::gds_NC_ITEMDB_OPENSTORAGE_ACK);
}
