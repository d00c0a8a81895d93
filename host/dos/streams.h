// Buffered byte streams standing in for the DOS file handles.
// OutStream writes through a large buffer to a descriptor, a string (tests), a sink
// callback (the spooler) or nowhere (the null device); text mode writes LF as CR LF.
// InStream reads a file the DOS text way: CR LF arrives as LF, byte 26 ends the file.
// The put*/write* helpers format numbers and texts into fields as printf would.
#pragma once

#include "host/dos/file_identity.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

enum class StreamKind : uint8_t {
    Closed,      // writes are dropped; nothing is open
    Descriptor,  // a file or standard stream
    Memory,      // appends to a string (tests, in-process runs)
    Sink,        // hands full buffers to a callback (the print spooler)
    Null,        // the null device: discards everything
};

// Callback of a Sink stream: takes bytes, returns false when they could not be delivered.
using StreamSinkFn = bool (*)(void* context, const char* bytes, size_t count);

struct OutStream {
    StreamKind kind = StreamKind::Closed;
    bool textMode = false;  // LF is written as CR LF
    bool ownsDescriptor = false;
    bool failed = false;  // a write failed; the bytes were lost
    int errorNumber = 0;  // errno of the first failure
    int fd = -1;
    std::string* memory = nullptr;
    StreamSinkFn sink = nullptr;
    void* sinkContext = nullptr;
    std::unique_ptr<char[]> buffer;
    size_t used = 0;
    size_t capacity = 0;
    bool regularFile = false;  // a Descriptor stream on a regular file, whose identity is
    FileIdentity identity;     // taken once when it is attached
};

constexpr size_t kStreamBufferSize = 1 << 16;

// Attaches to an open descriptor (not closed by streamClose unless owns is true).
void attachDescriptor(OutStream& stream, int fd, bool textMode, bool owns = false);
// Creates or empties the host file and attaches to it. Returns false (errno set) on failure.
bool createFileStream(OutStream& stream, const std::string& hostPath, bool textMode);
void attachMemory(OutStream& stream, std::string& target, bool textMode);
void attachSink(OutStream& stream, StreamSinkFn sink, void* context, bool textMode);
void openNullStream(OutStream& stream);
// Attaches to where other writes (its descriptor, string or sink), owning nothing; the
// two streams keep buffers of their own.
void attachAlongside(OutStream& stream, const OutStream& other, bool textMode);

// Delivers the buffered bytes. Returns false when the stream has failed.
bool streamFlush(OutStream& stream);
// Flushes, closes an owned descriptor and leaves the stream Closed.
// Returns false when any write of the stream failed.
bool streamClose(OutStream& stream);

// Slow path of streamPut: makes room in the buffer.
void streamDrain(OutStream& stream);

inline bool streamFailed(const OutStream& stream) { return stream.failed; }
// errno of the first failed write, 0 while none failed.
inline int streamErrorNumber(const OutStream& stream) { return stream.errorNumber; }
inline void streamSetTextMode(OutStream& stream, bool textMode) { stream.textMode = textMode; }

// Room for count bytes (at most kStreamBufferSize) at the end of the buffer, flushing it
// first when needed. The bytes written there count once streamCommit takes them.
inline char* streamReserve(OutStream& stream, size_t count)
{
    if (stream.capacity - stream.used < count)
        streamDrain(stream);
    return stream.buffer.get() + stream.used;
}

// Takes count bytes written at streamReserve's place, as they are (no translation).
inline void streamCommit(OutStream& stream, size_t count) { stream.used += count; }

// The room at the end of the buffer now: after streamReserve(count), at least count bytes.
inline size_t streamRoom(const OutStream& stream) { return stream.capacity - stream.used; }

// The line end as the stream writes it, for bytes put in reserved room: CR LF in text
// mode, else LF. Two bytes can always be read from it.
inline std::string_view streamLineEnd(const OutStream& stream)
{
    constexpr std::string_view kCrLf = "\r\n";
    return stream.textMode ? kCrLf : kCrLf.substr(1);
}

