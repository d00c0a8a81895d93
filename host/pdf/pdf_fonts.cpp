// Code pages of one-byte codes and the embedded fonts: a Type0 font per code page over a
// CIDFontType2 whose glyph map sends each code to its glyph in the face's subset; for a
// face of PostScript outlines (CFF, as the CJK fonts have), one Type0 font of two-byte
// codes, the CIDs of its glyphs (Identity-H), over a CIDFontType0 of the subset's CFF
// program, which keeps the CIDs of the glyphs it keeps.
#include "host/pdf/pdf_fonts.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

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

void noteEntry(PdfFaceCodes& codes, char32_t character, uint32_t entry)
{
    if (character < kBasicPlane)
        codes.basic[character] = entry;
    else
        codes.beyond[character] = entry;
}

PdfCode assignCode(PdfFile& file, PdfFonts& fonts, size_t face, uint32_t glyph, char32_t character,
                   int width)
{
    PdfFaceCodes& codes = fonts.byFace[face];
    if (codes.pages.empty()) {
        newCodePage(file, fonts, face);
        fonts.pages[codes.pages.front()].twoBytes = codes.twoBytes;
    }
    const FontFace& fontFace = *fonts.faces->faces[face];
    if (codes.twoBytes) {
        const uint32_t cid = glyph < codes.cids.size() ? codes.cids[glyph] : 0;
        PdfCodePage& page = fonts.pages[codes.pages.front()];
        // A CID that another character took first keeps that one's text.
        page.byCid.try_emplace(
            cid, PdfCidCode{glyph, character, width >= 0 ? width : widthOf(fontFace, glyph)});
        noteEntry(codes, character, cid + 1);
        return {codes.pages.front(), cid, true};
    }
    uint32_t number = codes.pages.front();
    int code = -1;
    if (character >= 32 && character <= 126) {
        code = static_cast<int>(character);
    } else {
        number = codes.pages.back();
        code = freeCode(fonts.pages[number], number == codes.pages.front());
        if (code < 0) {
            number = newCodePage(file, fonts, face);
            code = freeCode(fonts.pages[number], false);
        }
    }
    PdfCodePage& page = fonts.pages[number];
    page.used[code] = true;
    page.glyphs[code] = glyph;
    page.characters[code] = character;
    page.widths[code] = width >= 0 ? width : widthOf(fontFace, glyph);
    noteEntry(codes, character, number * 256 + static_cast<uint32_t>(code) + 1);
    return {number, static_cast<uint32_t>(code), false};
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

struct Subset {
    std::string bytes;               // the font file of the subset (of a CFF face: its CFF
                                     // program alone)
    std::vector<uint32_t> newGlyph;  // by original glyph (0 where it was not kept)
    std::vector<uint32_t> cidOf;     // of a CFF face, by glyph of the subset
};

// Big-endian unsigned numbers of count bytes in a table, 0 past its end.
uint32_t readUnsigned(std::string_view table, size_t at, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        value = (value << 8) | (at + i < table.size() ? static_cast<uint8_t>(table[at + i]) : 0u);
    return value;
}

// The item of a CFF INDEX at at (its first when index is 0), and where the INDEX ends.
// False when it is not there whole.
bool cffIndexItem(std::string_view cff, size_t at, size_t index, std::string_view& item,
                  size_t& end)
{
    const uint32_t count = readUnsigned(cff, at, 2);
    if (count == 0) {
        end = at + 2;
        return false;
    }
    const size_t size = readUnsigned(cff, at + 2, 1);
    const size_t offsets = at + 3;
    const size_t data = offsets + (count + 1) * size - 1;
    if (size < 1 || size > 4 || offsets + (count + 1) * size > cff.size())
        return false;
    const uint32_t last = readUnsigned(cff, offsets + count * size, size);
    end = data + last;
    const uint32_t from = readUnsigned(cff, offsets + index * size, size);
    const uint32_t to = readUnsigned(cff, offsets + (index + 1) * size, size);
    if (index >= count || from < 1 || to < from || end > cff.size())
        return false;
    item = cff.substr(data + from, to - from);
    return true;
}

// The Top DICT's charset offset and whether it names a CID-keyed font (its ROS).
struct CffTop {
    uint32_t charset = 0;
    bool cidKeyed = false;
};

CffTop readCffTop(std::string_view dict)
{
    CffTop top;
    int64_t last = 0;  // the last integer operand
    for (size_t at = 0; at < dict.size();) {
        const auto b = static_cast<uint8_t>(dict[at]);
        if (b == 12) {
            top.cidKeyed = top.cidKeyed || readUnsigned(dict, at + 1, 1) == 30;
            at += 2;
        } else if (b <= 21) {
            if (b == 15)
                top.charset = static_cast<uint32_t>(last);
            ++at;
        } else if (b == 28) {
            last = static_cast<int16_t>(readUnsigned(dict, at + 1, 2));
            at += 3;
        } else if (b == 29) {
            last = static_cast<int32_t>(readUnsigned(dict, at + 1, 4));
            at += 5;
        } else if (b == 30) {  // a real number: nibbles up to one of 15
            ++at;
            while (at < dict.size() && (dict[at] & 0x0F) != 0x0F && (dict[at] & 0xF0) != 0xF0)
                ++at;
            ++at;
        } else if (b >= 32 && b <= 246) {
            last = b - 139;
            ++at;
        } else if (b >= 247 && b <= 250) {
            last = (b - 247) * 256 + static_cast<int64_t>(readUnsigned(dict, at + 1, 1)) + 108;
            at += 2;
        } else if (b >= 251 && b <= 254) {
            last = -(b - 251) * 256 - static_cast<int64_t>(readUnsigned(dict, at + 1, 1)) - 108;
            at += 2;
        } else {
            ++at;
        }
    }
    return top;
}

// The CID of each glyph of a CFF program of glyphs glyphs: from its charset where the
// font is CID-keyed, else the glyph itself. False when the program cannot be read.
bool readCffCids(std::string_view cff, size_t glyphs, std::vector<uint32_t>& cids, bool& cidKeyed)
{
    cids.resize(glyphs);
    for (size_t glyph = 0; glyph < glyphs; ++glyph)
        cids[glyph] = static_cast<uint32_t>(glyph);
    std::string_view skipped, dict;
    size_t nameEnd = 0, topEnd = 0;
    const size_t header = readUnsigned(cff, 2, 1);
    if (!cffIndexItem(cff, header, 0, skipped, nameEnd) ||
        !cffIndexItem(cff, nameEnd, 0, dict, topEnd))
        return false;
    const CffTop top = readCffTop(dict);
    cidKeyed = top.cidKeyed;
    if (!top.cidKeyed)
        return true;
    if (top.charset < 3 || top.charset >= cff.size())
        return false;
    const uint32_t format = readUnsigned(cff, top.charset, 1);
    size_t at = top.charset + 1;
    for (size_t glyph = 1; glyph < glyphs;) {
        if (at >= cff.size() || format > 2)
            return false;
        if (format == 0) {
            cids[glyph++] = readUnsigned(cff, at, 2);
            at += 2;
            continue;
        }
        const uint32_t first = readUnsigned(cff, at, 2);
        const uint32_t left = readUnsigned(cff, at + 2, format == 1 ? 1 : 2);
        at += format == 1 ? 3 : 4;
        for (uint32_t i = 0; i <= left && glyph < glyphs; ++i)
            cids[glyph++] = first + i;
    }
    return true;
}

bool hasTable(hb_face_t* face, hb_tag_t tag)
{
    hb_blob_t* table = hb_face_reference_table(face, tag);
    const bool present = hb_blob_get_length(table) > 0;
    hb_blob_destroy(table);
    return present;
}

// The face cut down to glyphs (and the glyphs their composites use), with the tables a
// PDF's TrueType font needs, or the CFF program of a face of PostScript outlines (keeping
// the glyph numbers where they are its CIDs). False when HarfBuzz cannot make it.
bool subsetFace(const FontFace& face, const std::vector<uint32_t>& glyphs, bool cff,
                bool keepGlyphNumbers, Subset& subset)
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (input == nullptr)
        return false;
    unsigned flags = HB_SUBSET_FLAGS_NOTDEF_OUTLINE;
    if (keepGlyphNumbers)
        flags |= HB_SUBSET_FLAGS_RETAIN_GIDS;
    hb_subset_input_set_flags(input, flags);
    hb_set_t* kept = hb_subset_input_glyph_set(input);
    for (uint32_t glyph : glyphs)
        hb_set_add(kept, glyph);
    hb_set_t* dropped = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const char* tag : {"GSUB", "GPOS", "GDEF", "kern", "name", "FFTM", "DSIG", "hdmx", "LTSH",
                            "VDMX", "BASE", "JSTF", "MATH", "morx", "feat"})
        hb_set_add(dropped, hb_tag_from_string(tag, 4));
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face.face, input);
    hb_subset_input_destroy(input);
    if (plan == nullptr)
        return false;
    const hb_map_t* mapping = hb_subset_plan_old_to_new_glyph_mapping(plan);
    subset.newGlyph.assign(hb_face_get_glyph_count(face.face), 0);
    for (uint32_t& glyph : subset.newGlyph) {
        const auto old = static_cast<hb_codepoint_t>(&glyph - subset.newGlyph.data());
        const hb_codepoint_t mapped = hb_map_get(mapping, old);
        glyph = mapped == HB_MAP_VALUE_INVALID ? 0 : mapped;
    }
    hb_face_t* result = hb_subset_plan_execute_or_fail(plan);
    hb_subset_plan_destroy(plan);
    if (result == nullptr)
        return false;
    hb_blob_t* blob = cff ? hb_face_reference_table(result, HB_TAG('C', 'F', 'F', ' '))
                          : hb_face_reference_blob(result);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    subset.bytes.assign(data, length);
    hb_blob_destroy(blob);
    bool cidKeyed = false;
    const bool read =
        !cff || readCffCids(subset.bytes, hb_face_get_glyph_count(result), subset.cidOf, cidKeyed);
    hb_face_destroy(result);
    return read && !subset.bytes.empty();
}

