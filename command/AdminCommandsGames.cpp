// Operator commands on the dice tables and slot machines: the next roll
// fixed, one outcome's weight changed or all weights reloaded, for the
// table of the operator's mini house and for a gamble-house table whose NPC
// he has targeted; and his own slot-machine code.
#include <cstring>

#include "combat/CombatService.h"
#include "command/AdminCommandSupport.h"
#include "foundation/CallTrace.h"
#include "house/DiceTaiSai.h"
#include "house/GambleDiceTaiSai.h"
#include "house/GambleHouse.h"
#include "house/GambleObject.h"
#include "house/GamblePlayer.h"
#include "house/HouseObjectOps.h"
#include "house/MiniHouse.h"
#include "house/SlotScreen.h"
#include "house/TaiSai.h"
#include "world/ObjectCasts.h"
#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelObject;

// argc counts the command word: its arguments are argc - 1.

namespace {

// The replies in the client's code page.
constexpr const char* kFacesRange = "1 ~ 6 \xBB\xE7\xC0\xCC\xC0\xC7 \xB0\xAA\xC0\xBB \xC0\xD4\xB7\xC2\xC7\xD8 \xC1\xD6\xBC\xBC\xBF\xE4.";  // 1 ~ 6 사이의 값을 입력해 주세요.
constexpr const char* kFixUsage = "111 ~ 666 \xBB\xE7\xC0\xCC\xC0\xC7 \xC1\xD6\xBB\xE7\xC0\xA7\xB8\xA6 \xBA\xD9\xBF\xA9\xBC\xAD \xC0\xD4\xB7\xC2\xC7\xCF\xBC\xBC\xBF\xE4.";  // 111 ~ 666 사이의 주사위를 붙여서 입력하세요.
constexpr const char* kNoMap = "\xB8\xCA \xC1\xA4\xBA\xB8\xB0\xA1 \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.";  // 맵 정보가 없습니다.
constexpr const char* kNotInHouse = "\xB9\xCC\xB4\xCF \xC7\xCF\xBF\xEC\xBD\xBA\xBF\xA1 \xB5\xE9\xBE\xEE\xB0\xA1 \xC0\xD6\xC1\xF6 \xBE\xCA\xBD\xC0\xB4\xCF\xB4\xD9.";  // 미니 하우스에 들어가 있지 않습니다.
constexpr const char* kNoHouse = "\xB9\xCC\xB4\xCF \xC7\xCF\xBF\xEC\xBD\xBA\xBD\xBA \xC1\xA4\xBA\xB8\xB8\xA6 \xC3\xA3\xC0\xBB \xBC\xF6 \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.";  // 미니 하우스스 정보를 찾을 수 없습니다.
constexpr const char* kFixFailed = "\xC1\xD6\xBB\xE7\xC0\xA7 \xBC\xC2\xC6\xC3\xBF\xA1 \xBD\xC7\xC6\xD0 \xC7\xCF\xBF\xB4\xBD\xC0\xB4\xCF\xB4\xD9.";  // 주사위 셋팅에 실패 하였습니다.
constexpr const char* kReloadFailed = "\xC1\xD6\xBB\xE7\xC0\xA7 \xC8\xAE\xB7\xFC \xC3\xCA\xB1\xE2\xC8\xAD\xBF\xA1 \xBD\xC7\xC6\xD0 \xC7\xCF\xBF\xB4\xBD\xC0\xB4\xCF\xB4\xD9.";  // 주사위 확률 초기화에 실패 하였습니다.
constexpr const char* kWeightFailed = "\xC1\xD6\xBB\xE7\xC0\xA7 \xC8\xAE\xB7\xFC \xBC\xC2\xC6\xC3\xBF\xA1 \xBD\xC7\xC6\xD0 \xC7\xCF\xBF\xB4\xBD\xC0\xB4\xCF\xB4\xD9.";  // 주사위 확률 셋팅에 실패 하였습니다.
constexpr const char* kWeightUsage = "111 ~ 666 \xBB\xE7\xC0\xCC\xC0\xC7 \xC1\xD6\xBB\xE7\xC0\xA7, 0~65535 \xBB\xE7\xC0\xCC\xC0\xC7 \xC8\xAE\xB7\xFC\xC0\xBB \xC0\xD4\xB7\xC2\xC7\xCF\xBC\xBC\xBF\xE4.";  // 111 ~ 666 사이의 주사위, 0~65535 사이의 확률을 입력하세요.
constexpr const char* kNoTarget = "\xC1\xD6\xBB\xE7\xC0\xA7 \xB0\xD4\xC0\xD3\xB1\xE2\xB8\xA6 \xC5\xAC\xB8\xAF \xC7\xD1 \xC8\xC4 \xBB\xE7\xBF\xEB\xC7\xCF\xBC\xBC\xBF\xE4.";  // 주사위 게임기를 클릭 한 후 사용하세요.
constexpr const char* kNoGame = "\xC1\xD6\xBB\xE7\xC0\xA7 \xB0\xD4\xC0\xD3\xB1\xE2 \xC1\xA4\xBA\xB8\xB8\xA6 \xC3\xA3\xC0\xBB \xBC\xF6 \xBE\xF8\xBD\xC0\xB4\xCF\xB4\xD9.";  // 주사위 게임기 정보를 찾을 수 없습니다.

constexpr size_t kSlotCodeChars = 9;

// The three faces of "111".."666" from the word's first three characters;
// a short word fails at its terminator.
bool ReadFaces(OrvelObject& player, const char* word, uint8_t faces[3]) {
    for (int i = 0; i < 3; ++i) {
        const char c = word[i];
        if (c < '1' || c > '6') {
            AmpersandCommand::ac_wall(player, kFacesRange);
            return false;
        }
        faces[i] = uint8_t(c - '0');
    }
    return true;
}

// A weight change that would leave every outcome at 0 is refused: the
// table could not roll again until an operator noticed.
bool LeavesNoWeight(const TaiSaiWeights& w, const uint8_t faces[3], uint16_t weight) {
    uint32_t index = 0;
    if (!TaiSaiResultTable::tsrt_DiceToIndex(faces, &index)) return false;
    return w.tsw_Total() - w.tsw_Weight(index) + weight == 0;
}

// The house the operator stands in, its refusals said.
house::MiniHouse* OperatorsHouse(OrvelObject& player) {
    if (player.so_GetFieldMap() == nullptr) {
        AmpersandCommand::ac_wall(player, kNoMap);
        return nullptr;
    }
    const uint16_t handle = house::ObjectOps::Of(player).so_mh_GetMiniHouseHandle(player);
    if (handle == 0xFFFF) {
        AmpersandCommand::ac_wall(player, kNotInHouse);
        return nullptr;
    }
    house::MiniHouse* h = house::MiniHouse::ByHandle(handle);
    if (h == nullptr) AmpersandCommand::ac_wall(player, kNoHouse);
    return h;
}

// The gamble-house game at the operator's target. A slot machine's NPC
// hosts a game too, one that refuses every dice operation.
struct TargetGame {
    CGambleObject* game = nullptr;
    bool slotMachine = false;
    CGambleDiceTaiSaiObject* Dice() const { return dynamic_cast<CGambleDiceTaiSaiObject*>(game); }
};

bool TargetedGame(OrvelObject& player, TargetGame* out) {
    if (player.so_GetFieldMap() == nullptr) {
        AmpersandCommand::ac_wall(player, kNoMap);
        return false;
    }
    OrvelObject* target = combat::ObjectOps::Of(player).so_GetTarget(player);
    if (target == nullptr) {
        AmpersandCommand::ac_wall(player, kNoTarget);
        return false;
    }
    const uint16_t handle = uint16_t(target->so_OwnHandle());
    out->game = g_GambleHouseManager.ghm_FindByHandle(handle);
    out->slotMachine = out->game == nullptr && slot_machine::sm_FindByHost(handle) != nullptr;
    return true;
}

bool GameFound(OrvelObject& player, const TargetGame& g) {
    if (g.game != nullptr || g.slotMachine) return true;
    AmpersandCommand::ac_wall(player, kNoGame);
    return false;
}

} // namespace

