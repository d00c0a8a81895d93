// The fixed model of menudemo's display: the five pull-down menus and where they
// stand, worked out from text cells into the pixel corners that the drawing and the
// highlighting use, with the selection and the images that the display keeps.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

constexpr int kMenuCount = 5;
constexpr int kMaxItems = 10;

struct PullDownMenu {
    std::string_view title;      // four characters, on row 1
    int16_t itemColumn = 0;      // column of the title and of the item texts
    int16_t firstItemRow = 0;    // row of item 1
    int16_t itemWidth = 0;       // characters of the longest item
    int16_t itemCount = 0;       // 1..10
    std::array<std::string_view, kMaxItems> items{};  // items[0] is item 1
};

// Pixel corners of a pull-down: the border lines and the far corner of the item bar
// image, whose near corner is (left, top).
struct MenuBox {
    int16_t left = 0;
    int16_t top = 0;
    int16_t right = 0;
    int16_t bottom = 0;
    int16_t barRight = 0;
    int16_t barBottom = 0;
};

struct PixelPlace {
    int16_t x = 0;
    int16_t y = 0;
};

// A heap buffer holding one captured image; empty when there is none.
using ImageBuffer = std::unique_ptr<uint8_t[]>;

struct MenuImages {
    std::array<ImageBuffer, kMenuCount> menuImage;        // rendered pull-downs
    std::array<ImageBuffer, kMenuCount> savedBackground;  // at most one held
    ImageBuffer barImage;                                 // for the open menu
    ImageBuffer titleBlock;                               // 34 x 8 solid white
};

struct MenuModel {
    std::array<PullDownMenu, kMenuCount> menus{};  // menus[0] is menu 1
    int16_t currentMenu = 1;                       // 1..5
    int16_t currentItem = 1;                       // 1..itemCount
    MenuBox box;                                   // of currentMenu, by computeBox
    MenuImages images;
};

// The five menus with their texts and places.
std::array<PullDownMenu, kMenuCount> fillMenus();

// 8v - 7: one pixel inside the start of text column or row v.
int16_t cellToPixel(int16_t v);

// The box of one menu's pull-down.
MenuBox boxOfMenu(const PullDownMenu& menu);
// Sets model.box for model.currentMenu.
void computeBox(MenuModel& model);

// Where the bar image goes to highlight item k (1..itemCount) of menu.
PixelPlace itemHighlightPlace(const PullDownMenu& menu, int k);
// Where the title block goes to invert menu's title.
PixelPlace titleHighlightPlace(const PullDownMenu& menu);

// The record of model.currentMenu.
const PullDownMenu& currentMenuRecord(const MenuModel& model);
