/* Presses keys through the XTEST extension, the way xdotool does, but at a steady
 * rate: PRESSES a second for SECONDS, cycling through the named keys, each a press
 * and a release. Prints how many it sent and over how long.
 * Usage: key-flood PRESSES_PER_SECOND SECONDS KEYSYM... */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

/* From libXtst; declared here so that only its runtime library is needed. */
extern int XTestFakeKeyEvent(Display* display, unsigned int keycode, Bool is_press, unsigned long delay);

static double seconds_now(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: key-flood PRESSES_PER_SECOND SECONDS KEYSYM...\n");
        return 2;
    }
    const double rate = atof(argv[1]);
    const double duration = atof(argv[2]);
    Display* display = XOpenDisplay(NULL);
    if (display == NULL || rate <= 0) {
        fprintf(stderr, "key-flood: no display or no rate\n");
        return 1;
    }
    const int nkeys = argc - 3;
    KeyCode codes[64];
    for (int i = 0; i < nkeys && i < 64; ++i) {
        codes[i] = XKeysymToKeycode(display, XStringToKeysym(argv[3 + i]));
        if (codes[i] == 0) {
            fprintf(stderr, "key-flood: no key %s\n", argv[3 + i]);
            return 1;
        }
    }
    /* Batches of 10 ms: sleep to the batch's start, send its presses, flush. */
    const double start = seconds_now();
    const double batch = 0.01;
    long sent = 0;
    for (long n = 0;; ++n) {
        const double due = start + (double)n * batch;
        if (due >= start + duration) break;
        const double wait = due - seconds_now();
        if (wait > 0) {
            struct timespec pause = {(time_t)wait, (long)((wait - (double)(time_t)wait) * 1e9)};
            nanosleep(&pause, NULL);
        }
        const long target = (long)((double)(n + 1) * batch * rate);
        for (; sent < target; ++sent) {
            const KeyCode code = codes[sent % (nkeys < 64 ? nkeys : 64)];
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
        }
        XFlush(display);
    }
    XSync(display, False);
    const double elapsed = seconds_now() - start;
    printf("%ld key presses in %.1f s (%.0f a second)\n", sent, elapsed, (double)sent / elapsed);
    XCloseDisplay(display);
    return 0;
}
