#include "host/dos/console.h"
#include "host/dos/streams.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/time.h>
#include <thread>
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
    putText(s, "ab", 5);                 // %5s
    putText(s, "ab", 5, true);           // %-5s
    putText(s, "toolong", 3);            // never cut
    putSigned(s, -42, 6);                // %6d
    putSigned(s, 7, 3, false, true);     // %03d
    putSigned(s, -7, 4, false, true);    // %04d
    putSigned(s, 5, 3, true);            // %-3d
    putUnsigned(s, 0xAB, 3, false, 16);  // %3X
    putUnsigned(s, 8, 3, false, 8);      // %3o
    putUnsigned(s, 18446744073709551615ull);
    streamFlush(s);
    EXPECT_EQ(out, "   abab   toolong   -42007-0075   AB 1018446744073709551615");

    // The same fields appended to a text.
    std::string text;
    appendText(text, "ab", 5);
    appendText(text, "ab", 5, true);
    appendText(text, "toolong", 3);
    appendSigned(text, -42, 6);
    appendSigned(text, 7, 3, false, true);
    appendSigned(text, -7, 4, false, true);
    appendSigned(text, 5, 3, true);
    appendSigned(text, INT64_MIN);
    EXPECT_EQ(text, "   abab   toolong   -42007-0075  -9223372036854775808");
}

TEST(OutStream, NullAndClosedStreamsDiscard)
{
    OutStream null;
    openNullStream(null);
    streamWrite(null, "discarded\n");
    streamPut(null, 'x');
    streamFill(null, ' ', 100);
    streamLineEndThen(null, "    1 ");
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
    streamFill(closed, ' ', 3);
    streamLineEndThen(closed, "x");
    EXPECT_TRUE(streamFlush(closed));
    EXPECT_EQ(target, "kept");
}

