#pragma once
// The common character parameters ("ChrCommon.txt"). Until they are built,
// loading reads the file; the block keeps its defaults (the first 44 values
// 1000, the rest 0) until then.
#include <cstdint>

#include "foundation/OrvelScript.h"

class OrvelCommonParameter {
public:
    static constexpr int kValues = 64;
    static constexpr int kDefaultRates = 44;

    OrvelCommonParameter();
    // The world's file, else the shared one; neither stops the server.
    void scp_Load(const char* worldName);
    const int32_t* scp_GetParameter() const { return values_; }
    // One value set in place of what the file gave (an index out of range
    // is ignored).
    void scp_SetParameter(int index, int32_t value) {
        if (index >= 0 && index < kValues) values_[index] = value;
    }
    OrvelScript& scp_Script() { return doc_; }

private:
    int32_t values_[kValues] = {};
    OrvelScript doc_;
};

extern OrvelCommonParameter g_OrvelCommonParameter;
