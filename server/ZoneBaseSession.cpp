#include "server/ZoneBaseSession.h"

#include "foundation/DebugMessage.h"
#include "platform/Clock.h"
#include "server/IOCPWorkerPool.h"

namespace {
constexpr uint32_t kHeartbeatQuietMs = 30000;
constexpr uint32_t kHeartbeatAnswerMs = 180000;
// [2][command word 2/4]
constexpr uint8_t kHeartbeatFrame[3] = {0x02, 0x04, 0x08};
} // namespace

int IOCPProcessSession::Completion(IOContext* context, uint32_t bytes, uint32_t generation) {
    ZoneBaseSession& s = session_;
    if (generation != s.Generation())
        return 0;
    if (s.zbs_GetState() == ZoneBaseSession::kClosing)
        return 0;
    switch (context->kind) {
    case IOContext::kRead: {
        s.lastReceive_.store(platform::NowMs(), std::memory_order_relaxed);
        if (bytes == 0) {
            s.zbs_SetState(ZoneBaseSession::kClosing);
            return 0;
        }
        CPacket& packet = s.packet_;
        if (int64_t(packet.Fill()) + bytes > packet.Capacity()) {
            s.zbs_SetState(ZoneBaseSession::kClosing);
            return 0;
        }
        const int32_t filled = packet.cp_AddFill(int32_t(bytes));
        if (s.readyHook_ != nullptr && !s.listed_.exchange(true, std::memory_order_acq_rel))
            s.readyHook_(s.readyList_, s);
        // The read's handler posts the next one while the buffer has room. A
        // full buffer parks the read until the main thread has compacted it
        // and sends a resume. The fill this completion made decides, not a
        // fresh look: the main thread may compact a full buffer meanwhile,
        // and a read posted then would land beside the resume's (bytes
        // written twice at one place, the stream out of step). Below full
        // nothing but this handler moves the fill.
        const int32_t free = packet.Capacity() - filled;
        if (free > 0)
            s.socket_.Read(packet.Start() + filled, uint32_t(free), nullptr);
        return 1;
    }
    case IOContext::kResume: {
        int32_t free = s.packet_.FreeSpace();
        if (free > 0)
            s.socket_.Read(s.packet_.WriteArea(), uint32_t(free), nullptr);
        return 1;
    }
    case IOContext::kWrite:
        s.lastSend_.store(platform::NowMs(), std::memory_order_relaxed);
        s.socket_.WriteCallback(bytes);
        return 1;
    case IOContext::kClose:
        s.zbs_SetState(ZoneBaseSession::kClosing);
        return 0;
    default:
        return 1;
    }
}

// A failed read or write leaves a connection that can carry nothing more:
// the session is cut rather than left for the heartbeat to find.
void IOCPProcessSession::Error(IOContext* context, int error, uint32_t generation) {
    ZoneBaseSession& s = session_;
    if (generation != s.Generation())
        return;
    if (context->kind == IOContext::kWrite)
        s.socket_.WriteFailed(error);
    if (context->kind == IOContext::kRead || context->kind == IOContext::kWrite)
        s.zbs_SetState(ZoneBaseSession::kClosing);
}

ZoneBaseSession::ZoneBaseSession() : packet_(CPacket::kDeferred), handler_(*this) {
    packet_.cp_SetArrivalFlag(&inputPending_);
    socket_.SetHandler(&handler_, this);
    zbs_ResetTimes();
}

ZoneBaseSession::~ZoneBaseSession() {
    socket_.Shutdown();
    socket_.Close();
}

void ZoneBaseSession::zbs_ResetTimes() {
    uint32_t now = platform::NowMs();
    lastReceive_.store(now, std::memory_order_relaxed);
    lastSend_.store(now, std::memory_order_relaxed);
    heartbeatSent_ = 0;
}

int ZoneBaseSession::zbs_HeartbeatCheck(int) { return zbs_HeartbeatCheckAt(platform::NowMs()); }

int ZoneBaseSession::zbs_HeartbeatCheckAt(uint32_t now) {
    if (zbs_GetState() == kIdle)
        return 1;
    if (now - zbs_GetLastReceive() < kHeartbeatQuietMs) {
        heartbeatSent_ = 0;
        return 1;
    }
    if (heartbeatSent_ != 0)
        return now - heartbeatSent_ < kHeartbeatAnswerMs ? 1 : 0;
    heartbeatSent_ = now;
    return zbs_Write(kHeartbeatFrame, sizeof kHeartbeatFrame);
}

int ZoneBaseSession::zbs_Write(const void* data, uint32_t length) { return socket_.Write(data, length); }

void ZoneBaseSession::zbs_Close() {
    socket_.Shutdown();
    socket_.Close();
}

void ZoneBaseSession::BeginConnection() {
    lines_.lb_Reset();
    generation_.fetch_add(1, std::memory_order_acq_rel);
}

int ZoneBaseSession::zbs_Connect(const char* bindAddress, uint32_t bindPort, const char* peerAddress,
                                 uint32_t peerPort, IOCPWorkerPool* pool) {
    socket_.Shutdown();
    socket_.Close();
    packet_.cp_Reset();
    BeginConnection();
    if (!socket_.Connect(bindAddress, bindPort, peerAddress, peerPort))
        return 0;
    if (pool != nullptr && !Socket_Register_To_IOCP(*pool))
        return 0;
    return 1;
}

int ZoneBaseSession::Socket_Register_To_IOCP(IOCPWorkerPool& pool) {
    if (!socket_.Register(pool, key_, Generation())) {
        DebugMessage("ERROR - Socket_Register_To_IOCP Step #1, %s", FormatErrorText(0, false));
        return 0;
    }
    if (!zbs_ReadMore()) {
        DebugMessage("ERROR - Socket_Register_To_IOCP Step #2, %s", FormatErrorText(0, false));
        return 0;
    }
    return 1;
}

void ZoneBaseSession::zbs_BindAccepted(int socket, const platform::net::SocketAddress& peer) {
    // The previous connection ends before its buffer is reused.
    if (socket_.Handle() != -1 && socket_.Handle() != socket)
        socket_.Close();
    packet_.cp_Reset();
    BeginConnection();
    socket_.Attach(socket, peer);
    zbs_SetState(kConnected);
}

int ZoneBaseSession::zbs_ReadMore() { return socket_.PostResume(); }
