#pragma once
// Two players of the global object manager for the tests of the handlers of
// the world manager's and the database's records. The handlers find them
// through the world's service; what they ask of them goes to the fakes of
// the subsystems' operations each test installs, which write it into the
// player's record. The replies are read back from the player's batch.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "player/PlayerService.h"
#include "server/ClientSession.h"
#include "server/DispatchTables.h"
#include "server/GameDBSession.h"
#include "server/WorldManagerSession.h"
#include "support/PacketBytes.h"
#include "support/TempDir.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/WorldServiceImpl.h"

namespace record_test {

using Player = OrvelObjectClass::OrvelPlayer;

// What a test controls of a player and what the handlers did to it.
struct Record {
    uint32_t charNo = 0;
    uint32_t userNo = 0;
    bool applyOk = true;
    std::vector<std::string> calls;
};

inline std::map<const OrvelObjectClass::OrvelObject*, Record>& Records() {
    static std::map<const OrvelObjectClass::OrvelObject*, Record> records;
    return records;
}
inline Record& Rec(const OrvelObjectClass::OrvelObject& o) { return Records()[&o]; }
inline void Call(const OrvelObjectClass::OrvelObject& o, const std::string& s) { Rec(o).calls.push_back(s); }

// The identity the handlers check, from the record; error codes recorded
// as "error <department>/<command> <code>".
struct IdentityOps : player::ObjectOps {
    uint32_t sp_GetCharNo(const OrvelObjectClass::OrvelObject& self) override { return Rec(self).charNo; }
    uint32_t sp_GetUserNo(const OrvelObjectClass::OrvelObject& self) override { return Rec(self).userNo; }
    void so_SendErrorCode(OrvelObjectClass::OrvelObject& self, uint16_t command, uint16_t code) override {
        Call(self, "error " + std::to_string(command >> 10) + "/" + std::to_string(command & 0x3ff) + " " +
                       std::to_string(code));
    }
};

using Packet = zone_test::ExactPacket;

inline std::string FilesStartingWith(const std::string& prefix) {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        if (e.path().filename().string().rfind(prefix, 0) == 0) all += zone_test::ReadFile(e.path());
    return all;
}

// Every file below the test's folder, joined (the named logs write into
// folders of their own).
inline std::string AllLogs() {
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::current_path()))
        if (e.is_regular_file()) all += zone_test::ReadFile(e.path());
    return all;
}

// The frames in a player's batch, each from its command word.
inline std::vector<std::string> Packets(Player& p) { return zone_test::BatchFrames(p.sp_OutputBatch()); }

inline size_t Count(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class RecordFixture : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
        InstallWorldService();
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, &identity_);
        Records().clear();
        alice = Add(501, 9001);
        bob = Add(502, 9002);
    }
    void TearDown() override {
        for (Player* p : players_) {
            p->so_ply_SetClientSession(nullptr);
            g_OrvelObjectManager.som_FreeObject(p->so_OwnHandle(), 0, 0);
        }
        ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, nullptr);
        WorldService::Install(nullptr);
        Records().clear();
    }

    // A connected player with its numbers.
    Player* Add(uint32_t charNo, uint32_t userNo) {
        ObjectHandle h = kNoObject;
        auto* p = static_cast<Player*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
        EXPECT_NE(p, nullptr);
        p->so_FirstActionAfterSocketConnect();
        sessions_.push_back(std::make_unique<ClientSession>());
        p->so_ply_SetClientSession(sessions_.back().get());
        p->sp_OutputBatch().pcb_Clear();
        Rec(*p).charNo = charNo;
        Rec(*p).userNo = userNo;
        players_.push_back(p);
        return p;
    }
    static uint16_t Handle(Player* p) { return uint16_t(p->so_OwnHandle()); }
    // A test's own player operations (derived from the identity).
    void UsePlayerOps(IdentityOps* ops) { ObjectOpsTable<player::ObjectOps>::Install(ObjectKind::Player, ops); }
    ClientSession& SessionOf(Player* p) { return *p->so_ply_GetClientSession(); }

    // Each handler is given a packet one byte shorter than its layout, every
    // field naming alice; ExpectDropped then checks that nothing reached her
    // and that each was logged once.
    template <class Session>
    struct ShortCase {
        void (*handler)(Session&, NETCOMMAND*, int);
        int need;
    };
    template <class Session, size_t N>
    size_t SendShort(const ShortCase<Session> (&cases)[N]) {
        Session session;
        for (const auto& c : cases) {
            Packet p(c.need - 1);
            for (int i = 2; i + 1 < p.n; i += 2) p.Put<uint16_t>(i, Handle(alice));
            c.handler(session, p.data(), p.n);
        }
        return N;
    }
    void ExpectDropped(size_t sent) {
        EXPECT_TRUE(Rec(*alice).calls.empty());
        EXPECT_TRUE(Packets(*alice).empty());
        EXPECT_EQ(Count(FilesStartingWith("Assert"), "Short packet"), sent);
    }

    zone_test::ScopedTempDir dir;
    Player* alice = nullptr;
    Player* bob = nullptr;

private:
    IdentityOps identity_;
    std::vector<std::unique_ptr<ClientSession>> sessions_;
    std::vector<Player*> players_;
};

} // namespace record_test
