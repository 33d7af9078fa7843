#include "house/TaiSai.h"

TaiSaiResultTable g_MiniHouseTaiSaiResult;
TaiSaiDividend g_MiniHouseTaiSaiDividend;
TaiSaiResultTable g_GambleTaiSaiResult;
TaiSaiDividend g_GambleTaiSaiDividend;

bool TaiSaiResultTable::tsrt_IndexToDice(uint32_t index, uint8_t faces[3]) const {
    if (index >= uint32_t(kOutcomes)) return false;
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
        int pairs = (a == b) + (b == c) + (c == a);
        if (pairs == 1) o.doubleFace = a == b ? a : c;
        if (pairs == 3) o.tripleFace = a;
        const uint8_t total = uint8_t(a + b + c);
        if (!o.tripleFace) {
            o.total = total;
            o.parity = total % 2 == 0 ? 1 : 2;
            o.size = total >= 11 && total <= 17 ? 1 : 2;
        } else if (tripleTotalSwitch != 0 && o.tripleFace >= 2 && o.tripleFace <= 5) {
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
