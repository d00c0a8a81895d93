// Code pages of one-byte codes and the embedded fonts: a Type0 font per code page over a
// CIDFontType2 whose glyph map sends each code to its glyph in the face's subset.
#include "host/pdf/pdf_fonts.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <cmath>

namespace {

// Gives each character of a face a one-byte code when it is first asked for, and later writes the
// fonts that give those codes their meaning. pdfCodeOf looks the character up in the face's
// tables; for a new one assignCode takes a code on one of the face's code pages and records glyph,
// character and width there. writePdfFonts, run once the codes are complete, subsets each face in
// use and writes a font for each of its code pages. A page's font number is taken when the page is
// made, so appendPdfFontResources can name the font before it is written.
constexpr uint32_t kBasicPlane = 0x10000;
constexpr const char* kIdentitySystem =
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>";

// In thousandths of the em, the unit of PDF widths: an advance of 1229 in a face of 2048 units
// gives 600.
int widthOf(const FontFace& face, uint32_t glyph)
{
    return static_cast<int>(std::lround(glyphAdvance(face, glyph) * 1000.0 / face.unitsPerEm));
}

// A free code of page, or -1 when it is full. The printable ASCII codes are kept for
// their own characters on a face's first page.
int freeCode(PdfCodePage& page, bool first)
{
    // The search goes on from where the last one stopped and wraps after 255, so 256 tries see
    // each code once. A first page has 256 - 95 = 161 codes for characters outside printable
    // ASCII.
    for (int tries = 0; tries < 256; ++tries) {
        const int code = page.nextCode;
        page.nextCode = (page.nextCode + 1) % 256;
        if (!page.used[code] && !(first && code >= 32 && code <= 126))
            return code;
    }
    return -1;
}

// Returns the page's index among the pages of all faces together. That number, not a reference, is
// what the face and the packed entries keep, and it is also the number in the font's resource
// name.
uint32_t newCodePage(PdfFile& file, PdfFonts& fonts, size_t face)
{
    fonts.pages.emplace_back();
    PdfCodePage& page = fonts.pages.back();
    page.fontObject = newPdfObject(file);
    const auto number = static_cast<uint32_t>(fonts.pages.size() - 1);
    fonts.byFace[face].pages.push_back(number);
    return number;
}

PdfCode assignCode(PdfFile& file, PdfFonts& fonts, size_t face, uint32_t glyph, char32_t character)
{
    PdfFaceCodes& codes = fonts.byFace[face];
    if (codes.pages.empty())
        newCodePage(file, fonts, face);
    uint32_t number = codes.pages.front();
    int code = -1;
    // Printable ASCII sits on the face's first page under its own codes ('A' is 65), even after
    // later pages were opened. Other characters go to the newest page.
    if (character >= 32 && character <= 126) {
        code = static_cast<int>(character);
    } else {
        number = codes.pages.back();
        code = freeCode(fonts.pages[number], number == codes.pages.front());
        // The face already has a first page here, so the new one need not hold back the printable
        // codes, and being empty it has a code to give.
        if (code < 0) {
            number = newCodePage(file, fonts, face);
            code = freeCode(fonts.pages[number], false);
        }
    }
    PdfCodePage& page = fonts.pages[number];
    page.used[code] = true;
    page.glyphs[code] = glyph;
    page.characters[code] = character;
    page.widths[code] = widthOf(*fonts.faces->faces[face], glyph);
    // Page and code in one number, plus 1 so that 0 can mean not assigned: page 2, code 65 gives 2
    // * 256 + 65 + 1 = 578.
    const uint32_t entry = number * 256 + static_cast<uint32_t>(code) + 1;
    if (character < kBasicPlane)
        codes.basic[character] = entry;
    else
        codes.beyond[character] = entry;
    return {number, static_cast<uint8_t>(code)};
}

// A subset tag of six capitals that depends on the glyphs kept, so that a run repeats.
std::string subsetTag(const std::vector<uint32_t>& glyphs, const std::string& name)
{
    // The hash depends on the order of the glyphs. writeFace passes them ascending, so the order
    // in which characters first appeared does not change the tag.
    uint64_t hash = 14695981039346656037u;
    const auto mix = [&hash](uint64_t value) { hash = (hash ^ value) * 1099511628211u; };
    for (uint32_t glyph : glyphs)
        mix(glyph);
    for (char c : name)
        mix(static_cast<unsigned char>(c));
    std::string tag;
    for (int i = 0; i < 6; ++i, hash /= 26)
        tag += static_cast<char>('A' + hash % 26);
    return tag + "+";
}

// The face's name as a PDF name may hold it.
std::string fontName(const FontFace& face)
{
    // Spaces, slashes, brackets and the like are left out, since in a PDF they would end the name
    // or start another token.
    std::string name;
    for (char c : face.name)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_')
            name += c;
    return name.empty() ? "Font" : name;
}

// The code pages hold the face's original glyph numbers, while the subset's font file numbers its
// glyphs anew; newGlyph leads from the one to the other when writeCodePage makes the glyph map.
struct Subset {
    std::string bytes;               // the font file of the subset
    std::vector<uint32_t> newGlyph;  // by original glyph (0 where it was not kept)
};

// The face cut down to glyphs (and the glyphs their composites use), with the tables a
// PDF's TrueType font needs. False when HarfBuzz cannot make it.
bool subsetFace(const FontFace& face, const std::vector<uint32_t>& glyphs, Subset& subset)
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr)
        return false;
    // Without this flag the subset would keep glyph 0 but empty its outline.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NOTDEF_OUTLINE);
    hb_set_t* kept = hb_subset_input_glyph_set(input);
    for (uint32_t glyph : glyphs)
        hb_set_add(kept, glyph);
    // Text is stored as codes of glyphs already chosen, so tables for shaping, naming and device
    // metrics would only add to the file.
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "name", "FFTM", "DSIG", "hdmx", "LTSH",
                            "VDMX", "BASE", "JSTF", "MATH", "morx", "feat"})
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face.face, input);
    hb_subset_input_destroy(input);
    if (plan == nullptr)
        return false;
    // The mapping belongs to the plan, so it is copied into newGlyph before the plan is destroyed.
    const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan);
    subset.newGlyph.assign(hb_face_get_glyph_count(face.face), 0);
    for (uint32_t& glyph : subset.newGlyph) {
        // The element's distance from the start of the vector is its original glyph number.
        const auto old = static_cast<hb_codepoint_t>(&glyph - subset.newGlyph.data());
        const hb_codepoint_t mapped = hb_map_get(mapping, old);
        glyph = mapped == HB_MAP_VALUE_INVALID ? 0 : mapped;
    }
    hb_face_t* result = hb_subset_plan_execute_or_fail(plan);
    hb_subset_plan_destroy(plan);
    if (result == nullptr)
        return false;
    hb_blob_t* blob = hb_face_reference_blob(result);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    // data points into the blob, so the bytes are copied before the blob is released.
    subset.bytes.assign(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(result);
    return !subset.bytes.empty();
}

