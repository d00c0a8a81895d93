// Each box drawing character as its four arms (left, right, up, down), each none, light,
// heavy or double, meeting at the cell's centre; dashed lines as dashes across the cell;
// block elements as the parts of the cell they fill, the shades as gray.
#include "host/pdf/box_drawing.h"

#include <algorithm>

namespace {

constexpr char32_t kFirstBox = 0x2500;
constexpr char32_t kLastBlock = 0x259F;
constexpr double kLightShare = 0.12;  // a light line's thickness, of the cell's width
constexpr double kOverlap = 0.5;      // dots that a box on the cell's edge reaches over it,
                                      // so that neighbours meet whatever the rasterizer snaps

// Arms of U+2500 to U+257F: left, right, up and down; 0 none, 1 light, 2 heavy, 3 double.
// "x" marks the diagonals.
constexpr const char* kArms[128] = {
    "1100", "2200", "0011", "0022", "1100", "2200", "0011", "0022",  // 2500
    "1100", "2200", "0011", "0022", "0101", "0201", "0102", "0202",  // 2508
    "1001", "2001", "1002", "2002", "0110", "0210", "0120", "0220",  // 2510
    "1010", "2010", "1020", "2020", "0111", "0211", "0121", "0112",  // 2518
    "0122", "0221", "0212", "0222", "1011", "2011", "1021", "1012",  // 2520
    "1022", "2021", "2012", "2022", "1101", "2101", "1201", "2201",  // 2528
    "1102", "2102", "1202", "2202", "1110", "2110", "1210", "2210",  // 2530
    "1120", "2120", "1220", "2220", "1111", "2111", "1211", "2211",  // 2538
    "1121", "1112", "1122", "2121", "1221", "2112", "1212", "2221",  // 2540
    "2212", "2122", "1222", "2222", "1100", "2200", "0011", "0022",  // 2548
    "3300", "0033", "0301", "0103", "0303", "3001", "1003", "3003",  // 2550
    "0310", "0130", "0330", "3010", "1030", "3030", "0311", "0133",  // 2558
    "0333", "3011", "1033", "3033", "3301", "1103", "3303", "3310",  // 2560
    "1130", "3330", "3311", "1133", "3333", "0101", "1001", "1010",  // 2568
    "0110", "x",    "x",    "x",    "1000", "0010", "0100", "0001",  // 2570
    "2000", "0020", "0200", "0002", "1200", "0012", "2100", "0021",  // 2578
};

// Dashes of the dashed lines (0: a solid line).
int dashesOf(char32_t c)
{
    if (c >= 0x2504 && c <= 0x2507)
        return 3;
    if (c >= 0x2508 && c <= 0x250B)
        return 4;
    if (c >= 0x254C && c <= 0x254F)
        return 2;
    return 0;
}

void add(std::vector<FilledBox>& boxes, double left, double top, double right, double bottom,
         double gray = 0)
{
    if (right > left && bottom > top)
        boxes.push_back({left, top, right - left, bottom - top, gray, true});
}

// The lines of an arm across (horizontal) or along the cell, from a to b, centred on
// middle: one for light and heavy, two for double.
void addArm(std::vector<FilledBox>& boxes, bool horizontal, int weight, double a, double b,
            double middle, double light)
{
    const auto line = [&](double centre, double thickness) {
        if (horizontal)
            add(boxes, a, centre - thickness / 2, b, centre + thickness / 2);
        else
            add(boxes, centre - thickness / 2, a, centre + thickness / 2, b);
    };
    if (weight == 1)
        line(middle, light);
    else if (weight == 2)
        line(middle, 2 * light);
    else if (weight == 3) {
        line(middle - light, light);
        line(middle + light, light);
    }
}

double reach(int weight, double light)
{
    return weight == 0 ? 0 : weight == 1 ? light / 2 : weight == 2 ? light : 1.5 * light;
}

void addLines(char32_t c, const CharacterCell& cell, std::vector<FilledBox>& boxes)
{
    const char* arms = kArms[c - kFirstBox];
    const int left = arms[0] - '0', right = arms[1] - '0', up = arms[2] - '0', down = arms[3] - '0';
    const double light = std::max(1.0, cell.width * kLightShare);
    const double cx = cell.x + cell.width / 2;
    const double cy = cell.y + cell.height / 2;
    const int dashes = dashesOf(c);
    if (dashes > 0) {
        const bool horizontal = left > 0;
        const double length = horizontal ? cell.width : cell.height;
        const double start = horizontal ? cell.x : cell.y;
        for (int i = 0; i < dashes; ++i) {
            const double a = start + length * i / dashes;
            addArm(boxes, horizontal, horizontal ? left : up, a, a + length * 0.6 / dashes,
                   horizontal ? cy : cx, light);
        }
        return;
    }
    // Each arm runs to the centre and on over the lines that cross it, so that they join.
    const double across = std::max(reach(up, light), reach(down, light));
    const double along = std::max(reach(left, light), reach(right, light));
    addArm(boxes, true, left, cell.x, cx + across, cy, light);
    addArm(boxes, true, right, cx - across, cell.x + cell.width, cy, light);
    addArm(boxes, false, up, cell.y, cy + along, cx, light);
    addArm(boxes, false, down, cy - along, cell.y + cell.height, cx, light);
}

void addQuadrants(int which, const CharacterCell& cell, std::vector<FilledBox>& boxes)
{
    const double cx = cell.x + cell.width / 2, cy = cell.y + cell.height / 2;
    const double right = cell.x + cell.width, bottom = cell.y + cell.height;
    if (which & 1)  // upper left
        add(boxes, cell.x, cell.y, cx, cy);
    if (which & 2)  // upper right
        add(boxes, cx, cell.y, right, cy);
    if (which & 4)  // lower left
        add(boxes, cell.x, cy, cx, bottom);
    if (which & 8)  // lower right
        add(boxes, cx, cy, right, bottom);
}

void addBlock(char32_t c, const CharacterCell& cell, std::vector<FilledBox>& boxes)
{
    const double right = cell.x + cell.width, bottom = cell.y + cell.height;
    const double w = cell.width, h = cell.height;
    if (c == 0x2580) {
        add(boxes, cell.x, cell.y, right, cell.y + h / 2);
    } else if (c >= 0x2581 && c <= 0x2588) {  // lower eighths to the full block
        add(boxes, cell.x, bottom - h * static_cast<double>(c - 0x2580) / 8, right, bottom);
    } else if (c >= 0x2589 && c <= 0x258F) {  // left seven eighths to one eighth
        add(boxes, cell.x, cell.y, cell.x + w * static_cast<double>(0x2590 - c) / 8, bottom);
    } else if (c == 0x2590) {
        add(boxes, cell.x + w / 2, cell.y, right, bottom);
    } else if (c >= 0x2591 && c <= 0x2593) {  // light, medium and dark shade
        add(boxes, cell.x, cell.y, right, bottom, 1 - static_cast<double>(c - 0x2590) / 4);
    } else if (c == 0x2594) {
        add(boxes, cell.x, cell.y, right, cell.y + h / 8);
    } else if (c == 0x2595) {
        add(boxes, right - w / 8, cell.y, right, bottom);
    } else {
        static constexpr int kQuadrants[] = {4, 8, 1, 13, 9, 7, 11, 2, 6, 14};  // 2596 to 259F
        addQuadrants(kQuadrants[c - 0x2596], cell, boxes);
    }
}

}  // namespace

