/*
 * Keeps the state of one built house and lets players in and out of it. One array holds everyone:
 * the owner sits at place 5, visitors follow up to placeEnd_, and reserved holders grow downwards
 * from place 4. Building resets this state and fills the owner's place; admission stays closed
 * until five load steps are counted, one for each of the four furniture boxes and one for the
 * portal list. Furniture changes go to the database as copies under a lock, while the periodic
 * routine regrades furniture, checks its dates and sends disconnected players outside.
 */
#include "house/MiniHouse.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/DebugMessage.h"
#include "foundation/MapDataBox.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "item/ItemBoxPlayer.h"
#include "item/ItemDB.h"
#include "house/HousePlayer.h"
#include "house/MiniHouseTables.h"
#include "item/ItemRecord.h"
#include "player/PlayerService.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/BriefRecords.h"
#include "world/FieldMap.h"
#include "world/MapInfoFields.h"
#include "world/ObjectHandle.h"
#include "world/OrvelMiniHouse.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/PacketBuild.h"
#include "world/AxialListIterator.h"
#include "world/FieldContainer.h"
#include "world/ZoneFields.h"

namespace house {

using OrvelObjectClass::OrvelMiniHouse;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

namespace {

// Null and non-player objects both give null, so a handle lookup can be passed in unchecked.
OrvelPlayer* HouseAsPlayer(OrvelObject* o) {
    return o != nullptr && o->so_ObjectType() == ObjectKind::Player ? static_cast<OrvelPlayer*>(o) : nullptr;
}

uint32_t HouseCharNo(const OrvelObject& p) { return player::ObjectOps::Of(p).sp_GetCharNo(p); }

// A text of at most max bytes, read no further than n bytes, terminated.
void HouseCopyText(char* out, size_t max, const char* text, size_t n) {
    // Bounded by both limits, so text from a packet needs no terminator.
    const size_t len = text != nullptr ? strnlen(text, std::min(max, n)) : 0;
    // The buffer must hold max + 1 bytes. Clearing it whole supplies the terminator and leaves no
    // old bytes behind a shorter text, which matters because titles and notices are later sent at
    // full fixed length.
    std::memset(out, 0, max + 1);
    if (len != 0) std::memcpy(out, text, len);
}

void HousePut16(uint8_t* at, uint16_t v) { std::memcpy(at, &v, 2); }

// The result lives in a static that the next call overwrites, so use it before asking for another
// name. The extra 0 feeds the format's %c, which ends the text right after the number.
const Name8& HouseAreaName(const char* format, int n) {
    static Name8 name;
    char text[33] = {};
    std::snprintf(text, sizeof text, format, n, 0);
    name.fn_Set(text);
    return name;
}

} // namespace

MiniHouse* MiniHouse::Of(OrvelObject* object) {
    if (object == nullptr || object->so_ObjectType() != ObjectKind::MiniHouse) return nullptr;
    return object->so_FeatureState<MiniHouse>(ObjectFeature::House);
}

// 0xFFFF is the mark for no handle and is answered before the object manager is asked.
MiniHouse* MiniHouse::ByHandle(uint16_t handle) {
    if (handle == 0xFFFF) return nullptr;
    return Of(g_OrvelObjectManager.som_GetObject(handle));
}

uint16_t MiniHouse::smh_Handle() const { return self_.so_OwnHandle(); }

// The stored name outlives the owner's presence, so it is handed out only while place 5 still
// resolves to a player.
const char* MiniHouse::so_mh_GetOwnerName() const {
    return smh_Owner() != nullptr ? ownerName_.fn_Bytes : nullptr;
}

uint32_t MiniHouse::so_mh_GetPlayerRegNum(int place) const {
    return place >= 0 && place < kPlaces ? numbers_[place] : kLeftNumber;
}

OrvelPlayer* MiniHouse::so_mh_GetPlayer(int place) const {
    if (place < 0 || place >= kPlaces || places_[place] == 0xFFFF) return nullptr;
    OrvelPlayer* p = HouseAsPlayer(g_OrvelObjectManager.som_GetObject(places_[place]));
    // A slot reused by another character is not this place's player.
    return p != nullptr && HouseCharNo(*p) == numbers_[place] ? p : nullptr;
}

uint16_t MiniHouse::so_mh_GetPlayerHandle(int place) const {
    const OrvelPlayer* p = so_mh_GetPlayer(place);
    return p != nullptr ? p->so_OwnHandle() : 0xFFFF;
}

// A free place has handle 0xFFFF. The number tells how it became free: kEmptyNumber from building
// or removal, kLeftNumber after somebody left.
void MiniHouse::ClearPlace(int place, uint32_t number) {
    places_[place] = 0xFFFF;
    numbers_[place] = number;
}

// Handle and number are written as a pair, since so_mh_GetPlayer rejects a place whose number does
// not match the character now behind the handle.
void MiniHouse::FillPlace(int place, OrvelPlayer& player) {
    places_[place] = player.so_OwnHandle();
    numbers_[place] = HouseCharNo(player);
}

// Searches first up to, but not including, end, and needs both handle and number to match; -1 when
// there is none.
int MiniHouse::FindPlace(const OrvelPlayer& player, int first, int end) const {
    for (int i = first; i < end; ++i)
        if (places_[i] == player.so_OwnHandle() && numbers_[i] == HouseCharNo(player)) return i;
    return -1;
}

// Prepares the state in three stages: reset and owner's place, the house object on the owner's
// current map, then the house map and the object's brief record. A false return undoes nothing
// done before it, so the places may already be filled.
bool MiniHouse::so_mh_BuildingMiniHouse(OrvelPlayer& owner, const Name3& houseMapName, const char* title,
                                        const char* password, uint8_t maxPlayers, uint8_t itemInfoOpen,
                                        const char* notice) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_BuildingMiniHouse");
    nextBoxCheck_ = 0;
    nextFurnitureHandle_ = 1;
    placeEnd_ = kOwnerPlace;
    // Zero ready steps keep so_mh_Enter answering kNotReady until the boxes and the portal list
    // have been loaded.
    reservedCount_ = kickCount_ = readySteps_ = arrangeMode_ = 0;
    HouseCopyText(password_, 8, password, 8);
    passwordFree_ = password_[0] == 0 ? 1 : 0;
    for (ActionTime& a : actions_) a = ActionTime{};
    portalOpen_ = 0;
    portalCount_ = 0;
    HouseCopyText(title_, 20, title, 20);
    // The limit is an end index in the place array, not a head count. For 10 players it is 15, so
    // places 5 to 14 can be used, the owner's included. The clamp's top, 99, gives 104, which is
    // exactly kPlaces.
    placeLimit_ = uint8_t(std::clamp<int>(maxPlayers, 1, 99) + 5);
    itemInfoOpen_ = itemInfoOpen;
    HouseCopyText(notice_, 100, notice, 100);
    endureDue_ = 0;
    endureCount_ = 0;
    const uint32_t now = ServerTick::Now();
    // Rounds down to a hundred before adding, so the first check falls 511 to 610 ticks ahead: at
    // 12345 it is set to 12300 + 610 = 12910.
    nextEndureCheck_ = now / 100 * 100 + 610;
    // All places are cleared before the owner is filled in below; the other order would wipe him
    // out.
    for (int i = 0; i < kPlaces; ++i) ClearPlace(i, kEmptyNumber);
    for (uint8_t t : kBoxTypes) so_mh_GetFurnitureBox(t)->ib_clear();
    FillPlace(kOwnerPlace, owner);
    placeEnd_ = kOwnerPlace + 1;
    ownerHandle_ = owner.so_OwnHandle();
    ownerName_ = player::ObjectOps::Of(owner).sp_GetCharName(owner);
    dice_.so_mh_DiceTaiSai_Init();

