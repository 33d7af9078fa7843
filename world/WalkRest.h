#pragma once
// A walking player's rest between two points of its line. While nothing
// else of its round is due, the steps of a walk between one unit and the
// next set the same point again and do nothing more than re-sort its links
// where a neighbour's change asks it, so the walker leaves the round's walk
// until its next unit (or the walk's end), the tick moves, or a wake comes,
// and the walk takes those re-sorts (world/ObjectRoutines.cpp,
// OrvelPlayer::sp_RestAfterRound; world/OrvelObjectManager.cpp).
#include <cstdint>

struct WalkRest {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // The clock's millisecond of the walker's next change; kNone: no rest.
    uint32_t due = kNone;
    // The count of the walks' inputs (walk_rest::Inputs) when it lay down.
    uint32_t inputs = 0;
    // The line's start and length, and the clock of its last step: the
    // routine's when it lay down, then each walk's that passed it over (its
    // steps stood on the point, and the first routine after the rest takes
    // up their timing). Whether a walk's step would be one, none or more.
    uint32_t start = 0, total = 0, stepMs = 0;
    // A neighbour's change left its links where a re-sort to the same point
    // may do more than settle them: the walk that passes it over re-sorts
    // them, as its step would (OrvelObject::so_ResortInPlace).
    bool resort = false;
};

namespace walk_rest {

// Counts the changes of what a resting walker's step reads besides its own
// line and what wakes it: any player's speed parameters and any object's
// sight (the rest does not know whose). The block data moves
// MapBlock::g_BlockGeneration instead.
inline uint32_t g_InputChanges = 0;
inline void InputsChanged() { ++g_InputChanges; }

// Rests lain down (benchmarks read it).
inline uint64_t g_Rests = 0;

// Off in the side-by-side runs that compare with every round run.
inline bool g_Use = true;
inline void Use(bool on) { g_Use = on; }

} // namespace walk_rest
