// Streams on descriptors write whole buffers, waiting (poll) while a non-blocking
// descriptor is full and retrying after signals; memory and sink streams hand over
// each full buffer. A stream's first failure is kept and later bytes are dropped.
#include "host/dos/streams.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void giveBuffer(OutStream& stream)
{
    if (!stream.buffer) {
        stream.buffer = std::make_unique_for_overwrite<char[]>(kStreamBufferSize);
        stream.capacity = kStreamBufferSize;
    }
    stream.used = 0;
}

void markFailed(OutStream& stream, int error)
{
    if (!stream.failed) {
        stream.failed = true;
        stream.errorNumber = error;
    }
}

// Waits until fd takes bytes again. False (error set) when it cannot be waited on.
bool waitWritable(int fd, int& error)
{
    for (;;) {
        pollfd ready{fd, POLLOUT, 0};
        if (::poll(&ready, 1, -1) >= 0)
            return true;  // ready, or an error condition that the next write reports
        if (errno != EINTR) {
            error = errno;
            return false;
        }
    }
}

// Writes all bytes. A descriptor that is non-blocking (EAGAIN) is waited on and an
// interrupted write (EINTR) is repeated: neither is a failure.
bool writeAll(int fd, const char* bytes, size_t count, int& error)
{
    while (count > 0) {
        ssize_t done = ::write(fd, bytes, count);
        if (done < 0) {
            int cause = errno;
            if (cause == EINTR)
                continue;
            if (cause != EAGAIN && cause != EWOULDBLOCK) {
                error = cause;
                return false;
            }
            if (!waitWritable(fd, error))
                return false;
            continue;
        }
        bytes += done;
        count -= static_cast<size_t>(done);
    }
    return true;
}

void resetTarget(OutStream& stream, StreamKind kind, bool textMode)
{
    stream.kind = kind;
    stream.textMode = textMode;
    stream.ownsDescriptor = false;
    stream.failed = false;
    stream.errorNumber = 0;
    stream.fd = -1;
    stream.memory = nullptr;
    stream.sink = nullptr;
    stream.sinkContext = nullptr;
    stream.regularFile = false;
    stream.identity = FileIdentity{};
    giveBuffer(stream);
}

}  // namespace

void attachDescriptor(OutStream& stream, int fd, bool textMode, bool owns)
{
    resetTarget(stream, StreamKind::Descriptor, textMode);
    stream.fd = fd;
    stream.ownsDescriptor = owns;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        stream.regularFile = true;
        stream.identity.device = static_cast<uint64_t>(info.st_dev);
        stream.identity.inode = static_cast<uint64_t>(info.st_ino);
    }
}

