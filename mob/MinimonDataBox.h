#pragma once
// Minimons: the minimon items with their type (auto-pick or auto-use), and
// the items an auto-use minimon may use by itself, by kind.
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/DataReader.h"
#include "mob/MobTableRows.h"

class CMinimonDataBox {
public:
    enum Type : uint32_t { kNone = 0, kAutoPick = 1, kAutoUse = 2 };
    // False on the first bad row (an unknown or repeated item, a missing
    // record), with its line; also when the table does not load.
    bool mmdb_Load();
    // 0 for 0xFFFF or an item that is no minimon.
    uint32_t mmdb_GetMinimonType(uint16_t itemID) const;
    // A row set without its file (tests); type 0 takes it away.
    void mmdb_Set(uint16_t itemID, uint32_t type);

private:
    BinaryDataBox<MinimonInfo> rows_;
    std::map<uint16_t, uint32_t> types_;
};

class CMinimonAutoUseItemDataBox {
public:
    enum Kind : uint32_t { kCharged = 1, kNormal = 2 };
    bool mauidb_Load();
    // False for a kind above 2, item 0xFFFF or an item not listed for the kind.
    bool mauidb_IsAutoUseItem(uint32_t kind, uint16_t itemID) const;
    const std::vector<uint16_t>& mauidb_Items(uint32_t kind) const;
    // Rows added and cleared without the file (tests).
    void mauidb_Add(uint32_t kind, uint16_t itemID) { items_[kind].push_back(itemID); }
    void mauidb_Clear() { items_.clear(); }

private:
    BinaryDataBox<MinimonAutoUseItem> rows_;
    std::map<uint32_t, std::vector<uint16_t>> items_;
};

extern CMinimonDataBox g_MinimonDataBox;
extern CMinimonAutoUseItemDataBox g_MinimonAutoUseItemDataBox;