    // Null when the owner stands on no map, or on one that is not a FieldMap; the house cannot be
    // built there.
    FieldMap* map = dynamic_cast<FieldMap*>(owner.so_GetFieldMap());
    if (map == nullptr) return false;
    // The owner's position at this moment becomes the place where people leaving the house come
    // out.
    outsideMap_ = map->fm_Name;
    outsideDirection_ = owner.so_GetFacing();
    outsideX_ = uint32_t(owner.so_GetLocationX());
    outsideY_ = uint32_t(owner.so_GetLocationY());
    *self_.so_GetLocation() = {owner.so_GetLocationX(), owner.so_GetLocationY()};
    self_.so_SetFacing(outsideDirection_);
    if (map->fm_Marking(&self_, 25, 0, 1) != 0) return false;

    houseMap_ = ZoneFields().fc_FindFieldMap(houseMapName);
    if (houseMap_ == nullptr) return false;
    // These signed copies are what so_mh_GetOutsideLocation and smh_OutsidePoint hand out.
    outsideCopyMap_ = outsideMap_;
    outsideCopyX_ = int32_t(outsideX_);
    outsideCopyY_ = int32_t(outsideY_);
    // Both maps must be known by id, since links in either direction are built from these names.
    if (g_MapDataBox.mdb_IDFromName(outsideMap_) < 0 || g_MapDataBox.mdb_IDFromName(houseMapName) < 0) return false;
    houseMapName_ = houseMapName;

    // The house object takes the owner's layer, provided both have a field state.
    if (self_.so_GetFieldState() != nullptr && owner.so_GetFieldState() != nullptr)
        self_.so_GetFieldState()->layer = owner.so_GetFieldState()->layer;
    // Fills the brief record by byte offset: handle, skin id at 2 (0 without a skin), owner's name
    // at 14 and title at 43. so_mh_SendOutSideTitleCmd rewrites the title at the same offset, so
    // the two must stay in step.
    uint8_t* body = self_.smh_Record().bytes();
    HousePut16(body + BriefRecord::MiniHouse::kHandle, self_.so_OwnHandle());
    const HousePlayerState* hs = HousePlayerState::Of(owner);
    HousePut16(body + 2, hs != nullptr && hs->skin.row != nullptr ? hs->skin.row->skinID : 0);
    std::memset(body + 4, 0xFF, 8);
    HousePut16(body + 12, 0xFFFF);
    std::memcpy(body + 14, ownerName_.fn_Bytes, 20);
    std::memcpy(body + 43, title_, 20);
    // The title fills bytes 43 to 62 without a terminator when it is 20 bytes long; this byte ends
    // it.
    body[63] = 0;
    return true;
}

// Takes the object off the field, empties the places and frees the object last, because this state
// belongs to that object and nothing here may be touched afterwards. Players are not moved out by
// this method. The result is true even when freeing fails, which is reported through the
// assertion.
bool MiniHouse::so_mh_RemoveMH() {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_RemoveMH");
    self_.so_Unmark(0, true, 3);
    for (int i = 0; i < kPlaces; ++i) ClearPlace(i, kEmptyNumber);
    placeEnd_ = kOwnerPlace;
    reservedCount_ = 0;
    readySteps_ = 0;
    houseMap_ = nullptr;
    if (!g_OrvelObjectManager.som_FreeObject(self_.so_OwnHandle(), 0, 0x4001))
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMiniHouse::so_mh_RemoveMH : Fail to object free", 0);
    return true;
}

