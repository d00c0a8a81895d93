// The fonts of the rendering: a monospace family (DejaVu Sans Mono, else Liberation Mono)
// found through fontconfig, its regular, bold, italic and bold italic faces (italic:
// oblique where the family slants so) read with HarfBuzz, their glyphs and metrics, and
// for a character that the family lacks, a face that has it, found through fontconfig
// too and added on first use. Both the PDF and the page images draw with these glyphs.
// Operations: loadFontFaces, destroyFontFaces, faceFor, glyphOf, glyphAdvance, glyphBox,
// glyphOutline.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;
struct _FcPattern;
struct _FcConfig;

struct FontFace {
    _FcPattern* pattern = nullptr;  // fontconfig's description (file, index), for cairo
    hb_blob_t* blob = nullptr;      // the font file
    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;  // at a scale of one unit per font unit
    unsigned unitsPerEm = 1000;
    std::string name;  // the PostScript name
};

constexpr size_t kRegularFace = 0;
constexpr size_t kNoFace = SIZE_MAX;

// The styles of the family's faces, by bits: bold, italic, both.
constexpr unsigned kBoldStyle = 1;
constexpr unsigned kItalicStyle = 2;
constexpr unsigned kFaceStyles = 4;

struct FontFaces {
    _FcConfig* config = nullptr;
    std::vector<std::unique_ptr<FontFace>> faces;  // the regular face first
    // The face of each style (kRegularFace for the regular one, and for a style the family
    // lacks; bold italic falls back on bold).
    size_t styleFaces[kFaceStyles] = {kRegularFace, kRegularFace, kRegularFace, kRegularFace};
    std::unordered_map<char32_t, size_t> fallbacks;  // the face found for a character that
                                                     // the family lacks (kNoFace: none)
    double unitAdvance = 0.6;                        // a character's advance per unit of font size
    double unitInk = 1.0;  // cap height plus descender per unit of font size
};

constexpr int kFacesOk = 0;
constexpr int kFacesNoFont = 1;      // neither family is installed
constexpr int kFacesUnreadable = 2;  // the font file cannot be read

// Finds and reads the faces. Returns kFacesOk, or another code with error set.
int loadFontFaces(FontFaces& fonts, std::string& error);
void destroyFontFaces(FontFaces& fonts);

// The face that draws character: the family's (of style, kBoldStyle and kItalicStyle
// bits, when it has the character), else one that fontconfig finds, else the family's
// own again (its glyph 0, the .notdef).
size_t faceFor(FontFaces& fonts, char32_t character, unsigned style);
// The face's glyph for a character (0, its .notdef, when it has none).
uint32_t glyphOf(const FontFace& face, char32_t character);
// A glyph's advance in font units.
int glyphAdvance(const FontFace& face, uint32_t glyph);
// One piece of a glyph's outline, in ems, y upward from the baseline: a move or a line to
// the last point, or a cubic curve through the three; or the end of a contour.
struct OutlinePiece {
    enum Kind : uint8_t { Move, Line, Curve, Close } kind = Move;
    double x[3] = {};
    double y[3] = {};
};

// The outline of a glyph (quadratic curves as cubic ones).
std::vector<OutlinePiece> glyphOutline(const FontFace& face, uint32_t glyph);

// The box of a glyph's ink in ems, y upward from the baseline. False when it has none.
bool glyphBox(const FontFace& face, uint32_t glyph, double& left, double& bottom, double& right,
              double& top);
