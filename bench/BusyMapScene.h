#pragma once
// A busy map run as the server runs it: a generated world loaded with the
// real subsystems installed, players with client sessions over socket pairs
// (their output flushed onto the sockets and read back by the clients), and
// monsters, all on the world's large field (16,000 x 16,000, view distance
// 1,500, block data with rocks and a lake). A round is the main loop's own
// `zs_MainRound` on a fixed clock advanced 100 ms a round (Options::roundMs):
// every object's routine (moves stepped by `MoveManager`, each sub-step
// exchanging sight), the heartbeat sweep, the players' receive step and flush.
//
// Between rounds, off the clock, the clients read what they were sent and
// some send a move-walk request (scrambled, as a client sends it), and some
// monsters are given a walk (as their AI would); the completion port is
// drained on this thread (no worker threads), so a run is deterministic.
//
// Used by bench/BusyMapBench.cpp and by the test that pins the round's work
// counters (tests/e2e/BusyMapCountersTest.cpp).
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "command/PacketFillers.h"
#include "command/ZoneStart.h"
#include "foundation/AssertClass.h"
#include "foundation/ItemDataBox.h"
#include "foundation/MapDataBox.h"
#include "foundation/MobDataBox.h"
#include "foundation/MobResistTable.h"
#include "mob/MobAttackSequence.h"
#include "mob/MobBrain.h"
#include "mob/MobService.h"
#include "foundation/OrvelLog.h"
#include "foundation/TextLog.h"
#include "foundation/RandomCrt.h"
#include "foundation/RandomTable.h"
#include "foundation/WellRandom.h"
#include "item/ItemBoxPlayer.h"
#include "itemfeature/ChargedBuff.h"
#include "server/WorldTime.h"
#include "platform/Clock.h"
#include "platform/NetSocket.h"
#include "abstate/AbnormalStateDictionary.h"
#include "abstate/AbstateElementInObject.h"
#include "abstate/AbstateService.h"
#include "combat/CombatService.h"
#include "combat/MagicField.h"
#include "combat/SkillDataBox.h"
#include "combat/SkillNames.h"
#include "combat/skill/SkillBlast.h"
#include "world/BmpDataBox.h"
#include "combat/NormalAttack.h"
#include "player/CharClassManager.h"
#include "player/OrvelCommonParameter.h"
#include "player/ParameterPlayer.h"
#include "player/PlayerServiceImpl.h"
#include "player/PlayerState.h"
#include "server/ClientIntake.h"
#include "server/ClientScramble.h"
#include "server/ClientSession.h"
#include "server/IOBufferContainer.h"
#include "server/IOCPWorkerPool.h"
#include "server/PacketFrame.h"
#include "server/PacketRegistry.h"
#include "server/ServerClock.h"
#include "server/SleepManager.h"
#include "server/SocketAcceptor.h"
#include "server/SocketIOCP.h"
#include "server/ZoneNetwork.h"
#include "server/ZoneServer.h"
#include "social/PartyPlayer.h"
#include "tools/worldgen/AbStates.h"
#include "tools/worldgen/FieldSkills.h"
#include "tools/worldgen/SkillCastSamples.h"
#include "tools/worldgen/SampleZone.h"
#include "tools/worldgen/WorldGen.h"
#include "world/AxialListIterator.h"
#include "world/AreaScanStep.h"
#include "world/AxialListPacketBroadcast.h"
#include "world/BriefInfoExchange.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/MovePackets.h"
#include "world/OrvelMob.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ServerMove.h"
#include "world/SubLayerInteract.h"
#include "world/WorldService.h"
#include "world/WorldServiceImpl.h"
#include "world/ZoneFields.h"

