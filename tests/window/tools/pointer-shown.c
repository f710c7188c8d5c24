/* Prints whether the X pointer shows: "shown" when the cursor under it has a pixel that is
 * not fully transparent, "hidden" when every pixel is. Usage: pointer-shown */
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <stdio.h>

int main(void) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL) {
        fprintf(stderr, "pointer-shown: no display\n");
        return 1;
    }
    XFixesCursorImage* cursor = XFixesGetCursorImage(display);
    if (cursor == NULL) {
        fprintf(stderr, "pointer-shown: no cursor image\n");
        return 1;
    }
    int shown = 0;
    for (int i = 0; i < cursor->width * cursor->height; ++i) {
        if ((cursor->pixels[i] >> 24) & 0xFF) shown = 1;
    }
    puts(shown ? "shown" : "hidden");
    XFree(cursor);
    XCloseDisplay(display);
    return 0;
}