// The order of the checks decides which code a player gets when several reasons apply: a house
// still loading answers kNotReady even to someone on its kick list.
uint16_t MiniHouse::so_mh_Enter(OrvelPlayer* player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_Enter");
    if (player == nullptr) return kNoPlayer;
    if (!so_mh_isReady()) return kNotReady;
    // The helper returns true for a player who is not yet inside, hence the negation.
    if (!so_mh_isAlreadyEnterPlayer(player)) return kPlayerInside;
    // Holders of the reserved state skip the kick list and the player limit. They fill from place
    // 4 downwards: with two already in, the next takes 5 - 1 - 2 = place 2.
    if (abstate::ObjectOps::Of(*player).so_IsAbstateActive(*player, kStateReserved)) {
        if (reservedCount_ >= kReservedPlaces) return kHouseFull;
        FillPlace(kOwnerPlace - 1 - reservedCount_, *player);
        ++reservedCount_;
        return kDone;
    }
    const uint32_t number = HouseCharNo(*player);
    for (int i = 0; i < kickCount_; ++i)
        if (kick_[i] == number) return kKicked;
    // Compares end index with end index; with a limit of 15, placeEnd_ 15 means ten people are in
    // and the house is full.
    if (placeEnd_ >= placeLimit_) return kHouseFull;
    FillPlace(placeEnd_, *player);
    ++placeEnd_;
    return kDone;
}

// Reads the opposite of its name: true means the player holds no place here and may enter, false
// means he is inside already or is null. Reserved places are searched as well.
bool MiniHouse::so_mh_isAlreadyEnterPlayer(OrvelPlayer* player) const {
    if (player == nullptr) return false;
    const uint32_t number = HouseCharNo(*player);
    for (int i = smh_FirstPlace(); i < placeEnd_; ++i) {
        if (places_[i] == player->so_OwnHandle() && numbers_[i] == number) {
            Logs::InnerMiniHouseLog << "OrvelObjectClass::OrvelMiniHouse::so_mh_isAlreadyEnterPlayer A("
                                    << int64_t(numbers_[i]) << ") B(" << int64_t(number) << ")" << TextLog::endl;
            return false;
        }
        // The same character number under another handle also counts as inside, so a character who
        // comes back with a new handle is refused until his old place is freed.
        if (numbers_[i] == number) {
            Logs::InnerMiniHouseLog << "OrvelObjectClass::OrvelMiniHouse::so_mh_isAlreadyEnterPlayer"
                                    << int64_t(number) << TextLog::endl;
            return false;
        }
    }
    return true;
}

// Parameters are flagged as changed only if the state was really active, so calling this for a
// player without it costs nothing.
void MiniHouse::ResetArrangeState(OrvelObject& player) {
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(player);
    if (!ops.so_IsAbstateActive(player, kStateArrange)) return;
    ops.so_AbnormalState_Reset(player, kStateArrange);
    player.smo_SetParameterChanged();
}

// Frees the player's place and closes the gap, so that both the reserved block and the owner and
// visitor block stay contiguous. The dice table and the arrange state are dealt with first, even
// if he turns out to hold no place; that case returns false.
bool MiniHouse::so_mh_Out(OrvelPlayer* player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_Out");
    if (player == nullptr) return false;
    dice_.dt_PlayerGone(*player);
    ResetArrangeState(*player);
    // A reserved place is left from wherever the player holds one: his state
    // may have begun or ended since he came in.
    const int reserved = FindPlace(*player, smh_FirstPlace(), kOwnerPlace);
    if (reserved >= 0) {
        // The reserved block must stay against the owner's place, so entries below the gap move up
        // by one. With places 3 and 4 taken and 4 leaving, the entry in 3 moves to 4 and place 3
        // is cleared.
        for (int i = reserved; i > smh_FirstPlace(); --i) {
            places_[i] = places_[i - 1];
            numbers_[i] = numbers_[i - 1];
        }
        // Must come before the count drops, because smh_FirstPlace() is computed from that count.
        ClearPlace(smh_FirstPlace(), kLeftNumber);
        --reservedCount_;
        return true;
    }
    if (placeEnd_ < kOwnerPlace + 1) return false;
    const int place = FindPlace(*player, kOwnerPlace, placeEnd_);
    if (place < 0) return false;
    // Later visitors move down one place. With 5, 6 and 7 taken and 6 leaving, the entry in 7
    // moves to 6 and placeEnd_ goes from 8 to 7. Place numbers are therefore not stable across a
    // departure.
    for (int i = place; i + 1 < placeEnd_; ++i) {
        places_[i] = places_[i + 1];
        numbers_[i] = numbers_[i + 1];
    }
    ClearPlace(placeEnd_ - 1, kLeftNumber);
    --placeEnd_;
    return true;
}

// A house without a password accepts anything, null included; otherwise null fails and up to 8
// bytes are compared, case included.
bool MiniHouse::so_mh_CheckPassword(const char* text, size_t n) const {
    if (passwordFree_) return true;
    if (text == nullptr) return false;
    char given[9];
    HouseCopyText(given, 8, text, n);
    return std::strncmp(given, password_, 8) == 0;
}

// Both counts leave out the five reserved places but include the owner: placeEnd_ 8 is reported as
// 3 people, limit 15 as 10.
bool MiniHouse::so_mh_GetSetting(uint8_t* answer) const {
    answer[6] = passwordFree_;
    answer[7] = uint8_t(placeEnd_ - kOwnerPlace);
    answer[8] = uint8_t(placeLimit_ - kOwnerPlace);
    return true;
}

namespace {
// The two constants of the visit token; the client knows them too.
constexpr uint32_t kTokenKeyA = 0x5A3C96, kTokenKeyB = 0x9E1B47;
} // namespace

