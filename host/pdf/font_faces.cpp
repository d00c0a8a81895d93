// Font lookup: the first family's files where Debian installs them (fonts-dejavu-core),
// each checked to be of that family and style, else fontconfig (the family asked for,
// never a substitute); the faces read with HarfBuzz at one unit per font unit, so that
// metrics come exact.
#include "host/pdf/font_faces.h"

#include <fontconfig/fontconfig.h>
#include <hb-ot.h>
#include <hb.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr off_t kLargestFont = 0x7FFFFFFF;  // a blob's length is an unsigned int

struct MappedFont {
    void* bytes;
    size_t size;
};

void unmapFont(void* mapping)
{
    auto* font = static_cast<MappedFont*>(mapping);
    ::munmap(font->bytes, font->size);
    delete font;
}

// The font file at path, mapped, as a blob; null unless it is a regular file that can be
// read. It is opened without waiting, so that a pipe in a font's place cannot hold the run.
hb_blob_t* mapFontFile(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat file;
    void* bytes = MAP_FAILED;
    if (::fstat(fd, &file) == 0 && S_ISREG(file.st_mode) && file.st_size > 0 &&
        file.st_size <= kLargestFont)
        bytes = ::mmap(nullptr, static_cast<size_t>(file.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (bytes == MAP_FAILED)
        return nullptr;
    auto* mapping = new MappedFont{bytes, static_cast<size_t>(file.st_size)};
    return hb_blob_create(static_cast<const char*>(bytes), static_cast<unsigned>(mapping->size),
                          HB_MEMORY_MODE_READONLY_MAY_MAKE_WRITABLE, mapping, unmapFont);
}

constexpr const char* kFamilies[] = {"DejaVu Sans Mono", "Liberation Mono"};

// The first family's faces as installed, by style (regular, bold, oblique, bold oblique),
// each with its style's name in the font.
constexpr const char* kInstalledFolder = "/usr/share/fonts/truetype/dejavu/";
struct InstalledFace {
    const char* file;
    const char* style;
};
constexpr InstalledFace kInstalledFaces[kFaceStyles] = {
    {"DejaVuSansMono.ttf", "Book"},
    {"DejaVuSansMono-Bold.ttf", "Bold"},
    {"DejaVuSansMono-Oblique.ttf", "Oblique"},
    {"DejaVuSansMono-BoldOblique.ttf", "Bold Oblique"}};

bool hasFamily(FcPattern* font, const char* family)
{
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(font, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(name), family) == 0)
            return true;
    return false;
}

// fontconfig's font of family at weight and slant, or null when it has none of that
// family (it then offers another one, which is not taken).
FcPattern* findPattern(FcConfig* config, const char* family, int weight, int slant)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, slant);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* font = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (font != nullptr && (result != FcResultMatch || !hasFamily(font, family))) {
        FcPatternDestroy(font);
        font = nullptr;
    }
    return font;
}

int weightOf(const FcPattern* font)
{
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
    return weight;
}

int slantOf(const FcPattern* font)
{
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(font, FC_SLANT, 0, &slant);
    return slant;
}

// The family's face of a style other than the regular one, when the family has one (the
// match fontconfig offers is not the regular face again).
FcPattern* findStyledPattern(FcConfig* config, const char* family, unsigned style)
{
    const bool bold = (style & kBoldStyle) != 0;
    const bool italic = (style & kItalicStyle) != 0;
    FcPattern* font = findPattern(config, family, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR,
                                  italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (font != nullptr && ((weightOf(font) > FC_WEIGHT_MEDIUM) != bold ||
                            (slantOf(font) != FC_SLANT_ROMAN) != italic)) {
        FcPatternDestroy(font);
        font = nullptr;
    }
    return font;
}

void destroyFace(FontFace& face)
{
    if (face.font != nullptr)
        hb_font_destroy(face.font);
    if (face.face != nullptr)
        hb_face_destroy(face.face);
    if (face.blob != nullptr)
        hb_blob_destroy(face.blob);
}

// One of the face's names, as far as 63 bytes (a PostScript name's most); empty when it
// has none.
std::string nameOf(const FontFace& face, hb_ot_name_id_t id)
{
    char name[64];
    unsigned size = sizeof name;
    if (hb_ot_name_get_utf8(face.face, id, HB_LANGUAGE_INVALID, &size, name) == 0)
        return {};
    return name;
}

// Reads the face at index of a font file. Null when it cannot be read.
std::unique_ptr<FontFace> openFace(const char* file, unsigned index)
{
    auto face = std::make_unique<FontFace>();
    face->file = file;
    face->index = index;
    face->blob = mapFontFile(file);
    if (face->blob != nullptr)
        face->face = hb_face_create(face->blob, index);
    if (face->face == nullptr || hb_face_get_glyph_count(face->face) == 0) {
        destroyFace(*face);
        return nullptr;
    }
    face->unitsPerEm = hb_face_get_upem(face->face);
    face->font = hb_font_create(face->face);
    face->name = nameOf(*face, HB_OT_NAME_ID_POSTSCRIPT_NAME);
    return face;
}

// Reads the font file that pattern names, and releases pattern. Null when it cannot be
// read.
std::unique_ptr<FontFace> openFace(FcPattern* pattern)
{
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    std::unique_ptr<FontFace> face;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch && index >= 0)
        face = openFace(reinterpret_cast<const char*>(file), static_cast<unsigned>(index));
    FcPatternDestroy(pattern);
    return face;
}

