// The slot machines reach the gamble house's player state through this port:
// one game kind per player (a gamer of a slot machine cannot sit at a dice
// table meanwhile), the slot-machine code emptied at each map login, and
// the gamble house's stand mark.
#include <cstring>

#include "house/GamblePlayer.h"
#include "house/GambleService.h"
#include "house/SlotScreen.h"

namespace {

using Player = OrvelObjectClass::OrvelPlayer;

class GambleSlotPort final : public slot_machine::SlotGamblePort {
public:
    uint32_t GambleKind(Player& p) override {
        uint32_t kind = 0;
        return gamble_player::sp_GetGambleKind(p, &kind) ? kind : 0;
    }
    void SetGambleKind(Player& p, uint32_t kind) override { gamble_player::sp_SetGambleKind(p, kind); }
    std::string SlotMachineCode(Player& p) override {
        const char* code = gamble_player::sp_GetSlotMachineCode(p);
        return code != nullptr ? std::string(code, strnlen(code, 9)) : std::string();
    }
    void SetSlotMachineCode(Player& p, const std::string& code) override {
        char* at = gamble_player::sp_GetSlotMachineCode(p);
        if (at == nullptr) return;
        const size_t n = code.size() < 9 ? code.size() : 9;
        std::memcpy(at, code.data(), n);
        at[n] = 0;
    }
    void SetStandMark(Player& p, uint8_t mark) override { gamble_player::sp_SetStandMark(p, mark); }
};

} // namespace

void InstallGambleSlotPort() {
    static GambleSlotPort port;
    slot_machine::SlotGamblePort::Install(&port);
}
