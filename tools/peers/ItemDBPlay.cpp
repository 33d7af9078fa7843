/*
 * Runs item requests against the item store as small transactions: a taught rule names the
 * characters, changes copies of their items, and the copies are stored only when it succeeds.
 * Handle looks a command up among the pair, group and single rules in turn and returns the
 * answers, or parks them in held_ for Poll. The setters arm refusals, delays and closes that later
 * requests meet. One mutex covers the rules and this state and stays held while rules run, so a
 * rule's callbacks must not call back into the same play.
 */
#include "tools/peers/ItemDBPlay.h"

#include <cstring>

#include "tools/peers/PlayBytes.h"

namespace peers {

namespace {

using namespace play;

} // namespace

ItemDBPlay::ItemDBPlay(ItemStore& items) : items_(items) {}

// Teaching a command again replaces its rule. A pair or group rule for the same command takes
// precedence over this one.
void ItemDBPlay::Teach(uint16_t command, Rule rule) {
    std::lock_guard<std::mutex> lock(lock_);
    rules_[command] = std::move(rule);
}

void ItemDBPlay::SetSeed(Seed seed) {
    std::lock_guard<std::mutex> lock(lock_);
    seed_ = std::move(seed);
}

void ItemDBPlay::SetAccountOf(AccountOf accountOf) {
    std::lock_guard<std::mutex> lock(lock_);
    accountOf_ = std::move(accountOf);
}

// Stays in force until set back to 0; while it is nonzero, no rule's apply runs.
void ItemDBPlay::RefuseWith(uint16_t code) {
    std::lock_guard<std::mutex> lock(lock_);
    refuseCode_ = code;
}

// Code 0 lifts the refusal of that command. Handle reads this table for single-character rules,
// and a nonzero RefuseWith code goes before it.
void ItemDBPlay::RefuseOn(uint16_t command, uint16_t code) {
    std::lock_guard<std::mutex> lock(lock_);
    if (code == 0)
        refuseOn_.erase(command);
    else
        refuseOn_[command] = code;
}

// A negative ms holds answers until Release; otherwise each waits ms from the moment it was made.
// Clearing released_ means that frames still waiting for a release need another one.
void ItemDBPlay::HoldAnswers(int ms) {
    std::lock_guard<std::mutex> lock(lock_);
    holdMs_ = ms;
    holding_ = true;
    released_ = false;
}

// Sends nothing itself: frames held with a negative time leave at the next Poll, while timed ones
// still wait until due. New answers are returned directly from now on, so they can overtake held
// ones.
void ItemDBPlay::Release() {
    std::lock_guard<std::mutex> lock(lock_);
    holding_ = false;
    released_ = true;
}

// There is one slot, used up by the next request with this command. With afterApplying the rule
// runs and its change is stored, but the connection closes without an answer.
void ItemDBPlay::CloseOn(uint16_t command, bool afterApplying) {
    std::lock_guard<std::mutex> lock(lock_);
    closeOn_ = std::make_pair(command, afterApplying);
}

ItemDBPlay::Outcome ItemDBPlay::Handle(int connection, const Frame& request) {
    std::lock_guard<std::mutex> lock(lock_);
    if (auto pair = pairRules_.find(request.command); pair != pairRules_.end())
        return HandlePair(connection, request, pair->second);
    if (auto group = groupRules_.find(request.command); group != groupRules_.end())
        return HandleGroup(connection, request, group->second);
    Outcome out;
    auto rule = rules_.find(request.command);
    if (rule == rules_.end()) return out;
    out.handled = true;
    bool close = false, applyFirst = false;
    if (closeOn_ && closeOn_->first == request.command) {
        close = true;
        applyFirst = closeOn_->second;
        closeOn_.reset();
    }
    // Closing before applying leaves the store alone and the request uncounted, neither applied
    // nor refused.
    if (close && !applyFirst) {
        out.close = true;
        return out;
    }
    uint32_t charNo = 0;
    const Rule& r = rule->second;
    uint16_t code = refuseCode_;
    // A request that is to close after applying skips the refusal set for its command, though not
    // the general one.
    if (auto only = refuseOn_.find(request.command); code == 0 && !close && only != refuseOn_.end())
        code = only->second;
    bool ok = false;
    std::optional<CharacterItems> items;
    if (code == 0 && !r.character(request, &charNo)) code = 1;  // too short to name anyone
    if (code == 0) items = items_.Get(charNo);
    // A character without a stored entry starts from the seed, or empty if there is none. The
    // seeded copy is stored only when a changing rule succeeds, so until then each request seeds
    // it anew.
    CharacterItems copy = items ? *items : seed_ && code == 0 ? seed_(charNo) : CharacterItems{};
    // The account storage joins the copy while the rule runs.
    const uint32_t account = code == 0 && r.account && accountOf_ ? accountOf_(charNo) : 0;
    if (account != 0) {
        const CharacterItems stored = items_.Get(kAccountKey | account).value_or(CharacterItems{});
        copy.storageMoney = stored.storageMoney;
        for (const StoredItem& i : stored.Box(6)) copy.items.push_back(i);
    }
    if (code == 0) ok = r.apply(request, copy, &code);
    if (ok) {
        // All or nothing: the copy only when every step passed.
        if (r.changes && account != 0) {
            // Splits the joined copy again. With two items in box 6, five elsewhere and 900
            // storage money, shared gets the two and the 900, own the five and 0. Zeroing own
            // keeps TotalsOf, which adds both entries, from counting the money twice.
            CharacterItems own = copy, shared;
            own.items.clear();
            for (const StoredItem& i : copy.items) (i.box == 6 ? shared : own).items.push_back(i);
            shared.storageMoney = copy.storageMoney;
            own.storageMoney = 0;
            items_.Put(kAccountKey | account, shared);
            items_.Put(charNo, own);
        } else if (r.changes) {
            items_.Put(charNo, copy);
        }
        // Rules that change nothing, such as the reward page, count here too.
        ++applied_;
    } else {
        ++refused_;
    }
    if (close) {
        out.close = true;
        return out;
    }
    std::optional<Frame> answer;
    if (ok && r.success) answer = r.success(request, copy);
    // apply may return false without setting a code; the failure answer then gets 1.
    if (!ok && r.failure) answer = r.failure(request, code ? code : 1);
    // A rule may leave out either answer, as the fame rule does; the request still counts as
    // handled.
    if (!answer) return out;
    if (holding_) {
        held_.push_back({Clock::now() + std::chrono::milliseconds(holdMs_ < 0 ? 0 : holdMs_), holdMs_ < 0, connection,
                         *answer});
        return out;
    }
    out.answers.push_back(*answer);
    return out;
}

// Hands over the frames whose wait is over, in the order they were held, each with the connection
// its request came from. The rest stay in held_ in their order.
std::vector<ItemDBPlay::Due> ItemDBPlay::Poll(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(lock_);
    std::vector<Due> due;
    std::vector<Held> keep;
    for (Held& h : held_) {
        if ((h.untilReleased && released_) || (!h.untilReleased && h.due <= now))
            due.push_back({h.connection, std::move(h.frame)});
        else
            keep.push_back(std::move(h));
    }
    held_ = std::move(keep);
    return due;
}

// A character with no stored entry gives all zeros, because the seed is not asked here. The lock
// is taken just for accountOf_, and the store is read outside it.
ItemDBPlay::Totals ItemDBPlay::TotalsOf(uint32_t charNo) const {
    Totals t;
    std::optional<CharacterItems> items = items_.Get(charNo);
    if (!items) return t;
    t.items = items->items.size();
    t.money = items->money;
    t.fame = items->fame;
    t.storageMoney = items->storageMoney;
    uint32_t account = 0;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (accountOf_) account = accountOf_(charNo);
    }
    if (account != 0)
        if (std::optional<CharacterItems> shared = items_.Get(kAccountKey | account)) {
            t.items += shared->items.size();
            t.storageMoney += shared->storageMoney;
        }
    return t;
}

