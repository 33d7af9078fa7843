// The built-in functions of the kingdom-quest ranking (KQResultList,
// KQTopList: every player of the film's map scored and sorted, and the
// ranking sent to them) and of the guild tournament (IsGateUse,
// GetWinnerGuild, GetLoseGuild).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "combat/Death.h"
#include "foundation/AssertClass.h"
#include "foundation/RandomTable.h"
#include "player/PlayerService.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/ScriptService.h"
#include "script/quill/QuillBuiltinFunctions.h"
#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillScriptStack.h"
#include "server/ProtocolPacket.h"
#include "social/GuildTournamentSystem.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"
#include "world/ZoneFields.h"

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

// Scores and ranks the players of a film's map, sends them the result, and answers script
// questions about a guild tournament. Both ranking functions read their arguments, let an
// AxialListKQResult collect an entry for each player it meets, sort the entries, write them into a
// packet at fixed offsets and hand the chosen handles back through dest. The entries belong to one
// call, so no ranking is kept between calls. The tournament functions go from a map to its
// GuildTournamentSystem and turn the reply into text, the form in which script values travel.
bool QbrArgument(ArgumentList* arguments, int n, ScriptValue* out, FrameStack* fs) {
    if (arguments == nullptr) {
        ScriptValueClear(out);
        return true;
    }
    return arguments->al_Argument(n, out, fs);
}

void QbrSetNumber(ScriptValue* dest, int64_t n) {
    // 24 bytes hold any 64-bit number: the longest, -9223372036854775808, takes 20 characters and
    // the terminator.
    char text[24];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
    ScriptValueCopy(dest, text);
}

// One ranked player.
struct QbrEntry {
    // The handle goes back to the script. The pointer is kept beside it so that KQTop can check,
    // before sending, that the handle still leads to the same object.
    uint16_t handle = 0xFFFF;
    OrvelObject* player = nullptr;
    char name[20] = {};
    uint8_t classCode = 0;
    // What a and b hold follows the mode: kills and deaths for Plain, kills plus 500 and deaths
    // for Hero, damage dealt and hits taken for NewHero. c is Hero's random bonus and 0 otherwise.
    // KQResultList sends all four values, KQTop leaves out c.
    uint32_t a = 0, b = 0, c = 0, score = 0;
};

enum class QbrMode { Plain, Hero, NewHero };

// The counters the ranking reads from a player's kingdom-quest battle
// record: 1 kills, 7 deaths, 8 hits taken, 9 damage dealt, and the points;
// outside a kingdom quest all 0 and the points 10000.
struct QbrCounters {
    uint32_t c1 = 0, c7 = 0, c8 = 0, c9 = 0, points = 10000;
};

QbrCounters QbrCountersOf(OrvelObject& player) {
    QbrCounters c;
    if (const BattleStatRecord* r = script::ObjectOps::Of(player).kqpil_BattleStat(player)) {
        c.c1 = uint32_t(r->kills);
        c.c7 = uint32_t(r->deaths);
        c.c8 = uint32_t(r->hitsTaken);
        c.c9 = uint32_t(r->damageDealt);
        c.points = uint32_t(r->rating);
    }
    return c;
}

// Brings a signed sum into the range of the unsigned score. A sum of -2 becomes 0; a plain cast
// would give 4294967294 and sort that player to the top.
uint32_t QbrFloor(int64_t v) { return v < 0 ? 0 : uint32_t(std::min<int64_t>(v, 0xFFFFFFFFll)); }

// Every player of the film's map, at most 128, scored by the mode.
class AxialListKQResult : public AxialListIterator {
public:
    static constexpr size_t kEntries = 128;
    AxialListKQResult(QbrMode mode, int32_t base) : mode_(mode), base_(base) {}
    bool ali_Work(OrvelObject*, OrvelObject* met, uint32_t) override {
        if (met->so_ObjectType() != ObjectKind::Player) return true;
        // The limit applies in the order of the walk, before sorting, so a player met after the
        // 128th is left out whatever the score would be. It also keeps the count within the single
        // byte both packets give it.
        if (entries.size() >= kEntries) return false;
        QbrEntry e;
        e.handle = met->so_OwnHandle();
        e.player = met;
        const Name5& name = met->so_GetName();
        std::memcpy(e.name, name.fn_Data(), name.fn_Length());
        e.classCode = player::ObjectOps::Of(*met).sp_GetClass(*met);
        const QbrCounters k = QbrCountersOf(*met);
        switch (mode_) {
        // With a base of 100, 3 kills, 1 death and a draw of 4, a is 503 and the score is 4 + 503
        // + 100 - 1 = 606. The draw is made anew for each entry, so two rankings of the same
        // players can differ.
        case QbrMode::Hero:
            e.a = k.c1 + 500, e.b = k.c7, e.c = g_RandomTable.rt_TableRandom(10);
            e.score = QbrFloor(int64_t(e.c) + e.a + base_ - e.b);
            break;
        // Here a and b are carried for the packet and do not count towards the score, which is the
        // base plus the points: base 50 and points 10000 give 10050.
        case QbrMode::NewHero:
            e.a = k.c9, e.b = k.c8, e.c = 0;
            e.score = uint32_t(int64_t(base_) + k.points);
            break;
        // 5 kills and 7 deaths on a base of 0 make -2, which QbrFloor turns into a score of 0.
        case QbrMode::Plain:
            e.a = k.c1, e.b = k.c7, e.c = 0;
            e.score = QbrFloor(int64_t(e.a) + base_ - e.b);
            break;
        }
        entries.push_back(e);
        return true;
    }
    void alkr_Sort() {
        // Highest score first. The sort is stable, so players with equal scores keep the order in
        // which the walk met them. Places are taken from the index afterwards, so this must run
        // before a packet is filled.
        std::stable_sort(entries.begin(), entries.end(),
                         [](const QbrEntry& x, const QbrEntry& y) { return x.score > y.score; });
    }
    std::vector<QbrEntry> entries;

private:
    QbrMode mode_;
    int32_t base_;
};

