// zone_localworld WORLD [--store FILE] [--quiet] [--event ABSTATE[:SECONDS]]...
//                 [--characters N [--crowd-area MAP:X0,Y0,X1,Y1]] [--party ID,ID[,ID...]]... [--raid]
//                 [--tournament SEED,A,B,DURATION] [--guild NUMBER:ID,ID...]...
//                 [--kingdom-quest SECONDS]
// Serves a generated world's world manager, game database and game log on
// the ports its zone's server information names, with the characters of
// the world's store, until SIGINT or SIGTERM. Prints each packet received.
// Each --event is a timed world event giving every player that state from
// now for SECONDS (3600 when not given), pushed once the zone has linked.
// --characters adds N generated characters (Crowd1 to CrowdN, at most 3,000)
// standing in the area, for a crowd of clients (tools/peers/CrowdCharacters.h).
// Each --party is a party of those stored characters (two to five), sent to
// the zone (14/1, then 14/8 for each further member) once all of them are in
// play; --raid makes the first party a raid (44/4) as soon as it is formed.
// --tournament starts a guild tournament of guilds A and B (29/129) for
// DURATION x 48 seconds once the zone has linked.
// Each --guild makes those stored characters members of guild NUMBER (its
// storage starts with the sample money and tokens).
// --kingdom-quest makes the sample kingdom quest on "KQField" SECONDS after
// the zone has linked and starts it listing every stored character (sides 0
// and 1 in turn): the gate brings those in play on an ordinary map to the
// quest map, whose slimes they have five minutes to clear.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

#include "tools/peers/CrowdCharacters.h"
#include "tools/peers/KingdomQuestPlay.h"
#include "tools/peers/LocalWorld.h"
#include "tools/peers/LocalWorldRecords.h"
#include "tools/peers/PacketNames.h"
#include "tools/peers/TournamentPlay.h"