// Writes 3-byte entries (level, handle) from offset 142, with their count at 141. With up to 99
// people the buffer must hold 142 + 3 * 99 = 439 bytes. Without an owner it returns false after
// the entries, leaving the token, notice and settings unwritten.
bool MiniHouse::so_mh_GetVisitorInfo(uint8_t* answer, uint32_t value) const {
    int count = 0;
    for (int i = kOwnerPlace; i < placeEnd_; ++i) {
        const OrvelPlayer* p = so_mh_GetPlayer(i);
        uint8_t* entry = answer + 142 + 3 * count;
        // A place whose player no longer resolves still gets an entry, with level 0 and handle
        // 0xFFFF, so the count matches the places in use.
        entry[0] = p != nullptr ? player::ObjectOps::Of(*p).so_GetLevel(*p) : 0;
        HousePut16(entry + 1, p != nullptr ? p->so_OwnHandle() : 0xFFFF);
        ++count;
    }
    answer[141] = uint8_t(count);
    if (smh_Owner() == nullptr) return false;
    const uint32_t t = ServerTick::Now() & 0x7FFFFFF;
    char token[31];
    // Three numbers padded to ten digits make 30 characters plus the terminator, exactly the 31
    // bytes of the buffer; the largest 32-bit value has ten digits, so nothing is cut. The first
    // number is the tick itself, from which the XOR in the other two can be undone.
    std::snprintf(token, sizeof token, "%010u%010u%010u", t, t ^ value ^ kTokenKeyA,
                  t ^ so_mh_GetOwnerRegNum() ^ kTokenKeyB);
    std::memcpy(answer + 109, token, 31);
    answer[7] = itemInfoOpen_;
    std::memcpy(answer + 8, notice_, 100);
    answer[6] = uint8_t(placeLimit_ - kOwnerPlace);
    return true;
}

// Only puts the number on the list that so_mh_Enter consults; moving the player out is a separate
// step. Reserved holders are not searched and give kNotInside. A full list of 20 is reported
// first, even for a number already on it.
uint16_t MiniHouse::so_mh_KickOut(uint32_t number) {
    if (kickCount_ >= kKickMax) return kKickListFull;
    bool inside = false;
    for (int i = kOwnerPlace; i < placeEnd_; ++i) inside = inside || numbers_[i] == number;
    if (!inside) return kNotInside;
    for (int i = 0; i < kickCount_; ++i)
        if (kick_[i] == number) return kAlreadyKicked;
    kick_[kickCount_++] = number;
    return kDone;
}

uint16_t MiniHouse::so_mh_KickOutCancel(uint32_t number) {
    for (int i = 0; i < kickCount_; ++i) {
        if (kick_[i] != number) continue;
        // Closes the gap, because so_mh_Enter and so_mh_KickOut read just the first kickCount_
        // entries.
        for (int j = i; j + 1 < kickCount_; ++j) kick_[j] = kick_[j + 1];
        kick_[--kickCount_] = 0xFFFFFFFF;
        return kDone;
    }
    return kNotOnKickList;
}

uint16_t MiniHouse::so_mh_reSetMaxPlayer(uint8_t n) {
    if (n == 0 || n >= 100) return kMaxPlayerInvalid;
    // Nobody is pushed out by a lower limit: with four people in, placeEnd_ is 9, so 3 is refused
    // (8 < 9), while 4 is accepted and leaves the house full.
    if (n + 5 < placeEnd_) return kMaxPlayerBelowInside;
    placeLimit_ = uint8_t(n + 5);
    return kDone;
}

// Changes, sets or removes the password, and the code tells the caller which happened. A new one
// may have at most 7 bytes.
uint16_t MiniHouse::so_mh_reSetPassword(const char* text, size_t n) {
    // Reads one byte past the field's 8, so a text that is too long is noticed instead of being
    // cut.
    const size_t len = text != nullptr ? strnlen(text, std::min<size_t>(9, n)) : 0;
    char given[10] = {};
    if (len != 0) std::memcpy(given, text, len);
    // Giving the current password again succeeds without a change. This comes before the length
    // check, so an 8-byte password set at building can be repeated. An empty text on a house
    // without a password also ends here.
    if (std::strncmp(given, password_, 8) == 0 && (len <= 8)) return kPasswordChanged;
    if (len == 0) {
        passwordFree_ = 1;
        std::memset(password_, 0, sizeof password_);
        return kPasswordRemoved;
    }
    if (len >= 8) return kPasswordTooLong;
    // Read before the flag is cleared, since it decides between the codes for changed and newly
    // set.
    const bool had = passwordFree_ == 0;
    passwordFree_ = 0;
    HouseCopyText(password_, 8, given, len);
    return had ? kPasswordChanged : kPasswordSet;
}

uint16_t MiniHouse::so_mh_reSetTitle(const char* text, size_t n) {
    // Reading up to 21 bytes separates a full 20-byte title from a longer one, which is refused
    // and leaves the old title in place.
    const size_t len = text != nullptr ? strnlen(text, std::min<size_t>(21, n)) : 0;
    if (len > 20) return kTitleTooLong;
    HouseCopyText(title_, 20, text, len);
    return kDone;
}

// Updates the object's brief record first, then tells those in range of the house object. The
// record is updated even when the broadcast cannot be built or the object is on no map.
void MiniHouse::so_mh_SendOutSideTitleCmd() {
    std::memcpy(self_.smh_Record().bytes() + 43, title_, 20);
    PacketBuilder<32> out;
    PacketBuild b(out, 35, 49);
    b.u16(self_.so_OwnHandle()).bytes(title_, 20).u8(0);
    AxialListPacketBroadcast broadcast(out, b.pb_Length());
    if (broadcast.alpb_Length() == 0 || self_.so_GetFieldMap() == nullptr) return;
    self_.so_AllOfRange_Class1(g_ScanSerial.sc_Next(), self_.so_GetLocation(), 0, nullptr, &broadcast, false,
                               kNoObject);
}

