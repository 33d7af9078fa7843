#pragma once
// The pooled list: a fixed number of slots addressed by 16-bit handles, each
// slot pointing at an element that lives elsewhere. Slots sit on one of two
// circular chains (free, used); taking and returning a slot are a few link
// updates and never allocate. Released handles come back first in, first out,
// so a handle kept by someone else is not reused at once.
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>

using ListHandle = uint16_t;

constexpr ListHandle kListHandleNone = 0xFFFF;
// The largest capacity: the sentinel takes index capacity, and 0xFFFF means none.
constexpr uint16_t kListCapacityMax = 0xFFFE;

template <class T> class List;

// Visitor over the used chain; lid_Call answers whether the walk goes on.
template <class T>
class ListIteratorDefault {
public:
    virtual ~ListIteratorDefault() = default;
    virtual bool lid_Call(T* element, ListHandle hnd) {
        (void)element;
        (void)hnd;
        return true;
    }
};

// Element storage that a list can be bound to. A list that grows (l_Extend)
// replaces the array, so it must come from new T[].
template <class T>
struct ListStorage {
    T* elements = nullptr;
    uint16_t count = 0;
};

template <class T>
class List {
public:
    struct Slot {
        T* element;
        ListHandle next;
        ListHandle prev;
        uint8_t inUse;
    };

    explicit List(uint16_t capacity) { l_Init(capacity); }
    virtual ~List() { delete[] slots_; }

    List(const List&) = delete;
    List& operator=(const List&) = delete;

    virtual T* l_AllocA(ListHandle hnd) { return AllocLinked(hnd, true); }
    virtual T* l_AllocZ(ListHandle hnd) { return AllocLinked(hnd, false); }

    virtual bool l_Free(ListHandle hnd) {
        if (slots_ == nullptr || hnd >= capacity_ || hnd == sentinel_ || !slots_[hnd].inUse)
            return false;
        Slot& s = slots_[hnd];
        slots_[s.prev].next = s.next;
        slots_[s.next].prev = s.prev;
        if (freeHead_ == kListHandleNone) {
            s.next = hnd;
            s.prev = hnd;
            freeHead_ = hnd;
        } else {
            // Tail of the free ring: just before the head.
            Slot& head = slots_[freeHead_];
            ListHandle tail = head.prev;
            s.prev = tail;
            s.next = freeHead_;
            slots_[tail].next = hnd;
            head.prev = hnd;
        }
        s.inUse = 0;
        --count_;
        return true;
    }

    virtual bool l_PushA(const T& value) { return PushCopy(value, true); }
    virtual bool l_PushZ(const T& value) { return PushCopy(value, false); }
    virtual bool l_PopA(T* out) { return PopCopy(out, true); }
    virtual bool l_PopZ(T* out) { return PopCopy(out, false); }

    // (Re)builds the slot array and both chains; the list is empty afterwards.
    void l_Init(uint16_t capacity) {
        delete[] slots_;
        slots_ = nullptr;
        capacity_ = capacity;
        sentinel_ = capacity;
        freeHead_ = kListHandleNone;
        count_ = 0;
        if (capacity == 0xFFFF)
            return;
        slots_ = new (std::nothrow) Slot[size_t(capacity) + 1];
        if (slots_ == nullptr)
            return;
        for (uint32_t i = 0; i < capacity; ++i) {
            slots_[i].element = nullptr;
            slots_[i].prev = ListHandle(i == 0 ? capacity - 1 : i - 1);
            slots_[i].next = ListHandle(i + 1 == capacity ? 0 : i + 1);
            slots_[i].inUse = 0;
        }
        if (capacity > 0)
            freeHead_ = 0;
        Slot& s = slots_[capacity];
        s.element = nullptr;
        s.next = capacity;
        s.prev = capacity;
        s.inUse = 1;
    }

    // Binds the list to an element storage; false leaves the list without slots.
    bool l_SetStorage(ListStorage<T>* storage) {
        delete[] slots_;
        slots_ = nullptr;
        storage_ = storage;
        if (storage == nullptr || storage->elements == nullptr)
            return false;
        l_Init(storage->count);
        if (slots_ == nullptr)
            return false;
        l_BindElements(storage->elements);
        return true;
    }

    // Points every unbound slot at the matching element of an array of at
    // least capacity elements (for owners that keep their own elements).
    void l_BindElements(T* elements) {
        if (slots_ == nullptr || elements == nullptr)
            return;
        for (uint32_t i = 0; i < capacity_; ++i)
            if (slots_[i].element == nullptr)
                slots_[i].element = &elements[i];
    }

    // Takes the free head; its handle goes to out. Null when the list is full.
    T* AllocNode(ListHandle* out) {
        if (freeHead_ == kListHandleNone)
            return nullptr;
        ListHandle hnd = freeHead_;
        if (out)
            *out = hnd;
        return l_AllocZ(hnd);
    }

