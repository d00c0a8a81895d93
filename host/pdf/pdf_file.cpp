// The PDF file's frame: objects placed by their offsets, deflated streams, and the
// cross-reference table or stream, written in pieces as the rest. Bytes reach the sink in
// pieces of 64 KiB.
#include "host/pdf/pdf_file.h"

#include "host/pdf/deflate_pool.h"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The compressor of the streams deflated here (the pages' content is deflated by the
// deflate pool), made on first use.
struct PdfDeflater {
    // Stays null until a stream is first deflated here.
    libdeflate_compressor* compressor = nullptr;
};

namespace {

constexpr size_t kFileBufferSize = 1 << 16;
constexpr uint32_t kLargestNumber = 0x7FFFFFFF;  // object numbers are ints
constexpr std::string_view kObjectEnd = "\nendobj\n";
constexpr std::string_view kObjectHead = " 0 obj\n";  // after the number
constexpr int kSmallLevel = 9;

// The deleter of PdfFile::deflater. The compressor may still be null, which libdeflate's free
// function accepts.
void destroyDeflater(PdfDeflater* deflater)
{
    libdeflate_free_compressor(deflater->compressor);
    delete deflater;
}

// Hands the gathered bytes to the sink. After one failure the sink is not called again, but the
// buffer is still emptied, so that put can go on without checking for errors; the failure shows in
// finishPdfFile.
void deliver(PdfFile& file)
{
    if (file.used > 0 && !file.failed && !file.sink(file.sinkContext, file.buffer.get(), file.used))
        file.failed = true;
    file.used = 0;
}

void put(PdfFile& file, const char* bytes, size_t count)
{
    // Counts bytes accepted, not bytes delivered, so that an object's offset is right while
    // earlier bytes still wait in the buffer. Everything written has to pass through here, or the
    // cross-reference offsets would be wrong.
    file.offset += count;
    while (count > 0) {
        // A full buffer is delivered only when another byte comes; the last piece waits for
        // finishPdfFile.
        if (file.used == kFileBufferSize)
            deliver(file);
        const size_t take = std::min(count, kFileBufferSize - file.used);
        std::memcpy(file.buffer.get() + file.used, bytes, take);
        file.used += take;
        bytes += take;
        count -= take;
    }
}

// Deflates data into the file's scratch. False when it cannot.
bool deflateInto(PdfFile& file, std::string_view data)
{
    // A reference, so that the compressor allocated below is kept for the next stream.
    libdeflate_compressor*& compressor = file.deflater->compressor;
    if (compressor == nullptr)
        compressor = libdeflate_alloc_compressor(kSmallLevel);
    return compressor != nullptr && pdfDeflate(compressor, data, file.scratch);
}

// Writes a stream whose body is already in its final form. The length is that of the body as
// stored, deflated or not, and leaves out the line break put before endstream.
void putStreamObject(PdfFile& file, int number, std::string_view dictionary, std::string_view body,
                     bool deflated)
{
    std::string head = "<< /Length ";
    pdfAppendInteger(head, static_cast<int64_t>(body.size()));
    if (deflated)
        head += " /Filter /FlateDecode";
    if (!dictionary.empty()) {
        head += ' ';
        head += dictionary;
    }
    head += " >>\nstream\n";
    beginPdfObject(file, number);
    pdfPutText(file, head);
    put(file, body.data(), body.size());
    pdfPutText(file, "\nendstream");
    endPdfObject(file);
}

// Takes count new numbers, the first of which is returned; 0 (the file fails) when they
// would pass the largest number.
uint32_t takeNumbers(PdfFile& file, uint32_t count)
{
    // The last number taken would be objects + count - 1. Compared this way round, the sum cannot
    // overflow; once the largest number is taken, the right side is 0 and any further request
    // fails.
    if (count > kLargestNumber - file.objects + 1) {
        file.failed = true;
        return 0;
    }
    const uint32_t first = file.objects;
    file.objects += count;
    return first;
}

// Where in places the offset of number (an object outside runs) is kept.
size_t placeIndex(const PdfFile& file, int number)
{
    const auto wanted = static_cast<uint32_t>(number);
    // Runs are in ascending order of first, since numbers only grow and each run is appended as it
    // is taken. The search finds the first run that begins after the number, so the one before it
    // is the last that begins at or below it.
    const auto after =
        std::upper_bound(file.runs.begin(), file.runs.end(), wanted,
                         [](uint32_t value, const PdfObjectRun& run) { return value < run.first; });
    if (after == file.runs.begin())
        return wanted;
    const PdfObjectRun& run = *(after - 1);
    // The numbers of a run have no entry in places, so those after it move down. With a run of 3
    // from number 5 and 5 places before it, object 9 is at 5 + (9 - 5 - 3) = 6. A number inside
    // the run must not be asked for: the subtraction would wrap.
    return run.placesBefore + (wanted - run.first - run.count);
}

// Appends "n 0 obj\n", which begins object number.
void appendObjectHead(std::string& out, int64_t number)
{
    pdfAppendInteger(out, number);
    out += kObjectHead;
}

void putObjectHead(PdfFile& file, int64_t number)
{
    std::string head;
    appendObjectHead(head, number);
    pdfPutText(file, head);
}

// Writes one copy of a run without noting its offset. Its layout has to stay the one forEachObject
// computes with: head, text, end and nothing between.
void putObjectText(PdfFile& file, uint32_t number, std::string_view text)
{
    putObjectHead(file, number);
    pdfPutText(file, text);
    pdfPutText(file, kObjectEnd);
}

// The length of the number as pdfAppendInteger writes it; 0 has one digit.
size_t digitCount(uint32_t number)
{
    size_t digits = 1;
    for (; number >= 10; number /= 10)
        ++digits;
    return digits;
}

// Calls each(number, offset) for every object number in order, 0 first (offset 0: not
// written).
template <typename Each> void forEachObject(const PdfFile& file, Each each)
{
    uint32_t number = 0;
    size_t place = 0;
    for (const PdfObjectRun& run : file.runs) {
        // Numbers below the run that are not in an earlier one take the next entries of places, in
        // order.
        for (; number < run.first; ++number)
            each(number, file.places[place++]);
        uint64_t at = run.offset;
        for (uint32_t copy = 0; copy < run.count; ++copy, ++number) {
            each(number, at);
            // The copies lie end to end, so each offset follows from the one before. With a text
            // of 20 bytes, object 9 takes 1 + 7 + 20 + 8 = 36 bytes and object 10 takes 37, for
            // its second digit.
            at += digitCount(number) + kObjectHead.size() + run.textLength + kObjectEnd.size();
        }
    }
    for (; place < file.places.size(); ++number)
        each(number, file.places[place++]);
}

// Gathers text for the file in pieces, so that a long table is never held whole.
void putPiece(PdfFile& file, std::string& text, bool last = false)
{
    if (text.size() >= kFileBufferSize || last) {
        pdfPutText(file, text);
        text.clear();
    }
}

void appendTrailerNames(std::string& text, int root, int info)
{
    text += " /Root ";
    pdfAppendReference(text, root);
    text += " /Info ";
    pdfAppendReference(text, info);
}

// The classic table: "xref", an entry of ten digits for each object, the trailer.
void putXrefTable(PdfFile& file, int root, int info)
{
    // Taken before any of the table is put, since startxref has to name the place of the word
    // xref. Text gathered in the string does not move the offset until it is put.
    const uint64_t table = file.offset;
    std::string text = "xref\n0 ";
    pdfAppendInteger(text, file.objects);
    text += '\n';
    forEachObject(file, [&](uint32_t number, uint64_t place) {
        if (number == 0) {
            text += "0000000000 65535 f \n";
            return;
        }
        char entry[21];
        // Fills the ten digits from the right, with leading zeros: 1234 becomes 0000001234.
        for (int i = 9; i >= 0; --i, place /= 10)
            entry[i] = static_cast<char>('0' + place % 10);
        // Copies ten characters and the terminating null, hence the array of 21; only the 20 of
        // the entry are appended, as readers find entries by that fixed size.
        std::memcpy(entry + 10, " 00000 n \n", 11);
        text.append(entry, 20);
        putPiece(file, text);
    });
    text += "trailer\n<< /Size ";
    pdfAppendInteger(text, file.objects);
    appendTrailerNames(text, root, info);
    text += " >>\nstartxref\n";
    pdfAppendInteger(text, static_cast<int64_t>(table));
    text += "\n%%EOF\n";
    putPiece(file, text, true);
}

// A cross-reference stream in place of the table, as an object of its own (the last): a
// binary entry for each object (type, offset in as many bytes as the largest needs,
// generation), not compressed, so that its length is known before it is written.
void putXrefStream(PdfFile& file, int root, int info)
{
    // The stream's own number is taken first, so that the size and the length below count its
    // entry too. It gets no entry in places, so forEachObject stops before it.
    const uint32_t self = takeNumbers(file, 1);
    if (self == 0)
        return;
    const uint64_t table = file.offset;
    // The table's own offset is the largest, so it sets the width for all entries: 70000 needs 3
    // bytes. The bound of 8 also keeps the shift below 64 bits.
    int width = 1;
    while (width < 8 && (table >> (8 * width)) != 0)
        ++width;
    // One byte of type and two of generation besides the offset.
    const uint64_t entrySize = 3 + static_cast<uint64_t>(width);
    std::string text;
    appendObjectHead(text, self);
    text += "<< /Type /XRef /Size ";
    pdfAppendInteger(text, file.objects);
    text += " /W [1 ";
    pdfAppendInteger(text, width);
    text += " 2]";
    appendTrailerNames(text, root, info);
    text += " /Length ";
    pdfAppendInteger(text, static_cast<int64_t>(entrySize * file.objects));
    text += " >>\nstream\n";
    const auto putEntry = [&](uint32_t number, uint64_t place) {
        // Offset 0 means never written, as the header occupies the file's start; such a number is
        // listed as free.
        const bool used = number != 0 && place != 0;
        text += static_cast<char>(used ? 1 : 0);
        // Highest byte first.
        for (int shift = 8 * (width - 1); shift >= 0; shift -= 8)
            text += static_cast<char>((place >> shift) & 0xFF);
        // Object 0 heads the free list with generation 65535; the others have 0.
        text += static_cast<char>(number == 0 ? 0xFF : 0);
        text += static_cast<char>(number == 0 ? 0xFF : 0);
        putPiece(file, text);
    };
    forEachObject(file, putEntry);
    // Comes last because the stream has the highest number, and entries carry no number of their
    // own.
    putEntry(self, table);
    text += "\nendstream\nendobj\nstartxref\n";
    pdfAppendInteger(text, static_cast<int64_t>(table));
    text += "\n%%EOF\n";
    putPiece(file, text, true);
}

}  // namespace