namespace busymap {

using OrvelObjectClass::OrvelMob;
using OrvelObjectClass::OrvelObject;
using OrvelObjectClass::OrvelPlayer;

struct Options {
    int players = 1500;
    int monsters = 8000;
    // Players stand in a square of this side (the crowded town), 0: anywhere;
    // with crowdMonsters the monsters too.
    uint32_t townSide = 0;
    bool crowdMonsters = false;
    // Everyone stands in a square of this side at the map's centre (0: the
    // whole map): fewer players and monsters at the same density (the cost
    // curve).
    uint32_t areaSide = 0;
    // Logs and failure lines off (the benchmark); a test keeps them.
    bool quiet = false;
    uint32_t seed = 1;
    // Each round one player in playerPeriod is sent a move of about half a
    // second, one monster in monsterPeriod likewise: a fifth of the players
    // and a tenth of the monsters walk at any time.
    int playerPeriod = 25;
    int monsterPeriod = 50;
    uint16_t playerWalkSpeed = 120;
    uint16_t monsterWalkSpeed = 80;
    // Players a round given a full exchange of what is in view (as after a
    // map login or a teleport).
    int fullExchanges = 2;
    // Players as their characters make them: a class (1 to 4), a level
    // (20 to 59) with the class's level rows, their parameters computed and
    // full HP. Off, they have 1,000 HP and no class (the pinned counters).
    bool realPlayers = false;
    // One player in fighterEvery (0: none) fights instead of walking about:
    // every fightPeriod rounds its client looks at its fight (Scene::Engage)
    // and, when it is not swinging at a living monster, walks up to the
    // nearest one in view or, once beside it, turns to battle mode, targets
    // it and starts the normal attack (8/8, 9/1, 9/43, as a client sends
    // them). Monsters killed are put back on the map.
    int fighterEvery = 0;
    // The monsters' row (0: the first row of the sample world, which has no
    // body and 1 HP).
    uint16_t mobId = 0;
    // Monsters placed as the map's breeders place them, with brains that
    // think each round: every other one aggressive (brainsAggressive), the
    // rest passive (brainsPassive). The scene starts no walks of its own and
    // refills the players' HP between rounds, so nobody dies for good.
    bool brains = false;
    uint16_t brainsAggressive = 0, brainsPassive = 0;
    // Their HP (0: the row's).
    int32_t monsterHP = 0;
    int fightPeriod = 10;
    // Real players also hold a buff and a debuff, kept for the run.
    bool heldStates = true;
    // One player in auraEvery (0: none) holds the sample party aura for the
    // run; the players stand in parties of five by their number.
    int auraEvery = 0;
    // Damage fields kept on the map (0: none): the sample field skill spread
    // by players at points beside them, spread again between rounds as
    // they end (at most the pool's 250).
    int magicFields = 0;
    // One player in casterEvery (0: none) a round casts the sample area
    // blast (enemies within 150 of a point beside it): its blast reserved
    // as a cast's end reserves it, applied by the main loop's blast step.
    int casterEvery = 0;
    // Every player holds a full list of charged effects and every round is
    // a new world minute: each player's minute work (timed items, the
    // charged refresh) runs in every round, the worst round there is.
    bool chargedEffects = false;
    // Game time a round advances the clock (ZONE_BUSYMAP_ROUND_MS, 100 by
    // default: every round a new server tick). Below 100, several rounds
    // share a tick as over sockets, and what the clients and the scene do
    // (moves sent, walks started, full exchanges, casts) happens once per
    // 100 ms, so a second of game time holds the same work.
    uint32_t roundMs = EnvRoundMs();
    // Quiet monsters rest until something of theirs is due, and steps that
    // stay on the mover's point scan nothing (ZONE_BUSYMAP_REST=0 turns both
    // off; ZONE_BUSYMAP_REST=1 rests them only until the tick moves).
    bool rest = EnvRest();
    bool restPastTick = EnvRestPastTick();