bool createFileStream(OutStream& stream, const std::string& hostPath, bool textMode)
{
    int fd = ::open(hostPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    attachDescriptor(stream, fd, textMode, true);
    return true;
}

void attachMemory(OutStream& stream, std::string& target, bool textMode)
{
    resetTarget(stream, StreamKind::Memory, textMode);
    stream.memory = &target;
}

void attachSink(OutStream& stream, StreamSinkFn sink, void* context, bool textMode)
{
    resetTarget(stream, StreamKind::Sink, textMode);
    stream.sink = sink;
    stream.sinkContext = context;
}

void openNullStream(OutStream& stream) { resetTarget(stream, StreamKind::Null, true); }

void attachAlongside(OutStream& stream, const OutStream& other, bool textMode)
{
    switch (other.kind) {
    case StreamKind::Descriptor: attachDescriptor(stream, other.fd, textMode, false); break;
    case StreamKind::Memory: attachMemory(stream, *other.memory, textMode); break;
    case StreamKind::Sink: attachSink(stream, other.sink, other.sinkContext, textMode); break;
    case StreamKind::Null: openNullStream(stream); break;
    case StreamKind::Closed: resetTarget(stream, StreamKind::Closed, textMode); break;
    }
}

bool streamFlush(OutStream& stream)
{
    size_t count = stream.used;
    stream.used = 0;
    if (count == 0 || stream.failed)
        return !stream.failed;
    switch (stream.kind) {
    case StreamKind::Descriptor: {
        int error = 0;
        if (!writeAll(stream.fd, stream.buffer.get(), count, error))
            markFailed(stream, error);
        break;
    }
    case StreamKind::Memory: stream.memory->append(stream.buffer.get(), count); break;
    case StreamKind::Sink:
        if (!stream.sink(stream.sinkContext, stream.buffer.get(), count))
            markFailed(stream, EIO);
        break;
    case StreamKind::Null:
    case StreamKind::Closed: break;
    }
    return !stream.failed;
}

void streamDrain(OutStream& stream)
{
    if (!stream.buffer) {
        giveBuffer(stream);
        return;
    }
    streamFlush(stream);
}

bool streamClose(OutStream& stream)
{
    bool ok = streamFlush(stream);
    if (stream.kind == StreamKind::Descriptor && stream.ownsDescriptor) {
        if (::close(stream.fd) != 0 && ok) {
            markFailed(stream, errno);
            ok = false;
        }
    }
    stream.kind = StreamKind::Closed;
    stream.fd = -1;
    stream.ownsDescriptor = false;
    return ok && !stream.failed;
}

namespace {

// Room for up to count bytes at the end of the buffer, draining it when it is full.
size_t roomFor(OutStream& stream, size_t count)
{
    if (stream.used == stream.capacity)
        streamDrain(stream);
    return std::min(count, stream.capacity - stream.used);
}

}  // namespace

void streamWriteUntranslatedAcross(OutStream& stream, const char* bytes, size_t count)
{
    if (streamDiscards(stream))
        return;
    while (count > 0) {
        size_t part = roomFor(stream, count);
        std::memcpy(stream.buffer.get() + stream.used, bytes, part);
        stream.used += part;
        bytes += part;
        count -= part;
    }
}

void streamFillAcross(OutStream& stream, char c, size_t count)
{
    if (streamDiscards(stream))
        return;
    while (count > 0) {
        size_t part = roomFor(stream, count);
        std::memset(stream.buffer.get() + stream.used, c, part);
        stream.used += part;
        count -= part;
    }
}

void streamWrite(OutStream& stream, const char* bytes, size_t count)
{
    if (!stream.textMode) {
        streamWriteUntranslated(stream, bytes, count);
        return;
    }
    // Text mode: copy runs between line feeds, inserting CR before each LF.
    while (count > 0) {
        const void* lf = std::memchr(bytes, '\n', count);
        size_t run = lf ? static_cast<size_t>(static_cast<const char*>(lf) - bytes) : count;
        streamWriteUntranslated(stream, bytes, run);
        bytes += run;
        count -= run;
        if (lf) {
            streamPut(stream, '\n');
            ++bytes;
            --count;
        }
    }
}

int formatUnsigned(char* out, uint64_t value, unsigned base)
{
    static const char digits[] = "0123456789ABCDEF";
    char reversed[24];
    int count = 0;
    do {
        reversed[count++] = digits[value % base];
        value /= base;
    } while (value != 0);
    for (int i = 0; i < count; ++i)
        out[i] = reversed[count - 1 - i];
    return count;
}

namespace {

// A printf-style field laid out once for both of its destinations: fill characters
// before the body (after a sign, for zero padding) or after it.
struct Field {
    std::string_view sign;
    std::string_view body;
    char fill = ' ';
    size_t before = 0;
    size_t after = 0;
};

Field textField(std::string_view text, int width, bool leftAlign)
{
    Field field;
    field.body = text;
    const size_t pad = width > 0 && static_cast<size_t>(width) > text.size()
                           ? static_cast<size_t>(width) - text.size()
                           : 0;
    (leftAlign ? field.after : field.before) = pad;
    return field;
}

// The decimal digits of value go into text (24 bytes), the field refers to them.
Field signedField(char* text, int64_t value, int width, bool leftAlign, bool zeroPad)
{
    size_t length = 0;
    uint64_t magnitude =
        value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    if (value < 0)
        text[length++] = '-';
    length += static_cast<size_t>(formatUnsigned(text + length, magnitude, 10));
    Field field = textField(std::string_view(text, length), width, leftAlign);
    if (zeroPad && !leftAlign && field.before > 0) {
        const size_t signLength = value < 0 ? 1 : 0;
        field.sign = field.body.substr(0, signLength);
        field.body.remove_prefix(signLength);
        field.fill = '0';
    }
    return field;
}

Field unsignedField(char* text, uint64_t value, int width, bool leftAlign, unsigned base)
{
    const int length = formatUnsigned(text, value, base);
    return textField(std::string_view(text, static_cast<size_t>(length)), width, leftAlign);
}

void putField(OutStream& stream, const Field& field)
{
    streamWrite(stream, field.sign);
    if (field.before > 0)
        streamFill(stream, field.fill, field.before);
    streamWrite(stream, field.body);
    if (field.after > 0)
        streamFill(stream, ' ', field.after);
}

void appendField(std::string& out, const Field& field)
{
    out.append(field.sign);
    out.append(field.before, field.fill);
    out.append(field.body);
    out.append(field.after, ' ');
}

}  // namespace

void putText(OutStream& stream, std::string_view text, int width, bool leftAlign)
{
    putField(stream, textField(text, width, leftAlign));
}

void putSigned(OutStream& stream, int64_t value, int width, bool leftAlign, bool zeroPad)
{
    char text[24];
    putField(stream, signedField(text, value, width, leftAlign, zeroPad));
}

void putUnsigned(OutStream& stream, uint64_t value, int width, bool leftAlign, unsigned base)
{
    char text[24];
    putField(stream, unsignedField(text, value, width, leftAlign, base));
}

void appendText(std::string& out, std::string_view text, int width, bool leftAlign)
{
    appendField(out, textField(text, width, leftAlign));
}

void appendSigned(std::string& out, int64_t value, int width, bool leftAlign, bool zeroPad)
{
    char text[24];
    appendField(out, signedField(text, value, width, leftAlign, zeroPad));
}

bool openInFile(InStream& stream, const std::string& hostPath)
{
    int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    attachInDescriptor(stream, fd);
    stream.ownsDescriptor = true;
    return true;
}

void attachInDescriptor(InStream& stream, int fd)
{
    stream.fd = fd;
    stream.ownsDescriptor = false;
    stream.atEnd = false;
    stream.error = false;
    stream.errorNumber = 0;
    stream.position = 0;
    stream.length = 0;
    stream.positional = false;
    stream.offset = 0;
    if (!stream.buffer)  // kept for the next file; never cleared
        stream.buffer = std::make_unique_for_overwrite<char[]>(kStreamBufferSize);
}

void attachInAlongside(InStream& reader, const InStream& listed)
{
    attachInDescriptor(reader, listed.fd);
    reader.positional = true;
}

void closeInStream(InStream& stream)
{
    if (stream.fd >= 0 && stream.ownsDescriptor)
        ::close(stream.fd);
    stream.fd = -1;
    stream.atEnd = true;
    stream.position = stream.length = 0;
}

bool inStreamFill(InStream& stream)
{
    stream.position = stream.length = 0;
    if (stream.atEnd || stream.error || stream.fd < 0)
        return false;
    for (;;) {
        ssize_t got = stream.positional ? ::pread(stream.fd, stream.buffer.get(), kStreamBufferSize,
                                                  static_cast<off_t>(stream.offset))
                                        : ::read(stream.fd, stream.buffer.get(), kStreamBufferSize);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            stream.error = true;
            stream.errorNumber = errno;
            return false;
        }
        if (got == 0) {
            stream.atEnd = true;
            return false;
        }
        stream.length = static_cast<size_t>(got);
        stream.offset += static_cast<uint64_t>(got);
        ++stream.fills;
        return true;
    }
}
