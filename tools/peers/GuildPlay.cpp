/*
 * Stands in for the guild side of the world manager and the game database, turning a request frame
 * into zero or more answers. FromWorldManager serves lists, grades and wars; FromGameDB serves
 * guild storage, token purchases and academy money. Tokens and academy money are in maps under
 * lock_, while storage money and items sit in the shared item store under kGuildKey | guildNo.
 * AddGuild has to come first for a guild to have balances. StorageOf, AcademyMoneyOf and
 * ListAnswer lock for themselves, so they must be called without lock_ held.
 */
#include "tools/peers/GuildPlay.h"

#include <cstring>
#include <string>

#include "tools/peers/CharacterStore.h"
#include "tools/peers/ItemStore.h"
#include "tools/peers/StoragePlay.h"

namespace peers {

namespace {

template <class T>
void GuildPut(std::string& s, T v) {
    // Appends the value's raw bytes, so the argument's type sets the field's width; that is why
    // literals are cast to uint16_t at the calls.
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
T GuildGet(const std::string& s, size_t at) {
    T v{};
    // A field that would run past the end reads as 0 and not as a partial value.
    if (at + sizeof v <= s.size()) std::memcpy(&v, s.data() + at, sizeof v);
    return v;
}
Frame GuildFrame(uint16_t department, uint16_t command, std::string body) {
    Frame f;
    // The department sits above 10 command bits: 29 and 71 give 29 * 1024 + 71 = 29767. A command
    // of 1024 or more would spill into the department.
    f.command = uint16_t(department << 10 | command);
    f.body = std::move(body);
    return f;
}
constexpr uint64_t kSampleGuildMoney = 5000, kSampleGuildTokens = 300;
constexpr uint16_t kGradeValid = 3137;
constexpr uint8_t kGuildStorageBox = 4;

} // namespace

void GuildPlay::AddGuild(uint32_t guildNo, const Storage& storage) {
    std::lock_guard<std::mutex> hold(lock_);
    tokens_[guildNo] = storage.tokens;
    // The academy starts with the same sum as the storage, but the two balances move separately
    // afterwards.
    academyMoney_[guildNo] = storage.money;
    // An existing entry is read first, so adding a guild again resets its money and tokens but
    // keeps its stored items.
    CharacterItems entry = items_.Get(kGuildKey | guildNo).value_or(CharacterItems{});
    entry.storageMoney = storage.money;
    items_.Put(kGuildKey | guildNo, entry);
}

void GuildPlay::AddWar(uint32_t a, uint32_t b) {
    std::lock_guard<std::mutex> hold(lock_);
    wars_.emplace_back(a, b);
}

GuildPlay::Storage GuildPlay::StorageOf(uint32_t guildNo) {
    std::lock_guard<std::mutex> hold(lock_);
    Storage s;
    s.money = items_.Get(kGuildKey | guildNo).value_or(CharacterItems{}).storageMoney;
    auto at = tokens_.find(guildNo);
    // find instead of [] keeps a question about an unknown guild from adding it to tokens_, which
    // ListAnswer would then list.
    s.tokens = at != tokens_.end() ? at->second : 0;
    return s;
}

uint64_t GuildPlay::AcademyMoneyOf(uint32_t guildNo) {
    std::lock_guard<std::mutex> hold(lock_);
    auto at = academyMoney_.find(guildNo);
    return at != academyMoney_.end() ? at->second : 0;
}

// A code other than 0 is answered to academy deposits and withdrawals in place of their own; 0
// brings the normal result back.
void GuildPlay::SetAcademyMoneyCode(uint16_t code) {
    std::lock_guard<std::mutex> hold(lock_);
    academyCode_ = code;
}

Frame GuildPlay::ListAnswer() {
    std::lock_guard<std::mutex> hold(lock_);
    std::string body(1, char(3));  // the first and the last answer of the list
    GuildPut(body, uint16_t(tokens_.size()));
    for (const auto& [number, tokens] : tokens_) {
        // A record is 49 bytes with the guild number first and zeros behind it, so two guilds make
        // 1 + 2 + 2 * 49 = 101 bytes.
        std::string record(49, '\0');
        std::memcpy(record.data(), &number, 4);
        body += record;
    }
    return GuildFrame(29, 71, body);
}

std::vector<Frame> GuildPlay::FromWorldManager(const Frame& f) {
    std::vector<Frame> out;
    if (f.command == uint16_t(29 << 10 | 70)) {
        // Called before any lock is taken in this function, since ListAnswer takes lock_ itself.
        out.push_back(ListAnswer());
    } else if (f.command == uint16_t(29 << 10 | 158) && f.body.size() >= 6) {
        std::string body;
        GuildPut(body, GuildGet<uint16_t>(f.body, 0));
        GuildPut(body, GuildGet<uint32_t>(f.body, 2));
        GuildPut(body, kGradeValid);
        body.push_back(char(0));
        out.push_back(GuildFrame(29, 159, body));
    } else if (f.command == uint16_t(38 << 10 | 112) && f.body.size() >= 6) {
        std::string body;
        // This answer starts with 0 where the 29/159 above echoes the request's first field.
        GuildPut(body, uint16_t(0));
        GuildPut(body, GuildGet<uint32_t>(f.body, 2));
        GuildPut(body, uint16_t(6016));
        body.push_back(char(0));
        out.push_back(GuildFrame(38, 113, body));
    } else if (f.command == uint16_t(29 << 10 | 192) && f.body.size() >= 12) {
        // Tokens spent on goods: the database took them; every zone hears the total.
        const uint32_t guildNo = GuildGet<uint32_t>(f.body, 0);
        std::lock_guard<std::mutex> hold(lock_);
        std::string body;
        GuildPut(body, guildNo);
        GuildPut(body, GuildGet<uint64_t>(f.body, 4));
        // This is the total after FromGameDB took the price; nothing is subtracted a second time
        // here.
        GuildPut(body, tokens_[guildNo]);
        out.push_back(GuildFrame(29, 193, body));
    } else if (f.command == uint16_t(29 << 10 | 149)) {
        std::lock_guard<std::mutex> hold(lock_);
        std::string body;
        GuildPut(body, uint16_t(wars_.size()));
        for (const auto& [a, b] : wars_) GuildPut(body, a), GuildPut(body, b);
        out.push_back(GuildFrame(29, 150, body));
    }
    return out;
}

std::vector<Frame> GuildPlay::FromGameDB(const Frame& f) {
    std::vector<Frame> out;
    if (f.command == uint16_t(13 << 10 | 144) && f.body.size() >= 54) {
        // A guild-token purchase into a free storage cell: the tokens taken,
        // or 13/146 523 when the guild has too few.
        const uint32_t guildNo = GuildGet<uint32_t>(f.body, 6), price = GuildGet<uint32_t>(f.body, 50);
        std::string body;
        GuildPut(body, GuildGet<uint16_t>(f.body, 0));
        GuildPut(body, GuildGet<uint32_t>(f.body, 2));
        std::lock_guard<std::mutex> hold(lock_);
        uint64_t& tokens = tokens_[guildNo];
        // With 300 tokens a price of 250 leaves 50, and a second one is refused. An unknown guild
        // counts as 0 tokens.
        if (tokens < price) {
            // The refusal puts the code before the field from 48; the success answer has that
            // field first, then guild and price.
            GuildPut(body, uint16_t(523));
            GuildPut(body, GuildGet<uint16_t>(f.body, 48));
            out.push_back(GuildFrame(13, 146, body));
            return out;
        }
        tokens -= price;
        GuildPut(body, GuildGet<uint16_t>(f.body, 48));
        GuildPut(body, guildNo);
        GuildPut(body, price);
        out.push_back(GuildFrame(13, 145, body));
        return out;
    }
    if (f.command == uint16_t(13 << 10 | 130) && f.body.size() >= 11) {
        // The academy storage: its money, no items.
        std::string body;
        GuildPut(body, GuildGet<uint16_t>(f.body, 0));
        GuildPut(body, GuildGet<uint32_t>(f.body, 2));
        // AcademyMoneyOf takes lock_ itself, so this branch doesn't.
        GuildPut(body, AcademyMoneyOf(GuildGet<uint32_t>(f.body, 6)));
        body.push_back(f.body[10]);
        body.push_back(char(0));
        out.push_back(GuildFrame(13, 132, body));
        return out;
    }
    if ((f.command == uint16_t(13 << 10 | 133) || f.command == uint16_t(13 << 10 | 135)) && f.body.size() >= 20) {
        const bool deposit = f.command == uint16_t(13 << 10 | 135);
        const uint32_t guildNo = GuildGet<uint32_t>(f.body, 8);
        uint64_t amount = GuildGet<uint64_t>(f.body, 12);
        std::lock_guard<std::mutex> hold(lock_);
        const uint16_t done = deposit ? 6560 : 6112;
        const uint16_t code = academyCode_ != 0 ? academyCode_ : done;
        uint64_t& money = academyMoney_[guildNo];
        // A code that differs from the normal one leaves the money alone, and the answer repeats
        // the amount asked for.
        if (code == done) {
            // A withdrawal is cut to what is there, and the answer carries the cut amount: 8000
            // asked of 5000 pays 5000 and leaves 0. Without it the unsigned balance would wrap.
            if (!deposit && amount > money) amount = money;
            money = deposit ? money + amount : money - amount;
        }
        std::string body;
        GuildPut(body, GuildGet<uint16_t>(f.body, 0));
        GuildPut(body, GuildGet<uint32_t>(f.body, 2));
        GuildPut(body, GuildGet<uint16_t>(f.body, 6));
        GuildPut(body, amount);
        GuildPut(body, code);
        out.push_back(GuildFrame(13, deposit ? 136 : 134, body));
        return out;
    }
    if (f.command != uint16_t(13 << 10 | 113) || f.body.size() < 10) return out;
    const uint32_t guildNo = GuildGet<uint32_t>(f.body, 6);
    // Money and tokens come from StorageOf, which has released lock_ on return; the items are read
    // from the same store entry next.
    const Storage s = StorageOf(guildNo);
    const CharacterItems entry = items_.Get(kGuildKey | guildNo).value_or(CharacterItems{});
    std::string body;
    GuildPut(body, GuildGet<uint16_t>(f.body, 0));
    GuildPut(body, GuildGet<uint32_t>(f.body, 2));
    GuildPut(body, s.money);
    GuildPut(body, s.tokens);
    const std::vector<StoredItem> items = entry.Box(kGuildStorageBox);
    body.push_back(char(items.size()));
    // Records follow the count byte directly, in the order Box returns them.
    for (const StoredItem& i : items) {
        const std::vector<uint8_t> record = i.ListRecord();
        body.append(record.begin(), record.end());
    }
    out.push_back(GuildFrame(13, 115, body));
    return out;
}

// Gives sample balances to the guilds and academies the characters belong to; 0 means none. A
// guild with several members is added once per member with the same sums, so run this before play,
// as it puts money and tokens back to 5000 and 300.
void GuildsOfStore(const CharacterStore& store, GuildPlay& guilds) {
    for (const StoredCharacter& c : store.Characters())
        for (uint32_t g : {c.guildNo, c.academyNo})
            if (g != 0) guilds.AddGuild(g, {kSampleGuildMoney, kSampleGuildTokens});
}

} // namespace peers
