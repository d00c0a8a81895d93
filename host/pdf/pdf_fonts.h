// The fonts of a PDF: characters get one-byte codes on first use, 256 to a code page,
// each code page a font of the PDF over its face (the printable ASCII characters keep
// their own codes, so content streams read as text). At the end every face that was used
// is embedded once as a subset (HarfBuzz's subsetter), with the glyph map, the widths
// and the Unicode map (for searching and copying text) of each of its code pages.
// Operations: pdfCodeOf, writePdfFonts, appendPdfFontResources.
#pragma once

#include "host/pdf/font_faces.h"
#include "host/pdf/pdf_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct PdfCodePage {
    int fontObject = 0;  // the font of the PDF, written at the end
    uint32_t glyphs[256] = {};
    char32_t characters[256] = {};
    int widths[256] = {};  // in thousandths of the em, as the PDF gives them
    bool used[256] = {};
    int nextCode = 128;  // where the search for a free code begins
};

// A character's code: its code page (an index of PdfFonts::pages) and byte.
struct PdfCode {
    uint32_t page = 0;
    uint8_t code = 0;
};

struct PdfFaceCodes {
    std::unique_ptr<uint32_t[]> basic;              // per character below 0x10000: page
                                                    // * 256 + code + 1, 0 for none
    std::unordered_map<char32_t, uint32_t> beyond;  // the same for the others
    std::vector<uint32_t> pages;                    // the face's code pages
};

struct PdfFonts {
    const FontFaces* faces = nullptr;
    std::vector<PdfFaceCodes> byFace;
    std::vector<PdfCodePage> pages;
};

// The code of character drawn with glyph of face, given one on its first use, with the
// width in thousandths of the em that its text then takes (below 0: the glyph's own).
PdfCode pdfCodeOf(PdfFile& file, PdfFonts& fonts, size_t face, uint32_t glyph, char32_t character,
                  int width = -1);
// Writes every font that a code page uses. False when a face cannot be subset.
bool writePdfFonts(PdfFile& file, PdfFonts& fonts);
// Appends the fonts' resource entries, "/F0 12 0 R ...", for a /Font dictionary.
void appendPdfFontResources(std::string& out, const PdfFonts& fonts);
