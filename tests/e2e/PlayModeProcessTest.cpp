// The test client's play mode over the real zoneserver, driven as a person
// drives it: commands typed on its standard input, its printout read line by
// line. The fighter walks up to a slime of the start map and swings at it
// until it dies; a quest is taken at its giver, its monster killed and its
// reward collected; a mini house is built, its dice table played, and the
// gamble house's coins bought and staked.
#if defined(__GNUC__) && !defined(__clang__)
// gcc 12 sees std::regex's own state copies as maybe uninitialised.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/ZoneProcess.h"
#include "support/TempDir.h"
#include "tools/peers/ItemStore.h"
#include "tools/worldgen/DropTables.h"
#include "tools/worldgen/GambleRows.h"
#include "tools/worldgen/MiniHouseWorld.h"
#include "tools/worldgen/QuestSample.h"

extern char** environ;

namespace play_mode_process_test {

namespace {

using namespace zone_e2e;

// A program with its standard input and output on pipes (standard error
// joins the output).
class Piped {
public:
    explicit Piped(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, out[1], 2);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]), close(out[1]);
        toChild_ = in[1], fromChild_ = out[0];
    }
    ~Piped() {
        if (toChild_ >= 0) close(toChild_);
        if (fromChild_ >= 0) close(fromChild_);
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    bool Type(const std::string& line) {
        const std::string text = line + "\n";
        return write(toChild_, text.data(), text.size()) == ssize_t(text.size());
    }
    // Lines until one matches (its match kept), the program ends or the time
    // passes.
    bool Until(const std::regex& pattern, std::smatch* match = nullptr, int timeoutMs = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            size_t nl;
            while ((nl = pending_.find('\n')) != std::string::npos) {
                const std::string line = pending_.substr(0, nl);
                pending_.erase(0, nl + 1);
                printed_ += line + "\n";
                std::smatch m;
                if (std::regex_search(line, m, pattern)) {
                    last_ = line;
                    if (match) {
                        // The match points into last_, which outlives this call.
                        std::regex_search(last_, *match, pattern);
                    }
                    return true;
                }
            }
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     end - std::chrono::steady_clock::now()).count());
            if (left <= 0) return false;
            pollfd p{fromChild_, POLLIN, 0};
            if (poll(&p, 1, left) <= 0) continue;
            char chunk[4096];
            const ssize_t n = read(fromChild_, chunk, sizeof chunk);
            if (n <= 0) return false;
            pending_.append(chunk, size_t(n));
        }
    }
    // The program's exit status once it ended within the time; -1 else.
    int Ended(int timeoutMs = 30000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        int status = 0;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            Until(std::regex("$^"), nullptr, 100);  // keeps the output flowing
        }
        return -1;
    }
    const std::string& Printed() const { return printed_; }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    std::string pending_, printed_, last_;
};

