#pragma once
// Fixed-width names: zero-padded byte arrays that travel in packets, tables
// and saved records. A name that fills its whole width has no terminator, so
// never treat one as a C string: turn it into text through the ring below.
// Bytes are stored unaligned (names sit at any offset of packed records) and
// compared and copied a 32-bit word at a time.
#include <cstdint>
#include <cstring>

template <int Words>
struct FixedName {
    static constexpr int kWords = Words;
    static constexpr int kWidth = Words * 4;

    char fn_Bytes[kWidth];

    FixedName() : fn_Bytes{} {}
    // All bytes zeroed, then at most the width copied: a longer text is cut,
    // a text of exactly the width keeps no terminator.
    explicit FixedName(const char* text) { fn_Set(text); }

    void fn_Set(const char* text) {
        std::memset(fn_Bytes, 0, kWidth);
        if (text) std::memcpy(fn_Bytes, text, strnlen(text, kWidth));
    }
    void fn_Clear() { std::memset(fn_Bytes, 0, kWidth); }

    // Every byte of the width takes part: case matters and so does padding.
    bool operator==(const FixedName& other) const {
        for (int i = 0; i < kWords; ++i) {
            uint32_t a, b;
            std::memcpy(&a, fn_Bytes + i * 4, 4);
            std::memcpy(&b, other.fn_Bytes + i * 4, 4);
            if (a != b) return false;
        }
        return true;
    }
    bool operator!=(const FixedName& other) const { return !(*this == other); }

    bool fn_IsEmpty() const { return fn_Bytes[0] == 0; }
    // Bytes of text before the first zero, at most the width.
    size_t fn_Length() const { return strnlen(fn_Bytes, kWidth); }
    const char* fn_Data() const { return fn_Bytes; }
    char* fn_Data() { return fn_Bytes; }
};

// Map names (13 bytes with a terminator in data tables).
struct Name3 : FixedName<3> {
    using FixedName::FixedName;
};
static_assert(sizeof(Name3) == 12);

// Guild, world and zone names, IP address texts.
struct Name4 : FixedName<4> {
    using FixedName::FixedName;
};
static_assert(sizeof(Name4) == 16);

// Character names, text-table names, command words.
struct Name5 : FixedName<5> {
    using FixedName::FixedName;
    // Letters A-Z become a-z; every other byte stays, bytes of double-byte
    // characters included.
    void n5_ToLower();
    // The 20 bytes and a terminator after them; out must hold 21 bytes.
    char* n5_ToCString(char* out) const;
};
static_assert(sizeof(Name5) == 20);

// Index names of monsters and NPCs.
struct Name8 : FixedName<8> {
    using FixedName::FixedName;
};
static_assert(sizeof(Name8) == 32);

// 128 temporary 256-byte buffers handed out in turn, so a name can be turned
// into text for a log line without allocating. A text stays valid until 128
// later takes. Taking advances the index first: the first buffer handed out
// is number 1.
class NameStringRing {
public:
    static constexpr uint32_t kBuffers = 128;
    static constexpr uint32_t kMask = kBuffers - 1;
    static constexpr uint32_t kBufferSize = 256;

    // A zeroed buffer of kBufferSize bytes.
    static char* nsr_Take();
    static const char* nsr_Name3(const Name3& name);
    static const char* nsr_Name5(const Name5& name);
    static const char* nsr_Name8(const Name8& name);
};

const char* Name4ToString(const Name4& name);
