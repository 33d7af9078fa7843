#pragma once
// What the session layer asks of the player objects, which live in the
// world and player subsystems above this library. Those subsystems install
// their implementation at start (ClientPlayerPort_Install); the neutral one
// has no players, so a client connection finds no player and is cut.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}
class ClientSession;

// The player's descramble state: the running index and the seed it
// started from, both 0..498.
struct ClientScrambleState {
    uint16_t current = 0;
    uint16_t start = 0;
};

// The numbers a session's log lines print for its player.
struct PlayerLogNumbers {
    int32_t userNumber = -1;
    int32_t characterNumber = -1;
    uint16_t wmsHandle = 0xFFFF;
};

class ClientPlayerPort {
public:
    virtual ~ClientPlayerPort() = default;

    // ---- a new connection ----
    // A free player object and its handle; null (handle 0xFFFF) when full.
    virtual OrvelObjectClass::OrvelPlayer* cpp_AllocPlayer(uint16_t* handle) {
        *handle = 0xFFFF;
        return nullptr;
    }
    // Prepares a newly taken player for its connection, then binds it.
    virtual void cpp_FirstActionAfterSocketConnect(OrvelObjectClass::OrvelPlayer&) {}
    virtual void cpp_SetClientSession(OrvelObjectClass::OrvelPlayer&, ClientSession*) {}
    // Draws the next scramble seed into the player's state; answers it.
    virtual uint16_t cpp_EncSeedSet(OrvelObjectClass::OrvelPlayer&) { return 0; }
    virtual void cpp_SetClientIP(OrvelObjectClass::OrvelPlayer&, const uint8_t* /*address[4]*/) {}
    // Gives a player back to its pool after a failed intake.
    virtual void cpp_FreePlayer(uint16_t) {}

    // ---- each packet ----
    // The player of a handle, or null when it names none.
    virtual OrvelObjectClass::OrvelPlayer* cpp_FindPlayer(uint16_t) { return nullptr; }
    // Banned players' packets are neither descrambled nor handled.
    virtual bool cpp_IsBanned(OrvelObjectClass::OrvelPlayer&) { return false; }
    virtual ClientScrambleState& cpp_ScrambleState(OrvelObjectClass::OrvelPlayer&) { return spare_; }
    // Records a command in the player's recent-protocol log (no body).
    virtual void cpp_LastProtocol(OrvelObjectClass::OrvelPlayer&, uint16_t) {}
    virtual PlayerLogNumbers cpp_LogNumbers(OrvelObjectClass::OrvelPlayer*) { return {}; }
    // Removes the player with a disconnect code (so_Disconnect).
    virtual void cpp_Disconnect(OrvelObjectClass::OrvelPlayer&, int) {}

private:
    ClientScrambleState spare_;
};

// The port in use.
ClientPlayerPort& TheClientPlayerPort();
// Installs a port (null restores the neutral one). At start, before any
// connection is taken.
void ClientPlayerPort_Install(ClientPlayerPort* port);
