// The built-in functions: arithmetic and random numbers, lists in texts,
// objects of the film's map (names, classes, distances, counts, lists) and
// the creation of monsters, doors and NPCs. The kingdom-quest ranking and
// the guild tournament's functions are in QuillBuiltinRanking.cpp.
#include "script/quill/QuillBuiltinFunctions.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/AssertClass.h"
#include "foundation/MobDataBox.h"
#include "foundation/RandomCrt.h"
#include "foundation/ServerTick.h"
#include "mob/MobDeadCount.h"
#include "mob/MobHatchery.h"
#include "player/PlayerService.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/quill/QuillEventScriptNode.h"
#include "script/quill/QuillScriptStack.h"
#include "world/AxialListCounters.h"
#include "world/DirectDistanceTable.h"
#include "world/FieldContainer.h"
#include "world/FieldMap.h"
#include "world/OrvelObject.h"
#include "world/OrvelObjectManager.h"
#include "world/ZoneFields.h"

namespace QuillEventScriptNode {

using OrvelObjectClass::OrvelObject;
using QuillScriptStack::FrameStack;

namespace {

// A call without an argument list reads every argument as empty text and succeeds. With a list,
// false comes straight from al_Argument, and each function decides for itself whether that ends
// the call or leaves a default answer.
bool QbfArgument(ArgumentList* arguments, int n, ScriptValue* out, FrameStack* fs) {
    if (arguments == nullptr) {
        ScriptValueClear(out);
        return true;
    }
    return arguments->al_Argument(n, out, fs);
}

// Script values are text, so every numeric answer passes through here. The longest 64-bit number
// takes 20 characters with its sign, which fits the buffer with its terminator.
void QbfNumber(ScriptValue* dest, int64_t n) {
    ScriptValueClear(dest);
    char text[24];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
    ScriptValueCopy(dest, text);
}

// Integer square root, rounded down, found one binary digit at a time from the top power of four.
// For n = 10 the step at 4 leaves n = 6 and r = 4, then the step at 1 takes 5 away and gives r = 2
// + 1 = 3.
uint64_t QbfRoot(uint64_t n) {
    uint64_t r = 0;
    for (uint64_t bit = uint64_t(1) << 62; bit != 0; bit >>= 2) {
        if (n >= r + bit) {
            n -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return r;
}

// A null name becomes kNoMob too, so callers have one value to test for failure.
uint16_t QbfMobId(const char* name) { return name ? g_MobDataBox.mdb_IndexFromName(name) : MobDataBox::kNoMob; }

// The theatre's map is looked up again by name among the zone's fields, which gives the FieldMap
// that MobDeadCount needs. Callers must expect null, for instance when the frame has no theatre or
// the theatre no map.
FieldMap* QbfFilmMap(FrameStack* fs) {
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr || t->t_Map == nullptr) return nullptr;
    return ZoneFields().fc_FindFieldMap(t->t_Map->fm_Name);
}

} // namespace

int32_t QuillRandomBetween(int32_t low, int32_t high) {
    // Both ends are included, hence the + 1. The sum is done in 64 bits because the full 32-bit
    // range holds 2^32 numbers. With low 3, high 7 and a draw of 12, the span is 5 and the answer
    // 3 + 12 % 5 = 5.
    const int64_t span = int64_t(high) - int64_t(low) + 1;
    if (span <= 0) return low;
    return int32_t(int64_t(low) + int64_t(crt::rand()) % span);
}

uint32_t QuillDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Differences reach 2^32 and their squares 2^64: the sum is kept in 128
    // bits and its root found by halving.
    const int64_t dx = int64_t(x1) - x2, dy = int64_t(y1) - y2;
    // The differences are already 64 bits wide, so negating them cannot overflow.
    const uint64_t ax = uint64_t(dx < 0 ? -dx : dx), ay = uint64_t(dy < 0 ? -dy : dy);
    const unsigned __int128 sum = (unsigned __int128)ax * ax + (unsigned __int128)ay * ay;
    // The root always lies between low and high, both included. The middle is rounded up so that
    // low = mid makes progress when the two are neighbours; rounded down, the loop would never
    // end. For differences 3 and 4 the sum is 25: at low 5 and high 6, mid is 6, 36 is too large,
    // and 5 remains.
    uint64_t low = 0, high = uint64_t(1) << 33;
    while (low < high) {
        const uint64_t mid = low + (high - low + 1) / 2;
        if ((unsigned __int128)mid * mid <= sum)
            low = mid;
        else
            high = mid - 1;
    }
    // The root of two squares of 32-bit differences fits 33 bits; past 32 it
    // is cut as a 32-bit number would be.
    return uint32_t(low);
}

// --- arithmetic and random ---

bool SysFuncRand::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    // Argument 0 is the lower end and argument 1 the upper. If either cannot be evaluated the call
    // fails and dest is left as it was.
    ScriptValue low, high;
    if (!QbfArgument(arguments, 0, &low, fs) || !QbfArgument(arguments, 1, &high, fs)) return false;
    QbfNumber(dest, QuillRandomBetween(ScriptValueNumber(low.text), ScriptValueNumber(high.text)));
    return true;
}

