#pragma once
// A built mini house: who is inside (owner, visitors, reserved places), its
// settings, kick list, arrange mode, the owner's four furniture boxes, the
// load steps after which it admits players, and its routine. One per house
// object, kept in the object's ObjectFeature::House slot.
#include <cstdint>

#include "foundation/Names.h"
#include "house/DiceTaiSai.h"
#include "item/ItemBox.h"
#include "world/MapLinkRecord.h"
#include "world/ObjectFeature.h"

namespace OrvelObjectClass {
class OrvelObject;
class OrvelPlayer;
class OrvelMiniHouse;
} // namespace OrvelObjectClass
class FieldMap;
struct MiniHouseFurnitureObjEffect;
class ItemInventoryCell;

namespace house {

enum MiniHouseCode : uint16_t {
    kDone = 4481,
    kMayNotAct = 4482,
    kNotInHouse = 4484,
    kAlreadyInHouse = 4485,
    kHouseNotFound = 4487,
    kNotOwner = 4488,
    kTitleTooLong = 4489,
    kPasswordTooLong = 4490,
    kMaxPlayerInvalid = 4491,
    kMaxPlayerBelowInside = 4492,
    kKickSelf = 4493,
    kNotOnKickList = 4494,
    kKickListFull = 4495,
    kAlreadyKicked = 4496,
    kKickTargetNotFound = 4497,
    kNotInside = 4498,
    kNotOnMap = 4499,
    kNoOutside = 4500,
    kOutsideZones = 4501,
    kNoHouseObject = 4502,
    kTooClose = 4505,
    kNoSkill = 4506,
    kWrongPassword = 4507,
    kKicked = 4508,
    kHouseFull = 4509,
    kNotReady = 4511,
    kTooFar = 4512,
    kNoPlayer = 4513,
    kPlayerInside = 4516,
    kNotMiniHouse = 4545,
    kArrangeOn = 4546,
    kArrangeOff = 4547,
    kArrangeSame = 4549,
    kFurnitureLoadFailed = 4559,
    kInFurnitureArea = 4560,
    kOutFurnitureArea = 4561,
    kNotVisitor = 4562,
    kNoOwnerOrEmpty = 4563,
    kOwnerHandle = 4564,
    kPasswordChanged = 4565,
    kPasswordRemoved = 4566,
    kPasswordSet = 4567,
    kNoticeTooLong = 6600,
    kPortalAlreadyOpen = 6648,
    kPortalNotListed = 6649,
    kNoPortalOpen = 6656,
};

// Furniture emotion codes.
enum EmotionCode : uint16_t {
    kEmotionAllowed = 5896,
    kEmotionIncomplete = 5897,
    kEmotionTooFar = 5901,
    kEmotionSeatTaken = 5902,
    kEmotionWorn = 5903,
    kEmotionNoFurniture = 5904,
    kEmotionSeatTooHigh = 5905,
};

// The players an effect reached, in the order it reached them (at most the
// 125 handles a 256-byte answer holds).
struct EffectReach {
    static constexpr int kMax = 125;
    uint16_t count = 0;
    uint16_t handles[kMax] = {};
    void Add(uint16_t h) {
        if (count < kMax) handles[count++] = h;
    }
};

constexpr uint16_t kSkinRowFound = 4097, kNoSkinRow = 4102;
constexpr uint16_t kStateReserved = 288, kStateArrange = 290;

class MiniHouse : public ObjectFeatureState {
public:
    static constexpr int kPlaces = 104, kOwnerPlace = 5, kReservedPlaces = 5, kKickMax = 20;
    static constexpr int kActionTimes = 294, kPortalMax = 50, kEndureEntries = 294;
    static constexpr uint32_t kEmptyNumber = 0xFFFF, kLeftNumber = 0xFFFFFFFF;
    static constexpr uint8_t kReadySteps = 5;
    static constexpr uint8_t kBoxTypes[4] = {3, 13, 14, 16};

    template <uint8_t Type>
    class Box : public ItemBagOf<98, Type> {};

    struct EndureChange {
        uint16_t handle;
        uint8_t grade, repaired;
    };

