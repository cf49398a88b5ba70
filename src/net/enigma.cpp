/*
 * Encrypts and decrypts buffers in place with three byte permutations built at compile time.
 * Encryption sends each byte through the first, second and third rotor, adding one of the low
 * three bytes of the position before each lookup; decryption applies the inverse tables in reverse
 * order and subtracts the same offsets. Both directions advance the position once per byte, so a
 * stream may be split into calls of any size with the same result.
 */
#include "net/enigma.h"

#include <array>

namespace shell {

namespace {

using Table = std::array<std::uint8_t, 256>;

// A fixed shuffle of 0-255 (splitmix64 driving Fisher-Yates), computed at compile time so that
// every build of both ends carries the same rotors.
constexpr Table MakeRotor(std::uint64_t seed) {
    // The seeds, the mixing constants and the order of the draws together fix the table: changing
    // any of them makes data from an end with the old rotors unreadable.
    Table t{};
    for (int i = 0; i < 256; ++i) t[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    std::uint64_t state = seed;
    // Slot i is the last one still open and receives the value from slot j, picked from 0 to i.
    // The loop stops at 1 because slot 0 then has nothing left to swap with.
    for (int i = 255; i > 0; --i) {
        state += 0x9E3779B97F4A7C15ull;
        std::uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        const auto j = static_cast<std::size_t>(z % static_cast<std::uint64_t>(i + 1));
        const std::uint8_t tmp = t[static_cast<std::size_t>(i)];
        t[static_cast<std::size_t>(i)] = t[j];
        t[j] = tmp;
    }
    return t;
}

// Swaps index and value: t[5] = 9 gives inv[9] = 5. This needs a permutation, since a repeated
// value would overwrite one entry and leave another at 0.
constexpr Table Invert(const Table& t) {
    Table inv{};
    for (int i = 0; i < 256; ++i)
        inv[t[static_cast<std::size_t>(i)]] = static_cast<std::uint8_t>(i);
    return inv;
}

constexpr Table firstRotator = MakeRotor(0x42524B4D4F520001ull);
constexpr Table secondRotator = MakeRotor(0x42524B4D4F520002ull);
constexpr Table thirdRotator = MakeRotor(0x42524B4D4F520003ull);
constexpr Table firstInverseRotator = Invert(firstRotator);
constexpr Table secondInverseRotator = Invert(secondRotator);
constexpr Table thirdInverseRotator = Invert(thirdRotator);

// 256 entries without a repeat must cover all of 0-255, so looking for duplicates is enough.
constexpr bool IsPermutation(const Table& t) {
    std::array<bool, 256> seen{};
    for (std::uint8_t v : t) {
        if (seen[v]) return false;
        seen[v] = true;
    }
    return true;
}
static_assert(IsPermutation(firstRotator) && IsPermutation(secondRotator) &&
              IsPermutation(thirdRotator));

}  // namespace

void Enigma::Encrypt(std::uint8_t* content, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        // The unsigned copy keeps the shifts well defined for a negative start: position -1 gives
        // offsets 255, 255, 255, and Advance then wraps to 0.
        const auto pos = static_cast<std::uint32_t>(position);
        const auto p0 = static_cast<std::uint8_t>(pos);
        const auto p1 = static_cast<std::uint8_t>(pos >> 8);
        const auto p2 = static_cast<std::uint8_t>(pos >> 16);
        // The sum is computed as int and can reach 510; the cast wraps it into the table's range.
        // Byte 250 with p0 = 10 gives 260, which becomes index 4.
        const std::uint8_t x = firstRotator[static_cast<std::uint8_t>(content[i] + p0)];
        const std::uint8_t y = secondRotator[static_cast<std::uint8_t>(x + p1)];
        content[i] = thirdRotator[static_cast<std::uint8_t>(y + p2)];
        Advance();
    }
}

void Enigma::Decrypt(std::uint8_t* content, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const auto pos = static_cast<std::uint32_t>(position);
        const auto p0 = static_cast<std::uint8_t>(pos);
        const auto p1 = static_cast<std::uint8_t>(pos >> 8);
        const auto p2 = static_cast<std::uint8_t>(pos >> 16);
        // Each offset comes off after its inverse lookup, because encryption added it before the
        // forward one. In the last step, 4 - 10 = -6 wraps to 250, the byte of the example in
        // Encrypt.
        const auto y = static_cast<std::uint8_t>(thirdInverseRotator[content[i]] - p2);
        const auto x = static_cast<std::uint8_t>(secondInverseRotator[y] - p1);
        content[i] = static_cast<std::uint8_t>(firstInverseRotator[x] - p0);
        Advance();
    }
}

// An empty vector leaves the position unchanged.
std::vector<std::uint8_t>& Enigma::Encrypt(std::vector<std::uint8_t>& content) {
    Encrypt(content.data(), content.size());
    return content;
}

std::vector<std::uint8_t>& Enigma::Decrypt(std::vector<std::uint8_t>& content) {
    Decrypt(content.data(), content.size());
    return content;
}

// Points into a static table of 256 entries that lives as long as the program; callers must not
// free it.
const std::uint8_t* Enigma::FirstRotator() {
    return firstRotator.data();
}
const std::uint8_t* Enigma::SecondRotator() {
    return secondRotator.data();
}
const std::uint8_t* Enigma::ThirdRotator() {
    return thirdRotator.data();
}
const std::uint8_t* Enigma::FirstInverseRotator() {
    return firstInverseRotator.data();
}
const std::uint8_t* Enigma::SecondInverseRotator() {
    return secondInverseRotator.data();
}
const std::uint8_t* Enigma::ThirdInverseRotator() {
    return thirdInverseRotator.data();
}

}  // namespace shell
