#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

// A byte pair as one 16-bit word, its first byte the low one: the key of the pair indexes and the
// unit that the table, the encoder and the decoder move.
static_assert(std::endian::native == std::endian::little);

namespace PairWord {

inline std::uint32_t Key(std::uint8_t first, std::uint8_t second)
{
    return first | (static_cast<std::uint32_t>(second) << 8);
}

inline std::uint16_t Load(const std::uint8_t *at)
{
    std::uint16_t pair;
    std::memcpy(&pair, at, 2);
    return pair;
}

inline void Store(std::uint8_t *at, std::uint16_t pair)
{
    std::memcpy(at, &pair, 2);
}

} // namespace PairWord
