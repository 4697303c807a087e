/*
 * Checks the bytes that the SFTP request writers append, and the replies that ReplyReader cuts out
 * of a byte stream. The small helpers put packets together by hand, so the expected framing does
 * not rest on the code under test. Requests are compared byte for byte. Replies are fed in,
 * drained with next() and compared field by field, while a malformed packet has to make next()
 * throw an SSHError.
 */
#include "KorvaneSFTP/ssh/SFTPPackets.h"
#include "KorvaneSFTP/ssh/SSHError.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::sftp;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes ints so that one list can mix numbers and characters; each is cut to its low byte.
Bytes bytesOf(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) {
        out.push_back(std::uint8_t(v));
    }
    return out;
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

// The length counts the type byte and the body but not its own four bytes: a status with an 8-byte
// body says 9 and takes 13 bytes in all.
Bytes packet(std::uint8_t type, const Bytes& body) {
    const std::size_t length = 1 + body.size();
    Bytes out = bytesOf({int(length >> 24) & 0xff, int(length >> 16) & 0xff, int(length >> 8) & 0xff,
                         int(length) & 0xff, type});
    append(out, body);
    return out;
}

Bytes u32(std::uint32_t v) {
    return bytesOf({int(v >> 24) & 0xff, int(v >> 16) & 0xff, int(v >> 8) & 0xff, int(v) & 0xff});
}

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) {
        append(out, p);
    }
    return out;
}

} // namespace

TEST(SFTPPackets, RequestsAreLaidOutAsTheProtocolSays) {
    Bytes out;
    appendInit(out);
    EXPECT_EQ(out, bytesOf({0, 0, 0, 5, 1, 0, 0, 0, 3}));
    out.clear();
    appendOpenForWriting(out, 7, "/a");
    // id, path, WRITE|CREAT|TRUNC, permissions 0100644 as the only attribute
    EXPECT_EQ(out, bytesOf({0,   0, 0, 23, 3,    0, 0, 0, 7, 0, 0, 0,    2,   '/',
                            'a', 0, 0, 0,  0x1a, 0, 0, 0, 4, 0, 0, 0x81, 0xa4}));
    out.clear();
    const Bytes data = bytesOf({9, 8, 7});
    // An offset above 32 bits shows that both halves are written, high half first: 1, then 2.
    appendWrite(out, 8, "h1", 0x100000002ull, data);
    EXPECT_EQ(out, bytesOf({0, 0, 0, 26, 6, 0, 0, 0, 8, 0, 0, 0, 2, 'h', '1',
                            0, 0, 0, 1,  0, 0, 0, 2, 0, 0, 0, 3, 9, 8,   7}));
    out.clear();
    appendClose(out, 9, "h1");
    EXPECT_EQ(out, bytesOf({0, 0, 0, 11, 4, 0, 0, 0, 9, 0, 0, 0, 2, 'h', '1'}));
}

// Answers arrive cut anywhere: fed a byte at a time or all at once, the same answers come out.
TEST(SFTPPackets, AnswersComeWholeHoweverTheStreamIsCut) {
    // The version packet carries no request id, so its number comes out in `status`. Type 105 is
    // neither a handle nor a status, yet it must come out with its id.
    const Bytes stream = concat({
        packet(version, concat({u32(3), u32(4), bytesOf({'e', 'x', 't', '1'})})),
        packet(handle, concat({u32(1), u32(4), bytesOf({0, 1, 2, 3})})),
        packet(status, concat({u32(2), u32(0), u32(0), u32(0)})),
        packet(status, concat({u32(3), u32(4)})), // without the optional message
        packet(105, concat({u32(4), bytesOf({1, 2})})),
    });
    // The stream is 79 bytes long, so a step of 3 makes 26 full cuts and a last one of a single
    // byte.
    for (std::size_t step : {std::size_t(1), std::size_t(3), stream.size()}) {
        ReplyReader reader;
        std::vector<Reply> replies;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            reader.feed(std::span(stream).subspan(at, std::min(step, stream.size() - at)));
            // One feed can complete several packets: with the whole stream fed at once, this loop
            // takes out all five.
            while (auto reply = reader.next()) {
                replies.push_back(*reply);
            }
        }
        ASSERT_EQ(replies.size(), 5u) << step;
        EXPECT_EQ(replies[0].type, version);
        EXPECT_EQ(replies[0].status, 3u);
        EXPECT_EQ(replies[1].type, handle);
        EXPECT_EQ(replies[1].id, 1u);
        // The handle starts with a zero byte, so the length is given; without it the string would
        // end up empty.
        EXPECT_EQ(replies[1].handle, std::string("\0\1\2\3", 4));
        EXPECT_EQ(replies[2].id, 2u);
        EXPECT_EQ(replies[2].status, 0u);
        EXPECT_EQ(replies[3].id, 3u);
        EXPECT_EQ(replies[3].status, 4u);
        EXPECT_EQ(replies[4].type, 105);
        EXPECT_EQ(replies[4].id, 4u);
    }
}

// A stream no answer could make breaks for good, with a sentence saying what came.
TEST(SFTPPackets, AStreamNoAnswerCouldMakeBreaksForGood) {
    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;
    };
    // The first case is only a length, with no body behind it: the reader must refuse it without
    // waiting for the rest. The 257-byte handle is all there, so its size alone is at fault, while
    // the 9-byte one runs past the 4 bytes its packet holds.
    const Case cases[] = {
        {"longer than any answer", u32(ReplyReader::mostPacket + 1), "an SFTP packet of 262145 bytes"},
        {"empty", u32(0), "an SFTP packet of 0 bytes"},
        {"status without a code", packet(status, u32(1)), "without its code"},
        {"handle too long", packet(handle, concat({u32(1), u32(257), Bytes(257, 'h')})),
         "handle of 257 bytes"},
        {"handle past its packet", packet(handle, concat({u32(1), u32(9), Bytes(4, 'h')})),
         "handle of 9 bytes"},
        {"no request id", packet(status, {}), "without a request id"},
    };
    for (const auto& c : cases) {
        ReplyReader reader;
        reader.feed(c.bytes);
        try {
            (void)reader.next();
            ADD_FAILURE() << c.name << ": no failure";
        } catch (const SSHError& e) {
            EXPECT_EQ(e.kind(), SSHError::Kind::sftpProtocol) << c.name;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.name << ": " << e.what();
        }
        // Whatever comes after, the stream stays broken.
        reader.feed(packet(status, concat({u32(2), u32(0)})));
        // The packet just fed is a well-formed status, so a reader that had dropped the bad bytes
        // and gone on would return it here instead of throwing.
        EXPECT_THROW((void)reader.next(), SSHError) << c.name;
    }
}
