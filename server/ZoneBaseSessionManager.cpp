#include "server/ZoneBaseSessionManager.h"

#include "foundation/DebugMessage.h"
#include "platform/Clock.h"
#include "server/ZoneBaseSession.h"

void ZoneBaseSessionManager::zsm_Init(uint32_t count) {
    nodes_.assign(count, Node{});
    for (uint32_t i = 0; i < count; ++i) {
        nodes_[i].previous = i > 0 ? &nodes_[i - 1] : nullptr;
        nodes_[i].next = i + 1 < count ? &nodes_[i + 1] : nullptr;
    }
    freeHead_ = count > 0 ? &nodes_[0] : nullptr;
    usedHead_ = nullptr;
    used_ = 0;
}

ZoneBaseSessionManager::Node* ZoneBaseSessionManager::zsm_Take(int socket, const platform::net::SocketAddress& peer) {
    if (used_ >= nodes_.size() || freeHead_ == nullptr || freeHead_->session == nullptr) {
        struct tm t = platform::LocalTime();
        DebugMessage("* ACCEPT NO SESSION BUFFER - ERROR *%04d-%02d-%02d %02d:%02d:%02d ", t.tm_year + 1900,
                     t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
        return nullptr;
    }
    Node* node = freeHead_;
    node->session->zbs_BindAccepted(socket, peer);
    // Cut from the free list, put at the front of the used list.
    freeHead_ = node->next;
    if (freeHead_ != nullptr)
        freeHead_->previous = nullptr;
    node->previous = nullptr;
    node->next = usedHead_;
    if (usedHead_ != nullptr)
        usedHead_->previous = node;
    usedHead_ = node;
    node->used = true;
    ++used_;
    return node;
}

ZoneBaseSessionManager::Node* ZoneBaseSessionManager::zsm_GiveBack(Node* node) {
    if (node == nullptr || node < nodes_.data() || node >= nodes_.data() + nodes_.size())
        return nullptr;
    // Only a used node goes back: a second give-back would corrupt both lists.
    if (!node->used)
        return nullptr;
    node->used = false;
    if (node->previous != nullptr)
        node->previous->next = node->next;
    else
        usedHead_ = node->next;
    if (node->next != nullptr)
        node->next->previous = node->previous;
    node->previous = nullptr;
    node->next = freeHead_;
    if (freeHead_ != nullptr)
        freeHead_->previous = node;
    freeHead_ = node;
    --used_;
    return node;
}

// One clock read per sweep; a dead session is marked closing here (the main
// thread owns the close, so nothing needs to travel through a worker).
void ZoneBaseSessionManager::zsm_HeartbeatSweep(IOCPWorkerPool&) {
    uint32_t now = platform::NowMs();
    for (Node* n = usedHead_; n != nullptr; n = n->next)
        if (n->session != nullptr && n->session->zbs_HeartbeatCheckAt(now) == 0)
            n->session->zbs_SetState(ZoneBaseSession::kClosing);
}
