/*
 * Keeps a small picture of what the character sees and translates in both directions. Read checks
 * a frame's length, updates the picture (own position, health, target, objects by handle) and
 * returns lines of text. Parse uses the same picture to find names and the starting point of a
 * move, and returns the frames to send. A move is followed locally from the moment it is sent,
 * Tick tells of its arrival, and a later position from the zone replaces it. Commands that neither
 * switch nor verb list knows go to ReadGames and ParseGames.
 */
#include "tools/peers/PlayView.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "foundation/DataReader.h"
#include "player/MapLoginPackets.h"
#include "world/BriefRecords.h"
#include "tools/peers/PlayWords.h"
#include "world/MobRowColumns.h"

namespace peers {

namespace pw = playwords;

namespace {

// Splits at runs of white space, so "  walk  10 20 " gives three words. The casts to uint8_t are
// needed because std::isspace is undefined for negative char values.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(uint8_t(line[i]))) ++i;
        size_t start = i;
        while (i < line.size() && !std::isspace(uint8_t(line[i]))) ++i;
        // Trailing blanks leave start at the end of the line; without this check they would add an
        // empty word, and Parse reads w[0][0].
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Sent back through Command::error by the help verb. A verb added to the parser needs its entry
// here too.
const char* const kHelp =
    "commands: walk X Y | walk NAME, run X Y | run NAME, target HANDLE|NAME, attack, stop,\n"
    "  skill ID [HANDLE|NAME], say TEXT, pick [HANDLE], use SLOT, wait MS, quit,\n"
    "  talk HANDLE|NAME (an NPC), answer [N] (its dialog or menu), reward N (a quest's choice),\n"
    "  house build PASSWORD [TITLE], house visit OWNER|HANDLE PASSWORD, house leave,\n"
    "  dice sit, dice bet KIND AMOUNT, dice pause, dice leave (the house's table),\n"
    "  coins buy N, gamble sit HANDLE|NAME, gamble bet KIND AMOUNT, gamble leave;\n"
    "  bet kinds: 0 even, 1 odd, 2 big, 3 small (more up to 51)";

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

} // namespace

// Fills the map from the first file called mobinfo.orv, in upper or lower case, anywhere below the
// folder. The map is touched only after the table has loaded and its row length was checked, so a
// failure leaves it as it was.
bool ReadMobNames(const std::string& dataFolder, MobNames* out, std::string* error) {
    namespace fs = std::filesystem;
    fs::path table;
    std::error_code ec;
    // With the error code, a missing folder or a failed step ends the walk instead of throwing;
    // table then stays empty and the call reports no readable file.
    for (auto it = fs::recursive_directory_iterator(dataFolder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file() && Lower(it->path().filename().string()) == "mobinfo.orv") {
            table = it->path();
            break;
        }
    CDataReader reader;
    if (table.empty() || !reader.dr_Load(table.c_str())) {
        if (error) *error = "no readable MobInfo.orv below " + dataFolder;
        return false;
    }
    namespace C = MobInfoColumn;
    // The level column must lie inside the row, or row[C::kLevel] below would read past its end.
    if (reader.dr_GetRecordLength() < orv::kRecordPrefix + C::kLevel + 1) {
        if (error) *error = "the monster table's rows are too short";
        return false;
    }
    for (uint32_t i = 0; i < reader.dr_GetRecordCount(); ++i) {
        const uint8_t* row = reader.dr_GetRecord(i);
        if (row == nullptr) continue;
        std::string shown(reinterpret_cast<const char*>(row + C::kDisplayName), C::kDisplayNameWidth);
        std::string index(reinterpret_cast<const char*>(row + C::kIndexName), C::kIndexNameWidth);
        // The names are fixed-width fields padded with zeros, so each is cut at its first zero
        // byte. A name that fills its field has none: find gives npos and the whole width is kept.
        // When the display name is empty the index name is shown, and a repeated id takes the
        // later row.
        shown = shown.substr(0, shown.find('\0'));
        index = index.substr(0, index.find('\0'));
        (*out)[BriefRecord::Get16(row, C::kID)] = MobName{shown.empty() ? index : shown, row[C::kLevel]};
    }
    return true;
}

// Ids count from 1: 1 is Fighter and 27 is Savior. 0 and anything above 27 come out as a number,
// such as "class 28".
std::string ClassName(uint8_t classId) {
    static const char* const kNames[] = {
        "Fighter",  "CleverFighter", "Warrior",    "Gladiator", "Knight",  "Cleric",   "HighCleric",
        "Paladin",  "HolyKnight",    "Guardian",   "Archer",    "HawkArcher", "Scout", "SharpShooter",
        "Ranger",   "Mage",          "WizMage",    "Enchanter", "Warlock", "Wizard",   "Joker",
        "Chaser",   "Cruel",         "Closer",     "Assassin",  "Sentinel", "Savior"};
    if (classId >= 1 && classId <= std::size(kNames)) return kNames[classId - 1];
    return "class " + std::to_string(classId);
}

// The own handle is tested first because Appear never stores it in seen_. A handle not seen, or
// seen without a name, is shown as "#123".
std::string PlayView::NameOf(uint16_t handle) const {
    if (handle == self_) return selfName_;
    auto it = seen_.find(handle);
    if (it != seen_.end() && !it->second.name.empty()) return it->second.name;
    return "#" + std::to_string(handle);
}

// Works out the place on the straight line from the start to the end of the move. From 0,0 to
// 300,400 at speed 100 the length is 500; after 2 seconds 200 are walked, which gives 120,160.
// Speed 0 means standing, and then the end point is the position.
void PlayView::Position(Clock::time_point now, int32_t* x, int32_t* y) const {
    *x = toX_, *y = toY_;
    if (speed_ == 0) return;
    const double dx = toX_ - fromX_, dy = toY_ - fromY_, length = std::sqrt(dx * dx + dy * dy);
    const double walked = std::chrono::duration<double>(now - moveStart_).count() * speed_;
    // Covers arrival and also a move of no length, which would otherwise divide by zero below.
    if (length <= 0 || walked >= length) return;
    *x = fromX_ + int32_t(dx * walked / length);
    *y = fromY_ + int32_t(dy * walked / length);
}

// Gives the time the arrival is due, or nothing when standing or already told. 500 units at speed
// 100 are 5000 ms, plus 1 because the cast rounds down; without it the arrival could be told
// early.
std::optional<PlayView::Clock::time_point> PlayView::NextTick() const {
    if (arrivalTold_ || speed_ == 0) return std::nullopt;
    const double length = std::hypot(double(toX_ - fromX_), double(toY_ - fromY_));
    return moveStart_ + std::chrono::milliseconds(int64_t(length * 1000 / speed_) + 1);
}

// Must be called regularly, as nothing else tells of an arrival. The flag limits it to one line a
// move; Moved clears it again.
std::vector<std::string> PlayView::Tick(Clock::time_point now) {
    std::optional<Clock::time_point> due = NextTick();
    if (!due || now < *due) return {};
    arrivalTold_ = true;
    return {pw::Format("you arrive at %d %d", toX_, toY_)};
}

// For the own character this starts a new move and forgets the old one; speed 0 puts it in place
// with the arrival counted as told, so no line follows. For others only the destination is kept,
// so their position runs ahead of them while they walk. Handles not in seen_ are ignored.
void PlayView::Moved(uint16_t handle, int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, uint16_t speed,
                     Clock::time_point now) {
    if (handle == self_) {
        fromX_ = fromX, fromY_ = fromY, toX_ = toX, toY_ = toY, speed_ = speed, moveStart_ = now;
        arrivalTold_ = speed == 0;
        return;
    }
    auto it = seen_.find(handle);
    if (it != seen_.end()) it->second.x = toX, it->second.y = toY;
}

// Stores an object and announces it the first time. A record for a handle already known replaces
// the old one whole, without a line.
void PlayView::Appear(std::vector<std::string>& out, uint16_t handle, Seen s) {
    if (handle == self_) return;
    std::string what;
    switch (s.kind) {
    case Kind::Player: what = pw::Format("%s level %u", ClassName(s.classId).c_str(), s.level); break;
    // Level 0 stands for a monster missing from the name table, so no level is printed.
    case Kind::Monster: what = s.level ? pw::Format("monster level %u", s.level) : std::string("monster"); break;
    case Kind::Item: what = "dropped item"; break;
    case Kind::House: what = "mini house"; break;
    case Kind::Other: what = "object"; break;
    }
    // Must be asked before the assignment, since operator[] creates the entry.
    const bool known = seen_.count(handle) != 0;
    seen_[handle] = s;
    if (known) return;
    if (s.kind == Kind::House)
        out.push_back(pw::Format("appears: house of %s (handle %u), at %d %d", s.name.c_str(), handle, s.x, s.y));
    else
        out.push_back(pw::Format("appears: %s (handle %u), %s, at %d %d", s.name.c_str(), handle, what.c_str(), s.x, s.y));
}

// Builds the line for one blow and records the target's health, on a miss too. A miss wins over a
// heal when both are set. A death is appended after a newline, which the end of Read splits into a
// line of its own.
std::string PlayView::Hit(uint16_t attacker, uint16_t target, uint32_t damage, uint32_t hp, bool missed, bool healed) {
    auto it = seen_.find(target);
    if (it != seen_.end()) it->second.hp = hp;
    if (target == self_) hp_ = hp;
    const std::string a = NameOf(attacker), t = NameOf(target);
    std::string line = missed   ? pw::Format("%s misses %s", a.c_str(), t.c_str())
                       : healed ? pw::Format("%s heals %s by %u, HP %u", a.c_str(), t.c_str(), damage, hp)
                                : pw::Format("%s hits %s for %u damage, HP %u", a.c_str(), t.c_str(), damage, hp);
    if (hp == 0 && !missed && !healed) line += pw::Format("\n%s dies", t.c_str());
    return line;
}

// Each case checks the body length before it reads fields; a body too short gives a "short packet"
// line and changes nothing. Those early returns skip the splitting at the end, which they don't
// need, as their line holds no newline.
std::vector<std::string> PlayView::Read(const Frame& f, Clock::time_point now) {
    namespace R = BriefRecord;
    std::vector<std::string> out;
    const pw::Body b{f.body};
    auto shortPacket = [&] {
        out.push_back(pw::Format("short packet %u/%u (%zu bytes)", f.Department(), f.Number(), f.body.size() + 2));
    };
    // This and the next three read one record at an offset in the body. They check no length
    // themselves: records has to do that before it calls them.
    auto character = [&](size_t at) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(f.body.data()) + at;
        Seen s;
        s.kind = Kind::Player;
        s.name = b.Text(at + R::Char::kName, R::Char::kNameWidth);
        s.classId = r[R::Char::kClass], s.level = r[R::Char::kLevel];
        s.x = int32_t(R::Get32(r, R::Char::kX)), s.y = int32_t(R::Get32(r, R::Char::kY));
        Appear(out, R::Get16(r, R::Char::kHandle), s);
    };
    auto monster = [&](size_t at) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(f.body.data()) + at;
        Seen s;
        s.kind = Kind::Monster;
        s.id = R::Get16(r, R::Mob::kMobID);
        auto m = mobs_.find(s.id);
        // The number stands in when the table has no row for the id or the row has no name.
        s.name = m != mobs_.end() && !m->second.name.empty() ? m->second.name : "monster " + std::to_string(s.id);
        s.level = m != mobs_.end() ? m->second.level : 0;
        s.x = int32_t(R::Get32(r, R::Mob::kX)), s.y = int32_t(R::Get32(r, R::Mob::kY));
        Appear(out, R::Get16(r, R::Mob::kHandle), s);
    };
    auto item = [&](size_t at) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(f.body.data()) + at;
        Seen s;
        s.kind = Kind::Item;
        s.id = R::Get16(r, R::Item::kItemID);
        s.name = "item " + std::to_string(s.id);
        s.x = int32_t(R::Get32(r, R::Item::kX)), s.y = int32_t(R::Get32(r, R::Item::kY));
        Appear(out, R::Get16(r, R::Item::kHandle), s);
    };
    auto house = [&](size_t at) {
        const uint8_t* r = reinterpret_cast<const uint8_t*>(f.body.data()) + at;
        Seen s;
        s.kind = Kind::House;
        // A house is kept under its owner's name. Resolve passes over houses, so that name still
        // leads to the owner's character.
        s.name = b.Text(at + 14, 20);  // the owner
        s.x = int32_t(R::Get32(r, R::MiniHouse::kX)), s.y = int32_t(R::Get32(r, R::MiniHouse::kY));
        Appear(out, R::Get16(r, R::MiniHouse::kHandle), s);
    };
    // A single record or a batch {count, records}.
    auto records = [&](bool batch, size_t size, auto each) {
        // A batch is checked as a whole: 3 records of 10 bytes need 1 + 30 bytes and start at 1,
        // 11 and 21. If it is short, none of them is shown; a count of 0 shows nothing.
        if (!batch) {
            if (!b.Has(0, size)) return shortPacket();
            return each(0);
        }
        if (!b.Has(0, 1)) return shortPacket();
        const size_t count = b.U8(0);
        if (!b.Has(1, count * size)) return shortPacket();
        for (size_t i = 0; i < count; ++i) each(1 + i * size);
    };

    switch (f.command) {
    case pw::Cmd(6, 2): {  // the login answer: handle, parameters, x, y
        using A = PROTO_NC_CHAR_MAPLOGIN_ACK;
        // The comma runs shortPacket first and then returns out with its line in it; the other
        // cases use the same form.
        if (!b.Has(0, sizeof(A))) return shortPacket(), out;
        self_ = b.U16(offsetof(A, zoneHandle));
        maxHP_ = b.U32(offsetof(A, parameters) + offsetof(CHAR_PARAMETER_DATA, maxHP));
        maxSP_ = b.U32(offsetof(A, parameters) + offsetof(CHAR_PARAMETER_DATA, maxSP));
        // Start and end are the same spot and the speed is 0, so Position answers with the login
        // place until a move begins.
        fromX_ = toX_ = b.I32(offsetof(A, x)), fromY_ = toY_ = b.I32(offsetof(A, y));
        speed_ = 0;
        out.push_back(pw::Format("in play as %s (handle %u) at %d %d, max HP %u, max SP %u", selfName_.c_str(), self_,
                             toX_, toY_, maxHP_, maxSP_));
        break;
    }
    case pw::Cmd(6, 4): out.push_back(pw::Format("login refused (code %u)", b.Has(0, 2) ? b.U16(0) : 0)); break;
    case pw::Cmd(7, 6): case pw::Cmd(7, 7): records(f.command == pw::Cmd(7, 7), R::Char::kSize, character); break;
    case pw::Cmd(7, 8): case pw::Cmd(7, 9): records(f.command == pw::Cmd(7, 9), R::Mob::kSize, monster); break;
    case pw::Cmd(7, 10): case pw::Cmd(7, 11): records(f.command == pw::Cmd(7, 11), R::Item::kSize, item); break;
    case pw::Cmd(7, 19): case pw::Cmd(7, 20): records(f.command == pw::Cmd(7, 20), R::MiniHouse::kSize, house); break;
    case pw::Cmd(7, 14): {
        if (!b.Has(0, 2)) return shortPacket(), out;
        auto it = seen_.find(b.U16(0));
        if (it == seen_.end()) break;
        out.push_back(pw::Format("leaves: %s (handle %u)", it->second.name.c_str(), it->first));
        // Forgets the target so that attack asks for a new one. This has to come before the erase,
        // which makes the iterator invalid.
        if (target_ == it->first) target_ = 0xFFFF;
        seen_.erase(it);
        break;
    }
    case pw::Cmd(8, 2): {  // chat: speaker, length, flags, two colours, text
        // The six leading bytes are checked first because the text length is at byte 2. A text of
        // 5 bytes then needs 11 in all.
        if (!b.Has(0, 6) || !b.Has(6, b.U8(2))) return shortPacket(), out;
        out.push_back(pw::Format("%s says: %s", NameOf(b.U16(0)).c_str(), b.b.substr(6, b.U8(2)).c_str()));
        break;
    }
    case pw::Cmd(8, 17): {  // a notice to this player: length, text
        if (!b.Has(0, 1) || !b.Has(1, b.U8(0))) return shortPacket(), out;
        out.push_back("notice: " + b.b.substr(1, b.U8(0)));
        break;
    }
    case pw::Cmd(8, 31): {  // shout: name, flags, length, text
        if (!b.Has(0, 22) || !b.Has(22, b.U8(21))) return shortPacket(), out;
        out.push_back(pw::Format("%s shouts: %s", b.Text(0, 20).c_str(), b.b.substr(22, b.U8(21)).c_str()));
        break;
    }
    case pw::Cmd(8, 4): case pw::Cmd(8, 6):  // walked or ran there at once
        if (!b.Has(0, 18)) return shortPacket(), out;
        // Only the destination at bytes 10 to 17 is used, as both ends with speed 0: the mover is
        // placed there without an arrival line.
        Moved(b.U16(0), b.I32(10), b.I32(14), b.I32(10), b.I32(14), 0, now);
        break;
    case pw::Cmd(8, 24): case pw::Cmd(8, 26):  // a move started: from, to, speed
        if (!b.Has(0, 20)) return shortPacket(), out;
        Moved(b.U16(0), b.I32(2), b.I32(6), b.I32(10), b.I32(14), b.U16(18), now);
        break;
    case pw::Cmd(8, 19):  // stopped here
        if (!b.Has(0, 10)) return shortPacket(), out;
        Moved(b.U16(0), b.I32(2), b.I32(6), b.I32(2), b.I32(6), 0, now);
        break;
    case pw::Cmd(8, 27): case pw::Cmd(8, 74):  // refused or corrected: the zone's position
        if (!b.Has(0, 8)) return shortPacket(), out;
        // The body carries no handle, so it is about the own character. It also cancels the move
        // that Parse had begun to follow.
        Moved(self_, b.I32(0), b.I32(4), b.I32(0), b.I32(4), 0, now);
        out.push_back(pw::Format("move refused: you stand at %d %d", b.I32(0), b.I32(4)));
        break;
    case pw::Cmd(8, 62):
        if (!b.Has(0, 4)) return shortPacket(), out;
        // Compared before the new values are stored, so a repeated report of the same speeds
        // prints nothing.
        if (walkSpeed_ != b.U16(0) || runSpeed_ != b.U16(2))
            out.push_back(pw::Format("speed: walk %u, run %u a second", b.U16(0), b.U16(2)));
        walkSpeed_ = b.U16(0), runSpeed_ = b.U16(2);
        break;
    case pw::Cmd(8, 9):  // mode changed
        if (!b.Has(0, 3)) return shortPacket(), out;
        // 2 is the same mode value that attack and skill send with 8/8. Any other value makes the
        // next of them send it again.
        if (b.U16(0) == self_) battleMode_ = b.U8(2) == 2;
        break;
    case pw::Cmd(9, 2): {  // target information
        if (!b.Has(0, 30)) return shortPacket(), out;
        if (b.U8(0) != 0 || b.U16(1) == 0xFFFF) break;
        auto it = seen_.find(b.U16(1));
        if (it != seen_.end()) it->second.hp = b.U32(3), it->second.level = b.U8(27);
        out.push_back(pw::Format("target: %s, HP %u/%u, SP %u/%u, level %u", NameOf(b.U16(1)).c_str(), b.U32(3),
                             b.U32(7), b.U32(11), b.U32(15), b.U8(27)));
        break;
    }
    case pw::Cmd(9, 14):
        if (!b.Has(0, 4)) return shortPacket(), out;
        hp_ = b.U32(0);
        out.push_back(pw::Format("HP %u/%u", hp_, maxHP_));
        break;
    case pw::Cmd(9, 15):
        if (!b.Has(0, 4)) return shortPacket(), out;
        sp_ = b.U32(0);
        out.push_back(pw::Format("SP %u/%u", sp_, maxSP_));
        break;
    case pw::Cmd(9, 61):
        if (!b.Has(0, 2)) return shortPacket(), out;
        // The line comes before the flag is cleared, so a second stop without a new attack is
        // silent.
        if (b.U16(0) == self_ && attacking_) out.push_back("attack stopped");
        if (b.U16(0) == self_) attacking_ = false;
        break;
    case pw::Cmd(9, 72): {  // a swing's damage: attacker, target, flags, shield, damage, hp
        if (!b.Has(0, 12)) return shortPacket(), out;
        // Flag 0x04 is a miss and 0x40 a heal. The damage is 16 bits at byte 6, the health left 32
        // bits at byte 8.
        out.push_back(Hit(b.U16(0), b.U16(2), b.U16(6), b.U32(8), (b.U8(4) & 0x04) != 0, (b.U8(4) & 0x40) != 0));
        break;
    }
    case pw::Cmd(9, 73): {  // a swing seen from beside: attacker, target, flags, hp
        if (!b.Has(0, 9)) return shortPacket(), out;
        // Without this a swing by or at the own character would be told twice.
        if (b.U16(0) == self_ || b.U16(2) == self_) break;  // told by 9/72
        auto it = seen_.find(b.U16(2));
        if (it != seen_.end()) it->second.hp = b.U32(5);
        if (b.U32(5) == 0) out.push_back(pw::Format("%s dies", NameOf(b.U16(2)).c_str()));
        break;
    }
    case pw::Cmd(9, 78):  // own cast started: skill, target, serial
        if (!b.Has(0, 4)) return shortPacket(), out;
        out.push_back(pw::Format("casting skill %u at %s", b.U16(0), NameOf(b.U16(2)).c_str()));
        break;
    case pw::Cmd(9, 82): {  // skill results: serial, caster, n, 14-byte records
        // The count at byte 4 sets the length: 2 records need 5 + 28 = 33 bytes and start at 5 and
        // 19.
        if (!b.Has(0, 5) || !b.Has(5, size_t(b.U8(4)) * 14)) return shortPacket(), out;
        for (size_t i = 0; i < b.U8(4); ++i) {
            const size_t at = 5 + i * 14;
            const uint8_t flags = b.U8(at + 2);
            if ((flags & 0x15) == 0) continue;  // no damage, heal or miss: a state only
            // Here a heal is flag 0x10, not 0x40 as in 9/72, and the damage takes 32 bits.
            std::string line = Hit(b.U16(2), b.U16(at), b.U32(at + 4), b.U32(at + 8), (flags & 0x04) != 0,
                                   (flags & 0x10) != 0);
            out.push_back("skill: " + line);
        }
        break;
    }
    case pw::Cmd(9, 11):
        if (!b.Has(0, 4)) return shortPacket(), out;
        // The sign is always printed, so a loss reads as "-50" and a gain as "+50".
        out.push_back(pw::Format("experience %+d", b.I32(0)));
        break;
    case pw::Cmd(9, 12):
        if (!b.Has(0, 1)) return shortPacket(), out;
        out.push_back(pw::Format("level up: level %u", b.U8(0)));
        break;
    case pw::Cmd(4, 77): out.push_back("you died"); break;
    case pw::Cmd(12, 10):  // pick result: item, lot, code, handle
        if (!b.Has(0, 10)) return shortPacket(), out;
        // 833 is the one code taken as success; any other is shown as a refusal.
        out.push_back(b.U16(6) == 833 ? pw::Format("picked up item %u x%u", b.U16(0), b.U32(2))
                                      : pw::Format("pick refused (code %u)", b.U16(6)));
        break;
    case pw::Cmd(12, 20):  // someone picked: name, item, lot
        if (!b.Has(0, 26)) return shortPacket(), out;
        if (b.Text(0, 20) != selfName_)  // told by 12/10
            out.push_back(pw::Format("%s picks up item %u x%u", b.Text(0, 20).c_str(), b.U16(20), b.U32(22)));
        break;
    case pw::Cmd(12, 22):  // item use result: code, item, box
        if (!b.Has(0, 2)) return shortPacket(), out;
        out.push_back(pw::Format("item use: code %u", b.U16(0)));
        break;
    default: ReadGames(f, out); break;
    }
    // A line may carry a death after it.
    std::vector<std::string> lines;
    // "A hits B for 9 damage, HP 0\nB dies" becomes two lines, while a line without a newline is
    // passed on whole.
    for (const std::string& l : out) {
        size_t start = 0;
        for (size_t nl; (nl = l.find('\n', start)) != std::string::npos; start = nl + 1)
            lines.push_back(l.substr(start, nl - start));
        lines.push_back(l.substr(start));
    }
    return lines;
}