bool startPdfFile(PdfFile& file, StreamSinkFn sink, void* sinkContext)
{
    file.sink = sink;
    file.sinkContext = sinkContext;
    file.buffer.reset(new char[kFileBufferSize]);
    file.used = 0;
    file.failed = false;
    file.offset = 0;
    // Number 0 is never given out; its entry in places keeps the index equal to the number until
    // the first run.
    file.objects = 1;
    file.places.assign(1, 0);
    file.runs.clear();
    file.deflater = {new PdfDeflater, destroyDeflater};
    // The buffer and counters must be set by now, as offsets count from this header's first byte.
    // Version 1.5 is the first with cross-reference streams.
    pdfPutText(file, "%PDF-1.5\n%\xb5\xed\xae\xfb\n");
    return true;
}

// Reserves a number without writing anything, so that other objects can refer to it before it is
// written. Returns 0, with the file failed, when numbers have run out.
int newPdfObject(PdfFile& file)
{
    const uint32_t number = takeNumbers(file, 1);
    if (number != 0)
        file.places.push_back(0);
    return static_cast<int>(number);
}

void beginPdfObject(PdfFile& file, int number)
{
    // The number 0 of a failed reservation has no place to note.
    if (number > 0)
        file.places[placeIndex(file, number)] = file.offset;
    putObjectHead(file, number);
}