void AmpersandCommand::ac_TaiSai_DiceFix(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_TaiSai_DiceFix");
    if (argc - 1 != 1) return ac_wall(player, kFixUsage);
    uint8_t faces[3] = {};
    if (!ReadFaces(player, args[0], faces)) return;
    house::MiniHouse* h = OperatorsHouse(player);
    if (h == nullptr) return;
    if (!h->smh_Dice().so_mh_DiceTaiSai_DiceFix(faces)) ac_wall(player, kFixFailed);
}

void AmpersandCommand::ac_TaiSai_DiceProbability(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_TaiSai_DiceProbability");
    house::MiniHouse* h = OperatorsHouse(player);
    if (h == nullptr) return;
    house::DiceTable& table = h->smh_Dice();
    if (argc - 1 == 0) {
        if (!table.so_mh_DiceTaiSai_DiceProbability(nullptr, 0)) ac_wall(player, kReloadFailed);
        return;
    }
    if (argc - 1 != 2) return ac_wall(player, kWeightUsage);
    uint8_t faces[3] = {};
    if (!ReadFaces(player, args[0], faces)) return;
    const uint16_t weight = uint16_t(ac_Scanf(args[1]));
    if (LeavesNoWeight(table.dt_Weights(), faces, weight) || !table.so_mh_DiceTaiSai_DiceProbability(faces, weight))
        ac_wall(player, kWeightFailed);
}