// Any word other than the two compared here, an unknown one included, selects Plain without an
// error.
QbrMode QbrModeOf(const char* word) {
    if (strcmp(word, "ConditionOfHero") == 0) return QbrMode::Hero;
    if (strcmp(word, "NewConditionOfHero") == 0) return QbrMode::NewHero;
    return QbrMode::Plain;
}

// Copies bytes because the packet fields are not aligned: the base, for one, starts at offset 3.
// The value goes out in the host's byte order.
void QbrPut32(char* p, uint32_t v) { std::memcpy(p, &v, 4); }

void QbrHandles(ScriptValue* dest, const std::vector<uint16_t>& handles) {
    QuillAppendHandleList(dest, handles.data(), int(handles.size()));
}

} // namespace

// Arguments are mode, base and threshold. Without a theater or its centre the ranking stays empty
// and no packet goes out, but the call still succeeds with an empty choice; false comes back just
// for an argument that could not be evaluated.
bool SysFuncOrvelKQResultList::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue mode, base, threshold;
    if (!QbrArgument(arguments, 0, &mode, fs) || !QbrArgument(arguments, 1, &base, fs) ||
        !QbrArgument(arguments, 2, &threshold, fs))
        return false;
    const int32_t b = base.empty() ? 0 : ScriptValueNumber(base.text);
    // A threshold of 0, given or left out, lets every ranked player into the returned list. It
    // limits the handles alone: the packet carries all entries either way.
    const uint32_t least = threshold.empty() ? 0 : uint32_t(ScriptValueNumber(threshold.text));
    AxialListKQResult ranking(QbrModeOf(mode.text), b);
    Movie::Theater* t = QuillTheater(fs);
    if (t != nullptr && t->t_Centre != nullptr) t->t_AllInMap(&ranking);
    ranking.alkr_Sort();

    PacketBuilder<> packet;
    char* p = packet.pp_SetProtocol(22, 20);
    p[2] = char(uint8_t(ranking.entries.size()));
    QbrPut32(p + 3, uint32_t(b));
    // Seven header bytes come first, with the count at 2 and the base at 3 to 6. Each record takes
    // 38 bytes: name 20, place 1, class 1 and four 32-bit values. Two players make 7 + 2 * 38 = 83
    // bytes, the length r - p passed on below.
    char* r = p + 7;
    std::vector<uint16_t> chosen;
    for (size_t i = 0; i < ranking.entries.size(); ++i, r += 38) {
        const QbrEntry& e = ranking.entries[i];
        std::memcpy(r, e.name, 20);
        // The first three get places 1, 2 and 3; all later ones get 0.
        r[20] = char(i < 3 ? i + 1 : 0);
        r[21] = char(e.classCode);
        QbrPut32(r + 22, e.a);
        QbrPut32(r + 26, e.b);
        QbrPut32(r + 30, e.c);
        QbrPut32(r + 34, e.score);
        if (least == 0 || e.score >= least) chosen.push_back(e.handle);
    }
    if (t != nullptr && t->t_Centre != nullptr) t->t_AllInMap(packet, int32_t(r - p));
    QbrHandles(dest, chosen);
    return true;
}

