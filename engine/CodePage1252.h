#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The system code page, Windows-1252, the same on every machine. The five bytes that the code page
// leaves unassigned map to the control characters of the same number, so every byte round-trips.
namespace CodePage1252 {

char16_t ToUnicode(std::uint8_t byte);

// The code page's byte for a character, or nothing when the code page lacks it.
std::optional<std::uint8_t> FromUnicode(char16_t ch);

// The upper-case byte of a byte under the code page's letters (a-z, the accented letters, š, œ, ž, ÿ).
std::uint8_t UpperCase(std::uint8_t byte);

// Case-insensitive equality of two 8-bit strings in the code page.
bool SameText(const std::string &a, const std::string &b);

std::u16string ToUnicode(const std::string &bytes);

} // namespace CodePage1252