    static uint32_t EnvRoundMs() {
        const char* v = std::getenv("ZONE_BUSYMAP_ROUND_MS");
        const int ms = v != nullptr ? std::atoi(v) : 0;
        return ms > 0 && ms <= 100 ? uint32_t(ms) : 100;
    }
    static bool EnvRest() {
        const char* v = std::getenv("ZONE_BUSYMAP_REST");
        return v == nullptr || std::strcmp(v, "0") != 0;
    }
    static bool EnvRestPastTick() {
        const char* v = std::getenv("ZONE_BUSYMAP_REST");
        return v == nullptr || std::strcmp(v, "1") != 0;
    }
};

// What a run did; all but the times follow from the seed.
struct Work {
    uint64_t rounds = 0;
    uint64_t scans = 0, candidates = 0, visits = 0, steps1Pass = 0, gridFallbacks = 0;
    uint64_t refusedOrCut = 0;
    uint64_t appends = 0, appendBytes = 0;  // packets the broadcasts appended
    uint64_t framesReceived = 0, bytesReceived = 0;  // by all clients
    uint64_t moveRequests = 0, monsterMoves = 0;
    uint64_t cutSessions = 0;  // sessions no longer logged in at the end
    uint64_t targetsTaken = 0;  // attack starts the fighters' clients sent (9/1, 9/43)
    uint64_t fightWalks = 0;    // walks up to a monster
    uint64_t kills = 0;         // monsters killed and put back
    uint64_t fieldSpreads = 0;  // magic fields spread between rounds
    uint64_t blastsReserved = 0;  // area blasts the casters reserved
    // Frames the clients received: swings 9/71, hits 9/72, hits shown 9/73,
    // target information with HP 9/2.
    uint64_t swingsSeen = 0, hitsSeen = 0, hitsShown = 0, targetInforms = 0;
    uint64_t blastResults = 0;  // skill results 9/82
    uint64_t restedSlots = 0;   // monster slots the walks passed over resting
    uint64_t monsterRests = 0;  // rounds after which a monster went to rest
    uint64_t stillSteps = 0;    // steps that stayed on the mover's point, unscanned
    uint64_t walkRests = 0;     // rests of walkers between two units
};

inline void Fail(const char* what) {
    std::fprintf(stderr, "busy map: %s\n", what);
    std::abort();
}

// The process's world, loaded once: the generated world's tables and maps,
// every subsystem installed, the client handlers, a scramble key, the
// completion port and sessions for every client.
struct World {
    worldgen::SampleZoneEnvironment env;
    FieldMap* map = nullptr;
    platform::ManualClock clock;
    uint16_t mobId = 0;
    // Their HP (0: the row's).
    int32_t monsterHP = 0;
};

inline World& TheWorld() {
    static World* world = nullptr;
    if (world != nullptr) return *world;
    world = new World;
    std::error_code ec;
    std::filesystem::path root =
        std::filesystem::temp_directory_path(ec) / ("zone_busymap." + std::to_string(::getpid()));
    std::filesystem::remove_all(root, ec);
    worldgen::GenOptions options;
    options.out = root / "world";
    if (!worldgen::GenerateWorld(options)) Fail("the world is not made");
    std::filesystem::path start = std::filesystem::current_path();
    std::filesystem::current_path(worldgen::ServerFolder(options), ec);
    if (ec) Fail("no server folder");
    ZoneStart_Install();
    if (!g_DirectDistanceTable.ddt_IsReady()) g_DirectDistanceTable.ddt_Initialize();
    if (!g_OrvelObjectManager.som_IsInitialized()) g_OrvelObjectManager.som_Initialize();
    if (!g_MobResistTable.Load() || !g_MobDataBox.mdb_Load() || !g_ItemDataBox.idb_Load() || !g_MapDataBox.mdb_Load())
        Fail("the data boxes do not load");
    AbnormalStateDictionary::SubAbState::sas_Load();
    AbnormalStateDictionary::AbState::as_Load();
    g_FieldContainer.fc_SetEnvironment(&world->env);
    if (g_FieldContainer.fc_TryLoad("Zone01") != nullptr) Fail("the maps do not load");
    ZoneFields_Set(&g_FieldContainer);
    // Who may see whom across sub-layers (a loading stage reads it at start).
    if (SubLayer::g_SubLayerInteract.slil_TryLoad("busy map") != nullptr) Fail("no sub-layer rules");
    // The class tables (level rows, base parameters) real players use.
    g_OrvelCommonParameter.scp_Load("Orvel");
    g_CharClassManager.ccm_Load("Orvel");
    // The skills (the field skill of the runs with magic fields).
    g_BmpDataBox.bdb_ReadData();
    if (const char* stop = g_SkillDataBox.sdb_TryLoad()) Fail(stop);
    // The monsters' weapons (rows naming skills and abstates, bound once both
    // are loaded) and their attack sequences, as the start's later stages
    // bind them: without them a monster that has a target has nothing to
    // attack with and stays on Targetting.
    if (!g_MobDataBox.mdb_SkillStore(SkillDataBoxNames::SkillNameTrie(), AbnormalStateDictionary::AbStateNameTrie()))
        Fail("the monsters' weapons do not bind");
    g_MobAttackSequence.mas_Load();
    std::filesystem::current_path(start);
    std::filesystem::remove_all(root, ec);
    world->map = g_FieldContainer.fc_FindFieldMap("WideField01");
    if (world->map == nullptr) Fail("no map WideField01");
    // The monster of the first row; it walks at a fixed speed (the sample
    // rows have none).
    for (uint32_t id = 0; id < g_MobDataBox.mdb_GetIDCount() && world->mobId == 0; ++id)
        if (g_MobDataBox[uint16_t(id)]) world->mobId = uint16_t(id);
    if (world->mobId == 0) Fail("no monster rows");

    return *world;
}

// What other users of the process's globals may have changed since: the
// services, the handlers, the key, the port, the session pool, the clock.
inline void Prepare(World& world, const Options& o) {
    if (o.quiet) {
        TextLog::SetAllEnabled(false);
        Logs::Socket_IOCP_Write.SetEnabled(false);
        g_Assert.ac_SetEnabled(false);
    }
    InstallWorldService();
    InstallPlayerService();
    PacketRegistry::pr_Reset();
    PacketFillers_AddAll();
    PacketRegistry::pr_FillTables();
    uint8_t key[ClientScrambleTable::kSize];
    for (int i = 0; i < ClientScrambleTable::kSize; ++i) key[i] = uint8_t(i * 131 + 7);
    g_ClientScrambleTable.cst_Set(key);
    ClientScramble_ResetSeeds();
    IOBufferContainer::Instance().SetBudget(IOBufferContainer::kDefaultBudget);
    if (!TheZoneNetwork().pool.Port().IsOpen() && !TheZoneNetwork().pool.Port().Create()) Fail("no completion port");
    ClientSessionManager& clients = TheZoneNetwork().clients;
    if (clients.zsm_Capacity() < uint32_t(o.players) && !clients.csm_Init(uint32_t(o.players))) Fail("no sessions");
    g_SleepManager.SetSleepEnabled(false);
    platform::SetClock(&world.clock);
    world.clock.SetMonotonic(1000000);
    world.clock.SetWall(1767225600);
    g_ServerClock = ServerClock();
    g_ServerClock.sc_Init();
}

// Hands every queued completion to its handler, as the workers would.
inline void Pump() {
    platform::CompletionPort& port = TheZoneNetwork().pool.Port();
    for (int handled = 0; handled < 10000000; ++handled) {
        platform::CompletionEvent ev;
        if (port.Wait(0, ev, 0) != platform::CompletionPort::kEvent) return;
        IOCPWorkerPool::Dispatch(ev);
        port.Done(ev);
    }
    Fail("completions never end");
}

// The client's end of one connection: reads frames, sends scrambled ones.
struct Client {
    int fd = -1;
    OrvelPlayer* player = nullptr;
    ClientSession* session = nullptr;
    bool seeded = false;
    uint16_t index = 0;
    std::string partial;  // an incomplete frame carried to the next read
    uint64_t frames = 0, bytes = 0;
    uint64_t swings = 0, hits = 0, shown = 0, informs = 0, results = 0;
    // FNV-1a over every frame received in the rounds, in order: two runs
    // that send a client the same frames leave it the same digest.
    static constexpr uint64_t kDigestStart = 14695981039346656037ull;
    uint64_t digest = kDigestStart;

