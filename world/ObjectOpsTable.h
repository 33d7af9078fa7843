#pragma once
// Per-kind behaviour of a later subsystem. Each subsystem above world that
// gives world objects operations declares them once, in its own header, as
// a class of virtual operations whose bodies are the neutral answers (what
// the root of the class tree answers). Each kind then uses one stateless
// instance of that class or of a class derived from it: the table starts
// with the neutral instance everywhere, and the subsystem installs its own
// instances for the kinds it serves when it starts. So world builds, links
// and is tested with the neutral answers alone, and a subsystem gives kinds
// their bodies without touching world.
//
//   struct Ops { virtual ~Ops() = default; virtual int so_Thing(OrvelObject&) { return 0; } };
//   ObjectOpsTable<Ops>::Of(obj).so_Thing(obj);
#include <cstdint>

#include "world/OrvelObject.h"

template <class Ops>
class ObjectOpsTable {
public:
    // Kinds 0-12 and one slot for the two abstract bases (kind 255).
    static constexpr unsigned kKinds = ObjectKind::Count;
    static constexpr unsigned kSlots = kKinds + 1;

    static Ops& OfKind(uint8_t kind) {
        Ops* ops = table_[kind < kKinds ? unsigned(kind) : kKinds];
        return ops ? *ops : neutral_;
    }
    static Ops& Of(const OrvelObjectClass::OrvelObject& object) { return OfKind(object.so_ObjectType()); }

    // Null gives the kind the neutral bodies again. Done at start, before
    // the main loop runs; the instance must outlive its use.
    static void Install(uint8_t kind, Ops* ops) {
        table_[kind < kKinds ? unsigned(kind) : kKinds] = ops;
    }
    static void InstallAll(Ops* ops) {
        for (Ops*& slot : table_)
            slot = ops;
    }
    static Ops& Neutral() { return neutral_; }
    // Whether the kind has an instance of its own (the start's install check).
    static bool Installed(uint8_t kind) { return table_[kind < kKinds ? unsigned(kind) : kKinds] != nullptr; }

private:
    static inline Ops neutral_{};
    static inline Ops* table_[kSlots] = {};
};