// The world and the local world as `./zone.sh run` starts them.
TEST(PlayModeRunWorld, AFighterWalksToASlimeAndSwingsUntilItDies) {
    const char* build = zone_test::BuildDir();
    if (!build) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
    zone_test::ScopedTempDir dir;
    zone_test::ServerWorld world;
    ASSERT_TRUE(zone_test::MakeServerWorld(zone_test::WorldPortBase(), &world));
    // Among the slimes of the start map: the sample world walks slowly.
    peers::CharacterStore store;
    std::string error;
    const std::string storePath = peers::CharacterStore::PathIn(world.root.string());
    ASSERT_TRUE(store.Load(storePath, &error)) << error;
    peers::CharacterStore placed;
    for (peers::StoredCharacter c : store.Characters()) {
        if (placed.Characters().empty()) c.x = 2150, c.y = 1000;
        ASSERT_TRUE(placed.Add(c, &error)) << error;
    }
    ASSERT_TRUE(placed.Save(storePath));
    const std::string id = placed.Characters().front().id;
    zone_e2e::RunWorld running(build, world);
    ASSERT_TRUE(running.Up());

    // The zone takes clients once its links are up: a refused login is tried again.
    std::unique_ptr<Piped> started;
    for (int attempt = 0; attempt < 30 && !started; ++attempt) {
        auto client = std::make_unique<Piped>(std::vector<std::string>{
            std::string(build) + "/tools/peers/zone_testclient", "--play", world.root.string(), id});
        ASSERT_TRUE(client->Started());
        std::smatch m;
        if (client->Until(std::regex("^in play as " + id + " |^login refused|^the zone|^cannot"), &m, 60000) &&
            m.str().rfind("in play", 0) == 0)
            started = std::move(client);
        else if (client->Ended(5000) >= 0)
            std::this_thread::sleep_for(std::chrono::seconds(1));  // before the next try
    }
    ASSERT_TRUE(started) << "never in play";
    Piped& client = *started;

    // The nearest slime, by what the client printed of it.
    std::smatch seen;
    ASSERT_TRUE(client.Until(std::regex("^appears: Slime \\(handle (\\d+)\\), monster( level \\d+)?, at (\\d+) (\\d+)"),
                             &seen))
        << client.Printed();
    const int slimeX = std::stoi(seen[3]), slimeY = std::stoi(seen[4]);
    ASSERT_TRUE(client.Type("walk " + std::to_string(slimeX - 20) + " " + std::to_string(slimeY)));
    ASSERT_TRUE(client.Until(std::regex("^you arrive at|^move refused"), &seen, 60000)) << client.Printed();
    ASSERT_EQ(seen.str().rfind("you arrive", 0), 0u) << client.Printed();

    ASSERT_TRUE(client.Type("target Slime"));
    ASSERT_TRUE(client.Until(std::regex("^target: Slime, HP \\d+/\\d+")) ) << client.Printed();
    // The client tells the arrival by its own clock: a swing begun a moment
    // before the zone has the fighter there is stopped, and begun again.
    bool swung = false;
    for (int attempt = 0; attempt < 5 && !swung; ++attempt) {
        ASSERT_TRUE(client.Type("attack"));
        ASSERT_TRUE(client.Until(std::regex("^(" + id + " (hits|misses) Slime|attack stopped)"), &seen, 60000))
            << client.Printed();
        swung = seen.str() != "attack stopped";
    }
    ASSERT_TRUE(swung) << client.Printed();
    ASSERT_TRUE(client.Until(std::regex("^Slime dies$"), nullptr, 120000)) << client.Printed();
    EXPECT_TRUE(std::regex_search(client.Printed(), std::regex(id + " hits Slime for [1-9]\\d* damage, HP \\d+")))
        << client.Printed();

    ASSERT_TRUE(client.Type("quit"));
    EXPECT_EQ(client.Ended(), 0) << client.Printed();
}

