// The UTF-8 check of a listed file's bytes as read (before the mask, up to a byte 26), for
// the run's hint when no encoding is named. It rides on the listing's own scans:
// watchHighByte is called at each byte from 128 up that the fast path or the plain path
// meets, in the order of the file, and checks from there as far as a byte can matter.
#pragma once

#include "host/dos/streams.h"
#include "listing/text_encoding.h"

#include <cstddef>
#include <cstdint>

struct Utf8Watch {
    bool on = false;
    Utf8Check check;
    const char* checkedTo = nullptr;  // the bytes of the read buffer before it are checked
    uint64_t buffer = ~uint64_t{0};   // the fill of the read buffer that checkedTo is in
};

// The byte at `at`, from 128 up, waits in the read buffer of in or was the last one taken
// from it. Meeting a byte again changes nothing.
inline void watchHighByte(Utf8Watch& watch, const InStream& in, const char* at)
{
    if (!watch.on || !watch.check.wellFormed)
        return;
    const char* const start = in.buffer.get();
    const auto* const end = reinterpret_cast<const uint8_t*>(start + in.length);
    if (watch.buffer != in.fills) {
        // A new buffer: a sequence open at the end of the last goes on at its start.
        watch.buffer = in.fills;
        watch.checkedTo = start;
        if (watch.check.needed > 0)
            watch.checkedTo +=
                checkUtf8Stretch(watch.check, reinterpret_cast<const uint8_t*>(start), in.length);
    }
    if (at < watch.checkedTo)
        return;
    const auto* const from = reinterpret_cast<const uint8_t*>(at);
    watch.checkedTo = at + checkUtf8Stretch(watch.check, from, static_cast<size_t>(end - from));
}

// The file so far is well-formed UTF-8 with a character from U+0080 up.
inline bool watchedUtf8(const Utf8Watch& watch)
{
    return watch.on && utf8WithHighCharacters(watch.check);
}
