/*
 * Checks the codec that joins a message id and a body into one payload and splits them again. The
 * id takes four big-endian bytes in front of the body. Type and request number never reach the
 * bytes, so a decoded message is a notice whatever type was encoded.
 */
#include "net/msg_co_dec.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using shell::MsgCoDec;
using shell::MsgType;
using Bytes = std::vector<std::uint8_t>;

TEST(MsgCoDec, EncodeWritesTheIdBigEndianThenTheBodyAndIgnoresTypeAndTid) {
    MsgCoDec codec;
    struct Case {
        int id;
        Bytes head;
    };
    // Negative ids travel in two's complement, so -2 becomes FF FF FF FE.
    const Case cases[] = {
        {1001, {0x00, 0x00, 0x03, 0xE9}},       {0, {0, 0, 0, 0}},
        {-2, {0xFF, 0xFF, 0xFF, 0xFE}},         {0x7FFFFFFF, {0x7F, 0xFF, 0xFF, 0xFF}},
        {0x01020304, {0x01, 0x02, 0x03, 0x04}},
    };
    const Bytes body = {0xAA, 0xBB, 0x00};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        Bytes want = c.head;
        want.insert(want.end(), body.begin(), body.end());
        EXPECT_EQ(codec.Encode(c.id, MsgType::REQUEST, 17, body), want);
        EXPECT_EQ(codec.Encode(c.id, MsgType::NOTICE, 0, body), want);
        EXPECT_EQ(codec.Encode(c.id, MsgType::REQUEST, 0, Bytes{}), c.head);
    }
}

TEST(MsgCoDec, DecodeReadsIdAndBodyAsANotice) {
    MsgCoDec codec;
    for (int id : {1001, -1, 0, 123456789}) {
        // The bodies cover none, one byte and 3000 bytes, each of which must survive the round
        // trip unchanged.
        for (const Bytes& body : {Bytes{}, Bytes{1}, Bytes(3000, 0x5A)}) {
            shell::MsgObject m = codec.Decode(codec.Encode(id, MsgType::REQUEST, 9, body));
            EXPECT_EQ(m.MsgID, id);
            EXPECT_EQ(m.RawContent, body);
            EXPECT_EQ(m.Type, MsgType::NOTICE);
        }
    }
}

TEST(MsgCoDec, PayloadShorterThanTheIdIsRejected) {
    MsgCoDec codec;
    // Lengths 0 to 3 cannot hold the id and throw. Exactly 4 is accepted, as an id with an empty
    // body.
    for (std::size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_THROW(codec.Decode(Bytes(n, 1)), std::invalid_argument);
    }
    EXPECT_NO_THROW(codec.Decode(Bytes(4, 1)));
}

TEST(MsgType, ValuesMatchTheWireEnumeration) {
    EXPECT_EQ(static_cast<int>(MsgType::KCP_KEEPALIVE), 0);
    EXPECT_EQ(static_cast<int>(MsgType::NOTICE), 3);
    EXPECT_EQ(static_cast<int>(MsgType::REQUEST), 4);
    EXPECT_EQ(static_cast<int>(MsgType::RESPONSE), 5);
    EXPECT_EQ(MsgCoDec::MSG_ID_LEN, 4);
}

}  // namespace
