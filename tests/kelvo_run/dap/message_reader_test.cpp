/*
 * Feeds byte strings to MessageReader in small pieces and checks the messages and bad headers it
 * hands back. One table of good, odd and broken headers runs with two piece sizes, since the
 * result may not depend on where the input is split. The other tests send a header without an end
 * and thousands of damaged messages. The loops call next() until NEED_MORE after each feed,
 * because one piece can complete several messages.
 */
#include "kelvo_run/dap/message_reader.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Everything the reader makes of `bytes`: "M:body" for a message, "B" for a bad header.
std::vector<std::string> read_all(const std::string& bytes, size_t piece = 7) {
    MessageReader reader;
    std::vector<std::string> seen;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        // The last piece is clamped to what is left: 24 bytes in pieces of 7 go in as 7, 7, 7 and
        // 3.
        reader.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        std::string body;
        std::string problem;
        for (MessageReader::Result result; (result = reader.next(body, problem)) !=
                                           MessageReader::Result::NEED_MORE;)
            seen.push_back(result == MessageReader::Result::MESSAGE ? "M:" + body : "B");
    }
    return seen;
}

std::string framed(const std::string& body) {
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace

TEST(DapMessageReader, FramesMessagesAndSkipsBadHeaders) {
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> seen;
    } cases[] = {
        {"two messages", framed("{}") + framed("[1]"), {"M:{}", "M:[1]"}},
        {"other headers, any case", "content-length:2\r\nContent-Type: x\r\n\r\n{}", {"M:{}"}},
        {"no Content-Length", "Foo: 1\r\n\r\n" + framed("{}"), {"B", "M:{}"}},
        {"a number that is not one", "Content-Length: 2x\r\n\r\n" + framed("{}"), {"B", "M:{}"}},
        {"too large", "Content-Length: 99999999999\r\n\r\n" + framed("{}"), {"B", "M:{}"}},
        {"an empty body", framed(""), {"M:"}},
        {"a body left from a bad header", "Content-Type: x\r\n\r\n{}" + framed("[2]"), {"B", "B", "M:[2]"}},
        {"a bad length, then its body", "Content-Length: many\r\n\r\n{}" + framed("[2]"), {"B", "B", "M:[2]"}},
        {"a body cut short", "Content-Length: 10\r\n\r\n{}", {}},
    };
    // Where a bad header leaves its body behind, the second B stands for the stray {} alone: the
    // frame right after it must still come out as a message.
    for (const Case& c : cases) {
        EXPECT_EQ(read_all(c.bytes), c.seen) << c.what;
        EXPECT_EQ(read_all(c.bytes, 1), c.seen) << c.what << ", a byte at a time";
    }
    MessageReader cut;
    // 24 bytes are 18 of header text, 4 of line ends and 2 of the 10 announced body bytes.
    cut.feed("Content-Length: 10\r\n\r\n{}", 24);
    std::string body, problem;
    EXPECT_EQ(cut.next(body, problem), MessageReader::Result::NEED_MORE);
    EXPECT_TRUE(cut.has_partial());
}

TEST(DapMessageReader, HeaderWithoutEndIsDroppedNotKeptForever) {
    MessageReader reader;
    const std::string junk(3 * MessageReader::MAX_HEADER_BYTES, 'x');
    reader.feed(junk.data(), junk.size());
    std::string body, problem;
    // One BAD_HEADER has to cover all the junk, because the next call, made after the good frame
    // is fed, must already return the message.
    EXPECT_EQ(reader.next(body, problem), MessageReader::Result::BAD_HEADER);
    const std::string good = framed("{}");
    reader.feed(good.data(), good.size());
    EXPECT_EQ(reader.next(body, problem), MessageReader::Result::MESSAGE);
    EXPECT_EQ(body, "{}");
}

// Thousands of messages with bytes flipped, dropped, repeated or cut: the reader never
// crashes and never returns more than it was given.
TEST(DapMessageReader, MutatedMessagesNeverBreakIt) {
    std::mt19937 random(12345);
    const std::string base = framed(R"({"seq":1,"type":"request","command":"initialize"})");
    for (int round = 0; round < 4000; ++round) {
        std::string bytes = base + base;
        const int changes = 1 + int(random() % 6);
        // A cut at 0 empties the string, and the modulo below would then divide by zero.
        for (int i = 0; i < changes && !bytes.empty(); ++i) {
            const size_t at = random() % bytes.size();
            switch (random() % 4) {
            case 0: bytes[at] = char(random() % 256); break;
            case 1: bytes.erase(at, 1 + random() % 8); break;
            case 2: bytes.insert(at, bytes.substr(at, random() % 16)); break;
            case 3: bytes.resize(at); break;
            }
        }
        MessageReader reader;
        size_t given = 0;
        for (size_t at = 0; at < bytes.size();) {
            const size_t piece = std::min(bytes.size() - at, size_t(1 + random() % 40));
            reader.feed(bytes.data() + at, piece);
            given += piece;
            at += piece;
            std::string body, problem;
            for (MessageReader::Result result;
                 (result = reader.next(body, problem)) != MessageReader::Result::NEED_MORE;)
                if (result == MessageReader::Result::MESSAGE) {
                    // Doubling the digits of the length 49 announces 4949 bytes while about 144
                    // are fed, so no such body may come back.
                    ASSERT_LE(body.size(), given);
                }
        }
    }
}
