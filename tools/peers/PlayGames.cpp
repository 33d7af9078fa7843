// The play mode's quests, NPC menus, mini houses, the house's dice table
// and the gamble house: the packets told in words, the commands turned into
// the client's packets. Every field is read after its length was checked.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "player/CharacterDataRecords.h"
#include "tools/peers/PlayView.h"
#include "tools/peers/PlayWords.h"

namespace peers {

namespace games {

namespace pw = playwords;

// The amount a count changed by, as "+N" or "-N", when the last was known.
std::string Change(const std::optional<uint64_t>& before, uint64_t now) {
    // An unknown or equal earlier amount adds nothing to the line. Otherwise the smaller is taken
    // from the larger, because the unsigned difference would wrap: 100 then 250 gives " (+150)",
    // 250 then 100 gives " (-150)".
    if (!before || *before == now) return "";
    return now > *before ? pw::Format(" (+%llu)", (unsigned long long)(now - *before))
                         : pw::Format(" (-%llu)", (unsigned long long)(*before - now));
}

// Statement codes of a quest dialog (17/1).
constexpr uint32_t kQuestError = 0, kQuestSay = 2, kQuestClear = 5, kQuestAccept = 6, kQuestCancel = 7,
                   kQuestProgress = 8, kQuestFailed = 9, kQuestDone = 10;
// Answer codes that mean done.
constexpr uint16_t kHouseDone = 4481, kHouseLoading = 4511, kDiceJoined = 7296, kDiceBetTaken = 7344,
                   kDiceModeChanged = 7328, kCoinsBought = 10248, kGambleSeat = 9728, kGambleJoined = 9744,
                   kGambleBetTaken = 9776, kGambleLeft = 10240;

} // namespace games

using namespace games;

std::vector<Frame> PlayView::TakeReplies() {
    std::vector<Frame> out;
    // Swapping with an empty vector leaves replies_ empty, so a queued reply is handed out once.
    out.swap(replies_);
    return out;
}

// A number is taken as a handle without looking it up in seen_. The range stops at 0xFFFE because
// 0xFFFF is the result for no house found. A name is compared without regard to case, against
// houses alone, and the first match in seen_ wins.
uint16_t PlayView::FindHouse(const std::string& word) const {
    long long v = 0;
    if (pw::Number(word, 0, 0xFFFE, &v)) return uint16_t(v);
    for (const auto& [handle, s] : seen_)
        if (s.kind == Kind::House && strcasecmp(s.name.c_str(), word.c_str()) == 0) return handle;
    return 0xFFFF;
}

// Returns true for a command that has a case here, even when its body is too short or there is
// nothing to tell, and false for the rest. The helpers below return true themselves, so a case can
// end with them in one statement. Besides adding lines, it keeps the state that ParseGames builds
// on: the open quest step, the menu, the current quest and the pending house move.
bool PlayView::ReadGames(const Frame& f, std::vector<std::string>& out) {
    const pw::Body b{f.body};
    auto shortPacket = [&] {
        // The body excludes the two-byte command word, so 2 is added to tell the packet's whole
        // size.
        out.push_back(pw::Format("short packet %u/%u (%zu bytes)", f.Department(), f.Number(), f.body.size() + 2));
        return true;
    };
    // A code answer: the line for done, or the refusal with its code.
    auto answer = [&](uint16_t done, const char* yes, const char* what) {
        // With 35/4, code 4481 gives "house built", while a code of 4490 would give "house build
        // refused (code 4490)".
        if (!b.Has(0, 2)) return shortPacket();
        out.push_back(b.U16(0) == done ? std::string(yes) : pw::Format("%s refused (code %u)", what, b.U16(0)));
        return true;
    };
    // A monster id with no entry, or an entry without a name, still gives a readable word, such as
    // "monster 12".
    auto mobName = [&](uint16_t id) {
        auto m = mobs_.find(id);
        return m != mobs_.end() && !m->second.name.empty() ? m->second.name : "monster " + std::to_string(id);
    };
    auto faces = [&](size_t at) { return pw::Format("%u %u %u", b.U8(at), b.U8(at + 1), b.U8(at + 2)); };

    switch (f.command) {
    case pw::Cmd(4, 56):  // the base record at login: the money
        // Sets the starting amount without a line, so the first 4/51 after login can already show
        // a change. A record too short for the field is passed over silently.
        if (b.Has(offsetof(layout::CharBaseRecord, money), 8)) money_ = b.U64(offsetof(layout::CharBaseRecord, money));
        return true;
    case pw::Cmd(4, 51): {  // the money now
        if (!b.Has(0, 8)) return shortPacket();
        out.push_back(pw::Format("money: %llu", (unsigned long long)b.U64(0)) + Change(money_, b.U64(0)));
        // Stored after the line is built; the other way round, Change would compare the amount
        // with itself and show nothing.
        money_ = b.U64(0);
        return true;
    }
    case pw::Cmd(6, 9):  // moved to {map, x, y}: what was in sight stays behind
        // The target, the waiting quest line and the open menu go together with the things in
        // sight, so a later answer is not sent to a dialog left behind.
        seen_.clear();
        target_ = 0xFFFF;
        questStep_ = 0;
        menuOpen_ = false;
        if (b.Has(0, 10)) {
            // Start and goal are set to the same point and the speed to zero, so the player counts
            // as standing there, with no arrival left to tell.
            fromX_ = toX_ = int32_t(b.U32(2)), fromY_ = toY_ = int32_t(b.U32(6));
            speed_ = 0;
            arrivalTold_ = true;
        }
        // A house asked for is entered once there.
        if (houseMove_) replies_.push_back(Frame{pw::Cmd(35, 10), {}});
        // Cleared on each move, so one build or visit request queues at most one 35/10.
        houseMove_ = false;
        return true;

    // The quest dialog: {quest, statement {code, without-NPC, arguments}}.
    case pw::Cmd(17, 1): {
        if (!b.Has(0, 103)) return shortPacket();
        const uint16_t quest = b.U16(0);
        const uint32_t code = b.U32(2);
        // Remembered for each statement code, including those without a line below, because the
        // answer and reward commands name the quest from here.
        quest_ = quest;
        switch (code) {
        case kQuestSay: {
            // The speaker: the NPC (by its monster id) or the player.
            const std::string who = b.U32(11) == 0 ? mobName(b.U16(15)) : selfName_;
            // The code is kept to be sent back as the step byte of 17/2; a value other than zero
            // also tells ParseGames that a quest line awaits an answer.
            questStep_ = code;
            out.push_back(pw::Format("%s says line %u of quest %u (answer [N] to go on)", who.c_str(), b.U32(7), quest));
            break;
        }
        case kQuestAccept: out.push_back(pw::Format("quest %u taken", quest)); break;
        case kQuestDone: out.push_back(pw::Format("quest %u done: its reward is yours", quest)); break;
        case kQuestProgress: out.push_back(pw::Format("quest %u: progress %u", quest, b.U8(9))); break;
        case kQuestFailed: out.push_back(pw::Format("quest %u failed", quest)); break;
        case kQuestClear: case kQuestCancel: out.push_back(pw::Format("quest %u given up", quest)); break;
        case kQuestError:
            // A refusal ends the wait, so the next answer goes to an open menu if there is one.
            questStep_ = 0;
            out.push_back(pw::Format("quest %u: refused (code %u)", quest, b.U16(15)));
            break;
        default: break;
        }
        return true;
    }
    case pw::Cmd(17, 13): {  // kills counted: n {monster, quest}
        // The count byte is checked before it is used to size the rest. Entries take 4 bytes,
        // monster first and quest two bytes later: 3 kills need 1 + 12 = 13 bytes.
        if (!b.Has(0, 1) || !b.Has(1, size_t(b.U8(0)) * 4)) return shortPacket();
        for (size_t i = 0; i < b.U8(0); ++i)
            out.push_back(pw::Format("quest %u: %s killed", b.U16(3 + 4 * i), mobName(b.U16(1 + 4 * i)).c_str()));
        return true;
    }
    case pw::Cmd(17, 18):
        if (!b.Has(0, 2)) return shortPacket();
        quest_ = b.U16(0);
        out.push_back(pw::Format("quest %u: choose a reward first (reward N), then talk again", quest_));
        return true;

    // An NPC's menu: {title, reply kind, NPC, x, y, range, count, {index, text}}.
    case pw::Cmd(15, 1): {
        // The fixed part ends with the count at 141. Each choice adds an index byte and 32 bytes
        // of text, so two choices need 142 + 66 = 208 bytes.
        if (!b.Has(0, 142) || !b.Has(142, size_t(b.U8(141)) * 33)) return shortPacket();
        out.push_back(pw::Format("%s asks: %s", NameOf(b.U16(129)).c_str(), b.Text(0, 128).c_str()));
        // The number shown is the index from the packet, not the place in the list, since that is
        // the value the answer command sends back.
        for (size_t i = 0; i < b.U8(141); ++i)
            out.push_back(pw::Format("  %u: %s", b.U8(142 + 33 * i), b.Text(143 + 33 * i, 32).c_str()));
        out.push_back("(answer N to choose)");
        // A waiting quest line is not cleared here, and ParseGames serves it before the menu.
        menuOpen_ = true;
        return true;
    }
    case pw::Cmd(8, 28):  // the NPC's own menu: its monster id
        if (!b.Has(0, 2)) return shortPacket();
        out.push_back(pw::Format("%s opens its menu", mobName(b.U16(0)).c_str()));
        return true;

    // Mini houses.
    case pw::Cmd(8, 71):
        if (!b.Has(0, 2)) return shortPacket();
        out.push_back(pw::Format("building a house: %u ms", b.U16(0)));
        return true;
    case pw::Cmd(8, 72): out.push_back("building stopped"); houseMove_ = false; return true;
    case pw::Cmd(35, 4):
        // Cleared for success and refusal alike, so a 6/9 that comes after this answer no longer
        // queues 35/10 for the build.
        houseMove_ = false;
        return answer(kHouseDone, "house built", "house build");
    case pw::Cmd(35, 5): {  // built: {owner, house, look, name, x, y, facing, title, 0}
        if (!b.Has(0, 66)) return shortPacket();
        Seen s;
        s.kind = Kind::House;
        s.name = b.Text(16, 20);
        s.x = int32_t(b.U32(36)), s.y = int32_t(b.U32(40));
        // Filed under the house's handle with the owner's name, which lets FindHouse find it by
        // that name; an earlier entry with the same handle is replaced.
        seen_[b.U16(2)] = s;
        out.push_back(pw::Format("%s builds a house (handle %u): \"%s\"", s.name.c_str(), b.U16(2),
                                 b.Text(45, 20).c_str()));
        return true;
    }
    case pw::Cmd(35, 11):
        if (!b.Has(0, 2)) return shortPacket();
        out.push_back(b.U16(0) == kHouseDone ? "you are in the house" : pw::Format("house entry refused (code %u)", b.U16(0)));
        return true;
    case pw::Cmd(35, 17):
        if (!b.Has(0, 2)) return shortPacket();
        // Success leaves houseMove_ set, so the 6/9 that follows queues the entry request. Any
        // other code falls through and cancels it.
        if (b.U16(0) == kHouseDone) return true;  // the move follows
        houseMove_ = false;
        out.push_back(b.U16(0) == kHouseLoading ? "the house is still being set up: visit again"
                                                 : pw::Format("visit refused (code %u)", b.U16(0)));
        return true;
    case pw::Cmd(35, 12):  // someone came in: {level, handle}
        if (!b.Has(0, 3)) return shortPacket();
        if (b.U16(1) != self_) out.push_back(pw::Format("%s comes into the house", NameOf(b.U16(1)).c_str()));
        return true;
    case pw::Cmd(35, 25):
        if (!b.Has(0, 2)) return shortPacket();
        out.push_back(b.U16(0) == kHouseDone ? "you leave the house"
                                             : pw::Format("leaving the house: code %u", b.U16(0)));
        return true;

    // The house's dice table.
    case pw::Cmd(43, 2): return answer(kDiceJoined, "you sit at the dice table", "dice seat");
    case pw::Cmd(43, 3):
        if (!b.Has(0, 2)) return shortPacket();
        if (b.U16(0) != self_) out.push_back(pw::Format("%s sits at the dice table", NameOf(b.U16(0)).c_str()));
        return true;
    case pw::Cmd(43, 27): return answer(kDiceBetTaken, "bet taken", "bet");
    case pw::Cmd(43, 20):
        if (!b.Has(0, 6)) return shortPacket();
        // Success was ruled out by the condition, so answer takes its refusal path and the empty
        // text is not shown.
        if (b.U16(0) != kDiceModeChanged) return answer(kDiceModeChanged, "", "pause");
        out.push_back(b.U32(2) ? "the dice table waits" : "the dice table rolls again");
        return true;
    case pw::Cmd(43, 21): out.push_back("the owner paused or resumed the dice table"); return true;
    case pw::Cmd(43, 38):
        if (!b.Has(0, 5)) return shortPacket();
        // The faces are the three bytes at 2, 3 and 4, hence the check for five bytes.
        out.push_back("dice: " + faces(2));
        return true;
    case pw::Cmd(43, 43): out.push_back("the dice game is over"); return true;

    // The gamble house.
    case pw::Cmd(4, 222): case pw::Cmd(47, 4): {
        if (!b.Has(0, 8)) return shortPacket();
        out.push_back(pw::Format("coins: %llu", (unsigned long long)b.U64(0)) + Change(coins_, b.U64(0)));
        coins_ = b.U64(0);
        return true;
    }
    case pw::Cmd(47, 16): return answer(kCoinsBought, "coins bought", "coin purchase");
    case pw::Cmd(47, 24): {  // where to sit: {code, table, kind, seat}
        if (!b.Has(0, 9)) return shortPacket();
        if (b.U16(0) != kGambleSeat) return answer(kGambleSeat, "", "seat");
        // Queues the request for the seat offered: the table in two bytes, the seat, then 1; the
        // kind is left out. The braces matter, since parentheses would make the two values a
        // length and a fill character.
        replies_.push_back(Frame{pw::Cmd(47, 100), pw::Le(b.U16(2), 2) + std::string{char(b.U8(8)), char(1)}});
        return true;
    }
    case pw::Cmd(47, 101): return answer(kGambleJoined, "you sit at the dice table", "dice seat");
    case pw::Cmd(47, 114): return answer(kGambleBetTaken, "bet taken", "bet");
    case pw::Cmd(47, 119): out.push_back("the dice roll"); return true;
    case pw::Cmd(47, 123):
        if (!b.Has(0, 5)) return shortPacket();
        out.push_back("dice: " + faces(2));
        return true;
    case pw::Cmd(47, 128): out.push_back("the dice game is over"); return true;
    case pw::Cmd(47, 3): return answer(kGambleLeft, "you leave the gamble house", "leaving");
    default: return false;
    }
}

// Returns true when the words were recognised, whether they led to a packet or to a refusal with
// its reason in c.error. False means no form here matched, and c is then unchanged. The list must
// hold at least the verb, as w[0] is read unchecked.
bool PlayView::ParseGames(const std::vector<std::string>& w, Command& c) {
    auto send = [&](uint16_t command, std::string body = {}) {
        c.step = Step::Send;
        c.packets.push_back(Frame{command, std::move(body)});
        return true;
    };
    auto refuse = [&](const std::string& why) {
        c.step = Step::Nothing;
        c.packets.clear();
        c.error = why;
        return true;
    };
    const std::string& verb = w[0];
    const std::string sub = w.size() > 1 ? w[1] : "";
    long long n = 0, m = 0;
    if (verb == "talk" && w.size() == 2) {
        const uint16_t h = Resolve(w[1]);
        if (h == 0xFFFF) return refuse("nothing called " + w[1] + " in sight");
        return send(pw::Cmd(8, 10), pw::Le(h, 2));
    }
    if (verb == "answer" && w.size() <= 2) {
        if (w.size() == 2 && !pw::Number(w[1], 0, 0x7FFFFFFF, &n)) return false;
        // A quest line takes the answer before a menu does. Without a number n stays 0 and that is
        // sent. For quest 300 at step 2, "answer 1" makes 2 + 1 + 4 = 7 bytes: 300, 2, 1. The step
        // is cleared first, so a second answer does not repeat it.
        if (questStep_ != 0) {
            const uint32_t step = questStep_;
            questStep_ = 0;
            return send(pw::Cmd(17, 2), pw::Le(quest_, 2) + char(step) + pw::Le(uint64_t(n), 4));
        }
        if (menuOpen_) {
            // The choice travels as one byte. This refusal leaves menuOpen_ set, so the player can
            // answer again with a smaller number.
            if (n > 255) return refuse("a menu has at most 255 choices");
            menuOpen_ = false;
            return send(pw::Cmd(15, 2), std::string(1, char(n)));
        }
        return refuse("nothing asks you anything");
    }
    if (verb == "reward" && w.size() == 2 && pw::Number(w[1], 0, 0x7FFFFFFF, &n)) {
        // 0xFFFF stands for no quest heard of; 17/1 and 17/18 put a real number there.
        if (quest_ == 0xFFFF) return refuse("no quest dialog yet: talk to its NPC first");
        return send(pw::Cmd(17, 17), pw::Le(quest_, 2) + pw::Le(uint64_t(n), 4));
    }
    if (verb == "house") {
        if (sub == "build" && (w.size() == 3 || w.size() == 4)) {
            // Eight characters in a field of nine, and below twenty in one of twenty-one, keep a
            // zero byte at the end of each. The limits also keep the memcpy calls inside their
            // buffers.
            if (w[2].size() > 8) return refuse("a password of at most 8 characters");
            const std::string title = w.size() == 4 ? w[3] : selfName_;
            if (title.size() > 20) return refuse("a title of at most 20 characters");
            // {visitors, password[9], title[21], item information open, notice[100]}
            std::string body(1, char(5));
            std::string password(9, '\0'), named(21, '\0');
            std::memcpy(password.data(), w[2].data(), w[2].size());
            std::memcpy(named.data(), title.data(), title.size());
            // The body comes to 1 + 9 + 21 + 1 + 100 = 132 bytes, with the notice left blank.
            body += password + named + std::string(1, '\1') + std::string(100, '\0');
            houseMove_ = true;
            return send(pw::Cmd(35, 3), body);
        }
        if (sub == "visit" && w.size() == 4) {
            const uint16_t h = FindHouse(w[2]);
            if (h == 0xFFFF) return refuse("no house of " + w[2] + " in sight");
            if (w[3].size() > 8) return refuse("a password of at most 8 characters");
            houseMove_ = true;
            // Unlike in the build request, the password is appended at its own length without
            // padding: five characters make a body of 7 bytes.
            return send(pw::Cmd(35, 16), pw::Le(h, 2) + w[3]);
        }
        if (sub == "leave" && w.size() == 2) return send(pw::Cmd(35, 24));
        return false;
    }
    // Worked out once for both dice and gamble, which share the form "bet N AMOUNT". The first
    // number is 0 to 51; the amount is at least 1 and at most what four bytes hold.
    const bool bet = sub == "bet" && w.size() == 4 && pw::Number(w[2], 0, 51, &n) && pw::Number(w[3], 1, 0xFFFFFFFF, &m);
    if (verb == "dice") {
        if (sub == "sit" && w.size() == 2) return send(pw::Cmd(43, 1));
        // The tag is raised before use and shared with the gamble house's bets, so consecutive
        // bets at either table carry different tags. The body is 4 + 4 + 2 = 10 bytes.
        if (bet) return send(pw::Cmd(43, 26), pw::Le(uint64_t(n), 4) + pw::Le(uint64_t(m), 4) + pw::Le(++betTag_, 2));
        if (sub == "pause" && w.size() == 2) return send(pw::Cmd(43, 19));
        if (sub == "leave" && w.size() == 2) return send(pw::Cmd(43, 5));
        return false;
    }
    // A coins command of another form, or with an amount below 1, matches nothing further down and
    // ends at the final false.
    if (verb == "coins" && sub == "buy" && w.size() == 3 && pw::Number(w[2], 1, 0x7FFFFFFFFFFFFFFF, &n))
        return send(pw::Cmd(47, 15), pw::Le(uint64_t(n), 8));
    if (verb == "gamble") {
        if (sub == "sit" && w.size() == 3) {
            const uint16_t h = Resolve(w[2]);
            if (h == 0xFFFF) return refuse("nothing called " + w[2] + " in sight");
            return send(pw::Cmd(47, 23), pw::Le(h, 2));
        }
        if (bet)
            return send(pw::Cmd(47, 113), pw::Le(uint64_t(n), 4) + pw::Le(uint64_t(m), 4) + pw::Le(++betTag_, 2));
        if (sub == "leave" && w.size() == 2) return send(pw::Cmd(47, 2));
        return false;
    }
    return false;
}

} // namespace peers