// True when the stream writes to a regular file, whose identity is then set.
inline bool streamFileIdentity(const OutStream& stream, FileIdentity& identity)
{
    if (stream.kind != StreamKind::Descriptor || !stream.regularFile)
        return false;
    identity = stream.identity;
    return true;
}

// True when the stream drops whatever it is given (the null device, a closed stream).
inline bool streamDiscards(const OutStream& stream)
{
    return stream.kind == StreamKind::Null || stream.kind == StreamKind::Closed;
}

inline void streamPutRaw(OutStream& stream, char c)
{
    if (stream.used == stream.capacity)
        streamDrain(stream);
    stream.buffer[stream.used++] = c;
}

// One byte, with the text-mode translation.
inline void streamPut(OutStream& stream, char c)
{
    if (stream.kind == StreamKind::Null || stream.kind == StreamKind::Closed)
        return;
    if (c == '\n' && stream.textMode)
        streamPutRaw(stream, '\r');
    streamPutRaw(stream, c);
}

void streamWrite(OutStream& stream, const char* bytes, size_t count);
// Slow path of streamWriteUntranslated: across buffer refills.
void streamWriteUntranslatedAcross(OutStream& stream, const char* bytes, size_t count);
// Bytes copied as they are, without the text-mode translation: for bytes that are
// known to hold no LF, and for binary streams.
inline void streamWriteUntranslated(OutStream& stream, const char* bytes, size_t count)
{
    if (count == 0)
        return;
    if (count <= stream.capacity - stream.used && !streamDiscards(stream)) {
        std::memcpy(stream.buffer.get() + stream.used, bytes, count);
        stream.used += count;
        return;
    }
    streamWriteUntranslatedAcross(stream, bytes, count);
}
inline void streamWrite(OutStream& stream, std::string_view text)
{
    streamWrite(stream, text.data(), text.size());
}
inline void streamWriteUntranslated(OutStream& stream, std::string_view text)
{
    streamWriteUntranslated(stream, text.data(), text.size());
}

// Slow path of streamFill: long fills and fills across buffer refills.
void streamFillAcross(OutStream& stream, char c, size_t count);
// count copies of c, which is no LF.
inline void streamFill(OutStream& stream, char c, size_t count)
{
    constexpr size_t kShort = 16;
    if (count <= kShort && stream.capacity - stream.used >= kShort && !streamDiscards(stream)) {
        std::memset(stream.buffer.get() + stream.used, c, kShort);  // one store; count count
        stream.used += count;
        return;
    }
    streamFillAcross(stream, c, count);
}

// A line end (CR LF in text mode) and then after, which holds no LF, in one piece.
// after is short (well below kStreamBufferSize).
inline void streamLineEndThen(OutStream& stream, std::string_view after)
{
    if (streamDiscards(stream))
        return;
    char* place = streamReserve(stream, after.size() + 2);
    size_t used = 0;
    if (stream.textMode)
        place[used++] = '\r';
    place[used++] = '\n';
    if (!after.empty())
        std::memcpy(place + used, after.data(), after.size());
    used += after.size();
    streamCommit(stream, used);
}

// printf-style fields, written to a stream (put*) or appended to a text (append*), laid
// out by one formatter. width 0 means no padding; leftAlign pads on the right.
// "%*s" / "%-*s"
void putText(OutStream& stream, std::string_view text, int width = 0, bool leftAlign = false);
// "%*d" / "%-*d" / "%0*d"
void putSigned(OutStream& stream, int64_t value, int width = 0, bool leftAlign = false,
               bool zeroPad = false);
// "%*u" / "%*X" / "%*o" for base 10, 16 and 8
void putUnsigned(OutStream& stream, uint64_t value, int width = 0, bool leftAlign = false,
                 unsigned base = 10);

void appendText(std::string& out, std::string_view text, int width = 0, bool leftAlign = false);
void appendSigned(std::string& out, int64_t value, int width = 0, bool leftAlign = false,
                  bool zeroPad = false);

