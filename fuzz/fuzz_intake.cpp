// Game clients coming and going through the server's own round steps under a
// fixed clock: connections queued on the acceptor's ring, the intake that
// binds a session and a player and sends the seed, the per-address pending
// lists, the players' receive step, the heartbeat, frame, login and number
// cuts, the release of closed clients, and output to clients that stop
// reading. The input chooses connections, bytes, closes and time. Every
// input ends with every client gone: no session, player, send buffer or
// descriptor may be left over.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzNet.h"
#include "platform/NetSocket.h"
#include "server/ClientScramble.h"
#include "server/ClientSession.h"
#include "server/DispatchTables.h"
#include "server/IOBufferContainer.h"
#include "server/ServerClock.h"
#include "server/ServerInfo.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "world/ObjectRoutines.h"
#include "world/OrvelPlayer.h"
#include "world/WorldService.h"

namespace {

// Fewer sessions than clients, so the pool runs out; ten clients of one
// address reach the number cut.
constexpr uint32_t kSessions = 12;
constexpr size_t kClients = 16;
constexpr int kMaxSteps = 512;
// Send buffers for the whole process: a few slow readers reach the pressure
// share and the end of the budget.
constexpr uint32_t kSendBuffers = 160;
constexpr uint32_t kStartMs = 1000000;

platform::ManualClock g_clock;
int g_descriptors = -1;
uint32_t g_buffersInUse = 0;
std::vector<uint16_t> g_words;  // every command word with a client handler

// The fuzzer's end of one connection.
struct Client {
    int fd = -1;
    uint16_t port = 0;     // its own, so its session can be found
    std::string received;  // what the server sent
    bool seeded = false;
    uint16_t index = 0;  // the scramble index, once seeded
};

struct Scene {
    Client clients[kClients];
    uint16_t nextPort = 1;
};

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzznet::StartServer(g_clock, kSendBuffers);
    uint8_t key[ClientScrambleTable::kSize];
    for (int i = 0; i < ClientScrambleTable::kSize; ++i) key[i] = uint8_t(i * 131 + 7);
    g_ClientScrambleTable.cst_Set(key);
    g_buffersInUse = IOBufferContainer::Instance().InUse();
    for (uint32_t word = 0; word < 0x10000; ++word)
        if (g_ClientProtocol.pft_IsRegistered(uint16_t(word))) g_words.push_back(uint16_t(word));
    if (g_words.empty()) fuzznet::Fail("no client handlers");
}

ClientSession* SessionOf(const Client& c) {
    if (c.fd == -1) return nullptr;
    for (ZoneBaseSessionManager::Node* n = TheZoneNetwork().clients.zsm_UsedHead(); n != nullptr; n = n->next)
        if (n->session->PeerAddress().HostPort() == c.port) return static_cast<ClientSession*>(n->session);
    return nullptr;
}

// Ten addresses, the first three often, so pending lists fill.
platform::net::SocketAddress AddressFor(uint8_t b, uint16_t port) {
    static const char* const kHosts[8] = {"10.0.0.1", "10.0.0.1", "10.0.0.1", "10.0.0.2",
                                          "10.0.0.2", "127.0.0.1", "192.168.7.9", "0.0.0.0"};
    platform::net::SocketAddress a;
    platform::net::MakeAddress(kHosts[b & 7], port, &a);
    return a;
}