    explicit MiniHouse(OrvelObjectClass::OrvelMiniHouse& self) : self_(self), dice_(*this) {}
    // The state of a house object; null for any other object.
    static MiniHouse* Of(OrvelObjectClass::OrvelObject* object);
    // The house of a handle; null when the handle names no house.
    static MiniHouse* ByHandle(uint16_t handle);
    OrvelObjectClass::OrvelMiniHouse& smh_Object() { return self_; }
    uint16_t smh_Handle() const;

    // --- identity, places ---
    const char* so_mh_GetOwnerName() const;
    const char* so_mh_GetTitle() const { return title_; }
    uint8_t so_mh_GetMaxPlayer() const { return placeLimit_; }
    uint32_t so_mh_GetPlayerRegNum(int place) const;
    uint16_t so_mh_GetPlayerHandle(int place) const;
    // The player in a place; null for an empty place, or one whose player
    // is gone or was replaced in his slot.
    OrvelObjectClass::OrvelPlayer* so_mh_GetPlayer(int place) const;
    uint8_t so_mh_GetPlayerEnd() const { return placeEnd_; }
    uint8_t so_mh_GetReservedCount() const { return reservedCount_; }
    uint32_t so_mh_GetOwnerRegNum() const { return numbers_[kOwnerPlace]; }
    uint16_t so_mh_GetOwnerHandle() const { return so_mh_GetPlayerHandle(kOwnerPlace); }
    OrvelObjectClass::OrvelPlayer* smh_Owner() const { return so_mh_GetPlayer(kOwnerPlace); }
    // Everyone in the house: places 5 - reserved count .. place end - 1.
    int smh_FirstPlace() const { return kOwnerPlace - reservedCount_; }
    uint8_t so_mh_isPasswordFree() const { return passwordFree_; }
    uint8_t smh_ArrangeMode() const { return arrangeMode_; }
    uint8_t smh_ItemInfoOpen() const { return itemInfoOpen_; }
    const char* smh_Notice() const { return notice_; }
    const uint8_t* smh_KickList(uint8_t* count) const {
        *count = kickCount_;
        return reinterpret_cast<const uint8_t*>(kick_);
    }
    uint8_t smh_ReadySteps() const { return readySteps_; }
    FieldMap* smh_HouseMap() const { return houseMap_; }

    // --- building and removal ---
    bool so_mh_BuildingMiniHouse(OrvelObjectClass::OrvelPlayer& owner, const Name3& houseMapName, const char* title,
                                 const char* password, uint8_t maxPlayers, uint8_t itemInfoOpen, const char* notice);
    bool so_mh_RemoveMH();

    // --- admission and leaving ---
    uint16_t so_mh_Enter(OrvelObjectClass::OrvelPlayer* player);
    bool so_mh_Out(OrvelObjectClass::OrvelPlayer* player);
    bool so_mh_isAlreadyEnterPlayer(OrvelObjectClass::OrvelPlayer* player) const;
    bool so_mh_isReady() const { return readySteps_ >= kReadySteps; }
    // The text is read up to its terminator or n bytes, whichever comes first.
    bool so_mh_CheckPassword(const char* text, size_t n) const;

    // --- answers written into a caller's packet (offsets with the command word) ---
    bool so_mh_GetSetting(uint8_t* answer) const;
    bool so_mh_GetVisitorInfo(uint8_t* answer, uint32_t value) const;

    // --- kicking and settings ---
    uint16_t so_mh_KickOut(uint32_t number);
    uint16_t so_mh_KickOutCancel(uint32_t number);
    uint16_t so_mh_reSetMaxPlayer(uint8_t n);
    uint16_t so_mh_reSetPassword(const char* text, size_t n);
    uint16_t so_mh_reSetTitle(const char* text, size_t n);
    void so_mh_SendOutSideTitleCmd();
    uint16_t so_mh_reSetItemInfoOpen(uint8_t open) {
        itemInfoOpen_ = open;
        return kDone;
    }
    uint16_t so_mh_reSetNotify(uint8_t length, const char* text, size_t n);

