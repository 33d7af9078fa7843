// zone_localworld WORLD [--store FILE] [--quiet]
// Serves a generated world's world manager, game database and game log on
// the ports its zone's server information names, with the characters of
// the world's store, until SIGINT or SIGTERM. Prints each packet received.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "tools/peers/LocalWorld.h"
#include "tools/peers/PacketNames.h"

namespace {

const char* PeerName(peers::LocalWorld::Peer p) {
    switch (p) {
    case peers::LocalWorld::Peer::WorldManager: return "world manager";
    case peers::LocalWorld::Peer::GameDB: return "game database";
    case peers::LocalWorld::Peer::GameLog: return "game log";
    }
    return "?";
}

} // namespace

int main(int argc, char** argv) {
    std::string world, storePath;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        if (!strcmp(argv[i], "--store") && i + 1 < argc) storePath = argv[++i];
        else if (!strcmp(argv[i], "--quiet")) quiet = true;
        else if (world.empty() && argv[i][0] != '-') world = argv[i];
        else {
            fprintf(stderr, "usage: %s WORLD [--store FILE] [--quiet]\n", argv[0]);
            return 2;
        }
    }
    if (world.empty()) {
        fprintf(stderr, "usage: %s WORLD [--store FILE] [--quiet]\n", argv[0]);
        return 2;
    }
    if (storePath.empty()) storePath = peers::CharacterStore::PathIn(world);

    // Block the stop signals before any thread starts, then wait for one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::string error, host = "127.0.0.1";
    peers::CharacterStore store;
    if (!store.Load(storePath, &error)) {
        fprintf(stderr, "zone_localworld: %s: %s\n", storePath.c_str(), error.c_str());
        return 1;
    }
    peers::LocalWorld::Ports ports;
    if (!peers::LocalWorldPortsOf(world, &ports, &host, &error)) {
        fprintf(stderr, "zone_localworld: %s\n", error.c_str());
        return 1;
    }
    peers::LocalWorld local(std::move(store));
    std::mutex printing;
    if (!quiet)
        local.SetWatcher([&printing](peers::LocalWorld::Peer p, const peers::Frame& f) {
            if (f.command == peers::Command(2, 4) || f.command == peers::Command(2, 5)) return;  // heartbeats
            std::lock_guard<std::mutex> hold(printing);
            printf("%s <- %s n=%zu\n", PeerName(p), peers::PacketLabel(f.command).c_str(), f.body.size() + 2);
            fflush(stdout);
        });
    if (!local.Start(host, ports)) {
        fprintf(stderr, "zone_localworld: cannot listen on %s ports %u, %u, %u\n", host.c_str(), ports.worldManager,
                ports.gameDB, ports.gameLog);
        return 1;
    }
    printf("local world on %s: world manager %u, game database %u, game log %u; characters:", host.c_str(),
           ports.worldManager, ports.gameDB, ports.gameLog);
    for (const peers::StoredCharacter& c : local.Store().Characters()) printf(" %s", c.id.c_str());
    printf("\n");
    fflush(stdout);
    int got = 0;
    sigwait(&stopSignals, &got);
    local.Stop();
    printf("local world stopped\n");
    return 0;
}
