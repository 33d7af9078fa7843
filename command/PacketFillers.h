#pragma once
// The program's top knows every subsystem: it adds each one's list of
// packet handlers to the registry before the first loading stage fills the
// dispatch tables (docs/dispatch.md).

// Adds the filler of every subsystem above the server.
void PacketFillers_AddAll();