// Whether a face holds PostScript outlines (CFF) rather than TrueType ones.
bool cffFace(const FontFace& face)
{
    return hasTable(face.face, HB_TAG('C', 'F', 'F', ' ')) &&
           !hasTable(face.face, HB_TAG('g', 'l', 'y', 'f'));
}

// The kind of codes a face takes, and for a CFF face the CID of each glyph, from its
// program. A CFF program that cannot be read gives its glyphs their own numbers.
void learnFaceKind(const FontFace& face, PdfFaceCodes& codes)
{
    codes.kindKnown = true;
    codes.twoBytes = cffFace(face);
    if (!codes.twoBytes)
        return;
    hb_blob_t* table = hb_face_reference_table(face.face, HB_TAG('C', 'F', 'F', ' '));
    unsigned length = 0;
    const char* data = hb_blob_get_data(table, &length);
    bool cidKeyed = false;
    if (!readCffCids(std::string_view(data, length), hb_face_get_glyph_count(face.face), codes.cids,
                     cidKeyed))
        codes.cids.clear();
    hb_blob_destroy(table);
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

// The descriptor of the face, an object of its own (its number is returned): its box and
// heights in thousandths of the em, and its embedded program (TrueType, or CFF).
int putDescriptor(PdfFile& file, const FontFace& face, const std::string& name, int fontFile,
                  bool cff)
{
    std::string out;
    const double scale = 1000.0 / face.unitsPerEm;
    hb_blob_t* head = hb_face_reference_table(face.face, HB_TAG('h', 'e', 'a', 'd'));
    hb_font_extents_t extents{};
    hb_font_get_h_extents(face.font, &extents);
    hb_glyph_extents_t cap{};
    hb_font_get_glyph_extents(face.font, glyphOf(face, U'H'), &cap);
    const auto scaled = [scale](double value) { return std::lround(value * scale); };
    out += "<< /Type /FontDescriptor /FontName /" + name + " /Flags 4 /FontBBox [";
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
    out += cff ? " /StemV 80 /FontFile3 " : " /StemV 80 /FontFile2 ";
    pdfAppendReference(out, fontFile);
    out += " >>";
    const int descriptor = newPdfObject(file);
    putPdfObject(file, descriptor, out);
    return descriptor;
}

// The entries of /W for widths by CID that differ from common, the default.
void appendWidthEntries(std::string& out, int common, std::vector<std::pair<uint32_t, int>> widths)
{
    std::sort(widths.begin(), widths.end());
    out += " /DW ";
    pdfAppendInteger(out, common);
    out += " /W [";
    for (const auto& [cid, width] : widths) {
        if (width == common)
            continue;
        pdfAppendInteger(out, cid);
        out += " [";
        pdfAppendInteger(out, width);
        out += "] ";
    }
    out += "]";
}

// The most common of widths.
int commonWidth(const std::vector<std::pair<uint32_t, int>>& widths)
{
    std::unordered_map<int, int> counts;
    int common = 1000;
    int most = 0;
    for (const auto& entry : widths)
        if (++counts[entry.second] > most) {
            most = counts[entry.second];
            common = entry.second;
        }
    return common;
}

// The widths of the used codes of a one-byte page (its codes are its CIDs).
void appendWidths(std::string& out, const PdfCodePage& page)
{
    std::vector<std::pair<uint32_t, int>> widths;
    for (uint32_t code = 0; code < 256; ++code)
        if (page.used[code])
            widths.emplace_back(code, page.widths[code]);
    appendWidthEntries(out, commonWidth(widths), std::move(widths));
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

// A used code and the character it stands for.
struct CodeCharacter {
    uint32_t code = 0;
    char32_t character = 0;
};

struct CodeRange {
    uint32_t first = 0;  // codes first to last stand for the characters from character on
    uint32_t last = 0;
    char32_t character = 0;
};

// The used codes (in their order) in ranges whose characters follow one another as their
// codes do, each within one last byte of code and of character (codes between them that
// are not used may go with them: they are never shown).
std::vector<CodeRange> codeRanges(const std::vector<CodeCharacter>& codes)
{
    std::vector<CodeRange> ranges;
    for (const auto& [code, character] : codes) {
        if (!ranges.empty()) {
            CodeRange& range = ranges.back();
            const char32_t expected = range.character + static_cast<char32_t>(code - range.first);
            if (character == expected && character < kBasicPlane &&
                (character >> 8) == (range.character >> 8) && (code >> 8) == (range.first >> 8)) {
                range.last = code;
                continue;
            }
        }
        ranges.push_back({code, code, character});
    }
    return ranges;
}

// One block of the map: its ranges of one code (bfchar) or of several (bfrange), codes in
// digits hexadecimal digits.
void appendMapBlock(std::string& map, const std::vector<CodeRange>& ranges, bool several,
                    int digits)
{
    std::string entries;
    int count = 0;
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
        pdfAppendHex(entries, range.first, digits);
        entries += "> ";
        if (several) {
            entries += '<';
            pdfAppendHex(entries, range.last, digits);
            entries += "> ";
        }
        appendUnicode(entries, range.character);
        entries += '\n';
        if (++count == 100)
            flush();
    }
    flush();
}

// The map from each used code (of bytes bytes) to its character, for searching and
// copying text.
std::string unicodeMap(const std::vector<CodeCharacter>& codes, int bytes)
{
    std::string map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
                      "1 begincodespacerange\n";
    map += bytes == 1 ? "<00> <FF>" : "<0000> <FFFF>";
    map += "\nendcodespacerange\n";
    const std::vector<CodeRange> ranges = codeRanges(codes);
    appendMapBlock(map, ranges, false, 2 * bytes);
    appendMapBlock(map, ranges, true, 2 * bytes);
    map += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return map;
}

// The used codes of a page and their characters.
std::vector<CodeCharacter> codeCharacters(const PdfCodePage& page)
{
    std::vector<CodeCharacter> codes;
    if (page.twoBytes) {
        for (const auto& [cid, code] : page.byCid)
            codes.push_back({cid, code.character});
        return codes;
    }
    for (uint32_t code = 0; code < 256; ++code)
        if (page.used[code])
            codes.push_back({code, page.characters[code]});
    return codes;
}

// The map from the used codes of a page (of bytes bytes) to their characters, an object of
// its own; its number.
int putUnicodeMap(PdfFile& file, const PdfCodePage& page, int bytes)
{
    const int number = newPdfObject(file);
    putPdfStream(file, number, "", unicodeMap(codeCharacters(page), bytes), PdfPacking::Small);
    return number;
}

// The start of a CIDFont's dictionary of subtype, up to its descriptor.
std::string cidFontHead(std::string_view subtype, const std::string& name, int descriptor)
{
    std::string text = "<< /Type /Font /Subtype /";
    text += subtype;
    text += " /BaseFont /" + name + " " + kIdentitySystem + " /FontDescriptor ";
    pdfAppendReference(text, descriptor);
    return text;
}

// The page's font: a Type0 font over cidFont, whose codes encoding reads (a CMap's name,
// or a reference to one), with the Unicode map unicode.
void putType0Font(PdfFile& file, const PdfCodePage& page, const std::string& name,
                  std::string_view encoding, int cidFont, int unicode)
{
    std::string text = "<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding ";
    text += encoding;
    text += " /DescendantFonts [";
    pdfAppendReference(text, cidFont);
    text += "] /ToUnicode ";
    pdfAppendReference(text, unicode);
    text += " >>";
    putPdfObject(file, page.fontObject, text);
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
    std::string glyphMap(512, '\0');
    for (int code = 0; code < 256; ++code) {
        const uint32_t glyph = page.used[code] ? subset.newGlyph[page.glyphs[code]] : 0;
        glyphMap[static_cast<size_t>(code) * 2] = static_cast<char>(glyph >> 8);
        glyphMap[static_cast<size_t>(code) * 2 + 1] = static_cast<char>(glyph & 0xFF);
    }
    const int map = newPdfObject(file);
    putPdfStream(file, map, "", glyphMap, PdfPacking::Small);
    const int unicode = putUnicodeMap(file, page, 1);
    const int cidFont = newPdfObject(file);
    std::string text = cidFontHead("CIDFontType2", name, descriptor);
    appendWidths(text, page);
    text += " /CIDToGIDMap ";
    pdfAppendReference(text, map);
    text += " >>";
    putPdfObject(file, cidFont, text);
    std::string reference;
    pdfAppendReference(reference, encoding);
    putType0Font(file, page, name, reference, cidFont, unicode);
}

// The font of a CFF face: its two-byte codes are the CIDs of its glyphs, which the subset's
// program keeps (the subset is refused when it does not).
bool writeTwoByteFace(PdfFile& file, const PdfCodePage& page, const FontFace& face,
                      const std::vector<uint32_t>& cids)
{
    std::vector<uint32_t> glyphs = {0};
    for (const auto& entry : page.byCid)
        glyphs.push_back(entry.second.glyph);
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    // A font that is not CID-keyed takes its glyph numbers as CIDs: the subset keeps them.
    bool identity = true;
    for (size_t glyph = 0; glyph < cids.size() && identity; ++glyph)
        identity = cids[glyph] == glyph;
    Subset subset;
    if (!subsetFace(face, glyphs, true, identity, subset))
        return false;
    std::vector<std::pair<uint32_t, int>> widths;
    for (const auto& [cid, code] : page.byCid) {
        const uint32_t kept = subset.newGlyph[code.glyph];
        if (kept >= subset.cidOf.size() || subset.cidOf[kept] != cid)
            return false;
        widths.emplace_back(cid, code.width);
    }
    const std::string name = subsetTag(glyphs, face.name) + fontName(face);
    const int fontFile = newPdfObject(file);
    putPdfStream(file, fontFile, "/Subtype /CIDFontType0C", subset.bytes, PdfPacking::Small);
    const int descriptor = putDescriptor(file, face, name, fontFile, true);
    const int unicode = putUnicodeMap(file, page, 2);
    const int cidFont = newPdfObject(file);
    std::string text = cidFontHead("CIDFontType0", name, descriptor);
    const int common = commonWidth(widths);
    appendWidthEntries(text, common, std::move(widths));
    text += " >>";
    putPdfObject(file, cidFont, text);
    putType0Font(file, page, name, "/Identity-H", cidFont, unicode);
    return true;
}

bool writeFace(PdfFile& file, const PdfFonts& fonts, size_t face, int encoding)
{
    const PdfFaceCodes& codes = fonts.byFace[face];
    const FontFace& fontFace = *fonts.faces->faces[face];
    if (codes.twoBytes)
        return writeTwoByteFace(file, fonts.pages[codes.pages.front()], fontFace, codes.cids);
    std::vector<bool> wanted(hb_face_get_glyph_count(fontFace.face), false);
    for (uint32_t number : codes.pages)
        for (int code = 0; code < 256; ++code)
            if (fonts.pages[number].used[code] && fonts.pages[number].glyphs[code] < wanted.size())
                wanted[fonts.pages[number].glyphs[code]] = true;
    std::vector<uint32_t> glyphs = {0};
    for (uint32_t glyph = 1; glyph < wanted.size(); ++glyph)
        if (wanted[glyph])
            glyphs.push_back(glyph);
    Subset subset;
    if (!subsetFace(fontFace, glyphs, false, false, subset))
        return false;
    const std::string name = subsetTag(glyphs, fontFace.name) + fontName(fontFace);
    const int fontFile = newPdfObject(file);
    std::string length = "/Length1 ";
    pdfAppendInteger(length, static_cast<int64_t>(subset.bytes.size()));
    putPdfStream(file, fontFile, length, subset.bytes, PdfPacking::Small);
    const int descriptor = putDescriptor(file, fontFace, name, fontFile, false);
    for (uint32_t number : codes.pages)
        writeCodePage(file, fonts.pages[number], subset, name, descriptor, encoding);
    return true;
}

}  // namespace

