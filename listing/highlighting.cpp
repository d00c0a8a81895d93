// Emphasis by syntax: the setting, the syntax of a file, and the spans of a file's
// emphasis. The feed reads the file a second time, alongside the listing, and makes its
// bytes into the same characters in the same order as the listing does, so that the
// spans count characters as the listing does; a file that changes between the two
// readings may be emphasised in the wrong places, but it is listed as it is read.
#include "listing/highlighting.h"

#include "common/ascii.h"

#include <algorithm>
#include <limits>

namespace {

// Interpreters whose scripts the highlighting library names otherwise.
struct InterpreterSyntax {
    std::string_view interpreter;
    std::string_view syntax;
};

constexpr InterpreterSyntax kInterpreterSyntaxes[] = {
    {"sh", "Bash"},           {"bash", "Bash"},
    {"dash", "Bash"},         {"ash", "Bash"},
    {"ksh", "Bash"},          {"mksh", "Bash"},
    {"csh", "Tcsh"},          {"python", "Python"},
    {"pypy", "Python"},       {"node", "JavaScript"},
    {"nodejs", "JavaScript"}, {"deno", "TypeScript"},
    {"php", "PHP (HTML)"},    {"tclsh", "Tcl/Tk"},
    {"wish", "Tcl/Tk"},       {"expect", "Tcl/Tk"},
    {"gawk", "AWK"},          {"mawk", "AWK"},
    {"nawk", "AWK"},          {"luajit", "Lua"},
    {"rscript", "R Script"},  {"make", "Makefile"},
    {"gmake", "Makefile"},    {"pwsh", "PowerShell"},
    {"guile", "Scheme"},      {"escript", "Erlang"},
    {"runghc", "Haskell"},    {"runhaskell", "Haskell"},
};

// Lines longer than this are read in pieces of this many UTF-16 units, so that the
// memory does not grow with a file that holds one long line.
constexpr size_t kMostLineUnits = size_t{1} << 16;

constexpr char16_t kReplacement = 0xFFFD;

bool isSpace(char c) { return c == ' ' || c == '\t'; }

std::string_view lastComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The first word of text at or after at, at moved past it.
std::string_view nextWord(std::string_view text, size_t& at)
{
    while (at < text.size() && isSpace(text[at]))
        ++at;
    const size_t start = at;
    while (at < text.size() && !isSpace(text[at]))
        ++at;
    return text.substr(start, at - start);
}

Emphasis emphasisOf(uint8_t emphasis)
{
    if ((emphasis & kSyntaxBold) != 0)
        return Emphasis::Bold;
    return (emphasis & kSyntaxItalic) != 0 ? Emphasis::Italic : Emphasis::None;
}

// --- The feed -----------------------------------------------------------------------

// The number of the character that begins at unit offset of the line being read.
int64_t characterAtUnit(SpanFeed& feed, size_t offset)
{
    while (feed.pairsPassed < feed.pairs.size() && feed.pairs[feed.pairsPassed] < offset)
        ++feed.pairsPassed;
    return feed.lineStart + static_cast<int64_t>(offset - feed.pairsPassed);
}

// SyntaxStretchFn: a stretch of the line being read, as a span of characters.
void takeStretch(void* context, size_t offset, size_t length, uint8_t emphasis)
{
    SpanFeed& feed = *static_cast<SpanFeed*>(context);
    const int64_t start = characterAtUnit(feed, offset);
    const int64_t end = characterAtUnit(feed, offset + length);
    std::vector<EmphasisSpan>& spans = feed.batch->spans;
    // The spans go on in order, whatever a syntax gives.
    const int64_t from = spans.empty() ? start : std::max(start, spans.back().end);
    if (end > from)
        spans.push_back({from, end, emphasisOf(emphasis)});
}

// Reads the line gathered so far; the next one begins with the next character.
void readGatheredLine(SpanFeed& feed)
{
    feed.pairsPassed = 0;
    feed.operations->readLine(feed.reader, feed.units.get(), feed.unitCount, takeStretch, &feed);
    feed.unitCount = 0;
    feed.pairs.clear();
    feed.lineStart = feed.characters;
}

// One character of the listing: a line end ends the line read, any other is a unit (two
// beyond U+FFFF) of it.
void takeCharacter(SpanFeed& feed, char32_t character, bool raw)
{
    if (!raw && (character == '\n' || character == '\r')) {
        readGatheredLine(feed);
        feed.lineStart = ++feed.characters;
        return;
    }
    ++feed.characters;
    char16_t* const units = feed.units.get();
    if (raw) {
        units[feed.unitCount++] = kReplacement;
    } else if (character < 0x10000) {
        units[feed.unitCount++] = static_cast<char16_t>(character);
    } else {
        const char32_t above = character - 0x10000;
        units[feed.unitCount++] = static_cast<char16_t>(0xD800 + (above >> 10));
        feed.pairs.push_back(static_cast<uint32_t>(feed.unitCount));
        units[feed.unitCount++] = static_cast<char16_t>(0xDC00 + (above & 0x3FF));
    }
    if (feed.unitCount >= kMostLineUnits)
        readGatheredLine(feed);
}

// The plain bytes from at on, one unit each, in one loop; where they end.
const uint8_t* takePlainBytes(SpanFeed& feed, const uint8_t* at, const uint8_t* end)
{
    const size_t most = std::min(static_cast<size_t>(end - at), kMostLineUnits - feed.unitCount);
    char16_t* const units = feed.units.get() + feed.unitCount;
    const auto mask = static_cast<uint8_t>(feed.charMask);
    size_t count = 0;
    while (count < most && feed.plain[at[count]]) {
        units[count] = static_cast<char16_t>(at[count] & mask);
        ++count;
    }
    feed.unitCount += count;
    feed.characters += static_cast<int64_t>(count);
    if (feed.unitCount >= kMostLineUnits)
        readGatheredLine(feed);
    return at + count;
}

// One byte as the DOS text reading gives it (CR LF already one LF), after the mask.
void takeByte(SpanFeed& feed, unsigned byte)
{
    const auto c = static_cast<uint8_t>(byte & feed.charMask);
    if (feed.decoder.encoding == TextEncoding::None || (c < 0x80 && feed.decoder.heldCount == 0)) {
        takeCharacter(feed, c, false);
        return;
    }
    DecodedCharacter character;
    size_t at = 0;
    while (nextCharacter(feed.decoder, &c, 1, at, character))
        takeCharacter(feed, character.codePoint, character.raw);
}

// The end of the file: a sequence cut short, then the last line.
void finishFeed(SpanFeed& feed)
{
    if (feed.crHeld)
        takeByte(feed, '\r');
    feed.crHeld = false;
    DecodedCharacter character;
    while (finishCharacters(feed.decoder, character))
        takeCharacter(feed, character.codePoint, character.raw);
    if (feed.unitCount > 0)
        readGatheredLine(feed);
}

// The bytes that wait in the feed's buffer, read as the DOS text reading reads them: CR
// LF as LF (also across buffers), byte 26 the end. False at byte 26.
bool takeBuffer(SpanFeed& feed)
{
    const std::string_view bytes = streamPeek(feed.in);
    const auto* const start = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto* const end = start + bytes.size();
    for (const uint8_t* at = start; at < end;) {
        if (!feed.crHeld && feed.decoder.heldCount == 0) {
            at = takePlainBytes(feed, at, end);
            if (at == end)
                break;
        }
        const uint8_t byte = *at++;
        if (feed.crHeld) {
            feed.crHeld = false;
            if (byte == '\n') {
                takeByte(feed, '\n');
                continue;
            }
            takeByte(feed, '\r');
        }
        if (byte == kTextEndOfFile) {
            streamSkip(feed.in, bytes.size());
            return false;
        }
        if (byte == '\r')
            feed.crHeld = true;
        else
            takeByte(feed, byte);
    }
    streamSkip(feed.in, bytes.size());
    return true;
}

// The spans of the next buffer of the file (the first may wait already) into batch.
void feedBatch(SpanFeed& feed, SpanBatch& batch)
{
    batch.spans.clear();
    batch.last = false;
    feed.batch = &batch;
    const bool more = (!streamPeek(feed.in).empty() || inStreamFill(feed.in)) && takeBuffer(feed);
    if (!more) {
        // The end, a byte 26 or a failed read (the listing sees that one itself).
        finishFeed(feed);
        batch.last = true;
    }
    batch.coveredTo = batch.last ? std::numeric_limits<int64_t>::max() : feed.lineStart;
    feed.batch = nullptr;
}

// --- The batches --------------------------------------------------------------------

void makeBatches(EmphasisQueue& queue, SpanFeed& feed)
{
    for (;;) {
        std::unique_lock<std::mutex> lock(queue.mutex);
        queue.changed.wait(lock, [&queue] {
            return queue.stopping || queue.made - queue.taken < EmphasisQueue::kSlots;
        });
        if (queue.stopping)
            return;
        SpanBatch& slot = queue.slots[queue.made % EmphasisQueue::kSlots];
        lock.unlock();
        feedBatch(feed, slot);
        lock.lock();
        ++queue.made;
        queue.changed.notify_all();
        if (slot.last)
            return;
    }
}

// WorkerThread's entry: the batches of the file whose emphasis is given.
void makeBatchesOf(void* emphasis)
{
    auto& e = *static_cast<FileEmphasis*>(emphasis);
    makeBatches(*e.queue, e.feed);
}

// The next batch, after the one read is done with.
void takeNextBatch(FileEmphasis& emphasis)
{
    emphasis.next = 0;
    if (!emphasis.threaded) {
        feedBatch(emphasis.feed, emphasis.alone);
        emphasis.current = &emphasis.alone;
        return;
    }
    EmphasisQueue& queue = *emphasis.queue;
    std::unique_lock<std::mutex> lock(queue.mutex);
    if (emphasis.holding) {
        ++queue.taken;
        queue.changed.notify_all();
    }
    queue.changed.wait(lock, [&queue] { return queue.made > queue.taken; });
    emphasis.current = &queue.slots[queue.taken % EmphasisQueue::kSlots];
    emphasis.holding = true;
}

// The first span that does not end before character, the batches before it given back;
// nullptr when none is known up to where the batch read covers (the file's end for the
// last).
const EmphasisSpan* spanFrom(FileEmphasis& emphasis, int64_t character)
{
    for (;;) {
        const SpanBatch& batch = *emphasis.current;
        for (; emphasis.next < batch.spans.size(); ++emphasis.next)
            if (character < batch.spans[emphasis.next].end)
                return &batch.spans[emphasis.next];
        if (character < batch.coveredTo)
            return nullptr;
        takeNextBatch(emphasis);
    }
}

// The syntax of the file, or -1: by the setting, else by its name, else by its first line
// (the start of the feed's first buffer).
int syntaxOfFile(const HighlightSetting& setting, SpanFeed& feed, std::string_view fileName)
{
    if (setting.mode == HighlightMode::Named)
        return setting.syntax;
    const int byName = setting.operations->byFileName(setting.library, fileName);
    if (byName >= 0)
        return byName;
    const std::string_view start = streamPeek(feed.in);
    return syntaxOfInterpreter(setting,
                               interpreterOf(start.substr(0, start.find_first_of("\r\n"))));
}

}  // namespace

