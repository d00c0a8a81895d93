// The printable area's arithmetic: margins in hundredths of a millimetre made dots, and
// the least move, or the least scaling, that brings the content inside.
#include "host/pdf/page_fit.h"

#include <algorithm>

namespace {

constexpr double kDotsPerHundredthMillimetre = 300.0 / 2540.0;

double dots(int hundredths) { return std::max(0, hundredths) * kDotsPerHundredthMillimetre; }

// The least move along one axis that brings [from, from + size) inside [low, high).
double leastMove(double from, double size, double low, double high)
{
    if (from < low)
        return low - from;
    if (from + size > high)
        return high - (from + size);
    return 0;
}

}  // namespace

SheetMargins sheetMargins(double width, double height, const PaperMargins& margins)
{
    SheetMargins sheet;
    if (width > height) {
        sheet.left = sheet.right = dots(std::max(margins.top, margins.bottom));
        sheet.top = sheet.bottom = dots(std::max(margins.left, margins.right));
    } else {
        sheet.left = dots(margins.left);
        sheet.right = dots(margins.right);
        sheet.top = dots(margins.top);
        sheet.bottom = dots(margins.bottom);
    }
    return sheet;
}

PageFit fitInsideMargins(double width, double height, const SheetBox& content,
                         const SheetMargins& margins)
{
    const double areaWidth = width - margins.left - margins.right;
    const double areaHeight = height - margins.top - margins.bottom;
    PageFit fit;
    if (areaWidth <= 0 || areaHeight <= 0 || content.width <= 0 || content.height <= 0)
        return fit;
    if (content.width <= areaWidth && content.height <= areaHeight) {
        fit.dx = leastMove(content.left, content.width, margins.left, width - margins.right);
        fit.dy = leastMove(content.top, content.height, margins.top, height - margins.bottom);
        return fit;
    }
    fit.scale = std::min(areaWidth / content.width, areaHeight / content.height);
    fit.dx = margins.left - fit.scale * content.left;
    fit.dy = margins.top - fit.scale * content.top;
    return fit;
}