// Formats value in base 10, 16 or 8 into out (at least 22 bytes for any base); returns
// the digit count.
int formatUnsigned(char* out, uint64_t value, unsigned base = 10);

// The DOS text reading's own bytes: CR, which arrives with the LF behind it as one LF,
// and byte 26, which ends the file. Every other byte arrives as it was read.
constexpr unsigned char kTextEndOfFile = 26;
constexpr bool isTextReadingByte(unsigned char b) { return b == '\r' || b == kTextEndOfFile; }

// Input in the DOS text manner.
struct InStream {
    int fd = -1;
    bool ownsDescriptor = false;
    bool atEnd = false;  // kTextEndOfFile or end of file reached
    bool error = false;  // a read failed
    int errorNumber = 0;
    std::unique_ptr<char[]> buffer;
    size_t position = 0;
    size_t length = 0;
    uint64_t fills = 0;       // buffers read: streamFillNumber
    bool positional = false;  // reads at offset, leaving the descriptor's own offset alone
    uint64_t offset = 0;
};

constexpr int kEndOfInput = -1;

// Opens an existing host file for reading. Returns false (errno set) when it cannot.
bool openInFile(InStream& stream, const std::string& hostPath);
// Reads from an open descriptor that stays owned by the caller.
void attachInDescriptor(InStream& stream, int fd);
// Reads the file that listed reads, from its start, through a buffer of its own, without
// moving listed's place in it (positional reads on the same descriptor, which listed
// keeps owning: it must stay open while the reader is in use).
void attachInAlongside(InStream& reader, const InStream& listed);
void closeInStream(InStream& stream);

// Refills the buffer; false at end of input or on error.
bool inStreamFill(InStream& stream);

// The bytes that wait in the buffer at the read position, untranslated; empty when the
// buffer must be refilled first (textGet and rawGet do that).
inline std::string_view streamPeek(const InStream& stream)
{
    return std::string_view(stream.buffer.get() + stream.position, stream.length - stream.position);
}

// Passes over count bytes of those that streamPeek shows.
inline void streamSkip(InStream& stream, size_t count) { stream.position += count; }

// The byte that the last textGet or rawGet returned, as it stands in the buffer, and the
// bytes that wait behind it. For a byte that arrived as it was read (not an LF that a CR
// LF became, nor the end).
inline std::string_view streamFromTaken(const InStream& stream)
{
    return std::string_view(stream.buffer.get() + stream.position - 1,
                            stream.length - stream.position + 1);
}

// The whole read buffer as the last fill left it, the bytes already taken included.
inline std::string_view streamBuffered(const InStream& stream)
{
    return std::string_view(stream.buffer.get(), stream.length);
}

// The number of the buffer's fill: a refill, which replaces the bytes that streamBuffered
// and streamPeek showed, gives another.
inline uint64_t streamFillNumber(const InStream& stream) { return stream.fills; }

// True once a read failed (the end of the file is no failure).
inline bool streamReadFailed(const InStream& stream) { return stream.error; }

// Next byte as it arrives through the DOS text translation, or kEndOfInput.
inline int textGet(InStream& stream)
{
    if (stream.position == stream.length && !inStreamFill(stream))
        return kEndOfInput;
    unsigned char c = static_cast<unsigned char>(stream.buffer[stream.position++]);
    if (c == kTextEndOfFile) {
        stream.atEnd = true;
        stream.position = stream.length = 0;
        return kEndOfInput;
    }
    if (c == '\r') {
        if (stream.position == stream.length && !inStreamFill(stream))
            return '\r';
        if (stream.buffer[stream.position] == '\n') {
            ++stream.position;
            return '\n';
        }
    }
    return c;
}

// Next raw byte (no translation), or kEndOfInput.
inline int rawGet(InStream& stream)
{
    if (stream.position == stream.length && !inStreamFill(stream))
        return kEndOfInput;
    return static_cast<unsigned char>(stream.buffer[stream.position++]);
}
