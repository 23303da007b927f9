// Starts a program and prints the milliseconds from its start until a window
// whose title contains TEXT is mapped on the X display (the picture named in
// the title is then loaded), or, with no TEXT, until the program exits. The
// program is then closed. Watching the display's events rather than polling
// it, the time is that of the event itself.
//
//     window_timer TEXT PROGRAM [ARGUMENT...]
//     window_timer "" PROGRAM [ARGUMENT...]
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The window's title, as the desktop would show it.
std::string titleOf(Display *display, Window window)
{
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *value = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &value) == Success
        && value) {
        title.assign(reinterpret_cast<char *>(value), count);
        XFree(value);
    }
    return title;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_timer TEXT PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const std::string text = argv[1];
    Display *display = text.empty() ? nullptr : XOpenDisplay(nullptr);
    if (!text.empty() && !display) {
        std::fprintf(stderr, "window_timer: no X display\n");
        return 2;
    }
    if (display) {
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        std::perror("window_timer");
        _exit(127);
    }
    if (!display) {
        int status = 0;
        waitpid(child, &status, 0);
        std::printf("%.1f\n", millisecondsSince(start));
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    // Each new window is watched for its title and its mapping; the time is
    // taken when a mapped window has the title.
    bool found = false;
    Window mapped[64];
    int mappedCount = 0;
    auto isMapped = [&](Window w) {
        for (int i = 0; i < mappedCount; ++i)
            if (mapped[i] == w)
                return true;
        return false;
    };
    while (!found) {
        XEvent event;
        XNextEvent(display, &event);
        Window window = None;
        if (event.type == CreateNotify) {
            XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask | StructureNotifyMask);
            window = event.xcreatewindow.window;
        } else if (event.type == MapNotify) {
            window = event.xmap.window;
            if (mappedCount < 64)
                mapped[mappedCount++] = window;
        } else if (event.type == PropertyNotify) {
            window = event.xproperty.window;
        }
        if (window != None && isMapped(window) && titleOf(display, window).find(text) != std::string::npos) {
            std::printf("%.1f\n", millisecondsSince(start));
            found = true;
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