    // Takes the first element (the card deck's pop); false when there is none.
    bool l_PopFirst(T* out) {
        if (slots_ == nullptr)
            return false;
        ListHandle first = slots_[sentinel_].next;
        if (first >= capacity_ || !slots_[first].inUse || slots_[first].element == nullptr)
            return false;
        T* element = slots_[first].element;
        if (!l_Free(first))
            return false;
        if constexpr (std::is_copy_assignable_v<T>) {
            if (out)
                *out = *element;
        }
        return true;
    }

    uint16_t l_Count() const { return count_; }
    // 0 while the list has no slots.
    uint16_t l_Capacity() const { return slots_ ? capacity_ : 0; }
    bool l_IsFull() const { return freeHead_ == kListHandleNone; }

    // Element of slot hnd whether or not it is in use.
    T* l_GetByHandle(ListHandle hnd, bool* inUse = nullptr) const {
        if (inUse)
            *inUse = false;
        if (slots_ == nullptr || hnd >= capacity_)
            return nullptr;
        if (inUse)
            *inUse = slots_[hnd].inUse != 0;
        return slots_[hnd].element;
    }

    // Element of slot hnd when in use, else null.
    T* l_GetUsed(ListHandle hnd) const {
        if (slots_ == nullptr || hnd >= capacity_ || !slots_[hnd].inUse)
            return nullptr;
        return slots_[hnd].element;
    }

    // Element at a 0-based position along the used chain from the front.
    T* GetAt(int position, ListHandle* out = nullptr) const {
        ListHandle local;
        ListHandle& hnd = out ? *out : local;
        hnd = kListHandleNone;
        if (slots_ == nullptr || position < 0)
            return nullptr;
        ListHandle h = slots_[sentinel_].next;
        for (int i = 0; h < capacity_; ++i) {
            if (!slots_[h].inUse)
                return nullptr;
            if (i == position) {
                hnd = h;
                return slots_[h].element;
            }
            h = slots_[h].next;
        }
        return nullptr;
    }

    // Walks the used chain front to back. The successor is read before the
    // visit, so a visitor may free the slot it is visiting. False when the
    // visitor stopped the walk or the chain is broken.
    bool l_Iterate(ListIteratorDefault<T>& visitor) {
        if (slots_ == nullptr)
            return true;
        ListHandle hnd = slots_[sentinel_].next;
        while (hnd < capacity_) {
            Slot& s = slots_[hnd];
            if (!s.inUse)
                return false;
            ListHandle next = s.next;
            if (s.element != nullptr && !visitor.lid_Call(s.element, hnd))
                return false;
            hnd = next;
        }
        return true;
    }
    bool l_Iterate(ListIteratorDefault<T>* visitor) { return visitor ? l_Iterate(*visitor) : false; }

    // The same walk with fn(element, list, hnd) -> bool; fn is usually a
    // member operation of T. Called for every in-use slot.
    template <class Fn>
    bool l_ForEach(Fn fn) {
        if (slots_ == nullptr)
            return true;
        ListHandle hnd = slots_[sentinel_].next;
        while (hnd < capacity_) {
            Slot& s = slots_[hnd];
            if (!s.inUse)
                return false;
            ListHandle next = s.next;
            if (!std::invoke(fn, s.element, this, hnd))
                return false;
            hnd = next;
        }
        return true;
    }

    // Grows a full list by step slots (capped at the 16-bit limit); needs an
    // element storage from new T[]. False, with the list unchanged, when a
    // slot is still free, the list cannot grow further or memory runs out.
    bool l_Extend(uint16_t step) {
        if (freeHead_ != kListHandleNone || slots_ == nullptr || storage_ == nullptr || step == 0)
            return false;
        uint32_t oldCap = capacity_;
        uint32_t newCap = oldCap + step;
        if (newCap > kListCapacityMax)
            newCap = kListCapacityMax;
        if (newCap <= oldCap)
            return false;
        T* elements = new (std::nothrow) T[newCap]();
        Slot* slots = new (std::nothrow) Slot[newCap + 1];
        if (elements == nullptr || slots == nullptr) {
            delete[] elements;
            delete[] slots;
            return false;
        }
        uint32_t keep = storage_->elements ? (storage_->count < oldCap ? storage_->count : oldCap) : 0;
        for (uint32_t i = 0; i < keep; ++i)
            elements[i] = storage_->elements[i];
        auto moved = [&](ListHandle h) { return h == oldCap ? ListHandle(newCap) : h; };
        for (uint32_t i = 0; i < oldCap; ++i) {
            slots[i] = slots_[i];
            slots[i].next = moved(slots[i].next);
            slots[i].prev = moved(slots[i].prev);
        }
        slots[newCap] = slots_[oldCap];
        slots[newCap].next = moved(slots[newCap].next);
        slots[newCap].prev = moved(slots[newCap].prev);
        slots[newCap].element = nullptr;
        for (uint32_t i = oldCap; i < newCap; ++i) {
            slots[i].prev = ListHandle(i == oldCap ? newCap - 1 : i - 1);
            slots[i].next = ListHandle(i + 1 == newCap ? oldCap : i + 1);
            slots[i].inUse = 0;
        }
        for (uint32_t i = 0; i < newCap; ++i)
            slots[i].element = &elements[i];
        delete[] slots_;
        delete[] storage_->elements;
        slots_ = slots;
        storage_->elements = elements;
        storage_->count = uint16_t(newCap);
        capacity_ = uint16_t(newCap);
        sentinel_ = uint16_t(newCap);
        freeHead_ = uint16_t(oldCap);
        return true;
    }

