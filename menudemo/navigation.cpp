// The keyboard loop and the drawing of pull-downs through the graphics screen's
// operations; every way out goes through endProgram.
#include "menudemo/navigation.h"

#include "host/dos/clock.h"
#include "host/dos/streams.h"
#include "host/screen/screen_process.h"
#include "menudemo/figure.h"

#include <new>

namespace {

constexpr int kKeyEnter = 13;
constexpr int kKeyEscape = 27;
constexpr int kKeyUp = 72;
constexpr int kKeyDown = 80;
constexpr int kKeyLeft = 75;
constexpr int kKeyRight = 77;
constexpr int kKeyEnd = 110;  // "n"
constexpr int16_t kExitMenu = 4;
constexpr int16_t kRedoItem = 1;
constexpr int16_t kExitItem = 2;

GraphicsFrame& frameOf(MenuDemo& demo) { return demo.screen->frame; }

void textAt(MenuDemo& demo, int column, int row, std::string_view text)
{
    placeTextCursor(*demo.screen, column, row);
    writeText(*demo.screen, text);
}

// Captures the rectangle into a new buffer. On a failed allocation the program
// says so and nothing is captured; the caller ends the program.
int captureInto(MenuDemo& demo, ImageBuffer& target, int left, int top, int right, int bottom)
{
    size_t bytes = bytesForCapture(left, top, right, bottom);
    ImageBuffer buffer(demo.services.allocate(demo.services.context, bytes));
    if (!buffer) {
        if (demo.screen->errors) {
            streamWrite(*demo.screen->errors, "menudemo: not enough memory for an image\n");
            streamFlush(*demo.screen->errors);
        }
        return kStatusNoMemory;
    }
    captureImage(frameOf(demo), left, top, right, bottom, buffer.get());
    target = std::move(buffer);
    return kDone;
}

// Clears the screen as a mode selection does; once the window is open it cannot fail.
void clearScreen(MenuDemo& demo) { selectGraphicsMode(*demo.screen); }

int endProgram(MenuDemo& demo, int status)
{
    leaveGraphics(*demo.screen);
    return status;
}

void farewell(MenuDemo& demo)
{
    leaveGraphics(*demo.screen);
    clearTextScreen(*demo.screen);
    textAt(demo, 30, 11, "THAT'S ALL FOLKS....");
}

// Inverts the current menu's title, opens its pull-down and highlights item 1.
int openAtFirstItem(MenuDemo& demo)
{
    toggleTitleHighlight(demo);
    if (openPullDown(demo) != kDone)
        return kStatusNoMemory;
    drawPullDown(demo);
    demo.model.currentItem = 1;
    toggleItemHighlight(demo);
    return kDone;
}

// Closes the open pull-down, steps to the neighbouring menu and opens it at item 1.
int changeMenu(MenuDemo& demo, int step)
{
    MenuModel& model = demo.model;
    closePullDown(demo);
    toggleTitleHighlight(demo);
    model.currentMenu = static_cast<int16_t>(model.currentMenu + step);
    if (model.currentMenu > kMenuCount)
        model.currentMenu = 1;
    if (model.currentMenu < 1)
        model.currentMenu = kMenuCount;
    return openAtFirstItem(demo);
}

void moveItem(MenuDemo& demo, int step)
{
    MenuModel& model = demo.model;
    int16_t count = currentMenuRecord(model).itemCount;
    toggleItemHighlight(demo);
    model.currentItem = static_cast<int16_t>(model.currentItem + step);
    if (model.currentItem < 1)
        model.currentItem = count;
    if (model.currentItem > count)
        model.currentItem = 1;
    toggleItemHighlight(demo);
}

}  // namespace

uint8_t* allocateImageBytes(void* /*context*/, size_t bytes)
{
    return new (std::nothrow) uint8_t[bytes];
}

int64_t systemClock(void* /*context*/) { return hostTime(); }

void showInitializing(MenuDemo& demo)
{
    textAt(demo, 1, 22, "INITIALIZING...");
    // On view until the first pull-down's mode selection clears the screen.
    showFrame(*demo.screen);
}

int prepareImages(MenuDemo& demo)
{
    MenuModel& model = demo.model;
    GraphicsFrame& frame = frameOf(demo);
    showInitializing(demo);
    model.menus = fillMenus();
    for (model.currentMenu = 1; model.currentMenu <= kMenuCount; ++model.currentMenu) {
        clearScreen(demo);
        computeBox(model);
        const MenuBox& box = model.box;
        const PullDownMenu& menu = currentMenuRecord(model);
        setDrawColour(frame, kColourWhite);
        drawRectangleOutline(frame, box.left, box.top, box.right, box.bottom);
        for (int k = 1; k <= menu.itemCount; ++k)
            textAt(demo, menu.itemColumn, menu.firstItemRow + k - 1,
                   menu.items[static_cast<size_t>(k - 1)]);
        showFrame(*demo.screen);
        ImageBuffer& image = model.images.menuImage[static_cast<size_t>(model.currentMenu - 1)];
        if (captureInto(demo, image, box.left, box.top, box.right, box.bottom) != kDone)
            return kStatusNoMemory;
    }
    model.currentMenu = 1;
    clearScreen(demo);
    setFillColour(frame, kColourWhite);
    setDrawColour(frame, kColourWhite);
    drawRectangleOutline(frame, 100, 100, 150, 120);
    fillBoundedArea(frame, 102, 102, kColourWhite);
    return captureInto(demo, model.images.titleBlock, 100, 100, 133, 107);
}