    // --- arrange mode, moves, locations, action times ---
    uint16_t so_mh_SetArrangeMode(uint8_t mode);
    void so_mh_SendArrangeMode(OrvelObjectClass::OrvelObject& player);
    uint16_t so_mh_CompulsionMoveTo(uint16_t handle, uint32_t x, uint32_t y) const;
    bool so_mh_GetOutsideLocation(MapLinkRecord* out) const;
    bool so_mh_GetInsideLocation(MapLinkRecord* out) const;
    bool so_mh_CheckActionInterval(uint16_t key, uint32_t now);
    uint16_t so_mh_GetNewFurnitureHandle() { return nextFurnitureHandle_++; }
    void smh_OutsidePoint(Name3* map, int32_t* x, int32_t* y) const {
        *map = outsideCopyMap_;
        *x = outsideCopyX_, *y = outsideCopyY_;
    }

    // --- furniture boxes and load steps ---
    ItemBag* so_mh_GetFurnitureBox(uint8_t boxType);
    // A box part of the database's item list: {byte not read, flags (bit 0
    // first part, bit 1 last part), count, the items}.
    bool so_mh_SaveMHInven(const uint8_t* part, int n, uint8_t boxType);
    // The portal list from the database (at most 50 entries {id, time}):
    // replaces the list and counts a load step.
    void so_mh_SetPortalList(uint16_t count, const uint8_t* entries);
    uint16_t smh_PortalCount() const { return portalCount_; }
    bool smh_SendFurnitureInfo(OrvelObjectClass::OrvelPlayer& player);
    // The furniture placing rule on the house map.
    bool smh_InFurnitureArea(float x, float y) const;

    bool so_Routine(uint32_t now);
    // The hosted dice table.
    DiceTable& smh_Dice() { return dice_; }

    // --- portals; the open one shows as furniture handle 60000 ---
    static constexpr uint16_t kPortalHandle = 60000;
    static constexpr uint32_t kPortalOpenTicks = 600;
    struct Portal {
        uint16_t id = 0;
        uint32_t time = 0;
    };
    // Appended when fewer than 50 are listed.
    void so_mh_AddPortal(uint16_t id, uint32_t time);
    bool so_mh_ActivePortal(uint16_t id, uint32_t now);
    uint16_t so_mh_PortalOpen(uint16_t id, uint32_t now);
    uint16_t so_mh_PortalClose();
    uint8_t so_mh_isActivePortal() const { return portalOpen_; }
    void so_mh_PortalReset();
    uint16_t so_mh_GetActivePortalID() const;
    const MiniHouseFurnitureObjEffect* so_mh_GetActivePortalEffect() const;
    const Portal* smh_Portals(uint16_t* count) const {
        *count = portalCount_;
        return portals_;
    }
    uint32_t smh_PortalOpenUntil() const { return portalOpenUntil_; }

    // --- effects: 0 done, 1 no such row, 2 unusable row, 3 no owner ---
    int so_mh_EffectApply(uint16_t rowIndex, EffectReach* reach);
    int so_mh_PortalEffectApply(const MiniHouseFurnitureObjEffect* row, EffectReach* reach);

    // --- furniture: the cell of a furniture handle (null when none) ---
    ItemInventoryCell* so_mh_GetItemCellByFurnitureHandle(uint16_t handle);

    // --- furniture emotions ---
    uint16_t so_mh_CheckFurnitureEmotion(OrvelObjectClass::OrvelPlayer* player, uint16_t furniture, uint8_t seat);
    bool so_mh_isFurnitureSeatFree(uint16_t furniture, uint8_t seat) const;
    bool so_mh_StopFurnitureEmotion(uint16_t furniture, OrvelObjectClass::OrvelObject& object);
    bool so_mh_SendInnerPlayerFurnitureEmotion(OrvelObjectClass::OrvelPlayer& player) const;

