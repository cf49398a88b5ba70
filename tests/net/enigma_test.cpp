/*
 * Checks a byte cipher that sends each byte through three 256-entry rotors, shifted by the low
 * three bytes of a running position. An instance holds that position and moves it on by one per
 * byte, in Encrypt and Decrypt alike. Decrypting therefore needs an instance with the same start
 * and the same byte order, while the division into calls does not matter. The tests verify the
 * rotors first, then compare the cipher with a separate calculation, and then cover position,
 * splitting and wrap-around.
 */
#include "net/enigma.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <set>
#include <vector>

namespace {

using shell::Enigma;
using Bytes = std::vector<std::uint8_t>;

// Gives the same bytes on every call, so tests can call it again to get the plain text back. The
// shifted term keeps the sequence from repeating every 256 bytes; at i = 8 the value is 789 ^ 1 =
// 788, stored as 20.
Bytes Sample(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 97 + 13) ^ (i >> 3));
    return b;
}

TEST(Enigma, RotorsArePermutationsWithExactInverses) {
    struct Rotor {
        const std::uint8_t* forward;
        const std::uint8_t* inverse;
    };
    const Rotor rotors[] = {{Enigma::FirstRotator(), Enigma::FirstInverseRotator()},
                            {Enigma::SecondRotator(), Enigma::SecondInverseRotator()},
                            {Enigma::ThirdRotator(), Enigma::ThirdInverseRotator()}};
    for (const auto& r : rotors) {
        std::set<int> seen;
        int fixedPoints = 0;
        for (int x = 0; x < 256; ++x) {
            seen.insert(r.forward[x]);
            EXPECT_EQ(r.inverse[r.forward[x]], x);
            if (r.forward[x] == x) ++fixedPoints;
        }
        // 256 different outputs for 256 inputs make the rotor a permutation; if two inputs shared
        // an output, decryption could not tell them apart.
        EXPECT_EQ(seen.size(), 256u);
        EXPECT_LT(fixedPoints, 16) << "a rotor close to the identity hides nothing";
    }
    EXPECT_NE(Bytes(Enigma::FirstRotator(), Enigma::FirstRotator() + 256),
              Bytes(Enigma::SecondRotator(), Enigma::SecondRotator() + 256));
}

TEST(Enigma, EachByteGoesThroughTheThreeRotorsOffsetByThePositionBytes) {
    // Position bytes p0, p1, p2 all different, so a mix-up of rotor and offset shows.
    const int start = 0x0A030201;
    // 600 bytes make the lowest position byte overflow twice, at i = 255 and i = 511, so the
    // middle offset goes from 2 to 3 to 4 and the carry is tested too.
    Bytes data = Sample(600);
    const Bytes plain = data;
    Enigma e(start);
    e.Encrypt(data);
    const std::uint8_t* r1 = Enigma::FirstRotator();
    const std::uint8_t* r2 = Enigma::SecondRotator();
    const std::uint8_t* r3 = Enigma::ThirdRotator();
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const auto pos = static_cast<std::uint32_t>(start) + static_cast<std::uint32_t>(i);
        const std::uint8_t p0 = pos & 0xFF, p1 = (pos >> 8) & 0xFF, p2 = (pos >> 16) & 0xFF;
        // The cast keeps the index within the table: 250 + 10 becomes 4, not 260, because the sum
        // itself is an int.
        const std::uint8_t x = r1[static_cast<std::uint8_t>(plain[i] + p0)];
        const std::uint8_t y = r2[static_cast<std::uint8_t>(x + p1)];
        ASSERT_EQ(data[i], r3[static_cast<std::uint8_t>(y + p2)]) << "byte " << i;
    }
}

TEST(Enigma, EmptyArrayIsUnchangedAndThePositionStays) {
    Enigma e(77);
    Bytes empty;
    // Encrypt works in place and returns its argument, not a copy.
    Bytes& same = e.Encrypt(empty);
    EXPECT_EQ(&same, &empty);
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(e.Position(), 77);
    e.Decrypt(empty);
    EXPECT_EQ(e.Position(), 77);
}