    // Chain access for travelers and owners that walk by handle.
    ListHandle l_Sentinel() const { return sentinel_; }
    ListHandle l_Successor(ListHandle hnd) const {
        if (slots_ == nullptr || hnd > sentinel_)
            return kListHandleNone;
        return slots_[hnd].next;
    }

protected:
    uint16_t capacity_ = 0xFFFF;
    Slot* slots_ = nullptr;
    ListHandle freeHead_ = kListHandleNone;
    ListHandle sentinel_ = 0xFFFF;
    ListStorage<T>* storage_ = nullptr;
    uint16_t count_ = 0;

private:
    T* AllocLinked(ListHandle hnd, bool front) {
        if (slots_ == nullptr || hnd >= capacity_ || slots_[hnd].inUse)
            return nullptr;
        Slot& s = slots_[hnd];
        if (s.next == hnd) {
            freeHead_ = kListHandleNone;
        } else {
            slots_[s.prev].next = s.next;
            slots_[s.next].prev = s.prev;
            if (freeHead_ == hnd)
                freeHead_ = s.next;
        }
        Slot& sen = slots_[sentinel_];
        if (front) {
            s.prev = sentinel_;
            s.next = sen.next;
            slots_[sen.next].prev = hnd;
            sen.next = hnd;
        } else {
            s.next = sentinel_;
            s.prev = sen.prev;
            slots_[sen.prev].next = hnd;
            sen.prev = hnd;
        }
        s.inUse = 1;
        ++count_;
        return s.element;
    }

    bool PushCopy(const T& value, bool front) {
        if (freeHead_ == kListHandleNone)
            return false;
        T* e = front ? l_AllocA(freeHead_) : l_AllocZ(freeHead_);
        if (e == nullptr)
            return false;
        if constexpr (std::is_copy_assignable_v<T>) {
            *e = value;
            return true;
        } else {
            return false;
        }
    }

    // An empty list answers false (its first and last slot is the sentinel).
    bool PopCopy(T* out, bool front) {
        if (slots_ == nullptr)
            return false;
        ListHandle hnd = front ? slots_[sentinel_].next : slots_[sentinel_].prev;
        if (hnd >= capacity_ || !slots_[hnd].inUse)
            return false;
        T* element = slots_[hnd].element;
        if constexpr (std::is_copy_assignable_v<T>) {
            if (out && element)
                *out = *element;
        }
        return l_Free(hnd);
    }
};

// A list that keeps its own elements.
template <class T>
class CommonList : public List<T> {
public:
    explicit CommonList(uint16_t capacity)
        : List<T>(capacity),
          elements_(capacity == 0xFFFF ? nullptr : new (std::nothrow) T[capacity]()) {
        this->l_BindElements(elements_);
    }
    ~CommonList() override { delete[] elements_; }

private:
    T* elements_;
};

// Stops at the first element, front to back, for which the comparison
// answers 0.
template <class T>
class ListSearchSame : public ListIteratorDefault<T> {
public:
    using Compare = std::function<int(T*, List<T>*, ListHandle, const void*)>;

    ListSearchSame(List<T>* list, Compare compare, const void* key)
        : lss_List(list), lss_Compare(std::move(compare)), lss_Key(key) {}

    bool lid_Call(T* element, ListHandle hnd) override {
        if (lss_Compare(element, lss_List, hnd, lss_Key) != 0)
            return true;
        lss_Found = element;
        lss_FoundHandle = hnd;
        return false;
    }

    List<T>* lss_List;
    Compare lss_Compare;
    const void* lss_Key;
    T* lss_Found = nullptr;
    ListHandle lss_FoundHandle = kListHandleNone;
};

// Frees every slot it visits: one walk empties the list.
template <class T>
class ListEraser : public ListIteratorDefault<T> {
public:
    explicit ListEraser(List<T>* list) : le_List(list) {}
    bool lid_Call(T*, ListHandle hnd) override {
        le_List->l_Free(hnd);
        return true;
    }
    List<T>* le_List;
};

// Walks a list by hand: while (t.lt_Next()) use(t.lt_Get());
template <class T>
struct ListTraveler {
    ListHandle current;
    ListHandle next;
    List<T>* list;
    T* fallback = nullptr;

    explicit ListTraveler(List<T>* l)
        : current(l->l_Sentinel()), next(l->l_Successor(l->l_Sentinel())), list(l) {}

    bool lt_Next() {
        if (next >= list->l_Capacity())
            return false;
        current = next;
        next = list->l_Successor(current);
        return true;
    }
    T* lt_Get() const {
        bool inUse = false;
        T* e = list->l_GetByHandle(current, &inUse);
        return inUse ? e : fallback;
    }
};