void endPdfObject(PdfFile& file) { pdfPutText(file, kObjectEnd); }

void putPdfObject(PdfFile& file, int number, std::string_view text)
{
    beginPdfObject(file, number);
    pdfPutText(file, text);
    endPdfObject(file);
}

// Writes count objects of the same text under consecutive numbers and returns the first, or 0 for
// none. One record stands for them all, so memory does not grow with the count.
int putPdfObjectCopies(PdfFile& file, int count, std::string_view text)
{
    const uint32_t first = count > 0 ? takeNumbers(file, static_cast<uint32_t>(count)) : 0;
    if (first == 0)
        return 0;
    PdfObjectRun run;
    run.first = first;
    run.count = static_cast<uint32_t>(count);
    // The copies add nothing to places, so this is the index of the first object numbered after
    // the run.
    run.placesBefore = static_cast<uint32_t>(file.places.size());
    run.textLength = static_cast<uint32_t>(text.size());
    run.offset = file.offset;
    file.runs.push_back(run);
    for (uint32_t copy = 0; copy < run.count; ++copy)
        putObjectText(file, first + copy, text);
    return static_cast<int>(first);
}

void putPdfStream(PdfFile& file, int number, std::string_view dictionary, std::string_view data,
                  PdfPacking packing)
{
    bool compress = packing != PdfPacking::Plain;
    if (compress && !deflateInto(file, data)) {
        // The data then goes in plain, without the filter entry, so that dictionary and body still
        // agree, though the file has failed.
        file.failed = true;
        compress = false;
    }
    putStreamObject(file, number, dictionary, compress ? std::string_view(file.scratch) : data,
                    compress);
}