    // A placed item's endurance: regrade every item (true when a placed one changed).
    bool so_mh_EndureGradeUpdate(bool* changed);
    // The next endurance check moves to the earliest hour at which an item's
    // grade falls; false when the house is not ready or has no owner.
    bool so_mh_EndureGradeDownTimeUpdate(uint32_t now);
    uint8_t so_mh_isEndureGradeDown() const { return endureDue_; }
    uint32_t smh_NextEndureCheck() const { return nextEndureCheck_; }

    // --- furniture from the owner's cells ---
    // The item at the owner's cell (box type << 10 | slot) goes to the box of
    // its kind, or becomes a portal through the database (35/93).
    void so_mh_StoreFurniture(OrvelObjectClass::OrvelPlayer* player, const ItemRecord& item, uint16_t slot,
                              uint8_t boxType);
    // The 300-tick box check of one box: timed furniture starts its clock;
    // items past their use date are destroyed through the database.
    void smh_FurnitureActivCheck(uint8_t boxType);
    void smh_FurnitureLimitCheck(uint8_t boxType);
    const EndureChange* smh_EndureChanges(uint16_t* count) const {
        *count = endureCount_;
        return endure_;
    }

private:
    void ClearPlace(int place, uint32_t number);
    void FillPlace(int place, OrvelObjectClass::OrvelPlayer& player);
    int FindPlace(const OrvelObjectClass::OrvelPlayer& player, int first, int end) const;
    void ResetArrangeState(OrvelObjectClass::OrvelObject& player);
    void RoutinePlayerChecks();
    void RoutinePortals(uint32_t now);
    void RoutinePortalExpiry(uint32_t now);
    template <class Act>
    int ApplyToQualified(const uint8_t* row, EffectReach* reach, bool endOnUnchangedLink, Act act);
    bool smh_SendOwnerFurniture(OrvelObjectClass::OrvelPlayer& owner);
    void smh_AnnounceEndure();

public:
    // A changed copy of a furniture item to the database (13/73) under the
    // furniture relocation lock; the box changes when the answer applies it.
    bool smh_SendFurnitureChange(OrvelObjectClass::OrvelPlayer& owner, uint8_t boxType, int slot,
                                 const ItemRecord& copy, const char* name);

private:

    OrvelObjectClass::OrvelMiniHouse& self_;
    char title_[21] = {};
    char password_[9] = {};
    uint8_t placeLimit_ = 6;
    uint8_t arrangeMode_ = 0;
    uint8_t readySteps_ = 0;
    uint8_t passwordFree_ = 1;
    FieldMap* houseMap_ = nullptr;
    uint8_t placeEnd_ = 5;
    uint8_t reservedCount_ = 0;
    uint8_t kickCount_ = 0;
    // Places hold a handle; the number tells the player in the slot is still him.
    uint16_t places_[kPlaces] = {};
    uint32_t numbers_[kPlaces] = {};
    uint32_t kick_[kKickMax] = {};
    Name3 outsideMap_;
    uint32_t outsideX_ = 0, outsideY_ = 0;
    uint8_t outsideDirection_ = 0;
    Name3 outsideCopyMap_;
    int32_t outsideCopyX_ = 0, outsideCopyY_ = 0;
    Name3 houseMapName_;
    uint8_t itemInfoOpen_ = 0;
    char notice_[101] = {};
    uint32_t nextBoxCheck_ = 0;
    uint16_t nextFurnitureHandle_ = 1;
    Box<3> box3_;
    Box<13> box13_;
    Box<14> box14_;
    Box<16> box16_;
    struct ActionTime {
        uint16_t key = 0xFFFF;
        uint32_t tick = 0;
    } actions_[kActionTimes];
    uint8_t portalOpen_ = 0;
    uint16_t portalOpenIndex_ = 0;
    uint32_t portalOpenUntil_ = 0;
    uint16_t portalCount_ = 0;
    Portal portals_[kPortalMax];
    uint8_t endureDue_ = 0;
    uint32_t nextEndureCheck_ = 0;
    uint16_t endureCount_ = 0;
    EndureChange endure_[kEndureEntries] = {};
    uint16_t ownerHandle_ = 0xFFFF;
    Name5 ownerName_;
    DiceTable dice_;
};

} // namespace house
