// The fonts of a PDF: characters get one-byte codes on first use, 256 to a code page,
// each code page a font of the PDF over its face (the printable ASCII characters keep
// their own codes, so content streams read as text); a face of PostScript outlines (CFF,
// as the CJK fonts have) is one font whose two-byte codes are its glyphs' CIDs. At the end
// every face that was used is embedded once as a subset (HarfBuzz's subsetter), with the
// glyph map, the widths and the Unicode map (for searching and copying text) of each of
// its code pages.
// Operations: pdfCodeOf, pdfCodeWidth, writePdfFonts, appendPdfFontResources.
#pragma once

#include "host/pdf/font_faces.h"
#include "host/pdf/pdf_file.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// A code of a two-byte page: the glyph, the character and the width it stands for.
struct PdfCidCode {
    uint32_t glyph = 0;
    char32_t character = 0;
    int width = 0;
};

struct PdfCodePage {
    int fontObject = 0;  // the font of the PDF, written at the end
    uint32_t glyphs[256] = {};
    char32_t characters[256] = {};
    int widths[256] = {};  // in thousandths of the em, as the PDF gives them
    bool used[256] = {};
    int nextCode = 128;                    // where the search for a free code begins
    bool twoBytes = false;                 // the codes are a CFF program's CIDs
    std::map<uint32_t, PdfCidCode> byCid;  // the codes of such a page
};

// A character's code: its code page (an index of PdfFonts::pages) and its byte, or two.
struct PdfCode {
    uint32_t page = 0;
    uint32_t code = 0;
    bool twoBytes = false;
};

struct PdfFaceCodes {
    std::unique_ptr<uint32_t[]> basic;              // per character below 0x10000: page
                                                    // * 256 + code + 1 (of a two-byte
                                                    // face, CID + 1), 0 for none
    std::unordered_map<char32_t, uint32_t> beyond;  // the same for the others
    std::vector<uint32_t> pages;                    // the face's code pages
    bool kindKnown = false;
    bool twoBytes = false;       // a CFF program: one page of two-byte codes
    std::vector<uint32_t> cids;  // then the CID of each of its glyphs
};

struct PdfFonts {
    const FontFaces* faces = nullptr;
    std::vector<PdfFaceCodes> byFace;
    std::vector<PdfCodePage> pages;
};

// The one-byte code that an entry of PdfFaceCodes (not 0, not of a two-byte face) stands for.
inline PdfCode oneBytePdfCode(uint32_t entry)
{
    return {(entry - 1) >> 8, (entry - 1) & 0xFF, false};
}

// The code of character drawn with glyph of face, given one on its first use, with the
// width in thousandths of the em that its text then takes (below 0: the glyph's own).
PdfCode newPdfCode(PdfFile& file, PdfFonts& fonts, size_t face, uint32_t glyph, char32_t character,
                   int width);

inline PdfCode pdfCodeOf(PdfFile& file, PdfFonts& fonts, size_t face, uint32_t glyph,
                         char32_t character, int width = -1)
{
    // The usual case, a character of the basic plane that has its code, in one look.
    if (face < fonts.byFace.size() && character < 0x10000) {
        const PdfFaceCodes& codes = fonts.byFace[face];
        const uint32_t entry = codes.basic != nullptr ? codes.basic[character] : 0;
        if (entry != 0 && !codes.twoBytes)
            return oneBytePdfCode(entry);
    }
    return newPdfCode(file, fonts, face, glyph, character, width);
}

// The width in thousandths of the em that a code's text takes.
int twoBytePdfCodeWidth(const PdfCodePage& page, uint32_t code);

inline int pdfCodeWidth(const PdfFonts& fonts, const PdfCode& code)
{
    const PdfCodePage& page = fonts.pages[code.page];
    return code.twoBytes ? twoBytePdfCodeWidth(page, code.code) : page.widths[code.code];
}
// Writes every font that a code page uses. False when a face cannot be subset.
bool writePdfFonts(PdfFile& file, PdfFonts& fonts);
// Appends the fonts' resource entries, "/F0 12 0 R ...", for a /Font dictionary.
void appendPdfFontResources(std::string& out, const PdfFonts& fonts);
