#pragma once
// Named numeric constants (SingleData.orv) that features look up by name
// instead of hard-coding them.
#include <cstdint>
#include <map>
#include <string>

class SingleData {
public:
    static constexpr const char* kPath = "../9Data/Orvel/SingleData.orv";
    static constexpr uint32_t kTableCode = 7;
    static constexpr uint32_t kRowSize = 34;

    // False when the table cannot be read or checked; the loading stage then
    // stops the server.
    bool sd_Load(const char* path, uint32_t code, uint32_t rowSize);
    // The value under the name; 0 for an unknown name, which is then kept with 0.
    uint16_t sd_Get(const char* name);
    size_t sd_Count() const { return values_.size(); }

private:
    std::map<std::string, uint16_t> values_;
};

extern SingleData g_SingleData;
