// menudemo's key handling on the in-memory frame, one key at a time. The first input
// byte sets the clock (the seed of every demonstration), the second how many image
// buffers can be had (64 or more: no limit), the rest are key codes. A model of the
// selection written here follows every key; after each one the frame is exactly the
// menu bar and figure with the model's pull-down drawn in its box, its title and its
// item inverted, and the only saved background held is that of the open menu.
#include "fuzz/common/scratch.h"
#include "menudemo/figure.h"
#include "menudemo/navigation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr size_t kMostKeys = 128;

struct MenuShape {
    std::string_view title;
    int column;  // text column of the title and the items; the items begin on row 3
    int width;   // characters of the longest item
    std::array<std::string_view, 10> items;
    int count;
};

const MenuShape kMenus[5] = {
    {"ITEM", 5, 11, {"ORDER ENTRY", "INVENTORY", "PAYROLL"}, 3},
    {"CASH",
     10,
     19,
     {"ACCOUNTS PAYABLE", "ACCOUNTS RECEIVABLE", "GENERAL LEDGER", "SYSTEM SECURITY"},
     4},
    {"PROG",
     15,
     10,
     {" PROGRAM 1", "*PROGRAM 2", " PROGRAM 3", " PROGRAM 4", "*PROGRAM 5", "*PROGRAM 6",
      " PROGRAM 7", " PROGRAM 8", " PROGRAM 9", " PROGRAM A"},
     10},
    {"EXIT", 20, 4, {"REDO", "EXIT"}, 2},
    {"PAGE",
     25,
     10,
     {"SET UP", "OPEN PAGE", "CLOSE PAGE", "PRINT PAGE", "SAVE PAGE", "MOVE PAGE", "EDIT PAGE",
      "PURGE PAGE"},
     8},
};

// The clock and the image memory of one input.
struct Resources {
    int64_t now = 0;       // the next second the clock gives
    int buffersLeft = -1;  // image buffers still to be had; -1: no limit
    bool memoryRanOut = false;
};

int64_t fuzzClock(void* context) { return static_cast<Resources*>(context)->now++; }

uint8_t* limitedAllocator(void* context, size_t bytes)
{
    Resources& resources = *static_cast<Resources*>(context);
    if (resources.buffersLeft == 0) {
        resources.memoryRanOut = true;
        return nullptr;
    }
    if (resources.buffersLeft > 0)
        --resources.buffersLeft;
    return allocateImageBytes(nullptr, bytes);
}

// What the selection is and what the program did, as the key table says.
struct Model {
    int menu = 1;
    int item = 1;
    int64_t demonstration = 0;  // the clock value that seeded the current one
    GraphicsFrame background;   // menu bar and figure
};

void drawBackground(Model& model)
{
    GraphicsFrame& frame = model.background;
    resetFrame(frame);
    for (int m = 1; m <= 5; ++m) {
        placeFrameCursor(frame, 5 * m, 1);
        drawFrameText(frame, kMenus[m - 1].title);
    }
    RandomSource random;
    seed(random, static_cast<uint16_t>(model.demonstration & 0xFFFF));
    drawFigure(frame, random);
}

struct Box {
    int left, top, right, bottom;
};

Box boxOf(const MenuShape& menu)
{
    return {8 * menu.column - 10, 14, 8 * (menu.column + menu.width - 1), 8 * (3 + menu.count - 1)};
}

// Each menu's pull-down as it shows when open: outline and items on black.
std::array<std::unique_ptr<GraphicsFrame>, 5> gPullDowns;

void drawPullDowns()
{
    for (size_t m = 0; m < gPullDowns.size(); ++m) {
        gPullDowns[m] = std::make_unique<GraphicsFrame>();
        GraphicsFrame& frame = *gPullDowns[m];
        const MenuShape& menu = kMenus[m];
        Box box = boxOf(menu);
        drawRectangleOutline(frame, box.left, box.top, box.right, box.bottom);
        for (int k = 1; k <= menu.count; ++k) {
            placeFrameCursor(frame, menu.column, 3 + k - 1);
            drawFrameText(frame, menu.items[static_cast<size_t>(k - 1)]);
        }
    }
}

uint8_t* pixelsAt(GraphicsFrame& frame, int x, int y)
{
    return frame.pixels.data() + static_cast<size_t>(y * kFrameWidth + x);
}

void invert(GraphicsFrame& frame, int left, int top, int right, int bottom)
{
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = pixelsAt(frame, left, y);
        for (int x = 0; x <= right - left; ++x)
            row[x] ^= kColourWhite;
    }
}