// The first family's faces from their installed files, one a style, each of the family
// and style that its file is for. False (fonts as they were) unless they all are.
bool loadInstalledFaces(FontFaces& fonts)
{
    if (std::getenv("FONTCONFIG_FILE") != nullptr || std::getenv("FONTCONFIG_PATH") != nullptr ||
        std::getenv("FONTCONFIG_SYSROOT") != nullptr)
        return false;
    std::vector<std::unique_ptr<FontFace>> faces;
    for (const InstalledFace& installed : kInstalledFaces) {
        const std::string file = std::string(kInstalledFolder) + installed.file;
        std::unique_ptr<FontFace> face = openFace(file.c_str(), 0);
        const bool found =
            face != nullptr &&
            strcasecmp(nameOf(*face, HB_OT_NAME_ID_FONT_FAMILY).c_str(), kFamilies[0]) == 0 &&
            nameOf(*face, HB_OT_NAME_ID_FONT_SUBFAMILY) == installed.style;
        if (face != nullptr)
            faces.push_back(std::move(face));
        if (!found) {
            for (std::unique_ptr<FontFace>& made : faces)
                destroyFace(*made);
            return false;
        }
    }
    fonts.faces = std::move(faces);
    for (unsigned style = 0; style < kFaceStyles; ++style)
        fonts.styleFaces[style] = style;
    return true;
}

// Starts fontconfig, once. False when it cannot start.
bool startFontconfig(FontFaces& fonts)
{
    if (!fonts.configTried) {
        fonts.configTried = true;
        fonts.config = FcInitLoadConfigAndFonts();
    }
    return fonts.config != nullptr;
}

// The advance and the ink height of the regular face per unit of size.
bool measureFace(FontFaces& fonts)
{
    const FontFace& face = *fonts.faces[kRegularFace];
    const double unit = face.unitsPerEm;
    hb_glyph_extents_t cap{};
    hb_glyph_extents_t g{};
    const uint32_t zero = glyphOf(face, U'0');
    if (zero == 0 || !hb_font_get_glyph_extents(face.font, glyphOf(face, U'H'), &cap) ||
        !hb_font_get_glyph_extents(face.font, glyphOf(face, U'g'), &g))
        return false;
    const double advance = glyphAdvance(face, zero) / unit;
    const double height = cap.y_bearing / unit;
    const double descender = -(g.y_bearing + g.height) / unit;
    if (!(advance > 0) || !(height > 0))
        return false;
    fonts.unitAdvance = advance;
    fonts.unitInk = height + (descender > 0 ? descender : 0);
    return true;
}

// Whether a font found draws with outlines in one colour, as the PDF's text does (not a
// colour font of bitmaps, whose glyphs the PDF could not draw).
bool outlinedInOneColour(FcPattern* font)
{
    FcBool outline = FcTrue, colour = FcFalse;
    FcPatternGetBool(font, FC_OUTLINE, 0, &outline);
    FcPatternGetBool(font, FC_COLOR, 0, &colour);
    return outline == FcTrue && colour == FcFalse;
}