size_t ItemDBPlay::Applied() const {
    std::lock_guard<std::mutex> lock(lock_);
    return applied_;
}
size_t ItemDBPlay::Refused() const {
    std::lock_guard<std::mutex> lock(lock_);
    return refused_;
}

void ItemDBPlay::TeachPair(uint16_t command, PairRule rule) {
    std::lock_guard<std::mutex> lock(lock_);
    pairRules_[command] = std::move(rule);
}

// Read by pair and group handling only, and used up by the next such request. If CloseOn is armed
// for the same command, that goes first and this one stays armed.
void ItemDBPlay::CloseAfterAnswers(uint16_t command, int count) {
    std::lock_guard<std::mutex> lock(lock_);
    closeAfter_ = std::make_pair(command, count);
}

// Handle calls this with lock_ already held, so it must not lock again. That lock also keeps the
// reference to the rule valid.
ItemDBPlay::Outcome ItemDBPlay::HandlePair(int connection, const Frame& request, const PairRule& r) {
    Outcome out;
    out.handled = true;
    bool close = false, applyFirst = false;
    int sendBeforeClose = 0;
    if (closeOn_ && closeOn_->first == request.command) {
        close = true;
        applyFirst = closeOn_->second;
        closeOn_.reset();
    } else if (closeAfter_ && closeAfter_->first == request.command) {
        close = applyFirst = true;
        sendBeforeClose = closeAfter_->second;
        closeAfter_.reset();
    }
    if (close && !applyFirst) {
        out.close = true;
        return out;
    }
    uint16_t code = refuseCode_;
    uint32_t first = 0, second = 0;
    // The same character twice would be loaded as two separate copies, and the second Put would
    // wipe out the changes of the first.
    if (code == 0 && (!r.characters(request, &first, &second) || first == second)) code = 1;
    bool ok = false;
    if (code == 0) {
        auto load = [&](uint32_t charNo) {
            std::optional<CharacterItems> items = items_.Get(charNo);
            return items ? *items : seed_ ? seed_(charNo) : CharacterItems{};
        };
        CharacterItems a = load(first), b = load(second);
        ok = r.apply(request, a, b, &code);
        if (ok) {
            items_.Put(first, a);
            items_.Put(second, b);
        }
    }
    ok ? ++applied_ : ++refused_;
    // The code passed is 1 even on success if nothing set it, so the answers lambda must go by ok.
    std::vector<Frame> answers = r.answers(request, ok, code ? code : 1);
    if (close) {
        // With a count of 2 and three answers, the first two go out with the close and the third
        // is dropped. They bypass any hold, and the stored change stays.
        for (int i = 0; i < sendBeforeClose && i < int(answers.size()); ++i) out.answers.push_back(answers[size_t(i)]);
        out.close = true;
        return out;
    }
    for (Frame& a : answers) {
        if (holding_)
            held_.push_back({Clock::now() + std::chrono::milliseconds(holdMs_ < 0 ? 0 : holdMs_), holdMs_ < 0,
                             connection, a});
        else
            out.answers.push_back(a);
    }
    return out;
}

