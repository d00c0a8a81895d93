// The UTF-8 check of a listed file's bytes as read (before the mask, up to a byte 26), for
// the run's hint when no encoding is named. It rides on the listing's own scans: at the
// first byte from 128 up that the fast path or the plain path takes in a read buffer, the
// rest of the buffer is checked in one pass, up to a byte 26 (which ends the reading), so
// that dense UTF-8 text costs one pass and ASCII text none.
#pragma once

#include "host/dos/streams.h"
#include "listing/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct Utf8Watch {
    bool on = false;
    Utf8Check check;
    const char* checkedTo = nullptr;  // the bytes of the read buffer before it are checked
    uint64_t buffer = ~uint64_t{0};   // the fill of the read buffer that checkedTo is in
};

// Checks from at, a byte at or past watch.checkedTo, to end or the first byte 26; returns
// where a byte from 128 up needs checking next (end or that byte 26: none of this buffer).
inline const char* watchFrom(Utf8Watch& watch, const char* at, const char* end)
{
    const auto count = static_cast<size_t>(end - at);
    const void* const stop = count > 0 ? std::memchr(at, 26, count) : nullptr;
    const char* const limit = stop != nullptr ? static_cast<const char*>(stop) : end;
    checkUtf8(watch.check, reinterpret_cast<const uint8_t*>(at), static_cast<size_t>(limit - at));
    watch.checkedTo = watch.check.wellFormed ? limit : end;
    return watch.checkedTo;
}

// Where in the read buffer of in a byte from 128 up needs checking from: past every byte
// when nothing is to be checked any more (the watch is off, or the text is malformed).
// A new buffer is checked from its start, first for a sequence the last one ended inside.
inline const char* watchStart(Utf8Watch& watch, const InStream& in)
{
    const char* const start = in.buffer.get();
    const char* const end = start + in.length;
    if (!watch.on || !watch.check.wellFormed)
        return end;
    if (watch.buffer != in.fills) {
        watch.buffer = in.fills;
        watch.checkedTo = start;
        if (watch.check.needed > 0 && in.length > 0)
            watchFrom(watch, start, end);
    }
    return watch.checkedTo;
}

// The byte at `at`, from 128 up, was just taken from the read buffer of in.
inline void watchHighByte(Utf8Watch& watch, const InStream& in, const char* at)
{
    if (at >= watchStart(watch, in))
        watchFrom(watch, at, in.buffer.get() + in.length);
}

// The file so far is well-formed UTF-8 with a character from U+0080 up.
inline bool watchedUtf8(const Utf8Watch& watch)
{
    return watch.on && utf8WithHighCharacters(watch.check);
}
