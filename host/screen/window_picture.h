// The frame's picture in the window: streamed into a texture that SDL's renderer
// scales onto the window, or, where no renderer is wanted or can be had, scaled here
// onto the window's own surface; and the switch between the window and the full screen.
#pragma once

#include "host/screen/graphics_frame.h"
#include "host/screen/screen_window.h"

// Makes the means of drawing for the window just created: the renderer and its
// texture when useRenderer and one can be had, else the window surface. Returns
// false when the window can be drawn in neither way.
bool openPicture(ScreenWindow& window, bool useRenderer);
// Gives back the renderer and its texture.
void closePicture(ScreenWindow& window);
// Makes the means of drawing afresh after the renderer lost its textures.
void restorePicture(ScreenWindow& window);
// Shows the frame in the window, at the picture's place for the window's size.
void presentFrame(ScreenWindow& window, const GraphicsFrame& frame);
// Window to full screen and back. Without a window manager that offers a full screen,
// the window itself is laid over the whole display, and later given back its place.
void switchFullScreen(ScreenWindow& window);
