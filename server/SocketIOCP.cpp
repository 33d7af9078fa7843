/*
 * Keeps one TCP connection and sends its output as a chain of pooled buffers. Write appends to the
 * chain, but just the first buffer is with the completion port; WriteCallback releases it and
 * hands over the next. A connection that exceeds its send limits or gets no buffer is cut: its
 * queue is trimmed, later writes are refused and the close context is posted. Attach or Connect
 * supplies the socket, and Register has to follow before Read or Write can work. lock_ guards the
 * chain, its byte count and the cut flag.
 */
#include "server/SocketIOCP.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "foundation/DebugMessage.h"
#include "foundation/OrvelLog.h"
#include "server/IOBufferContainer.h"
#include "server/IOCPWorkerPool.h"

int CIOCP_Process_Interfece::Completion(IOContext*, uint32_t, uint32_t) { return 1; }
void CIOCP_Process_Interfece::Error(IOContext*, int, uint32_t) {}

// Each kind of operation has its own context, so a completion tells by its context what finished.
CSocket_IOCP::CSocket_IOCP() {
    write_.kind = IOContext::kWrite;
    read_.kind = IOContext::kRead;
    close_.kind = IOContext::kClose;
    resume_.kind = IOContext::kResume;
    SetHandler(&inert_, nullptr);
}

// Shutdown needs the registration to push out deferred output, so it comes before Close, which
// drops it.
CSocket_IOCP::~CSocket_IOCP() {
    Shutdown();
    Close();
    std::lock_guard<std::mutex> hold(lock_);
    DropChainLocked();
}

void CSocket_IOCP::SetHandler(CIOCP_Process_Interfece* handler, void* owner) {
    for (IOContext* c : {&write_, &read_, &close_, &resume_}) {
        // A null handler is replaced by inert_, so a completion finds an object to call.
        c->handler = handler != nullptr ? handler : &inert_;
        c->owner = owner;
    }
}

uint32_t CSocket_IOCP::Pending() {
    std::lock_guard<std::mutex> hold(lock_);
    return pending_;
}

void CSocket_IOCP::Attach(int socket, const platform::net::SocketAddress& peer) {
    if (Handle() != -1 && Handle() != socket)
        Close();
    peer_ = peer;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Cleared before the new socket is published; otherwise a write on the new connection
        // could be refused for the old one's cut.
        cut_ = false;
    }
    socket_.store(socket, std::memory_order_release);
}

bool CSocket_IOCP::Register(IOCPWorkerPool& pool, uint32_t key, uint32_t generation) {
    int s = Handle();
    if (s == -1)
        return false;
    if (port_ != nullptr)
        port_->Dissociate(channel_);
    platform::ChannelRef ref = pool.Register(s, key, generation);
    if (!ref.valid()) {
        // With no port left, later reads and writes fail with EBADF instead of using the old
        // channel.
        port_ = nullptr;
        channel_ = {};
        return false;
    }
    std::lock_guard<std::mutex> hold(lock_);
    port_ = &pool.Port();
    channel_ = ref;
    return true;
}

// Starts a read and does not wait for it: 1 means the port took the request. The buffer has to
// stay valid until the read completes.
int CSocket_IOCP::Read(void* buffer, uint32_t n, uint32_t* count) {
    if (n == 0)
        DebugMessage("ERROR - CSocket_IOCP::Receive, m_Socket(%d), dwNumBytes(%d), IP(%d.%d.%d.%d)", Handle(), int(n),
                     peer_.Byte(0), peer_.Byte(1), peer_.Byte(2), peer_.Byte(3));
    int error = 0;
    platform::CompletionPort* port = port_;
    if (port == nullptr || !port->Read(channel_, buffer, n, &read_, &error)) {
        if (port == nullptr)
            error = EBADF;
        DebugMessage("CSocket_IOCP::Read, ERROR=%d, m_Socket=%d, pBuffer=%p, dwNumBytes:%d, ReadBytes:%d", error,
                     Handle(), buffer, int(n), 0);
        return 0;
    }
    if (count != nullptr)
        *count = 0;
    return 1;
}

