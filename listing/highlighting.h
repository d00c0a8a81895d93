// Emphasis by syntax (TARNEL_HIGHLIGHT): readHighlightValue tells what the setting asks
// for; a file's syntax comes from the setting, from its name or from the interpreter its
// first line names (interpreterOf, syntaxOfInterpreter); the emphasis of its characters
// is worked out ahead of the listing by the highlighting module, on a thread of its own
// for a large file, and read in order by emphasisAt and plainAhead (startEmphasis,
// stopEmphasis).
#pragma once

#include "host/dos/streams.h"
#include "host/dos/worker_thread.h"
#include "host/highlight/syntax_module.h"
#include "listing/page_state.h"
#include "listing/settings_record.h"
#include "listing/text_encoding.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

// What TARNEL_HIGHLIGHT's value (nullptr when unset) asks for, in any case; any other
// value than "off", "auto" and "list" names a syntax.
HighlightMode readHighlightValue(const char* value);

// The interpreter that a first line "#!/usr/bin/env python3" or "#!/bin/sh -e" names
// ("python3", "sh"): the program's last path component, after env and its options; empty
// when the line names none.
std::string_view interpreterOf(std::string_view firstLine);

// The syntax of the scripts of an interpreter: the library's name for it where that is
// another (sh and bash are Bash, python3.11 Python, node JavaScript...), else the syntax
// of the interpreter's own name, its version digits left off; -1 when there is none.
int syntaxOfInterpreter(const HighlightSetting& setting, std::string_view interpreter);

// A stretch of a file's characters that takes an emphasis: [start, end) by the number of
// the character in the file, counted as the listing counts them.
struct EmphasisSpan {
    int64_t start = 0;
    int64_t end = 0;
    Emphasis emphasis = Emphasis::None;
};

// The spans found in one buffer of the file: every character before coveredTo is read.
struct SpanBatch {
    std::vector<EmphasisSpan> spans;
    int64_t coveredTo = 0;
    bool last = false;  // the end of the file: nothing after the spans is emphasised
};

// The file's bytes made into the characters that the listing makes of them (the DOS text
// reading, the mask, the encoding; without one each byte the Latin-1 character of its
// value), read line by line in UTF-16 by the module's reader.
struct SpanFeed {
    InStream in;  // alongside the listing's own reading of the file
    const SyntaxOperations* operations = nullptr;
    SyntaxReader* reader = nullptr;
    TextDecoder decoder;
    uint16_t charMask = 255;
    bool crHeld = false;  // a CR ended the last buffer: an LF may follow
    // The bytes that make one character of their own, its code their value after the
    // mask, and end no line (while no CR and no sequence is held).
    bool plain[256] = {};
    std::unique_ptr<char16_t[]> units;  // the line being gathered
    size_t unitCount = 0;
    std::vector<uint32_t> pairs;  // where its surrogate pairs' second halves lie in units
    size_t pairsPassed = 0;       // those before the stretch being mapped
    int64_t characters = 0;       // characters made so far
    int64_t lineStart = 0;        // the number of the line's first character
    SpanBatch* batch = nullptr;   // where the line's spans go
};

// The batches that a thread of their own makes ahead of the listing: the worker fills
// the slots in turn, the listing takes them in turn.
struct EmphasisQueue {
    static constexpr size_t kSlots = 8;  // batches made ahead of the listing at most
    WorkerThread worker;
    std::mutex mutex;
    std::condition_variable changed;
    SpanBatch slots[kSlots];
    size_t made = 0;
    size_t taken = 0;
    bool stopping = false;
};

// The emphasis of the file being listed: its spans in batches, made ahead of the listing.
struct FileEmphasis {
    bool on = false;
    bool threaded = false;  // the batches come from the queue, else from the feed itself
    SpanFeed feed;
    // The batch being read and the place in it.
    SpanBatch* current = nullptr;
    size_t next = 0;
    bool holding = false;                  // current is a slot of the queue, to be given back
    SpanBatch alone;                       // the batch of a file read in step with its listing
    std::unique_ptr<EmphasisQueue> queue;  // made for the first file with a thread
};

// Starts working out the emphasis of the file that listed reads (and keeps open until
// stopEmphasis): fileName is its name on disk; its characters are those that encoding
// and charMask make of its bytes. Off (false) when the setting asks for none or the file
// is in no syntax.
bool startEmphasis(FileEmphasis& emphasis, const HighlightSetting& setting, const InStream& listed,
                   std::string_view fileName, TextEncoding encoding, uint16_t charMask);

// The emphasis of character number character; the numbers asked for never go down.
Emphasis emphasisAt(FileEmphasis& emphasis, int64_t character);

// How many characters from number character on take no emphasis (at least up to the next
// emphasised one, or as far as is known); 0 when that character takes one.
int64_t plainAhead(FileEmphasis& emphasis, int64_t character);

// Stops the work on the file (a listing may stop before its end) and lets it go.
void stopEmphasis(FileEmphasis& emphasis);
