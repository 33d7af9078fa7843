#pragma once
// What the database peer's play files share: reading a request's fields,
// writing an answer's, finding stored items, and the {handle, charNo} head
// every department-13 answer starts with.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "tools/peers/FrameCodec.h"
#include "tools/peers/ItemStore.h"

namespace peers::play {

// A field of a request body; zero past its end (the rule's length check
// refuses short bodies before anything is applied).
template <class T> T Field(const std::string &body, size_t offset) {
  T v{};
  if (offset + sizeof v <= body.size())
    std::memcpy(&v, body.data() + offset, sizeof v);
  return v;
}

template <class T> void Put(std::string &s, T v) {
  s.append(reinterpret_cast<const char *>(&v), sizeof v);
}

constexpr uint16_t Word(uint32_t department, uint32_t command) {
  return uint16_t(department << 10 | command);
}

inline StoredItem *ByRegNo(CharacterItems &items, uint64_t regNo) {
  for (StoredItem &i : items.items)
    if (i.regNo == regNo)
      return &i;
  return nullptr;
}

// The item at a cell word (box in the high six bits, slot below).
inline StoredItem *At(CharacterItems &items, uint16_t word) {
  for (StoredItem &i : items.items)
    if (i.box == uint8_t(word >> 10) && i.slot == (word & 0x3FF))
      return &i;
  return nullptr;
}

inline void Remove(CharacterItems &items, uint64_t regNo) {
  items.items.erase(
      std::remove_if(items.items.begin(), items.items.end(),
                     [&](const StoredItem &i) { return i.regNo == regNo; }),
      items.items.end());
}

// The character of a request: the number after the handle, once the body
// holds at least need bytes.
inline bool CharAt2(const Frame &f, uint32_t *charNo, size_t need) {
  if (f.body.size() < need)
    return false;
  *charNo = Field<uint32_t>(f.body, 2);
  return true;
}

// A department-13 answer starting with the request's {handle, charNo}.
inline Frame Head(const Frame &f, uint32_t command) {
  Frame a;
  a.command = Word(13, command);
  Put<uint16_t>(a.body, Field<uint16_t>(f.body, 0));
  Put<uint32_t>(a.body, Field<uint32_t>(f.body, 2));
  return a;
}

// {head, code, lock index}: the failure answer of the item moves.
inline Frame Failure(const Frame &f, uint32_t command, size_t lockAt,
                     uint16_t code) {
  Frame a = Head(f, command);
  Put<uint16_t>(a.body, code);
  Put<uint16_t>(a.body, Field<uint16_t>(f.body, lockAt));
  return a;
}

// {head, lock index}: the plain success answer.
inline Frame LockAnswer(const Frame &f, uint32_t command, size_t lockAt) {
  Frame a = Head(f, command);
  Put<uint16_t>(a.body, Field<uint16_t>(f.body, lockAt));
  return a;
}

} // namespace peers::play
