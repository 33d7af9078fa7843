#pragma once
// Reading the fields of a received packet. A handler first asks whether n
// (the packet length, command word included) covers its layout; a short
// packet is logged with the handler's name and dropped, so no field is
// ever read past the packet.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "foundation/AssertClass.h"
#include "server/LineBudget.h"
#include "server/PacketFrame.h"

// True when n covers need bytes; otherwise "<handler> : Short packet" with n
// goes to the failure log, within the sender's line budget.
inline bool PacketHasLength(const char* handler, int n, int need) {
    if (n >= need) return true;
    if (!PacketLineAllowed()) return false;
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

// A fixed packet layout: a packed struct whose first member is the command
// word, so its offsets are the protocol's offsets and its size is the length
// of the packet. ZONE_PACKET_LAYOUT checks both beside the struct.
#define ZONE_PACKET_LAYOUT(T, size)                               \
    static_assert(alignof(T) == 1, #T " must be packed");        \
    static_assert(std::is_trivially_copyable_v<T>, #T " must be plain bytes"); \
    static_assert(sizeof(T) == (size), #T " does not match its packet's length")

// The received packet read as layout T; null when n does not cover it. The
// named form logs "<handler> : Short packet" with n, as PacketHasLength does.
template <class T>
const T* PacketLayout(const NETCOMMAND* packet, int n) {
    static_assert(alignof(T) == 1, "packet layouts are packed");
    if (packet == nullptr || n < int(sizeof(T))) return nullptr;
    return reinterpret_cast<const T*>(packet);
}
template <class T>
const T* PacketLayout(const char* handler, const NETCOMMAND* packet, int n) {
    if (!PacketHasLength(handler, n, int(sizeof(T)))) return nullptr;
    return PacketLayout<T>(packet, n);
}
