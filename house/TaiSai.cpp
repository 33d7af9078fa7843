/*
 * Takes three-dice bets from the roll to the settlement. The weights draw an outcome as faces, the
 * result table turns its index into a list of winning bet kinds, and the dividend gives each kind
 * a rate, from which the settlement computes a player's net change. The numbering of the kinds and
 * the index order of the outcomes are shared by these steps, so they must change together.
 * Outcomes must be built and rates set first: until then win lists are empty and rates are 0.
 */
#include "house/TaiSai.h"

#include <cstring>

TaiSaiResultTable g_MiniHouseTaiSaiResult;
TaiSaiDividend g_MiniHouseTaiSaiDividend;
TaiSaiResultTable g_GambleTaiSaiResult;
TaiSaiDividend g_GambleTaiSaiDividend;

bool TaiSaiResultTable::tsrt_IndexToDice(uint32_t index, uint8_t faces[3]) const {
    if (index >= uint32_t(kOutcomes)) return false;
    // The index is the faces less one, read as a three-digit base-6 number: faces 2, 3, 4 are 1 x
    // 36 + 2 x 6 + 3 = 51, and 51 gives them back.
    faces[0] = uint8_t(index / 36 + 1);
    faces[1] = uint8_t(index / 6 % 6 + 1);
    faces[2] = uint8_t(index % 6 + 1);
    return true;
}

void TaiSaiResultTable::tsrt_Make(uint8_t tripleTotalSwitch) {
    for (uint32_t i = 0; i < uint32_t(kOutcomes); ++i) {
        Outcome& o = outcomes_[i];
        o = Outcome();
        tsrt_IndexToDice(i, o.faces);
        const uint8_t a = o.faces[0], b = o.faces[1], c = o.faces[2];
        // The sum is 0, 1 or 3, since two equal pairs force the third. With one pair, a is its
        // face if a equals b; otherwise c is part of it.
        int pairs = (a == b) + (b == c) + (c == a);
        if (pairs == 1) o.doubleFace = a == b ? a : c;
        if (pairs == 3) o.tripleFace = a;
        const uint8_t total = uint8_t(a + b + c);
        if (!o.tripleFace) {
            o.total = total;
            o.parity = total % 2 == 0 ? 1 : 2;
            o.size = total >= 11 && total <= 17 ? 1 : 2;
        } else if (tripleTotalSwitch != 0 && o.tripleFace >= 2 && o.tripleFace <= 5) {
            // Faces 1 and 6 are left out because their totals, 3 and 18, have no bet kind.
            o.total = total;
        }
    }
    made_ = true;
}

bool TaiSaiDividend::tsd_SetRate(int slot, uint16_t rate) {
    if (slot < 0 || slot >= kRateCount) return false;
    rates_[slot] = rate;
    set_[slot] = true;
    return tsd_IsComplete();
}

bool TaiSaiDividend::tsd_IsComplete() const {
    for (bool s : set_)
        if (!s) return false;
    return true;
}

const TaiSaiWinList::Entry* TaiSaiWinList::twl_Find(uint32_t kind) const {
    for (int i = 0; i < count && i < kMax; ++i)
        if (entries[i].kind == kind) return &entries[i];
    return nullptr;
}

bool TaiSaiResultTable::tsrt_DiceToIndex(const uint8_t faces[3], uint32_t* index) {
    for (int i = 0; i < 3; ++i)
        if (faces[i] == 0 || faces[i] > 6) return false;
    *index = uint32_t(faces[0] - 1) * 36 + uint32_t(faces[1] - 1) * 6 + uint32_t(faces[2] - 1);
    return true;
}

bool TaiSaiResultTable::tsrt_GetWinList(uint32_t index, TaiSaiWinList* list) const {
    if (index >= uint32_t(kOutcomes) || list == nullptr) return false;
    *list = TaiSaiWinList();
    auto add = [list](uint32_t kind, uint8_t dice) {
        if (list->count < TaiSaiWinList::kMax) list->entries[list->count++] = {dice, kind};
    };
    const Outcome& o = outcomes_[index];
    if (o.parity == 1) add(0, 0);
    if (o.parity == 2) add(1, 0);
    if (o.size == 1) add(2, 0);
    if (o.size == 2) add(3, 0);
    if (o.doubleFace != kNone) add(o.doubleFace + 3u, 0);
    if (o.tripleFace != kNone) add(o.tripleFace + 9u, 0);
    if (o.tripleFace != kNone) add(16, 0);
    if (o.total != kNone) add(o.total + 13u, 0);
    auto shows = [&o](uint8_t face) {
        return uint8_t((o.faces[0] == face) + (o.faces[1] == face) + (o.faces[2] == face));
    };
    // Kinds 31 to 45 number the 15 face pairs in loop order: 1-2 is 31, 1-6 is 35, 2-3 is 36. The
    // counter must also advance for pairs that do not show.
    uint32_t kind = 31;
    for (uint8_t a = 1; a <= 5; ++a)
        for (uint8_t b = uint8_t(a + 1); b <= 6; ++b, ++kind)
            if (shows(a) != 0 && shows(b) != 0) add(kind, 0);
    for (uint8_t face = 1; face <= 6; ++face)
        if (const uint8_t n = shows(face)) add(45u + face, n);
    return true;
}