bool SysFuncSQRT::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue n;
    if (!QbfArgument(arguments, 0, &n, fs)) return false;
    // The number is taken as unsigned 32 bits before the root, so -1 is read as 4294967295 and
    // answers 65535.
    QbfNumber(dest, int64_t(QbfRoot(uint32_t(ScriptValueNumber(n.text)))));
    return true;
}

bool SysFuncDistance::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    // The arguments are x1, y1, x2, y2 in that order: 0, 0, 3, 4 answers 5.
    int32_t n[4];
    for (int i = 0; i < 4; ++i) {
        ScriptValue v;
        if (!QbfArgument(arguments, i, &v, fs)) return false;
        n[i] = ScriptValueNumber(v.text);
    }
    QbfNumber(dest, QuillDistance(n[0], n[1], n[2], n[3]));
    return true;
}

bool SysFuncOrvelRange::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue from, to, order;
    // A bound that cannot be evaluated is reported but answers an empty list with success, so the
    // caller does not see a failed call.
    if (!QbfArgument(arguments, 0, &from, fs) || !QbfArgument(arguments, 1, &to, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelRange::sfb_Calculate : Argument err", 0);
        ScriptValueClear(dest);
        return true;
    }
    // The order is optional to evaluate: a failure counts as empty text, which then falls under
    // the invalid orders below.
    if (!QbfArgument(arguments, 2, &order, fs)) ScriptValueClear(&order);
    ScriptValueLower(&order);
    const int32_t first = ScriptValueNumber(from.text), last = ScriptValueNumber(to.text);
    const bool asc = strcmp(order.text, "asc") == 0, desc = strcmp(order.text, "desc") == 0,
               shuffle = strcmp(order.text, "shuffle") == 0;
    // An unknown order is only reported. The loop still runs and puts 0 in place of each number,
    // so 1 to 3 gives "0 0 0 ".
    if (!asc && !desc && !shuffle)
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelRange::sfb_Calculate : Invalid order", 1);
    // Only the numbers whose text fits the value are made: a wide range
    // never builds more than the 255 characters can show.
    std::vector<int64_t> numbers;
    // Counts the characters of the finished list, including the space after each number.
    size_t length = 0;
    // Counting a 64-bit offset rather than the number itself keeps a range ending at the largest
    // 32-bit value from overflowing. A first above last gives an empty list.
    for (int64_t i = 0; first <= last && i <= int64_t(last) - first; ++i) {
        int64_t n = desc ? int64_t(last) - i : int64_t(first) + i;
        if (!asc && !desc && !shuffle) n = 0;
        char item[24];
        const int k = snprintf(item, sizeof item, "%lld ", static_cast<long long>(n));
        // The first number that does not fit ends the list. From 1 to 100 ascending, 1 to 9 take
        // 18 characters and 79 two-digit numbers take 237, which makes exactly 255, so the list
        // ends at 88. A shuffle therefore mixes only the numbers kept here, not the whole range.
        if (length + size_t(k) > kScriptValueMaxLength) break;
        length += size_t(k);
        numbers.push_back(n);
    }
    // Works from the back: each position swaps with a random one at or before it, so no number is
    // lost or doubled.
    if (shuffle)
        for (size_t i = numbers.size(); i > 1; --i) std::swap(numbers[i - 1], numbers[size_t(crt::rand()) % i]);
    ScriptValueClear(dest);
    // The texts have the same total length whatever their order, so the limit checked above still
    // holds after the shuffle.
    for (int64_t n : numbers) {
        char item[24];
        snprintf(item, sizeof item, "%lld ", static_cast<long long>(n));
        ScriptValueAppend(dest, item);
    }
    return true;
}

