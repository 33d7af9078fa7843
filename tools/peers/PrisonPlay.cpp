/*
 * Builds three frames about one character: each body is sized and zeroed first, then fields are
 * copied in at fixed offsets, so bytes not written stay zero.
 */
#include "tools/peers/PrisonPlay.h"

#include <algorithm>
#include <cstring>

namespace peers {

namespace {

// Does no bounds check: the body must already reach at + sizeof v.
template <class T>
void PrisonPut(std::string& body, size_t at, T v) {
    std::memcpy(&body[at], &v, sizeof v);
}

} // namespace

Frame PrisonGo(uint16_t handle, uint32_t charNo, uint16_t minutes) {
    Frame f;
    f.command = uint16_t(31 << 10 | 19);
    f.body.assign(372, '\0');
    PrisonPut(f.body, 284, handle);
    PrisonPut(f.body, 286, charNo);
    PrisonPut(f.body, 290, minutes);
    return f;
}

Frame PrisonEnd(uint16_t handle, uint32_t charNo) {
    Frame f;
    f.command = uint16_t(31 << 10 | 18);
    f.body.assign(6, '\0');
    PrisonPut(f.body, 0, handle);
    PrisonPut(f.body, 2, charNo);
    return f;
}

Frame ZoneLinkFrom(uint32_t charNo, const std::string& map, int32_t x, int32_t y) {
    Frame f;
    f.command = uint16_t(4 << 10 | 184);
    f.body.assign(30, '\0');
    PrisonPut(f.body, 6, charNo);
    // A longer map name is cut at 12 bytes, where x begins; a shorter one keeps its zero padding.
    std::memcpy(&f.body[10], map.data(), std::min<size_t>(map.size(), 12));
    PrisonPut(f.body, 22, x);
    PrisonPut(f.body, 26, y);
    return f;
}

} // namespace peers
