// The UTF-8 check of a listed file's bytes as read (before the mask, up to a byte 26), for
// the run's hints when no encoding is named. It rides on the listing's own scans: at the
// first byte from 128 up that the fast path or the plain path takes in a read buffer, the
// rest of the buffer is checked in one pass, up to a byte 26 (which ends the reading), so
// that dense UTF-8 text costs one pass and ASCII text none; and each control byte that
// they take is noted, which rules out the 8-bit text hint.
#pragma once

#include "host/dos/streams.h"
#include "listing/text_encoding.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

struct Utf8Watch {
    bool on = false;
    bool controlSeen = false;  // a byte below 32 other than tab, LF, FF and CR was read
    Utf8Check check;
    const char* checkedTo = nullptr;  // the bytes of the read buffer before it are checked
    uint64_t buffer = ~uint64_t{0};   // the fill of the read buffer that checkedTo is in
};

// Checks from at, a byte at or past watch.checkedTo, to end or the first byte 26; returns
// where a byte from 128 up needs checking next (end or that byte 26: none of this buffer).
inline const char* watchFrom(Utf8Watch& watch, const char* at, const char* end)
{
    const auto count = static_cast<size_t>(end - at);
    const void* const stop = count > 0 ? std::memchr(at, kTextEndOfFile, count) : nullptr;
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
    const std::string_view buffered = streamBuffered(in);
    const char* const start = buffered.data();
    const char* const end = start + buffered.size();
    if (!watch.on || !watch.check.wellFormed)
        return end;
    if (watch.buffer != streamFillNumber(in)) {
        watch.buffer = streamFillNumber(in);
        watch.checkedTo = start;
        if (watch.check.needed > 0 && !buffered.empty())
            watchFrom(watch, start, end);
    }
    return watch.checkedTo;
}

// The byte at `at`, from 128 up, was just taken from the read buffer of in.
inline void watchHighByte(Utf8Watch& watch, const InStream& in, const char* at)
{
    if (at >= watchStart(watch, in)) {
        const std::string_view buffered = streamBuffered(in);
        watchFrom(watch, at, buffered.data() + buffered.size());
    }
}

// The file so far is well-formed UTF-8 with a character from U+0080 up.
inline bool watchedUtf8(const Utf8Watch& watch)
{
    return watch.on && utf8WithHighCharacters(watch.check);
}

// True for the bytes below 32 that text holds: tab, LF, FF and CR.
constexpr bool textControl(int c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// The byte c, below 32, was just taken from the file as read.
inline void watchControlByte(Utf8Watch& watch, int c)
{
    if (!textControl(c))
        watch.controlSeen = true;
}

// The file is 8-bit text: not UTF-8 (a byte from 128 up that no well-formed sequence
// holds, or a sequence the file ends inside), and no control byte but those of text.
inline bool watchedEightBit(const Utf8Watch& watch)
{
    return watch.on && !watch.controlSeen && (!watch.check.wellFormed || watch.check.needed > 0);
}