uint16_t MiniHouse::so_mh_reSetNotify(uint8_t length, const char* text, size_t n) {
    if (length > 100) return kNoticeTooLong;
    // A bounded copy: it stops at the text's end or terminator and clears the rest.
    const size_t len = text != nullptr ? strnlen(text, std::min<size_t>(length, n)) : 0;
    std::memset(notice_, 0, length);
    if (len != 0) std::memcpy(notice_, text, len);
    notice_[100] = 0;
    return kDone;
}

uint16_t MiniHouse::so_mh_SetArrangeMode(uint8_t mode) {
    const uint8_t on = mode != 0 ? 1 : 0;
    if (mode == arrangeMode_) return kArrangeSame;
    arrangeMode_ = on;
    // Starts behind the owner's place, so neither the owner nor reserved holders are given the
    // arrange state here.
    for (int i = kOwnerPlace + 1; i < placeEnd_; ++i)
        if (OrvelPlayer* p = so_mh_GetPlayer(i)) so_mh_SendArrangeMode(*p);
    return on ? kArrangeOn : kArrangeOff;
}

// Brings one player in line with the current mode, whichever it is: it sets the state when the
// mode is on and removes it when off.
void MiniHouse::so_mh_SendArrangeMode(OrvelObject& player) {
    abstate::ObjectOps& ops = abstate::ObjectOps::Of(player);
    if (arrangeMode_ == 0) {
        ResetArrangeState(player);
        return;
    }
    ops.so_AbnormalState_SetByIndex(player, nullptr, kStateArrange, 1, true, 4200000000u, 4200000000u, 9);
}

// Judges a forced move but moves nobody. The two area codes mean the visitor was found and tell
// where the point lies; the other codes are refusals.
uint16_t MiniHouse::so_mh_CompulsionMoveTo(uint16_t handle, uint32_t x, uint32_t y) const {
    if (smh_Owner() == nullptr) return kNoOwnerOrEmpty;
    if (handle == so_mh_GetOwnerHandle()) return kOwnerHandle;
    int place = -1;
    for (int i = kOwnerPlace + 1; i < placeEnd_ && place < 0; ++i)
        if (places_[i] == handle) place = i;
    if (place < 0) return kNotVisitor;
    // The handle alone may meanwhile belong to another character; so_mh_GetPlayer also checks the
    // number.
    if (so_mh_GetPlayer(place) == nullptr) return kNoOwnerOrEmpty;
    return smh_InFurnitureArea(float(x), float(y)) ? kInFurnitureArea : kOutFurnitureArea;
}

bool MiniHouse::smh_InFurnitureArea(float x, float y) const {
    if (houseMap_ == nullptr) return false;
    // Written as a negated test so that NaN, which fails every comparison, is refused too. The
    // upper bound of 2^32 keeps the conversion to uint32_t below within range.
    if (!(x >= 0 && y >= 0 && x < 4294967296.0f && y < 4294967296.0f)) return false;
    // The house map can name up to nine areas, FURNITURE_ARE1 to FURNITURE_ARE9; a point in one of
    // them is enough.
    for (int n = 1; n <= 9; ++n)
        if (houseMap_->fm_IsInArea(HouseAreaName("FURNITURE_ARE%d%c", n), uint32_t(x), uint32_t(y))) return true;
    return false;
}

// The record is cleared and given the client map before the checks, so on false it is partly
// filled and must not be used.
bool MiniHouse::so_mh_GetOutsideLocation(MapLinkRecord* out) const {
    std::memset(out, 0, sizeof *out);
    out->mlr_SetClientMap(outsideCopyMap_);
    if (g_MapDataBox.mdb_IDFromName(outsideCopyMap_) < 0) return false;
    out->mlr_SetMap(outsideCopyMap_);
    out->mlr_SetPoint(outsideCopyX_, outsideCopyY_);
    return !outsideCopyMap_.fn_IsEmpty();
}

// The arrival point is the default point in the house map's own table row; without such a row the
// cleared record is left and the result is false.
bool MiniHouse::so_mh_GetInsideLocation(MapLinkRecord* out) const {
    std::memset(out, 0, sizeof *out);
    const int32_t id = g_MapDataBox.mdb_IDFromName(houseMapName_);
    if (id < 0) return false;
    const MapInfo* row = g_MapDataBox[uint32_t(id)];
    if (row == nullptr) return false;
    out->mlr_SetClientMap(houseMapName_);
    out->mlr_SetMap(houseMapName_);
    out->mlr_SetPoint(int32_t(MapInfoWorldField::DefaultX(row)), int32_t(MapInfoWorldField::DefaultY(row)));
    return true;
}

// Limits how often one key may act. Accepted at tick 1000, the key is refused through 1020 and
// accepted again at 1021; refused tries do not move the stored tick.
bool MiniHouse::so_mh_CheckActionInterval(uint16_t key, uint32_t now) {
    for (ActionTime& a : actions_)
        if (a.key == key) {
            if (a.tick + 20 >= now) return false;
            a.tick = now;
            return true;
        }
    // A free slot is taken only after the whole table was searched for the key, so no key gets two
    // slots. With all 294 slots in use, a new key is refused.
    for (ActionTime& a : actions_)
        if (a.key == 0xFFFF) {
            a.key = key;
            a.tick = now;
            return true;
        }
    return false;
}