// The run world with the store edited first, and play clients of its
// characters that read their commands as a script from their standard input
// (each echoed after ">"), typed line by line as the test reads the printout.
class PlayModeScript : public ::testing::Test {
protected:
    void SetUp() override {
        build_ = zone_test::BuildDir();
        if (!build_) GTEST_SKIP() << "ZONE_BUILD_DIR is not set";
        ASSERT_TRUE(zone_test::MakeServerWorld(zone_test::WorldPortBase(), &world_));
    }
    // The stored characters and their items changed before the run starts.
    void Edit(const std::function<void(peers::StoredCharacter&)>& character,
              const std::function<void(uint32_t, peers::CharacterItems&)>& items = {}) {
        peers::CharacterStore store, edited;
        std::string error;
        const std::string path = peers::CharacterStore::PathIn(world_.root.string());
        ASSERT_TRUE(store.Load(path, &error)) << error;
        for (peers::StoredCharacter c : store.Characters()) {
            character(c);
            ASSERT_TRUE(edited.Add(c, &error)) << error;
        }
        ASSERT_TRUE(edited.Save(path));
        if (!items) return;
        peers::ItemStore held;
        const std::string folder = peers::ItemStore::FolderIn(world_.root.string());
        ASSERT_TRUE(held.Load(folder, &error)) << error;
        for (const peers::StoredCharacter& c : store.Characters()) {
            peers::CharacterItems mine = held.Get(c.charNo).value_or(peers::CharacterItems{});
            items(c.charNo, mine);
            held.Put(c.charNo, mine);
        }
        ASSERT_TRUE(held.Save(folder));
    }
    void Run() {
        running_ = std::make_unique<zone_e2e::RunWorld>(build_, world_);
        ASSERT_TRUE(running_->Up());
    }
    // A character in play; null when it never got in.
    std::unique_ptr<Piped> Play(const std::string& id) {
        for (int attempt = 0; attempt < 30; ++attempt) {
            auto client = std::make_unique<Piped>(std::vector<std::string>{
                std::string(build_) + "/tools/peers/zone_testclient", "--play", world_.root.string(), id, "--script",
                "/dev/stdin"});
            if (!client->Started()) return nullptr;
            std::smatch m;
            if (client->Until(std::regex("^in play as " + id + " |^login refused|^the zone|^cannot"), &m, 60000) &&
                m.str().rfind("in play", 0) == 0)
                return client;
            if (client->Ended(5000) >= 0) std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        return nullptr;
    }
    // Types the line and reads up to the first line that matches.
    static bool Do(Piped& p, const std::string& line, const std::string& pattern, std::smatch* m = nullptr,
                   int ms = 60000) {
        return p.Type(line) && p.Until(std::regex(pattern), m, ms);
    }

    const char* build_ = nullptr;
    zone_test::ScopedTempDir dir_;
    zone_test::ServerWorld world_;
    std::unique_ptr<zone_e2e::RunWorld> running_;
};

// Aldric, beside the arena's quest giver, takes its quest, kills the drop
// slime it asks for (the kill counted), picks up its claw, and at the giver
// chooses the blade and is paid.
TEST_F(PlayModeScript, TheQuestTakenItsMonsterKilledAndItsRewardCollected) {
    namespace qs = worldgen::questsample;
    namespace drops = worldgen::drops;
    ASSERT_NO_FATAL_FAILURE(Edit([](peers::StoredCharacter& c) {
        if (c.id != "Aldric") return;
        c.map = drops::kMap;
        c.x = uint32_t(qs::kGiverX + 120), c.y = uint32_t(qs::kGiverY);
    }));
    ASSERT_NO_FATAL_FAILURE(Run());
    std::unique_ptr<Piped> started = Play("Aldric");
    ASSERT_TRUE(started) << "never in play";
    Piped& p = *started;
    ASSERT_TRUE(p.Until(std::regex("^appears: QuestGiver \\(handle \\d+\\)"))) << p.Printed();

    ASSERT_TRUE(Do(p, "talk QuestGiver", "^QuestGiver says line 1 of quest 1 ")) << p.Printed();
    ASSERT_TRUE(Do(p, "answer", "^quest 1 taken$")) << p.Printed();
    // On a slow machine the slime may be placed after Aldric is in play.
    ASSERT_TRUE(std::regex_search(p.Printed(), std::regex("(^|\n)appears: DropSlime \\(")) ||
                p.Until(std::regex("^appears: DropSlime \\("), nullptr, 60000))
        << p.Printed();

    // The slime wanders: a step beside it, then swings, until it dies.
    bool dead = false;
    std::smatch m;
    for (int attempt = 0; attempt < 8 && !dead; ++attempt) {
        ASSERT_TRUE(Do(p, "walk DropSlime", "^you arrive at|^move refused|^nothing called", &m)) << p.Printed();
        if (m.str().rfind("nothing", 0) == 0) break;  // gone: killed already
        ASSERT_TRUE(Do(p, "target DropSlime", "^target: DropSlime|^nothing called")) << p.Printed();
        ASSERT_TRUE(Do(p, "attack", "^DropSlime dies$|^attack stopped$|^no target", &m)) << p.Printed();
        dead = m.str() == "DropSlime dies";
    }
    ASSERT_TRUE(dead || std::regex_search(p.Printed(), std::regex("DropSlime dies"))) << p.Printed();
    // The kill is counted before the swing that made it is told.
    ASSERT_TRUE(std::regex_search(p.Printed(), std::regex("\nquest 1: DropSlime killed\n")) ||
                p.Until(std::regex("^quest 1: DropSlime killed$")))
        << p.Printed();

    // The claw it dropped, picked up from beside it.
    const std::regex claw("appears: item " + std::to_string(drops::kQuestClaw) + " \\(handle (\\d+)\\)");
    std::smatch item;
    const std::string printed = p.Printed();
    ASSERT_TRUE(std::regex_search(printed, item, claw) || p.Until(claw, &item)) << p.Printed();
    const std::string handle = item[1];
    bool picked = false;
    for (int attempt = 0; attempt < 5 && !picked; ++attempt) {
        ASSERT_TRUE(Do(p, "pick " + handle, "^picked up item \\d+ x\\d+$|^pick refused", &m)) << p.Printed();
        picked = m.str().rfind("picked up item " + std::to_string(drops::kQuestClaw), 0) == 0;
        if (!picked) {
            ASSERT_TRUE(Do(p, "walk " + handle, "^you arrive at|^move refused")) << p.Printed();
        }
    }
    ASSERT_TRUE(picked) << p.Printed();

    // At the giver: its last line, the blade chosen, the quest done and paid.
    ASSERT_TRUE(Do(p, "talk QuestGiver", "^QuestGiver says line 3 of quest 1 ")) << p.Printed();
    ASSERT_TRUE(p.Type("reward " + std::to_string(qs::kBladeReward)));
    ASSERT_TRUE(Do(p, "answer", "^quest 1 done")) << p.Printed();
    // The reward's money and experience are told before the completion.
    EXPECT_TRUE(std::regex_search(p.Printed(), std::regex("\nexperience \\+" + std::to_string(qs::kRewardExp) + "\n")))
        << p.Printed();
    EXPECT_TRUE(std::regex_search(p.Printed(), std::regex("\nmoney: \\d+ \\(\\+" + std::to_string(qs::kRewardMoney) + "\\)\n")))
        << p.Printed();
    ASSERT_TRUE(p.Type("quit"));
    EXPECT_EQ(p.Ended(), 0) << p.Printed();
}

// Brina, who holds the sample world's building skill and dice table, builds
// a house in the town's building zone, comes in, sits at her table and
// stakes 100 on even: the faces and the money that settles are shown.
// Corwin visits the house and leaves it. Aldric goes through the town's
// gate to the gamble house, buys coins at the exchange, sits at its dice
// table and stakes 10 coins on big: the faces and his coins are shown.
TEST_F(PlayModeScript, AHouseWithItsDiceTableAndTheGambleHouse) {
    namespace mh = worldgen::minihouse;
    namespace gb = worldgen::gamble;
    ASSERT_NO_FATAL_FAILURE(Edit([&](peers::StoredCharacter& c) {
        if (c.id == "Brina") c.x = uint32_t(mh::kZoneX), c.y = uint32_t(mh::kZoneY);
        if (c.id == "Corwin") c.x = uint32_t(mh::kZoneX) + 60, c.y = uint32_t(mh::kZoneY);
    }));
    ASSERT_NO_FATAL_FAILURE(Run());
    std::unique_ptr<Piped> owner = Play("Brina");
    ASSERT_TRUE(owner) << "never in play";
    std::unique_ptr<Piped> gambler = Play("Aldric");
    ASSERT_TRUE(gambler) << "never in play";
    std::unique_ptr<Piped> guest = Play("Corwin");
    ASSERT_TRUE(guest) << "never in play";
    Piped& a = *owner;
    Piped& b = *gambler;
    Piped& c = *guest;

    // The house: built, then entered at once.
    ASSERT_TRUE(Do(a, "house build pw12 Dice", "^building a house: \\d+ ms$")) << a.Printed();
    ASSERT_TRUE(a.Until(std::regex("^Brina builds a house \\(handle \\d+\\): \"Dice\"$"))) << a.Printed();
    ASSERT_TRUE(a.Until(std::regex("^you are in the house$"))) << a.Printed();
    // Corwin, who saw it built, visits it (asked again while it is set up),
    // then leaves.
    ASSERT_TRUE(c.Until(std::regex("^Brina builds a house \\(handle \\d+\\)"))) << c.Printed();
    std::smatch visit;
    bool inside = false;
    for (int attempt = 0; attempt < 30 && !inside; ++attempt) {
        ASSERT_TRUE(Do(c, "house visit Brina pw12", "^you are in the house$|^the house is still being set up|refused",
                       &visit))
            << c.Printed();
        inside = visit.str() == "you are in the house";
        if (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(inside) << c.Printed();
    ASSERT_TRUE(Do(c, "house leave", "^you leave the house$")) << c.Printed();
    ASSERT_TRUE(c.Until(std::regex("^moved: in play again$"))) << c.Printed();
    // The table opens once the house has its furniture.
    std::smatch m;
    bool seated = false;
    for (int attempt = 0; attempt < 30 && !seated; ++attempt) {
        ASSERT_TRUE(Do(a, "dice sit", "^you sit at the dice table$|^dice seat refused", &m)) << a.Printed();
        seated = m.str() == "you sit at the dice table";
        if (!seated) std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(seated) << a.Printed();
    ASSERT_TRUE(Do(a, "dice bet 0 100", "^bet taken$|^bet refused")) << a.Printed();
    // The faces, the settled money and the end, the money told when the
    // database has settled it.
    ASSERT_TRUE(a.Until(std::regex("^the dice game is over$"))) << a.Printed();
    EXPECT_TRUE(std::regex_search(a.Printed(), std::regex("\ndice: [1-6] [1-6] [1-6]\n"))) << a.Printed();
    ASSERT_TRUE(std::regex_search(a.Printed(), std::regex("\nmoney: \\d+ \\((\\+95|-100)\\)\n")) ||
                a.Until(std::regex("^money: \\d+ \\((\\+95|-100)\\)$")))
        << a.Printed();

    // The gamble house: through its gate in the town (the gate's menu and
    // its Yes), then the exchange's menu, coins, a seat and a stake.
    std::smatch gate;
    const std::string gateAt = std::to_string(gb::kGateX) + " " + std::to_string(gb::kGateY);
    const std::regex gateShown("appears: Gatekeeper \\(handle (\\d+)\\), monster, at " + gateAt);
    const std::string seen = b.Printed();
    ASSERT_TRUE(std::regex_search(seen, gate, gateShown) || b.Until(gateShown, &gate)) << b.Printed();
    ASSERT_TRUE(Do(b, "talk " + gate.str(1), "^\\(answer N to choose\\)$")) << b.Printed();
    ASSERT_TRUE(Do(b, "answer 0", "^moved: in play again$")) << b.Printed();
    ASSERT_TRUE(b.Until(std::regex("^appears: Shopkeeper \\(handle \\d+\\)"))) << b.Printed();
    ASSERT_TRUE(Do(b, "talk Shopkeeper", "^Shopkeeper opens its menu$")) << b.Printed();
    ASSERT_TRUE(Do(b, "coins buy 100", "^coins bought$")) << b.Printed();
    EXPECT_TRUE(std::regex_search(b.Printed(), std::regex("\ncoins: 100 \\(\\+100\\)\n"))) << b.Printed();
    ASSERT_TRUE(Do(b, std::string("gamble sit ") + gb::kDiceMobName, "^you sit at the dice table$|^dice seat refused", &m))
        << b.Printed();
    ASSERT_EQ(m.str(), "you sit at the dice table") << b.Printed();
    ASSERT_TRUE(Do(b, "gamble bet 2 10", "^bet taken$")) << b.Printed();
    ASSERT_TRUE(b.Until(std::regex("^the dice game is over$"))) << b.Printed();
    EXPECT_TRUE(std::regex_search(b.Printed(), std::regex("\ndice: [1-6] [1-6] [1-6]\n"))) << b.Printed();
    EXPECT_TRUE(std::regex_search(b.Printed(), std::regex("\ncoins: \\d+ \\([-+]\\d+\\)\n"))) << b.Printed();

    for (Piped* p : {&a, &b, &c}) {
        ASSERT_TRUE(p->Type("quit"));
        EXPECT_EQ(p->Ended(), 0) << p->Printed();
    }
}

} // namespace

}  // namespace play_mode_process_test
