/*
 * Pairs each command with its department and its number there, so that packet code names a command
 * by constant and not by raw numbers. Being inline constexpr, the constants have one definition
 * however many sources include the header.
 */
#pragma once
// The command words only the Lua screen and score globals send.
#include "server/ProtocolCommand.h"

namespace proto {

inline constexpr ProtocolCommand NC_SCENARIO_MAPFOG_CMD{DEPT_SCENARIO, 14};
inline constexpr ProtocolCommand NC_SCENARIO_CAMERAMOVE_CMD{DEPT_SCENARIO, 20};
inline constexpr ProtocolCommand NC_SCENARIO_TOPVIEW_CMD{DEPT_SCENARIO, 26};
inline constexpr ProtocolCommand NC_SCENARIO_EFFECTTIMER_CMD{DEPT_SCENARIO, 29};
inline constexpr ProtocolCommand NC_SCENARIO_DIRECTIONALARROW_CMD{DEPT_SCENARIO, 30};
inline constexpr ProtocolCommand NC_SCENARIO_DELDIRECTIONALARROW_CMD{DEPT_SCENARIO, 31};
inline constexpr ProtocolCommand NC_SCENARIO_RANKINGLIST_CMD{DEPT_SCENARIO, 32};
inline constexpr ProtocolCommand NC_SCENARIO_TIMERSTART_CMD{DEPT_SCENARIO, 33};
inline constexpr ProtocolCommand NC_SCENARIO_TIMEREND_CMD{DEPT_SCENARIO, 34};
inline constexpr ProtocolCommand NC_MISC_KQTIMERWITHLIFE_CMD{DEPT_MISC, 16};
inline constexpr ProtocolCommand NC_ACT_OBJECTSOUND_CMD{DEPT_ACT, 122};
inline constexpr ProtocolCommand NC_ACT_OBJECTEFFECT_CMD{DEPT_ACT, 123};
inline constexpr ProtocolCommand NC_ACT_EVENTCODEACT_CMD{DEPT_ACT, 124};
// A number can recur under another department: 20 is also NC_SCENARIO_CAMERAMOVE_CMD and 33 also
// NC_SCENARIO_TIMERSTART_CMD, so only both halves together tell commands apart.
inline constexpr ProtocolCommand NC_KQ_SCORERESULTLIST_CMD{DEPT_KQ, 20};
inline constexpr ProtocolCommand NC_KQ_SCORETOPLIST_CMD{DEPT_KQ, 33};
inline constexpr ProtocolCommand NC_KQ_SCOREBOARD_CMD{DEPT_KQ, 60};
inline constexpr ProtocolCommand NC_KQ_WINTER_EVENT_SCOREBOARD_CMD{DEPT_KQ, 61};

} // namespace proto