int openPullDown(MenuDemo& demo)
{
    MenuModel& model = demo.model;
    GraphicsFrame& frame = frameOf(demo);
    computeBox(model);
    const MenuBox& box = model.box;
    ImageBuffer& saved = model.images.savedBackground[static_cast<size_t>(model.currentMenu - 1)];
    if (captureInto(demo, saved, box.left, box.top, box.right, box.bottom) != kDone)
        return kStatusNoMemory;
    setDrawColour(frame, kColourBlack);
    for (int y = box.top; y <= box.barBottom; ++y)
        drawLine(frame, box.left, y, box.barRight, y);
    model.images.barImage.reset();
    setDrawColour(frame, kColourWhite);
    setFillColour(frame, kColourWhite);
    drawRectangleOutline(frame, box.left, box.top, box.right, box.bottom);
    drawRectangleOutline(frame, box.left, box.top, box.barRight, box.barBottom);
    fillBoundedArea(frame, box.left + 2, box.top + 2, kColourWhite);
    return captureInto(demo, model.images.barImage, box.left, box.top, box.barRight, box.barBottom);
}

void drawPullDown(MenuDemo& demo)
{
    MenuModel& model = demo.model;
    computeBox(model);
    const ImageBuffer& image = model.images.menuImage[static_cast<size_t>(model.currentMenu - 1)];
    if (image)
        placeImage(frameOf(demo), model.box.left, model.box.top, image.get(), PlaceMode::Replace);
}

void closePullDown(MenuDemo& demo)
{
    MenuModel& model = demo.model;
    computeBox(model);
    ImageBuffer& saved = model.images.savedBackground[static_cast<size_t>(model.currentMenu - 1)];
    if (saved)
        placeImage(frameOf(demo), model.box.left, model.box.top, saved.get(), PlaceMode::Replace);
    saved.reset();
}

void toggleItemHighlight(MenuDemo& demo)
{
    MenuModel& model = demo.model;
    if (!model.images.barImage)
        return;
    PixelPlace place = itemHighlightPlace(currentMenuRecord(model), model.currentItem);
    placeImage(frameOf(demo), place.x, place.y, model.images.barImage.get(),
               PlaceMode::ExclusiveOr);
}

void toggleTitleHighlight(MenuDemo& demo)
{
    MenuModel& model = demo.model;
    if (!model.images.titleBlock)
        return;
    PixelPlace place = titleHighlightPlace(currentMenuRecord(model));
    placeImage(frameOf(demo), place.x, place.y, model.images.titleBlock.get(),
               PlaceMode::ExclusiveOr);
}

int startDemonstration(MenuDemo& demo)
{
    MenuModel& model = demo.model;
    int64_t now = demo.services.clock(demo.services.context);
    seed(demo.random, static_cast<uint16_t>(now & 0xFFFF));
    clearScreen(demo);
    for (int m = 1; m <= kMenuCount; ++m)
        textAt(demo, 5 * m, 1, model.menus[static_cast<size_t>(m - 1)].title);
    drawFigure(frameOf(demo), demo.random);
    model.currentMenu = 1;
    return openAtFirstItem(demo);
}

int actOnKey(MenuDemo& demo, int read)
{
    MenuModel& model = demo.model;
    // The code is compared as a signed character: bytes above 127 match nothing.
    int code = static_cast<signed char>(static_cast<unsigned char>(read));
    int result = kDone;
    switch (code) {
    case kKeyEnter:
        if (model.currentMenu == kExitMenu && model.currentItem == kRedoItem) {
            // The open pull-down's background is dropped: the restart clears the screen.
            model.images.savedBackground[static_cast<size_t>(kExitMenu - 1)].reset();
            result = startDemonstration(demo);
            break;
        }
        if (model.currentMenu == kExitMenu && model.currentItem == kExitItem)
            return endProgram(demo, kStatusFinished);
        farewell(demo);
        return kStatusFinished;
    case kKeyEscape: farewell(demo); return kStatusFinished;
    case kKeyUp: moveItem(demo, -1); break;
    case kKeyDown: moveItem(demo, 1); break;
    case kKeyRight: result = changeMenu(demo, 1); break;
    case kKeyLeft: result = changeMenu(demo, -1); break;
    default: break;
    }
    if (result != kDone)
        return endProgram(demo, result);
    if (code == kKeyEnd)
        return endProgram(demo, kStatusKeysEnded);
    return kKeepReading;
}

int runKeyLoop(MenuDemo& demo)
{
    for (;;) {
        int read = readKeyCode(*demo.keys, *demo.screen);
        if (read == kEndOfInput)
            return endProgram(demo, kStatusKeysEnded);
        int status = actOnKey(demo, read);
        if (status != kKeepReading)
            return status;
    }
}

int runMenuDemo(MenuDemo& demo)
{
    if (!startGraphics(*demo.screen) || !selectGraphicsMode(*demo.screen))
        return kStatusNoWindow;
    if (prepareImages(demo) != kDone || startDemonstration(demo) != kDone)
        return endProgram(demo, kStatusNoMemory);
    int status = runKeyLoop(demo);
    // An ending that would say all went well must not hide a lost screenshot.
    if (demo.screen->screenshotFailed && (status == kStatusKeysEnded || status == kStatusFinished))
        return kStatusNoScreenshot;
    return status;
}

int menudemoMain()
{
    ScreenProcess process;
    attachScreenProcess(process);
    MenuDemo demo;
    demo.screen = process.screen.get();
    demo.keys = &process.keys;
    int status = runMenuDemo(demo);
    flushScreenProcess(process);
    return status;
}
