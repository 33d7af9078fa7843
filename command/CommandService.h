#pragma once
// neutral-owner: command
// What world calls in the operator-command subsystem. Header only: neutral
// answers until the subsystem installs its own service at start.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelObject;
}

namespace command {

class Service {
public:
    virtual ~Service() = default;
    // sp_AmpersandCommand: a chat text starting with '&' runs as an operator
    // command (length capped at 100); true when it was one. Until the
    // commands exist such a text is taken as one and runs nothing, so that
    // an operator's command never reaches the players around as chat.
    virtual bool sp_AmpersandCommand(OrvelObjectClass::OrvelObject& player, uint8_t length, const char* text) {
        (void)player, (void)length;
        return text != nullptr && text[0] == '&';
    }
    // The operator mode hook: run once a player's round after its packets
    // (immortality, the death aura); busy while a mode is on, so that the
    // round does not sleep; cleared by map login and revive on the spot.
    virtual void sp_AdminModeRoutine(OrvelObjectClass::OrvelObject& player) { (void)player; }
    virtual bool sp_AdminModeBusy(const OrvelObjectClass::OrvelObject& player) { return (void)player, false; }
    virtual void sp_SetNoAdmin(OrvelObjectClass::OrvelObject& player) { (void)player; }
};

inline Service& NeutralService() {
    static Service neutral;
    return neutral;
}
inline Service*& ServicePointer() {
    static Service* current = &NeutralService();
    return current;
}
inline Service& service() { return *ServicePointer(); }
inline void Install(Service* s) { ServicePointer() = s ? s : &NeutralService(); }

} // namespace command