    void Read() {
        char buffer[65536];
        for (;;) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            bytes += uint64_t(n);
            partial.append(buffer, size_t(n));
            size_t at = 0;
            for (;;) {
                if (at >= partial.size()) break;
                size_t head = 1, length = uint8_t(partial[at]);
                if (length == 0) {
                    if (partial.size() - at < 3) break;
                    head = 3;
                    length = uint8_t(partial[at + 1]) | size_t(uint8_t(partial[at + 2])) << 8;
                }
                if (partial.size() - at < head + length) break;
                if (!seeded && length == 4) {
                    // The first frame is the seed: the scramble index starts there.
                    const uint8_t* f = reinterpret_cast<const uint8_t*>(partial.data() + at + head);
                    index = uint16_t((f[2] | f[3] << 8) % ClientScrambleTable::kSize);
                    seeded = true;
                }
                ++frames;
                for (size_t k = at; k < at + head + length; ++k)
                    digest = (digest ^ uint8_t(partial[k])) * 1099511628211ull;
                if (length >= 2) {
                    const uint8_t* f = reinterpret_cast<const uint8_t*>(partial.data() + at + head);
                    const uint16_t word = uint16_t(f[0] | f[1] << 8);
                    swings += word == MakeCommandWord(9, 71);
                    hits += word == MakeCommandWord(9, 72);
                    shown += word == MakeCommandWord(9, 73);
                    informs += word == MakeCommandWord(9, 2);
                    results += word == MakeCommandWord(9, 82);
                }
                at += head + length;
            }
            partial.erase(0, at);
        }
    }

    bool Send(std::string packet) {
        if (!seeded) return false;
        index = g_ClientScrambleTable.cst_Apply(packet.data(), int(packet.size()), index);
        std::string frame(1, char(packet.size()));
        frame += packet;
        return ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT) == ssize_t(frame.size());
    }
};

class Scene {
public:
    explicit Scene(const Options& o) : options_(o), world_(TheWorld()) {
        Prepare(world_, o);
        mob::UseRest(o.rest);
        mob::UseRestPastTick(o.restPastTick);
        AreaScan::UseStillStepSkip(o.rest);
        walk_rest::Use(o.rest);
        uint32_t seed[16];
        for (uint32_t i = 0; i < 16; ++i) seed[i] = 0x9E3779B9u * (i + 1) + o.seed;
        random_.wr_Seed(seed);
        // The monsters' choices draw from the shared rings: the same seed
        // gives the same run.
        crt::srand(o.seed);
        g_RandomTable.rt_Fill();
        zs_.zs_MainLoopBegin();
        FieldMap& map = *world_.map;
        const uint32_t side = map.fm_Width < map.fm_Height ? map.fm_Width : map.fm_Height;
        // The town stands in the south-west quarter, clear of the lake.
        const uint32_t townLow = side / 4 - o.townSide / 2;
        const uint32_t area = o.areaSide != 0 && o.areaSide < side ? o.areaSide : side;
        const uint32_t areaLow = (side - area) / 2;
        clients_.resize(size_t(o.players));
        for (int i = 0; i < o.players; ++i) {
            LocationRecord at = o.townSide ? FreePoint(townLow, o.townSide) : FreePoint(areaLow, area);
            Connect(clients_[size_t(i)], i, at);
        }
        for (int i = 0; i < o.monsters; ++i) {
            monsters_.push_back(
                Spawn(o.townSide && o.crowdMonsters ? FreePoint(townLow, o.townSide) : FreePoint(areaLow, area)));
            diedRound_.push_back(kAlive);
        }
        fights_.assign(clients_.size(), -1);
        Pump();
        for (Client& c : clients_) c.Read();
        AreaScan::ResetStats();
        AreaScan::BroadcastStats() = {};
        for (Client& c : clients_) {
            c.frames = c.bytes = c.swings = c.hits = c.shown = c.informs = c.results = 0;
            c.digest = Client::kDigestStart;
        }
        mob::g_AICounters().rests = 0;
        slept_ = MonsterList().soel_SleptCount;
        walkRests_ = walk_rest::g_Rests;
    }

    ~Scene() {
        ZoneNetwork& net = TheZoneNetwork();
        for (Client& c : clients_) {
            ::close(c.fd);
            if (c.session != nullptr) c.session->zbs_SetState(ZoneBaseSession::kClosing);
        }
        Pump();
        // A player may be held back a while before it leaves (the logout):
        // rounds run on until every client is released.
        for (int pass = 0; pass < 3000 && (net.clients.zsm_UsedCount() != 0 || WorldService::Get().som_PlayersInUse() != 0);
             ++pass) {
            world_.clock.AdvanceMs(100);
            zs_.zs_MainRound();
            Pump();
        }
        for (size_t i = 0; i < monsters_.size(); ++i) {
            OrvelMob* m = monsters_[i];
            if (!Ours(i)) continue;  // the server freed its corpse
            if (m->so_IsMarked()) m->so_Unmark(0, false, 0);
            g_OrvelObjectManager.som_FreeObject(m->so_OwnHandle(), 0, 0);
        }
        platform::SetClock(nullptr);
        mob::UseRest(true);
        mob::UseRestPastTick(true);
        AreaScan::UseStillStepSkip(true);
    }

    // Off the clock: what the clients and the monsters' AI do between rounds.
    void Between() {
        Pump();
        for (Client& c : clients_) c.Read();
        if (Acting()) Act(int(Step()));
        if (options_.brains) Refill();
        Pump();
    }

