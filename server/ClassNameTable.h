#pragma once
// The class-name table ("ClassName.orv", shared with the game client): a
// class's display name is the text at byte 21 of its row; the promotion
// announcement shows it. The row size is the file's own.
#include <cstdint>
#include <string>
#include <vector>

class ClassNameTable {
public:
    static constexpr size_t kDisplayNameOffset = 21;

    // Below the data root; false when the file cannot be read.
    bool cn_Load(const char* root = "../9Data/Orvel/");
    // The display name of a class (row index), empty when there is none.
    const char* cn_DisplayName(uint32_t classId) const;
    uint32_t cn_Count() const { return uint32_t(names_.size()); }

private:
    std::vector<std::string> names_;
};

// The process's table ("gClassName" of the loading stages).
extern ClassNameTable gClassName;
