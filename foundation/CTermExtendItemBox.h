#pragma once
// Term-extension items: which timed items each extension item may extend.
#include <cstdint>
#include <map>
#include <vector>

#include "foundation/DataBoxLoad.h"

class ItemDataBox;

class CTermExtendItemBox {
public:
    static constexpr const char* kPath = "../9Data/Orvel/TermExtendMatch.orv";
    static constexpr uint32_t kNotExtendItem = 0xFF00;

    // Start-up form: a failure stops the server. Needs the item table loaded.
    bool teib_Load(const char* path = kPath);
    DataBoxStop teib_TryLoad(const char* path, const ItemDataBox& items);

    bool teib_IsExtendItem(uint16_t extendID) const { return lists_.count(extendID) != 0; }
    // kNotExtendItem (false) when an id is 0xFFFF or the first is no extension
    // item; else whether the timed item is in its list.
    uint32_t teib_CanExtend(uint16_t extendID, uint16_t termID) const;
    // How often the lists name the timed item (0 for 0xFFFF).
    uint32_t teib_CountTermItem(uint16_t termID) const;

private:
    std::map<uint16_t, std::vector<uint16_t>> lists_;
};

extern CTermExtendItemBox g_TermExtendItemBox;