    // The 100 ms steps of game time begun so far. The clients and the scene
    // act once a step, halfway through it when rounds are shorter: in the
    // middle of a server tick, as requests come over sockets.
    uint64_t RoundsPerStep() const { return 100 / std::max<uint32_t>(1, std::min<uint32_t>(100, options_.roundMs)); }
    uint64_t Step() const { return work_.rounds / RoundsPerStep(); }
    bool Acting() const { return work_.rounds % RoundsPerStep() == RoundsPerStep() / 2; }

    // What the clients and the scene do once a step (r: the step).
    void Act(int r) {
        for (size_t i = size_t(r % options_.playerPeriod); i < clients_.size(); i += size_t(options_.playerPeriod)) {
            if (Fighter(i)) continue;
            Client& c = clients_[i];
            if (c.player == nullptr || !c.player->so_IsMarked()) continue;
            const LocationRecord from = *c.player->so_GetLocation();
            const LocationRecord to = Near(from, options_.playerWalkSpeed / 2);
            std::string packet(sizeof(ActMoveRequest), '\0');
            ActMoveRequest request{MakeCommandWord(8, 23), {ToPacketPoint(from), ToPacketPoint(to)}};
            std::memcpy(packet.data(), &request, sizeof request);
            if (c.Send(packet)) ++work_.moveRequests;
        }
        if (options_.fighterEvery > 0 && options_.fightPeriod > 0)
            for (size_t i = 0; i < clients_.size(); i += size_t(options_.fighterEvery))
                if ((i / size_t(options_.fighterEvery)) % size_t(options_.fightPeriod) == size_t(r) % size_t(options_.fightPeriod))
                    Engage(i);
        KeepFields();
        Cast(r);
        if (options_.chargedEffects) g_WorldTime.packedDate.pdt_Value ^= 1u << 25;  // the minute turns
    }

    // The round the server runs: walks started as the monsters' AI would
    // (unless the monsters think for themselves), the main loop's round, and
    // the full exchanges of the players that entered the map this round.
    void Round() {
        using Steady = std::chrono::steady_clock;
        const Steady::time_point t0 = Steady::now();
        world_.clock.AdvanceMs(options_.roundMs);
        const bool acting = Acting();
        const size_t period = size_t(options_.monsterPeriod);
        for (size_t i = size_t(Step()) % period; acting && !options_.brains && i < monsters_.size(); i += period) {
            OrvelMob* m = monsters_[i];
            if (!m->so_IsMarked()) continue;
            m->so_MoveByServer(Near(*m->so_GetLocation(), m->so_GetWalkSpeed() / 2), 24, 24, 1, 0);
            ++work_.monsterMoves;
        }
        const Steady::time_point tf = Steady::now();
        const Steady::time_point t1 = Steady::now();
        zs_.zs_MainRound();
        if (options_.fighterEvery > 0) PutBack();
        const Steady::time_point t2 = Steady::now();
        for (int k = 0; acting && k < options_.fullExchanges && !clients_.empty(); ++k) {
            Client& c = clients_[(size_t(Step()) * size_t(options_.fullExchanges) + size_t(k)) % clients_.size()];
            if (c.player != nullptr && c.player->so_IsMarked()) OrvelObjectClass::so_BriefExchangeAll(c.player);
        }
        const Steady::time_point t3 = Steady::now();
        parts_ = {std::chrono::duration<double, std::milli>(tf - t0).count(),
                  std::chrono::duration<double, std::milli>(t2 - t1).count(),
                  std::chrono::duration<double, std::milli>(t3 - t2).count(),
                  std::chrono::duration<double, std::milli>(t1 - tf).count()};
        ++work_.rounds;
    }

    // Reads what is still on its way, then the counters.
    Work Finish() {
        Pump();
        for (Client& c : clients_) c.Read();
        const AreaScan::Counters& s = AreaScan::Stats();
        Work w = work_;
        w.scans = s.scans;
        w.candidates = s.candidates;
        w.visits = s.visits;
        w.steps1Pass = s.steps1Pass;
        w.gridFallbacks = s.gridFallbacks;
        w.refusedOrCut = s.nestRefused + s.tooManyLoop + s.listWrong + s.linkFault + s.unlinked + s.gridFallbacks;
        w.appends = AreaScan::BroadcastStats().appends;
        w.appendBytes = AreaScan::BroadcastStats().bytes;
        w.stillSteps = s.stillSteps;
        w.monsterRests = mob::g_AICounters().rests;
        w.restedSlots = MonsterList().soel_SleptCount - slept_;
        w.walkRests = walk_rest::g_Rests - walkRests_;
        w.framesReceived = w.bytesReceived = 0;
        w.swingsSeen = w.hitsSeen = w.hitsShown = w.targetInforms = w.blastResults = 0;
        for (Client& c : clients_) {
            w.blastResults += c.results;
            w.framesReceived += c.frames;
            w.bytesReceived += c.bytes;
            w.swingsSeen += c.swings;
            w.hitsSeen += c.hits;
            w.hitsShown += c.shown;
            w.targetInforms += c.informs;
            if (c.session == nullptr || c.session->cs_GetSessionAuthMode() != ClientSession::kAuthLoggedIn ||
                c.session->zbs_GetState() == ZoneBaseSession::kClosing || !c.player->so_IsMarked())
                ++w.cutSessions;
        }
        return w;
    }

