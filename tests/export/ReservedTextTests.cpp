// Text written through a pointer into reserved room: every length of piece, with room to spare
// and with none (each put then reserves more), comes out as appending it would.
#include "export/ReservedText.h"

#include <gtest/gtest.h>

#include <string>

namespace lumidex {
namespace {

// A piece whose bytes all differ from their neighbours', so that a copy that is off by one
// shows.
std::string piece(std::size_t length)
{
    std::string text;
    for (std::size_t index = 0; index < length; ++index) {
        text += static_cast<char>('A' + index % 61);
    }
    return text;
}

TEST(ReservedText, EveryLengthOfPieceComesOutAsAppendingIt)
{
    for (const std::size_t room : {0u, 7u, 1000u}) {
        for (std::size_t length = 0; length <= 140; ++length) {
            std::string out = "head:";
            std::string expected = out;
            {
                ReservedText text(out, room);
                text.put("<a>");
                const std::size_t start = text.written();
                text.put(piece(length));
                text.put('|');
                text.putAgain(start, length);
                char* at = text.room(length);
                for (const char character : piece(length)) {
                    *at++ = character;
                }
                text.wroteUpTo(at);
                EXPECT_EQ(text.written(), expected.size() + 4 + 3 * length);
            }
            expected += "<a>" + piece(length) + "|" + piece(length) + piece(length);
            ASSERT_EQ(out, expected) << "room " << room << ", length " << length;
        }
    }
}

} // namespace
} // namespace lumidex
