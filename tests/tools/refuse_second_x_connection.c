/* Preloaded into the emulator by a real-window test: the first XOpenDisplay succeeds and every
   later one fails, as when the X server stops answering between the program's display check
   and SFML's own connection. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dlfcn.h>

Display* XOpenDisplay(const char* name) {
    static int calls;
    static Display* (*real_open)(const char*);
    if (!real_open) real_open = (Display * (*)(const char*)) dlsym(RTLD_NEXT, "XOpenDisplay");
    if (++calls > 1 || !real_open) return 0;
    return real_open(name);
}