TaiSaiDividend::TaiSaiDividend() {
    // Slots: 0 parity, 1 size, 2 doubles, 3 a triple's face, 4 any triple,
    // 5 to 10 totals by their distance from the middle, 11 two faces, 14
    // single faces (their dice count picks 12 to 14 when paid).
    static constexpr int32_t kTotalSlot[14] = {5, 6, 7, 8, 9, 10, 10, 10, 10, 9, 8, 7, 6, 5};  // totals 4..17
    for (uint32_t k = 0; k < kKinds; ++k) {
        int32_t slot = 14;
        if (k <= 1) slot = 0;
        else if (k <= 3) slot = 1;
        else if (k <= 9) slot = 2;
        else if (k <= 15) slot = 3;
        else if (k == 16) slot = 4;
        else if (k <= 30) slot = kTotalSlot[k - 17];
        else if (k <= 45) slot = 11;
        kindMap_[k] = slot;
    }
}

uint16_t TaiSaiDividend::tsd_GetRate(uint32_t kind, uint8_t diceCount) const {
    if (kind >= kKinds) return 0;
    int32_t slot = kindMap_[kind];
    // A count outside 1 to 3 picks a slot past the end, which tsd_Rate answers with 0.
    if (kind >= 46) slot = diceCount >= 1 && diceCount <= 3 ? 11 + diceCount : kRateCount;
    return tsd_Rate(slot);
}

// The stake is split into hundreds and a rest: 250 at rate 195 pays 2 x 195 + 50 x 195 / 100 =
// 487.
uint64_t TaiSaiDividend::tsd_GetPayout(uint32_t kind, uint8_t diceCount, uint64_t stake) const {
    // rate / 100 x stake in integers: exact where the double form rounds.
    return stake / 100 * tsd_GetRate(kind, diceCount) + stake % 100 * tsd_GetRate(kind, diceCount) / 100;
}

bool TaiSaiDividend::tsd_CheckStakeLimit(uint32_t kind, uint32_t payoutLimit, uint64_t stake) const {
    if (kind >= kKinds) return false;
    const uint16_t rate = tsd_Rate(kindMap_[kind]);
    if (rate == 0) return false;
    // The limit x 100 needs 64 bits. A limit of 1000 at rate 300 admits a stake of 333, which pays
    // 999.
    return stake <= uint64_t(payoutLimit) * 100u / rate;
}

bool TaiSaiWeights::tsw_Load(const uint32_t* rows, int count) {
    if (rows == nullptr || count < kOutcomes) return false;
    // Every row is checked before one is stored, so a refused load leaves the old weights and
    // total in place.
    for (int i = 0; i < kOutcomes; ++i)
        if (rows[i] > 0xFFFF) return false;
    total_ = 0;
    for (int i = 0; i < kOutcomes; ++i) {
        weights_[i] = uint16_t(rows[i]);
        total_ += weights_[i];
    }
    return true;
}

bool TaiSaiWeights::tsw_SetWeight(const uint8_t faces[3], uint16_t weight) {
    uint32_t index = 0;
    if (!TaiSaiResultTable::tsrt_DiceToIndex(faces, &index)) return false;
    total_ = total_ - weights_[index] + weight;
    weights_[index] = weight;
    return true;
}

bool TaiSaiWeights::tsw_FixNext(const uint8_t faces[3]) {
    uint32_t index = 0;
    if (!TaiSaiResultTable::tsrt_DiceToIndex(faces, &index)) return false;
    std::memcpy(fixedFaces_, faces, 3);
    fixed_ = true;
    return true;
}

bool TaiSaiWeights::tsw_Roll(Rand15 rand15, uint8_t faces[3]) {
    // A fixed outcome is used up before the draw, so it needs neither weights nor a random source.
    if (fixed_) {
        fixed_ = false;
        std::memcpy(faces, fixedFaces_, 3);
        return true;
    }
    if (total_ == 0 || rand15 == nullptr) return false;
    const uint32_t high = uint32_t(rand15()) & 0x7FFF;
    const uint32_t low = uint32_t(rand15()) & 0x7FFF;
    // r runs from 1 to the total, so an outcome of weight 0 cannot be drawn. With weights 3, 0, 5
    // and r = 4, the walk leaves r = 1 after the first, passes the second and stops at the third.
    uint32_t r = (high << 15 | low) % total_ + 1;
    uint32_t index = 0;
    while (index < uint32_t(kOutcomes) && weights_[index] < r) r -= weights_[index++];
    if (index >= uint32_t(kOutcomes)) return false;
    faces[0] = uint8_t(index / 36 + 1);
    faces[1] = uint8_t(index / 6 % 6 + 1);
    faces[2] = uint8_t(index % 6 + 1);
    return true;
}

int64_t TaiSaiSettle(const TaiSaiDividend& rates, const TaiSaiWinList& wins, const uint64_t stakes[52],
                     uint32_t feePerMille) {
    int64_t net = 0;
    for (uint32_t kind = 0; kind < TaiSaiDividend::kKinds; ++kind) {
        const uint64_t stake = stakes[kind];
        if (stake == 0) continue;
        if (const TaiSaiWinList::Entry* win = wins.twl_Find(kind)) {
            const uint64_t payout = rates.tsd_GetPayout(kind, win->diceCount, stake);
            // 128 bits: a fee read from a table cannot wrap the product.
            const uint64_t fee = uint64_t((unsigned __int128)payout * feePerMille / 1000);
            // The fee is capped at the payout, so a win cannot lower the net. A payout of 200 at
            // 50 per mille adds 190.
            net += int64_t(payout - (fee < payout ? fee : payout));
        } else {
            net -= int64_t(stake);
        }
    }
    return net;
}
