#include "loader/app/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

int MaskShift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

} // namespace

wxImage ReadScreen(const wxRect& area) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return wxImage();
    }
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                               unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    wxImage picture;
    if (pixels) {
        picture.Create(area.width, area.height);
        int red = MaskShift(pixels->red_mask), green = MaskShift(pixels->green_mask),
            blue = MaskShift(pixels->blue_mask);
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                unsigned long pixel = XGetPixel(pixels, x, y);
                picture.SetRGB(x, y, uint8_t((pixel & pixels->red_mask) >> red),
                               uint8_t((pixel & pixels->green_mask) >> green),
                               uint8_t((pixel & pixels->blue_mask) >> blue));
            }
        }
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return picture;
}