void AmpersandCommand::ac_Gamble_TaiSai_DiceFix(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Gamble_TaiSai_DiceFix");
    TargetGame g;
    if (!TargetedGame(player, &g)) return;
    if (argc - 1 != 1) return ac_wall(player, kFixUsage);
    uint8_t faces[3] = {};
    if (!ReadFaces(player, args[0], faces)) return;
    if (!GameFound(player, g)) return;
    if (g.game == nullptr || !g.game->GDTSO_SetDiceFix(faces)) ac_wall(player, kFixFailed);
}

void AmpersandCommand::ac_Gamble_TaiSai_DiceProbability(uint16_t, OrvelObject& player, int argc, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_Gamble_TaiSai_DiceProbability");
    TargetGame g;
    if (!TargetedGame(player, &g) || !GameFound(player, g)) return;
    if (argc - 1 == 0) {
        if (g.game == nullptr || !g.game->GDTSO_SetDiceProbability(nullptr, 0)) ac_wall(player, kReloadFailed);
        return;
    }
    if (argc - 1 != 2) return ac_wall(player, kWeightUsage);
    uint8_t faces[3] = {};
    if (!ReadFaces(player, args[0], faces)) return;
    const uint16_t weight = uint16_t(ac_Scanf(args[1]));
    CGambleDiceTaiSaiObject* dice = g.Dice();
    if (dice == nullptr || LeavesNoWeight(dice->Weights(), faces, weight) ||
        !dice->GDTSO_SetDiceProbability(faces, weight))
        ac_wall(player, kWeightFailed);
}

void AmpersandCommand::ac_GodOfSlotMachine(uint16_t, OrvelObject& player, int, AmpArgs& args) {
    FUNCTION_TRACE("AmpersandCommand::ac_GodOfSlotMachine");
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
    char* code = p != nullptr ? gamble_player::sp_GetSlotMachineCode(*p) : nullptr;
    if (code == nullptr) return;
    const size_t n = strnlen(args[0], kSlotCodeChars);
    std::memcpy(code, args[0], n);
    code[n] = '\0';
}
