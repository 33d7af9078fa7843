/*
 * Runs a connected character as a world object. It holds the brief record, the position record,
 * the session and the packet sinks itself, and hands character data, life values, trade, party,
 * items and targets to the ObjectOps of the feature subsystems. so_FirstActionAfterSocketConnect
 * must prepare a pooled object for each new connection; output then gathers in batch_ until
 * so_PacketBufferFlush. so_Disconnect and so_banning end a connection by marking the player and
 * closing the session, and so_UnlinkFromLists does the clean-up when the object leaves its lists.
 */
#include "world/OrvelPlayer.h"

#include "script/ScriptService.h"

#include "abstate/AbstateService.h"

#include <cstring>

#include "combat/CombatService.h"
#include "foundation/LogText.h"
#include "foundation/AssertClass.h"
#include "foundation/DataBoxFields.h"
#include "foundation/ItemDataBox.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "item/ItemService.h"
#include "player/PlayerService.h"
#include "server/ClientSession.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldManagerSession.h"
#include "social/SocialService.h"
#include "world/AxialListIterator.h"
#include "world/FieldMap.h"
#include "world/MapLinkPackets.h"
#include "world/MovePackets.h"
#include "world/ObjectBroadcast.h"
#include "world/ObjectMode.h"
#include "world/ObjectPackets.h"
#include "world/OrvelMover.h"
#include "world/ScanVisitors.h"

