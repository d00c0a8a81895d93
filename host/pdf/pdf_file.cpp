// The PDF file's frame: objects placed by their offsets, deflated streams, and the
// cross-reference table. Bytes reach the sink in pieces of 64 KiB.
#include "host/pdf/pdf_file.h"

#include "host/pdf/deflate_pool.h"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// A compressor for each packing, made on first use.
struct PdfDeflater {
    libdeflate_compressor* fast = nullptr;
    libdeflate_compressor* small = nullptr;
};

namespace {

constexpr size_t kFileBufferSize = 1 << 16;
constexpr int kSmallLevel = 9;

void destroyDeflater(PdfDeflater* deflater)
{
    libdeflate_free_compressor(deflater->fast);
    libdeflate_free_compressor(deflater->small);
    delete deflater;
}

void deliver(PdfFile& file)
{
    if (file.used > 0 && !file.failed && !file.sink(file.sinkContext, file.buffer.get(), file.used))
        file.failed = true;
    file.used = 0;
}

void put(PdfFile& file, const char* bytes, size_t count)
{
    file.offset += count;
    while (count > 0) {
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
bool deflateInto(PdfFile& file, std::string_view data, PdfPacking packing)
{
    const bool fast = packing == PdfPacking::Fast;
    libdeflate_compressor*& compressor = fast ? file.deflater->fast : file.deflater->small;
    if (compressor == nullptr)
        compressor = libdeflate_alloc_compressor(fast ? kPdfFastLevel : kSmallLevel);
    return compressor != nullptr && pdfDeflate(compressor, data, file.scratch);
}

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

}  // namespace

bool startPdfFile(PdfFile& file, StreamSinkFn sink, void* sinkContext)
{
    file.sink = sink;
    file.sinkContext = sinkContext;
    file.buffer.reset(new char[kFileBufferSize]);
    file.used = 0;
    file.failed = false;
    file.offset = 0;
    file.places.assign(1, 0);
    file.deflater = {new PdfDeflater, destroyDeflater};
    pdfPutText(file, "%PDF-1.5\n%\xb5\xed\xae\xfb\n");
    return true;
}

int newPdfObject(PdfFile& file)
{
    file.places.push_back(0);
    return static_cast<int>(file.places.size() - 1);
}

void beginPdfObject(PdfFile& file, int number)
{
    file.places[static_cast<size_t>(number)] = file.offset;
    std::string head;
    pdfAppendInteger(head, number);
    head += " 0 obj\n";
    pdfPutText(file, head);
}

void endPdfObject(PdfFile& file) { pdfPutText(file, "\nendobj\n"); }

void putPdfObject(PdfFile& file, int number, std::string_view text)
{
    beginPdfObject(file, number);
    pdfPutText(file, text);
    endPdfObject(file);
}

void putPdfStream(PdfFile& file, int number, std::string_view dictionary, std::string_view data,
                  PdfPacking packing)
{
    bool compress = packing != PdfPacking::Plain;
    if (compress && !deflateInto(file, data, packing)) {
        file.failed = true;
        compress = false;
    }
    putStreamObject(file, number, dictionary, compress ? std::string_view(file.scratch) : data,
                    compress);
}

void putPdfDeflatedStream(PdfFile& file, int number, std::string_view dictionary,
                          std::string_view packed)
{
    putStreamObject(file, number, dictionary, packed, true);
}

bool finishPdfFile(PdfFile& file, int root, int info)
{
    const uint64_t table = file.offset;
    std::string text = "xref\n0 ";
    pdfAppendInteger(text, static_cast<int64_t>(file.places.size()));
    text += "\n0000000000 65535 f \n";
    for (size_t number = 1; number < file.places.size(); ++number) {
        char entry[21];
        uint64_t place = file.places[number];
        for (int i = 9; i >= 0; --i, place /= 10)
            entry[i] = static_cast<char>('0' + place % 10);
        std::memcpy(entry + 10, " 00000 n \n", 11);
        text.append(entry, 20);
    }
    text += "trailer\n<< /Size ";
    pdfAppendInteger(text, static_cast<int64_t>(file.places.size()));
    text += " /Root ";
    pdfAppendReference(text, root);
    text += " /Info ";
    pdfAppendReference(text, info);
    text += " >>\nstartxref\n";
    pdfAppendInteger(text, static_cast<int64_t>(table));
    text += "\n%%EOF\n";
    pdfPutText(file, text);
    deliver(file);
    return !file.failed;
}

void pdfPutText(PdfFile& file, std::string_view text) { put(file, text.data(), text.size()); }

void pdfAppendInteger(std::string& out, int64_t value)
{
    char digits[24];
    int at = sizeof digits;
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

void pdfAppendNumber(std::string& out, double value, int decimals)
{
    static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    if (!std::isfinite(value) || std::fabs(value) > 1e9)
        value = 0;
    const bool negative = value < 0;
    const auto scaled = static_cast<uint64_t>(std::llround(std::fabs(value) * kScale[decimals]));
    const auto unit = static_cast<uint64_t>(kScale[decimals]);
    uint64_t fraction = scaled % unit;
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
    for (int i = decimals - 1; i >= 0; --i, fraction /= 10)
        digits[i] = static_cast<char>('0' + fraction % 10);
    out.append(digits, static_cast<size_t>(decimals));
}

void pdfAppendHex(std::string& out, uint32_t value, int digits)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        out += kDigits[(value >> shift) & 0xF];
}