// The first font that has character among those fontconfig ranks for a monospace font
// with it (of outlines in one colour). Null when none has it.
FcPattern* findFallback(FcConfig* config, char32_t character)
{
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    FcCharSetAddChar(wanted, character);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPattern* found = nullptr;
    for (int i = 0; sorted != nullptr && i < sorted->nfont && found == nullptr; ++i) {
        FcCharSet* has = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, character) && outlinedInOneColour(sorted->fonts[i]))
            found = FcFontRenderPrepare(config, pattern, sorted->fonts[i]);
    }
    if (sorted != nullptr)
        FcFontSetDestroy(sorted);
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return found;
}

bool sameFile(const FontFace& face, const FcPattern* pattern)
{
    FcChar8* file = nullptr;
    int index = 0;
    FcPatternGetInteger(pattern, FC_INDEX, 0, &index);
    return FcPatternGetString(pattern, FC_FILE, 0, &file) == FcResultMatch &&
           static_cast<int>(face.index) == index &&
           face.file == reinterpret_cast<const char*>(file);
}

// The face of a font found for a character: one already read, or read now (taking found
// over). kNoFace when it cannot be read or lacks the character after all.
size_t addFace(FontFaces& fonts, FcPattern* found, char32_t character)
{
    for (size_t face = 0; face < fonts.faces.size(); ++face)
        if (fonts.faces[face] != nullptr && sameFile(*fonts.faces[face], found)) {
            FcPatternDestroy(found);
            return glyphOf(*fonts.faces[face], character) != 0 ? face : kNoFace;
        }
    std::unique_ptr<FontFace> face = openFace(found);
    if (face == nullptr || glyphOf(*face, character) == 0) {
        if (face != nullptr)
            destroyFace(*face);
        return kNoFace;
    }
    fonts.faces.push_back(std::move(face));
    return fonts.faces.size() - 1;
}

// The outline being read, its pieces scaled from font units to ems.
struct OutlineReading {
    std::vector<OutlinePiece>* pieces;
    double unit;  // font units per em
};

void addPiece(void* data, OutlinePiece::Kind kind, std::initializer_list<float> points)
{
    OutlineReading& reading = *static_cast<OutlineReading*>(data);
    OutlinePiece piece;
    piece.kind = kind;
    size_t at = 0;
    for (auto point = points.begin(); point != points.end(); point += 2, ++at) {
        piece.x[at] = point[0] / reading.unit;
        piece.y[at] = point[1] / reading.unit;
    }
    reading.pieces->push_back(piece);
}

void moveTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
{
    addPiece(data, OutlinePiece::Move, {x, y});
}

void lineTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float x, float y, void*)
{
    addPiece(data, OutlinePiece::Line, {x, y});
}

// A quadratic curve from the pen through (cx, cy) to (x, y) as the cubic curve it is.
void quadraticTo(hb_draw_funcs_t*, void* data, hb_draw_state_t* state, float cx, float cy, float x,
                 float y, void*)
{
    const float first[2] = {state->current_x + 2 * (cx - state->current_x) / 3,
                            state->current_y + 2 * (cy - state->current_y) / 3};
    addPiece(data, OutlinePiece::Curve,
             {first[0], first[1], x + 2 * (cx - x) / 3, y + 2 * (cy - y) / 3, x, y});
}

void cubicTo(hb_draw_funcs_t*, void* data, hb_draw_state_t*, float c1x, float c1y, float c2x,
             float c2y, float x, float y, void*)
{
    addPiece(data, OutlinePiece::Curve, {c1x, c1y, c2x, c2y, x, y});
}

void closePath(hb_draw_funcs_t*, void* data, hb_draw_state_t*, void*)
{
    addPiece(data, OutlinePiece::Close, {});
}

hb_draw_funcs_t* outlineFunctions()
{
    static hb_draw_funcs_t* const functions = [] {
        hb_draw_funcs_t* made = hb_draw_funcs_create();
        hb_draw_funcs_set_move_to_func(made, moveTo, nullptr, nullptr);
        hb_draw_funcs_set_line_to_func(made, lineTo, nullptr, nullptr);
        hb_draw_funcs_set_quadratic_to_func(made, quadraticTo, nullptr, nullptr);
        hb_draw_funcs_set_cubic_to_func(made, cubicTo, nullptr, nullptr);
        hb_draw_funcs_set_close_path_func(made, closePath, nullptr, nullptr);
        hb_draw_funcs_make_immutable(made);
        return made;
    }();
    return functions;
}

