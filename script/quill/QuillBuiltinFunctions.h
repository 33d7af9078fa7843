#pragma once
// The 25 built-in functions of the event-script language. Each is one
// shared, stateless object; QuillBuiltinFunctions_Bind gives every name of
// the function table its object before any script is parsed.
#include <cstdint>

#include "script/quill/SysFuncBase.h"

namespace QuillEventScriptNode {

#define QUILL_SYSFUNC(Class)                                                                           \
    class Class : public SysFuncBase {                                                                 \
    public:                                                                                            \
        bool sfb_Calculate(ScriptValue* dest, QuillScriptStack::FrameStack* fs, ArgumentList* arguments) override; \
    };

// name, class; in the table's order.
#define QUILL_SYSFUNC_TABLE(X)                              \
    X("SquarRoot", SysFuncSQRT)                             \
    X("Distance", SysFuncDistance)                          \
    X("Random", SysFuncRand)                                \
    X("mobregen", SysFuncOrvelMobRegen)                     \
    X("doorbuild", SysFuncOrvelDoorBuild)                   \
    X("npcstand", SysFuncOrvelNPCStand)                     \
    X("change2mob", SysFuncOrvelChange2Mob)                 \
    X("change2door", SysFuncOrvelChange2Door)               \
    X("change2npc", SysFuncOrvelChange2NPC)                 \
    X("Count", SysFuncOrvelCount)                           \
    X("RestSec", SysFuncOrvelRestSecond)                    \
    X("CharClass", SysFuncOrvelCharClass)                   \
    X("CharName", SysFuncOrvelCharName)                     \
    X("DeathNum", SysFuncOrvelDeadNumber)                   \
    X("CircularScatter", SysFuncOrvelCircularScatter)       \
    X("RemoveFirst", SysFuncOrvelRemoveFisrt)               \
    X("GetObjectList", SysFuncOrvelGetObjectList)           \
    X("KQResultList", SysFuncOrvelKQResultList)             \
    X("KQTopList", SysFuncOrvelKQTop)                       \
    X("DistanceBetween", SysFuncOrvelDistance)              \
    X("PlayerInArea", SysFuncOrvelPlayerInArea)             \
    X("Range", SysFuncOrvelRange)                           \
    X("IsGateUse", SysFuncOrvelIsGateUse)                   \
    X("GetWinnerGuild", SysFuncOrvelGetWinnerGuild)         \
    X("GetLoseGuild", SysFuncOrvelGetLoseGuild)

#define QUILL_DECLARE_SYSFUNC(name, Class) QUILL_SYSFUNC(Class)
QUILL_SYSFUNC_TABLE(QUILL_DECLARE_SYSFUNC)
#undef QUILL_DECLARE_SYSFUNC

// Random with high below low answers low: the range is empty, and the
// plain formula would divide by zero or take a negative modulus.
int32_t QuillRandomBetween(int32_t low, int32_t high);
// The integer root of the distance, the squares summed in 64 bits.
uint32_t QuillDistance(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

} // namespace QuillEventScriptNode

// Binds every built-in name to its function object (idempotent).
void QuillBuiltinFunctions_Bind();