void CSocket_IOCP::LogWriteFailure(const char* where, int s, int error) {
    if (!platform::net::IsQuietWriteError(error)) {
        char text[96];
        // The doubled percent signs survive this snprintf as single ones; it fills in where, and
        // DebugMessage then fills in the socket and the error.
        snprintf(text, sizeof text, "%s %%#x(%%#x) err=%%d", where);
        DebugMessage(text, s, s, error);
    }
    Logs::Socket_IOCP_Write.ol_Write("CSocket_IOCP::Write %#x(%#x) err=%d", s, s, error);
}

// The queued output goes back to the pool at once (only the buffer in
// flight stays until its completion or the close).
bool CSocket_IOCP::CutLocked() {
    // The caller holds lock_. Just the first cut returns true, so when several writes fail, one of
    // them logs and posts the close.
    if (cut_)
        return false;
    cut_ = true;
    if (first_ != nullptr) {
        IOBufferContainer& pool = IOBufferContainer::Instance();
        while (CIOBuffer* b = first_->next) {
            first_->next = b->next;
            pool.GiveBack(b);
        }
        last_ = first_;
        // The buffer in flight still counts: with buffers of 100, 200 and 50 bytes queued,
        // pending_ falls from 350 to 100.
        pending_ = first_->size;
    }
    return true;
}

// Called without lock_, on a port and channel copied under it. An unregistered connection gets no
// close posted.
void CSocket_IOCP::PostCut(platform::CompletionPort* port, platform::ChannelRef channel) {
    if (port != nullptr)
        port->Post(channel, &close_, 0);
}

bool CSocket_IOCP::WasCut() {
    std::lock_guard<std::mutex> hold(lock_);
    return cut_;
}

// Copies the data into pooled buffers, so the caller may reuse its memory on return. 1 means
// everything was queued, not that it was sent.
int CSocket_IOCP::Write(const void* data, uint32_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // Oversize data is reported and still sent, split below. A nonzero first byte is the size,
    // with the command word after it; a zero first byte is followed by a 16-bit size and then the
    // word. The word holds six high and ten low bits: 2053 prints as 2,5.
    if (length > CIOBuffer::kCapacity) {
        uint16_t word;
        if (bytes[0] != 0) {
            memcpy(&word, bytes + 1, 2);
            DebugMessage("WARNING - CSocket_IOCP::Send, OVERMAX SIZE,TYPE_0, PacketSize=%d, Netcmd=%d,%d", bytes[0],
                         word >> 10, word & 0x3ff);
        } else {
            uint16_t size;
            memcpy(&size, bytes + 1, 2);
            memcpy(&word, bytes + 3, 2);
            DebugMessage("WARNING - CSocket_IOCP::Send, OVERMAX SIZE,TYPE_1, PacketSize=%d, Netcmd=%d,%d", size,
                         word >> 10, word & 0x3ff);
        }
    }
    if (length == 0)
        return 1;
    IOBufferContainer& pool = IOBufferContainer::Instance();
    // Logging and posting happen after the lock is let go: a worker
    // finishing this socket's write never waits on a log file.
    enum { kNone, kOverLimit, kPressure, kNoBuffer } refusal = kNone;
    uint32_t pendingThen = 0;
    platform::CompletionPort* port = nullptr;
    platform::ChannelRef channel;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (cut_)
            return 0;  // cut already: said and posted once
        if (Handle() != -1) {
            // Added in 64 bits, so a large length cannot wrap round and slip under the limit.
            uint64_t after = pending_ + uint64_t(length);
            if (after > pendingLimit_)
                refusal = kOverLimit;
            else if (after > pressureShare_ && pool.UnderPressure())
                refusal = kPressure;
            if (refusal != kNone) {
                CutLocked();
                pendingThen = pending_;
                port = port_;
                channel = channel_;
            }
        }
    }
    if (refusal == kOverLimit)
        DebugMessage("ERROR - CSocket_IOCP::Write, PENDING OVER LIMIT m_Socket=%d, m_nPendingWrite=%u, Length=%u",
                     Handle(), pendingThen, length);
    if (refusal == kPressure)
        DebugMessage("ERROR - CSocket_IOCP::Write, SEND BUDGET LOW m_Socket=%d, m_nPendingWrite=%u, Length=%u",
                     Handle(), pendingThen, length);
    if (refusal != kNone) {
        PostCut(port, channel);
        return 0;
    }
    for (uint32_t offset = 0; offset < length;) {
        // Data of kCapacity + 10 bytes becomes one full buffer and one of 10 bytes.
        uint32_t size = length - offset < CIOBuffer::kCapacity ? length - offset : CIOBuffer::kCapacity;
        CIOBuffer* buffer = pool.Take();
        if (buffer == nullptr) {
            bool first;
            {
                std::lock_guard<std::mutex> hold(lock_);
                // Earlier pieces may be queued already, and going on after a gap would give the
                // peer a broken stream, so the connection is cut.
                first = CutLocked();
                port = port_;
                channel = channel_;
            }
            if (first) {
                DebugMessage("ERROR - CSocket_IOCP::Write, NO SEND BUFFER m_Socket=%d", Handle());
                PostCut(port, channel);
            }
            return 0;
        }
        memcpy(buffer->data, bytes + offset, size);
        buffer->size = size;
        offset += size;

        int failure = 0;
        {
            std::lock_guard<std::mutex> hold(lock_);
            // Checked again for each piece, because the lock was free while the buffer was taken
            // and filled, and the socket may have been closed or cut meanwhile.
            if (Handle() == -1 || cut_) {
                if (!cut_)
                    DebugMessage("CSocket_IOCP::Write, INVALID m_Socket=%d", Handle());
                pool.GiveBack(buffer);
                return 0;
            }
            pending_ += size;
            if (first_ == nullptr) {
                first_ = last_ = buffer;
                // Preset for a connection without a port, where no call supplies an error.
                failure = EBADF;
                // The socket's worker sends it: the writer (the main thread's
                // flush above all) pays no system call, and what it writes
                // before the worker gets there joins the chain.
                if (port_ != nullptr && port_->Write(channel_, buffer->data, buffer->size, &write_, &failure, true))
                    failure = 0;
                else
                    DropChainLocked();
            } else if (first_ == last_) {
                // The one buffer is already with the port at a fixed size. Bytes added to it would
                // make WriteCallback see a mismatch and drop the chain, so a new buffer is linked.
                last_->next = buffer;
                last_ = buffer;
            } else if (last_->size + size <= CIOBuffer::kCapacity) {
                // The tail is not with the port yet, so small writes are merged: a tail of 100
                // bytes and a piece of 50 leave as one buffer of 150.
                memcpy(last_->data + last_->size, buffer->data, size);
                last_->size += size;
                pool.GiveBack(buffer);
            } else {
                last_->next = buffer;
                last_ = buffer;
            }
        }
        if (failure != 0) {
            LogWriteFailure("CSocket_IOCP::Write", Handle(), failure);
            return 0;
        }
    }
    return 1;
}

