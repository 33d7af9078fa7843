#pragma once
// The rule shapes the database peer's play files share: a request that
// names its character right after the player handle, and the three answer
// layouts most department-13 answers take. A play file picks a shape, gives
// what the request does to the items, and teaches the rule.
#include <cstdint>
#include <functional>
#include <utility>

#include "tools/peers/ItemDBPlay.h"
#include "tools/peers/PlayBytes.h"

namespace peers::play {

using ApplyFn = std::function<bool(const Frame& request, CharacterItems& items, uint16_t* code)>;

// The character is the number after the handle, once the body holds least
// bytes (a shorter request is refused before anything is applied).
inline ItemDBPlay::Rule CharRule(size_t least, ApplyFn apply = {}) {
    ItemDBPlay::Rule r;
    r.character = [least](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, least); };
    r.apply = std::move(apply);
    return r;
}

// Success {head, lock index} as command ok; failure {head, code, lock index}
// as command fail.
inline ItemDBPlay::Rule LockPairRule(uint32_t ok, uint32_t fail, size_t lockAt, size_t least, ApplyFn apply) {
    ItemDBPlay::Rule r = CharRule(least, std::move(apply));
    r.success = [ok, lockAt](const Frame& f, const CharacterItems&) { return LockAnswer(f, ok, lockAt); };
    r.failure = [fail, lockAt](const Frame& f, uint16_t code) { return Failure(f, fail, lockAt, code); };
    return r;
}

// One answer either way, {head, code, lock index}; done is the success code.
inline ItemDBPlay::Rule CodeLockRule(uint32_t answer, uint16_t done, size_t lockAt, size_t least, ApplyFn apply) {
    ItemDBPlay::Rule r = CharRule(least, std::move(apply));
    auto build = [answer, lockAt](const Frame& f, uint16_t code) { return Failure(f, answer, lockAt, code); };
    r.success = [build, done](const Frame& f, const CharacterItems&) { return build(f, done); };
    r.failure = build;
    return r;
}

// One answer either way, {head, lock index, code}; done is the success code.
inline ItemDBPlay::Rule LockCodeRule(uint32_t answer, uint16_t done, size_t lockAt, size_t least, ApplyFn apply) {
    ItemDBPlay::Rule r = CharRule(least, std::move(apply));
    auto build = [answer, lockAt](const Frame& f, uint16_t code) {
        Frame a = LockAnswer(f, answer, lockAt);
        Put<uint16_t>(a.body, code);
        return a;
    };
    r.success = [build, done](const Frame& f, const CharacterItems&) { return build(f, done); };
    r.failure = build;
    return r;
}

// Writes a lot into a stored item's lot form (1, 2 or 4 bytes, the width
// the item was stored with); false when the form cannot hold it or the item
// has no lot form (then only a lot of 1 fits).
inline bool IsLotForm(const StoredItem& item) {
    const size_t n = item.attributes.size();
    return n == 1 || n == 2 || n == 4;
}

inline bool SetStoredLot(StoredItem& item, uint32_t lot) {
    if (!IsLotForm(item)) return lot == 1;
    const size_t n = item.attributes.size();
    if (n < 4 && lot >> (8 * n) != 0) return false;
    for (size_t k = 0; k < n; ++k) item.attributes[k] = uint8_t(lot >> (8 * k));
    return true;
}

} // namespace peers::play
