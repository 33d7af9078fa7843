#pragma once
// What a lock record does when the database confirms its request: stateless
// singletons, one per kind, chosen by the lock list's store operations.
#include <cstdint>

#include "item/InventoryCellLock.h"

namespace InventoryLocking {

class InvenCellReleaser {
public:
    virtual ~InvenCellReleaser() = default;
    virtual void icr_Apply(OrvelObjectClass::OrvelObject& owner, const LockedCell& record, int result) const {
        (void)owner, (void)record, (void)result;
    }
    virtual void icr_Reserv(ReservedQuantity& q, const LockedCell& record) const { (void)q, (void)record; }
    virtual bool icr_IsNone() const { return true; }
    virtual void icr_OnFree(OrvelObjectClass::OrvelObject* owner) const { (void)owner; }
    virtual const char* icr_Name() const { return "InventoryLocking::InvenCellReleaser"; }
};

class InvenCellReleaser_NotNone : public InvenCellReleaser {
public:
    bool icr_IsNone() const override { return false; }
};

// The singletons the store operations choose.
struct Releasers {
    static const InvenCellReleaser& Base();
    static const InvenCellReleaser& CenChange();
    static const InvenCellReleaser& FameChange();
    static const InvenCellReleaser& CoinChange();
    static const InvenCellReleaser& CellClear();
    static const InvenCellReleaser& CellChange();
    static const InvenCellReleaser& CellChangeSmall();
    static const InvenCellReleaser& GuildStorageClear();
    static const InvenCellReleaser& GuildStorageChange();
    static const InvenCellReleaser& GuildAcademyRewardStorageRelocClear();
    static const InvenCellReleaser& GuildAcademyRewardStorageWithdrawClear();
    static const InvenCellReleaser& GuildAcademyRewardStorageChange();
    static const InvenCellReleaser& GuildAcademyRewardStorageReloc();
    static const InvenCellReleaser& GuildAcademyRewardStorageInfoZoneRng();
    static const InvenCellReleaser& FurnitureReloc();
    static const InvenCellReleaser& FurnitureCellClear();
    static const InvenCellReleaser& EquipLocation();
    static const InvenCellReleaser& UnEquipInfo();
    static const InvenCellReleaser& ItemUse();
    static const InvenCellReleaser& PointStone();
    static const InvenCellReleaser& QuestReward();
    static const InvenCellReleaser& CardRegist();
    static const InvenCellReleaser& CardOpen();
    static const InvenCellReleaser& LinkInfo();
    static const InvenCellReleaser& ItemSell();
    static const InvenCellReleaser& ItemRepurchase();

    // The clear and store releasers of a cell by its box type.
    static const InvenCellReleaser& ForClear(uint16_t cellA);
    static const InvenCellReleaser& ForStore(uint16_t cellA);
};

} // namespace InventoryLocking

namespace ItemLotAnalyser {

// The lot changes the cell releasers collect while one answer applies.
class LotAnalyser {
public:
    static constexpr int kCapacity = 144;
    struct Pair {
        uint16_t itemId;
        int64_t lot;
    };
    void la_Clear() { count_ = 0; }
    // An inventory cell's item emptied (-1) or filled (+1).
    void ila_Store(uint16_t cellLocation, const ItemRecord& item, int sign);
    int la_Count() const { return count_; }
    const Pair& la_At(int i) const { return pairs_[i]; }

private:
    Pair pairs_[kCapacity] = {};
    int count_ = 0;
};

LotAnalyser& TheLotAnalyser();

} // namespace ItemLotAnalyser

namespace ItemLotAnalyser {
// Each collected pair to the owner's so_ply_ItemLotChange, in order.
void ReportLotChanges(OrvelObjectClass::OrvelObject& owner, const LotAnalyser& lots);
}
