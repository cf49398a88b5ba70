#pragma once
// A byte-wise stream cipher of three substitution rotors offset by a running position. An
// instance is one direction of a stream: its position carries over from call to call, so both
// ends must start at the same position and see the same bytes in the same order.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace shell {

class Enigma {
  public:
    explicit Enigma(int initPos) : position(initPos) {}

    // Both work in place, from the first byte on, and return the same array.
    std::vector<std::uint8_t>& Encrypt(std::vector<std::uint8_t>& content);
    std::vector<std::uint8_t>& Decrypt(std::vector<std::uint8_t>& content);
    void Encrypt(std::uint8_t* content, std::size_t length);
    void Decrypt(std::uint8_t* content, std::size_t length);

    int Position() const { return position; }

    // The rotor tables (each a permutation of 0-255) and their inverses.
    static const std::uint8_t* FirstRotator();
    static const std::uint8_t* SecondRotator();
    static const std::uint8_t* ThirdRotator();
    static const std::uint8_t* FirstInverseRotator();
    static const std::uint8_t* SecondInverseRotator();
    static const std::uint8_t* ThirdInverseRotator();

  private:
    void Advance() { position = static_cast<int>(static_cast<std::uint32_t>(position) + 1u); }
    int position;
};

}  // namespace shell
