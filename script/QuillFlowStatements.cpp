// The statements that shape a film's course: debug lines, the dialog
// document, the time limit, the script interrupts and the waits, and
// starting another scenario on the map.
#include <cstring>

#include "foundation/AssertClass.h"
#include "foundation/CallTrace.h"
#include "foundation/ItemDataBox.h"
#include "foundation/KQScriptManager.h"
#include "foundation/ServerTick.h"
#include "foundation/TextLog.h"
#include "script/QuillKeywordStatements.h"
#include "script/QuillKeywordValues.h"
#include "script/QuillStatementServices.h"
#include "script/ScenarioHost.h"
#include "script/ScriptService.h"
#include "script/quill/QuillScriptStack.h"
#include "server/ProtocolPacket.h"
#include "world/FieldMap.h"
#include "world/ObjectHandle.h"
#include "world/OrvelObject.h"

namespace QuillEventScriptNode {

using QuillScriptStack::FrameStack;
using ScriptInterrupt::ScriptInterruptArgument;

namespace {

// Counts the active players (modes 1, 2, 4, 6) of a map, stopping at two.
class QuillActivePlayerCount : public AxialListIterator {
public:
    // The return value steers the list walk: anything that is not a player is passed over with
    // true, and the second active player returns false. With three active players the walk ends at
    // a count of 2, so count tells none, one and more than one apart but is not a head count.
    bool ali_Work(OrvelObjectClass::OrvelObject*, OrvelObjectClass::OrvelObject* met, uint32_t) override {
        if (met->so_ObjectType() != ObjectKind::Player) return true;
        const uint8_t mode = met->so_GetMode();
        if (mode == 1 || mode == 2 || mode == 4 || mode == 6) ++count;
        return count < 2;
    }
    int count = 0;
};

// A null value is ignored, so a failed storage lookup can be passed straight in. The clear has to
// come before the append, otherwise the digits would land behind the old text and a 0 written over
// "1" would read "10".
void QuillWriteNumber(ScriptValue* v, int32_t n) {
    if (v == nullptr) return;
    ScriptValueClear(v);
    ScriptValueAppendNumber(v, n);
}

// Ticks of an amount of a time unit: 0 hour, 1 minute, 2 second, 3 millisecond.
uint32_t QuillUnitTicks(int unit, int32_t amount) {
    // The index must follow the order of kWords in QuillTimeUnit: the minute keyword sits at 1
    // there and 'M' sits at 1 here. Minute and millisecond differ only in letter case, so the
    // letter must not be folded. A unit outside 0 to 3 counts as seconds.
    static const char kLetters[] = {'H', 'M', 'S', 'm'};
    return ScriptInterrupt::sim_IntervalTicks(unit >= 0 && unit < 4 ? kLetters[unit] : 'S', amount);
}

// Returns the position of the matching keyword, or -1 for no match. Callers lower-case the word
// beforehand. OrvelInterruptSet also uses the -1 as its test of whether a word names a timed
// interrupt at all.
int QuillTimeUnit(const char* word) {
    const char* const kWords[] = {QuillKeywordValues::hour.text, QuillKeywordValues::minute.text,
                                  QuillKeywordValues::sec.text, QuillKeywordValues::millisec.text};
    for (int i = 0; i < 4; ++i)
        if (ScriptValueEquals(word, kWords[i])) return i;
    return -1;
}

} // namespace

int OrvelPrintf::sa_Step(int, FrameStack* fs, int32_t*) {
    FUNCTION_TRACE("QuillEventScriptNode::OrvelPrintf::sa_Step");
    ScriptValue text;
    if (!os_Argument(0, &text, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelPrintf::sa_Step: wrong argument", 0);
        return fs->fs_Pop();
    }
    // Both the general switch and this log's own switch must be on before anything is written. The
    // script goes on in the same way whether or not the line was logged.
    if (TextLog::AllEnabled() && Logs::DeadHandleLog.enabled())
        Logs::DeadHandleLog << "@@@printf : " << text.text << TextLog::endl;
    return fs->fs_Pop();
}

int OrvelScriptFile::sa_Step(int, FrameStack* fs, int32_t*) {
    FUNCTION_TRACE("QuillEventScriptNode::OrvelScriptFile::sa_Step");
    ScriptValue name;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelScriptFile::sa_Step: wrong argument", 0);
        return 0;
    }
    // The document stays on the frame stack after this statement has popped. An empty name sets
    // the pointer to null, which is how a scenario lets go of its current document.
    fs->fs_TextDocument = name.empty() ? nullptr : g_KQScriptManager.kqsm_GetScript(name.text);
    return fs->fs_Pop();
}

// The target supplies the time unit and argument 0 the amount. Without a theater there is no limit
// to set, and the statement just pops.
int OrvelTimeLimit::sa_Step(int, FrameStack* fs, int32_t*) {
    FUNCTION_TRACE("QuillEventScriptNode::OrvelTimeLimit::sa_Step");
    ScriptValue amount, work;
    if (!os_Argument(0, &amount, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelTimeLimit::sa_Step: wrong argument", 0);
        return 0;
    }
    const char* unit = target.id_Name(fs, &work);
    if (Movie::Theater* t = QuillTheater(fs)) {
        // The limit must be set before tl_LeftTick is called. That call is made for its effect
        // alone, its result being dropped, and in the reverse order it would work from the
        // previous limit.
        t->t_TimeLimit.tl_SetTimeLimit(unit ? unit : "", ScriptValueNumber(amount.text));
        // Shown to the map at once.
        t->t_TimeLimit.tl_LeftTick();
    }
    return fs->fs_Pop();
}

// Drops the interrupts of the whole theater in one call, whereas OrvelInterruptErase removes them
// by name. Without a theater it only pops.
int OrvelInterruptClear::sa_Step(int, FrameStack* fs, int32_t*) {
    if (Movie::Theater* t = QuillTheater(fs)) t->t_Interrupts.sim_Clear();
    return fs->fs_Pop();
}

// The target word picks the kind of interrupt, argument 0 is its name and argument 1 its count.
// Arguments 2 to 4 land in a[0] to a[2], and their meaning depends on the kind. The branch for a
// kind allocates a unit and fills in what that kind needs. Setting takes a single step; the
// waiting is done by OrvelWaitInterrupt.
int OrvelInterruptSet::sa_Step(int, FrameStack* fs, int32_t*) {
    FUNCTION_TRACE("QuillEventScriptNode::OrvelInterruptSet::sa_Step");
    ScriptValue word, work;
    const char* w = target.id_Name(fs, &work);
    // The word is copied before it is lowered because ScriptValueLower changes its text in place,
    // and the string handed out by id_Name should keep its spelling.
    ScriptValueCopy(&word, w ? w : "");
    ScriptValueLower(&word);
    ScriptValue name, countValue;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelInterruptSet::sa_Step : No Index", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &countValue, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelInterruptSet::sa_Step : No num", 0);
        return fs->fs_Pop();
    }
    const int32_t count = ScriptValueNumber(countValue.text);
    ScriptValue a[3];
    // A missing argument is cleared here instead of reported, because the kinds use different
    // numbers of them. Each branch below can therefore read its a[] entries without checking that
    // they were given.
    for (int i = 0; i < 3; ++i)
        if (!os_Argument(2 + i, &a[i], fs)) ScriptValueClear(&a[i]);
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr) return fs->fs_Pop();
    ScriptInterrupt::ScriptInterruptManager& sim = t->t_Interrupts;
    namespace K = ScriptInterrupt::Kinds;
    auto is = [&](const char* kw) { return ScriptValueEquals(word.text, kw) != 0; };
    // A negative n, the default, means the count from argument 1; the admin branch is the one that
    // passes its own. The result is null when no unit is free, so whoever fills the unit must test
    // it first, as text and numbers do.
    auto alloc = [&](ScriptInterrupt::ScriptInterruptBase* kind, const ScriptValue& block, int32_t n = -1) {
        return sim.sim_Alloc(name.text, kind, block.text, n < 0 ? count : n);
    };
    auto text = [](ScriptInterruptArgument* u, const ScriptValue& v) {
        if (u) ScriptInterrupt::CopyField(u->text, sizeof u->text, v.text);
    };
    // All three numbers are written, with zero for those not given, so a unit never keeps a number
    // from an earlier use in these fields.
    auto numbers = [](ScriptInterruptArgument* u, const ScriptValue& x, const ScriptValue* y) {
        if (!u) return;
        u->number[0] = ScriptValueNumber(x.text);
        u->number[1] = y ? ScriptValueNumber(y->text) : 0;
        u->number[2] = 0;
    };
    const bool entry = is(QuillKeywordValues::areaentry.text);
    if (entry || is(QuillKeywordValues::arealeave.text)) {
        // The area name is a[0] and the block to run is a[1]. The cast gives both arms of the
        // conditional the same base pointer type; without it two different kinds could not be
        // chosen between here.
        text(alloc(entry ? static_cast<ScriptInterrupt::ScriptInterruptBase*>(&K::AreaEntry) : &K::AreaLeave, a[1]), a[0]);
        // The clients watch the area and answer 27/6 or 27/8; sent even
        // when no unit was free.
        PacketBuilder<64> p;
        // The protocol fills the first two bytes and the area name a field of 32 after them, which
        // makes the length of 34 sent below. Changing the field size means changing that length
        // too.
        char* d = p.pp_SetProtocol(27, entry ? 5 : 7);
        ScriptInterrupt::CopyField(d + 2, 32, a[0].text);
        t->t_AllInMap(p, 34);
    } else if (is(QuillKeywordValues::npcclickhandle.text)) {
        numbers(alloc(&K::NPCClickHandle, a[1]), a[0], nullptr);
    } else if (is(QuillKeywordValues::npcclickindex.text)) {
        text(alloc(&K::NPCClickIndex, a[1]), a[0]);
    } else if (is(QuillKeywordValues::npcclickany.text)) {
        alloc(&K::NPCClickAny, a[0]);
    } else if (QuillTimeUnit(word.text) >= 0) {
        if (ScriptInterruptArgument* u = alloc(&K::Interval, a[1])) {
            // The first firing comes one full period after the interrupt is set, not at once. A
            // period of 50 ticks set at tick 1000 gives a nextTick of 1050.
            u->period = QuillUnitTicks(QuillTimeUnit(word.text), ScriptValueNumber(a[0].text));
            u->nextTick = ServerTick::Now() + u->period;
        }
    } else if (is(QuillKeywordValues::hplow.text)) {
        // Two numbers come first for this kind, so the block moves to a[2]: arguments 2 and 3 are
        // the numbers and argument 4 is the block. The hpupper branch has the same layout.
        numbers(alloc(&K::HPLow, a[2]), a[0], &a[1]);
    } else if (is(QuillKeywordValues::mobeliminate.text)) {
        alloc(&K::MobEleminate, a[0]);
    } else if (is(QuillKeywordValues::playereliminate.text)) {
        alloc(&K::PlayerEleminate, a[0]);
    } else if (is(QuillKeywordValues::guildeliminate.text)) {
        // The order differs from hplow: the block stays in a[1], and the second number follows it
        // in a[2].
        numbers(alloc(&K::GuildEleminate, a[1]), a[0], &a[2]);
    } else if (is(QuillKeywordValues::timeout.text)) {
        alloc(&K::TimeOut, a[0]);
    } else if (is(QuillKeywordValues::deadhandle.text)) {
        numbers(alloc(&K::ObjectDeadHandle, a[1]), a[0], nullptr);
    } else if (is(QuillKeywordValues::deadindex.text)) {
        // The name "_NONE_" is stored as number -1 and leaves the text unwritten. Any other name
        // goes into the text, and the number is not touched here.
        if (ScriptInterruptArgument* u = alloc(&K::ObjectDeadIndex, a[1])) {
            if (ScriptValueEquals(a[0].text, "_NONE_"))
                u->number[0] = -1;
            else
                text(u, a[0]);
        }
    } else if (is(QuillKeywordValues::killenemy.text)) {
        numbers(alloc(&K::KillEnemy, a[1]), a[0], nullptr);
    } else if (is(QuillKeywordValues::targetchange.text)) {
        numbers(alloc(&K::TargetChange, a[1]), a[0], nullptr);
    } else if (is(QuillKeywordValues::playerdead.text)) {
        alloc(&K::PlayerDead, a[0]);
    } else if (is(QuillKeywordValues::admin.text)) {
        // This kind gets no block and a fixed count in place of the script's. Argument 1 must
        // still be present, since its absence has already ended the step above.
        alloc(&K::Admin, ScriptValue(), 9999999);
    } else if (is(QuillKeywordValues::pickupitemindex.text)) {
        if (ScriptInterruptArgument* u = alloc(&K::PickUpItemIndex, a[1])) {
            text(u, a[0]);
            // The item name is turned into an index once, while the interrupt is being set, and is
            // kept beside the text.
            u->number[0] = g_ItemDataBox.idb_IndexFromName(a[0].text);
        }
    } else if (is(QuillKeywordValues::hpfull.text)) {
        numbers(alloc(&K::HPFull, a[1]), a[0], nullptr);
    } else if (is(QuillKeywordValues::hpupper.text)) {
        numbers(alloc(&K::HPUpper, a[2]), a[0], &a[1]);
    } else if (!sim.sim_AllocByName(word.text, a[0].text, count)) {
        // Reached when the word matched no keyword above and sim_AllocByName did not accept it
        // either, so the assertion reports the word itself.
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelInterruptSet::sa_Step : Invalid flag", word.text);
    }
    return fs->fs_Pop();
}

