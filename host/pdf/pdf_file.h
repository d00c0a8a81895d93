// A PDF file written front to back onto a sink: numbered objects, streams compressed
// with deflate, and the cross-reference table and trailer at the end (a cross-reference
// stream when an offset is past what the table's ten digits hold). Objects may be written
// in any order; a number can be taken before its object is written, so that pages can
// name the page tree and the fonts that are completed at the end. Runs of objects of one
// text (the pages of a sheet's copies) are kept as one record each, so that the memory
// does not grow with their number.
// Operations: startPdfFile, newPdfObject, beginPdfObject, endPdfObject, putPdfObject,
// putPdfObjectCopies, putPdfStream, putPdfDeflatedStream, finishPdfFile; pdfPutText, and
// the pdfAppend* helpers of numbers.
#pragma once

#include "host/dos/streams.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct PdfDeflater;  // the compressor, kept from one stream to the next

// Objects numbered first to first + count - 1, each the same text, written one after
// another from offset.
struct PdfObjectRun {
    uint32_t first = 0;
    uint32_t count = 0;
    uint32_t placesBefore = 0;  // the objects outside runs numbered below first
    uint32_t textLength = 0;    // of the text between "n 0 obj\n" and "\nendobj\n"
    uint64_t offset = 0;
};

// The largest offset a classic cross-reference table holds (ten digits).
constexpr uint64_t kClassicTableLimit = 9999999999;

struct PdfFile {
    StreamSinkFn sink = nullptr;
    void* sinkContext = nullptr;
    std::unique_ptr<char[]> buffer;  // gathers the file's bytes for the sink
    size_t used = 0;
    bool failed = false;             // the sink refused bytes, compression failed, or
                                     // there were more objects than a number holds
    uint64_t offset = 0;             // bytes of the file so far
    uint32_t objects = 1;            // numbers taken so far, 0 (the free object) included
    std::vector<uint64_t> places;    // offset of each object outside runs, in the order of
                                     // their numbers, 0 first (0: not written)
    std::vector<PdfObjectRun> runs;  // in the order of their numbers
    uint64_t classicLimit = kClassicTableLimit;  // past it, a cross-reference stream
    std::string scratch;                         // a dictionary or compressed stream being made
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
// Writes count objects of text under new numbers, one after another; returns the first.
int putPdfObjectCopies(PdfFile& file, int count, std::string_view text);
enum class PdfPacking : uint8_t {
    Plain,  // as it is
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
// information), or a cross-reference stream when an object lies past classicLimit, and
// delivers the rest of the file. False when any byte was not taken.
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
