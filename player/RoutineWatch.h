#pragma once
// A player state's watch over its player's periodic work marks
// (OrvelPlayer::RoutineWork): the state's writes that may give one of the
// periodic checks work raise that check's mark through it. A state assigned
// whole raises them all; a player without a bound state (one made outside
// the player pool) runs every check that reads the state, each round.
#include <cstdint>

namespace OrvelObjectClass {
class OrvelPlayer;
}

class RoutineWatch {
public:
    RoutineWatch() = default;
    // A copy watches no player; an assignment keeps its own and tells him
    // that everything may have changed.
    RoutineWatch(const RoutineWatch&) {}
    RoutineWatch& operator=(const RoutineWatch&);
    ~RoutineWatch();
    // From now on this state is the player's: all his state marks rise.
    void Bind(OrvelObjectClass::OrvelPlayer* player);

    // HP, SP, LP or what the client was last told of them changed.
    void PointsChanged() const;
    // The character's class was set.
    void ClassChanged() const;

private:
    void Raise(uint32_t bits) const;
    OrvelObjectClass::OrvelPlayer* player_ = nullptr;
};