int OrvelInterruptErase::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue name;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelInterruptErase::sa_Step", 0);
        return fs->fs_Pop();
    }
    if (Movie::Theater* t = QuillTheater(fs)) t->t_Interrupts.sim_InterruptErase(name.text);
    return fs->fs_Pop();
}

// The first step looks up the target's storage and the value named by argument 0 and parks both on
// the frame stack. Every later step only polls sim_InterruptBlast. Returning 1 without popping
// keeps the statement in place until the poll succeeds or the theater is gone.
int OrvelWaitInterrupt::sa_Step(int, FrameStack* fs, int32_t* state) {
    if (*state == 0) {
        *state = 1;
        fs->fs_InterruptValue[0] = target.id_Storage(fs);
        ScriptValue name;
        fs->fs_InterruptValue[1] = fs->fs_VariableValue(os_Argument(0, &name, fs) ? name.text : nullptr);
    }
    Movie::Theater* t = QuillTheater(fs);
    if (t == nullptr) return fs->fs_Pop();
    if (t->t_Interrupts.sim_InterruptBlast(fs->fs_InterruptValue[0], fs->fs_InterruptValue[1], &t->t_TimeLimit,
                                           t->t_Centre))
        return fs->fs_Pop();
    return 1;
}

// Leaves 1 in the target variable once an active player is on the map, or 0 when the wait runs
// out. The storage is looked up anew on each step, and a target without storage ends the wait with
// an assertion.
int OrvelWaitUserLogin::sa_Step(int, FrameStack* fs, int32_t* state) {
    const uint32_t now = ServerTick::Now();
    if (*state == 0) {
        *state = 1;
        // Set on the first step only; renewing the deadline on each step would keep it 2400 ticks
        // ahead for good.
        fs->fs_WakeUpTick = now + 2400;
    }
    ScriptValue* storage = target.id_Storage(fs);
    if (storage == nullptr) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelWaitUserLogin::sa_Step", 0);
        return fs->fs_Pop();
    }
    QuillActivePlayerCount players;
    if (Movie::Theater* t = QuillTheater(fs)) t->t_AllInMap(&players);
    // Players are tested before the deadline, so one who arrives on the last tick still gives 1.
    if (players.count > 0) {
        QuillWriteNumber(storage, 1);
        return fs->fs_Pop();
    }
    // The signed difference keeps working when the tick counter wraps. With a wake tick of 0x10
    // and now at 0xFFFFFFF0 the difference is 32, so the wait goes on; one tick past the deadline
    // it is -1 and the wait is over.
    if (int32_t(fs->fs_WakeUpTick - now) >= 0) return 1;
    QuillWriteNumber(storage, 0);
    return fs->fs_Pop();
}