void Connect(Scene& scene, uint8_t b) {
    Client* free = nullptr;
    for (Client& c : scene.clients)
        if (c.fd == -1) {
            free = &c;
            break;
        }
    if (free == nullptr) return;
    int ends[2];
    if (!fuzznet::Pair(ends)) fuzznet::Fail("no socket pair");
    // Mostly game clients; now and then a zone that is not the ring's
    // previous one, or a kind nobody serves.
    uint32_t kind = (b >> 3) % 8 == 6 ? uint32_t(ServerInfo::kZoneServer)
                    : (b >> 3) % 8 == 7 ? 77u
                                        : uint32_t(ServerInfo::kGameClient);
    Client& c = *free;
    c = Client{};
    c.port = scene.nextPort++;
    if (!TheZoneNetwork().acceptor.sa_Queue(ends[0], AddressFor(b, c.port), kind)) {
        // As the acceptor does: the address already waits, or the ring is full.
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    c.fd = ends[1];
}

void Close(Client& c, bool halfway) {
    if (c.fd == -1) return;
    if (halfway) {
        ::shutdown(c.fd, SHUT_WR);
        return;
    }
    ::close(c.fd);
    c = Client{};
}

// Reads what the server sent; its first frame is the seed.
void Read(Client& c) {
    if (c.fd == -1) return;
    fuzznet::Receive(c.fd, c.received);
    if (!c.seeded && c.received.size() >= 5 && uint8_t(c.received[0]) == 4) {
        c.seeded = true;
        c.index = uint16_t((uint8_t(c.received[3]) | uint8_t(c.received[4]) << 8) % ClientScrambleTable::kSize);
    }
    // Only the seed matters; the rest is dropped so the string stays small.
    if (c.received.size() > 64) c.received.resize(5);
}

// count packets of [length][bytes], scrambled in step as a client does
// (which reads its seed first). The count byte's high bit has each packet's
// first byte pick a word that has a handler.
std::string Scrambled(Client& c, fuzznet::Input& in) {
    if (!c.seeded) Read(c);
    std::string stream;
    const uint8_t head = in.Byte();
    for (int count = 1 + head % 4; count > 0 && in.More(); --count) {
        std::string packet = in.Bytes(in.Length());
        if (packet.size() < 2) packet.resize(2);
        if (head & 0x80) {
            const uint16_t word = g_words[uint8_t(packet[0]) % g_words.size()];
            packet[0] = char(word & 0xFF), packet[1] = char(word >> 8);
        }
        if (packet.size() > 8189) packet.resize(8189);
        c.index = g_ClientScrambleTable.cst_Apply(packet.data(), int(packet.size()), c.index);
        fuzznet::AppendFrame(stream, packet);
    }
    return stream;
}

// The world writes frames to a client (a crowd around it, a shop list).
void Flood(ClientSession& s, uint8_t b) {
    const uint32_t length = 1024u * ((b >> 6) + 1) * 2 - 3;
    std::string frame(length + 3, '\x5A');
    frame[0] = 0;
    frame[1] = char(length & 0xFF);
    frame[2] = char(length >> 8);
    for (int i = (b & 63) + 1; i > 0; --i)
        if (!s.zbs_Write(frame.data(), uint32_t(frame.size()))) break;
}

// The main loop's client steps of one round, then the players' receive step.
void Round(ZoneServer& zs) {
    g_ServerClock.sc_Advance();
    zs.zs_disconnect();
    zs.zs_connect();
    WorldService& world = WorldService::Get();
    for (ZoneBaseSessionManager::Node* n = TheZoneNetwork().clients.zsm_UsedHead(); n != nullptr; n = n->next) {
        auto* s = static_cast<ClientSession*>(n->session);
        if (auto* player = world.som_GetPlayer(s->cs_GetPlayerHandle())) PlayerRoutine_Parse(*player, 0xFFFF);
    }
}

void Begin(ZoneServer& zs) {
    fuzznet::StartClock(g_clock, kStartMs);
    ClientScramble_ResetSeeds();
    g_descriptors = fuzznet::OpenDescriptors();
    if (!TheZoneNetwork().clients.csm_Init(kSessions)) fuzznet::Fail("no sessions");
    // Settles the sweep's own time, whatever the last input left.
    zs.zs_disconnect();
}

// Every client leaves; everything it held must come back.
void End(ZoneServer& zs, Scene& scene) {
    ZoneNetwork& net = TheZoneNetwork();
    for (Client& c : scene.clients) Close(c, false);
    fuzznet::Pump(net.pool);
    AcceptedSocket entry;
    while (net.acceptor.Pop(&entry, true) == 1) ::close(entry.socket);
    for (int pass = 0; pass < 3 && net.clients.zsm_UsedCount() != 0; ++pass) {
        for (ZoneBaseSessionManager::Node* n = net.clients.zsm_UsedHead(); n != nullptr; n = n->next)
            n->session->zbs_SetState(ZoneBaseSession::kClosing);
        zs.zs_disconnect();
    }
    fuzznet::Pump(net.pool);
    if (net.clients.zsm_UsedCount() != 0) fuzznet::Fail("a closed client was not released");
    if (WorldService::Get().som_PlayersInUse() != 0) fuzznet::Fail("a player outlived its client");
    if (net.clients.csm_PendingListCount() != 0) fuzznet::Fail("a pending list outlived its clients");
    if (IOBufferContainer::Instance().InUse() != g_buffersInUse) fuzznet::Fail("send buffers leaked");
    if (fuzznet::OpenDescriptors() != g_descriptors) {
        fuzznet::Fail("a descriptor leaked");
    }
}

} // namespace

// Input: steps, each an operation byte and its arguments.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    ZoneServer& zs = TheZoneServer();
    ZoneNetwork& net = TheZoneNetwork();
    Scene scene;
    Begin(zs);
    fuzznet::Input in{data, size};
    for (int step = 0; step < kMaxSteps && in.More(); ++step) {
        const uint8_t op = in.Byte();
        Client& c = scene.clients[in.Byte() % kClients];
        switch (op % 10) {
        case 0: Connect(scene, in.Byte()); break;
        case 1: zs.zs_connect(); break;
        case 2:
            if (c.fd != -1) fuzznet::Send(c.fd, in.Bytes(in.Length()));
            break;
        case 3:
            if (c.fd != -1) fuzznet::Send(c.fd, Scrambled(c, in));
            break;
        case 4: Close(c, (op & 0x10) != 0); break;
        case 5:
            g_clock.AdvanceMs(fuzznet::StepMs(in.Byte()));
            Round(zs);
            break;
        case 6: Round(zs); break;
        case 7: Read(c); break;
        case 8:
            // The world manager's answer to the map login went out.
            if (ClientSession* s = SessionOf(c)) s->cs_SetMapLoginAnswered(true);
            break;
        default:
            if (ClientSession* s = SessionOf(c)) Flood(*s, in.Byte());
            break;
        }
        fuzznet::Pump(net.pool);
    }
    End(zs, scene);
    return 0;
}
