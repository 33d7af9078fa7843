/*
 * Each search builds a finder around its key, hands it to one kind's list and then reads the
 * result from the shared base. The callback's return value steers the walk: true moves on, false
 * ends it. No finder checks an object's kind, so the caller's downcast relies on the list chosen.
 */
#pragma once
// Visitors the object manager walks a kind list with; each stops at the
// first object in use that matches its key.
#include <cstdint>

#include "foundation/Names.h"
#include "foundation/PooledList.h"
#include "world/OrvelObject.h"

class OrvelFinderBase : public ListIteratorDefault<OrvelObjectClass::OrvelObject> {
public:
    // Stays null when nothing matches. Nothing resets it, so each walk needs a fresh finder.
    OrvelObjectClass::OrvelObject* found = nullptr;

protected:
    bool Found(OrvelObjectClass::OrvelObject* element) {
        found = element;
        return false;
    }
};

class OrvelCharRegnumFinder : public OrvelFinderBase {
public:
    explicit OrvelCharRegnumFinder(uint32_t characterNumber) : key_(characterNumber) {}
    bool lid_Call(OrvelObjectClass::OrvelObject* element, ListHandle) override {
        return element->so_GetRegistNumber() == key_ ? Found(element) : true;
    }

private:
    uint32_t key_;
};

// All 20 bytes compare, padding included.
class OrvelCharIDFinder : public OrvelFinderBase {
public:
    explicit OrvelCharIDFinder(const Name5* name) : key_(name) {}
    bool lid_Call(OrvelObjectClass::OrvelObject* element, ListHandle) override {
        return element->so_GetName() == *key_ ? Found(element) : true;
    }

private:
    // Borrowed, not copied: the name must outlive the walk.
    const Name5* key_;
};

class OrvelMobIDFinder : public OrvelFinderBase {
public:
    explicit OrvelMobIDFinder(uint16_t mobId) : key_(mobId) {}
    bool lid_Call(OrvelObjectClass::OrvelObject* element, ListHandle) override {
        return element->so_GetMobID() == key_ ? Found(element) : true;
    }

private:
    uint16_t key_;
};

class OrvelMoverFinder : public OrvelFinderBase {
public:
    OrvelMoverFinder(uint32_t key1, uint32_t key2) : key1_(key1), key2_(key2) {}
    // Passes over an object whose link data can't be had; keys 7 and 3 also skip owner 7 with
    // first link 4.
    bool lid_Call(OrvelObjectClass::OrvelObject* element, ListHandle) override;

private:
    uint32_t key1_;
    uint32_t key2_;
};