// Retires the first buffer and hands the next one to the port, which keeps the bytes in order.
// After a cut no next buffer is left, so sending ends here.
void CSocket_IOCP::WriteCallback(uint32_t transferred) {
    char ip[16];
    int failure = 0;
    CIOBuffer* done = nullptr;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (first_ == nullptr) {
            DebugMessage("m_pFirstBuf = NULL - WriteCallback, IP=%s:%d, SOCKET=%d, dwTransferred=%d, m_nPendingWrite=%d",
                         platform::net::FormatAddress(peer_, ip, sizeof ip), peer_.HostPort(), Handle(),
                         int(transferred), int(pending_));
            DropChainLocked();
            return;
        }
        // A completion has to cover the whole buffer; with any other count the position in the
        // stream is unknown and the rest is dropped.
        if (transferred != first_->size) {
            DebugMessage("MISSMATCH - WriteCallback, dwTransferred=%d, FirstBFSize=%d, IP=%s:%d, SOCKET=%d, "
                         "m_nPendingWrite=%d",
                         int(transferred), int(first_->size), platform::net::FormatAddress(peer_, ip, sizeof ip),
                         peer_.HostPort(), Handle(), int(pending_));
            DropChainLocked();
            return;
        }
        pending_ -= transferred;
        done = first_;
        first_ = first_->next;
        done->next = nullptr;
        if (first_ == nullptr) {
            last_ = nullptr;
        } else {
            failure = EBADF;
            if (port_ != nullptr && port_->Write(channel_, first_->data, first_->size, &write_, &failure))
                failure = 0;
            else
                DropChainLocked();
        }
    }
    IOBufferContainer::Instance().GiveBack(done);
    if (failure != 0)
        LogWriteFailure("CSocket_IOCP::WriteCallback", Handle(), failure);
}