// Loops over kBoxTypes use the result without a null check, so a type added there needs a case
// here.
ItemBag* MiniHouse::so_mh_GetFurnitureBox(uint8_t boxType) {
    switch (boxType) {
    case 3: return &box3_;
    case 13: return &box13_;
    case 14: return &box14_;
    case 16: return &box16_;
    default: return nullptr;
    }
}

// Loads a box that may arrive in several parts. The first-part flag empties the box, each part
// adds its items, and the last-part flag triggers the finishing work and counts the load step.
bool MiniHouse::so_mh_SaveMHInven(const uint8_t* part, int n, uint8_t boxType) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::so_mh_SaveMHInven");
    ItemBag* box = so_mh_GetFurnitureBox(boxType);
    if (box == nullptr || part == nullptr || n < 3) return false;
    const uint8_t flags = part[1], count = part[2];
    if (flags & 1) box->ib_clear();
    box->ib_Initializetotal(count, part + 3, n - 3, boxType);
    if ((flags & 2) == 0) return true;
    OrvelPlayer* owner = smh_Owner();
    // Without an owner the step is not counted, so the house does not become ready through this
    // box.
    if (owner == nullptr) {
        Logs::InnerMiniHouseLog << "cannot find player regnum[" << int64_t(so_mh_GetOwnerRegNum()) << "]"
                                << TextLog::endl;
        return false;
    }
    for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
        ItemInventoryCell* cell = box->ib_MutableCell(slot);
        if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) continue;
        uint8_t* a = cell->iic_Item.ir_Attr;
        // Each item gets a new furniture handle at bytes 1 and 2 of its attributes, whether placed
        // or stored. The handles count up across all boxes, so one handle can name a piece without
        // its box.
        HousePut16(a + 1, nextFurnitureHandle_++);
        if (const MiniHouseFurniture* row = minihouse_table::FurnitureRow(cell->iic_Item.ir_ItemID)) {
            uint32_t endDate;
            // The end date sits at an odd offset in the attribute bytes, so it is copied out
            // rather than read through a pointer.
            std::memcpy(&endDate, a + 23, 4);
            uint8_t grade;
            if (g_MiniHouseEndureDataBox.mhe_GetGrade(row->endureRow, endDate, &grade)) a[27] = grade;
        }
    }
    if (boxType == 16) DiceTaiSai_BoxLoaded(*this);
    ++readySteps_;
    // Whichever load step comes fifth sets the time of the next endurance check; box loads and the
    // portal list may finish in any order.
    if (so_mh_isReady()) so_mh_EndureGradeDownTimeUpdate(ServerTick::Now());
    // Sends nothing while the house is not ready, so the boxes loaded early stay silent.
    smh_SendFurnitureInfo(*owner);
    return true;
}

// Entries are packed 6 bytes each, id then time. No length is passed, so the caller must guarantee
// the bytes for the count; entries beyond 50 are ignored.
void MiniHouse::so_mh_SetPortalList(uint16_t count, const uint8_t* entries) {
    portalCount_ = std::min<uint16_t>(count, kPortalMax);
    for (int i = 0; i < portalCount_; ++i) {
        std::memcpy(&portals_[i].id, entries + 6 * i, 2);
        std::memcpy(&portals_[i].time, entries + 6 * i + 2, 4);
    }
    ++readySteps_;
    if (so_mh_isReady()) so_mh_EndureGradeDownTimeUpdate(ServerTick::Now());
}

// The return value says whether the check could run; *changed says whether a placed item got
// another grade. Stored items are regraded silently, and the change list is rebuilt from empty on
// each call.
bool MiniHouse::so_mh_EndureGradeUpdate(bool* changed) {
    *changed = false;
    endureDue_ = 0;
    endureCount_ = 0;
    if (!so_mh_isReady() || smh_Owner() == nullptr) return false;
    for (uint8_t t : kBoxTypes) {
        ItemBag* box = so_mh_GetFurnitureBox(t);
        for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
            ItemInventoryCell* cell = box->ib_MutableCell(slot);
            if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) continue;
            const MiniHouseFurniture* row = minihouse_table::FurnitureRow(cell->iic_Item.ir_ItemID);
            if (row == nullptr) continue;
            uint8_t* a = cell->iic_Item.ir_Attr;
            uint32_t endDate;
            std::memcpy(&endDate, a + 23, 4);
            uint8_t grade;
            if (!g_MiniHouseEndureDataBox.mhe_GetGrade(row->endureRow, endDate, &grade) || grade == a[27]) continue;
            a[27] = grade;
            if ((a[0] & 1) == 0) continue;
            // A full list stops taking entries, but the item's grade and *changed are still
            // updated.
            if (endureCount_ < kEndureEntries) {
                uint16_t handle;
                std::memcpy(&handle, a + 1, 2);
                endure_[endureCount_++] = {handle, grade, 0};
            }
            *changed = true;
        }
    }
    return true;
}