namespace OrvelObjectClass {

namespace R = BriefRecord::Char;

ClientSession* OrvelPlayer::s_PlaceholderSession = nullptr;

namespace {
// The text at byte 342 of an item's info row that the equipment count compares.
constexpr size_t kEquipNameOffset = 342;
constexpr size_t kEquipNameWidth = 32;
constexpr int kEquipSlots = 30;
} // namespace

OrvelPlayer::OrvelPlayer() {
    // The base class gets addresses inside position_, so location, facing and mode have one home,
    // next to the animation, mover and seat kept in the same record.
    SetLocationRecord(&position_.location);
    SetFacingByte(&position_.facing);
    SetModeByte(&position_.mode);
    uint8_t* r = brief_.bpb_Record();
    SetFieldStateRecord(&fieldStateRecord_);
    // Only a starting value: so_CopyBriefRecord and so_SendMyBriefInfo write the current handle
    // into the record each time before it is copied or sent.
    BriefRecord::Put16(r, R::kHandle, kNoObject);
    BriefRecord::Put16(r, R::kPolymorph, 0xFFFF);
    BriefRecord::Put16(r, R::kTitleValue, 0xFFFF);
    r[R::kRecordType] = 2;
    BriefRecord::Put16(r, R::kMover, 0xFFFF);
    r[R::kSeat] = 10;
    r[R::kLevel] = 1;
}

// The player's state goes first: it clears the copy of its mark kept here.
OrvelPlayer::~OrvelPlayer() { so_SetFeatureState(ObjectFeature::Player, nullptr); }

void OrvelPlayer::so_ResetToMapCenter(int code) {
    (void)code;
    MoveToMapCenter();
}

void OrvelPlayer::so_UnlinkFromLists() {
    sp_Wake();
    // The features clean up before the base class unlinks, while the player can still be found
    // through its lists.
    social::ObjectOps::Of(*this).sp_LogoutDuringParty(*this);
    script::ObjectOps::Of(*this).sp_KQItemDrop(*this);
    // A dead character's sheltered states leave with it (saved before).
    abstate::ObjectOps::Of(*this).as_ReleaseShelters(*this);
    OrvelMobileObject::so_UnlinkFromLists();
}

void OrvelPlayer::so_CloseByLink() {
    player::ObjectOps& ops = player::ObjectOps::Of(*this);
    ops.sp_tradebreak(*this);
    social::ObjectOps::Of(*this).sp_partylogout(*this);
    ops.sp_CloseStreetBooth(*this);
}

uint32_t OrvelPlayer::so_GetRegistNumber() const { return player::ObjectOps::Of(*this).sp_GetCharNo(*this); }

const Name5& OrvelPlayer::so_GetName() const { return player::ObjectOps::Of(*this).sp_GetCharName(*this); }

void OrvelPlayer::so_CopyBriefRecord(uint8_t* buffer) {
    BriefRecord::Put16(brief_.bpb_Record(), R::kHandle, so_GetHandle());
    std::memcpy(buffer, brief_.bpb_Record(), R::kSize);
}

void OrvelPlayer::so_SendMyBriefInfo(OrvelPlayer* player) {
    if (player == nullptr)
        return;
    // Comparing handles as well as pointers also catches a different object that carries this
    // player's handle. The assertion reports the case and does not end the call.
    if (player == this || player->so_GetHandle() == so_GetHandle())
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_SendMyBriefInfo", 0);
    if (player->so_ply_IsHideExceptMe())
        return;
    // A player off the map sends no brief packet, but so_SendMyMovePacket below is called in
    // either case.
    if (so_GetMode() != kModeOffMap) {
        BriefRecord::Put16(brief_.bpb_Record(), R::kHandle, so_GetHandle());
        player->so_GetPacketSink()->pcb_Append(player, brief_.bpb_Packet());
    }
    so_SendMyMovePacket(player);
}

// Packs value, kind and, for kind 1, the character number into one key. Value 3, kind 1 and
// character number 500 give the high half 0x00030001 and the low half 0x1F4. With another kind the
// low half is 0, so players with equal value and kind share a dimension. A 2 in either argument
// gives dimension 0.
uint64_t OrvelPlayer::so_MakeDimension(uint32_t value, uint32_t kind) const {
    if (value == 2 || kind == 2)
        return 0;
    uint32_t first = kind == 1 ? so_GetRegistNumber() : 0;
    uint32_t second = value << 16 | (kind & 0xFFFF);
    return uint64_t(second) << 32 | first;
}

// --- session and sinks ---

void OrvelPlayer::so_ply_SetClientSession(ClientSession* session) {
    // The batch is told of the session as well, so a change of session has to go through here to
    // keep the two in step.
    session_ = session;
    batch_.pcb_SetSession(session);
}

bool OrvelPlayer::so_PacketBufferFlush() { return batch_.pcb_Flush(session_); }

void OrvelPlayer::so_FirstActionAfterSocketConnect() {
    // The base class resets first, then the player's own state, since the pooled object may still
    // hold what its last user left. Both sinks are set before c_Init runs, so it finds them in
    // place. The map sink starts as the null container, apart from batch_, which takes the
    // ordinary output.
    OrvelMobileObject::so_FirstActionAfterSocketConnect();
    // The player features reset their own per-connection state.
    player::ObjectOps::Of(*this).sp_ResetForConnection(*this);
    so_ListCheck().lcs_Init(g_ScanWalkSerials);
    connectTick_ = ServerTick::Now();
    batch_.pcb_Clear();
    outputSink_ = &batch_;
    mapSink_ = &PacketContainerBase::pcb_Null();
    player::ObjectOps::Of(*this).c_Init(*this);
    smo_SetStateByte(uint8_t(smo_GetStateByte() & ~kOutOfMap));
    connectFrom_ = 0;
    // A pooled object never carries a wait of its previous user.
    sp_SetDungeonLevelSelectWaiting(0);
    link_ = PlayerLinkState{};
}

bool OrvelPlayer::so_IsGone() const {
    // A session object that is not a real one counts the same as none. With a real session the
    // banned mark decides, so a player can be gone while its session is still closing.
    if (session_ == nullptr || !session_->cs_IsRealSession())
        return true;
    return PlayerService::Get().sp_IsBanned(*this);
}

namespace {
// The character's name as the database sent it, escaped for a text log.
std::string LogName(const Name5& name) { return LogEscapeField(name.fn_Bytes, sizeof name.fn_Bytes); }

#pragma pack(push, 1)
// 3/26 to the world manager: the player left this zone, with the reason.
struct DisconnectNotice {
    uint16_t command;
    uint16_t handle;  // always 0xFFFF
    uint32_t unused;  // always 0xFFFFFFFF
    uint32_t nUserRegNo;
    uint16_t nWMSHandle;
    uint16_t reason;
};
#pragma pack(pop)
// The fields add up to 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes, so a changed field needs this number
// changed too.
ZONE_PACKET_LAYOUT(DisconnectNotice, 16);
constexpr ProtocolCommand kDisconnectNotice{DEPT_USER, 26};
} // namespace

// The one disconnect: the code to the failure log (not 1665, the ordinary
// logout), the world manager told unless silent, the line in
// "MoreDisconnectLog", the banned mark and the session set closing. A
// handler's disconnect only marks: the main loop's disconnect step then
// takes the player off its map and frees it, never under its caller.
void OrvelPlayer::so_Disconnect(int code, int value, int silent) {
    (void)value;
    // The manager's walk passes over a sleeping slot, so the player is woken for the coming change
    // to be noticed in the next round.
    sp_Wake();
    if (code != 1665) g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_Disconnect", code);
    // Being silent leaves out only this notice; the log line, the banned mark and the closing
    // session follow regardless.
    if (silent == 0) {
        player::ObjectOps& ops = player::ObjectOps::Of(*this);
        PacketBuilder<32> out;
        // When no layout can be had the notice is skipped, but the rest of the disconnect still
        // runs.
        if (auto* o = out.pp_Layout<DisconnectNotice>(kDisconnectNotice)) {
            o->handle = 0xFFFF;
            o->unused = 0xFFFFFFFFu;
            o->nUserRegNo = ops.sp_GetUserNo(*this);
            o->nWMSHandle = ops.sp_GetWMSHandle(*this);
            // The packet has 16 bits for the reason: 1665 passes unchanged, while -1 would arrive
            // as 65535.
            o->reason = uint16_t(code);
            WorldManagerLinks().sls_SendPacket(out);
        }
    }
    Logs::MoreDisconnectLog << "Char so_Disconnect " << LogName(so_GetName()).c_str() << " " << code
                            << TextLog::endl;
    PlayerService::Get().sp_SetBanned(*this, code);
    if (session_ != nullptr && session_->cs_IsRealSession()) session_->zbs_SetState(ZoneBaseSession::kClosing);
}

void OrvelPlayer::so_Unmark(int kind, bool announce, int reason) {
    sp_Wake();
    // The player features get the first chance; the base class handles only the kinds they answer
    // false for.
    if (!player::ObjectOps::Of(*this).sp_Unmark(*this, kind, announce, reason))
        OrvelMobileObject::so_Unmark(kind, announce, reason);
}

// Without the player features: the banned mark and the closing session,
// without a log line.
void OrvelPlayer::so_banning(int value) {
    // A true answer means the features have dealt with the ban, and the plain marking below is
    // skipped.
    if (player::ObjectOps::Of(*this).sp_Banning(*this, value)) return;
    PlayerService::Get().sp_SetBanned(*this, 0);
    if (session_ != nullptr && session_->cs_IsRealSession()) session_->zbs_SetState(ZoneBaseSession::kClosing);
}

bool OrvelPlayer::so_ply_BanByServerDisconnect() {
    Logs::MoreDisconnectLog << "Char so_ply_BanByServerDisconnect " << LogName(so_GetName()).c_str()
                            << TextLog::endl;
    so_banning(0);
    return true;
}

void OrvelPlayer::so_KeepFromChat(OrvelObject* requester) {
    if (requester)
        requester->so_ply_Notice("Success to silence");
}

void OrvelPlayer::so_ply_Notice(const char* text) { player::ObjectOps::Of(*this).so_ply_Notice(*this, text); }

// --- life values and speeds ---

int32_t OrvelPlayer::so_GetHP() const { return player::ObjectOps::Of(*this).so_GetHP(*this); }
int32_t OrvelPlayer::so_GetSP() const { return player::ObjectOps::Of(*this).so_GetSP(*this); }
uint32_t OrvelPlayer::so_GetMaxHP() { return player::ObjectOps::Of(*this).so_GetMaxHP(*this); }
uint32_t OrvelPlayer::so_GetMaxSP() { return player::ObjectOps::Of(*this).so_GetMaxSP(*this); }
void OrvelPlayer::so_LoseSP(uint32_t amount) { player::ObjectOps::Of(*this).so_LoseSP(*this, amount); }

uint16_t OrvelPlayer::so_GetWalkSpeed() const {
    // A flag of exactly 1 puts the forced speed in place of the features' value. Running has its
    // own flag, so one speed can be forced without the other. A pet reads its owner's speeds
    // through these two methods and so follows a forced speed too.
    if (so_GetForcedWalkFlag() == 1)
        return so_GetForcedWalkSpeed();
    return player::ObjectOps::Of(*this).so_GetWalkSpeed(*this);
}

uint16_t OrvelPlayer::so_GetRunSpeed() const {
    if (so_GetForcedRunFlag() == 1)
        return so_GetForcedRunSpeed();
    return player::ObjectOps::Of(*this).so_GetRunSpeed(*this);
}

// No object is on the same side as null, so callers may pass a target that was not found.
bool OrvelPlayer::so_IsSameSide(OrvelObject* other) { return other != nullptr && other->so_GetSide() == so_GetSide(); }

uint8_t OrvelPlayer::so_GetKingdomQuestSide() const {
    return player::ObjectOps::Of(*this).so_GetKingdomQuestSide(*this);
}

// --- movement, target, items ---

void OrvelPlayer::smo_ply_ReinforceRun(const LocationRecord& target, uint16_t command, int32_t tag) {
    PacketBuilder<64> packet;
    // The mask keeps the low ten bits, so a full command word may be passed: 0x2012 becomes 0x12,
    // command 18 of the department.
    packet.pp_Layout<ActPointAnswer>({DEPT_ACT, command & 0x3FFu})->at = ToPacketPoint(target);
    // A long jump is only logged; the packet goes out whatever the distance.
    if (so_DistanceSquareTo(target.x, target.y) > kReinforceLogSquare)
        Logs::ReinforceMoveLog << "[" << tag << "]" << so_GetLocationX() << "/" << so_GetLocationY() << " => "
                               << target.x << "/" << target.y << TextLog::endl;
    mapSink_->pcb_Append(this, packet);
}

// False with *error = 1 means the inventory is busy, not that the player has none of the item. A
// null argument gives false with nothing written. On success the count covers both stores: 30 in
// one and 5 in the other give 35.
bool OrvelPlayer::so_GetItemLot(const char* indexName, int64_t* count, int32_t* error) {
    if (indexName == nullptr || count == nullptr || error == nullptr)
        return false;
    *count = 0;
    *error = 0;
    item::ObjectOps& items = item::ObjectOps::Of(*this);
    if (items.icl_IsBusy(*this) == 1) {
        *error = 1;
        return false;
    }
    uint16_t id = g_ItemDataBox.idb_IndexFromName(indexName);
    int32_t lot = items.ib_GetItemLot(*this, item::ObjectOps::Inventory, id) +
                  items.ib_GetItemLot(*this, item::ObjectOps::Second, id);
    *count = int64_t(lot);
    return true;
}

// The answer is null in every case; the effect is the inform sent when object is the current
// target. The second target counts only when there is no first one.
OrvelObject* OrvelPlayer::so_GetTargetInfo(OrvelObject* object) {
    combat::ObjectOps& combat = combat::ObjectOps::Of(*this);
    OrvelObject* first = nullptr;
    OrvelObject* second = nullptr;
    combat.to_GetTargets(*this, &first, &second);
    OrvelObject* target = first ? first : second;
    if (target != nullptr && target == object)
        combat.to_SendInform(*this);
    return nullptr;
}

namespace {
// Start (116) and stop (117) share this layout and differ only in the command.
void BroadcastAnimation(OrvelObject& from, uint32_t command, const char* name) {
    PacketBuilder<64> packet;
    ObjectAnimationShown* shown = packet.pp_Layout<ObjectAnimationShown>({DEPT_ACT, command});
    shown->handle = from.so_OwnHandle();
    PacketText(shown->name, name);
    ObjectBroadcast_InView(from, packet, sizeof *shown, false);
}
} // namespace

void OrvelPlayer::so_AnimateStart(const char* name) {
    BroadcastAnimation(*this, 116, name);
    so_SetAnimation(name);
}

void OrvelPlayer::so_AnimateStop() {
    // A stored name may fill all 32 bytes without a terminator; the 33rd byte here ends it.
    char name[33] = {};
    std::memcpy(name, position_.animation, 32);
    // Sent before the stored name is cleared, because the message names the animation that stops.
    BroadcastAnimation(*this, 117, name);
    so_SetAnimation("");
}

void OrvelPlayer::so_SetAnimation(const char* name) {
    if (name == nullptr)
        return;
    // Clearing first removes the tail of a longer earlier name. An empty name therefore erases the
    // animation, while null leaves it as it was.
    std::memset(position_.animation, 0, sizeof position_.animation);
    std::memcpy(position_.animation, name, strnlen(name, sizeof position_.animation));
}

void OrvelPlayer::so_BriefDeleteAround() {
    AxialListBriefDeleteAllOfRange forget;
    // A range of 0 makes the scan use the map's view distance, or the whole map when the player's
    // sight state or the map's top view is 1. With a distance of 1000, an object exactly 1000 away
    // is left out.
    so_AllOfRange_Class1(g_ScanSerial.sc_Next(), so_GetLocation(), 0, nullptr, &forget, false, kNoObject);
}

void OrvelPlayer::so_BriefDeleteMap() {
    AxialListBriefDeleteAllOfRange forget;
    // Distance plays no part here, but the scan still passes over objects in another dimension.
    so_AllInMap1(&forget, false);
}

// --- special maps and logs ---

void OrvelPlayer::so_LogoutLog(const char* reason) {
    uint8_t mode = so_GetMode();
    FieldMap* map = dynamic_cast<FieldMap*>(so_GetFieldMap());
    // The cast also gives null for a map that is not a FieldMap, so such a map is left without a
    // line just like no map at all.
    if (mode == kModeOffMap || mode == kModeDead || map == nullptr)
        return;
    if (map->fm_GetFieldRow() == nullptr) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_LogoutLog : NULLOp", 0);
        return;
    }
    // Maps of kind 0 are not logged.
    if (map->fm_GetMapKind() == 0)
        return;
    // The bracket holds the object handle, the features' regist number and the character number,
    // which is what so_GetRegistNumber answers for a player.
    Logs::KQLogoutLog << (reason ? reason : "") << " : " << LogName(so_GetName()).c_str() << "["
                      << int(so_OwnHandle()) << "/" << int(player::ObjectOps::Of(*this).sp_GetRegistNumber(*this))
                      << "/" << int(so_GetRegistNumber()) << "]" << NameStringRing::nsr_Name3(map->fm_Name) << "/"
                      << so_GetLocationX() << "/" << so_GetLocationY() << TextLog::endl;
}