// For data deflated elsewhere, which has to be in the zlib format that FlateDecode reads.
void putPdfDeflatedStream(PdfFile& file, int number, std::string_view dictionary,
                          std::string_view packed)
{
    putStreamObject(file, number, dictionary, packed, true);
}

bool finishPdfFile(PdfFile& file, int root, int info)
{
    // Every object lies before the table: the table's offset bounds theirs.
    if (file.offset <= file.classicLimit)
        putXrefTable(file, root, info);
    else
        putXrefStream(file, root, info);
    // Only after this last delivery is the failed flag final.
    deliver(file);
    return !file.failed;
}

void pdfPutText(PdfFile& file, std::string_view text) { put(file, text.data(), text.size()); }

void pdfAppendInteger(std::string& out, int64_t value)
{
    char digits[24];
    int at = sizeof digits;
    // Negating as unsigned also works for the smallest int64_t, whose positive value does not fit
    // the signed type.
    uint64_t rest = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    do {
        digits[--at] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest > 0);
    if (value < 0)
        digits[--at] = '-';
    out.append(digits + at, sizeof digits - static_cast<size_t>(at));
}

void pdfAppendReference(std::string& out, int number)
{
    pdfAppendInteger(out, number);
    out += " 0 R";
}

// Writes a plain decimal, since PDF has no exponents, without trailing zeros: 12.34 at 3 decimals
// is scaled to 12340, split into 12 and 340, and written 12.34. The decimals must be 0 to 8, the
// range of the scale table and the digits.
void pdfAppendNumber(std::string& out, double value, int decimals)
{
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    // The bound keeps the scaled value within 1e17, which fits 64 bits.
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        value = 0;
    const bool negative = value < 0;
    const auto scaled = static_cast<uint64_t>(std::llround(std::fabs(value) * kScale[decimals]));
    const auto unit = static_cast<uint64_t>(kScale[decimals]);
    uint64_t fraction = scaled % unit;
    // A value rounded to nothing gets no minus: -0.0004 at 3 decimals is 0.
    if (negative && scaled != 0)
        out += '-';
    pdfAppendInteger(out, static_cast<int64_t>(scaled / unit));
    if (fraction == 0)
        return;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --decimals;
    }
    out += '.';
    char digits[8];
    // Keeps the zeros after the point: 0.05 at 3 decimals leaves 5 with 2 decimals, written 05.
    for (int i = decimals - 1; i >= 0; --i, fraction /= 10)
        digits[i] = static_cast<char>('0' + fraction % 10);
    out.append(digits, static_cast<size_t>(decimals));
}

// Writes exactly that many digits, at most 8, padding with zeros: 0x41 in 4 digits is 0041. Higher
// digits that do not fit are left out.
void pdfAppendHex(std::string& out, uint32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}