// Font tables store numbers high byte first: the bytes FF 38 read as -200. A place beyond the
// table's end, as in an empty table, reads as 0.
int16_t readInt16(hb_blob_t* table, unsigned at)
{
    unsigned length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(hb_blob_get_data(table, &length));
    if (at + 2 > length)
        return 0;
    return static_cast<int16_t>((data[at] << 8) | data[at + 1]);
}

// The descriptor of the face: its box and heights in thousandths of the em.
void appendDescriptor(std::string& out, const FontFace& face, const std::string& name, int fontFile)
{
    const double scale = 1000.0 / face.unitsPerEm;
    hb_blob_t* head = hb_face_reference_table(face.face, HB_TAG('h', 'e', 'a', 'd'));
    hb_font_extents_t extents{};
    hb_font_get_h_extents(face.font, &extents);
    hb_glyph_extents_t cap{};
    // The top edge of the letter H serves as the capital height.
    hb_font_get_glyph_extents(face.font, glyphOf(face, U'H'), &cap);
    const auto scaled = [scale](double value) { return std::lround(value * scale); };
    out += "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
    // The head table keeps the box at these offsets as left, bottom, right and top, the order
    // /FontBBox wants.
    for (unsigned at : {36u, 38u, 40u, 42u}) {
        pdfAppendInteger(out, scaled(readInt16(head, at)));
        out += at < 42 ? " " : "]";
    }
    hb_blob_destroy(head);
    out += " /ItalicAngle 0 /Ascent ";
    pdfAppendInteger(out, scaled(extents.ascender));
    out += " /Descent ";
    pdfAppendInteger(out, scaled(extents.descender));
    out += " /CapHeight ";
    pdfAppendInteger(out, scaled(cap.y_bearing));
    out += " /StemV 80 /FontFile2 ";
    pdfAppendReference(out, fontFile);
    out += " >>";
}