HighlightMode readHighlightValue(const char* value)
{
    const std::string_view text = value != nullptr ? value : "";
    if (text.empty() || equalsIgnoringCase(text, "off"))
        return HighlightMode::Off;
    if (equalsIgnoringCase(text, "auto"))
        return HighlightMode::Auto;
    if (equalsIgnoringCase(text, "list"))
        return HighlightMode::List;
    return HighlightMode::Named;
}

std::string_view interpreterOf(std::string_view firstLine)
{
    if (firstLine.substr(0, 2) != "#!")
        return {};
    size_t at = 2;
    std::string_view program = lastComponent(nextWord(firstLine, at));
    if (program != "env")
        return program;
    // env's options and variable settings come before the program it runs.
    for (;;) {
        const std::string_view word = nextWord(firstLine, at);
        if (word.empty() || (word[0] != '-' && word.find('=') == std::string_view::npos))
            return lastComponent(word);
    }
}

int syntaxOfInterpreter(const HighlightSetting& setting, std::string_view interpreter)
{
    if (interpreter.empty())
        return -1;
    // python3.11 is python, perl5 perl.
    size_t end = interpreter.size();
    while (end > 1 && ((interpreter[end - 1] >= '0' && interpreter[end - 1] <= '9') ||
                       interpreter[end - 1] == '.'))
        --end;
    const std::string_view program = interpreter.substr(0, end);
    for (const InterpreterSyntax& known : kInterpreterSyntaxes)
        if (equalsIgnoringCase(program, known.interpreter))
            return setting.operations->byName(setting.library, known.syntax);
    const int syntax = setting.operations->byName(setting.library, program);
    return syntax >= 0 ? syntax : setting.operations->byName(setting.library, interpreter);
}