TEST(OutStream, FillsAndLineEndsArriveWholeAcrossFlushes)
{
    for (bool textMode : {false, true}) {
        std::string out;
        OutStream stream;
        attachMemory(stream, out, textMode);
        const std::string lineEnd = textMode ? "\r\n" : "\n";
        std::string expected;
        for (int i = 0; i < 4000; ++i) {
            size_t spaces = static_cast<size_t>(i % 70);
            streamFill(stream, ' ', spaces);
            streamLineEndThen(stream, i % 3 == 0 ? "" : " =>  ");
            expected += std::string(spaces, ' ') + lineEnd + (i % 3 == 0 ? "" : " =>  ");
        }
        streamFill(stream, '0', 3 * kStreamBufferSize + 5);
        expected += std::string(3 * kStreamBufferSize + 5, '0');
        streamFlush(stream);
        EXPECT_EQ(out, expected);
    }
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

TEST(OutStream, ReservedPiecesArriveWholeAndInOrderAcrossFlushes)
{
    for (bool textMode : {false, true}) {
        std::string out;
        OutStream stream;  // no buffer yet: the first reservation gives one
        attachMemory(stream, out, textMode);
        std::string expected;
        for (int i = 0; i < 30000; ++i) {
            char* place = streamReserve(stream, 8);
            std::memcpy(place, "1234567\n", 8);
            size_t length = static_cast<size_t>(1 + i % 8);  // pieces that straddle the buffer end
            streamCommit(stream, length);
            expected.append("1234567\n", length);
        }
        streamFlush(stream);
        EXPECT_EQ(out, expected);  // committed bytes are never translated
    }
}

TEST(OutStream, ReservingOnAFailedStreamReportsTheFailure)
{
    OutStream full;
    ASSERT_TRUE(createFileStream(full, "/dev/full", false));
    bool failed = false;
    for (size_t i = 0; i <= kStreamBufferSize / 8 && !failed; ++i) {
        streamReserve(full, 8);
        failed = streamFailed(full);
        streamCommit(full, 8);
    }
    EXPECT_TRUE(failed);
    streamClose(full);
}

TEST(OutStream, OnlyARegularFileHasAFileIdentity)
{
    char path[] = "/tmp/streams_identityXXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    OutStream file, memory, device;
    ASSERT_TRUE(createFileStream(file, path, true));
    FileIdentity first, second;
    EXPECT_TRUE(streamFileIdentity(file, first));
    OutStream again;
    ASSERT_TRUE(createFileStream(again, path, true));
    EXPECT_TRUE(streamFileIdentity(again, second));
    EXPECT_EQ(first, second);
    std::string target;
    attachMemory(memory, target, false);
    EXPECT_FALSE(streamFileIdentity(memory, second));
    ASSERT_TRUE(createFileStream(device, "/dev/null", false));
    EXPECT_FALSE(streamFileIdentity(device, second));
    streamClose(file);
    streamClose(again);
    streamClose(device);
    EXPECT_FALSE(streamFileIdentity(file, second));  // closed
    ::unlink(path);
}

TEST(InStream, PeekShowsTheWaitingBytesUntranslatedAndSkipPassesThem)
{
    char path[] = "/tmp/streams_peekXXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "ab\r\ncd", 6), 6);
    ::close(fd);
    InStream in;
    ASSERT_TRUE(openInFile(in, path));
    EXPECT_EQ(streamPeek(in), "");  // nothing read yet
    EXPECT_EQ(textGet(in), 'a');
    EXPECT_EQ(streamPeek(in), "b\r\ncd");
    streamSkip(in, 1);
    EXPECT_EQ(textGet(in), '\n');  // CR LF after the skipped b
    EXPECT_EQ(streamPeek(in), "cd");
    streamSkip(in, 2);
    EXPECT_EQ(textGet(in), kEndOfInput);
    closeInStream(in);
    ::unlink(path);
}

TEST(InStream, TheByteTakenAndTheBufferAreShownAcrossAFill)
{
    char path[] = "/tmp/streams_takenXXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string bytes(kStreamBufferSize - 1, 'y');
    bytes += "\xC3\xA9z";  // the first buffer ends inside the character
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    InStream in;
    ASSERT_TRUE(openInFile(in, path));
    EXPECT_EQ(textGet(in), 'y');
    const uint64_t first = streamFillNumber(in);
    EXPECT_EQ(streamBuffered(in), bytes.substr(0, kStreamBufferSize));
    EXPECT_EQ(streamFromTaken(in), bytes.substr(0, kStreamBufferSize));
    streamSkip(in, kStreamBufferSize - 2);
    EXPECT_EQ(textGet(in), 0xC3);
    EXPECT_EQ(streamFromTaken(in), "\xC3");
    EXPECT_EQ(streamFillNumber(in), first);
    EXPECT_EQ(textGet(in), 0xA9);  // from the next fill, which replaced the buffer
    EXPECT_NE(streamFillNumber(in), first);
    EXPECT_EQ(streamBuffered(in), "\xA9z");
    EXPECT_EQ(streamFromTaken(in), "\xA9z");
    closeInStream(in);
    ::unlink(path);
}

// The first byte of a line typed as the answer; the reading stops at its line end, so
// the test would hang if it waited for more.
TEST(AnswerLine, TakesTheFirstByteAndStopsAtTheLineEnd)
{
    struct Case {
        std::string typed;
        bool closeAfter;
        int expected;
    };
    const Case cases[] = {
        {"yes\n", false, 'y'},
        {"\n", false, '\n'},
        {std::string(1000, 'N') + "\n", false, 'N'},  // longer than one read
        {"", true, kEndOfInput},
        {"Y", true, 'Y'},  // no line end, then the end of input
    };
    for (const Case& c : cases) {
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        ASSERT_EQ(::write(pipeEnds[1], c.typed.data(), c.typed.size()),
                  static_cast<ssize_t>(c.typed.size()));
        if (c.closeAfter)
            ::close(pipeEnds[1]);
        EXPECT_EQ(readAnswerLine(pipeEnds[0]), c.expected) << c.typed.substr(0, 8);
        ::close(pipeEnds[0]);
        if (!c.closeAfter)
            ::close(pipeEnds[1]);
    }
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

namespace {

void countAlarm(int) {}

}  // namespace

// A non-blocking pipe that fills up (EAGAIN) is waited on, also while signals interrupt
// the wait (EINTR): every byte arrives and the stream reports no failure.
TEST(OutStream, ANonBlockingPipeIsWaitedOnAndTakesEveryByte)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    ASSERT_EQ(::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);

    struct sigaction alarm = {};
    alarm.sa_handler = countAlarm;  // no SA_RESTART: waits return EINTR
    struct sigaction saved;
    ASSERT_EQ(::sigaction(SIGALRM, &alarm, &saved), 0);

    std::string received;
    std::thread reader([&] {
        sigset_t blocked;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &blocked, nullptr);  // the signals go to the writer
        char chunk[4096];
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the pipe fill
        for (ssize_t got; (got = ::read(ends[0], chunk, sizeof chunk)) != 0;) {
            if (got > 0)
                received.append(chunk, static_cast<size_t>(got));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    itimerval every{{0, 500}, {0, 500}};
    ::setitimer(ITIMER_REAL, &every, nullptr);

    std::string sent;
    for (int i = 0; sent.size() < 4 * kStreamBufferSize; ++i)
        sent += "line " + std::to_string(i) + "\n";
    OutStream stream;
    attachDescriptor(stream, ends[1], false, true);
    streamWrite(stream, sent);
    bool written = streamClose(stream);

    itimerval off{};
    ::setitimer(ITIMER_REAL, &off, nullptr);
    reader.join();
    ::sigaction(SIGALRM, &saved, nullptr);
    ::close(ends[0]);
    EXPECT_TRUE(written);
    EXPECT_EQ(stream.errorNumber, 0);
    EXPECT_EQ(received, sent);
}
