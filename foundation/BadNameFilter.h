#pragma once
// Forbidden words that character and guild names are checked against. A word
// of mode 0 forbids the name that equals it, a word of mode 1 every name that
// contains it; letters are compared without case, double-byte characters as
// they are.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/Names.h"

class BadNameFilter {
public:
    static constexpr const char* kPath = "../9Data/Orvel/BadNameFilter.orv";
    static constexpr uint32_t kTableCode = 18;
    static constexpr uint32_t kRowSize = 36;
    // Longest name the filter judges; a longer one counts as bad.
    static constexpr size_t kMaxNameBytes = 127;
    static constexpr size_t kWordBytes = 32;
    enum Mode : uint32_t { kWholeName = 0, kAnywhere = 1 };

    // True when the table loaded and holds at least one word.
    bool bnf_Load(const char* path = kPath);
    // name: its bytes up to the first zero, at most nameBytes (a name that fills
    // its field has no terminator). True when a word hits it.
    bool bnf_IsBadName(const char* name, size_t nameBytes) const;
    bool bnf_IsBadName(const Name5& name) const { return bnf_IsBadName(name.fn_Data(), sizeof name); }
    size_t bnf_Count() const { return words_.size(); }

private:
    struct Word {
        char text[kWordBytes + 1];  // upper case, terminated
        uint32_t mode;
    };
    std::vector<Word> words_;
};

extern BadNameFilter g_BadNameFilter;
