// The receive frame buffer fed arbitrary bytes in arbitrary pieces, parsed
// the way the main thread does it, and compared with a plain reading of the
// same stream.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "server/PacketFrame.h"

namespace {

struct Seen {
    uint16_t word;
    int32_t n;
    uint32_t sum;
};

uint32_t Sum(const uint8_t* p, size_t n) {
    uint32_t s = 0;
    for (size_t i = 0; i < n; ++i)
        s = s * 31 + p[i];
    return s;
}

// The stream read directly: frames until the first bad one or the end.
std::vector<Seen> Reference(const uint8_t* data, size_t size, bool* bad) {
    std::vector<Seen> out;
    size_t at = 0;
    *bad = false;
    while (at < size) {
        size_t header = data[at] != 0 ? 1 : 3;
        if (size - at < header + 2)
            break;
        size_t n = header == 1 ? data[at] : size_t(data[at + 1]) | size_t(data[at + 2]) << 8;
        if (n < 2 || header + n > 8192) {
            *bad = true;
            break;
        }
        if (size - at < header + n)
            break;
        uint16_t word = uint16_t(data[at + header] | data[at + header + 1] << 8);
        out.push_back({word, int32_t(n), Sum(data + at + header + 2, n - 2)});
        at += header + n;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    // The first byte picks the piece sizes the "network" delivers.
    uint8_t seed = data[0];
    data += 1;
    size -= 1;
    bool refBad = false;
    std::vector<Seen> expected = Reference(data, size, &refBad);

    CPacket p;
    std::vector<Seen> seen;
    bool bad = false;
    size_t fed = 0;
    uint32_t rng = seed * 2654435761u + 1;
    while (!bad) {
        int check = p.cp_Check();
        if (check == CPacket::kBad) {
            bad = true;
            break;
        }
        if (check == CPacket::kComplete) {
            char* cmd = p.cp_Command();
            int32_t n = p.cp_DataLength();
            // The frame lies inside the received bytes.
            if (cmd < p.Start() || cmd + n > p.Start() + p.Fill() || n < 2)
                abort();
            seen.push_back({p.cp_CommandWord(), n, Sum(reinterpret_cast<uint8_t*>(p.cp_Body()), size_t(n - 2))});
            p.cp_Consume();
            continue;
        }
        if (p.FreeSpace() == 0 && p.cp_Compact() == 0)
            abort();  // full, incomplete and nothing to move: the stream would stall
        if (fed == size)
            break;
        rng = rng * 1103515245u + 12345u;
        size_t piece = 1 + (rng >> 16) % (seed & 1 ? 8192u : 64u);
        size_t room = size_t(p.FreeSpace());
        if (piece > room)
            piece = room;
        if (piece > size - fed)
            piece = size - fed;
        memcpy(p.WriteArea(), data + fed, piece);
        p.cp_AddFill(int32_t(piece));
        fed += piece;
    }
    if (seen.size() != expected.size() || bad != refBad)
        abort();
    for (size_t i = 0; i < seen.size(); ++i)
        if (seen[i].word != expected[i].word || seen[i].n != expected[i].n || seen[i].sum != expected[i].sum)
            abort();
    return 0;
}
