/*
 * Answers the player operations that other subsystems call on a world object, mostly by handing
 * them to the module that does the work. The object behind it keeps no data: what it reads and
 * writes lies in the player, his PlayerState or the subsystem asked. Its private helpers set the
 * terms of access: Player only casts, State may give null, and Playing also wants the object's
 * slot in use and its character data in. A login runs through sp_ResetForConnection,
 * so_SetRegistNumber and sp_TakeCharDataEnd in that order; afterwards sp_PeriodicWork does the
 * recurring checks whose marks are up.
 */
#include "player/PlayerObjectOps.h"
#include "mob/MobService.h"
#include "world/OrvelMover.h"

#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "player/StatPoints.h"
#include "world/ObjectCasts.h"
#include "world/ObjectMode.h"
#include "combat/AttackStopService.h"
#include "combat/CombatService.h"
#include "foundation/AssertClass.h"
#include "foundation/LogText.h"
#include "foundation/OrvelLog.h"
#include "item/BoothService.h"
#include "item/ItemService.h"
#include "item/RideService.h"
#include "itemfeature/ItemFeatureService.h"
#include "platform/Clock.h"
#include "player/CharClass.h"
#include "player/CharacterSaver.h"
#include "player/ClassChange.h"
#include "player/CharacterTitle.h"
#include "player/CharacterTitleData.h"
#include "player/EnterZone.h"
#include "player/LastPacketTick.h"
#include "player/LinkCallBack.h"
#include "player/Revive.h"
#include "player/Logout.h"
#include "player/MapLoginPackets.h"
#include "house/HouseObjectOps.h"
#include "player/PlayerOutput.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerService.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerHooks.h"
#include "player/PlayerNotices.h"
#include "player/OrvelCommonParameter.h"
#include "player/PlayerObserver.h"
#include "player/PlayerPoints.h"
#include "player/PlayerTeleport.h"
#include "player/PlayerTent.h"
#include "player/RegistNumberCheck.h"
#include "player/SpamerPenalty.h"
#include "script/ScriptService.h"
#include "social/SocialService.h"
#include "server/PacketContainer.h"
#include "server/ProtocolCommands.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "server/WorldTime.h"
#include "server/WorldManagerSession.h"
#include "world/BriefRecords.h"
#include "world/ObjectCasts.h"
#include "world/OrvelMover.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

// A refused registration: the world manager's answer does not fit the login.
constexpr int kOpsDisconnectRegistNumber = 1673;
// All ones means no number. sp_GetCharNo and sp_GetUserNo give the same value for a player without
// a state, so so_SetRegistNumber would refuse such an answer if it came back.
constexpr uint32_t kNoRegistNumber = 0xFFFFFFFFu;
// The seat of a player who sits on none.
constexpr uint8_t kNoSeat = 10;
// The inventory's box type.
constexpr uint8_t kPlayerOpsInventoryBox = 9;