namespace {

const char* PeerName(peers::LocalWorld::Peer p) {
    switch (p) {
    case peers::LocalWorld::Peer::WorldManager: return "world manager";
    case peers::LocalWorld::Peer::GameDB: return "game database";
    case peers::LocalWorld::Peer::GameLog: return "game log";
    }
    return "?";
}

const char* kUsage =
    "usage: %s WORLD [--store FILE] [--quiet] [--event ABSTATE[:SECONDS]]...\n"
    "       [--characters N [--crowd-area MAP:X0,Y0,X1,Y1]] [--party ID,ID[,ID...]]... [--raid]\n"
    "       [--tournament SEED,A,B,DURATION] [--guild NUMBER:ID,ID...]...\n"
    "       [--kingdom-quest SECONDS]\n";

struct EventArg {
    uint16_t abstateID;
    long seconds;
};

// "ABSTATE[:SECONDS]": an AbState ID below 0xFFFF, a positive duration.
bool ParseEvent(const char* text, EventArg* out) {
    char* end = nullptr;
    const unsigned long id = strtoul(text, &end, 10);
    if (end == text || id >= 0xFFFF) return false;
    out->abstateID = uint16_t(id);
    out->seconds = 3600;
    if (*end == ':') {
        const char* s = end + 1;
        out->seconds = strtol(s, &end, 10);
        if (end == s || out->seconds <= 0 || out->seconds > 0x7FFFFFFF) return false;
    }
    return *end == 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string world, storePath;
    bool quiet = false;
    std::vector<EventArg> events;
    int crowd = 0;
    peers::CrowdArea crowdArea;
    std::vector<std::string> partyLists, guildLists;
    bool raid = false;
    bool tournament = false;
    long questDelay = -1;
    peers::Frame start;
    for (int i = 1; i < argc; ++i) {
        EventArg event{};
        if (!strcmp(argv[i], "--store") && i + 1 < argc) storePath = argv[++i];
        else if (!strcmp(argv[i], "--quiet")) quiet = true;
        else if (!strcmp(argv[i], "--party") && i + 1 < argc) partyLists.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--guild") && i + 1 < argc) guildLists.push_back(argv[++i]);
        else if (!strcmp(argv[i], "--raid")) raid = true;
        else if (!strcmp(argv[i], "--tournament") && i + 1 < argc && peers::TournamentPlay::ParseStart(argv[i + 1], &start))
            tournament = true, ++i;
        else if (!strcmp(argv[i], "--kingdom-quest") && i + 1 < argc && atol(argv[i + 1]) > 0)
            questDelay = atol(argv[++i]);
        else if (!strcmp(argv[i], "--characters") && i + 1 < argc) crowd = atoi(argv[++i]) == 0 ? -1 : atoi(argv[i]);
        else if (!strcmp(argv[i], "--crowd-area") && i + 1 < argc && peers::ParseCrowdArea(argv[i + 1], &crowdArea))
            ++i;
        else if (!strcmp(argv[i], "--event") && i + 1 < argc && ParseEvent(argv[i + 1], &event)) {
            events.push_back(event);
            ++i;
        } else if (world.empty() && argv[i][0] != '-') world = argv[i];
        else {
            fprintf(stderr, kUsage, argv[0]);
            return 2;
        }
    }
    if (world.empty()) {
        fprintf(stderr, kUsage, argv[0]);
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
    const size_t storedCount = store.Characters().size();
    if (crowd != 0 && !peers::AddCrowd(store, crowd, crowdArea, &error)) {
        fprintf(stderr, "zone_localworld: %s\n", error.c_str());
        return 2;
    }
    peers::LocalWorld::Ports ports;
    if (!peers::LocalWorldPortsOf(world, &ports, &host, &error)) {
        fprintf(stderr, "zone_localworld: %s\n", error.c_str());
        return 1;
    }
    // The parties by stored IDs.
    std::vector<std::vector<uint32_t>> parties;
    for (const std::string& list : partyLists) {
        std::vector<uint32_t> members;
        size_t from = 0;
        for (;;) {
            const size_t comma = list.find(',', from);
            const std::string id = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            const peers::StoredCharacter* c = store.FindByID(id);
            if (c == nullptr) {
                fprintf(stderr, "zone_localworld: --party: no stored character %s\n", id.c_str());
                return 2;
            }
            members.push_back(c->charNo);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        if (members.size() < 2 || members.size() > 5) {
            fprintf(stderr, "zone_localworld: --party %s: two to five characters\n", list.c_str());
            return 2;
        }
        parties.push_back(members);
    }
    // The guilds by number and stored IDs, before the world reads its guilds.
    for (const std::string& list : guildLists) {
        char* end = nullptr;
        const unsigned long number = strtoul(list.c_str(), &end, 10);
        if (end == list.c_str() || *end != ':' || number == 0 || number > 0xFFFFFFFFul) {
            fprintf(stderr, "zone_localworld: --guild %s: NUMBER:ID,ID...\n", list.c_str());
            return 2;
        }
        for (size_t from = size_t(end - list.c_str()) + 1;;) {
            const size_t comma = list.find(',', from);
            const std::string id = list.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
            const peers::StoredCharacter* c = store.FindByID(id);
            if (c == nullptr) {
                fprintf(stderr, "zone_localworld: --guild: no stored character %s\n", id.c_str());
                return 2;
            }
            store.FindByCharNo(c->charNo)->guildNo = uint32_t(number);
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
    }
    peers::LocalWorld local(std::move(store));
    if (!local.Items().Load(peers::ItemStore::FolderIn(world), &error)) {
        fprintf(stderr, "zone_localworld: %s: %s\n", peers::ItemStore::FolderIn(world).c_str(), error.c_str());
        return 1;
    }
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
    for (size_t i = 0; i < storedCount; ++i) printf(" %s", local.Store().Characters()[i].id.c_str());
    if (crowd > 0) printf(" and a crowd of %d (%s to %s)", crowd, peers::CrowdName(1).c_str(), peers::CrowdName(crowd).c_str());
    printf("\n");
    fflush(stdout);
    for (size_t i = 0; i < parties.size(); ++i) {
        const uint16_t number = local.FormParty(parties[i]);
        if (number == 0xFFFF) {
            fprintf(stderr, "zone_localworld: --party %s: a character is in two parties\n", partyLists[i].c_str());
            return 2;
        }
        printf("party %u: %s, formed once all are in play\n", number, partyLists[i].c_str());
        if (i == 0 && raid) printf("raid %u of party %u\n", local.MakeRaid(number), number);
    }
    fflush(stdout);
    // The events wait for the zone's first confirmed world-manager link.
    const timespec poll{0, 200 * 1000 * 1000};
    uint16_t nextEventId = 1;
    int64_t questAt = -1;
    while (sigtimedwait(&stopSignals, nullptr, &poll) < 0) {
        if (local.WorldManager().Confirmed().empty()) continue;
        if (questDelay > 0 && questAt < 0) questAt = int64_t(time(nullptr)) + questDelay;
        if (questAt >= 0 && int64_t(time(nullptr)) >= questAt) {
            const peers::KQRecord hunt = peers::SampleHunt(7001, 300);
            std::vector<uint32_t> everyone;
            for (size_t i = 0; i < storedCount; ++i) everyone.push_back(local.Store().Characters()[i].charNo);
            if (local.SendFromWorldManager(peers::KQMake(hunt)) &&
                local.SendFromWorldManager(peers::KQStartAll(hunt, everyone)))
                printf("kingdom quest %d made and started on %s\n", hunt.handle, hunt.fieldMap.c_str());
            fflush(stdout);
            questDelay = -1;
            questAt = -1;
        }
        if (tournament && local.SendFromWorldManager(start)) {
            printf("guild tournament seed %u started\n", unsigned(uint8_t(start.body[0])));
            tournament = false;
        }
        if (events.empty()) continue;
        const int64_t now = int64_t(time(nullptr));
        for (const EventArg& e : events) {
            const int64_t end = now + e.seconds > 0x7FFFFFFF ? 0x7FFFFFFF : now + e.seconds;
            const uint16_t id = nextEventId++;
            if (local.PushWorldEvent(peers::WorldEventFor(id, int32_t(now), int32_t(end), e.abstateID)))
                printf("world event %u: state %u for %ld s\n", id, e.abstateID, e.seconds);
        }
        fflush(stdout);
        events.clear();
    }
    local.Stop();
    printf("local world stopped\n");
    return 0;
}
