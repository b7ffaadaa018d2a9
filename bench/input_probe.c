/* Measures from outside a window how long it takes to answer input: sends real X input events
 * through the XTEST extension and watches a region of the screen until it changes.
 *
 *   input_probe loop RX RY RW RH X1 Y1 X2 Y2 INTERVAL_MS PARKX PARKY
 *       Clicks at (X1,Y1) and (X2,Y2) in turn (two tabs, say), moving the pointer on to
 *       (PARKX,PARKY) right after each click, every INTERVAL_MS after the last
 *       answer, and prints one line per click: the milliseconds until the region changed. A click
 *       that has no effect for 2 s is sent again (an X server under load now and then loses one),
 *       the time still counted from the first. On SIGTERM it prints "pending N" for a click not
 *       answered yet (N ms so far) and ends.
 *   input_probe key KEYSYM RX RY RW RH TIMEOUT_MS
 *       Presses and releases the key (a keysym name such as Escape), prints the milliseconds
 *       until the region changed, or "timeout".
 *   input_probe click X Y
 *       One click, no measurement.
 *   input_probe wait RX RY RW RH TIMEOUT_MS
 *       Prints the milliseconds until the region changes, or "timeout".
 *   input_probe sum RX RY RW RH
 *       Prints a checksum of the region.
 *
 * Coordinates are on the root window. Build: cc -O2 input_probe.c -lX11 -l:libXtst.so.6
 * (Debian ships the XTEST library without its header; the two calls are declared here). */
#define _POSIX_C_SOURCE 200809L
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

extern int XTestFakeButtonEvent(Display*, unsigned int, Bool, unsigned long);
extern int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
extern int XTestFakeKeyEvent(Display*, unsigned int, Bool, unsigned long);

static volatile sig_atomic_t g_stop = 0;

static void OnTerm(int sig) {
    (void)sig;
    g_stop = 1;
}

static double NowMs(void) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

static void SleepMs(double ms) {
    struct timespec ts = {(time_t)(ms / 1000), (long)((ms - (time_t)(ms / 1000) * 1000) * 1e6)};
    nanosleep(&ts, NULL);
}

struct Region {
    int x, y, w, h;
};

/* A checksum of the region's pixels (FNV-1a over the image rows). */
static uint64_t Sum(Display* display, const struct Region* r) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), r->x, r->y, (unsigned)r->w,
                              (unsigned)r->h, AllPlanes, ZPixmap);
    uint64_t sum = 1469598103934665603ULL;
    if (image == NULL) {
        return 0;
    }
    for (int row = 0; row < image->height; ++row) {
        const unsigned char* p = (const unsigned char*)image->data + row * image->bytes_per_line;
        for (int i = 0; i < image->width * image->bits_per_pixel / 8; ++i) {
            sum = (sum ^ p[i]) * 1099511628211ULL;
        }
    }
    XDestroyImage(image);
    return sum;
}

static void Click(Display* display, int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
}

/* A click, and the pointer moved on to (parkX, parkY) at once: the window takes the four events
 * together, so that the look of a tab under the pointer never answers for the click. */
static void ClickAndPark(Display* display, int x, int y, int parkX, int parkY) {
    XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XTestFakeMotionEvent(display, -1, parkX, parkY, CurrentTime);
    XFlush(display);
}

/* Milliseconds from `start` until the region's checksum differs from `before`; negative when
 * `timeout` ran out or a stop came first (then -(ms so far)). */
static double WaitChange(Display* display, const struct Region* r, uint64_t before, double start,
                         double timeout) {
    for (;;) {
        const double now = NowMs();
        if (Sum(display, r) != before) {
            return NowMs() - start;
        }
        if (g_stop || now - start > timeout) {
            return -(now - start);
        }
        SleepMs(1);
    }
}

static struct Region RegionOf(char** argv) {
    struct Region r = {atoi(argv[0]), atoi(argv[1]), atoi(argv[2]), atoi(argv[3])};
    return r;
}

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(NULL);
    if (display == NULL || argc < 2) {
        fprintf(stderr, "usage: see the head of input_probe.c (and DISPLAY must be set)\n");
        return 2;
    }
    setvbuf(stdout, NULL, _IOLBF, 0);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_handler = OnTerm;
    sigaction(SIGTERM, &action, NULL);
    const char* command = argv[1];
    if (strcmp(command, "loop") == 0 && argc == 13) {
        const struct Region r = RegionOf(argv + 2);
        const int points[2][2] = {{atoi(argv[6]), atoi(argv[7])}, {atoi(argv[8]), atoi(argv[9])}};
        const double interval = atof(argv[10]);
        const int park[2] = {atoi(argv[11]), atoi(argv[12])};
        for (int i = 1; !g_stop; ++i) {
            const uint64_t before = Sum(display, &r);
            const double start = NowMs();
            double delay = -1;
            while (delay < 0 && !g_stop) {
                ClickAndPark(display, points[i % 2][0], points[i % 2][1], park[0], park[1]);
                const double waited = WaitChange(display, &r, before, NowMs(), 2000);
                delay = waited < 0 ? -1 : NowMs() - start;
            }
            if (delay < 0) {
                delay = -(NowMs() - start);
            }
            if (delay < 0) {
                printf("pending %.1f\n", -delay);
                break;
            }
            printf("%.1f\n", delay);
            for (double slept = 0; slept < interval && !g_stop; slept += 5) {
                SleepMs(5);
            }
        }
        return 0;
    }
    if (strcmp(command, "key") == 0 && argc == 8) {
        const KeySym sym = XStringToKeysym(argv[2]);
        const KeyCode code = XKeysymToKeycode(display, sym);
        if (sym == NoSymbol || code == 0) {
            fprintf(stderr, "unknown key %s\n", argv[2]);
            return 2;
        }
        const struct Region r = RegionOf(argv + 3);
        const uint64_t before = Sum(display, &r);
        const double start = NowMs();
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XFlush(display);
        const double delay = WaitChange(display, &r, before, start, atof(argv[7]));
        if (delay < 0) {
            printf("timeout\n");
        } else {
            printf("%.1f\n", delay);
        }
        return 0;
    }
    if (strcmp(command, "click") == 0 && argc == 4) {
        Click(display, atoi(argv[2]), atoi(argv[3]));
        return 0;
    }
    if (strcmp(command, "wait") == 0 && argc == 7) {
        const struct Region r = RegionOf(argv + 2);
        const double delay = WaitChange(display, &r, Sum(display, &r), NowMs(), atof(argv[6]));
        if (delay < 0) {
            printf("timeout\n");
        } else {
            printf("%.1f\n", delay);
        }
        return 0;
    }
    if (strcmp(command, "sum") == 0 && argc == 6) {
        const struct Region r = RegionOf(argv + 2);
        printf("%llu\n", (unsigned long long)Sum(display, &r));
        return 0;
    }
    fprintf(stderr, "usage: see the head of input_probe.c\n");
    return 2;
}
