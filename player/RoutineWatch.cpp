#include "player/RoutineWatch.h"

#include "world/OrvelPlayer.h"

using OrvelObjectClass::OrvelPlayer;

RoutineWatch& RoutineWatch::operator=(const RoutineWatch&) {
    // The speeds' parameters came with the state.
    walk_rest::InputsChanged();
    Raise(OrvelPlayer::kWorkStateMarks);
    return *this;
}

RoutineWatch::~RoutineWatch() {
    if (player_ != nullptr) walk_rest::InputsChanged();
    if (player_ != nullptr) player_->sp_NoteRoutineWork(OrvelPlayer::kWorkStateUnwatched | OrvelPlayer::kWorkStateMarks);
}

void RoutineWatch::Bind(OrvelPlayer* player) {
    player_ = player;
    if (player_ == nullptr) return;
    walk_rest::InputsChanged();
    player_->sp_LowerRoutineWork(OrvelPlayer::kWorkStateUnwatched);
    player_->sp_NoteRoutineWork(OrvelPlayer::kWorkStateMarks);
}

void RoutineWatch::PointsChanged() const { Raise(OrvelPlayer::kWorkPointInforms); }
void RoutineWatch::ClassChanged() const { Raise(OrvelPlayer::kWorkClassRoutine); }

void RoutineWatch::Raise(uint32_t bits) const {
    if (player_ == nullptr) return;
    player_->sp_NoteRoutineWork(bits);
    // A walker rests only while nothing of its own changes (an HP of 0 stops its steps).
    if (player_->smo_WalkResting()) player_->sp_Wake();
}
