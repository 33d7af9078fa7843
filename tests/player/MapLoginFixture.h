/*
 * Drives a map login by calling the packet handlers directly on hand-built packets. SetUp installs
 * the player service and stores one DigestOf value per entry of the global file list; Login sends
 * those same values, so a login matches unless the test's edit changes one. Answer then plays the
 * world manager's reply, which finds its player by handle. Results are read from worldManager and
 * Cut, and TearDown resets the global state for the next test.
 */
#pragma once
// Players logging in on the zone's side: the server's client data digests
// in place, the client's 6/1 and the world manager's 4/76 built and handed
// to their handlers, and what the world manager is sent captured.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/ClientDataFileList.h"
#include "foundation/OrvelLog.h"
#include "player/MapLoginPackets.h"
#include "player/PlayerPacketHandlers.h"
#include "player/PlayerServiceImpl.h"
#include "server/ServerLinkSet.h"
#include "support/LinkCapture.h"
#include "support/RecordHandlerFixture.h"

namespace record_test {

// Each char goes through uint8_t first, or a byte of 0x80 and above would sign-extend over the
// high half. The low byte comes first: 0x34 0x12 gives 0x1234.
inline uint16_t U16(const std::string& s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
inline uint32_t U32(const std::string& s, size_t at) { return U16(s, at) | uint32_t(U16(s, at + 2)) << 16; }
// The command fills the low 10 bits and the department sits above them: 6/1 is 6 * 1024 + 1 =
// 0x1801.
inline uint16_t Word(int department, int command) { return uint16_t(department << 10 | command); }

class MapLoginFixture : public RecordFixture {
protected:
    static constexpr int kDigests = layout::kClientDataDigests;
    static constexpr int kDigestSize = layout::kDigestTextSize;

    void SetUp() override {
        RecordFixture::SetUp();
        Logs::ZoneLinktoError.ol_Close();
        InstallPlayerService();
        g_ClientDataFileList.cdfl_Clear();
        for (int n = 0; n < kDigests; ++n)
            g_ClientDataFileList.cdfl_Store(std::string("9Data/") + g_ClientDataFileList.cdfl_GetName(n),
                                            DigestOf(n).c_str());
        ASSERT_TRUE(g_ClientDataFileList.cdfl_IsComplete());
        // Reading empties the capture, so messages caused by the setup don't count in a test's
        // first check.
        worldManager.Sent();
    }
    void TearDown() override {
        g_ClientDataFileList.cdfl_Clear();
        g_OrvelObjectManager.som_SetFeatureStateMaker(ObjectFeature::Player, ObjectKind::Player, nullptr);
        PlayerService::Install(nullptr);
        RecordFixture::TearDown();
    }

    // Entry n's digest: lower-case hexadecimal, distinct per entry.
    static std::string DigestOf(int n) {
        char text[kDigestSize + 1];
        // The format gives 8 + 8 + 8 + 6 + 2 = 32 characters; entry 1 is 00001eef 00000002
        // 00c0ffef abcdef 01 without the spaces.
        snprintf(text, sizeof text, "%08x%08x%08xabcdef%02x", n * 7919u, n + 1u, 0xc0ffeeu ^ n, n);
        return std::string(text, kDigestSize);
    }

    // 6/1 naming the character, with the server's digests changed by edit.
    void Login(Player* p, const char* id, const std::function<void(std::vector<std::string>&)>& edit = nullptr) {
        std::vector<std::string> digests;
        for (int n = 0; n < kDigests; ++n) digests.push_back(DigestOf(n));
        if (edit) edit(digests);
        Packet packet(sizeof(layout::NC_MAP_LOGIN_REQ));
        packet.Put<uint16_t>(0, Word(6, 1));
        packet.Put<uint16_t>(2, kWMSHandle);
        strncpy(packet.data() + 4, id, layout::kCharIDSize);
        // Digests lie back to back from offset 24 without terminators, so an edit must keep each
        // at kDigestSize characters or more and the vector at kDigests entries.
        for (int n = 0; n < kDigests; ++n) memcpy(packet.data() + 24 + n * kDigestSize, digests[n].data(), kDigestSize);
        PlayerClientPackets::sp_NC_MAP_LOGIN_REQ(*p, packet.data(), packet.n, 0);
    }
    // 4/76 for a handle.
    void Answer(uint16_t handle, uint32_t user, uint32_t character, const char* id) {
        Packet packet(sizeof(layout::NC_CHAR_REGISTNUMBER_ACK));
        packet.Put<uint16_t>(0, Word(4, 76));
        packet.Put<uint16_t>(2, handle);
        packet.Put<uint32_t>(8, user);
        packet.Put<uint32_t>(12, character);
        packet.Put<uint16_t>(16, kAnsweredWMSHandle);
        strncpy(packet.data() + 18, id, layout::kCharIDSize);
        WorldManagerSession session;
        PlayerWorldManagerPackets::wms_NC_CHAR_REGISTNUMBER_ACK(session, packet.data(), packet.n);
    }
    static bool Cut(Player* p) { return PlayerService::Get().sp_IsBanned(*p); }

    // The two handles differ so that a test can tell whether a message carries the one from the
    // login or the one from the answer.
    static constexpr uint16_t kWMSHandle = 0x1234;
    static constexpr uint16_t kAnsweredWMSHandle = 0x4321;
    zone_test::LinkCapture<WorldManagerSession> worldManager{WorldManagerLinks()};
};

} // namespace record_test
