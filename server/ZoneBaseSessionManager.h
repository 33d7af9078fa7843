#pragma once
// Free and used lists over a fixed set of sessions. Main thread only.
#include <cstdint>
#include <vector>

#include "platform/NetSocket.h"

class ZoneBaseSession;
class IOCPWorkerPool;

class ZoneBaseSessionManager {
public:
    struct Node {
        Node* previous = nullptr;
        Node* next = nullptr;
        ZoneBaseSession* session = nullptr;
        bool used = false;
    };

    ZoneBaseSessionManager() = default;
    virtual ~ZoneBaseSessionManager() = default;
    ZoneBaseSessionManager(const ZoneBaseSessionManager&) = delete;
    ZoneBaseSessionManager& operator=(const ZoneBaseSessionManager&) = delete;

    // A free session for an accepted socket (buffer reset, state 2), or null
    // with the "no session" line when every one is in use.
    virtual Node* zsm_Take(int socket, const platform::net::SocketAddress& peer);
    virtual Node* zsm_GiveBack(Node* node);

    void zsm_Init(uint32_t count);
    // Marks closing every used session whose heartbeat check fails.
    void zsm_HeartbeatSweep(IOCPWorkerPool& pool);

    uint32_t zsm_Capacity() const { return uint32_t(nodes_.size()); }
    uint32_t zsm_UsedCount() const { return used_; }
    Node* zsm_UsedHead() const { return usedHead_; }
    Node* zsm_NodeAt(uint32_t index) { return index < nodes_.size() ? &nodes_[index] : nullptr; }

private:
    std::vector<Node> nodes_;
    uint32_t used_ = 0;
    Node* usedHead_ = nullptr;
    Node* freeHead_ = nullptr;
};
