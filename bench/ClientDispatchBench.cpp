// The client receive path: a buffer of small scrambled client packets
// descrambled, passed through the login gate and dispatched over the full
// client table.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "command/PacketFillers.h"
#include "foundation/TextLog.h"
#include "player/PlayerService.h"
#include "server/ClientScramble.h"
#include "server/ClientSession.h"
#include "server/PacketRegistry.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace {

// A real player from the pools, on no map: the handlers reached get the
// object they expect, not a stand-in they would read past.
class BenchPort : public PlayerService {
public:
    ScrambleState scramble;
    OrvelObjectClass::OrvelPlayer* player = nullptr;
    OrvelObjectClass::OrvelPlayer* Player() { return player; }
    ScrambleState* sp_ScrambleState(OrvelObjectClass::OrvelPlayer&) override { return &scramble; }
};

void BM_ClientDescrambleAndDispatch(benchmark::State& state) {
    static BenchPort port;
    static bool ready = false;
    if (!ready) {
        ready = true;
        TextLog::SetAllEnabled(false);
        uint8_t key[ClientScrambleTable::kSize];
        for (int i = 0; i < ClientScrambleTable::kSize; ++i) key[i] = uint8_t(i * 97 + 3);
        g_ClientScrambleTable.cst_Set(key);
        PacketRegistry::pr_Reset();
        PacketFillers_AddAll();
        PacketRegistry::pr_FillTables();
        g_OrvelObjectManager.som_Initialize();
        ObjectHandle h = kNoObject;
        port.player = static_cast<OrvelObjectClass::OrvelPlayer*>(
            g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Player));
    }
    PlayerService::Install(&port);

    // Movement, chat and item packets of 6 to 30 bytes, as a busy client sends.
    const uint16_t words[] = {MakeCommandWord(8, 3), MakeCommandWord(8, 18), MakeCommandWord(8, 1),
                              MakeCommandWord(12, 11), MakeCommandWord(9, 43), MakeCommandWord(2, 5)};
    std::string stream;
    uint16_t index = 17;
    int packets = 0;
    while (stream.size() < 8000) {
        uint16_t word = words[packets % 6];
        std::string packet{char(word & 0xff), char(word >> 8)};
        packet.append(size_t(4 + packets % 25), char('a' + packets % 26));
        index = g_ClientScrambleTable.cst_Apply(packet.data(), int(packet.size()), index);
        stream.push_back(char(packet.size()));
        stream += packet;
        ++packets;
    }

    ClientSession session;
    session.cs_SetPlayerHandle(port.player->so_OwnHandle());
    session.cs_SetSessionAuthMode(ClientSession::kAuthLoggedIn);
    session.zbs_SetState(ZoneBaseSession::kAccepted);
    for (auto _ : state) {
        CPacket& buffer = session.Packet();
        buffer.cp_Reset();
        memcpy(buffer.WriteArea(), stream.data(), stream.size());
        buffer.cp_AddFill(int32_t(stream.size()));
        port.scramble = {17, 17};
        int parsed = session.cs_ParseReceived(port.Player(), 0, 1000);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetItemsProcessed(state.iterations() * packets);
    state.SetBytesProcessed(state.iterations() * int64_t(stream.size()));
    PlayerService::Install(nullptr);
}
BENCHMARK(BM_ClientDescrambleAndDispatch);

} // namespace
