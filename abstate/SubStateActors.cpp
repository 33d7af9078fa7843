#include "abstate/SubAbnormalStateActor.h"

namespace AbnormalStateContainer {

template <class A> A* ActorCluster::ac_Make() {
    owned_.push_back(std::make_unique<A>());
    return static_cast<A*>(owned_.back().get());
}

// Every type the base actor until the actors of the types stand.
void ActorCluster::ac_Build() {
    for (auto& entry : table_)
        entry = &base_;
    dmgState_ = &base_;
}

} // namespace AbnormalStateContainer
