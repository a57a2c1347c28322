#pragma once

#include <cstddef>
#include <cstdint>

// The program's character cipher on bytes of the code page: one byte to a group of four under
// three byte keys, and back. No widgets: CodeLine and DeCodeLine of the main window wrap it with
// the progress display and the stop flag.
namespace TextCipher {

struct Keys
{
    std::uint8_t K1; // 5 to 127
    std::uint8_t K2; // 7 to 31
    std::uint8_t K3; // 10 to 254
};

// What the clock gives the groups: the filler of an ordinary group and the random bytes of a space
// group. Reseed takes the clock afresh.
class Noise
{
public:
    Noise() { Reseed(); }
    void Reseed();
    std::uint8_t Filler() const { return filler_; }
    int Random90();

private:
    std::uint64_t state_ = 0;
    std::uint8_t filler_ = 97;
};

// Writes the 4 × count bytes of the groups of in[0..count) to out.
void Encipher(const std::uint8_t *in, std::size_t count, std::uint8_t *out, Keys keys, Noise &noise);

// Deciphers the groups that begin at 0, 4, 8, ... and hold at least two bytes of in[0..count)
// (a third byte beyond the end counts as 0; the filler is not read); returns the bytes written.
std::size_t Decipher(const std::uint8_t *in, std::size_t count, std::uint8_t *out, Keys keys);

// The bytes written for `count` input bytes.
inline std::size_t DecipheredLength(std::size_t count)
{
    return count >= 2 ? (count - 2) / 4 + 1 : 0;
}

// Whether text counts as enciphered: non-empty, no line break, a whole number of groups, and the
// second and third byte of every group a cipher byte (0 to 4 or 222 to 255).
bool CountsAsEnciphered(const std::uint8_t *text, std::size_t count);

} // namespace TextCipher