// Argument 0 is the name of a variable, not its content, because the call changes that variable:
// it cuts off the first item and answers it. A variable holding "10 20 30" with a space as
// delimiter answers "10" and keeps "20 30". Repeated calls thus walk through a list such as the
// one Range makes, until the variable is empty.
bool SysFuncOrvelRemoveFisrt::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    static const char* const kErr = "QuillEventScriptNode::SysFuncOrvelRemoveFisrt::sfb_Calculate : Argument err";
    ScriptValue name, delimiter;
    if (!QbfArgument(arguments, 0, &name, fs) || !QbfArgument(arguments, 1, &delimiter, fs) || fs == nullptr) {
        g_Assert.ac_AssertFail(kErr, 0);
        return false;
    }
    ScriptValue* list = fs->fs_Variables().vs_FindVariable(name.text);
    if (list == nullptr) {
        g_Assert.ac_AssertFail(kErr, 0);
        return false;
    }
    // Only the first character of the delimiter counts. An empty delimiter must not reach strchr,
    // which would find the text's terminator; it is treated as not found, and the whole list is
    // taken as one item.
    const char d = delimiter.text[0];
    const char* at = d ? strchr(list->text, d) : nullptr;
    ScriptValueClear(dest);
    if (at == nullptr) {
        ScriptValueCopy(dest, list->text);
        ScriptValueClear(list);
        return true;
    }
    // The head is part of a text of the same type, so it fits in dest. A list that begins with the
    // delimiter answers an empty item. The loop below skips a whole run of delimiters, so "a,,b"
    // leaves "b"; d is not zero here, so it stops at the terminator.
    const size_t head = size_t(at - list->text);
    std::memcpy(dest->text, list->text, head);
    dest->text[head] = 0;
    while (*at == d) ++at;
    // Source and target overlap, which memmove allows and memcpy does not. The + 1 moves the
    // terminator along.
    std::memmove(list->text, at, strlen(at) + 1);
    return true;
}

// Answers a random point of a circle as "x y", a text that RemoveFirst can split at the space. The
// three numbers go to rc_Set in argument order.
bool SysFuncOrvelCircularScatter::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    int32_t n[3];
    for (int i = 0; i < 3; ++i) {
        ScriptValue v;
        if (!QbfArgument(arguments, i, &v, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelCircularScatter::sfb_Calculate : Argument err", 0);
            return false;
        }
        n[i] = ScriptValueNumber(v.text);
    }
    MobRegenClass::RegenCircle circle;
    circle.rc_Set(n[0], n[1], n[2]);
    int32_t x = 0, y = 0;
    circle.rc_RandomPoint(&x, &y);
    // Two 32-bit numbers with signs, the space and the terminator need at most 24 characters.
    char text[32];
    snprintf(text, sizeof text, "%d %d", x, y);
    ScriptValueCopy(dest, text);
    return true;
}

// --- objects and characters ---

bool SysFuncOrvelCharClass::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue h;
    if (!QbfArgument(arguments, 0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelCharClass::sfb_Calculate", 0);
        return false;
    }
    // Clearing first makes empty text the answer for a missing object, for one that is not a
    // player and for a class code outside the table. These all count as success; only an argument
    // that cannot be evaluated fails the call.
    ScriptValueClear(dest);
    // The handle is cut to 16 bits before the lookup, as in the other functions that take one.
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(h.text)));
    if (o == nullptr || o->so_ObjectType() != ObjectKind::Player) return true;
    static const struct {
        uint8_t code;
        const char* name;
    } kClasses[] = {{1, "Fighter"}, {6, "Cleric"}, {11, "Archer"}, {16, "Mage"}, {21, "Joker"}, {26, "Sentinel"}};
    const uint8_t code = player::ObjectOps::Of(*o).sp_GetClass(*o);
    for (const auto& c : kClasses)
        if (c.code == code) ScriptValueCopy(dest, c.name);
    return true;
}

bool SysFuncOrvelCharName::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue h;
    if (!QbfArgument(arguments, 0, &h, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelCharName::sfb_Calculate", 0);
        return false;
    }
    // As with CharClass, a handle without an object answers empty text and succeeds. Any kind of
    // object may be named here, not just players.
    ScriptValueClear(dest);
    if (OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(h.text)))) {
        const Name5& name = o->so_GetName();
        // Copies by the name's own length, so the terminator has to be written separately.
        std::memcpy(dest->text, name.fn_Data(), name.fn_Length());
        dest->text[name.fn_Length()] = 0;
    }
    return true;
}

bool SysFuncOrvelDistance::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    // Written before anything can go wrong, so a bad argument or a missing object still answers a
    // huge distance with success, and a script's test for nearness comes out false.
    QbfNumber(dest, 999999999);
    ScriptValue a, b;
    if (!QbfArgument(arguments, 0, &a, fs) || !QbfArgument(arguments, 1, &b, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelDistance::sfb_Calculate : Argument err", 0);
        return true;
    }
    OrvelObject* oa = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(a.text)));
    OrvelObject* ob = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(b.text)));
    if (oa == nullptr || ob == nullptr) {
        // Shows one handle only: the first if its object is missing, otherwise the second.
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelDistance::sfb_Calculate : Invalid Object",
                               oa == nullptr ? a.text : b.text);
        return true;
    }
    // The table takes the differences of the positions, whereas Distance computes its root from
    // plain coordinates.
    QbfNumber(dest, g_DirectDistanceTable.ddt_Distance(oa->so_GetLocationX() - ob->so_GetLocationX(),
                                                       oa->so_GetLocationY() - ob->so_GetLocationY()));
    return true;
}