// The widths of the used codes that differ from the most common one, which is the default.
void appendWidths(std::string& out, const PdfCodePage& page)
{
    // A width becomes the default when its count passes the highest so far, so in a tie the one
    // that got there first stays. With widths 600, 600 and 0, the default is 600 and just the
    // third code is listed, as its code followed by [0].
    std::unordered_map<int, int> counts;
    int common = 1000;
    int most = 0;
    for (int code = 0; code < 256; ++code)
        if (page.used[code] && ++counts[page.widths[code]] > most) {
            most = counts[page.widths[code]];
            common = page.widths[code];
        }
    out += " /DW ";
    pdfAppendInteger(out, common);
    out += " /W [";
    for (int code = 0; code < 256; ++code) {
        if (!page.used[code] || page.widths[code] == common)
            continue;
        pdfAppendInteger(out, code);
        out += " [";
        pdfAppendInteger(out, page.widths[code]);
        out += "] ";
    }
    out += "]";
}

// Writes the character as UTF-16 in hexadecimal. Beyond the basic plane that is a surrogate pair:
// U+1F600 leaves 0xF600, whose upper bits are 0x3D and lower ten 0x200, giving <D83DDE00>.
void appendUnicode(std::string& out, char32_t character)
{
    out += '<';
    if (character < kBasicPlane) {
        pdfAppendHex(out, character, 4);
    } else {
        const char32_t rest = character - kBasicPlane;
        pdfAppendHex(out, 0xD800 + (rest >> 10), 4);
        pdfAppendHex(out, 0xDC00 + (rest & 0x3FF), 4);
    }
    out += '>';
}

struct CodeRange {
    int first = 0;  // codes first to last stand for the characters from character on
    int last = 0;
    char32_t character = 0;
};

// The used codes in ranges whose characters follow one another as their codes do (codes
// between them that are not used may go with them: they are never shown).
std::vector<CodeRange> codeRanges(const PdfCodePage& page)
{
    std::vector<CodeRange> ranges;
    for (int code = 0; code < 256; ++code) {
        if (!page.used[code])
            continue;
        const char32_t character = page.characters[code];
        if (!ranges.empty()) {
            CodeRange& range = ranges.back();
            // The character this code has if the range goes on: a range starting at code 65 with
            // U+0041 expects U+0043 at code 67, even when 66 is unused.
            const char32_t expected = range.character + static_cast<char32_t>(code - range.first);
            // A bfrange entry counts up in the last byte of its character alone, so U+00FF and
            // U+0100 must not share a range. Characters beyond the basic plane each get a range of
            // their own.
            if (character == expected && character < kBasicPlane &&
                (character >> 8) == (range.character >> 8)) {
                range.last = code;
                continue;
            }
        }
        ranges.push_back({code, code, character});
    }
    return ranges;
}

