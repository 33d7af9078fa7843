#include "tools/peers/ShopItemPlay.h"

#include <cstring>

#include "tools/peers/PlayBytes.h"
#include "tools/peers/PlayRules.h"
#include "tools/peers/StoragePlay.h"

namespace peers {

namespace {

using namespace play;

// Database codes of the refusals (the zone passes them on).
constexpr uint16_t kShopNoSuchItem = 2001, kShopCellTaken = 2002, kNoMoney = 2003, kNoFame = 2004, kNoCurrency = 2005;

std::vector<uint8_t> ShopTail(const std::string& body, size_t from) {
    if (from >= body.size()) return {};
    return std::vector<uint8_t>(body.begin() + long(from), body.end());
}

bool Pay(CharacterItems& items, uint64_t money, uint32_t fame, uint16_t* code) {
    if (items.money < money) return *code = kNoMoney, false;
    if (items.fame < fame) return *code = kNoFame, false;
    items.money -= money;
    items.fame -= fame;
    return true;
}

// The sales and purchases: {head, lock} on success, {head, code, lock} on
// failure.
void TeachPair(ItemDBPlay& play, uint32_t request, uint32_t ok, uint32_t fail, size_t lockAt, size_t least,
               ApplyFn apply) {
    play.Teach(Word(13, request), LockPairRule(ok, fail, lockAt, least, std::move(apply)));
}

// Repurchases answer {head, code, lock} either way.
void TeachRepurchase(ItemDBPlay& play, uint32_t request, uint32_t answer, size_t least, ApplyFn apply) {
    play.Teach(Word(13, request), CodeLockRule(answer, 13928, 6, least, std::move(apply)));
}

// Item-money purchases {lock, charNo, handle, ...}: the head the rule copies
// is {lock, charNo} and the "lock" after it the handle, which is 13/178's
// own layout {lock, charNo, handle, result}.
void TeachItemMoney(ItemDBPlay& play, uint32_t request, size_t least, ApplyFn apply) {
    play.Teach(Word(13, request), LockCodeRule(178, 12864, 6, least, std::move(apply)));
}

// The currency cells named at from: k records {regNo, location} taken whole.
bool TakeWhole(const Frame& f, CharacterItems& items, size_t from, int k, uint16_t* code) {
    for (int i = 0; i < k; ++i) {
        const size_t at = from + size_t(i) * 10;
        if (at + 10 > f.body.size()) return *code = kNoCurrency, false;
        StoredItem* s = At(items, Field<uint16_t>(f.body, at + 8));
        if (s == nullptr || s->regNo != Field<uint64_t>(f.body, at)) return *code = kNoCurrency, false;
        items.items.erase(items.items.begin() + (s - items.items.data()));
    }
    return true;
}

// The currency stack taken in part loses its units (none: all ones).
bool TakePart(CharacterItems& items, uint64_t regNo, uint32_t units, uint16_t* code) {
    if (units == 0) return true;
    StoredItem* s = ByRegNo(items, regNo);
    if (s == nullptr || StoredLot(*s) <= units || !SetStoredLot(*s, StoredLot(*s) - units))
        return *code = kNoCurrency, false;
    return true;
}

const StoredItem* SameKind(const CharacterItems& items, uint16_t itemID) {
    for (const StoredItem& i : items.items)
        if (i.itemID == itemID) return &i;
    return nullptr;
}

} // namespace

void TeachShopRequests(ItemDBPlay& play) {
    // 13/34: the sold item leaves its cell, the price is paid.
    TeachPair(play, 34, 35, 36, 6, 39, [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = At(items, Field<uint16_t>(f.body, 16));
        if (s == nullptr || s->regNo != Field<uint64_t>(f.body, 8)) return *code = kShopNoSuchItem, false;
        items.items.erase(items.items.begin() + (s - items.items.data()));
        items.money += Field<uint32_t>(f.body, 18);
        return true;
    });
    // 13/37: the stack stays with its lot reduced.
    TeachPair(play, 37, 38, 39, 6, 32, [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = At(items, Field<uint16_t>(f.body, 18));
        if (s == nullptr || s->regNo != Field<uint64_t>(f.body, 8)) return *code = kShopNoSuchItem, false;
        s->attributes = ShopTail(f.body, 32);
        items.money += Field<uint32_t>(f.body, 22);
        return true;
    });
    // 13/10: a new item into a free cell.
    TeachPair(play, 10, 11, 12, 44, 68, [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint16_t loc = Field<uint16_t>(f.body, 30);
        if (At(items, loc) != nullptr) return *code = kShopCellTaken, false;
        if (!Pay(items, Field<uint64_t>(f.body, 46), Field<uint32_t>(f.body, 54), code)) return false;
        StoredItem s{uint8_t(loc >> 10), uint16_t(loc & 0x3FF), Field<uint64_t>(f.body, 32), Field<uint16_t>(f.body, 40),
                     ShopTail(f.body, 68)};
        return items.Add(s, nullptr) || (*code = kShopCellTaken, false);
    });
    // 13/13: the stack takes its new lot.
    TeachPair(play, 13, 14, 15, 6, 44, [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = At(items, Field<uint16_t>(f.body, 18));
        if (s == nullptr || s->regNo != Field<uint64_t>(f.body, 8)) return *code = kShopNoSuchItem, false;
        if (!Pay(items, Field<uint64_t>(f.body, 22), Field<uint32_t>(f.body, 30), code)) return false;
        s->attributes = ShopTail(f.body, 44);
        return true;
    });
    // 13/185: the sold item comes back into a free cell.
    TeachRepurchase(play, 185, 186, 64, [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const uint16_t loc = Field<uint16_t>(f.body, 32);
        if (At(items, loc) != nullptr) return *code = kShopCellTaken, false;
        if (!Pay(items, Field<uint32_t>(f.body, 46), 0, code)) return false;
        StoredItem s{uint8_t(loc >> 10), uint16_t(loc & 0x3FF), Field<uint64_t>(f.body, 34), Field<uint16_t>(f.body, 42),
                     ShopTail(f.body, 64)};
        return items.Add(s, nullptr) || (*code = kShopCellTaken, false);
    });
    // 13/187: into a stack.
    TeachRepurchase(play, 187, 188, 40, [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* s = At(items, Field<uint16_t>(f.body, 20));
        if (s == nullptr || s->regNo != Field<uint64_t>(f.body, 10)) return *code = kShopNoSuchItem, false;
        if (!Pay(items, Field<uint32_t>(f.body, 22), 0, code)) return false;
        s->attributes = ShopTail(f.body, 40);
        return true;
    });
    // 13/176: created items into free cells, currency taken.
    TeachItemMoney(play, 176, 34, [](const Frame& f, CharacterItems& items, uint16_t* code) {
        const int k = Field<uint8_t>(f.body, 32), m = Field<uint8_t>(f.body, 33);
        if (34 + size_t(m) * 113 + size_t(k) * 10 > f.body.size()) return *code = kNoCurrency, false;
        if (!TakeWhole(f, items, 34 + size_t(m) * 113, k, code)) return false;
        if (!TakePart(items, Field<uint64_t>(f.body, 14), Field<uint32_t>(f.body, 24), code)) return false;
        for (int i = 0; i < m; ++i) {
            const size_t at = 34 + size_t(i) * 113;
            const uint16_t loc = Field<uint16_t>(f.body, at + 10);
            if (loc >> 10 != 9) continue;  // chest contents travel inside their chest
            StoredItem s{9, uint16_t(loc & 0x3FF), Field<uint64_t>(f.body, at), Field<uint16_t>(f.body, at + 8),
                         std::vector<uint8_t>(f.body.begin() + long(at + 12), f.body.begin() + long(at + 113))};
            // The store keeps the item's own attribute form: a lot item's
            // form is its lot, in the width of its kind's stack.
            if (const StoredItem* same = SameKind(items, s.itemID)) s.attributes.resize(same->attributes.size());
            if (!items.Add(s, nullptr)) return *code = kShopCellTaken, false;
        }
        return true;
    });
    // 13/177: units into a stack, currency taken.
    TeachItemMoney(play, 177, 47, [](const Frame& f, CharacterItems& items, uint16_t* code) {
        StoredItem* target = ByRegNo(items, Field<uint64_t>(f.body, 14));
        if (target == nullptr || target->itemID != Field<uint16_t>(f.body, 22)) return *code = kShopNoSuchItem, false;
        if (!SetStoredLot(*target, StoredLot(*target) + Field<uint32_t>(f.body, 24))) return *code = kShopNoSuchItem, false;
        if (!TakePart(items, Field<uint64_t>(f.body, 32), Field<uint32_t>(f.body, 42), code)) return false;
        return TakeWhole(f, items, 47, Field<uint8_t>(f.body, 46), code);
    });
}

void RepurchaseLists::Keep(const Frame& frame) {
    if (frame.body.size() < 7) return;
    std::lock_guard<std::mutex> lock(lock_);
    lists_[Field<uint32_t>(frame.body, 2)] = frame.body.substr(6);
}

std::optional<Frame> RepurchaseLists::ListFor(uint16_t zoneHandle, uint32_t charNo) const {
    std::lock_guard<std::mutex> lock(lock_);
    auto it = lists_.find(charNo);
    if (it == lists_.end()) return std::nullopt;
    Frame f;
    f.command = Word(4, 304);
    play::Put<uint16_t>(f.body, zoneHandle);
    play::Put<uint32_t>(f.body, charNo);
    f.body += it->second;
    return f;
}

void RepurchaseLists::Put(uint32_t charNo, std::string block) {
    std::lock_guard<std::mutex> lock(lock_);
    lists_[charNo] = std::move(block);
}

} // namespace peers
