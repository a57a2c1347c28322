#include "TextCipher.h"

#include <ctime>

namespace TextCipher {

namespace {

constexpr std::uint8_t SpaceValue = 32;
constexpr std::uint8_t ReturnValue = 13;
constexpr std::uint8_t Marker = 254;

std::uint64_t SplitMix(std::uint64_t &state)
{
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// 0 becomes 255, then 13 becomes 254, so that no byte of a group is 0 or 13 before the shift.
inline std::uint8_t Substitute(int value)
{
    if (value == 0)
        return 255;
    if (value == 13)
        return Marker;
    return static_cast<std::uint8_t>(value);
}

inline std::uint8_t Unsubstitute(std::uint8_t value)
{
    if (value == Marker)
        return 13;
    if (value == 255)
        return 0;
    return value;
}

inline std::uint8_t Out(int value)
{
    return static_cast<std::uint8_t>(value - 32);
}

} // namespace

void Noise::Reseed()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    state_ = std::uint64_t(now.tv_sec) * 1000000000ull + std::uint64_t(now.tv_nsec);
    const int millisecond = int(now.tv_nsec / 1000000);
    filler_ = static_cast<std::uint8_t>(97 + millisecond / 10);
}

int Noise::Random90()
{
    return int(((SplitMix(state_) >> 32) * 90) >> 32);
}

void Encipher(const std::uint8_t *in, std::size_t count, std::uint8_t *out, Keys keys, Noise &noise)
{
    const int h = keys.K3 / 2;
    const std::uint8_t filler = Substitute(noise.Filler());
    for (std::size_t i = 0; i < count; ++i, out += 4) {
        const int s = (in[i] + h) & 0xFF;
        if (s == SpaceValue) {
            out[0] = Out(100 + noise.Random90());
            out[1] = Out(Marker);
            out[2] = Out(Marker);
            out[3] = Out(100 + noise.Random90());
        } else if (s == ReturnValue) {
            out[0] = Out(ReturnValue);
            out[1] = Out(Marker);
            out[2] = Out(Marker);
            out[3] = Out(Marker);
        } else {
            const int e = s / keys.K2;
            out[0] = Out(Substitute(e / keys.K1));
            out[1] = Out(Substitute(e % keys.K1));
            out[2] = Out(Substitute(s % keys.K2));
            out[3] = Out(filler);
        }
    }
}

std::size_t Decipher(const std::uint8_t *in, std::size_t count, std::uint8_t *out, Keys keys)
{
    const int h = keys.K3 / 2;
    const int k1k2 = keys.K1 * keys.K2;
    std::size_t written = 0;
    for (std::size_t i = 0; i + 1 < count; i += 4) {
        const std::uint8_t a = static_cast<std::uint8_t>(in[i] + 32);
        const std::uint8_t b = static_cast<std::uint8_t>(in[i + 1] + 32);
        const std::uint8_t c = static_cast<std::uint8_t>((i + 2 < count ? in[i + 2] : 0) + 32);
        int value;
        // The two marked groups: an ordinary group with both markers has a first byte of 255
        // (its p is 0), and an ordinary p is never above 7.
        if (b == Marker && c == Marker && a == ReturnValue)
            value = ReturnValue;
        else if (b == Marker && c == Marker && a != 255)
            value = SpaceValue;
        else
            value = Unsubstitute(a) * k1k2 + Unsubstitute(b) * keys.K2 + Unsubstitute(c);
        out[written++] = static_cast<std::uint8_t>(value - h);
    }
    return written;
}

bool CountsAsEnciphered(const std::uint8_t *text, std::size_t count)
{
    if (count == 0 || count % 4 != 0)
        return false;
    auto cipherByte = [](std::uint8_t b) { return b <= 4 || b >= 222; };
    for (std::size_t i = 0; i < count; i += 4)
        if (!cipherByte(text[i + 1]) || !cipherByte(text[i + 2]))
            return false;
    // Enciphered text is one line.
    for (std::size_t i = 0; i < count; ++i)
        if (text[i] == '\r' || text[i] == '\n')
            return false;
    return true;
}

} // namespace TextCipher
