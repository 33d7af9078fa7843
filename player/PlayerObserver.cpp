#include "player/PlayerObserver.h"

#include <deque>

#include "combat/CombatService.h"
#include "world/ObjectCasts.h"
#include "world/OrvelObjectManager.h"
#include "world/OrvelPlayer.h"

namespace PlayerObserver {

namespace {

struct Pending {
    uint16_t player;
    int32_t kind, value, extra;
};

// Actions run while observers are offered an event may raise another (an
// emotion, a state, a move); it is offered after the first is done, so an
// observer is never offered two events at once.
bool g_Offering = false;
std::deque<Pending>& Queue() {
    static std::deque<Pending> q;
    return q;
}

void Offer(OrvelObjectClass::OrvelObject& player, int32_t kind, int32_t value, int32_t extra) {
    combat::ObjectOps::Of(player).sp_NotifyObservers(player, kind, value, extra);
}

} // namespace

void Notify(OrvelObjectClass::OrvelObject& player, int32_t kind, int32_t value, int32_t extra) {
    OrvelObjectClass::OrvelPlayer* p = CastToPlayer(&player);
    if (p == nullptr) return;
    // The mark is up whenever the list holds an observer: without it nothing
    // listens (every move offers an event; the list is not read for it).
    if (!g_Offering && !p->sp_HasRoutineWork(OrvelObjectClass::OrvelPlayer::kWorkObservers)) return;
    if (g_Offering) {
        if (Queue().size() < 64) Queue().push_back({uint16_t(player.so_OwnHandle()), kind, value, extra});
        return;
    }
    g_Offering = true;
    Offer(player, kind, value, extra);
    while (!Queue().empty()) {
        const Pending e = Queue().front();
        Queue().pop_front();
        if (OrvelObjectClass::OrvelObject* p = g_OrvelObjectManager.som_GetObject(e.player);
            p != nullptr && CastToPlayer(p) != nullptr)
            Offer(*p, e.kind, e.value, e.extra);
    }
    g_Offering = false;
}

void sp_ObserverRoutine(OrvelObjectClass::OrvelObject& player) {
    Notify(player, kTime, 0, 0);
    Notify(player, kRangeCheck, 0, 0);
    Notify(player, kPartyTick, 0, 0);
}

} // namespace PlayerObserver
