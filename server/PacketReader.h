#pragma once
// Reading the fields of a received packet. A handler first asks whether n
// (the packet length, command word included) covers its layout; a short
// packet is logged with the handler's name and dropped, so no field is
// ever read past the packet.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/AssertClass.h"
#include "server/PacketFrame.h"

// True when n covers need bytes; otherwise "<handler> : Short packet" with n
// goes to the failure log.
inline bool PacketHasLength(const char* handler, int n, int need) {
    if (n >= need) return true;
    char text[256];
    snprintf(text, sizeof text, "%s : Short packet", handler);
    g_Assert.ac_AssertFail(text, n);
    return false;
}

// A little-endian field at offset bytes from the command word; the caller
// has checked the length.
template <class T>
T PacketField(const NETCOMMAND* packet, int offset) {
    static_assert(std::is_trivially_copyable_v<T>);
    T value;
    std::memcpy(&value, packet + offset, sizeof value);
    return value;
}
