#pragma once
// What the zone sends on a link set (world manager, game database): the
// set's first link bound to a loopback connection whose far end the test
// reads, connected and verified as a peer that has shaken hands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/NetSocket.h"
#include "server/IOCPWorkerPool.h"
#include "server/ProtocolPacket.h"
#include "server/ServerLinkSet.h"
#include "support/Loopback.h"

namespace zone_test {

template <class Session>
class LinkCapture {
public:
    explicit LinkCapture(ServerLinkSet<Session>& set) : set_(set) {
        set_.sls_Reset();
        if (pool_.Start(1, true) != 1) {
            ADD_FAILURE() << "no completion thread";
            return;
        }
        peer_ = ConnectLoopback(listener_.port);
        platform::net::SocketAddress from;
        int accepted = listener_.Accept(&from);
        if (peer_ == -1 || accepted == -1) {
            ADD_FAILURE() << "no loopback connection";
            return;
        }
        Session& link = set_.sls_Session(0);
        link.zbs_BindAccepted(accepted, from);
        link.zbs_ResetTimes();
        if (link.Socket_Register_To_IOCP(pool_) != 1) ADD_FAILURE() << "link not registered";
        set_.sls_SetVerified(link);
    }
    ~LinkCapture() {
        set_.sls_Reset();
        pool_.Stop();
        if (peer_ != -1) platform::net::Close(peer_);
    }
    LinkCapture(const LinkCapture&) = delete;
    LinkCapture& operator=(const LinkCapture&) = delete;

    // Every packet sent on the link since the last call (command word and
    // body each): a mark of its own goes out behind them and is read up to.
    std::vector<std::string> Sent() {
        PacketBuilder<8> mark;
        mark.pp_SetProtocol(kMark.department, kMark.command);
        mark.pp_SetPacketLen(2);
        std::vector<std::string> out;
        if (!set_.sls_SendPacket(mark)) {
            ADD_FAILURE() << "the link is not usable";
            return out;
        }
        for (;;) {
            std::string frame = NextFrame();
            if (frame.size() < 2) {
                ADD_FAILURE() << "the link fell silent before its mark";
                return out;
            }
            uint16_t word;
            memcpy(&word, frame.data(), 2);
            if (frame.size() == 2 && word == kMark.Word()) return out;
            out.push_back(std::move(frame));
        }
    }

private:
    static constexpr ProtocolCommand kMark{63, 1023};

    std::string NextFrame() {
        std::string head = ReceiveExactly(peer_, 1);
        if (head.size() != 1) return {};
        size_t n = uint8_t(head[0]);
        if (n == 0) {
            std::string wide = ReceiveExactly(peer_, 2);
            if (wide.size() != 2) return {};
            uint16_t n16;
            memcpy(&n16, wide.data(), 2);
            n = n16;
        }
        return ReceiveExactly(peer_, n);
    }

    ServerLinkSet<Session>& set_;
    IOCPWorkerPool pool_;
    LoopbackListener listener_;
    int peer_ = -1;
};

} // namespace zone_test
