#include "host/streams.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

std::string throughTextStream(const std::string& text, bool byBytes)
{
    std::string out;
    OutStream stream;
    attachMemory(stream, out, true);
    if (byBytes) {
        for (char c : text)
            streamPut(stream, c);
    } else {
        streamWrite(stream, text);
    }
    streamFlush(stream);
    return out;
}

// Reads text through the DOS text translation from a temporary file.
std::string readAsText(const std::string& bytes)
{
    char path[] = "/tmp/streams_testXXXXXX";
    int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    InStream in;
    EXPECT_TRUE(openInFile(in, path));
    std::string got;
    for (int c = textGet(in); c != kEndOfInput; c = textGet(in))
        got += static_cast<char>(c);
    EXPECT_FALSE(in.error);
    closeInStream(in);
    ::unlink(path);
    return got;
}

}  // namespace

TEST(OutStream, TextModeWritesEveryLineFeedAsCrLf)
{
    for (bool byBytes : {false, true}) {
        EXPECT_EQ(throughTextStream("a\nb\n\n", byBytes), "a\r\nb\r\n\r\n");
        EXPECT_EQ(throughTextStream("no line end", byBytes), "no line end");
        EXPECT_EQ(throughTextStream("\r\n", byBytes), "\r\r\n");
        // Across many buffer refills nothing is lost or doubled.
        std::string big(3 * kStreamBufferSize + 17, 'x');
        for (size_t i = 0; i < big.size(); i += 1000)
            big[i] = '\n';
        std::string expected;
        for (char c : big)
            expected += c == '\n' ? std::string("\r\n") : std::string(1, c);
        EXPECT_EQ(throughTextStream(big, byBytes), expected);
    }
}

TEST(OutStream, FieldFormatting)
{
    std::string out;
    OutStream s;
    attachMemory(s, out, false);
    putText(s, "ab", 5);            // %5s
    putText(s, "ab", 5, true);      // %-5s
    putText(s, "toolong", 3);       // never cut
    putSigned(s, -42, 6);           // %6d
    putSigned(s, 7, 3, false, true);// %03d
    putSigned(s, -7, 4, false, true);// %04d
    putSigned(s, 5, 3, true);       // %-3d
    putUnsigned(s, 0xAB, 3, false, 16);  // %3X
    putUnsigned(s, 8, 3, false, 8);      // %3o
    putUnsigned(s, 18446744073709551615ull);
    streamFlush(s);
    EXPECT_EQ(out, "   abab   toolong   -42007-0075   AB 1018446744073709551615");
}

TEST(OutStream, NullAndClosedStreamsDiscard)
{
    OutStream null;
    openNullStream(null);
    streamWrite(null, "discarded\n");
    streamPut(null, 'x');
    EXPECT_EQ(null.used, 0u);  // nothing is even held for later
    EXPECT_TRUE(streamFlush(null));
    EXPECT_TRUE(streamClose(null));

    // A stream closed after its text reaches its target no more.
    std::string target;
    OutStream closed;
    attachMemory(closed, target, false);
    streamWrite(closed, "kept");
    EXPECT_TRUE(streamClose(closed));
    streamWrite(closed, "dropped");
    streamPut(closed, 'x');
    streamWriteUntranslated(closed, "dropped", 7);
    EXPECT_TRUE(streamFlush(closed));
    EXPECT_EQ(target, "kept");
}

TEST(OutStream, WriteFailureIsKept)
{
    OutStream full;
    ASSERT_TRUE(createFileStream(full, "/dev/full", true));
    streamWrite(full, "some text\n");
    EXPECT_FALSE(streamFlush(full));
    EXPECT_TRUE(full.failed);
    EXPECT_NE(full.errorNumber, 0);
    EXPECT_FALSE(streamClose(full));
}

TEST(InStream, DosTextReading)
{
    struct Case {
        std::string bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"a\r\nb\r\n", "a\nb\n"},
        {"lone\rcr", "lone\rcr"},
        {"\r\r\n", "\r\n"},
        {"end\r", "end\r"},
        {"stop\x1Ahere", "stop"},
        {"\x1A", ""},
        {"", ""},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAsText(c.bytes), c.expected);
}

TEST(InStream, CrLfSplitAcrossBuffers)
{
    std::string bytes(kStreamBufferSize - 1, 'y');
    bytes += "\r\nz";
    std::string expected(kStreamBufferSize - 1, 'y');
    expected += "\nz";
    EXPECT_EQ(readAsText(bytes), expected);
}

TEST(InStream, MissingFileCannotBeOpened)
{
    InStream in;
    EXPECT_FALSE(openInFile(in, "/nonexistent/file"));
}