// Unit and amount are read on the first step and turned into a wake tick; later steps only compare
// it with the clock. An unknown unit or a missing amount raises an assertion and ends the pause at
// once.
int OrvelPause::sa_Step(int, FrameStack* fs, int32_t* state) {
    if (*state == 0) {
        *state = 1;
        ScriptValue word, work, amount;
        const char* w = target.id_Name(fs, &work);
        ScriptValueCopy(&word, w ? w : "");
        ScriptValueLower(&word);
        const int unit = QuillTimeUnit(word.text);
        if (unit < 0) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelWait::sa_Step : Invalid flag", word.text);
            return fs->fs_Pop();
        }
        if (!os_Argument(0, &amount, fs)) {
            g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelWait::sa_Step : no time", unit);
            return fs->fs_Pop();
        }
        fs->fs_WakeUpTick = ServerTick::Now() + QuillUnitTicks(unit, ScriptValueNumber(amount.text));
    }
    // The comparison is strict: with a wake tick of 100 the pause still holds at tick 100 and ends
    // at 101.
    if (fs->fs_WakeUpTick < ServerTick::Now()) return fs->fs_Pop();
    return 1;
}

// The object is looked up again on each step, so one that has disappeared ends the wait instead of
// holding the scenario up forever.
int OrvelWaitIdle::sa_Step(int, FrameStack* fs, int32_t* state) {
    if (*state == 0) *state = 1;
    OrvelObjectClass::OrvelObject* o = os_OrvelObject(fs);
    if (o == nullptr || script::ObjectOps::Of(*o).so_scene_IsIdle(*o)) return fs->fs_Pop();
    return 1;
}

// Argument 1 is optional and is handed to the new film as its argument. The statement pops right
// after asking the map to play it. If there is no theater, or its map is not a FieldMap, nothing
// is started.
int OrvelSpawn::sa_Step(int, FrameStack* fs, int32_t*) {
    ScriptValue name, argument;
    if (!os_Argument(0, &name, fs)) {
        g_Assert.ac_AssertFail("QuillEventScriptNode::OrvelSpawn::sa_Step : no script", 0);
        return fs->fs_Pop();
    }
    if (!os_Argument(1, &argument, fs)) ScriptValueClear(&argument);
    Movie::Theater* t = QuillTheater(fs);
    if (auto* map = t ? dynamic_cast<FieldMap*>(t->t_Map) : nullptr) map->fm_PlayFilm(name.text, argument.text);
    return fs->fs_Pop();
}

} // namespace QuillEventScriptNode