// The owner gets whole item records for managing his boxes, visitors just what is needed to show
// placed furniture. An owner is told by character number, not by handle.
bool MiniHouse::smh_SendFurnitureInfo(OrvelPlayer& player) {
    FUNCTION_TRACE("OrvelObjectClass::OrvelMiniHouse::smh_SendFurnitureInfo");
    if (!so_mh_isReady()) return false;
    if (smh_Owner() == nullptr) return false;
    if (HouseCharNo(player) == so_mh_GetOwnerRegNum()) return smh_SendOwnerFurniture(player);
    // 35/9: every placed item of the four boxes.
    PacketBuilder<8192> out;
    PacketBuild b(out, 35, 9);
    b.u8(0).u8(255);
    uint8_t count = 0;
    for (uint8_t t : kBoxTypes) {
        const ItemBag* box = so_mh_GetFurnitureBox(t);
        // The count travels in one byte, hence the cap. At 21 bytes an item, 255 items and the 4
        // leading bytes make 5359, which fits the 8192-byte packet.
        for (int slot = 0; slot < box->ib_Capacity() && count < 255; ++slot) {
            const ItemRecord& item = box->ib_Cell(slot).iic_Item;
            if (item.ir_IsEmpty() || (item.ir_Attr[0] & 1) == 0) continue;
            b.bytes(item.ir_Attr + 1, 2).u16(item.ir_ItemID).bytes(item.ir_Attr + 7, 16).u8(item.ir_Attr[27]);
            ++count;
        }
    }
    // The count was written as 0 right after the two-byte command word and is filled in once it is
    // known.
    reinterpret_cast<uint8_t*>(out.pp_Data())[2] = count;
    if (!b.pb_Finish()) {
        g_Assert.ac_AssertFail("OrvelObjectClass::OrvelMiniHouse::smh_SendFurnitureInfo : Packet Too Long",
                               b.pb_Length());
        return true;
    }
    player.so_SendProtocol(out);
    return true;
}

// Asks the database to store the changed copy; an unknown box, an empty cell, or a request that
// cannot be opened or sent gives false.
bool MiniHouse::smh_SendFurnitureChange(OrvelPlayer& owner, uint8_t boxType, int slot, const ItemRecord& copy,
                                        const char* name) {
    ItemBag* box = so_mh_GetFurnitureBox(boxType);
    const ItemInventoryCell* cell = box != nullptr ? box->ib_MutableCell(slot) : nullptr;
    if (cell == nullptr || cell->iic_Item.ir_IsEmpty()) return false;
    const uint16_t word = ItemCellLocation::icl_Make(boxType, uint16_t(slot));
    ItemDB::Request req(owner, 1, name, {{0, 0}, 0});
    if (!req.Ok()) return false;
    PacketBuild b(req.Packet(), 13, 73);
    b.u16(owner.so_OwnHandle()).u32(HouseCharNo(owner)).u16(req.LockIndex());
    b.bytes(&copy.ir_RegNo, 8).u16(copy.ir_ItemID);
    uint8_t form[256];
    const uint8_t* end = cell->iic_Kind->iac_WriteAttribute(copy, form);
    b.bytes(form, int32_t(end - form));
    if (!req.Send(b.pb_Length())) return false;
    // Source and target are the same cell word, because the piece changes in place. The copy is
    // stored under the lock once the request has been sent, and Done() follows.
    req.Locks().icl_StoreFurniture(req.LockIndex(), word, copy, word, word);
    req.Done();
    return true;
}

// Works in two passes: it sends the four boxes in parts, then looks for pieces whose box or
// position does not fit and requests their correction.
bool MiniHouse::smh_SendOwnerFurniture(OrvelPlayer& owner) {
    const char* tooLong = "OrvelObjectClass::OrvelMiniHouse::smh_SendFurnitureInfo : Packet Too Long";
    const CharacterInventory& inventory = PlayerItems::OfPlayer(owner).inventory;
    for (uint8_t t : kBoxTypes) {
        const ItemBag* box = so_mh_GetFurnitureBox(t);
        int sent = 0;
        // Parts of at most 8000 bytes until every item went out.
        for (int round = 0; round < 98; ++round) {
            PacketBuilder<8200> out;
            uint8_t* data = reinterpret_cast<uint8_t*>(out.pp_SetProtocol(35, 8));
            uint8_t count = 0;
            const int before = sent;
            const int n = inventory.ci_FillBufferInventoryItem(&count, data + 5, 8000, t, &sent, 8000, box);
            data[2] = count;
            data[3] = t;
            data[4] = 0;
            if (n < 0 || !out.pp_SetPacketLen(5 + n)) {
                g_Assert.ac_AssertFail(tooLong, n);
                break;
            }
            owner.so_SendProtocol(out);
            // sent carries the progress from part to part. Stopping when a part adds nothing
            // prevents repeated packets; an empty box still sends one part with count 0.
            if (count == 0 || sent == before || sent >= box->ib_CountItems()) break;
        }
    }
    // Every stored item, and any placed one off the furniture areas, goes
    // back to the reset point, stored.
    const char* name = "OrvelObjectClass::OrvelPlayer::so_mh_ReArrangeFurniture";
    InventoryLocking::InventoryCellLockList& locks = PlayerItems::OfPlayer(owner).inventory.locks;
    for (uint8_t t : kBoxTypes) {
        ItemBag* box = so_mh_GetFurnitureBox(t);
        for (int slot = 0; slot < box->ib_Capacity(); ++slot) {
            const ItemRecord& item = box->ib_Cell(slot).iic_Item;
            // A locked cell already has a change under way, so it is left alone.
            if (item.ir_IsEmpty() || locks.icl_IsLocked(t, uint16_t(slot))) continue;
            // A piece whose type names another box (or a portal) goes there.
            if (const MiniHouseFurniture* row = minihouse_table::FurnitureRow(item.ir_ItemID)) {
                const uint8_t kind = minihouse_table::BoxOfType(row->typeText);
                if (kind != t && kind != minihouse_table::kNoBox) {
                    so_mh_StoreFurniture(&owner, item, uint16_t(slot), t);
                    continue;
                }
            }
            float point[3];
            std::memcpy(point, item.ir_Attr + 7, sizeof point);
            const bool placed = (item.ir_Attr[0] & 1) != 0;
            // Exact comparison of floats works here because the reset point is written below from
            // the same constants and copied as bytes.
            const bool reset = point[0] == 276.0f && point[1] == 389.0f && point[2] == 6.0f;
            // A placed piece stays if it lies in a furniture area at a height from 700 to 900. One
            // at height 650 is reset even inside an area.
            if (placed && smh_InFurnitureArea(point[0], point[1]) && point[2] >= 700.0f && point[2] <= 900.0f)
                continue;
            if (!placed && reset) continue;
            // The correction is made on a copy, so the box keeps the old position until the
            // database answers.
            ItemRecord copy = item;
            const float fresh[4] = {276.0f, 389.0f, 6.0f, 0.0f};
            std::memcpy(copy.ir_Attr + 7, fresh, sizeof fresh);
            copy.ir_Attr[0] &= uint8_t(~1u);
            smh_SendFurnitureChange(owner, t, slot, copy, name);
        }
    }
    return true;
}