    const std::vector<Client>& Clients() const { return clients_; }
    const std::vector<OrvelMob*>& Monsters() const { return monsters_; }
    // The last round's parts (ms): the monsters' walk starts, zs_MainRound
    // with the monsters put back, the full exchanges.
    struct Parts {
        double starts = 0, mainRound = 0, exchanges = 0, fights = 0;
    };
    const Parts& LastParts() const { return parts_; }

private:
    uint32_t Random(uint32_t below) { return random_.wr_Random(below); }

    static constexpr uint64_t kAlive = ~uint64_t(0);
    // Steps (100 ms) a corpse lies before the map's breeder would put a monster back.
    static constexpr uint64_t kCorpseRounds = 30;

    static OrvelObjectEachList& MonsterList() { return *g_OrvelObjectManager.som_GetKindList(ObjectKind::Mob); }

    bool Fighter(size_t client) const {
        return options_.fighterEvery > 0 && client % size_t(options_.fighterEvery) == 0;
    }

    // Still the object the scene placed at that slot (the server frees a
    // corpse on its own after a while).
    bool Ours(size_t i) const {
        OrvelMob* m = monsters_[i];
        return g_OrvelObjectManager.som_GetObject(m->so_OwnHandle()) == m && m->so_ObjectType() == ObjectKind::Mob;
    }
    bool Alive(size_t i) const { return Ours(i) && monsters_[i]->so_IsMarked() && monsters_[i]->so_GetMode() == 1; }

    // Off the clock: the monsters' swings never end a player.
    void Refill() {
        for (Client& c : clients_) {
            OrvelPlayer* p = c.player;
            if (p == nullptr || !p->so_IsMarked() || p->so_GetMode() == 3) continue;
            if (uint64_t(uint32_t(p->so_GetHP())) * 2 < p->so_GetMaxHP()) p->so_SetHP(int32_t(p->so_GetMaxHP()));
        }
    }

    OrvelMob* Spawn(const LocationRecord& at) {
        ObjectHandle h = kNoObject;
        auto* m = static_cast<OrvelMob*>(g_OrvelObjectManager.som_AllocObject(&h, ObjectKind::Mob));
        if (m == nullptr) Fail("no monsters left");
        if (options_.brains) {
            const std::string mapName(world_.map->fm_Name.fn_Data(),
                                      strnlen(world_.map->fm_Name.fn_Data(), sizeof world_.map->fm_Name));
            mob::RegenPlace place;
            place.mapName = mapName.c_str();
            place.x = at.x, place.y = at.y;
            place.handle = h;
            place.mobId = (spawned_++ % 2) == 0 ? options_.brainsAggressive : options_.brainsPassive;
            if (mob::ObjectOps::Of(*m).so_mob_Regenerate(*m, place) != 0) Fail("a thinking monster is not placed");
            return m;
        }
        m->sm_SetMobData(options_.mobId != 0 ? options_.mobId : world_.mobId);
        m->so_SetForcedWalkSpeed(1, options_.monsterWalkSpeed);
        m->so_SetMode(1);
        if (options_.monsterHP > 0) m->sm_SetMaxHPOverride(uint32_t(options_.monsterHP));
        m->so_SetHP(options_.monsterHP > 0 ? options_.monsterHP : 1000);
        // Every monster starts standing.
        m->smo_MoveManager().mm_ClearSteps();
        *m->so_GetLocation() = at;
        if (world_.map->fm_Marking(m, 25, 0, 1) != 0) Fail("a monster is not placed");
        return m;
    }

    // On the clock, as the map's breeders would: a monster whose corpse has
    // lain long enough (or was already taken off by the server) is replaced
    // by a fresh one elsewhere, so the population holds. Only the fighters'
    // monsters can die here.
    void PutBack() {
        const uint64_t now = Step();
        for (size_t ci = 0; ci < fights_.size(); ci += size_t(options_.fighterEvery)) {
            const int i = fights_[ci];
            if (i < 0 || diedRound_[size_t(i)] != kAlive) continue;
            if (Ours(size_t(i)) && monsters_[size_t(i)]->so_GetMode() != 3) continue;
            diedRound_[size_t(i)] = now;
            corpses_.push_back(size_t(i));
        }
        const uint32_t side = std::min(world_.map->fm_Width, world_.map->fm_Height);
        for (size_t n = 0; n < corpses_.size();) {
            const size_t k = corpses_[n];
            const bool ours = Ours(k);
            if (ours && now - diedRound_[k] < kCorpseRounds) {
                ++n;
                continue;
            }
            OrvelMob* m = monsters_[k];
            if (ours) {
                if (m->so_IsMarked()) m->so_Unmark(0, true, 3);
                g_OrvelObjectManager.som_FreeObject(m->so_OwnHandle(), 0, 8);
            }
            monsters_[k] = Spawn(FreePoint(0, side));
            diedRound_[k] = kAlive;
            ++work_.kills;
            corpses_[n] = corpses_.back();
            corpses_.pop_back();
        }
    }