PdfCode newPdfCode(PdfFile& file, PdfFonts& fonts, size_t face, uint32_t glyph, char32_t character,
                   int width)
{
    if (fonts.byFace.size() <= face)
        fonts.byFace.resize(face + 1);
    PdfFaceCodes& codes = fonts.byFace[face];
    if (codes.basic == nullptr)
        codes.basic.reset(new uint32_t[kBasicPlane]());
    if (!codes.kindKnown)
        learnFaceKind(*fonts.faces->faces[face], codes);
    uint32_t entry = 0;
    if (character < kBasicPlane) {
        entry = codes.basic[character];
    } else if (const auto found = codes.beyond.find(character); found != codes.beyond.end()) {
        entry = found->second;
    }
    if (entry == 0)
        return assignCode(file, fonts, face, glyph, character, width);
    if (codes.twoBytes)
        return {codes.pages.front(), entry - 1, true};
    return oneBytePdfCode(entry);
}

int twoBytePdfCodeWidth(const PdfCodePage& page, uint32_t code)
{
    const auto found = page.byCid.find(code);
    return found == page.byCid.end() ? 0 : found->second.width;
}

bool writePdfFonts(PdfFile& file, PdfFonts& fonts)
{
    if (fonts.pages.empty())
        return true;
    const bool oneByte = std::any_of(fonts.pages.begin(), fonts.pages.end(),
                                     [](const PdfCodePage& page) { return !page.twoBytes; });
    const int encoding = oneByte ? writeByteEncoding(file) : 0;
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