void ItemDBPlay::TeachGroup(uint16_t command, GroupRule rule) {
    std::lock_guard<std::mutex> lock(lock_);
    groupRules_[command] = std::move(rule);
}

// Takes the same course as HandlePair, also under Handle's lock, for a list of characters of any
// length. The list must not name a character twice, since each position gets its own copy and the
// last one stored would win.
ItemDBPlay::Outcome ItemDBPlay::HandleGroup(int connection, const Frame& request, const GroupRule& r) {
    Outcome out;
    out.handled = true;
    bool close = false, applyFirst = false;
    int sendBeforeClose = 0;
    if (closeOn_ && closeOn_->first == request.command) {
        close = true;
        applyFirst = closeOn_->second;
        closeOn_.reset();
    } else if (closeAfter_ && closeAfter_->first == request.command) {
        close = applyFirst = true;
        sendBeforeClose = closeAfter_->second;
        closeAfter_.reset();
    }
    if (close && !applyFirst) {
        out.close = true;
        return out;
    }
    uint16_t code = refuseCode_;
    std::vector<uint32_t> who;
    if (code == 0 && !r.characters(request, &who)) code = 1;
    bool ok = false;
    if (code == 0) {
        std::vector<CharacterItems> items;
        for (uint32_t charNo : who) {
            std::optional<CharacterItems> stored = items_.Get(charNo);
            items.push_back(stored ? *stored : seed_ ? seed_(charNo) : CharacterItems{});
        }
        // items runs parallel to who, so apply must keep its order and length: entry i is stored
        // back under who[i].
        ok = r.apply(request, items, &code);
        if (ok)
            for (size_t i = 0; i < who.size(); ++i) items_.Put(who[i], items[i]);
    }
    ok ? ++applied_ : ++refused_;
    std::vector<Frame> answers = r.answers(request, ok, code ? code : 1);
    if (close) {
        for (int i = 0; i < sendBeforeClose && i < int(answers.size()); ++i) out.answers.push_back(answers[size_t(i)]);
        out.close = true;
        return out;
    }
    for (Frame& a : answers) {
        if (holding_)
            held_.push_back({Clock::now() + std::chrono::milliseconds(holdMs_ < 0 ? 0 : holdMs_), holdMs_ < 0,
                             connection, a});
        else
            out.answers.push_back(a);
    }
    return out;
}

