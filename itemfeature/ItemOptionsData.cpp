/*
 * Loads the option rows at startup, sorts them into numbered decks, shuffles these and installs
 * the service through which item creation draws. A draw takes cards from the front of a stack's
 * deck and returns them to the back, so the decks are shared state that changes with each item
 * made. Cards are indexes into the kept rows and definitions are pointers into them, so those rows
 * must stay unchanged between builds.
 */
#include "itemfeature/ItemOptionsData.h"
#include "itemfeature/WeaponTitleData.h"

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/RandomTable.h"
#include "itemfeature/CostumeRefill.h"
#include "itemfeature/EnchantSocket.h"
#include "itemfeature/ItemFeatureService.h"
#include "server/StartupLoad.h"

namespace ItemOptionsData {

OptionCardStack g_OptionCardStack;

namespace {

// Low byte first: bytes 0x2C 0x01 give 300.
uint16_t OcsU16(const uint8_t* p, size_t at) { return uint16_t(p[at] | p[at + 1] << 8); }
// The top byte is widened before its shift, since as a plain int it could run into the sign bit.
uint32_t OcsU32(const uint8_t* p, size_t at) {
    return uint32_t(p[at] | p[at + 1] << 8 | p[at + 2] << 16 | uint32_t(p[at + 3]) << 24);
}

// What the item kinds call when they draw a new item's options.
class OptionStackService : public itemfeature::Service {
public:
    // The result is dropped, so a caller through the service sees a failed draw only as a block
    // with fewer or no options.
    void ocs_make(uint16_t stack, uint8_t* optionBlock) override { g_OptionCardStack.ocs_make(stack, optionBlock); }
    uint32_t CostumWeaponItem_GetCharge(uint16_t itemID) override {
        return costume_refill::CostumWeaponItem_GetCharge(itemID);
    }
    int GetEnchantSocketRateData(uint16_t itemID) override { return enchant_socket::SocketCountFor(itemID); }
    uint8_t wtd_Level(uint16_t mobID, uint32_t kills) override {
        const int level = g_WeaponTitleData.wtd_Level(mobID, kills);
        // A negative level becomes 0; cast directly, -1 would turn into 255.
        return uint8_t(level < 0 ? 0 : level);
    }
    uint16_t wtd_TitleFromName(const char* name) override { return g_WeaponTitleData.wtd_TitleFromName(name); }
};

} // namespace

// All stacks exist, undefined, from the start, so a draw before loading returns false instead of
// reaching through a null pointer.
OptionCardStack::OptionCardStack() : stacks_(new Stack[kStacks]) {}

bool OptionCardStack::ocs_Build(const std::vector<ItemOptions>& rows) {
    // Copied before any row is visited, because the definitions point into this copy and not into
    // the caller's vector.
    rows_ = rows;
    stacks_.reset(new Stack[kStacks]);
    for (uint32_t i = 0; i < rows_.size(); ++i) {
        const uint8_t* row = rows_[i].raw;
        const uint16_t number = OcsU16(row, 0);
        // A number past the 500 stacks would reach outside them.
        if (number >= kStacks) {
            g_Assert.ac_AssertFail("ItemOptionsData::OptionCardStack::ocs_Init : wrong stack number", int(i), int(number));
            return false;
        }
        Stack& s = stacks_[number];
        // Kind 0 marks the definition row. It must come before the stack's cards in the file and
        // may appear only once.
        if (OcsU32(row, 2) == 0) {
            if (s.definition != nullptr) {
                g_Assert.ac_AssertFail("ItemOptionsData::OptionCardStack::ocs_Init : already initialized", int(number));
                return false;
            }
            s.definition = row;
            uint32_t drop;
            while (s.deck.l_PopFirst(&drop)) {
            }
            continue;
        }
        if (s.definition == nullptr) {
            g_Assert.ac_AssertFail("ItemOptionsData::OptionCardStack::ocs_cardinsert : not initializes", int(number));
            return false;
        }
        // The card is the row's index in rows_, which ocs_make uses to find the kind again.
        s.deck.cd_AddFront(i);
    }
    for (uint16_t n = 0; n < kStacks; ++n)
        if (stacks_[n].definition != nullptr) stacks_[n].deck.cd_Shuffle(50);
    return true;
}

void OptionCardStack::ocs_Init() {
    FUNCTION_TRACE("ItemOptionsData::OptionCardStack::ocs_Init");
    startup::ReadTableOrStop(table_, "ItemOptions.orv");
    std::vector<ItemOptions> rows;
    for (uint32_t i = 0; i < table_.dr_GetRecordCount(); ++i) rows.push_back(*table_.bdb_GetRow(i));
    if (!ocs_Build(rows)) g_Assert.ac_AssertExit("ItemOptionsData::OptionCardStack::ocs_Init");
    // Static, because the installed pointer is used long after this function returns. It is
    // installed only after the build succeeded.
    static OptionStackService service;
    itemfeature::Install(&service);
}

// Walks the nine weights, taking each off the roll until one covers the rest. With weights 300,
// 500, 200 and a roll of 650, 300 is too small and leaves 350, which 500 covers: bucket 1.
uint8_t OptionCardStack::ocs_selectnumber(const uint8_t* definition) const {
    int64_t left = g_RandomTable.rt_PerMille();
    int bucket = -1;
    for (int i = 0; i < 9; ++i) {
        const int64_t w = OcsU16(definition, size_t(7 + 2 * i));
        if (w >= left) {
            bucket = i;
            break;
        }
        left -= w;
    }
    // Happens when the weights add up to less than the roll; the failure is reported and the first
    // bucket is used.
    if (bucket < 0) {
        g_Assert.ac_AssertFail("ItemOptionsData::OptionCardStack::ocs_selectnumber : Error in random select",
                               int(OcsU16(definition, 0)));
        bucket = 0;
    }
    // Step 1 gives the bucket's number, 1 to 9. Otherwise the bucket is a base: step 10 and bucket
    // 1 start at 10 plus a random part. Step 0 gives 0, and a step above 100 gets no random part.
    const int step = definition[6];
    if (step == 1) return uint8_t(bucket + 1);
    const int64_t value = int64_t(bucket) * step + (step >= 1 && step <= 100 ? g_RandomTable.rt_TableRandom(step) : 0);
    // The result must fit one byte: step 32 with bucket 8 already starts at 256 and is cut to 255.
    if (value >= 256) {
        g_Assert.ac_AssertFail("ItemOptionsData::OptionCardStack::ocs_selectnumber : Too large value", int(value));
        return 255;
    }
    return uint8_t(value);
}

bool OptionCardStack::ocs_make(uint16_t stack, uint8_t* block) {
    // Bit 0 of the header is kept, and the seven bits above it, which count the options, start
    // again at 0.
    block[0] &= 1;
    if (stack >= kStacks || stacks_[stack].definition == nullptr) return false;
    Stack& s = stacks_[stack];
    int n = ocs_selectnumber(s.definition);
    if (n <= 0) return true;
    // The block holds 8 records: more would write into the item's next fields.
    if (n > kMostOptions) n = kMostOptions;
    // The count is read from the header itself, so if a draw fails midway the header still matches
    // the records written.
    while ((block[0] >> 1) < n) {
        uint32_t card = 0;
        if (!s.deck.l_PopFirst(&card)) {
            g_Assert.ac_AssertFail("ItemOptionsData::OptionCardStack::ocs_make : Error in selecting", int(stack));
            return false;
        }
        // The card goes back before its kind is checked, so even a rejected one stays in the deck.
        // A deck with fewer cards than options deals the same kind twice.
        if (!s.deck.cd_AddBack(card))
            g_Assert.ac_AssertFail("ItemOptionsData::OptionCardStack::ocs_make : Error in card recycle", int(stack));
        const uint8_t* row = rows_[card].raw;
        const uint32_t kind = OcsU32(row, 2);
        if (kind == 0 || kind > 11) {
            g_Assert.ac_AssertFail("ItemOptionsData::OptionCardStack::ocs_make : Invalid Option", int(OcsU16(row, 0)));
            return false;
        }
        const int at = block[0] >> 1;
        const uint8_t value = ocs_selectnumber(s.definition);
        // Record 2 starts at byte 7; the last one, record 7, fills bytes 22 to 24.
        uint8_t* r = block + 1 + 3 * at;
        r[0] = uint8_t(kind), r[1] = value, r[2] = 0;
        // Adding 2 raises the count by one and leaves bit 0 alone: a header of 5 becomes 7, which
        // is three options with the bit set.
        block[0] = uint8_t(block[0] + 2);
    }
    return true;
}

} // namespace ItemOptionsData
