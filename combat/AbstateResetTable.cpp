/*
 * Turns a table of a loaded script into one byte of flags per abstate index, kept in an array for
 * the whole process. Load clears the array and fills it row by row, asking the abstate service for
 * the index of each name, so the service must know its states before Load runs. Bits then only
 * reads the array.
 */
#include "combat/AbstateResetTable.h"

#include <array>
#include <cstring>
#include <string>

#include "abstate/AbstateService.h"
#include "foundation/AssertClass.h"
#include "foundation/OrvelScript.h"

namespace abstate_reset {

namespace {

// Index by abstate; the dictionary has fewer than this many.
constexpr size_t kStates = 1024;
std::array<uint8_t, kStates> g_Bits{};

// Columns by position: index, state name, Run, Walk, Attack, Attacked.
constexpr int kNameColumn = 1, kFirstFlag = 2, kFlags = 4;

} // namespace

void Clear() { g_Bits.fill(0); }

void Load(const OrvelScript& doc) {
    Clear();
    const ORTable* t = doc.ss_FindTable("AbStateReset");
    // Six columns are needed, two before the flags and four flags. The array is already cleared
    // here, so returning early leaves no bits from an earlier load.
    if (t == nullptr || t->columns.size() < size_t(kFirstFlag + kFlags)) return;
    if (t->columns[kNameColumn]->ch_Kind() != kORString) return;
    for (uint32_t r = 0; r < t->records.size(); ++r) {
        if (t->records[r].fieldCount < kFirstFlag + kFlags) continue;
        const ORField name = t->Field(r, kNameColumn);
        const size_t width = size_t(name.header->ch_Size());
        // A name may fill its column with no terminator, so the length search stops at the
        // column's width.
        const std::string text(reinterpret_cast<const char*>(name.bytes), strnlen(reinterpret_cast<const char*>(name.bytes), width));
        const int32_t index = abstate::service().asd_FindIndex(text.c_str());
        if (index < 0 || size_t(index) >= kStates) {
            g_Assert.ac_AssertFail("MiscDataTable::mdt_AbStateReset : Invalid AbState Name", int(r));
            continue;
        }
        uint8_t bits = 0;
        for (int k = 0; k < kFlags; ++k) {
            const ORField f = t->Field(r, kFirstFlag + k);
            bool set = false;
            // A flag counts as set when any of its bytes is not zero, so the column may have any
            // width. Run and Attack set give 1 | 4 = 5.
            for (int b = 0; b < f.header->ch_Size(); ++b) set = set || f.bytes[b] != 0;
            if (set) bits = uint8_t(bits | (1u << k));
        }
        // The byte is replaced, not merged, so the last row for a state wins.
        g_Bits[size_t(index)] = bits;
    }
}

uint8_t Bits(uint32_t index) { return index < kStates ? g_Bits[index] : 0; }

} // namespace abstate_reset