// The family's faces found through fontconfig: the first family it has.
int findFamilyFaces(FontFaces& fonts, std::string& error)
{
    if (!startFontconfig(fonts)) {
        error = "the font configuration cannot be loaded";
        return kFacesNoFont;
    }
    for (const char* family : kFamilies) {
        FcPattern* regular = findPattern(fonts.config, family, FC_WEIGHT_REGULAR, FC_SLANT_ROMAN);
        if (regular == nullptr)
            continue;
        fonts.faces.push_back(openFace(regular));
        for (unsigned style = 1; style < kFaceStyles; ++style) {
            FcPattern* styled = findStyledPattern(fonts.config, family, style);
            std::unique_ptr<FontFace> face = styled != nullptr ? openFace(styled) : nullptr;
            if (face != nullptr) {
                fonts.styleFaces[style] = fonts.faces.size();
                fonts.faces.push_back(std::move(face));
            }
        }
        break;
    }
    if (fonts.faces.empty()) {
        error = "no monospace font found (DejaVu Sans Mono or Liberation Mono; "
                "Debian: fonts-dejavu-core)";
        return kFacesNoFont;
    }
    return kFacesOk;
}

}  // namespace

std::vector<OutlinePiece> glyphOutline(const FontFace& face, uint32_t glyph)
{
    std::vector<OutlinePiece> pieces;
    OutlineReading reading{&pieces, static_cast<double>(face.unitsPerEm)};
    hb_font_get_glyph_shape(face.font, glyph, outlineFunctions(), &reading);
    return pieces;
}

int loadFontFaces(FontFaces& fonts, std::string& error)
{
    if (!loadInstalledFaces(fonts)) {
        const int found = findFamilyFaces(fonts, error);
        if (found != kFacesOk)
            return found;
    }
    if (fonts.faces[kRegularFace] == nullptr || !measureFace(fonts)) {
        error = "the monospace font cannot be read";
        return kFacesUnreadable;
    }
    // Bold italic, when the family has none, is bold.
    const size_t boldItalic = kBoldStyle | kItalicStyle;
    if (fonts.styleFaces[boldItalic] == kRegularFace)
        fonts.styleFaces[boldItalic] = fonts.styleFaces[kBoldStyle];
    return kFacesOk;
}

void destroyFontFaces(FontFaces& fonts)
{
    for (std::unique_ptr<FontFace>& face : fonts.faces)
        if (face != nullptr)
            destroyFace(*face);
    fonts.faces.clear();
    if (fonts.config != nullptr)
        FcConfigDestroy(fonts.config);
    fonts.config = nullptr;
}

uint32_t glyphOf(const FontFace& face, char32_t character)
{
    hb_codepoint_t glyph = 0;
    if (!hb_font_get_nominal_glyph(face.font, character, &glyph))
        return 0;
    return glyph;
}

int glyphAdvance(const FontFace& face, uint32_t glyph)
{
    return hb_font_get_glyph_h_advance(face.font, glyph);
}

size_t faceFor(FontFaces& fonts, char32_t character, unsigned style)
{
    const size_t styled = fonts.styleFaces[style % kFaceStyles];
    if (styled != kRegularFace && glyphOf(*fonts.faces[styled], character) != 0)
        return styled;
    if (glyphOf(*fonts.faces[kRegularFace], character) != 0)
        return kRegularFace;
    const auto known = fonts.fallbacks.find(character);
    size_t face = kNoFace;
    if (known != fonts.fallbacks.end()) {
        face = known->second;
    } else {
        FcPattern* found = startFontconfig(fonts) ? findFallback(fonts.config, character) : nullptr;
        face = found != nullptr ? addFace(fonts, found, character) : kNoFace;
        fonts.fallbacks[character] = face;
    }
    if (face != kNoFace)
        return face;
    return styled;
}

bool glyphBox(const FontFace& face, uint32_t glyph, double& left, double& bottom, double& right,
              double& top)
{
    hb_glyph_extents_t extents{};
    if (!hb_font_get_glyph_extents(face.font, glyph, &extents) || extents.width == 0)
        return false;
    const double unit = face.unitsPerEm;
    left = extents.x_bearing / unit;
    right = (extents.x_bearing + extents.width) / unit;
    top = extents.y_bearing / unit;
    bottom = (extents.y_bearing + extents.height) / unit;
    return true;
}
