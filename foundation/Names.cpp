#include "foundation/Names.h"

#include <atomic>

void Name5::n5_ToLower() {
    for (char& c : fn_Bytes)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
}

char* Name5::n5_ToCString(char* out) const {
    std::memcpy(out, fn_Bytes, kWidth);
    out[kWidth] = 0;
    return out;
}

namespace {

char g_ringBuffers[NameStringRing::kBuffers][NameStringRing::kBufferSize];
// Log lines can come from the network threads too: the index is the only
// shared state, so taking it atomically keeps two takes apart.
std::atomic<uint32_t> g_ringIndex{0};

template <int Words>
const char* NameText(const FixedName<Words>& name) {
    char* buffer = NameStringRing::nsr_Take();
    std::memcpy(buffer, name.fn_Bytes, FixedName<Words>::kWidth);
    buffer[FixedName<Words>::kWidth] = 0;
    return buffer;
}

} // namespace

char* NameStringRing::nsr_Take() {
    uint32_t index = (g_ringIndex.fetch_add(1, std::memory_order_relaxed) + 1) & kMask;
    char* buffer = g_ringBuffers[index];
    std::memset(buffer, 0, kBufferSize);
    return buffer;
}

const char* NameStringRing::nsr_Name3(const Name3& name) { return NameText(name); }
const char* NameStringRing::nsr_Name5(const Name5& name) { return NameText(name); }
const char* NameStringRing::nsr_Name8(const Name8& name) { return NameText(name); }
const char* Name4ToString(const Name4& name) { return NameText(name); }