bool startEmphasis(FileEmphasis& emphasis, const HighlightSetting& setting, const InStream& listed,
                   std::string_view fileName, TextEncoding encoding, uint16_t charMask)
{
    emphasis.on = false;
    if (setting.mode != HighlightMode::Auto && setting.mode != HighlightMode::Named)
        return false;
    SpanFeed& feed = emphasis.feed;
    attachInAlongside(feed.in, listed);
    inStreamFill(feed.in);
    const int syntax = syntaxOfFile(setting, feed, lastComponent(fileName));
    if (syntax < 0) {
        closeInStream(feed.in);
        return false;
    }
    feed.operations = setting.operations;
    feed.reader = setting.operations->startReading(setting.library, syntax);
    feed.decoder = TextDecoder{encoding};
    feed.charMask = charMask;
    feed.crHeld = false;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const unsigned c = byte & charMask;
        feed.plain[byte] = !isTextReadingByte(static_cast<unsigned char>(byte)) && c != '\n' &&
                           c != '\r' && (encoding == TextEncoding::None || c < 0x80);
    }
    if (feed.units == nullptr)  // room for a piece of a line and a pair
        feed.units = std::make_unique_for_overwrite<char16_t[]>(kMostLineUnits + 2);
    feed.unitCount = 0;
    feed.pairs.clear();
    feed.characters = feed.lineStart = 0;
    emphasis.on = true;
    emphasis.alone = SpanBatch{};  // nothing is known before the first batch is read
    emphasis.current = &emphasis.alone;
    emphasis.next = 0;
    emphasis.holding = false;
    // A file that fills the first buffer is read on a thread of its own (where the system
    // has room for one); a smaller one in step with its listing, at once.
    emphasis.threaded = false;
    if (streamBuffered(feed.in).size() == kStreamBufferSize) {
        if (emphasis.queue == nullptr)
            emphasis.queue = std::make_unique<EmphasisQueue>();
        EmphasisQueue& queue = *emphasis.queue;
        queue.made = queue.taken = 0;
        queue.stopping = false;
        emphasis.threaded = startWorkerThread(queue.worker, makeBatchesOf, &emphasis);
    }
    return true;
}

Emphasis emphasisAt(FileEmphasis& emphasis, int64_t character)
{
    const EmphasisSpan* span = spanFrom(emphasis, character);
    return span != nullptr && span->start <= character ? span->emphasis : Emphasis::None;
}

int64_t plainAhead(FileEmphasis& emphasis, int64_t character)
{
    const EmphasisSpan* span = spanFrom(emphasis, character);
    if (span == nullptr)
        return emphasis.current->coveredTo - character;
    return span->start <= character ? 0 : span->start - character;
}

void stopEmphasis(FileEmphasis& emphasis)
{
    if (!emphasis.on)
        return;
    if (emphasis.threaded) {
        EmphasisQueue& queue = *emphasis.queue;
        {
            const std::lock_guard<std::mutex> lock(queue.mutex);
            queue.stopping = true;
        }
        queue.changed.notify_all();
        joinWorkerThread(queue.worker);
    }
    emphasis.feed.operations->stopReading(emphasis.feed.reader);
    emphasis.feed.reader = nullptr;
    closeInStream(emphasis.feed.in);
    emphasis.on = false;
}