// A player without its connection state answers as no player (and the
// lookup logs it).
class PlayerObjectOps : public player::ObjectOps {
public:
    void so_ply_InitFreeStat(OrvelObjectClass::OrvelObject& self) override {
        // The cast is tested here, unlike the private Player helper, so an object that does not
        // cast to a player is left alone.
        if (OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&self)) StatPoints::so_ply_InitFreeStat(*p);
    }
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        // Without a state the answer is the all-ones number and not 0, so a caller has to test for
        // 0xFFFFFFFF.
        return s != nullptr ? s->nCharRegNo : 0xFFFFFFFFu;
    }
    uint32_t sp_GetUserNo(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        return s != nullptr ? s->nUserRegNo : 0xFFFFFFFFu;
    }
    // The operator level of the character's base data (0: a plain player).
    uint8_t sp_GetAdminLevel(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        return s != nullptr ? s->AdminLevel() : 0;
    }
    void so_mobile_Teleport(OrvelObjectClass::OrvelObject& self, const LocationRecord& point) override {
        if (auto* p = CastToPlayer(&self)) player_teleport::so_mobile_Teleport(*p, point);
    }
    void so_TeleportAnywhere(OrvelObjectClass::OrvelObject& self) override {
        if (auto* p = CastToPlayer(&self)) player_teleport::so_TeleportAnywhere(*p);
    }
    uint16_t sp_GetWMSHandle(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        return s != nullptr ? s->nWMSHandle : 0xFFFF;
    }
    // A new connection starts with a fresh connection state.
    void sp_ResetForConnection(OrvelObjectClass::OrvelObject& self) override {
        // The whole state is replaced by a default one, so whatever was stored before is lost, the
        // character name included. so_SetRegistNumber compares that name, so the reset has to come
        // before the name is filled in for the new login.
        if (PlayerState* s = State(self)) {
            *s = PlayerState{};
            s->protocolLog.pl_Clear();
        }
        // The packet tick is cleared even for a player without a state, because it is not reached
        // through the state.
        last_packet::Clear(self);
    }
    // Takes the world manager's answer to a login. The name is checked first, then the two
    // numbers, and nothing from the record is stored until both checks have passed. A refusal logs
    // the reason and disconnects the player; a pass stores the numbers, asks for the character
    // data and clears what an earlier login may have left on this object.
    void so_SetRegistNumber(OrvelObjectClass::OrvelObject& self, const layout::RegistNumberRecord& record) override {
        PlayerState* s = State(self);
        if (s == nullptr) return;
        OrvelObjectClass::OrvelPlayer& p = Player(self);
        // Lowered before the checks, so a refused answer ends the wait just as an accepted one
        // does.
        s->awaitingRegistNumber = false;
        // The names are escaped for the log and the assert text only; the comparison below uses
        // the raw bytes.
        const std::string mine = LogEscapeField(s->charID, sizeof s->charID);
        // The whole field is compared and not just the text, so bytes behind the terminator have
        // to agree as well.
        if (memcmp(s->charID, record.charID, sizeof s->charID) != 0) {
            const std::string theirs = LogEscapeField(record.charID, sizeof record.charID);
            g_Assert.ac_AssertFail("OrvelPlayer::so_SetRegistNumber",
                                   (" Zone " + mine + "   World " + theirs + " ").c_str());
            Logs::ZoneLinktoError.ol_Write("so_SetRegistNumber : CharID Not Match [%s/%s]", mine.c_str(),
                                           theirs.c_str());
            p.so_Disconnect(kOpsDisconnectRegistNumber, 0, 0);
            return;
        }
        const uint32_t user = record.nUserRegNo, character = record.nCharRegNo;
        const uint16_t wmsHandle = record.nWMSHandle;
        // One missing number is enough to refuse the login, since the character data below is
        // asked for by the character number and the user number is kept for later queries.
        if (user == kNoRegistNumber || character == kNoRegistNumber) {
            Logs::ZoneLinktoError.ol_Write("so_SetRegistNumber : Invalid Regnum [CharID=%s]", mine.c_str());
            p.so_Disconnect(kOpsDisconnectRegistNumber, 0, 0);
            return;
        }
        sp_ResetChatFlood(self);
        s->nUserRegNo = user;
        s->nCharRegNo = character;
        PacketBuilder<64> out;
        // The request is sent only when the layout fits the packet. The waiting flag is raised in
        // the same branch, so sp_TakeCharDataEnd accepts an end of data only after a request was
        // made.
        if (auto* o = out.pp_Layout<layout::NC_CHAR_ZONE_CHARDATA_REQ>(proto::NC_CHAR_ZONE_CHARDATA_REQ)) {
            o->zoneHandle = uint16_t(p.so_OwnHandle());
            o->nCharRegNo = character;
            o->nWMSHandle = wmsHandle;
            memcpy(o->charID, record.charID, sizeof o->charID);
            WorldManagerLinks().sls_SendPacket(out);
            s->awaitingCharData = true;
        }
        s->nWMSHandle = wmsHandle;

        // Nothing of an earlier login stays.
        combat::ObjectOps::Of(self).sp_ClearLearnedSkills(self);
        script::ObjectOps::Of(self).CQuest_ClearForLogin(self);
        abstate::ObjectOps::Of(self).asl_EraseAll(self);
        // The mover and the seat are cleared together, because so_MoverSystem_SetLinkData takes a
        // player with a mover and a valid seat for a rider. The kept link data goes right after
        // them, so that an earlier ride is not carried into this login.
        if (p.sp_GetMover() != nullptr) p.sp_SetMover(nullptr);
        p.sp_SetSeat(kNoSeat);
        sp_MoverSystem_ClearLinkData(self);
        item::ObjectOps& items = item::ObjectOps::Of(self);
        items.sp_ResetEquipViewForLogin(self);
        abstate::ObjectOps::Of(self).so_ResetPolymorph(self);
        items.sp_ClearItemActionCoolTimes(self);
    }
    void so_SendErrorCode(OrvelObjectClass::OrvelObject& self, uint16_t command, uint16_t code) override {
        PlayerOutput::so_SendErrorCode(Player(self), command, code);
    }
    void so_SendProtocol(OrvelObjectClass::OrvelObject& self, uint32_t department, uint32_t command) override {
        PlayerOutput::so_SendProtocol(Player(self), department, command);
    }
    // The world keeps the mover a player is on and does its brief links.
    OrvelObjectClass::OrvelObject* sp_GetRidingMover(const OrvelObjectClass::OrvelObject& self) override {
        return Player(self).sp_GetMover();
    }
    void so_ply_BriefLink(OrvelObjectClass::OrvelObject& self, const Name3& map, int32_t x, int32_t y) override {
        // The point is a local handed on by address, so that address is good only for the length
        // of the call.
        LocationRecord point{x, y};
        Player(self).so_ply_BriefLink(&map, &point);
    }

    // --- the time scheduler, chat flood control and colours, points ---
    // The periodic save is checked before the poll.
    bool sp_TimeScheduler(OrvelObjectClass::OrvelObject& self) override {
        g_WholeSaver.ws_PeriodicCheck(Player(self));
        PlayerState* s = State(self);
        // Only a poll result of 1 answers true; any other result and a missing state both answer
        // false. The save check above has run by then in either case.
        return s != nullptr && s->scheduler.ts_Poll(Player(self)) == 1;
    }
    // The leading colons pick the free function. Without them the name would find this member
    // again, and the call would repeat itself without end.
    bool sp_ChatSpamCheck(OrvelObjectClass::OrvelObject& self) override { return ::sp_ChatSpamCheck(Player(self)); }
    void sp_ResetChatFlood(OrvelObjectClass::OrvelObject& self) override {
        if (PlayerState* s = State(self)) chatflood::Reset(*s);
    }
    void sp_ClearChatColors(OrvelObjectClass::OrvelObject& self) override {
        // Both colours go to 0 in one chained assignment, so the pair is not left half cleared.
        if (PlayerState* s = State(self)) s->chatColor1 = s->chatColor2 = 0;
    }
    void sp_GetChatColors(const OrvelObjectClass::OrvelObject& self, uint8_t* c1, uint8_t* c2) override {
        ::sp_GetChatColors(Player(self), c1, c2);
    }
    // Names, class and chat answer for a player in play only: a free slot or a
    // player whose character data never came in answers as no player.
    const Name5& sp_GetCharName(const OrvelObjectClass::OrvelObject& self) override {
        // The name is returned by reinterpreting the stored bytes in place, which works only while
        // both types have the same size and Name5 has no alignment needs. The reference points
        // into the state, so it must not be kept after the state is gone or refilled.
        static_assert(sizeof(Name5) == sizeof(layout::CharBaseRecord::charID) && alignof(Name5) == 1);
        if (const PlayerState* s = Playing(self)) return *reinterpret_cast<const Name5*>(s->base.charID);
        return player::ObjectOps::sp_GetCharName(self);
    }
    uint8_t sp_GetClass(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = Playing(self);
        // Class 0 stands for a player not in play, so callers must not take it for a loaded class.
        return s != nullptr ? s->ClassId() : 0;
    }
    uint8_t sp_GetChatFlag(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = Playing(self);
        return s != nullptr ? s->operatorChat : 0;
    }
    bool sp_IsChatBlocked(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = Playing(self);
        // Any value other than 0 blocks the chat; the amount itself is not looked at here.
        return s != nullptr && s->chatBlockValue != 0;
    }
    void sp_SetChatBlock(OrvelObjectClass::OrvelObject& self, uint32_t value) override {
        // The value can be stored as soon as there is a state, before the character data is in.
        // sp_IsChatBlocked starts to report it only once the player is in play.
        if (PlayerState* s = State(self)) s->chatBlockValue = value;
    }
    // Only a player in play keeps a shout cool-down; any other object is refused
    // no shout by it (its handler asks for a player first).
    uint32_t* sp_ShoutTime(OrvelObjectClass::OrvelObject& self) override {
        PlayerState* s = Playing(self);
        // The caller gets the address of the stored tick, to read and to write, and has to test
        // for null first.
        return s != nullptr ? &s->shoutReadyTick : nullptr;
    }
    uint32_t scp_ShoutLevel() override { return g_OrvelCommonParameter.scp_ShoutLevel(); }
    uint32_t scp_ShoutDelay() override { return g_OrvelCommonParameter.scp_ShoutDelay(); }
    uint32_t sp_GetRegistNumber(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        // Reads the same number as sp_GetUserNo but answers 0 without a state where that one
        // answers 0xFFFFFFFF. The two are therefore not interchangeable in a test for no player.
        return s != nullptr ? s->nUserRegNo : 0;
    }
    // Banned or cut (the session layer marks both): broadcasts pass it over.
    // The player's copy of the mark answers without the state's line; a state
    // not made yet, or made elsewhere than the player pool, leaves it unknown.
    bool sp_IsDisconnected(const OrvelObjectClass::OrvelObject& self) override {
        const uint8_t mark = Player(self).sp_CutMark();
        // The state is read only when the mark on the player is unknown. That keeps the usual
        // broadcast test to the player object alone.
        if (mark != OrvelObjectClass::OrvelPlayer::kCutUnknown) return mark == OrvelObjectClass::OrvelPlayer::kCutYes;
        const PlayerState* s = State(self);
        // A player without a state counts as disconnected, so a broadcast leaves him out.
        return s == nullptr || s->banned;
    }
    // The player's position as the server has it (8/27), to a player in play.
    void so_ply_SendMoveFail(OrvelObjectClass::OrvelObject& self) override {
        if (Playing(self) != nullptr) Player(self).so_ply_SendMoveFail();
    }
    // 18/33 {skill or item group id, seconds}.
    void so_ply_NewSkillCoolTime(OrvelObjectClass::OrvelObject& self, uint16_t id, uint32_t seconds) override {
        if (Playing(self) == nullptr) return;
        PacketBuilder<16> out;
        char* o = out.pp_SetProtocol(ProtocolCommand{DEPT_SKILL, 33});
        std::memcpy(o + 2, &id, 2);
        std::memcpy(o + 4, &seconds, 4);
        // The length is 8: two header bytes, two for the id and four for the seconds. A refused
        // length raises the assert and nothing is sent.
        if (!out.pp_SetPacketLen(8)) {
            g_Assert.ac_AssertFail("OrvelObjectClass::OrvelPlayer::so_ply_NewSkillCoolTime : Packet Too Long", 8);
            return;
        }
        Player(self).so_SendProtocol(out);
    }
    void so_ply_NC_MISC_WHSHANDLEREPAIR_CMD(OrvelObjectClass::OrvelObject& self, uint16_t wmsHandle) override {
        // Replaces the handle alone. The registration numbers stay, and none of the clearing done
        // by so_SetRegistNumber takes place.
        if (PlayerState* s = State(self)) s->nWMSHandle = wmsHandle;
    }
    void sp_SetOptions(OrvelObjectClass::OrvelObject& self, uint8_t a, uint8_t b) override {
        if (PlayerState* s = State(self)) s->optionA = a, s->optionB = b;
    }
    // --- the parameter container's movement locks and single values ---
    uint8_t pc_MoveLockBits(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = Playing(self);
        // Only the low three bits are handed out: a block value of 0x0D answers 0x05, and the
        // higher bits stay unseen by the caller. A player not in play has no locks.
        return s != nullptr ? uint8_t(s->parameters.container.AbsActionBlock & 0x07) : 0;
    }
    int32_t pc_Component(const OrvelObjectClass::OrvelObject& self, int kind, int source) override {
        const PlayerState* s = Playing(self);
        // Only the kind is bounded here, from 0 to kKinds - 1. The source goes into ComponentId as
        // given, so the caller must pass a valid one.
        if (s == nullptr || kind < 0 || kind >= Parameter::kKinds) return player::ObjectOps::pc_Component(self, kind, source);
        return s->parameters.container.c_Component(Parameter::ComponentId(kind, source));
    }
    // Healing received follows the abnormal states' heal rate; a player's
    // maximum HP, speeds and cool times take their rates elsewhere.
    int32_t pc_Rate(const OrvelObjectClass::OrvelObject& self, Rate rate) override {
        const PlayerState* s = Playing(self);
        // Each rate other than healing received gets the base class's answer, and so does a player
        // not in play.
        if (s == nullptr || rate != Rate::HealReceived) return player::ObjectOps::pc_Rate(self, rate);
        return s->parameters.container.AbsHealRate;
    }
    // The polymorph look held in the brief record (0xFFFF: none).
    uint16_t sp_GetMobIndex(const OrvelObjectClass::OrvelObject& self) override {
        if (Playing(self) == nullptr) return player::ObjectOps::sp_GetMobIndex(self);
        return BriefRecord::Get16(Player(self).sp_BriefRecord(), BriefRecord::Char::kPolymorph);
    }
    // A map link leaves the player idle, as a move request does.
    void sp_ResetMoveState(OrvelObjectClass::OrvelObject& self) override { sp_SetCurrentAction(self, 0, 0); }
    // The mover's link data kept for the character (mob's mover seats).
    void sp_MoverSystem_ClearLinkData(OrvelObjectClass::OrvelObject& self) override {
        mob::ObjectOps::Of(self).sp_MoverSystem_ForgetLinkData(self);
    }
    // A gate or a town portal that carries a mover hands each rider, owner
    // included, the mover's link data before the move. The list names the
    // riders who travel; the mover's seats say the same, and the seats are
    // what the data is filled from.
    void so_MoverSystem_SetLinkData(OrvelObjectClass::OrvelObject& self, const uint16_t handles[14]) override {
        (void)handles;
        // Hides the constant of the same name at the top of the file. Both are 10, and they have
        // to stay equal, because so_SetRegistNumber stores the outer one as the seat that is
        // tested here.
        constexpr uint8_t kNoSeat = 10;
        if (Playing(self) == nullptr) return;
        OrvelObjectClass::OrvelPlayer& p = Player(self);
        OrvelObjectClass::OrvelMover* mover = p.sp_GetMover();
        // Both tests are needed: without a mover there is nothing to take the data from, and
        // without a seat there is no place to store.
        if (mover == nullptr || p.sp_GetSeat() == kNoSeat) return;
        mob::ObjectOps::Of(self).smv_StoreSeatForLink(*mover, self, p.sp_GetSeat());
    }
    void sp_SetLastPacketTick(OrvelObjectClass::OrvelObject& self, uint32_t tick) override {
        last_packet::Set(self, tick);
    }
    // --- the inventory, as the item subsystem keeps it ---
    uint8_t sp_InventorySlotCount(const OrvelObjectClass::OrvelObject& self) override {
        if (Playing(self) == nullptr) return 0;
        const int n = item::ObjectOps::Of(self).ib_Capacity(self, kPlayerOpsInventoryBox);
        // The count is held to one byte before the cast: 300 answers 255, where a bare cast would
        // wrap to 44, and a negative capacity answers 0.
        return uint8_t(n < 0 ? 0 : n > 255 ? 255 : n);
    }
    uint16_t sp_InventoryItemID(const OrvelObjectClass::OrvelObject& self, uint8_t slot) override {
        item::ObjectOps::CellItem cell;
        // The cell is read only after the item subsystem has reported success; otherwise its id
        // would not be known to be filled. A player not in play and a failed lookup both answer
        // 0xFFFF.
        if (Playing(self) == nullptr || !item::ObjectOps::Of(self).sp_InventoryCellItem(self, slot, &cell)) return 0xFFFF;
        return cell.id;
    }
    uint32_t sp_FindItemFromInventory(const OrvelObjectClass::OrvelObject& self, uint16_t itemID) override {
        if (Playing(self) == nullptr) return 0;
        const int32_t lot = item::ObjectOps::Of(self).ib_GetItemLot(self, item::ObjectOps::Inventory, itemID);
        // A negative amount answers 0. Cast directly, -1 would turn into 4294967295 and look like
        // a huge stock.
        return lot > 0 ? uint32_t(lot) : 0;
    }
    // The brief record's current action: the action byte, then its 16-bit value.
    void sp_SetCurrentAction(OrvelObjectClass::OrvelObject& self, uint8_t action, uint16_t value) override {
        if (Playing(self) == nullptr) return;
        uint8_t* r = Player(self).sp_BriefRecord();
        r[BriefRecord::Char::kActionWord] = action;
        // The value starts in the byte right behind the action, so the two fill three bytes in a
        // row. Both are written in one call, so the record does not keep a new action with an old
        // value.
        BriefRecord::Put16(r, BriefRecord::Char::kActionWord + 1, value);
    }
    // --- the LP of the Sentinel line ---
    bool sp_LPTick(OrvelObjectClass::OrvelObject& self) override { return points::LPTick(Player(self)); }
    void sp_LPRegenerate(OrvelObjectClass::OrvelObject& self) override {
        // The amount is the regeneration value already stored with the player's points. A player
        // not in play gains nothing.
        if (PlayerState* s = Playing(self)) points::GainLP(Player(self), s->points.lpRegen);
    }
    int32_t so_GetHP(const OrvelObjectClass::OrvelObject& self) override { return int32_t(points::HP(Player(self))); }
    int32_t so_GetSP(const OrvelObjectClass::OrvelObject& self) override { return int32_t(points::SP(Player(self))); }
    uint32_t so_GetMaxHP(const OrvelObjectClass::OrvelObject& self) override { return points::MaxHP(Player(self)); }
    uint32_t so_GetMaxSP(const OrvelObjectClass::OrvelObject& self) override { return points::MaxSP(Player(self)); }
    void so_LoseSP(OrvelObjectClass::OrvelObject& self, uint32_t amount) override {
        points::LoseSP(Player(self), amount);
    }
    void sp_FearReaction(OrvelObjectClass::OrvelObject& self) override {
        // Fear ends the ride, house, flag and script casts first and then lets combat stop what
        // belongs to it. The two calls cover different casts, so neither replaces the other.
        sp_CancelCasts(self);
        combat::ObjectOps::Of(self).sp_FearStop(self);
    }
    // The player's events offered to his observers (player/PlayerObserver.h).
    void so_NotifyObservers(OrvelObjectClass::OrvelObject& self, int event) override {
        PlayerObserver::Notify(self, event, 0, 0);
    }
    void sp_ActionHook(OrvelObjectClass::OrvelObject& self, int event, int value) override {
        // Takes the same way as so_NotifyObservers but carries a value with the event; that one
        // passes 0 in its place.
        PlayerObserver::Notify(self, event, value, 0);
    }
    void sp_ObserverCheck(OrvelObjectClass::OrvelObject& self) override { PlayerObserver::sp_ObserverRoutine(self); }
    void sp_ClearFreeStatWaiting(OrvelObjectClass::OrvelObject& self) override {
        if (PlayerState* s = State(self)) s->freeStatInitPending = false;
    }
    // Read once a tick at most (an idle player's last round of the tick).
    bool sp_RoutineIdle(OrvelObjectClass::OrvelObject& self) override {
        // Idle means that all four tests are quiet, and the cheapest one comes first. The player's
        // stamp must equal the scheduler's present change count, so once that count moves he is
        // not idle until he is stamped again.
        if (Player(self).sp_SchedulerIdleAt() != TimeScheduler::ts_ChangeCount()) return false;
        combat::ObjectOps& combat = combat::ObjectOps::Of(self);
        // The cast mark is down only while no cast runs.
        if (Player(self).smo_MayCast() && combat.smo_CastingSkill(self) != 0xFFFF) return false;
        // The toggles' mark is down only while none is on.
        const bool toggles = Player(self).sp_HasRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkToggles);
        // Here too the mark only saves the question. With it up, combat still decides whether a
        // toggle is really on.
        if (toggles && combat.csl_Toggle_AnyOn(self)) return false;
        // Abnormal states have no mark in this test, so this lookup is made whenever the tests
        // above found nothing.
        return !abstate::ObjectOps::Of(self).asl_HoldsAny(self);
    }
    // A check whose mark (OrvelPlayer::RoutineWork) is down has nothing to do
    // and is skipped; the others run in their order.
    void sp_PeriodicWork(OrvelObjectClass::OrvelObject& self) override {
        using P = OrvelObjectClass::OrvelPlayer;
        P& p = Player(self);
        combat::ObjectOps& combat = combat::ObjectOps::Of(self);
        if (p.sp_HasRoutineWork(P::kWorkHitQueue)) combat.nadt_Routine(self);
        if (p.sp_HasRoutineWork(P::kWorkToggles)) combat.csl_Toggle_CheckUsable(self);
        // No mark is tested for the points, so their routine runs in every round.
        points::Routine(p);
        // The party's check lowers its mark for a player in no party and no
        // raid (social/PartyPlayer.cpp).
        if (p.sp_HasRoutineWork(P::kWorkParty | P::kWorkStateUnwatched)) {
            social::ObjectOps& party = social::ObjectOps::Of(self);
            party.sp_SendPartyMemberInform(self);
            party.sp_SendMyInform2PartyMember(self);
        }
        if (p.sp_HasRoutineWork(P::kWorkClassRoutine | P::kWorkStateUnwatched)) {
            // While the player is not in play or has no class object the mark stays up, so the
            // check comes back in a later round. Once a class object is there and says it has no
            // routine, the mark is lowered and later rounds can skip this part.
            if (const PlayerState* s = Playing(self); s != nullptr && s->parameters.charClass != nullptr) {
                if (s->parameters.charClass->cc_HasRoutine())
                    s->parameters.charClass->cc_Routine(p);
                else
                    p.sp_LowerRoutineWork(P::kWorkClassRoutine);
            }
        }
        // Due when a mark is up or when the clock's minute differs from the copy on the player.
        // Seconds are divided down to whole minutes, so second 119 is minute 1 and second 120 is
        // minute 2, and the work falls due at 120. A player in mode 0 is left out.
        if (self.so_GetMode() != 0 && (p.sp_HasRoutineWork(P::kWorkPlayMinute | P::kWorkStateUnwatched) ||
                                       p.sp_PlayMinuteCopy() != int64_t(platform::NowSeconds()) / 60)) {
            WithTitles(p, [](CCharacterTitleZone& t) { t.CountPlayMinutes(); });
            if (const PlayerState* s = State(self)) {
                // The copy is taken from the titles' own last minute and not from the clock. If
                // the count did not bring that minute up to date, the copy still differs and the
                // next round tries again.
                p.sp_SetPlayMinuteCopy(s->titles.lastMinute);
                p.sp_LowerRoutineWork(P::kWorkPlayMinute);
            }
        }
        // Outside mode 0 this runs each round, as no mark is tested for it.
        if (self.so_GetMode() != 0) itemfeature::ObjectOps::Of(self).sp_ItemActionRoutine(self);
        // Once a world-time minute: the state's minute word is read only when
        // its copy on the player differs from the world's.
        if (self.so_GetMode() != 0 && (p.sp_HasRoutineWork(P::kWorkChargedMinute | P::kWorkStateUnwatched) ||
                                       p.sp_ChargedMinuteCopy() != g_WorldTime.packedDate.pdt_Value)) {
            if (PlayerState* ps = PlayerState::Of(p); ps != nullptr) {
                // The state's word decides and not the mark: a raised mark within a minute already
                // handled only refreshes the copy below and does not run the two routines again.
                if (ps->chargedMinute != g_WorldTime.packedDate.pdt_Value) {
                    // Stored before the routines run, so a second pass in the same minute, even
                    // one made from inside them, finds the work done.
                    ps->chargedMinute = g_WorldTime.packedDate.pdt_Value;
                    itemfeature::ObjectOps::Of(self).sp_ChargedMinuteRoutine(self);
                    SocialService::Get().sp_WeddingLimits(self);
                }
                // Copy and mark are settled whether or not the routines ran, so the next rounds
                // can decide from the player alone until the world's minute changes.
                p.sp_SetChargedMinuteCopy(ps->chargedMinute);
                p.sp_LowerRoutineWork(P::kWorkChargedMinute);
            }
        }
    }

    // --- leaving (player/Logout.cpp) and saving ---
    bool sp_Unmark(OrvelObjectClass::OrvelObject& self, int kind, bool announce, int reason) override {
        // The comma runs the unmark first and then answers true whatever came of it, so the answer
        // says only that the call reached a player.
        return Logout::so_Unmark(Player(self), kind, announce, reason), true;
    }
    bool sp_Banning(OrvelObjectClass::OrvelObject& self, int kind) override {
        // Built the same way as sp_Unmark: the answer is true in every case.
        return Logout::so_banning(Player(self), kind), true;
    }
    int sp_GetLeaveMode(const OrvelObjectClass::OrvelObject& self) override { return Logout::sp_GetLeaveMode(Player(self)); }
    void ws_save2DB(OrvelObjectClass::OrvelObject& self, int light, int reason) override {
        // Any light value other than 0 counts as true.
        g_WholeSaver.ws_save2DB(Player(self), light != 0, reason);
    }
    void ws_save2worldmanager(OrvelObjectClass::OrvelObject& self) override {
        g_WholeSaver.ws_save2worldmanager(Player(self));
    }
    // The title block the world manager gives (4/49) and the counting
    // operations the lower subsystems call (player/CharacterTitle.h).
    void ct_ClearState(OrvelObjectClass::OrvelObject& self) override {
        WithTitles(Player(self), [](CCharacterTitleZone& t) { t.ClearState(); });
        // Clearing may change the titles' last minute while the copy on the player keeps its old
        // value. The raised mark makes sp_PeriodicWork count again and take a new copy even within
        // the same minute.
        Player(self).sp_NoteRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkPlayMinute);
    }
    // Taken as sent; the handler bounds the title and level first.
    void ct_SetCurrent(OrvelObjectClass::OrvelObject& self, uint8_t type, uint8_t element, uint16_t value) override {
        if (PlayerState* s = State(self)) {
            s->titles.currentType = type;
            s->titles.currentElement = element;
            s->titles.currentValue = value;
            // Type 0 is no title and gets an empty text without a look into the table.
            const char* text = type == 0 ? "" : TitleTable::Text(type, element);
            // At most size - 1 characters are copied, and strncpy fills the rest of that length
            // with zeros, so a short title leaves nothing of a longer one behind. The last byte is
            // not written here and has to be zero already.
            strncpy(s->titles.currentText, text, sizeof s->titles.currentText - 1);
        }
    }
    void ct_SetCounter(OrvelObjectClass::OrvelObject& self, int counter, uint64_t value) override {
        PlayerState* s = State(self);
        // Counter numbers run from 0 to kCounters - 1; a number outside that range is dropped
        // without a message.
        if (s != nullptr && counter >= 0 && counter < PlayerState::TitleState::kCounters)
            s->titles.counters[counter] = value;
    }
    void ct_StoreTitle(OrvelObjectClass::OrvelObject& self, int at, uint8_t type, uint8_t element) override {
        PlayerState* s = State(self);
        if (s == nullptr || at < 0 || at >= PlayerState::TitleState::kMaxTitles) return;
        s->titles.titles[at][0] = type;
        // One byte holds both values: the element in the low six bits and the last told state in
        // the top two. Element 5 with state 2 gives 5 + 128 = 133. An element above 63 loses its
        // higher bits, so 70 would be stored as 6.
        s->titles.titles[at][1] = uint8_t((element & 0x3F) | s->titles.lastState << 6);
    }
    // The handler tells a listed level's state just before storing it.
    void ct_SetTitleLevelState(OrvelObjectClass::OrvelObject& self, uint8_t type, uint8_t element,
                               uint8_t flags) override {
        WithTitles(Player(self), [&](CCharacterTitleZone& t) { t.SetTitleLevelState(type, element, flags & 3); });
        // Kept for the ct_StoreTitle call that follows, which packs it into the title's byte. A
        // changed order of the two calls would give a title the state of the one before it. The
        // mask holds the state to 0-3, the two bits that byte has for it.
        if (PlayerState* s = State(self)) s->titles.lastState = uint8_t(flags & 3);
    }
    void ct_SetTitleCount(OrvelObjectClass::OrvelObject& self, int count) override {
        PlayerState* s = State(self);
        // The count may equal kMaxTitles, since it is a number of entries; the index in
        // ct_StoreTitle has to stay below it.
        if (s != nullptr && count >= 0 && count <= PlayerState::TitleState::kMaxTitles) s->titles.count = uint16_t(count);
    }
    void ct_SetFriendCount(OrvelObjectClass::OrvelObject& self, uint16_t count) override {
        WithTitles(Player(self), [&](CCharacterTitleZone& t) { t.SetFriendCount(count); });
    }
    void ResetCounter41(OrvelObjectClass::OrvelObject& self) override {
        WithTitles(Player(self), [](CCharacterTitleZone& t) { t.ResetCounter41(); });
    }
    void CountShout(OrvelObjectClass::OrvelObject& self) override {
        WithTitles(Player(self), [](CCharacterTitleZone& t) { t.CountShout(); });
    }
    void CountDeath(OrvelObjectClass::OrvelObject& self, uint16_t killer) override {
        WithTitles(Player(self), [&](CCharacterTitleZone& t) { t.CountDeath(killer); });
    }
    void sp_KQRecordResult(OrvelObjectClass::OrvelObject& self, bool win) override {
        // Called for a lost quest as well, with the flag passed on to tell the two results apart.
        WithTitles(Player(self), [&](CCharacterTitleZone& t) { t.CountKQEnd(win); });
    }
    void CountMobKill(OrvelObjectClass::OrvelObject& self, uint32_t monsterLevel) override {
        WithTitles(Player(self), [&](CCharacterTitleZone& t) { t.CountMobKill(monsterLevel); });
    }
    void sp_TitleShow(const OrvelObjectClass::OrvelObject& self, uint8_t* a, uint8_t* b, uint16_t* value) override {
        const PlayerState* s = State(self);
        // Without a state the base class answers, and the three outputs are left to it.
        if (s == nullptr) return player::ObjectOps::sp_TitleShow(self, a, b, value);
        *a = s->titles.currentType;
        *b = s->titles.currentElement;
        *value = s->titles.currentValue;
    }

    // --- class change and the saved look (player/ClassChange.h) ---
    uint8_t so_ply_FirstJobChange(OrvelObjectClass::OrvelObject& self) override {
        return ClassChange::so_ply_FirstJobChange(Player(self));
    }
    void sp_ClassChanged(OrvelObjectClass::OrvelObject& self, uint32_t tick) override {
        ClassChange::sp_ClassChanged(Player(self), tick);
    }
    void sp_SaveNormalLook(OrvelObjectClass::OrvelObject& self) override {
        // Copies the look out of the brief record into the backup in the state.
        // sp_RestoreNormalLook writes it back from there, and sp_HasTentLook asks the same backup
        // whether it is held.
        if (PlayerState* s = State(self)) s->shapeBackup.csb_Save(Player(self).sp_BriefRecord());
    }
    void sp_RestoreNormalLook(OrvelObjectClass::OrvelObject& self) override {
        if (PlayerState* s = State(self)) s->shapeBackup.csb_Restore(Player(self).sp_BriefRecord());
    }
    void sp_CloseStreetBooth(OrvelObjectClass::OrvelObject& self) override { booth::service().sp_CloseStreetBooth(self); }
    // Bit 2 while a trade board is open or a street booth stands. Nothing
    // in this server raises bit 3.
    uint16_t sp_GetBusyFlags(const OrvelObjectClass::OrvelObject& self) override {
        const bool trading = item::ObjectOps::Of(self).sp_TradePartner(self) != nullptr;
        // Either condition alone gives the bit, so the answer is 4 or 0. Both together still give
        // 4.
        return trading || self.so_GetMode() == kModeBooth ? uint16_t(1u << 2) : uint16_t(0);
    }
    // --- the ride (item/RideService.h): horses and the mover's ride item ---
    uint8_t sp_GetRideState(const OrvelObjectClass::OrvelObject& self) override {
        return ride::service().sp_GetRideState(self);
    }
    void sp_SetRideState(OrvelObjectClass::OrvelObject& self, uint8_t state) override {
        ride::service().sp_SetRideState(self, state);
    }
    uint16_t sp_GetRideItemSlot(const OrvelObjectClass::OrvelObject& self) override {
        return ride::service().sp_GetRideItemSlot(self);
    }
    void sp_SetRideItemSlot(OrvelObjectClass::OrvelObject& self, uint16_t slot) override {
        ride::service().sp_SetRideItemSlot(self, slot);
    }
    void sp_HorseOff(OrvelObjectClass::OrvelObject& self) override { ride::service().sp_HorseOff(self); }
    int32_t sp_HorseOn(OrvelObjectClass::OrvelObject& self, int how) override {
        return ride::service().sp_HorseOn(self, how);
    }
    bool sp_MoverSystem_SummonItem(OrvelObjectClass::OrvelObject& self, int how) override {
        return ride::service().sp_MoverSystem_SummonItem(self, how);
    }
    // The horse's ride cast, the mini house's building cast, the flag capture
    // and a script's casting bar.
    void sp_CancelCasts(OrvelObjectClass::OrvelObject& self) override {
        // All four are told to stop without asking which cast is running, so a caller need not
        // know. For the casting bar this is harmless when there is none, as the cancel then does
        // nothing.
        ride::service().sp_HorseCastCancel(self);
        house::ObjectOps::Of(self).sp_MiniHouseBuildCastCancel(self);
        SocialService::Get().gt_FlagCaptureCancel(self);
        PlayerHooks::sp_CancelCastingBar(Player(self));
    }
    bool sp_InMiniHouse(const OrvelObjectClass::OrvelObject& self) override {
        // The house handle 0xFFFF means no house; any other handle counts as being in one.
        return house::ObjectOps::Of(self).so_mh_GetMiniHouseHandle(self) != 0xFFFF;
    }
    // The forced move's pending flag is the normal attack's stop notice.
    void sp_ClearReinforcePending(OrvelObjectClass::OrvelObject& self) override {
        attack_stop::service().sp_ClearAttackStopNotice(self);
    }
    bool sp_MakeTentBriefInfo(OrvelObjectClass::OrvelObject& self) override {
        return PlayerHooks::sp_MakeTentBriefInfo(Player(self));
    }
    void sp_CopyTentLook(const OrvelObjectClass::OrvelObject& self, uint8_t out[12]) override {
        // Twelve bytes make up the tent form: the two-byte id and ten bytes of 0xFF. The copy does
        // not check that the record holds a tent at the moment; with a normal look it would hand
        // out the first ids of that look.
        memcpy(out, Player(self).sp_BriefRecord() + BriefRecord::Char::kLook, PlayerHooks::kTentLookBytes);
    }
    void sp_CopyLook(const OrvelObjectClass::OrvelObject& self, uint8_t out[43]) override {
        // The caller's 43 bytes hold the normal look block, twenty 16-bit ids and three upgrade
        // bytes, 20 x 2 + 3. An array parameter is only a pointer, so the compiler does not check
        // the size, and kLookBytes must not grow past it.
        memcpy(out, Player(self).sp_BriefRecord() + BriefRecord::Char::kLook, CharShapeBackup::kLookBytes);
    }
    bool sp_HasTentLook(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        return s != nullptr && s->shapeBackup.csb_IsHeld();
    }
    // --- tents (player/PlayerTent.h) ---
    void sp_FoldTent(OrvelObjectClass::OrvelObject& self) override { player_tent::sp_FoldTent(Player(self)); }
    void sp_SetTentLeaveHook(OrvelObjectClass::OrvelObject& self, bool armed) override {
        player_tent::sp_SetTentLeaveHook(Player(self), armed);
    }
    void sp_TentLeave(OrvelObjectClass::OrvelObject& self) override { player_tent::sp_TentLeave(Player(self)); }
    void so_BriefEquipSetBackup(OrvelObjectClass::OrvelObject& self) override {
        PlayerHooks::so_BriefEquipSetBackup(Player(self));
    }

    // --- entering the zone (player/EnterZone.cpp) ---
    bool sp_TakeCharDataEnd(OrvelObjectClass::OrvelObject& self) override {
        PlayerState* s = State(self);
        if (s == nullptr || !s->awaitingCharData) return false;
        // The flag is taken down as it is read, so one request lets one end of data through. A
        // second end, or one nobody asked for, answers false.
        s->awaitingCharData = false;
        return true;
    }
    void sp_SetupBriefInfo(OrvelObjectClass::OrvelObject& self) override { EnterZone::SetupBriefInfo(Player(self)); }
    uint32_t sp_GetTutorialInfo(const OrvelObjectClass::OrvelObject& self) override {
        return EnterZone::TutorialState(Player(self));
    }
    bool sp_UseTutorialMap(OrvelObjectClass::OrvelObject& self) override { return EnterZone::UseTutorialMap(Player(self)); }
    bool so_MapMarkingAtDefaultCoord(OrvelObjectClass::OrvelObject& self) override {
        return EnterZone::MarkAtDefaultCoord(Player(self));
    }
    void so_fill_PROTO_NC_CHAR_MAPLOGIN_ACK(OrvelObjectClass::OrvelObject& self, uint8_t* out) override {
        // The answer is filled in a zeroed local and then copied as bytes. Fields that are not
        // filled go out as zero, and the caller's buffer needs no special alignment, only room for
        // the whole structure.
        PROTO_NC_CHAR_MAPLOGIN_ACK body{};
        EnterZone::FillLoginAnswer(Player(self), &body);
        memcpy(out, &body, sizeof body);
    }
    // --- parameters and level (player/ParameterPlayer.h) ---
    uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        // Without a state the level is 1 and not 0, so code that computes with the level still
        // gets a usable one.
        return s != nullptr ? s->Level() : 1;
    }
    uint16_t so_GetPartyNo(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        return s != nullptr ? s->partyNo : PlayerState::kNoParty;
    }
    uint16_t so_GetRaidNo(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        // Raids share the party's value for none, so one constant serves the tests of both
        // numbers.
        return s != nullptr ? s->raidNo : PlayerState::kNoParty;
    }
    void so_allparametercalculate(OrvelObjectClass::OrvelObject& self) override {
        PlayerParameter::so_allparametercalculate(Player(self));
    }
    void smo_RebuildChangedParameters(OrvelObjectClass::OrvelObject& self) override {
        OrvelObjectClass::OrvelPlayer& p = Player(self);
        // The order matters: the abnormal states' part is rebuilt first, then the last part, and
        // the change is announced only after both, so that the announcement can see finished
        // values.
        PlayerParameter::so_RecalcAbstateParam(p);
        PlayerParameter::so_RecalcLastParam(p);
        PlayerParameter::smo_NotifyParameterChange(p, true);
    }
    void c_Init(OrvelObjectClass::OrvelObject& self) override {
        if (PlayerParameters* pp = PlayerParameter::Of(Player(self))) pp->container.c_Init();
    }
    const Parameter::Container* so_GetParameterContainer(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        // Needs only a state and not a player in play, so the container can be asked for before
        // the character data is in. The pointer leads into the state and must not outlive it.
        return s != nullptr ? &s->parameters.container : nullptr;
    }

    // --- registration check, beauty shop, reserved links, "Kym" watch
    // (player/RegistNumberCheck.h) ---
    void sp_ClearBeautyShopFlag(OrvelObjectClass::OrvelObject& self) override {
        if (PlayerState* s = State(self)) s->beautyShop = 0;
    }
    void sp_RefreshWMSSocket(OrvelObjectClass::OrvelObject& self) override { regist::sp_RefreshWMSSocket(Player(self)); }
    uint16_t sp_LinkReserveStore(OrvelObjectClass::OrvelObject& self, const MapLinkRecord& link, uint8_t) override {
        // The last argument is not used; the reservation is made from the player and the link
        // alone.
        return regist::LinkReserveStore(Player(self), link);
    }
    bool sp_LinkReserveFetch(OrvelObjectClass::OrvelObject& self, uint16_t slot, MapLinkRecord* out) override {
        return regist::LinkReserveFetch(Player(self), slot, out);
    }
    void sp_KymbrosaRegionCheck(OrvelObjectClass::OrvelObject& self) override {
        regist::sp_KymbrosaRegionCheck(Player(self));
    }

    // --- fixed answers, map permissions, casting bar, notices
    // (player/PlayerHooks.h, player/PlayerNotices.h) ---
    uint32_t so_GetBodySize(const OrvelObjectClass::OrvelObject&) override { return PlayerHooks::kBodySize; }
    uint32_t so_GetKillScore(const OrvelObjectClass::OrvelObject&) override { return PlayerHooks::kKillScore; }
    uint32_t so_GetAttackDistance(const OrvelObjectClass::OrvelObject& self) override {
        return PlayerHooks::so_GetAttackDistance(Player(self));
    }
    uint16_t so_GetWalkSpeed(const OrvelObjectClass::OrvelObject& self) override {
        return PlayerHooks::so_GetWalkSpeed(Player(self));
    }
    uint16_t so_GetRunSpeed(const OrvelObjectClass::OrvelObject& self) override {
        return PlayerHooks::so_GetRunSpeed(Player(self));
    }
    void sp_SetEditSpeed(OrvelObjectClass::OrvelObject& self, uint32_t factor) override {
        PlayerHooks::sp_SetEditSpeed(Player(self), factor);
    }
    void sp_SetMoverSpeed(OrvelObjectClass::OrvelObject& self, uint32_t factor) override {
        PlayerHooks::sp_SetMoverSpeed(Player(self), factor);
    }
    uint32_t sp_GetMoverSpeed(const OrvelObjectClass::OrvelObject& self) override {
        return PlayerHooks::sp_GetMoverSpeed(Player(self));
    }
    int32_t sp_GetAttackInterval(const OrvelObjectClass::OrvelObject& self, int32_t weaponSpeed) override {
        return PlayerHooks::sp_GetAttackInterval(Player(self), weaponSpeed);
    }
    bool sp_MapSummonCheck(OrvelObjectClass::OrvelObject& self) override {
        return PlayerHooks::sp_MapSummonCheck(Player(self));
    }
    bool sp_MapSearchCheck(OrvelObjectClass::OrvelObject& self) override {
        return PlayerHooks::sp_MapSearchCheck(Player(self));
    }
    bool sp_CreateCastingBar(OrvelObjectClass::OrvelObject& self, uint16_t npc, uint32_t durationMs,
                             const char* text) override {
        return PlayerHooks::sp_CreateCastingBar(Player(self), npc, durationMs, text);
    }
    void so_ply_NpcReaction(OrvelObjectClass::OrvelObject& self, int key) override {
        MobService::Get().so_ply_NpcReaction(self, key);
    }
    uint16_t sp_GetOpenNPC(const OrvelObjectClass::OrvelObject& self) override {
        const PlayerState* s = State(self);
        // 0xFFFF is the answer without a state, so a caller must not use it as an NPC's handle
        // untested.
        return s != nullptr ? s->openNPC : 0xFFFF;
    }
    void so_ply_Notice(OrvelObjectClass::OrvelObject& self, const char* text) override {
        PlayerNotices::so_ply_Notice(Player(self), text);
    }
    void so_ply_EffectMsg(OrvelObjectClass::OrvelObject& self, uint32_t number) override {
        PlayerNotices::so_ply_EffectMsg(Player(self), number);
    }
    void so_ply_PlaySound(OrvelObjectClass::OrvelObject& self, const char* text, uint32_t length) override {
        PlayerNotices::so_ply_PlaySound(Player(self), text, length);
    }
    // The brief record's side byte, set at map login from the quest's list.
    uint8_t so_GetKingdomQuestSide(const OrvelObjectClass::OrvelObject& self) override {
        // Read from the record on the player without asking for a state, so before map login has
        // set it the byte is whatever the record held.
        return Player(self).sp_BriefRecord()[BriefRecord::Char::kKQSide];
    }
    void sp_SendKQTeamType(OrvelObjectClass::OrvelObject& self) override {
        // Sends the side exactly as the record has it, so the call belongs after the side has been
        // set at map login; made earlier, it would tell the client the old value.
        PlayerNotices::sp_SendKQTeamType(Player(self), so_GetKingdomQuestSide(self));
    }
    void so_ply_SendCanUseReviveItem(OrvelObjectClass::OrvelObject& self) override {
        PlayerNotices::so_ply_SendCanUseReviveItem(Player(self));
    }

    // --- revive and the call-back event of the next map link
    // (player/Revive.h, player/LinkCallBack.h) ---
    bool sp_ReviveTimeCome(const OrvelObjectClass::OrvelObject& self) override {
        return Revive::sp_ReviveTimeCome(Player(self));
    }
    void sp_ReviveReqProcess(OrvelObjectClass::OrvelObject& self) override { Revive::sp_ReviveReqProcess(Player(self)); }
    bool sp_RunLinkCallBackEvent(OrvelObjectClass::OrvelObject& self) override {
        return LinkCallBack::sp_RunLinkCallBackEvent(Player(self));
    }
    bool sp_TakeRollBackLink(OrvelObjectClass::OrvelObject& self, MapLinkRecord* out) override {
        return LinkCallBack::sp_TakeRollBackLink(Player(self), out);
    }
    // The trade between players lives with the items.
    void sp_tradebreak(OrvelObjectClass::OrvelObject& self) override { item::ObjectOps::Of(self).sp_tradebreak(self); }
    OrvelObjectClass::OrvelObject* sp_GetTradePartner(const OrvelObjectClass::OrvelObject& self) override {
        return item::ObjectOps::Of(self).sp_TradePartner(self);
    }
    bool sp_GetTradeState(const OrvelObjectClass::OrvelObject& self) override {
        return item::ObjectOps::Of(self).sp_TradeInDatabase(self);
    }

