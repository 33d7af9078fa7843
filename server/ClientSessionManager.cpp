/*
 * Builds a fixed pool of client sessions and keeps two lists of plain pointers into it: sessions
 * waiting for login, grouped by peer address, and sessions with newly received bytes. The pending
 * lists have no lock and belong to one thread; the ready list is filled and taken under
 * readyLock_. csm_Init must run first, as it creates the sessions and installs the hook that feeds
 * the ready list.
 */
#include "server/ClientSessionManager.h"

#include <new>

#include "foundation/AssertClass.h"

bool ClientSessionManager::csm_Init(uint32_t count) {
    {
        std::lock_guard<std::mutex> hold(readyLock_);
        ready_.clear();
    }
    pending_.clear();
    zsm_Init(0);
    sessions_.clear();
    if (count == 0)
        return true;
    // Session indexes are 16 bits wide: 65536 sessions use 0 to 65535, and one more would repeat
    // index 0.
    if (count > 0x10000)
        return false;
    zsm_Init(count);
    sessions_.reserve(count);
    // At most one pending array per session: listing never reallocates.
    pending_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        sessions_.push_back(std::make_unique<ClientSession>());
        ClientSession* s = sessions_.back().get();
        s->cs_SetIndex(uint16_t(i));
        s->zbs_SetKey(i);
        s->zbs_SetReadyList(&ClientSessionManager::NoteReceivedHook, this);
        zsm_NodeAt(i)->session = s;
    }
    std::lock_guard<std::mutex> hold(readyLock_);
    ready_.clear();
    ready_.reserve(count);
    return true;
}

void ClientSessionManager::NoteReceivedHook(void* list, ZoneBaseSession& session) {
    // Only the pool's own client sessions carry this hook.
    static_cast<ClientSessionManager*>(list)->csm_NoteReceived(static_cast<ClientSession*>(&session));
}

void ClientSessionManager::csm_NoteReceived(ClientSession* session) {
    // Duplicates are not filtered here; the caller lists a session once until zbs_Unlist.
    std::lock_guard<std::mutex> hold(readyLock_);
    ready_.push_back(session);
}

void ClientSessionManager::csm_TakeReady(std::vector<ClientSession*>& out) {
    out.clear();
    {
        std::lock_guard<std::mutex> hold(readyLock_);
        out.swap(ready_);
        // The next round's list reuses the room of this one.
        ready_.reserve(out.capacity());
    }
    // Done after the swap, so a session that receives bytes from now on goes into the new list and
    // not the one handed out.
    for (ClientSession* s : out) s->zbs_Unlist();
}

size_t ClientSessionManager::FindArray(uint32_t address) const {
    for (size_t i = 0; i < pending_.size(); ++i) {
        // Slot 0 stands for the whole array: removal closes gaps and erases an emptied array.
        // Ports are not compared, so clients behind one address share its list.
        ClientSession* first = (*pending_[i])[0];
        if (first != nullptr && first->PeerAddress().address == address)
            return i;
    }
    return pending_.size();
}

const ClientSessionManager::PendingArray* ClientSessionManager::csm_PendingOf(
    const platform::net::SocketAddress& address) const {
    size_t i = FindArray(address.address);
    return i < pending_.size() ? pending_[i].get() : nullptr;
}

void ClientSessionManager::csm_AddPending(ClientSession* session) {
    if (session == nullptr)
        return;
    size_t i = FindArray(session->PeerAddress().address);
    if (i == pending_.size()) {
        PendingArray* fresh = new (std::nothrow) PendingArray{};
        if (fresh == nullptr) {
            g_Assert.ac_AssertFail("Cannot memory allocation for array of session which is not certified yet.", 0);
            return;
        }
        (*fresh)[0] = session;
        pending_.emplace_back(fresh);
        return;
    }
    PendingArray& slots = *pending_[i];
    int slot = 0;
    while (slot < kPendingPerAddress && slots[slot] != nullptr)
        ++slot;
    if (slot < kPendingPerAddress) {
        slots[slot] = session;
        // The ninth session fills slot 8 and returns here; the tenth fills slot 9 and goes on to
        // the cut.
        if (slot < kPendingPerAddress - 1)
            return;
    }
    // The tenth waiting session of one address: all of them are cut and the
    // address starts afresh.
    for (ClientSession*& s : slots) {
        // Only a mark: the disconnect step later sets the session to closing and releases it.
        if (s != nullptr)
            s->cs_SetNumberCut(1);
        s = nullptr;
    }
    session->cs_SetNumberCut(1);
    pending_.erase(pending_.begin() + long(i));
}

int ClientSessionManager::csm_RemovePending(ClientSession* session) {
    if (session == nullptr)
        return 0;
    // The array is found by peer address, so the session must still hold the address it was added
    // under.
    size_t i = FindArray(session->PeerAddress().address);
    if (i == pending_.size())
        return 0;
    PendingArray& slots = *pending_[i];
    int slot = 0;
    while (slot < kPendingPerAddress && slots[slot] != session)
        ++slot;
    if (slot == kPendingPerAddress)
        return 0;
    // Keeps the filled slots at the front: A, B, C without B becomes A, C, null.
    for (int k = slot; k + 1 < kPendingPerAddress; ++k)
        slots[k] = slots[k + 1];
    slots[kPendingPerAddress - 1] = nullptr;
    if (slots[0] == nullptr)
        pending_.erase(pending_.begin() + long(i));
    return 1;
}