bool SysFuncOrvelDeadNumber::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue name;
    if (!QbfArgument(arguments, 0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelDeadNumber::sfb_Calculate : Argument err", 0);
        return false;
    }
    const uint16_t id = QbfMobId(name.text);
    // An unknown monster name fails the call here, while Count reports it and answers 0.
    if (id == MobDataBox::kNoMob) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelCount::sfb_Calculate : MobName wrong", name.text);
        return false;
    }
    // Without a film map the count is 0 and the call succeeds.
    FieldMap* map = QbfFilmMap(fs);
    QbfNumber(dest, map ? MobDeadCount(*map).mdc_DeadCountGet(id) : 0);
    return true;
}

bool SysFuncOrvelRestSecond::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList*) {
    // Ten ticks make one unit of the answer and the rest is dropped: 125 ticks left answer 12.
    // Without a theatre the answer is 0.
    Movie::Theater* t = QuillTheater(fs);
    // Unsigned on purpose: a passed limit reads as a large number.
    const uint32_t left = t ? uint32_t(t->t_TimeLimit.tl_EndTick - ServerTick::Now()) / 10 : 0;
    QbfNumber(dest, left);
    return true;
}

// --- counting ---

namespace {

// The counter of a 'what' word: players, monsters, or one monster id;
// false after "MobName wrong" for an unknown name.
bool QbfCounterOf(const char* what, uint16_t* mobId, uint8_t* modeFlag) {
    *mobId = 0xFFFF;
    // The fixed words are tested before monster names and must match in case, since the text is
    // not lowered here. For "player" and "all" the id stays 0xFFFF and only the mode flag tells
    // them apart.
    if (strcmp(what, "player") == 0) {
        *modeFlag = 0;
        return true;
    }
    *modeFlag = 1;
    if (strcmp(what, "all") == 0) return true;
    *mobId = QbfMobId(what);
    if (*mobId != MobDataBox::kNoMob) return true;
    g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelCount::sfb_Calculate : MobName wrong", what);
    return false;
}

// Count and PlayerInArea hand the same limit to their counters.
constexpr uint32_t kQbfCountLimit = 99999;

} // namespace

bool SysFuncOrvelCount::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue what;
    if (!QbfArgument(arguments, 0, &what, fs)) return false;
    uint16_t id;
    uint8_t mode;
    uint32_t count = 0;
    // An unknown name, already reported by QbfCounterOf, answers 0 and the script goes on. Without
    // a theatre or its centre the map is not walked.
    if (QbfCounterOf(what.text, &id, &mode)) {
        AxialListMobCounter counter(id, 0, mode, kQbfCountLimit);
        if (Movie::Theater* t = QuillTheater(fs); t && t->t_Centre) t->t_AllInMap(&counter);
        count = counter.almc_GetCount();
    }
    QbfNumber(dest, count);
    return true;
}

// What is counted depends on argument 0, just as in Count, so monsters can be counted as well as
// players. Argument 1 names the area.
bool SysFuncOrvelPlayerInArea::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue what, area;
    if (!QbfArgument(arguments, 0, &what, fs) || !QbfArgument(arguments, 1, &area, fs)) return false;
    uint16_t id;
    uint8_t mode;
    uint32_t count = 0;
    Movie::Theater* t = QuillTheater(fs);
    // The theatre is tested before the counter is built because the counter needs its map to find
    // the area. If any test fails the answer is 0 with success.
    if (QbfCounterOf(what.text, &id, &mode) && t && t->t_Centre) {
        AxialListMobInAreaCounter counter(id, 0, mode, kQbfCountLimit, t->t_Map, Name8(area.text));
        t->t_AllInMap(&counter);
        count = counter.almc_GetCount();
    }
    QbfNumber(dest, count);
    return true;
}