// Gives a handle for a number or a name, or 0xFFFF when nothing fits. Numbers go first and need
// not be in sight. Names are compared without regard to case, and the nearest wins, measured from
// the end of the current move and not from the place reached so far. Parse hands over single
// words, so names with a space, such as "item 12", have to be given by handle.
uint16_t PlayView::Resolve(const std::string& word) const {
    long long v = 0;
    if (pw::Number(word, 0, 0xFFFE, &v)) return uint16_t(v);
    // A name: the nearest seen object of that name.
    int32_t x = toX_, y = toY_;
    uint16_t best = 0xFFFF;
    double bestDistance = 0;
    for (const auto& [handle, s] : seen_) {
        if (s.kind == Kind::House || Lower(s.name) != Lower(word)) continue;
        const double d = std::hypot(double(s.x - x), double(s.y - y));
        if (best == 0xFFFF || d < bestDistance) best = handle, bestDistance = d;
    }
    return best;
}

// The tests for the arguments are part of each branch, so a known verb with wrong ones, such as
// "wait abc", falls through to the unknown command text. Blank lines and lines starting with #
// give a command without packets or error, which lets scripts carry remarks. The view's state
// changes here already, before the caller has sent anything.
PlayView::Command PlayView::Parse(const std::string& line, Clock::time_point now) {
    Command c;
    const std::vector<std::string> w = Words(line);
    if (w.empty() || w[0][0] == '#') return c;
    const std::string& verb = w[0];
    // Drops packets already queued, so a refused command sends nothing.
    auto refuse = [&](const std::string& why) {
        c.step = Step::Nothing;
        c.packets.clear();
        c.error = why;
        return c;
    };
    // May be called more than once for one command; the packets go out in the order of the calls.
    auto send = [&](uint16_t command, std::string body = {}) {
        c.step = Step::Send;
        c.packets.push_back(Frame{command, std::move(body)});
    };
    long long a = 0, b = 0;
    if (verb == "quit" && w.size() == 1) {
        c.step = Step::Quit;
    } else if (verb == "wait" && w.size() == 2 && pw::Number(w[1], 0, 3600000, &a)) {
        // At most 3600000 ms, one hour, which fits an int.
        c.step = Step::Wait;
        c.waitMs = int(a);
    } else if ((verb == "walk" || verb == "run") &&
               ((w.size() == 3 && pw::Number(w[1], 0, 0x7FFFFFFF, &a) && pw::Number(w[2], 0, 0x7FFFFFFF, &b)) ||
                w.size() == 2)) {
        if (!InPlay()) return refuse("not in play yet");
        int32_t x = 0, y = 0;
        // A new move starts from the place reached by now, so a walk given in the middle of
        // another begins on the way and not at the old end.
        Position(now, &x, &y);
        if (w.size() == 2) {  // beside something in sight: a step short of where it was last seen
            auto it = seen_.find(Resolve(w[1]));
            // Unlike target, a walk needs the object in seen_, because its stored position is the
            // goal.
            if (it == seen_.end()) return refuse("nothing called " + w[1] + " in sight");
            // Something seen at 500,300 is approached at 480,300. The x is held at 0 or above, so
            // an object at x 10 gives 0.
            a = std::max(0, it->second.x - 20), b = it->second.y;
        }
        send(verb == "walk" ? pw::Cmd(8, 23) : pw::Cmd(8, 25), pw::Le32(x) + pw::Le32(y) + pw::Le32(int32_t(a)) + pw::Le32(int32_t(b)));
        // Followed at once; the zone's own report of the move replaces it.
        const uint16_t speed = verb == "walk" ? walkSpeed_ : runSpeed_;
        // Moved takes speed 0 as standing, so 1 is used while the zone has not yet told the
        // speeds. The move then counts as under way, if very slowly.
        Moved(self_, x, y, int32_t(a), int32_t(b), speed ? speed : 1, now);
    } else if (verb == "target" && w.size() == 2) {
        const uint16_t h = Resolve(w[1]);
        if (h == 0xFFFF) return refuse("nothing called " + w[1] + " in sight");
        // Remembered for the later attack and skill commands, which take no handle or may leave it
        // out.
        target_ = h;
        send(pw::Cmd(9, 1), pw::Le16(h));
    } else if (verb == "attack" && w.size() == 1) {
        if (target_ == 0xFFFF) return refuse("no target: target HANDLE first");
        // The mode change has to go out ahead of the attack. The flag is set at once, so further
        // attacks send only their own packet until the zone reports another mode.
        if (!battleMode_) send(pw::Cmd(8, 8), std::string(1, char(2)));
        battleMode_ = true;
        attacking_ = true;
        send(pw::Cmd(9, 43));
    } else if (verb == "stop" && w.size() == 1) {
        // attacking_ stays set here: the zone's 9/61 clears it, and prints "attack stopped" only
        // if it is still set.
        send(pw::Cmd(9, 50));
    } else if (verb == "skill" && (w.size() == 2 || w.size() == 3) && pw::Number(w[1], 0, 0xFFFE, &a)) {
        // Without a handle or name the skill goes to the current target, or to the character
        // itself when there is none.
        const uint16_t h = w.size() == 3 ? Resolve(w[2]) : target_ != 0xFFFF ? target_ : self_;
        if (h == 0xFFFF) return refuse("no such target");
        if (!battleMode_) send(pw::Cmd(8, 8), std::string(1, char(2)));
        battleMode_ = true;
        send(pw::Cmd(9, 64), pw::Le16(uint16_t(a)) + pw::Le16(h));
    } else if (verb == "say" && w.size() >= 2) {
        // Cut from the line itself and not joined from the words, so "say a  b" keeps both spaces.
        // The first match of the verb is the verb, since only blanks can stand before it.
        std::string text = line.substr(line.find(verb) + verb.size());
        text.erase(0, text.find_first_not_of(" \t"));
        while (!text.empty() && std::isspace(uint8_t(text.back()))) text.pop_back();
        // The length travels in a single byte, so 255 is the most it can tell.
        if (text.size() > 255) return refuse("at most 255 bytes a line");
        send(pw::Cmd(8, 1), std::string(1, char(text.size())) + text);
    } else if (verb == "pick" && w.size() <= 2) {
        uint16_t h = 0xFFFF;
        if (w.size() == 2) {
            h = Resolve(w[1]);
        } else {  // the nearest dropped item
            // Measured from the place reached by now, unlike the name search in Resolve, so it
            // also suits a pick in the middle of a walk.
            int32_t x = 0, y = 0;
            Position(now, &x, &y);
            double best = 0;
            for (const auto& [handle, s] : seen_) {
                const double d = std::hypot(double(s.x - x), double(s.y - y));
                // h doubles as the mark for no item found yet, so the first item is taken at any
                // distance.
                if (s.kind == Kind::Item && (h == 0xFFFF || d < best)) h = handle, best = d;
            }
        }
        if (h == 0xFFFF) return refuse("no item in sight");
        send(pw::Cmd(12, 9), pw::Le16(h));
    } else if (verb == "use" && w.size() == 2 && pw::Number(w[1], 0, 255, &a)) {
        // The braces make a body of two bytes, the slot and 9; with parentheses the slot would
        // become a repeat count.
        send(pw::Cmd(12, 21), std::string{char(a), char(9)});
    } else if (verb == "help" && w.size() == 1) {
        c.error = kHelp;
    } else if (!ParseGames(w, c)) {
        // Reached only when ParseGames returns false; otherwise c goes back as that call left it.
        return refuse("unknown command: " + line + " (help lists the commands)");
    }
    return c;
}

} // namespace peers