    // Off the clock, what a fighter's client decides from what it sees:
    // keep swinging, walk up to the nearest monster in view, or (beside it)
    // take it as the target and start the attack.
    void Engage(size_t ci) {
        Client& c = clients_[ci];
        if (c.player == nullptr || !c.player->so_IsMarked() || c.player->so_GetMode() == 3) return;
        OrvelPlayer& p = *c.player;
        const int held = fights_[ci];
        if (held >= 0 && Alive(size_t(held))) {
            const normal_attack::PlayerSwing* swing = normal_attack::PlayerSwingOf(p);
            if (swing != nullptr && (swing->attackFlags & normal_attack::PlayerSwing::kAttacking) != 0) return;
        }
        // The nearest living monster in view (the client knows them from
        // their brief records).
        const LocationRecord at = *p.so_GetLocation();
        const uint64_t view = world_.map->fm_GetViewDistance();
        uint64_t best = view * view;
        int nearest = -1;
        for (size_t i = 0; i < monsters_.size(); ++i) {
            const LocationRecord& l = *monsters_[i]->so_GetLocation();
            const int64_t dx = l.x - at.x, dy = l.y - at.y;
            const uint64_t d = uint64_t(dx * dx + dy * dy);
            if (d < best && Alive(i)) best = d, nearest = int(i);
        }
        fights_[ci] = nearest;
        if (nearest < 0) return;
        OrvelMob& m = *monsters_[size_t(nearest)];
        const LocationRecord to = *m.so_GetLocation();
        const uint64_t radius = std::max<uint32_t>(m.sm_BodyRadius(), 8);
        if (best > radius * radius) {
            // Walk to within half the monster's radius of it.
            const double d = std::sqrt(double(best)), keep = double(radius) / 2 / d;
            const LocationRecord stop{to.x + int32_t(double(at.x - to.x) * keep), to.y + int32_t(double(at.y - to.y) * keep)};
            if (MoveBlocks_IsMoveBlocked(world_.map, stop.x, stop.y)) return;
            std::string packet(sizeof(ActMoveRequest), '\0');
            ActMoveRequest request{MakeCommandWord(8, 23), {ToPacketPoint(at), ToPacketPoint(stop)}};
            std::memcpy(packet.data(), &request, sizeof request);
            if (c.Send(packet)) ++work_.fightWalks;
            return;
        }
        if (p.so_GetMode() != 2) c.Send(std::string{char(MakeCommandWord(8, 8) & 255), char(MakeCommandWord(8, 8) >> 8), char(2)});
        const uint16_t handle = uint16_t(m.so_OwnHandle());
        c.Send(std::string{char(MakeCommandWord(9, 1) & 255), char(MakeCommandWord(9, 1) >> 8), char(handle & 255),
                           char(handle >> 8)});
        if (c.Send(std::string{char(MakeCommandWord(9, 43) & 255), char(MakeCommandWord(9, 43) >> 8)}))
            ++work_.targetsTaken;
    }

    // A point of the square [low, low + side) where an object may stand.
    LocationRecord FreePoint(uint32_t low, uint32_t side) {
        for (int tries = 0; tries < 1000; ++tries) {
            LocationRecord p{int32_t(low + Random(side)), int32_t(low + Random(side))};
            if (world_.map->fm_IsInside(p.x, p.y) && !MoveBlocks_IsMoveBlocked(world_.map, p.x, p.y)) return p;
        }
        Fail("no free point");
        return {};
    }

    // A point about `reach` away in a random direction, kept on the map.
    LocationRecord Near(const LocationRecord& from, int32_t reach) {
        if (reach < 4) reach = 4;
        const int32_t dx = int32_t(Random(uint32_t(2 * reach + 1))) - reach;
        const int32_t dy = int32_t(Random(uint32_t(2 * reach + 1))) - reach;
        const int32_t w = int32_t(world_.map->fm_Width) - 1, h = int32_t(world_.map->fm_Height) - 1;
        auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
        return {clamp(from.x + dx, w), clamp(from.y + dy, h)};
    }

    // A client connected through the server's intake, logged in and
    // standing on the map.
    // Damage fields topped up to the option's count, each spread by the next
    // player beside itself.
    void KeepFields() {
        if (options_.magicFields <= 0 || clients_.empty()) return;
        const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(worldgen::skills::kMeteorField);
        if (skill == nullptr) Fail("no field skill");
        std::erase_if(fields_, [](ObjectHandle h) { return g_OrvelObjectManager.som_GetObject(h) == nullptr; });
        for (int tries = 0; int(fields_.size()) < options_.magicFields && tries < options_.magicFields; ++tries) {
            Client& c = clients_[nextCaster_++ % clients_.size()];
            if (c.player == nullptr || !c.player->so_IsMarked()) continue;
            const size_t before = fields_.size();
            magicfield::smo_MagicFieldSpread(*c.player, skill, Near(*c.player->so_GetLocation(), 150), 0);
            for (uint16_t i = 0; i < 250 && fields_.size() == before; ++i) {
                const ObjectHandle h = oh_Make(ObjectKind::MagicField, i);
                if (g_OrvelObjectManager.som_GetObject(h) != nullptr &&
                    std::find(fields_.begin(), fields_.end(), h) == fields_.end())
                    fields_.push_back(h);
            }
            if (fields_.size() == before) break; // the pool is full
            ++work_.fieldSpreads;
        }
    }