TEST(Enigma, PositionAdvancesByOnePerByteAndWrapsFreely) {
    Enigma e(10);
    Bytes d = Sample(123);
    EXPECT_EQ(&e.Encrypt(d), &d);
    EXPECT_EQ(e.Position(), 133);
    // Starts at 133, not 10, so it does not restore the sample; only the step count matters: 10 +
    // 123 + 123 = 256.
    e.Decrypt(d);
    EXPECT_EQ(e.Position(), 256);

    Enigma top(INT_MAX);
    Bytes two = Sample(2);
    const Bytes plain = two;
    top.Encrypt(two);
    // Two steps from INT_MAX lead to INT_MIN and then INT_MIN + 1. Signed overflow is undefined in
    // C++, so the counter has to be advanced in unsigned arithmetic.
    EXPECT_EQ(top.Position(), INT_MIN + 1);
    Enigma back(INT_MAX);
    EXPECT_EQ(back.Decrypt(two), plain);
}

TEST(Enigma, DecryptRestoresEncryptForAnySplitIntoCalls) {
    const Bytes plain = Sample(1000);
    // Each split adds up to 1000. Empty pieces, single bytes and sizes around 256 would expose a
    // position that is reset or miscounted between calls.
    const std::vector<std::vector<std::size_t>> splits = {{1000},
                                                          {1, 999},
                                                          {500, 500},
                                                          {0, 3, 0, 997},
                                                          {255, 256, 257, 232},
                                                          std::vector<std::size_t>(1000, 1)};
    Bytes whole = plain;
    Enigma(-12345).Encrypt(whole);
    for (const auto& encSplit : splits) {
        for (const auto& decSplit : splits) {
            // Both start afresh for every pair of splits, since a used instance has already moved
            // on.
            Enigma enc(-12345), dec(-12345);
            Bytes out, back;
            std::size_t off = 0;
            for (std::size_t n : encSplit) {
                Bytes piece(plain.begin() + off, plain.begin() + off + n);
                enc.Encrypt(piece);
                out.insert(out.end(), piece.begin(), piece.end());
                off += n;
            }
            ASSERT_EQ(out, whole) << "splitting changed the cipher text";
            off = 0;
            for (std::size_t n : decSplit) {
                Bytes piece(out.begin() + off, out.begin() + off + n);
                dec.Decrypt(piece);
                back.insert(back.end(), piece.begin(), piece.end());
                off += n;
            }
            ASSERT_EQ(back, plain);
        }
    }
    // Without this, a cipher that changed nothing would pass all the round trips.
    EXPECT_NE(whole, plain);
}

TEST(Enigma, OnlyTheLowThreeBytesOfThePositionCount) {
    Bytes a = Sample(300), b = Sample(300), c = Sample(300);
    Enigma(5).Encrypt(a);
    // Adding 1 << 24 changes only the top byte of the position, and 300 steps are too few to carry
    // into it.
    Enigma(5 + (1 << 24)).Encrypt(b);
    Enigma(6).Encrypt(c);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(Enigma, RepeatedByteEnciphersDifferentlyAsThePositionAdvances) {
    // Over 256 consecutive positions with the upper offsets fixed, the first rotor sees every
    // input once, so the 256 outputs are all different.
    Bytes zeros(256, 0);
    Enigma(0).Encrypt(zeros);
    EXPECT_EQ(std::set<std::uint8_t>(zeros.begin(), zeros.end()).size(), 256u);

    Bytes sevens(64, 7);
    // Positions 1000 to 1063 cross 1024, where the middle offset changes, so outputs may repeat
    // and only some variation is required.
    Enigma(1000).Encrypt(sevens);
    EXPECT_GT(std::set<std::uint8_t>(sevens.begin(), sevens.end()).size(), 1u);
}

TEST(Enigma, InstancesOnDifferentStartsDisagree) {
    Bytes enc = Sample(100);
    Enigma(1).Encrypt(enc);
    Bytes wrong = enc;
    Enigma(2).Decrypt(wrong);
    EXPECT_NE(wrong, Sample(100));
}

}  // namespace