void TeachBaseItemRequests(ItemDBPlay& play) {
    // 4/153 {handle, charNo, box 2, charNo, 1, first, last}: the reward page.
    ItemDBPlay::Rule reward;
    reward.character = [](const Frame& f, uint32_t* charNo) {
        // The fields add up to 2 + 4 + 1 + 4 + 1 + 2 + 2 = 16 bytes, which puts first at 12 and
        // last at 14.
        if (f.body.size() < 16) return false;
        *charNo = Field<uint32_t>(f.body, 2);
        return true;
    };
    reward.apply = [](const Frame&, CharacterItems&, uint16_t*) { return true; };
    reward.changes = false;
    auto rewardAnswer = [](const Frame& f, const CharacterItems* items, uint16_t result) {
        Frame a;
        a.command = Word(4, 154);
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
        Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
        a.body.append(5, '\0');
        Put<uint16_t>(a.body, result);
        a.body.append(2, '\0');
        std::string records;
        uint8_t count = 0;
        if (items != nullptr) {
            const uint16_t first = Field<uint16_t>(f.body, 12), last = Field<uint16_t>(f.body, 14);
            for (const StoredItem& i : items->Box(2)) {
                // Both slot bounds are inclusive, so 0 to 9 asks for ten slots. The count travels
                // in one byte, hence the stop at 255.
                if (i.slot < first || i.slot > last || count == 255) continue;
                const std::vector<uint8_t> r = i.ListRecord();
                // Records go in whole or not at all: with 7,990 bytes gathered, a record of 20
                // ends the page, and count covers just those already added.
                if (records.size() + r.size() > 8000) break;
                records.append(r.begin(), r.end());
                ++count;
            }
        }
        // The count follows the 15 bytes above, and a refusal, which passes no items, sends 0
        // here.
        a.body.push_back(char(count));
        a.body += records;
        return a;
    };
    reward.success = [rewardAnswer](const Frame& f, const CharacterItems& items) {
        return rewardAnswer(f, &items, 4608);
    };
    reward.failure = [rewardAnswer](const Frame& f, uint16_t code) { return rewardAnswer(f, nullptr, code); };
    play.Teach(Word(4, 153), reward);

    // 4/112 {charNo, fame}: no answer.
    ItemDBPlay::Rule fame;
    fame.character = [](const Frame& f, uint32_t* charNo) {
        if (f.body.size() < 8) return false;
        *charNo = Field<uint32_t>(f.body, 0);
        return true;
    };
    fame.apply = [](const Frame& f, CharacterItems& items, uint16_t*) {
        // The request carries the new total, not a difference, so a repeated frame changes nothing
        // more.
        items.fame = Field<uint32_t>(f.body, 4);
        return true;
    };
    play.Teach(Word(4, 112), fame);

    // 13/122 {handle, charNo, charNo, amount, 1 add / 0 take}.
    ItemDBPlay::Rule money;
    money.character = [](const Frame& f, uint32_t* charNo) {
        if (f.body.size() < 15) return false;
        *charNo = Field<uint32_t>(f.body, 2);
        return true;
    };
    money.apply = [](const Frame& f, CharacterItems& items, uint16_t* code) {
        // Widened to 64 bits to match the balance in the checks below.
        const uint64_t amount = Field<uint32_t>(f.body, 10);
        if (Field<uint8_t>(f.body, 14) == 1) {
            // Compares against the room left, because the sum itself could wrap round before it
            // was tested.
            if (items.money > ~uint64_t(0) - amount) return *code = 2, false;
            items.money += amount;
        } else {
            // Taking 500 from 300 is refused with code 3 and leaves 300; unsigned subtraction
            // would wrap to a huge balance. Any flag other than 1 takes this branch.
            if (items.money < amount) return *code = 3, false;
            items.money -= amount;
        }
        return true;
    };
    auto head = [](const Frame& f, uint32_t number) {
        Frame a;
        a.command = Word(13, number);
        Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
        Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
        return a;
    };
    money.success = [head](const Frame& f, const CharacterItems&) { return head(f, 123); };
    money.failure = [head](const Frame& f, uint16_t code) {
        Frame a = head(f, 124);
        Put<uint16_t>(a.body, code);
        return a;
    };
    play.Teach(Word(13, 122), money);
}

} // namespace peers
