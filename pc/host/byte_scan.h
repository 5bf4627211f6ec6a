// Finding the first byte that needs a look in a run of the door's bytes,
// eight at a time: the caller's line scans every byte the door sends for the
// few (ESC, and 255 or the glyphs from 80h on) that need more than a copy.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pc::host {
namespace byte_scan {

constexpr uint64_t ones = 0x0101010101010101;
constexpr uint64_t highs = 0x8080808080808080;
constexpr size_t wordBytes = sizeof(uint64_t);

inline uint64_t load(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The high bit of each byte of word that is zero. A borrow only ever marks a
// byte above a zero one, so the first mark is always a true zero.
constexpr uint64_t zeroBytes(uint64_t word) {
  return (word - ones) & ~word & highs;
}

// The high bit of each byte of word that equals byte (the first exactly).
constexpr uint64_t bytesEqual(uint64_t word, uint8_t byte) {
  return zeroBytes(word ^ (ones * byte));
}

// Which byte of a loaded word the first mark stands on.
inline size_t firstMarked(uint64_t marks) {
  if constexpr (std::endian::native == std::endian::little) {
    return size_t(std::countr_zero(marks)) / 8;
  } else {
    return size_t(std::countl_zero(marks)) / 8;
  }
}

// Where the first byte that marks (a word's marks) or isPlain (one byte's
// answer) picks stands in bytes, or n. Whole words first; the last few bytes
// as the word that ends with them, which overlaps bytes already found plain.
template <class Marks, class IsPlain>
size_t findFirst(const uint8_t* bytes, size_t n, Marks marks, IsPlain isPlain) {
  if (n < wordBytes) {
    size_t at = 0;
    while (at < n && isPlain(bytes[at])) ++at;
    return at;
  }
  size_t at = 0;
  for (; at + wordBytes <= n; at += wordBytes) {
    uint64_t found = marks(load(bytes + at));
    if (found) return at + firstMarked(found);
  }
  if (at == n) return n;
  at = n - wordBytes;
  uint64_t found = marks(load(bytes + at));
  return found ? at + firstMarked(found) : n;
}

}  // namespace byte_scan

// Where the first ESC or byte 255 stands in bytes, or n.
inline size_t findEscapeOrIac(const uint8_t* bytes, size_t n) {
  constexpr uint8_t escape = 0x1B, iac = 0xFF;
  return byte_scan::findFirst(
      bytes, n,
      [](uint64_t word) {
        return byte_scan::bytesEqual(word, escape) | byte_scan::zeroBytes(~word);
      },
      [](uint8_t byte) { return byte != escape && byte != iac; });
}

// Where the first ESC or byte from 80h on stands in bytes, or n.
inline size_t findEscapeOrHigh(const uint8_t* bytes, size_t n) {
  constexpr uint8_t escape = 0x1B, firstHigh = 0x80;
  return byte_scan::findFirst(
      bytes, n,
      [](uint64_t word) { return byte_scan::bytesEqual(word, escape) | (word & byte_scan::highs); },
      [](uint8_t byte) { return byte != escape && byte < firstHigh; });
}

}  // namespace pc::host