// One block of the map: its ranges of one code (bfchar) or of several (bfrange).
void appendMapBlock(std::string& map, const std::vector<CodeRange>& ranges, bool several)
{
    std::string entries;
    int count = 0;
    // A block opens with the number of its entries, so they are gathered apart and added to the
    // map once that number is known. With nothing gathered no block is written.
    const auto flush = [&]() {
        if (count == 0)
            return;
        pdfAppendInteger(map, count);
        map += several ? " beginbfrange\n" : " beginbfchar\n";
        map += entries;
        map += several ? "endbfrange\n" : "endbfchar\n";
        entries.clear();
        count = 0;
    };
    for (const CodeRange& range : ranges) {
        if ((range.last > range.first) != several)
            continue;
        entries += '<';
        pdfAppendHex(entries, static_cast<uint32_t>(range.first), 2);
        entries += "> ";
        if (several) {
            entries += '<';
            pdfAppendHex(entries, static_cast<uint32_t>(range.last), 2);
            entries += "> ";
        }
        appendUnicode(entries, range.character);
        entries += '\n';
        // A CMap block may hold at most 100 entries; 256 single codes come as blocks of 100, 100
        // and 56.
        if (++count == 100)
            flush();
    }
    flush();
}

// The map from each used code to its character, for searching and copying text.
std::string unicodeMap(const PdfCodePage& page)
{
    std::string map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n";
    const std::vector<CodeRange> ranges = codeRanges(page);
    appendMapBlock(map, ranges, false);
    appendMapBlock(map, ranges, true);
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// The encoding of every code page: one byte a code, the code its own CID.
int writeByteEncoding(PdfFile& file)
{
    const int number = newPdfObject(file);
    const std::string dictionary =
        std::string("/Type /CMap /CMapName /OneByteIdentity ") + kIdentitySystem;
    // Because a code is its own CID, the widths and the glyph map of a code page can be indexed by
    // the code directly.
    const std::string map = std::string("/CIDInit /ProcSet findresource begin\n12 dict begin\n"
                                        "begincmap\n") +
                            kIdentitySystem +
                            " def\n/CMapName /OneByteIdentity def\n/CMapType 1 def\n"
                            "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                            "1 begincidrange\n<00> <FF> 0\nendcidrange\nendcmap\n"
                            "CMapName currentdict /CMap defineresource pop\nend\nend\n";
    putPdfStream(file, number, dictionary, map, PdfPacking::Small);
    return number;
}

// The fonts of one code page: the Type0 font, its CIDFont, glyph map and Unicode map.
void writeCodePage(PdfFile& file, const PdfCodePage& page, const Subset& subset,
                   const std::string& name, int descriptor, int encoding)
{
    // Two bytes a code, high byte first: glyph 300 of the subset is stored as 01 2C. Unused codes
    // point at glyph 0.
    std::string glyphMap(512, '\0');
    for (int code = 0; code < 256; ++code) {
        const uint32_t glyph = page.used[code] ? subset.newGlyph[page.glyphs[code]] : 0;
        glyphMap[static_cast<size_t>(code) * 2] = static_cast<char>(glyph >> 8);
        glyphMap[static_cast<size_t>(code) * 2 + 1] = static_cast<char>(glyph & 0xFF);
    }
    const int map = newPdfObject(file);
    putPdfStream(file, map, "", glyphMap, PdfPacking::Small);
    const int unicode = newPdfObject(file);
    putPdfStream(file, unicode, "", unicodeMap(page), PdfPacking::Small);
    const int cidFont = newPdfObject(file);
    std::string text = "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name + " " +
                       kIdentitySystem + " /FontDescriptor ";
    pdfAppendReference(text, descriptor);
    appendWidths(text, page);
    text += " /CIDToGIDMap ";
    pdfAppendReference(text, map);
    text += " >>";
    putPdfObject(file, cidFont, text);
    text = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding ";
    pdfAppendReference(text, encoding);
    text += " /DescendantFonts [";
    pdfAppendReference(text, cidFont);
    text += "] /ToUnicode ";
    pdfAppendReference(text, unicode);
    text += " >>";
    // This object takes the number reserved by newCodePage, the one the resources refer to; its
    // parts got fresh numbers above.
    putPdfObject(file, page.fontObject, text);
}

// The face's code pages share one font file and one descriptor, so a face that needs several pages
// is still embedded once.
bool writeFace(PdfFile& file, const PdfFonts& fonts, size_t face, int encoding)
{
    const PdfFaceCodes& codes = fonts.byFace[face];
    const FontFace& fontFace = *fonts.faces->faces[face];
    // Marking by glyph number yields each glyph once and in ascending order, even when several
    // characters share it. Numbers outside the face are passed over.
    std::vector<bool> wanted(hb_face_get_glyph_count(fontFace.face), false);
    for (uint32_t number : codes.pages)
        for (int code = 0; code < 256; ++code)
            if (fonts.pages[number].used[code] && fonts.pages[number].glyphs[code] < wanted.size())
                wanted[fonts.pages[number].glyphs[code]] = true;
    // Glyph 0 is always kept, since unused codes and glyphs without a place in the subset map to
    // it.
    std::vector<uint32_t> glyphs = {0};
    for (uint32_t glyph = 1; glyph < wanted.size(); ++glyph)
        if (wanted[glyph])
            glyphs.push_back(glyph);
    Subset subset;
    if (!subsetFace(fontFace, glyphs, subset))
        return false;
    const std::string name = subsetTag(glyphs, fontFace.name) + fontName(fontFace);
    const int fontFile = newPdfObject(file);
    // /Length1 is the size of the font file before packing, which the stream's own /Length does
    // not tell.
    std::string length = "/Length1 ";
    pdfAppendInteger(length, static_cast<int64_t>(subset.bytes.size()));
    putPdfStream(file, fontFile, length, subset.bytes, PdfPacking::Small);
    const int descriptor = newPdfObject(file);
    std::string text;
    appendDescriptor(text, fontFace, name, fontFile);
    putPdfObject(file, descriptor, text);
    for (uint32_t number : codes.pages)
        writeCodePage(file, fonts.pages[number], subset, name, descriptor, encoding);
    return true;
}

}  // namespace

