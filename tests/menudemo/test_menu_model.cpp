#include "menudemo/menu_model.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct MenuRow {
    int menu;
    const char* title;
    int itemColumn, firstItemRow, itemWidth, itemCount;
};

const MenuRow kMenuRows[] = {
    {1, "ITEM", 5, 3, 11, 3}, {2, "CASH", 10, 3, 19, 4}, {3, "PROG", 15, 3, 10, 10},
    {4, "EXIT", 20, 3, 4, 2}, {5, "PAGE", 25, 3, 10, 8},
};

// The pixel table: box, bar corner, bar size, item highlight x and first/last y, title x.
struct GeometryRow {
    int menu;
    int left, top, right, bottom;
    int barRight, barBottom;
    int barWidth, barHeight;
    int highlightX, firstY, lastY;
    int titleX;
};

const GeometryRow kGeometry[] = {
    {1, 30, 14, 120, 40, 118, 22, 89, 9, 31, 15, 31, 31},
    {2, 70, 14, 224, 48, 222, 22, 153, 9, 71, 15, 39, 71},
    {3, 110, 14, 192, 96, 190, 22, 81, 9, 111, 15, 87, 111},
    {4, 150, 14, 184, 32, 182, 22, 33, 9, 151, 15, 23, 151},
    {5, 190, 14, 272, 80, 270, 22, 81, 9, 191, 15, 71, 191},
};

const PullDownMenu& menuNumber(const std::array<PullDownMenu, kMenuCount>& menus, int m)
{
    return menus[static_cast<size_t>(m - 1)];
}

}  // namespace

TEST(CellToPixel, OnePixelInsideTheCell)
{
    EXPECT_EQ(cellToPixel(1), 1);
    EXPECT_EQ(cellToPixel(3), 17);
    EXPECT_EQ(cellToPixel(5), 33);
    EXPECT_EQ(cellToPixel(40), 313);
}

TEST(Menus, RecordsAndTexts)
{
    auto menus = fillMenus();
    for (const MenuRow& row : kMenuRows) {
        SCOPED_TRACE(row.menu);
        const PullDownMenu& menu = menuNumber(menus, row.menu);
        EXPECT_EQ(menu.title, row.title);
        EXPECT_EQ(menu.itemColumn, row.itemColumn);
        EXPECT_EQ(menu.firstItemRow, row.firstItemRow);
        EXPECT_EQ(menu.itemWidth, row.itemWidth);
        EXPECT_EQ(menu.itemCount, row.itemCount);
        // Each title hangs over its pull-down: column 5m.
        EXPECT_EQ(menu.itemColumn, 5 * row.menu);
        // itemWidth is the length of the longest item; unused slots are empty.
        size_t longest = 0;
        for (int k = 0; k < kMaxItems; ++k) {
            std::string_view item = menu.items[static_cast<size_t>(k)];
            EXPECT_EQ(item.empty(), k >= menu.itemCount) << k;
            longest = std::max(longest, item.size());
        }
        EXPECT_EQ(static_cast<int>(longest), row.itemWidth);
    }
}

TEST(Menus, ExactItemTexts)
{
    auto menus = fillMenus();
    const std::vector<std::vector<std::string>> expected = {
        {"ORDER ENTRY", "INVENTORY", "PAYROLL"},
        {"ACCOUNTS PAYABLE", "ACCOUNTS RECEIVABLE", "GENERAL LEDGER", "SYSTEM SECURITY"},
        {" PROGRAM 1", "*PROGRAM 2", " PROGRAM 3", " PROGRAM 4", "*PROGRAM 5", "*PROGRAM 6",
         " PROGRAM 7", " PROGRAM 8", " PROGRAM 9", " PROGRAM A"},
        {"REDO", "EXIT"},
        {"SET UP", "OPEN PAGE", "CLOSE PAGE", "PRINT PAGE", "SAVE PAGE", "MOVE PAGE", "EDIT PAGE",
         "PURGE PAGE"},
    };
    for (int m = 1; m <= kMenuCount; ++m) {
        const auto& items = expected[static_cast<size_t>(m - 1)];
        ASSERT_EQ(menuNumber(menus, m).itemCount, static_cast<int>(items.size()));
        for (size_t k = 0; k < items.size(); ++k)
            EXPECT_EQ(menuNumber(menus, m).items[k], items[k]) << "menu " << m << " item " << k + 1;
    }
}

TEST(Geometry, PixelTable)
{
    MenuModel model;
    model.menus = fillMenus();
    for (const GeometryRow& row : kGeometry) {
        SCOPED_TRACE(row.menu);
        model.currentMenu = static_cast<int16_t>(row.menu);
        computeBox(model);
        const MenuBox& box = model.box;
        EXPECT_EQ(box.left, row.left);
        EXPECT_EQ(box.top, row.top);
        EXPECT_EQ(box.right, row.right);
        EXPECT_EQ(box.bottom, row.bottom);
        EXPECT_EQ(box.barRight, row.barRight);
        EXPECT_EQ(box.barBottom, row.barBottom);
        EXPECT_EQ(box.barRight - box.left + 1, row.barWidth);
        EXPECT_EQ(box.barBottom - box.top + 1, row.barHeight);

        const PullDownMenu& menu = currentMenuRecord(model);
        PixelPlace first = itemHighlightPlace(menu, 1);
        PixelPlace last = itemHighlightPlace(menu, menu.itemCount);
        EXPECT_EQ(first.x, row.highlightX);
        EXPECT_EQ(last.x, row.highlightX);
        EXPECT_EQ(first.y, row.firstY);
        EXPECT_EQ(last.y, row.lastY);
        // The bar put there spans the inside width; the last one ends on bottom - 1.
        EXPECT_EQ(first.x, box.left + 1);
        EXPECT_EQ(first.x + row.barWidth - 1, box.right - 1);
        EXPECT_EQ(last.y + row.barHeight - 1, box.bottom - 1);

        PixelPlace title = titleHighlightPlace(menu);
        EXPECT_EQ(title.x, row.titleX);
        EXPECT_EQ(title.y, 0);
        // Boxes stay on the screen and below the menu bar.
        EXPECT_GT(box.top, 7);
        EXPECT_LT(box.right, 320);
        EXPECT_LT(box.bottom, 200);
    }
}

TEST(Geometry, ItemHighlightStepsByOneTextRow)
{
    auto menus = fillMenus();
    const PullDownMenu& prog = menuNumber(menus, 3);
    for (int k = 1; k <= prog.itemCount; ++k)
        EXPECT_EQ(itemHighlightPlace(prog, k).y, 15 + 8 * (k - 1));
}
