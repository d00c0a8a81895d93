// The menu texts and places as fixed data, and the box and highlight corners derived
// from them.
#include "menudemo/menu_model.h"

namespace {

int16_t narrow(int value) { return static_cast<int16_t>(value); }

}  // namespace

std::array<PullDownMenu, kMenuCount> fillMenus()
{
    std::array<PullDownMenu, kMenuCount> menus{};
    // clang-format off
    menus[0] = {"ITEM", 5, 3, 11, 3, {"ORDER ENTRY", "INVENTORY", "PAYROLL"}};
    menus[1] = {"CASH", 10, 3, 19, 4,
                {"ACCOUNTS PAYABLE", "ACCOUNTS RECEIVABLE", "GENERAL LEDGER", "SYSTEM SECURITY"}};
    menus[2] = {"PROG", 15, 3, 10, 10,
                {" PROGRAM 1", "*PROGRAM 2", " PROGRAM 3", " PROGRAM 4", "*PROGRAM 5",
                 "*PROGRAM 6", " PROGRAM 7", " PROGRAM 8", " PROGRAM 9", " PROGRAM A"}};
    menus[3] = {"EXIT", 20, 3, 4, 2, {"REDO", "EXIT"}};
    menus[4] = {"PAGE", 25, 3, 10, 8,
                {"SET UP", "OPEN PAGE", "CLOSE PAGE", "PRINT PAGE", "SAVE PAGE", "MOVE PAGE",
                 "EDIT PAGE", "PURGE PAGE"}};
    // clang-format on
    return menus;
}

int16_t cellToPixel(int16_t v) { return narrow(8 * v - 7); }

MenuBox boxOfMenu(const PullDownMenu& menu)
{
    int16_t lastColumn = narrow(menu.itemColumn + menu.itemWidth - 1);
    int16_t lastRow = narrow(menu.firstItemRow + menu.itemCount - 1);
    MenuBox box;
    box.left = narrow(cellToPixel(menu.itemColumn) - 3);
    box.top = narrow(cellToPixel(menu.firstItemRow) - 3);
    box.right = narrow(cellToPixel(lastColumn) + 7);
    box.bottom = narrow(cellToPixel(lastRow) + 7);
    box.barRight = narrow(cellToPixel(lastColumn) + 5);
    box.barBottom = narrow(cellToPixel(menu.firstItemRow) + 5);
    return box;
}

void computeBox(MenuModel& model) { model.box = boxOfMenu(currentMenuRecord(model)); }

PixelPlace itemHighlightPlace(const PullDownMenu& menu, int k)
{
    return {narrow(cellToPixel(menu.itemColumn) - 2),
            narrow(cellToPixel(menu.firstItemRow) + 8 * (k - 1) - 2)};
}

PixelPlace titleHighlightPlace(const PullDownMenu& menu)
{
    return {narrow(cellToPixel(menu.itemColumn) - 2), 0};
}

const PullDownMenu& currentMenuRecord(const MenuModel& model)
{
    return model.menus[static_cast<size_t>(model.currentMenu - 1)];
}