    // This round's casters reserve their area blasts at points beside them.
    void Cast(int round) {
        if (options_.casterEvery <= 0) return;
        const SkillDataIndex* skill = g_SkillDataBox.sdb_FindSkill(worldgen::skills::kFrostNova);
        if (skill == nullptr) Fail("no area skill");
        const size_t every = size_t(options_.casterEvery);
        for (size_t i = size_t(round) % every; i < clients_.size(); i += every) {
            Client& c = clients_[i];
            if (c.player == nullptr || !c.player->so_IsMarked() || Fighter(i)) continue;
            LocationRecord point = Near(*c.player->so_GetLocation(), 100);
            auto& blasts = skillblast::g_SkillBlastContainer;
            work_.blastsReserved +=
                uint64_t(blasts.sbec_Store(blasts.sbec_NextSerial(), skill, *c.player, nullptr, &point, -1, 0xFFFF, nullptr, 1));
        }
    }

    // A full list of effects of every kind that ends nowhere near the run.
    static void HoldChargedEffects(OrvelPlayer& p) {
        static const std::vector<ChargedEffect> rows = [] {
            std::vector<ChargedEffect> r(charged::kSlots);
            for (int i = 0; i < charged::kSlots; ++i) {
                r[size_t(i)].id = uint16_t(i + 1);
                r[size_t(i)].kind = uint32_t(i % 31);  // the block's kinds, no state of kind 31
                r[size_t(i)].value = 1;
            }
            return r;
        }();
        charged::ChargedState& s = charged::Of(p);
        for (int i = 0; i < charged::kSlots; ++i) {
            s.slots[i].used = true;
            s.slots[i].row = &rows[size_t(i)];
            s.slots[i].end = PackedDateTime(PackedDateTime::kNever);
        }
    }

    void Connect(Client& c, int number, const LocationRecord& at) {
        ZoneNetwork& net = TheZoneNetwork();
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends) != 0) Fail("no socket pair");
        AcceptedSocket entry;
        entry.socket = ends[0];
        char address[32];
        std::snprintf(address, sizeof address, "10.%d.%d.%d", (number >> 16) & 255, (number >> 8) & 255,
                      number & 255);
        platform::net::MakeAddress(address, 4000, &entry.peer);
        ClientSession* s = ClientIntake_Bind(net.clients, net.pool, entry, g_ServerClock.tick);
        if (s == nullptr || s->cs_GetPlayerHandle() == ClientSession::kNoPlayer) Fail("a client is not taken in");
        c.fd = ends[1];
        c.session = s;
        c.player = static_cast<OrvelPlayer*>(g_OrvelObjectManager.som_GetObject(s->cs_GetPlayerHandle()));
        // Past the login gate and the map login.
        net.clients.csm_RemovePending(s);
        s->cs_SetSessionAuthMode(ClientSession::kAuthLoggedIn);
        s->cs_SetMapLoginAnswered(true);
        OrvelPlayer& p = *c.player;
        p.so_SetMode(1);
        p.sp_MapSinkOpen();
        p.sp_LinkState().savedMap = world_.map->fm_Name;
        // What its character would bring: life, and for now a fixed walk.
        if (PlayerState* state = PlayerState::Of(p)) {
            state->banned = false;
            state->base.hp = 1000;
            if (options_.realPlayers) {
                state->shape = uint32_t(1 + number % 4) << 2;
                state->base.level = uint8_t(20 + number % 40);
                state->parameters.container.c_Init();
                PlayerParameter::so_allparametercalculate(p);
                state->base.hp = p.so_GetMaxHP();
            }
        }
        // Its item store, which a login loads (else its first routine makes
        // it, a large first touch inside the first measured round).
        PlayerItems::OfPlayer(p);
        p.so_SetForcedWalkSpeed(1, options_.playerWalkSpeed);
        p.smo_MoveManager().mm_ClearSteps();
        *p.so_GetLocation() = at;
        if (world_.map->fm_Marking(&p, 25, 0, 1) != 0) Fail("a player is not placed");
        if (options_.realPlayers && options_.heldStates) {
            // The sample world's power-up and slow, for the run's length.
            abstate::ObjectOps& states = abstate::ObjectOps::Of(p);
            for (int index : {5, 7}) states.so_AbnormalState_SetByIndex(p, &p, index, 1, true, 3600000, 3600000, 0);
        }
        if (options_.chargedEffects) HoldChargedEffects(p);
        if (options_.auraEvery > 0) {
            party::sp_SetPartyNo(p, uint16_t(number / 5));
            if (number % options_.auraEvery == 0)
                abstate::ObjectOps::Of(p).so_AbnormalState_SetByIndex(p, &p, worldgen::abstates::kAura.index, 1, false,
                                                                      3600000, 0, 0);
        }
        Pump();
        c.Read();
    }

    Options options_;
    World& world_;
    ZoneServer& zs_ = TheZoneServer();
    WellRandom random_;
    uint64_t spawned_ = 0;
    std::vector<Client> clients_;
    std::vector<OrvelMob*> monsters_;
    std::vector<uint64_t> diedRound_;  // per monster: the round its corpse was first seen
    std::vector<int> fights_;          // per client: the monster it fights, -1 none
    std::vector<size_t> corpses_;      // monsters killed, not yet put back
    std::vector<ObjectHandle> fields_; // magic fields spread and not yet ended
    size_t nextCaster_ = 0;
    uint64_t slept_ = 0;  // the monster list's count of slots passed over, at the start
    uint64_t walkRests_ = 0;  // walk_rest::g_Rests at the start
    Work work_;
    Parts parts_;
};

} // namespace busymap
