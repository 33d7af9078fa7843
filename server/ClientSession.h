#pragma once
// A game client's connection: one per client slot, made at start by the
// client session pool. The parser with its login gate is added with the
// dispatch tables; this holds what the pools and the intake keep per client.
#include <cstdint>

#include "server/ZoneBaseSession.h"

class ClientSession : public ZoneBaseSession {
public:
    static constexpr uint32_t kClientKind = 20;
    static constexpr uint16_t kNoPlayer = 0xFFFF;

    ClientSession();

    void zbs_Parsing(OrvelObjectClass::OrvelPlayer* player, uint16_t extra) override;
    virtual bool cs_IsRealSession() const { return true; }

    uint16_t cs_GetIndex() const { return index_; }
    void cs_SetIndex(uint16_t index) { index_ = index; }
    uint16_t cs_GetPlayerHandle() const { return playerHandle_; }
    void cs_SetPlayerHandle(uint16_t handle) { playerHandle_ = handle; }
    int32_t cs_GetSessionAuthMode() const { return authMode_; }
    void cs_SetSessionAuthMode(int32_t mode) { authMode_ = mode; }
    uint32_t cs_GetConnectTick() const { return connectTick_; }
    void cs_SetConnectTick(uint32_t tick) { connectTick_ = tick; }
    uint32_t cs_GetNumberCut() const { return numberCut_; }
    void cs_SetNumberCut(uint32_t flag) { numberCut_ = flag; }

private:
    uint16_t index_ = 0;
    uint16_t playerHandle_ = kNoPlayer;
    int32_t authMode_ = -1;
    uint32_t connectTick_ = 0;
    uint32_t numberCut_ = 0;
};
