#pragma once
// The test client's play mode in words: what the zone sends, told as lines
// a person reads (who appears and leaves, hits, HP and SP, chat, dropped
// items, quest dialogs, menus, houses and dice games), and the commands a
// person types, turned into the client's packets.
// Every field is read only after its length was checked: a short packet is
// told as such, never read past its end.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/peers/FrameCodec.h"

namespace peers {

// Monster names and levels by monster id, from a world's monster table.
struct MobName {
    std::string name;
    uint8_t level = 0;
};
using MobNames = std::map<uint16_t, MobName>;
// Searches dataFolder (a world's "9Data/Orvel") and below for the monster
// table; false with the reason when it is missing or unreadable.
bool ReadMobNames(const std::string& dataFolder, MobNames* out, std::string* error);

// The class's name (1 to 27), "class N" for others.
std::string ClassName(uint8_t classId);

class PlayView {
public:
    using Clock = std::chrono::steady_clock;

    enum class Kind : uint8_t { Player, Monster, Item, House, Other };
    struct Seen {
        Kind kind = Kind::Other;
        std::string name;   // players: their name; monsters: the table's; items: "item N"; houses: the owner's
        uint16_t id = 0;    // monster or item id
        uint8_t classId = 0, level = 0;
        int32_t x = 0, y = 0;
        uint32_t hp = 0;    // last known, 0 before any
    };

    PlayView(std::string selfName, MobNames mobs) : selfName_(std::move(selfName)), mobs_(std::move(mobs)) {}

    // The lines that tell what the frame shows; none for what a person does
    // not need to see (heartbeats, swings, others' moves).
    std::vector<std::string> Read(const Frame& f, Clock::time_point now = Clock::now());

    // One command line; the packets it sends are appended to out. Answers
    // false with the reason for a line it does not understand.
    enum class Step { Send, Wait, Quit, Nothing };
    struct Command {
        Step step = Step::Nothing;
        std::vector<Frame> packets;
        int waitMs = 0;
        std::string error;  // not empty: the line was refused
    };
    Command Parse(const std::string& line, Clock::time_point now = Clock::now());

    // Packets the view sends by itself in answer to what it read (a seat
    // taken once the table named it, the arrival in a house after the move
    // into it); each handed out once, to be sent after the map login's
    // confirmation of a move.
    std::vector<Frame> TakeReplies();

    // "you arrive at X Y" once the character's move has had its time; none
    // before, nor twice for one move.
    std::vector<std::string> Tick(Clock::time_point now = Clock::now());
    // When Tick next has something to tell; none without a move under way.
    std::optional<Clock::time_point> NextTick() const;

    bool InPlay() const { return self_ != 0xFFFF; }
    uint16_t Self() const { return self_; }
    uint16_t Target() const { return target_; }
    // Where the character stands by now, its move followed from the last
    // start the zone reported or the client asked for.
    void Position(Clock::time_point now, int32_t* x, int32_t* y) const;
    const std::map<uint16_t, Seen>& Objects() const { return seen_; }
    // The name of a handle as it was shown: the character's own name, a
    // seen object's, or "#HANDLE" for one not seen.
    std::string NameOf(uint16_t handle) const;

private:
    void Appear(std::vector<std::string>& out, uint16_t handle, Seen s);
    void Moved(uint16_t handle, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint16_t speed,
               Clock::time_point now);
    std::string Hit(uint16_t attacker, uint16_t target, uint32_t damage, uint32_t hp, bool missed, bool healed);
    uint16_t Resolve(const std::string& word) const;
    // Quests, menus, houses, the dice tables and the gamble house
    // (PlayGames.cpp): true when the frame or the verb was theirs.
    bool ReadGames(const Frame& f, std::vector<std::string>& out);
    bool ParseGames(const std::vector<std::string>& w, Command& c);
    uint16_t FindHouse(const std::string& word) const;

    std::string selfName_;
    MobNames mobs_;
    std::map<uint16_t, Seen> seen_;
    uint16_t self_ = 0xFFFF, target_ = 0xFFFF;
    uint32_t hp_ = 0, maxHP_ = 0, sp_ = 0, maxSP_ = 0;
    uint16_t walkSpeed_ = 0, runSpeed_ = 0;
    bool battleMode_ = false;
    bool attacking_ = false;  // swinging since the last attack command: its stop is told
    // The character's move: from, to, speed (units a second) and start.
    int32_t fromX_ = 0, fromY_ = 0, toX_ = 0, toY_ = 0;
    uint16_t speed_ = 0;
    Clock::time_point moveStart_{};
    bool arrivalTold_ = true;
    // The open quest dialog: its quest and the statement that waits for an
    // answer (0: none); an NPC's menu waiting for a choice.
    uint16_t quest_ = 0xFFFF;
    uint32_t questStep_ = 0;
    bool menuOpen_ = false;
    bool houseMove_ = false;        // a build or visit asked: arrive after the move
    uint16_t betTag_ = 0;
    std::optional<uint64_t> money_, coins_;
    std::vector<Frame> replies_;
};

} // namespace peers