// Logs the listed changes and sends them to the map where the owner stands; when he is gone, the
// log lines are still written but no packet goes out.
void MiniHouse::smh_AnnounceEndure() {
    const char* ownerName = ownerName_.fn_Bytes;
    // One byte more than the 20 copied, so a name that fills its field is still terminated for the
    // log.
    char text[21] = {};
    std::memcpy(text, ownerName, 20);
    PacketBuilder<1400> out;
    PacketBuild b(out, 35, 97);
    const uint8_t count = uint8_t(std::min<int>(endureCount_, 255));
    b.u8(count);
    for (int i = 0; i < count; ++i) {
        const EndureChange& e = endure_[i];
        b.u16(e.handle).u8(e.grade).u8(0);
        Logs::InnerMiniHouseLog << "Furniture Endure - [" << text << "] FurnitureHnd(" << int64_t(e.handle)
                                << ") EndureGrade(" << int64_t(e.grade) << ") isRePair(0)" << TextLog::endl;
    }
    OrvelPlayer* owner = smh_Owner();
    if (owner == nullptr) return;
    AxialListPacketBroadcast broadcast(out, b.pb_Length());
    if (broadcast.alpb_Length() == 0) return;
    owner->so_AllInMap1(&broadcast, true);
}

// Runs the house's timed work: portals and dice on each call, endurance and box checks when their
// own times come. The position test only raises an assertion and does not stop the rest.
bool MiniHouse::so_Routine(uint32_t now) {
    FieldMapBase* map = self_.so_GetFieldMap();
    if (map != nullptr && self_.so_IsMarked() &&
        (uint32_t(self_.so_GetLocationX()) >= map->fm_Width || uint32_t(self_.so_GetLocationY()) >= map->fm_Height))
        g_Assert.ac_AssertFail("fm_IsInFieldSize : MiniHouse", 0);
    RoutinePortals(now);
    if (now >= nextEndureCheck_) {
        // Set ahead of the check, so a check that cannot run or finds no change is also repeated
        // after 600 ticks.
        nextEndureCheck_ = now + 600;
        bool changed = false;
        if (so_mh_EndureGradeUpdate(&changed) && changed) {
            smh_AnnounceEndure();
            // Its users are told on the house map, where the owner stands.
            if (OrvelPlayer* owner = smh_Owner())
                for (int i = 0; i < endureCount_; ++i) so_mh_StopFurnitureEmotion(endure_[i].handle, *owner);
        }
    }
    // Building sets this time to 0, so the first call after it runs the box and player checks at
    // once.
    if (now >= nextBoxCheck_) {
        nextBoxCheck_ = now + 300;
        if (so_mh_isReady() && smh_Owner() != nullptr)
            for (uint8_t t : kBoxTypes) {
                smh_FurnitureActivCheck(t);
                // The dice table's item expires through its table.
                if (t != 16) smh_FurnitureLimitCheck(t);
            }
        RoutinePortalExpiry(now);
        // Stands outside the ready test, so disconnected players are handled even while the house
        // is still loading.
        RoutinePlayerChecks();
    }
    dice_.dt_Routine(now);
    return true;
}

// Walks owner, visitors and reserved holders, and links outside those who have lost their house
// handle or their connection.
void MiniHouse::RoutinePlayerChecks() {
    for (int i = smh_FirstPlace(); i < placeEnd_; ++i) {
        OrvelPlayer* p = so_mh_GetPlayer(i);
        if (p == nullptr) continue;
        HousePlayerState* hs = HousePlayerState::Of(*p);
        if (hs == nullptr) continue;
        const Name5& name = player::ObjectOps::Of(*p).sp_GetCharName(*p);
        char text[21];
        name.n5_ToCString(text);
        MapLinkRecord outside;
        // The player holds a place here although his own state names no house; the handle is put
        // back before he is linked outside.
        if (hs->miniHouse == HousePlayerState::kNoHouse) {
            PrintDebugMessage(1, "Msg", "minihouse error(invalid MH handle) : mhnd(%d) - (%s : %d, %d), ",
                              int(smh_Handle()), text, int(HouseCharNo(*p)), int(p->so_OwnHandle()));
            hs->miniHouse = smh_Handle();
            if (so_mh_GetOutsideLocation(&outside)) p->so_LinkTo(outside, 6, 9);
        }
        if (player::ObjectOps::Of(*p).sp_IsDisconnected(*p)) {
            // A failed link is just logged. His place is not cleared here, so while he keeps it,
            // the next check, about 300 ticks later, tries again.
            if (!so_mh_GetOutsideLocation(&outside) || !p->so_LinkTo(outside, 6, 9))
                PrintDebugMessage(1, "Msg", "minihouse error(Logout Fail) : mhnd(%d) - (%s : %d, %d), ",
                                  int(smh_Handle()), text, int(HouseCharNo(*p)), int(p->so_OwnHandle()));
        }
    }
}

} // namespace house