bool SysFuncOrvelGetObjectList::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {
    ScriptValue centre;
    if (!QbfArgument(arguments, 0, &centre, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelGetObjectList::sfb_Calculate : Argument err", 0);
        return false;
    }
    // The list is gathered starting from this object, not from the film's theatre as in Count, so
    // without it there is nothing to walk and the call fails.
    OrvelObject* o = g_OrvelObjectManager.som_GetObject(uint16_t(ScriptValueNumber(centre.text)));
    if (o == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelGetObjectList::sfb_Calculate : Invalid Object",
                               centre.text);
        return false;
    }
    // One bit for each wanted kind, so "mob" and "player" together set two bits and a repeated
    // word changes nothing.
    uint32_t mask = 0;
    // Slot 0 is the centre, so the kind words start at 1. The first empty or failed slot ends
    // them, and words after a gap are not read.
    for (int i = 1; i < ArgumentList::kSlots; ++i) {
        ScriptValue word;
        if (!QbfArgument(arguments, i, &word, fs) || word.empty()) break;
        ScriptValueLower(&word);
        if (strcmp(word.text, "npc") == 0) mask |= 1u << ObjectKind::NPC;
        else if (strcmp(word.text, "bandit") == 0) mask |= 1u << ObjectKind::Bandit;
        else if (strcmp(word.text, "mob") == 0) mask |= 1u << ObjectKind::Mob;
        else if (strcmp(word.text, "player") == 0) mask |= 1u << ObjectKind::Player;
        else {
            // One unknown word fails the whole call before dest is touched, rather than giving a
            // list of the other kinds.
            g_Assert.ac_AssertFail("QuillEventScriptNode::SysFuncOrvelGetObjectList::sfb_Calculate : Invalid flag",
                                   word.text);
            return false;
        }
    }
    AxialListObjectList list(mask);
    o->so_AllInMap1(&list, true);
    list.alol_MakeList(dest);
    return true;
}

// --- creating objects ---

namespace {

// Shared body of the six creating functions. Its two failures differ: when no object can be
// allocated the caller's message is reported and the call fails, but when the placing fails the
// call succeeds and answers 65535, which a script can test. Otherwise the answer is the new
// object's handle.
bool QbfBreed(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments, uint8_t kind, bool change,
              const char* tooMany) {
    ObjectHandle h = 0xFFFF;
    OrvelObject* o = g_OrvelObjectManager.som_AllocObject(&h, kind);
    if (o == nullptr) {
        g_Assert.ac_AssertFail(tooMany, 0);
        return false;
    }
    // The breeder gives the object back itself when the placing fails.
    const bool placed = change ? ScriptMobBreeder::smb_ObjectChange(fs, o, h, arguments)
                               : ScriptMobBreeder::smb_ObjectRegen(fs, o, h, arguments);
    QbfNumber(dest, placed ? h : 65535);
    return true;
}

} // namespace

// #Class puts the function's own name into its message, so a report tells which of the six ran out
// of objects.
#define QUILL_BREED_FUNCTION(Class, kind, change)                                                              \
    bool Class::sfb_Calculate(ScriptValue* dest, FrameStack* fs, ArgumentList* arguments) {                    \
        return QbfBreed(dest, fs, arguments, kind, change,                                                     \
                        "QuillEventScriptNode::" #Class "::sfb_Calculate : Too many mob");                      \
    }
// The last value picks the breeder's method: false for smb_ObjectRegen, true for smb_ObjectChange.
// Both read the script's arguments themselves.
QUILL_BREED_FUNCTION(SysFuncOrvelMobRegen, ObjectKind::Mob, false)
QUILL_BREED_FUNCTION(SysFuncOrvelDoorBuild, ObjectKind::Door, false)
QUILL_BREED_FUNCTION(SysFuncOrvelNPCStand, ObjectKind::NPC, false)
QUILL_BREED_FUNCTION(SysFuncOrvelChange2Mob, ObjectKind::Mob, true)
QUILL_BREED_FUNCTION(SysFuncOrvelChange2Door, ObjectKind::Door, true)
QUILL_BREED_FUNCTION(SysFuncOrvelChange2NPC, ObjectKind::NPC, true)
#undef QUILL_BREED_FUNCTION

} // namespace QuillEventScriptNode

void QuillBuiltinFunctions_Bind() {
    using namespace QuillEventScriptNode;
// The braces give each expansion its own scope, so the name function can be used again for every
// row. The object is static because SysFuncBind receives its address, which must outlive this
// call.
#define QUILL_BIND_SYSFUNC(name, Class)                                                                         \
    {                                                                                                           \
        static Class function;                                                                                  \
        SysFuncBind(name, &function);                                                                           \
    }
    // The same table declares the classes and binds them, so a new function needs a row there and
    // a definition of its sfb_Calculate.
    QUILL_SYSFUNC_TABLE(QUILL_BIND_SYSFUNC)
#undef QUILL_BIND_SYSFUNC
}