// The lookup goes by face and character alone, so a character keeps the glyph it first came with;
// glyph matters just when a code is assigned.
PdfCode pdfCodeOf(PdfFile& file, PdfFonts& fonts, size_t face, uint32_t glyph, char32_t character)
{
    // Faces skipped over by this growth stay without code pages, and writePdfFonts passes them by.
    if (fonts.byFace.size() <= face)
        fonts.byFace.resize(face + 1);
    PdfFaceCodes& codes = fonts.byFace[face];
    // A table of 65536 entries (256 KiB) is made when a face is first used. The closing
    // parentheses set it to zero, which stands for not assigned.
    if (codes.basic == nullptr)
        codes.basic.reset(new uint32_t[kBasicPlane]());
    uint32_t entry = 0;
    if (character < kBasicPlane) {
        entry = codes.basic[character];
    } else if (const auto found = codes.beyond.find(character); found != codes.beyond.end()) {
        entry = found->second;
    }
    if (entry == 0)
        return assignCode(file, fonts, face, glyph, character);
    // Takes assignCode's entry apart: 578 gives 577 / 256 = page 2 and 577 % 256 = code 65.
    return {(entry - 1) / 256, static_cast<uint8_t>((entry - 1) % 256)};
}

// Must follow the last pdfCodeOf, since a glyph added afterwards would be missing from its subset.
// Without code pages nothing is written, not even the encoding; a face that cannot be subset ends
// the work at once with false.
bool writePdfFonts(PdfFile& file, PdfFonts& fonts)
{
    if (fonts.pages.empty())
        return true;
    const int encoding = writeByteEncoding(file);
    for (size_t face = 0; face < fonts.byFace.size(); ++face)
        if (!fonts.byFace[face].pages.empty() && !writeFace(file, fonts, face, encoding))
            return false;
    return true;
}

// Lists the code pages that exist at the time of the call. The number after /F is the page number
// pdfCodeOf returns: page 0 with font object 5 gives "/F0 5 0 R ".
void appendPdfFontResources(std::string& out, const PdfFonts& fonts)
{
    for (size_t number = 0; number < fonts.pages.size(); ++number) {
        out += "/F";
        pdfAppendInteger(out, static_cast<int64_t>(number));
        out += ' ';
        pdfAppendReference(out, fonts.pages[number].fontObject);
        out += ' ';
    }
}