void CSocket_IOCP::WriteFailed(int error) {
    {
        std::lock_guard<std::mutex> hold(lock_);
        // Nothing queued behind a failed buffer may be sent, as the peer would miss the bytes
        // between.
        DropChainLocked();
    }
    LogWriteFailure("CSocket_IOCP::WriteCallback", Handle(), error);
}

// The caller holds lock_, and no buffer of the chain may still be in use by the port.
void CSocket_IOCP::DropChainLocked() {
    IOBufferContainer& pool = IOBufferContainer::Instance();
    while (CIOBuffer* b = first_) {
        first_ = b->next;
        // Clamped because pending_ is unsigned: taking off more than it holds would wrap to a huge
        // count.
        pending_ -= b->size < pending_ ? b->size : pending_;
        pool.GiveBack(b);
    }
    first_ = last_ = nullptr;
    pending_ = 0;
}

int CSocket_IOCP::Shutdown() {
    int s = Handle();
    if (s == -1)
        return 1;
    // What was handed to the worker and not sent yet goes before the end.
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (port_ != nullptr)
            port_->SendDeferred(channel_);
    }
    // Ends the sending direction; the descriptor stays open until Close.
    int ret = platform::net::ShutdownSend(s);
    if (ret == 0)
        return 1;
    int error = platform::net::LastError();
    // A peer that has already gone leaves nothing to shut down, so this counts as success.
    if (platform::net::IsConnectionGone(error))
        return 1;
    DebugMessage("ERROR - CSocket_IOCP::Shutdown : ret(%d), GetLastError(%d), WsaError(%d)", ret, error, error);
    return 0;
}

// May be called again: without a socket it just empties the chain and returns 1.
int CSocket_IOCP::Close() {
    int result = 1;
    int s = Handle();
    if (s != -1) {
        // Forget the registration first: once it is gone no worker touches
        // the buffers of this connection any more.
        if (port_ != nullptr) {
            port_->Dissociate(channel_);
            std::lock_guard<std::mutex> hold(lock_);
            port_ = nullptr;
            channel_ = {};
        }
        int ret = platform::net::Close(s);
        if (ret != 0) {
            int error = platform::net::LastError();
            DebugMessage("ERROR - CSocket_IOCP::Close : ret(%d), GetLastError(%d), WsaError(%d)", ret, error, error);
            result = 0;
        }
        // The descriptor is released even when close reports an error.
        socket_.store(-1, std::memory_order_release);
    }
    std::lock_guard<std::mutex> hold(lock_);
    // Comes after the registration is dropped, since the first buffer may have been in flight
    // until then.
    DropChainLocked();
    return result;
}

int CSocket_IOCP::Connect(const char* bindAddress, uint32_t bindPort, const char* peerAddress, uint32_t peerPort) {
    Shutdown();
    Close();
    platform::net::SocketAddress local, remote;
    // Both addresses are converted before a socket is made, so a bad one leaves nothing to
    // release.
    if (!platform::net::MakeAddress(bindAddress, bindPort, &local) ||
        !platform::net::MakeAddress(peerAddress, peerPort, &remote))
        return 0;
    int s = platform::net::CreateTcpSocket();
    if (s == -1)
        return 0;
    {
        std::lock_guard<std::mutex> hold(lock_);
        cut_ = false;
    }
    // Stored before the bind and the connect, so that Close can find and release the descriptor if
    // either fails.
    socket_.store(s, std::memory_order_release);
    if (!platform::net::Bind(s, local) || !platform::net::Connect(s, remote)) {
        Close();
        return 0;
    }
    peer_ = remote;
    return 1;
}

int CSocket_IOCP::PostClose(IOCPWorkerPool& pool) {
    platform::ChannelRef channel;
    {
        std::lock_guard<std::mutex> hold(lock_);
        // A connection registered with another pool, or with none, leaves the channel empty
        // instead of passing a foreign one to this pool.
        if (port_ == &pool.Port())
            channel = channel_;
    }
    return pool.Post(channel, &close_, 0) ? 1 : 0;
}

int CSocket_IOCP::PostResume() {
    platform::CompletionPort* port;
    platform::ChannelRef channel;
    {
        std::lock_guard<std::mutex> hold(lock_);
        port = port_;
        channel = channel_;
    }
    // Posted after lock_ is released; returns 0 when the connection has no port or the port
    // refuses.
    return port != nullptr && port->Post(channel, &resume_, 0) ? 1 : 0;
}