private:
    // Only installed for the player kind.
    static OrvelObjectClass::OrvelPlayer& Player(const OrvelObjectClass::OrvelObject& self) {
        return const_cast<OrvelObjectClass::OrvelPlayer&>(static_cast<const OrvelObjectClass::OrvelPlayer&>(self));
    }
    // Null when the player has no connection state, so each use has to test the answer. It says
    // nothing about character data; Playing is the stricter question.
    static PlayerState* State(const OrvelObjectClass::OrvelObject& self) {
        return PlayerState::Of(Player(self));
    }
    // A player in play: a player object whose slot is in use and whose
    // character data came in; null for anything else.
    static PlayerState* Playing(const OrvelObjectClass::OrvelObject& self) {
        // The type is tested first because State casts without a check and would misread an object
        // of another kind.
        if (self.so_ObjectType() != ObjectKind::Player) return nullptr;
        // The manager must give back this very object for its handle. A freed object, or one whose
        // slot now belongs to another, fails here although its own memory may still look valid.
        if (g_OrvelObjectManager.som_GetObject(uint16_t(self.so_OwnHandle())) != &self) return nullptr;
        PlayerState* s = State(self);
        // A state exists from early in the login on, but the base record can be relied on only
        // once baseStored is up.
        return s != nullptr && s->baseStored ? s : nullptr;
    }
};

// One instance answers for all players, which works because it has no fields. It has static
// storage, so the address given to the table stays good while the server runs.
PlayerObjectOps g_ops;

} // namespace

// Enters the instance for the player kind alone, which is the ground for the unchecked cast in
// Player. PlayerLinkPort_Install calls this, and it has to happen before other subsystems ask
// anything of a player.
void PlayerObjectOps_Install() { ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &g_ops); }
