#pragma once
// One TCP connection on the completion port: a read posted into the owner's
// buffer, and a chain of send buffers with at most one system write in
// flight. Completions reach the handler named by the socket's contexts.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/CompletionPort.h"
#include "platform/NetSocket.h"

class CIOCP_Process_Interfece;
class IOCPWorkerPool;
struct CIOBuffer;

struct IOContext {
    // kResume: the main thread gave the receive buffer room back; the worker
    // that takes it posts the next read.
    enum Kind : uint32_t { kRead = 0, kWrite = 1, kClose = 2, kQuit = 3, kResume = 4 };
    uint32_t kind = kRead;
    CIOCP_Process_Interfece* handler = nullptr;
    void* owner = nullptr;
};

// Receives the completions of the contexts that name it. generation is the
// one the socket was registered with; a handler compares it with its owner's.
class CIOCP_Process_Interfece {
public:
    virtual int Completion(IOContext* context, uint32_t bytes, uint32_t generation);
    // A read or write failed in the system (error is its errno).
    virtual void Error(IOContext* context, int error, uint32_t generation);
    virtual ~CIOCP_Process_Interfece() = default;
};

class CSocket_IOCP {
public:
    // A peer that stops reading cannot make the queued output grow past its
    // limit: a game client's is small, a server link's holds a mass save.
    static constexpr uint32_t kClientPendingLimit = 512u * 1024;
    static constexpr uint32_t kLinkPendingLimit = 64u * 1024 * 1024;
    static constexpr uint32_t kDefaultPendingLimit = kLinkPendingLimit;
    // While the send-buffer pool is under pressure a client holding more
    // than this is cut, so that one slow reader cannot starve the rest.
    static constexpr uint32_t kClientPressureShare = 64u * 1024;

    CSocket_IOCP();
    ~CSocket_IOCP();
    CSocket_IOCP(const CSocket_IOCP&) = delete;
    CSocket_IOCP& operator=(const CSocket_IOCP&) = delete;

    // Points the three contexts at a handler and an owner.
    void SetHandler(CIOCP_Process_Interfece* handler, void* owner);

    int Read(void* buffer, uint32_t n, uint32_t* count);
    // Queues bytes (1). Answers 0 on a socket that is closed or was cut; past
    // the pending limit, or when no send buffer is left, the socket is cut:
    // once per connection, one log line, one close posted to the owner's
    // handler.
    int Write(const void* data, uint32_t length);
    void WriteCallback(uint32_t transferred);
    // The system failed the write in flight: the chain goes.
    void WriteFailed(int error);
    int Shutdown();
    int Close();
    int Connect(const char* bindAddress, uint32_t bindPort, const char* peerAddress, uint32_t peerPort);
    // Queues a close completion for this socket on the pool's port.
    int PostClose(IOCPWorkerPool& pool);
    // Queues a resume completion (the worker re-arms the read).
    int PostResume();
    // True once a write limit cut this connection.
    bool WasCut();

    // Takes an accepted or connected socket (any earlier one is closed first).
    void Attach(int socket, const platform::net::SocketAddress& peer);
    // Registers with the pool's port; key and generation come back with
    // every completion.
    bool Register(IOCPWorkerPool& pool, uint32_t key, uint32_t generation);
    bool IsRegistered() const { return port_ != nullptr; }

    int Handle() const { return socket_.load(std::memory_order_acquire); }
    const platform::net::SocketAddress& PeerAddress() const { return peer_; }
    uint32_t Pending();
    // pressureShare: what the socket may hold while the pool is under
    // pressure (by default the limit itself).
    void SetPendingLimit(uint32_t bytes, uint32_t pressureShare = 0) {
        std::lock_guard<std::mutex> hold(lock_);
        pendingLimit_ = bytes;
        pressureShare_ = pressureShare != 0 ? pressureShare : bytes;
    }

    IOContext& ReadContext() { return read_; }
    IOContext& WriteContext() { return write_; }
    IOContext& CloseContext() { return close_; }
    IOContext& ResumeContext() { return resume_; }

private:
    void DropChainLocked();
    void LogWriteFailure(const char* where, int s, int error);
    // Marks the connection cut; true the first time (the caller then logs
    // and posts the close, outside the lock).
    bool CutLocked();
    // Asks the owner's handler to cut the connection.
    void PostCut(platform::CompletionPort* port, platform::ChannelRef channel);

    std::atomic<int> socket_{-1};
    platform::net::SocketAddress peer_;
    CIOCP_Process_Interfece inert_;
    IOContext write_;
    IOContext read_;
    IOContext close_;
    IOContext resume_;
    std::mutex lock_;
    bool cut_ = false;
    uint32_t pending_ = 0;
    CIOBuffer* first_ = nullptr;
    CIOBuffer* last_ = nullptr;
    uint32_t pendingLimit_ = kDefaultPendingLimit;
    uint32_t pressureShare_ = kDefaultPendingLimit;
    platform::CompletionPort* port_ = nullptr;
    platform::ChannelRef channel_;
};
