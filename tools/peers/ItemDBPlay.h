#pragma once
// The game database peer plays items: it applies each item request it was
// taught to the shared item store, all or nothing, and answers with the
// request's success or failure layout. A test may make it refuse with a
// code, hold its answers (for a time or until released) or close the link
// when a chosen request arrives, before or after applying it. Later item
// features teach it their requests (Teach).
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemStore.h"

namespace peers {

class ItemDBPlay {
public:
    using Clock = std::chrono::steady_clock;

    // One request kind: the character it names, what it does to a copy of
    // his items (false: refused with *code), and its two answers.
    struct Rule {
        std::function<bool(const Frame& request, uint32_t* charNo)> character;
        std::function<bool(const Frame& request, CharacterItems& items, uint16_t* code)> apply;
        std::function<Frame(const Frame& request, const CharacterItems& after)> success;
        std::function<Frame(const Frame& request, uint16_t code)> failure;
        bool changes = true;  // false: a question, the store is not written
        // The character's account storage (box 6 and its money) joins his
        // items while the rule runs; it is kept under the account.
        bool account = false;
    };
    // The account a character belongs to (0: none).
    using AccountOf = std::function<uint32_t(uint32_t charNo)>;
    void SetAccountOf(AccountOf accountOf);
    // The store key of an account's storage.
    static constexpr uint32_t kAccountKey = 0x80000000u;
    // What to do with one request.
    struct Outcome {
        std::vector<Frame> answers;  // to send now
        bool close = false;          // close the link (after sending nothing)
        bool handled = false;        // a taught request
    };
    // The answers a hold has kept and that are now due.
    struct Due {
        int connection;
        Frame frame;
    };

    explicit ItemDBPlay(ItemStore& items);

    void Teach(uint16_t command, Rule rule);
    // The items a character without an entry starts from (his money and
    // fame as the character store holds them); none: empty.
    using Seed = std::function<CharacterItems(uint32_t charNo)>;
    void SetSeed(Seed seed);

    // A request that changes two characters at once (a trade between two
    // players): both characters' items are changed on copies and written
    // together, all or nothing; every answer goes out (one per character).
    struct PairRule {
        std::function<bool(const Frame& request, uint32_t* first, uint32_t* second)> characters;
        std::function<bool(const Frame& request, CharacterItems& first, CharacterItems& second, uint16_t* code)> apply;
        std::function<std::vector<Frame>(const Frame& request, bool ok, uint16_t code)> answers;
    };
    void TeachPair(uint16_t command, PairRule rule);
    // The same over any number of characters (a dice table's settlement):
    // every character's copy changes, or none is written.
    struct GroupRule {
        std::function<bool(const Frame& request, std::vector<uint32_t>* characters)> characters;
        std::function<bool(const Frame& request, std::vector<CharacterItems>& items, uint16_t* code)> apply;
        std::function<std::vector<Frame>(const Frame& request, bool ok, uint16_t code)> answers;
    };
    void TeachGroup(uint16_t command, GroupRule rule);
    // The next request of that command is applied, count of its answers are
    // sent and its link is closed.
    void CloseAfterAnswers(uint16_t command, int count);

    // --- modes (any thread) ---
    // Every taught request is refused with the code (0: modes off).
    void RefuseWith(uint16_t code);
    // Every request of that command is refused with the code (0: no longer);
    // a CloseOn of the command goes first.
    void RefuseOn(uint16_t command, uint16_t code);
    // Answers wait ms milliseconds, or (ms < 0) until Release.
    void HoldAnswers(int ms);
    // Sends what waits on the next Poll and stops holding.
    void Release();
    // The link of the next request of that command is closed; its request
    // is applied first when afterApplying.
    void CloseOn(uint16_t command, bool afterApplying);

    // --- the peer's thread ---
    Outcome Handle(int connection, const Frame& request);
    // The held answers that fall due now.
    std::vector<Due> Poll(Clock::time_point now = Clock::now());

    // What the store holds for a character: the number of items, the sum of
    // their lots as the store cannot read them (1 each), and the money.
    struct Totals {
        size_t items = 0;
        uint64_t money = 0;
        uint32_t fame = 0;
        uint64_t storageMoney = 0;  // his account storage's
    };
    Totals TotalsOf(uint32_t charNo) const;
    // Requests applied and refused so far.
    size_t Applied() const;
    size_t Refused() const;

private:
    ItemStore& items_;
    mutable std::mutex lock_;
    std::map<uint16_t, Rule> rules_;
    std::map<uint16_t, PairRule> pairRules_;
    std::optional<std::pair<uint16_t, int>> closeAfter_;
    Outcome HandlePair(int connection, const Frame& request, const PairRule& rule);
    std::map<uint16_t, GroupRule> groupRules_;
    Outcome HandleGroup(int connection, const Frame& request, const GroupRule& rule);
    Seed seed_;
    AccountOf accountOf_;
    uint16_t refuseCode_ = 0;
    std::map<uint16_t, uint16_t> refuseOn_;
    int holdMs_ = 0;
    bool holding_ = false;
    bool released_ = false;
    std::optional<std::pair<uint16_t, bool>> closeOn_;
    struct Held {
        Clock::time_point due;
        bool untilReleased;
        int connection;
        Frame frame;
    };
    std::vector<Held> held_;
    size_t applied_ = 0, refused_ = 0;
};

// The requests of the reward inventory, the fame save and the money change:
// 4/153 (answered 4/154 from the character's box 2 items in the asked slot
// range), 4/112 (the fame stored, no answer) and 13/122 (13/123 or 13/124).
void TeachBaseItemRequests(ItemDBPlay& play);

} // namespace peers
