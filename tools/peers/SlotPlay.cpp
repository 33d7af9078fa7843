/*
 * Settles slot-machine spins against gamble coins and answers ranking requests from pools and
 * rankings kept in memory. The rule given to the item play does its work in apply, which checks
 * the coins, writes the new balance and records the spin, while success and failure just build the
 * answer. One mutex guards the tables and the two coin callbacks.
 */
#include "tools/peers/SlotPlay.h"

#include "tools/peers/PlayBytes.h"

namespace peers {

using namespace play;

namespace {

// 47/211's body: handle 0, character 2, lock index 6, the screen's symbols
// 12, jackpot 22, pool 23, bet coin 27, units 29, share 30, payout 32.
constexpr size_t kSpinBody = 36;

Frame SpinAnswer(const Frame& f, uint16_t code) {
    Frame a;
    a.command = Word(47, 212);
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
    Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
    Put<uint16_t>(a.body, Field<uint16_t>(f.body, 6));
    Put<uint16_t>(a.body, code);
    return a;
}

} // namespace

void SlotPlay::Teach(ItemDBPlay& play) {
    {
        // The inner scope frees lock_ before the item play is called.
        std::lock_guard<std::mutex> guard(lock_);
        coins_.clear();
        spins_.clear();
    }
    ItemDBPlay::Rule r;
    // The full body length is asked for because apply reads fixed offsets up to byte 35 without a
    // check of its own.
    r.character = [](const Frame& f, uint32_t* charNo) { return CharAt2(f, charNo, kSpinBody); };
    r.apply = [this](const Frame& f, CharacterItems&, uint16_t* code) {
        Spin s;
        s.charNo = Field<uint32_t>(f.body, 2);
        s.jackpot = f.body[22] != 0;
        s.pool = Field<uint32_t>(f.body, 23);
        s.stake = uint16_t(Field<uint16_t>(f.body, 27) * uint8_t(f.body[29]));
        s.payout = Field<uint32_t>(f.body, 32);
        const uint64_t coins = CoinsOf(s.charNo);
        // The payout counts towards the stake: 30 coins with a payout of 20 cover a stake of 50
        // and leave 0. Testing before the subtraction keeps the unsigned balance from wrapping.
        if (coins + s.payout < s.stake) {
            *code = kFewCoins;
            return false;
        }
        SetCoins(s.charNo, coins + s.payout - s.stake);
        // Locked this late because CoinsOf and SetCoins take the same non-recursive mutex; holding
        // it across them would deadlock.
        std::lock_guard<std::mutex> guard(lock_);
        spins_.push_back(s);
        return true;
    };
    r.success = [](const Frame& f, const CharacterItems&) { return SpinAnswer(f, kSpinKept); };
    r.failure = [](const Frame& f, uint16_t code) { return SpinAnswer(f, code); };
    play.Teach(Word(47, 211), r);
}

std::vector<Frame> SlotPlay::FromGameDB(const Frame& f) {
    std::vector<Frame> out;
    if (f.command != Word(47, 213) || f.body.empty()) return out;
    const size_t n = uint8_t(f.body[0]);
    std::lock_guard<std::mutex> guard(lock_);
    // Entries are three bytes after the count, and a partly present one ends the loop: a count of
    // 3 in a seven-byte body gives two answers.
    for (size_t i = 0; i < n && 1 + 3 * (i + 1) <= f.body.size(); ++i) {
        const uint8_t machine = uint8_t(f.body[1 + 3 * i]);
        // The lookup creates a machine not yet known, so it is answered with pool 0 and no
        // ranking.
        const Machine& m = machines_[machine];
        Frame a;
        a.command = Word(47, 214);
        Put<uint8_t>(a.body, machine);
        Put<uint16_t>(a.body, kRankingOk);
        Put<uint32_t>(a.body, m.pool);
        Put<uint8_t>(a.body, uint8_t(m.ranking.size()));
        for (const auto& [name, amount] : m.ranking) {
            // The name field is 20 bytes, zero-filled; a longer name is cut and a 20-byte one has
            // no terminator.
            std::string field(20, '\0');
            field.replace(0, std::min<size_t>(name.size(), 20), name.substr(0, 20));
            a.body += field;
            Put<uint32_t>(a.body, amount);
        }
        out.push_back(std::move(a));
    }
    return out;
}

void SlotPlay::ClearMachines() {
    std::lock_guard<std::mutex> guard(lock_);
    machines_.clear();
}

void SlotPlay::SetPool(uint8_t machine, uint32_t pool) {
    std::lock_guard<std::mutex> guard(lock_);
    machines_[machine].pool = pool;
}

void SlotPlay::AddRanking(uint8_t machine, const std::string& name, uint32_t amount) {
    std::lock_guard<std::mutex> guard(lock_);
    machines_[machine].ranking.emplace_back(name, amount);
}

void SlotPlay::UseCoins(CoinsOfFn get, SetCoinsFn set) {
    std::lock_guard<std::mutex> guard(lock_);
    getCoins_ = std::move(get);
    setCoins_ = std::move(set);
}

void SlotPlay::SetCoins(uint32_t charNo, uint64_t coins) {
    // The callback is copied under the lock and run after it is released, so it may call back into
    // this class.
    SetCoinsFn set;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!setCoins_) {
            coins_[charNo] = coins;
            return;
        }
        set = setCoins_;
    }
    set(charNo, coins);
}

uint64_t SlotPlay::CoinsOf(uint32_t charNo) const {
    CoinsOfFn get;
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!getCoins_) {
            auto it = coins_.find(charNo);
            return it == coins_.end() ? 0 : it->second;
        }
        get = getCoins_;
    }
    return get(charNo);
}

std::vector<SlotPlay::Spin> SlotPlay::Spins() const {
    std::lock_guard<std::mutex> guard(lock_);
    return spins_;
}

SlotPlay& TheSlotPlay() {
    static SlotPlay play;
    return play;
}

} // namespace peers
