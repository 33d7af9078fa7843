#pragma once
// Option card stacks ("ItemOptions.orv"): 500 numbered decks of option
// kinds, each with a definition row whose nine weights decide how many
// options a new item gets and how large each value is. Every card drawn
// goes to the back of its deck, so a stack deals its shuffled kinds evenly
// over the items made from it.
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/CardDeck.h"
#include "foundation/DataReader.h"
#include "itemfeature/ItemFeatureTableRows.h"

namespace ItemOptionsData {

class OptionCardStack {
public:
    static constexpr uint16_t kStacks = 500;
    static constexpr int kMostOptions = 8;  // the option block's records

    OptionCardStack();
    // A table that does not load, or a bad row, stops the server. Installs
    // the draw the item kinds call.
    void ocs_Init();
    // The stacks over rows already read; false (with its line) at a bad row.
    bool ocs_Build(const std::vector<ItemOptions>& rows);
    // A value 0..255 drawn by the definition's weights and step.
    uint8_t ocs_selectnumber(const uint8_t* definition) const;
    // The options of a new item into its block (header, then 3-byte
    // records); false for an undefined stack or a bad card.
    bool ocs_make(uint16_t stack, uint8_t* block);
    const BinaryDataBox<ItemOptions>& ocs_Rows() const { return table_; }

private:
    struct Stack {
        CardDeck deck;
        const uint8_t* definition = nullptr;
    };
    BinaryDataBox<ItemOptions> table_;
    std::vector<ItemOptions> rows_;
    std::unique_ptr<Stack[]> stacks_;
};

extern OptionCardStack g_OptionCardStack;

} // namespace ItemOptionsData