// Arguments are mode, count and base, so the base is third here but second in KQResultList. The
// list in the packet and the returned handles stop at the count, while the packet itself goes to
// every ranked player who can still be reached.
bool SysFuncOrvelKQTop::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue mode, count, base;
    if (!QbrArgument(arguments, 0, &mode, fs) || !QbrArgument(arguments, 1, &count, fs) ||
        !QbrArgument(arguments, 2, &base, fs))
        return false;
    const int32_t b = base.empty() ? 0 : ScriptValueNumber(base.text);
    AxialListKQResult ranking(QbrModeOf(mode.text), b);
    Movie::Theater* t = QuillTheater(fs);
    if (t != nullptr && t->t_Centre != nullptr) t->t_AllInMap(&ranking);
    ranking.alkr_Sort();
    // The count is cut to the number of entries. A negative one turns into a huge unsigned number
    // and so takes them all: with 5 entries, -1 gives 5.
    const size_t top = std::min(ranking.entries.size(), size_t(uint32_t(ScriptValueNumber(count.text))));

    PacketBuilder<> packet;
    char* p = packet.pp_SetProtocol(22, 33);
    p[2] = char(uint8_t(top));
    QbrPut32(p + 3, uint32_t(b));
    // Bytes 7 to 19 are left for the receiver's own place, a, b and score, filled in before each
    // send. The shared records follow, 32 bytes each, so a top three makes 20 + 3 * 32 = 116
    // bytes.
    char* r = p + 20;
    std::vector<uint16_t> chosen;
    for (size_t i = 0; i < top; ++i, r += 32) {
        const QbrEntry& e = ranking.entries[i];
        std::memcpy(r, e.name, 20);
        QbrPut32(r + 20, e.a);
        QbrPut32(r + 24, e.b);
        QbrPut32(r + 28, e.score);
        chosen.push_back(e.handle);
    }
    const int32_t length = int32_t(r - p);
    if (!packet.pp_SetPacketLen(length)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelKQTop::sfb_Calculate : Packet Too Long", length);
    } else {
        // Each copy carries its receiver's own place and values.
        for (size_t i = 0; i < ranking.entries.size(); ++i) {
            const QbrEntry& e = ranking.entries[i];
            // The object is looked up again and compared before it is used. A null or different
            // result fails the comparison, so the mode is read from the very object that was
            // ranked.
            OrvelObject* o = g_OrvelObjectManager.som_GetObject(e.handle);
            if (o != e.player || o->so_GetMode() == 0) continue;
            // This place counts from 0, unlike the place byte in KQResultList, which starts at 1.
            p[7] = char(uint8_t(i));
            QbrPut32(p + 8, e.a);
            QbrPut32(p + 12, e.b);
            QbrPut32(p + 16, e.score);
            o->so_SendProtocol(packet);
        }
    }
    QbrHandles(dest, chosen);
    return true;
}

// --- guild tournament ---

namespace {

// Finds the zone's FieldMap by the name of the given map. A null map, an unknown name and a map
// without a tournament all come out as null, so callers need a single test.
GuildTournamentSystem* QbrTournamentOf(FieldMapBase* map) {
    FieldMap* m = map ? ZoneFields().fc_FindFieldMap(map->fm_Name) : nullptr;
    return m ? m->fm_GetGuildTournamentSystem() : nullptr;
}

// GetWinnerGuild and GetLoseGuild: false without a film map; the
// destination stays as it was without a tournament.
bool QbrGuildOf(ScriptValue* dest, FrameStack* fs, bool winner, const char* noMap) {
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr || t->t_Map == nullptr) {
        g_Assert.ac_AssertFail(noMap, 0);
        return false;
    }
    GuildTournamentSystem* gt = QbrTournamentOf(t->t_Map);
    if (gt == nullptr) return true;
    const uint32_t guild = winner ? gt->GetWinGuild() : gt->GetLoseGuild();
    // Clearing waits until a tournament is found, which gives a script three outcomes: its old
    // value, "none" for guild 0, or the guild number as text.
    ScriptValueClear(dest);
    if (guild == 0)
        ScriptValueCopy(dest, "none");
    else
        QbrSetNumber(dest, guild);
    return true;
}

} // namespace

// Takes the handles of a flag and a player and a third number, and asks the tournament of the
// flag's map about them. A bad argument or a handle without an object is reported and returns true
// with dest untouched.
bool SysFuncOrvelIsGateUse::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue v[3];
    for (int i = 0; i < 3; ++i)
        if (!QbrArgument(arguments, i, &v[i], fs)) {
            g_Assert.ac_AssertFail("SysFuncOrvelIsCaptureFlag::sfb_Calculate : Argument err", 0);
            return true;
        }
    OrvelObject* flag = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(v[0].text)));
    OrvelObject* player = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(v[1].text)));
    if (flag == nullptr || player == nullptr) {
        g_Assert.ac_AssertFail("SysFuncOrvelIsCaptureFlag::sfb_Calculate : NO Object", 1);
        return true;
    }
    // From here on dest is either "1" or cleared; a map without a tournament gives the cleared
    // value.
    ScriptValueClear(dest);
    GuildTournamentSystem* gt = QbrTournamentOf(flag->so_GetFieldMap());
    if (gt != nullptr && gt->IsCaptureFlag(flag, player, uint16_t(ScriptValueNumber(v[2].text))))
        ScriptValueCopy(dest, "1");
    return true;
}

bool SysFuncOrvelGetWinnerGuild::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList*) {
    return QbrGuildOf(dest, fs, true, "QuillEventScriptNode::SysFuncOrvelGetWinnerGuild::os_ObjectRegen : Not map name");
}

bool SysFuncOrvelGetLoseGuild::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList*) {
    return QbrGuildOf(dest, fs, false, "QuillEventScriptNode::SysFuncOrvelGetLoseGuild::os_ObjectRegen : Not map name");
}

} // namespace QuillEventScriptNode
