#include "host/screen/window_picture.h"

#include "host/screen/frame_png.h"

#include <SDL.h>
#include <SDL_syswm.h>

namespace {

constexpr uint32_t kOpaque = 0xFF000000u;

void destroyTexture(ScreenWindow& w)
{
    if (w.texture) {
        SDL_DestroyTexture(w.texture);
        w.texture = nullptr;
    }
}

// The texture the frame is streamed into, scaled without smoothing.
bool makeTexture(ScreenWindow& w)
{
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  kFrameWidth, kFrameHeight);
    if (!w.texture)
        return false;
    SDL_SetTextureScaleMode(w.texture, SDL_ScaleModeNearest);
    return true;
}

// The frame's colours in the pixel values of a surface's format.
void mapPalette(const SDL_PixelFormat* format, uint32_t colours[16])
{
    for (int n = 0; n < 16; ++n) {
        uint32_t rgb = paletteColour(static_cast<uint8_t>(n));
        colours[n] = SDL_MapRGB(format, static_cast<uint8_t>(rgb >> 16),
                                static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb));
    }
}

void scaleOnto(SDL_Surface* surface, const GraphicsFrame& frame, PixelAspect aspect)
{
    uint32_t colours[16];
    mapPalette(surface->format, colours);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;
    scaleFrame(frame, fitPicture(surface->w, surface->h, aspect), colours,
               static_cast<uint32_t*>(surface->pixels), surface->pitch, surface->w, surface->h);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
}

bool presentOnSurface(ScreenWindow& w, const GraphicsFrame& frame)
{
    SDL_Surface* target = SDL_GetWindowSurface(w.window);
    if (!target)
        return false;
    if (target->format->BytesPerPixel == 4) {
        scaleOnto(target, frame, w.aspect);
    } else {
        // A surface of another depth takes the scaled picture through a conversion.
        SDL_Surface* scaled =
            SDL_CreateRGBSurfaceWithFormat(0, target->w, target->h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!scaled)
            return false;
        scaleOnto(scaled, frame, w.aspect);
        SDL_BlitSurface(scaled, nullptr, target, nullptr);
        SDL_FreeSurface(scaled);
    }
    return SDL_UpdateWindowSurface(w.window) == 0;
}

bool streamFrame(SDL_Texture* texture, const GraphicsFrame& frame)
{
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return false;
    for (int y = 0; y < kFrameHeight; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                                static_cast<ptrdiff_t>(y) * pitch);
        const uint8_t* colours = &frame.pixels[static_cast<size_t>(y) * kFrameWidth];
        for (int x = 0; x < kFrameWidth; ++x)
            row[x] = kOpaque | paletteColour(colours[x]);
    }
    SDL_UnlockTexture(texture);
    return true;
}

bool presentThroughRenderer(ScreenWindow& w, const GraphicsFrame& frame)
{
    int width = 0, height = 0;
    if (!streamFrame(w.texture, frame) ||
        SDL_GetRendererOutputSize(w.renderer, &width, &height) != 0)
        return false;
    PictureRect rect = fitPicture(width, height, w.aspect);
    SDL_Rect place{rect.left, rect.top, rect.width, rect.height};
    SDL_SetRenderDrawColor(w.renderer, 0, 0, 0, 255);
    SDL_RenderClear(w.renderer);
    SDL_RenderCopy(w.renderer, w.texture, nullptr, &place);
    SDL_RenderPresent(w.renderer);
    return true;
}

// True unless the window is on an X display whose window manager does not say that
// it offers a full screen (_NET_SUPPORTED on the root window lists the state).
bool windowManagerGivesFullScreen(SDL_Window* window)
{
#ifdef SCREEN_WITH_X11
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return true;
    Display* display = info.info.x11.display;
    Atom supported = XInternAtom(display, "_NET_SUPPORTED", True);
    Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", True);
    if (supported == None || fullScreen == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    bool listed = false;
    if (XGetWindowProperty(display, DefaultRootWindow(display), supported, 0, 1024, False, XA_ATOM,
                           &type, &format, &count, &remaining, &data) == Success &&
        data && type == XA_ATOM && format == 32) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count && !listed; ++i)
            listed = atoms[i] == fullScreen;
    }
    if (data)
        XFree(data);
    return listed;
#else
    (void)window;
    return true;
#endif
}

void coverDisplay(ScreenWindow& w)
{
    SDL_Rect bounds;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w.window), &bounds) != 0)
        return;
    SDL_GetWindowPosition(w.window, &w.windowed.x, &w.windowed.y);
    SDL_GetWindowSize(w.window, &w.windowed.width, &w.windowed.height);
    SDL_SetWindowPosition(w.window, bounds.x, bounds.y);
    SDL_SetWindowSize(w.window, bounds.w, bounds.h);
    w.fullScreen = true;
    w.fullScreenByHand = true;
}

void uncoverDisplay(ScreenWindow& w)
{
    SDL_SetWindowSize(w.window, w.windowed.width, w.windowed.height);
    SDL_SetWindowPosition(w.window, w.windowed.x, w.windowed.y);
    w.fullScreen = false;
    w.fullScreenByHand = false;
}

}  // namespace

bool openPicture(ScreenWindow& w, bool useRenderer)
{
    // Scaling is crisp: every window pixel shows one frame pixel.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    if (useRenderer)
        w.renderer = SDL_CreateRenderer(w.window, -1, 0);
    if (w.renderer && !makeTexture(w)) {
        SDL_DestroyRenderer(w.renderer);
        w.renderer = nullptr;
    }
    return w.renderer || SDL_GetWindowSurface(w.window) != nullptr;
}

void closePicture(ScreenWindow& w)
{
    destroyTexture(w);
    if (w.renderer) {
        SDL_DestroyRenderer(w.renderer);
        w.renderer = nullptr;
    }
}

void restorePicture(ScreenWindow& w)
{
    if (!w.renderer)
        return;
    destroyTexture(w);
    if (!makeTexture(w)) {
        SDL_DestroyRenderer(w.renderer);  // the window surface takes over
        w.renderer = nullptr;
    }
}

void presentFrame(ScreenWindow& w, const GraphicsFrame& frame)
{
    if (!w.window)
        return;
    bool shown = w.renderer ? presentThroughRenderer(w, frame) : presentOnSurface(w, frame);
    if (shown)
        ++w.framesShown;
}

void switchFullScreen(ScreenWindow& w)
{
    if (!w.window)
        return;
    if (w.fullScreenByHand) {
        uncoverDisplay(w);
    } else if (w.fullScreen) {
        if (SDL_SetWindowFullscreen(w.window, 0) == 0)
            w.fullScreen = false;
    } else if (windowManagerGivesFullScreen(w.window)) {
        if (SDL_SetWindowFullscreen(w.window, SDL_WINDOW_FULLSCREEN_DESKTOP) == 0)
            w.fullScreen = true;
    } else {
        coverDisplay(w);
    }
}
