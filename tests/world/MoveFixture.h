#pragma once
// A map of the global object manager with players standing on it, the
// player operations the movement code asks (speeds, locks, errors) under the
// test's control, a manual clock and the packets each player received.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "MoveTestSupport.h"
#include "player/PlayerService.h"
#include "server/PacketFrame.h"
#include "support/PacketBytes.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace move_test {

struct TestPlayerOps : player::ObjectOps {
    uint16_t walk = 60, run = 150;
    int32_t hp = 100;
    uint8_t level = 10;
    uint8_t so_GetLevel(const OrvelObjectClass::OrvelObject&) override { return level; }
    int32_t so_GetHP(const OrvelObjectClass::OrvelObject&) override { return hp; }
    uint8_t locks = 0;
    bool busy = false;
    std::vector<std::pair<uint16_t, uint16_t>> errors;  // command word, code
    uint16_t so_GetWalkSpeed(const OrvelObjectClass::OrvelObject&) override { return walk; }
    uint16_t so_GetRunSpeed(const OrvelObjectClass::OrvelObject&) override { return run; }
    uint8_t pc_MoveLockBits(const OrvelObjectClass::OrvelObject&) override { return locks; }
    bool sp_IsBusy(const OrvelObjectClass::OrvelObject&) override { return busy; }
    void so_SendErrorCode(OrvelObjectClass::OrvelObject&, uint16_t command, uint16_t code) override {
        errors.push_back({command, code});
    }
};

// The player subsystem's connection state: records the disconnects (the
// ban mark of so_Disconnect; a plain ban has code 0).
struct TestClientPort : PlayerService {
    std::vector<int> disconnects;
    void sp_SetBanned(OrvelObjectClass::OrvelPlayer&, int code) override {
        if (code != 0) disconnects.push_back(code);
    }
};

// The command words of the frames in a player's output batch, in order.
inline std::vector<uint16_t> Commands(OrvelObjectClass::OrvelPlayer& p) {
    std::vector<uint16_t> out;
    for (const std::string& frame : zone_test::BatchFrames(p.sp_OutputBatch())) out.push_back(zone_test::FrameCommand(frame));
    return out;
}

// The body (after the command word) of the last frame with that command.
inline std::string LastBody(OrvelObjectClass::OrvelPlayer& p, uint16_t word) {
    std::string found;
    for (const std::string& frame : zone_test::BatchFrames(p.sp_OutputBatch()))
        if (zone_test::FrameCommand(frame) == word) found = frame.substr(2);
    return found;
}

inline bool Has(OrvelObjectClass::OrvelPlayer& p, uint32_t dept, uint32_t cmd) {
    for (uint16_t w : Commands(p))
        if (w == MakeCommandWord(dept, cmd)) return true;
    return false;
}

class MoveFixture : public ::testing::Test {
protected:
    void SetUpMap(const MapFileWriter::BlockBitmap& block, const MapFileWriter::BlockBitmap* attack = nullptr) {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        map = std::make_unique<OneMap>(block, attack, &g_OrvelObjectManager);
        ASSERT_EQ(map->stop, nullptr);
        map->map->fm_SetTopView(1);  // no map-table row: everyone on the map is in view
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &ops);
        PlayerService::Install(&port);
    }
    void TearDown() override {
        for (OrvelObjectClass::OrvelPlayer* p : players) {
            p->so_Unmark(0, false, 0);
            g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        }
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
    }

    OrvelObjectClass::OrvelPlayer* AddPlayer(int32_t x, int32_t y) {
        ObjectHandle h = kNoObject;
        auto* p = static_cast<OrvelObjectClass::OrvelPlayer*>(
            g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
        EXPECT_NE(p, nullptr);
        p->so_FirstActionAfterSocketConnect();
        p->so_SetFieldMap(map->map.get());
        *p->so_GetLocation() = {x, y};
        p->so_SetMode(1);
        p->smo_ServerMove() = {};
        p->smo_ServerMove().lastFree = {x, y};
        p->smo_MoveManager().mm_Stop();
        p->smo_SetStateByte(0);
        p->sp_OutputBatch().pcb_Clear();
        map->map->fmb_LinkObject(p);
        p->so_SetMarked(true);
        p->sp_MapSinkOpen();
        players.push_back(p);
        return p;
    }

    TestClock clock;
    TestPlayerOps ops;
    TestClientPort port;
    std::unique_ptr<OneMap> map;
    std::vector<OrvelObjectClass::OrvelPlayer*> players;
};

} // namespace move_test
