// A PDF file written front to back onto a sink: numbered objects, streams compressed
// with deflate, and the cross-reference table and trailer at the end. Objects may be
// written in any order; a number can be taken before its object is written, so that
// pages can name the page tree and the fonts that are completed at the end.
// Operations: startPdfFile, newPdfObject, beginPdfObject, endPdfObject, putPdfObject,
// putPdfStream, putPdfDeflatedStream, finishPdfFile; pdfPutText, and the pdfAppend*
// helpers of numbers.
#pragma once

#include "host/dos/streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PdfDeflater;  // the compressors, kept from one stream to the next

// The deflate level of the pages' content, most of the file: the fastest.
constexpr int kPdfFastLevel = 1;

struct PdfFile {
    StreamSinkFn sink = nullptr;
    void* sinkContext = nullptr;
    std::unique_ptr<char[]> buffer;  // gathers the file's bytes for the sink
    size_t used = 0;
    bool failed = false;           // the sink refused bytes, or compression failed
    uint64_t offset = 0;           // bytes of the file so far
    std::vector<uint64_t> places;  // offset of each object by number (0: not written)
    std::string scratch;           // a dictionary or compressed stream being made
    std::unique_ptr<PdfDeflater, void (*)(PdfDeflater*)> deflater{nullptr, nullptr};
};

// Starts the file on sink (header line and binary comment).
bool startPdfFile(PdfFile& file, StreamSinkFn sink, void* sinkContext);
// A new object number, its object to be written later.
int newPdfObject(PdfFile& file);
// Writes "n 0 obj" for number (from newPdfObject); the object's text follows through
// pdfPutText, then endPdfObject.
void beginPdfObject(PdfFile& file, int number);
void endPdfObject(PdfFile& file);
// Writes object number whole: its text between "n 0 obj" and "endobj".
void putPdfObject(PdfFile& file, int number, std::string_view text);
enum class PdfPacking : uint8_t {
    Plain,  // as it is
    Fast,   // deflated quickly: the pages' content, most of the file
    Small,  // deflated as small as it goes: what a file holds once (fonts, maps)
};

// Writes object number as a stream of data, packed as asked; dictionary holds the
// dictionary's other entries (without the << >>), for example "/Type /CMap".
void putPdfStream(PdfFile& file, int number, std::string_view dictionary, std::string_view data,
                  PdfPacking packing);
// The same for a stream deflated already (zlib's format, as FlateDecode reads it).
void putPdfDeflatedStream(PdfFile& file, int number, std::string_view dictionary,
                          std::string_view packed);
// Writes the cross-reference table and trailer (root: the catalog, info: the document
// information) and delivers the rest of the file. False when any byte was not taken.
bool finishPdfFile(PdfFile& file, int root, int info);

// Appends to the file's text.
void pdfPutText(PdfFile& file, std::string_view text);

// Text helpers for dictionaries and content streams: a number with at most decimals
// digits after the point (trailing zeros dropped), an integer, and a hexadecimal string.
void pdfAppendNumber(std::string& out, double value, int decimals);
void pdfAppendInteger(std::string& out, int64_t value);
// Appends a reference to object number: "n 0 R".
void pdfAppendReference(std::string& out, int number);
void pdfAppendHex(std::string& out, uint32_t value, int digits);