void requireFrameAsModelled(const MenuDemo& demo, const Model& model)
{
    const MenuShape& menu = kMenus[model.menu - 1];
    const Box box = boxOf(menu);
    static GraphicsFrame expectedFrame;  // only to keep it off the stack; set in full here
    GraphicsFrame* expected = &expectedFrame;
    *expected = model.background;
    GraphicsFrame& pullDown = *gPullDowns[static_cast<size_t>(model.menu - 1)];
    for (int y = box.top; y <= box.bottom; ++y)
        std::copy_n(pixelsAt(pullDown, box.left, y), box.right - box.left + 1,
                    pixelsAt(*expected, box.left, y));
    const int barTop = box.top + 1 + 8 * (model.item - 1);
    invert(*expected, box.left + 1, barTop, box.right - 1, barTop + 8);
    invert(*expected, 8 * menu.column - 9, 0, 8 * menu.column + 24, 7);
    requireThat(demo.screen->frame.pixels == expected->pixels,
                "the frame shows the pull-down, title and item the model says");
    const auto& saved = demo.model.images.savedBackground;
    for (size_t m = 0; m < saved.size(); ++m)
        requireThat((saved[m] != nullptr) == (m == static_cast<size_t>(model.menu - 1)),
                    "the open menu's background alone is held");
}

// Moves the model by one key. Returns kKeepReading or the status the key ends with.
int modelKey(Model& model, int read)
{
    const int count = kMenus[model.menu - 1].count;
    switch (static_cast<signed char>(static_cast<unsigned char>(read))) {
    case 13:
        if (model.menu != 4 || model.item == 2)
            return kStatusFinished;
        model.menu = model.item = 1;
        ++model.demonstration;
        drawBackground(model);
        return kKeepReading;
    case 27: return kStatusFinished;
    case 72: model.item = model.item == 1 ? count : model.item - 1; return kKeepReading;
    case 80: model.item = model.item == count ? 1 : model.item + 1; return kKeepReading;
    case 77:
        model.menu = model.menu % 5 + 1;
        model.item = 1;
        return kKeepReading;
    case 75:
        model.menu = model.menu == 1 ? 5 : model.menu - 1;
        model.item = 1;
        return kKeepReading;
    case 110: return kStatusKeysEnded;
    default: return kKeepReading;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    drawPullDowns();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Resources resources;
    const int64_t firstSecond = size > 0 ? data[0] * 4099 : 0;
    resources.now = firstSecond;
    resources.buffersLeft = size > 1 && data[1] < 64 ? data[1] : -1;

    std::string written, errorText;
    OutStream out, errors;
    attachMemory(out, written, false);
    attachMemory(errors, errorText, false);
    auto screen = std::make_unique<GraphicsScreen>();
    screen->window.wanted = false;
    screen->text.out = &out;
    screen->errors = &errors;
    KeySource keys;
    auto demo = std::make_unique<MenuDemo>();
    demo->screen = screen.get();
    demo->keys = &keys;
    demo->services.clock = fuzzClock;
    demo->services.allocate = limitedAllocator;
    demo->services.context = &resources;

    requireThat(startGraphics(*screen) && selectGraphicsMode(*screen),
                "the in-memory screen opens");
    if (prepareImages(*demo) != kDone || startDemonstration(*demo) != kDone) {
        requireThat(resources.memoryRanOut, "the start fails only without memory");
        return 0;
    }
    auto model = std::make_unique<Model>();
    model->demonstration = firstSecond;
    drawBackground(*model);
    requireFrameAsModelled(*demo, *model);
    for (size_t i = 2; i < size && i < 2 + kMostKeys; ++i) {
        int status = actOnKey(*demo, data[i]);
        if (resources.memoryRanOut) {
            requireThat(status == kStatusNoMemory, "running out of image memory ends the program");
            return 0;
        }
        bool farewell = written.find("THAT'S ALL FOLKS....") != std::string::npos;
        const bool exitItem = data[i] == 13 && model->menu == 4 && model->item == 2;
        int expected = modelKey(*model, data[i]);
        requireThat(status == expected, "the key ends the program as the model says, or not");
        if (status != kKeepReading) {
            requireThat(farewell == (status == kStatusFinished && !exitItem),
                        "the farewell comes when due");
            return 0;
        }
        requireFrameAsModelled(*demo, *model);
    }
    return 0;
}