bool drawnAsBoxes(char32_t c)
{
    return c >= kFirstBox && c <= kLastBlock && !(c >= 0x2571 && c <= 0x2573);
}

void appendCellBoxes(char32_t c, const CharacterCell& cell, std::vector<FilledBox>& boxes)
{
    if (!drawnAsBoxes(c) || !(cell.width > 0) || !(cell.height > 0))
        return;
    const size_t first = boxes.size();
    if (c < 0x2580)
        addLines(c, cell, boxes);
    else
        addBlock(c, cell, boxes);
    constexpr double kEdge = 1e-6;
    for (size_t i = first; i < boxes.size(); ++i) {
        FilledBox& box = boxes[i];
        if (box.x <= cell.x + kEdge) {
            box.x -= kOverlap;
            box.width += kOverlap;
        }
        if (box.x + box.width >= cell.x + cell.width - kEdge)
            box.width += kOverlap;
        if (box.y <= cell.y + kEdge) {
            box.y -= kOverlap;
            box.height += kOverlap;
        }
        if (box.y + box.height >= cell.y + cell.height - kEdge)
            box.height += kOverlap;
    }
}

void appendHollowBox(const CharacterCell& cell, std::vector<FilledBox>& boxes)
{
    if (!(cell.width > 0) || !(cell.height > 0))
        return;
    const double line = std::max(1.0, cell.height * 0.05);
    const double left = cell.x + cell.width * 0.12, right = cell.x + cell.width * 0.88;
    const double top = cell.y + cell.height * 0.2, bottom = cell.y + cell.height * 0.75;
    add(boxes, left, top, right, top + line);
    add(boxes, left, bottom - line, right, bottom);
    add(boxes, left, top, left + line, bottom);
    add(boxes, right - line, top, right, bottom);
}