void OrvelPlayer::so_ply_SendFieldAttribute() {
    const FieldMap* map = dynamic_cast<const FieldMap*>(so_GetFieldMap());
    if (map == nullptr || map->fm_GetFieldRow() == nullptr)
        return;
    PacketBuilder<64> packet;
    packet.pp_Layout<MapFieldAttribute>({DEPT_MAP, 39})->mapKind = map->fm_GetMapKind();
    so_SendProtocol(packet);
}

int32_t OrvelPlayer::so_ply_EquipNameCount(const char* text) {
    if (text == nullptr || text[0] == 0)
        return 0;
    // Looking one byte past the field width makes a text of more than 32 bytes measure 33. No
    // field is that long, so it matches nothing instead of matching on its first 32 bytes.
    size_t length = strnlen(text, kEquipNameWidth + 1);
    item::ObjectOps& items = item::ObjectOps::Of(*this);
    int32_t count = 0;
    for (int slot = 0; slot < kEquipSlots; ++slot) {
        const ItemDataBox::ItemEntry* entry = g_ItemDataBox[items.so_EquipItemID(*this, slot)];
        if (entry == nullptr || entry->info == nullptr)
            continue;
        // Equal lengths are required before the bytes are compared, so a text of 5 letters does
        // not match a name of 8 that begins with it.
        if (DataBoxField::Length(entry->info->raw, kEquipNameOffset, kEquipNameWidth) == length &&
            std::memcmp(DataBoxField::Text(entry->info->raw, kEquipNameOffset), text, length) == 0)
            ++count;
    }
    return count;
}

void OrvelPlayer::sp_SetMover(OrvelMover* mover) {
    // The pointer and the handle in the position record change together; null stores kNoObject, so
    // the record never names a mover the player has left.
    mover_ = mover;
    position_.moverHandle = mover ? mover->so_OwnHandle() : kNoObject;
}

// The record and the member take the same value in one step, so neither should be set alone.
void OrvelPlayer::sp_SetSeat(uint8_t seat) { position_.seat = seat_ = seat; }

} // namespace OrvelObjectClass
