/*
 * Runs a private Xvfb for tests, changes its keyboard, reads its screen as pixels and sends it
 * input. StartPrivateXServer comes first: it keeps the server's pid and display name in gServer
 * and gDisplay and sets DISPLAY, which import, xdotool and XOpenDisplay(nullptr) then follow.
 * CKeyboardLayout compares these before it touches a layout. A screenshot goes from import into a
 * PNG file and through ReadPng into a TScreenShot. The window helpers work on this process's own
 * SDL windows and event queue instead.
 */
#include "platform/skarv/tests/XDisplayKit.h"

#include <SDL_syswm.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace NSXDisplayTest {

namespace {

// 0 while no server runs. StopServer, StartPrivateXServer and CKeyboardLayout share it.
pid_t gServer = 0;
std::string gDisplay;

// Runs at exit and after a failed start. The guard matters because kill with pid 0 would signal
// the whole process group. waitpid reaps the child, and the reset to 0 turns a second call into a
// no-op.
void StopServer()
{
    if (gServer > 0) {
        kill(gServer, SIGTERM);
        waitpid(gServer, nullptr, 0);
        gServer = 0;
    }
}

// What setxkbmap says the display's layout and variant are, as its own arguments; empty when it
// could not be asked.
std::string LayoutArguments()
{
    FILE* query = popen(("setxkbmap -display '" + gDisplay + "' -query 2>/dev/null").c_str(), "r");
    if (!query)
        return {};
    std::string arguments;
    char line[256];
    while (std::fgets(line, sizeof line, query)) {
        // A line "layout:   us,ru" becomes " -layout 'us,ru'"; the blank in the format matches any
        // run of spaces. The width 199 leaves room for the terminator.
        char value[200] = {};
        if (std::sscanf(line, "layout: %199s", value) == 1)
            arguments += std::string(" -layout '") + value + "'";
        else if (std::sscanf(line, "variant: %199s", value) == 1)
            arguments += std::string(" -variant '") + value + "'";
    }
    pclose(query);
    return arguments;
}

} // namespace

bool HaveProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

bool ReadPng(const std::string& path, std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    // Bytes in the order B, G, R, A read as 0xAARRGGBB in a little-endian uint32_t.
    image.format = PNG_FORMAT_BGRA;
    pixels.resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return false;
    width = image.width;
    height = image.height;
    return true;
}

int PixelsUnlikeAlertSign(const TScreenShot& shot, int64_t left, int64_t top, gdi::EAlertSign sign, uint32_t face)
{
    constexpr int32_t side = gdi::kAlertSignSize;
    // Filled with the face first, so that pixels the sign leaves uncovered are compared with the
    // face colour.
    std::vector<uint32_t> drawn(size_t(side) * side, face);
    gdi::DrawAlertSign(PixelSurface{drawn.data(), side, side, side * 4}, 0, 0, sign);
    int unlike = 0;
    // The masks drop alpha, since At makes its pixels opaque whatever the drawn ones hold. A point
    // outside the shot reads as 0 and so compares as black.
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            unlike += (shot.At(left + x, top + y) & 0xFFFFFF) != (drawn[size_t(y) * side + x] & 0xFFFFFF) ? 1 : 0;
    return unlike;
}

uint32_t TScreenShot::At(int64_t x, int64_t y) const
{
    // Negative values must be caught before the conversion to size_t below. A black pixel inside
    // gives 0xFF000000, so 0 only means outside.
    if (x < 0 || y < 0 || x >= int64_t(width) || y >= int64_t(height))
        return 0;
    return pixels[size_t(y) * width + size_t(x)] | 0xFF000000u;
}

TScreenShot ReadScreenShot(const std::string& path)
{
    TScreenShot shot;
    // ReadPng may already have sized the pixels when it fails, so the shot is reset as a whole.
    if (!ReadPng(path, shot.pixels, shot.width, shot.height))
        shot = {};
    return shot;
}

TScreenShot TakeScreenShot(const std::string& path, const std::string& crop)
{
    // Taken into a file of this process's own and read from there, then put at `path` whole: two
    // runs that keep their shots at one path never read each other's.
    const std::string own = path + "." + std::to_string(getpid()) + ".png";
    // +repage drops the offset that -crop would otherwise leave in the picture.
    const std::string part = crop.empty() ? std::string() : " -crop " + crop + " +repage";
    if (std::system(("import -window root" + part + " '" + own + "' > /dev/null 2>&1").c_str()) != 0) {
        std::remove(own.c_str());
        return {};
    }
    // Read before the rename, so a failed rename costs only the file at path and not the returned
    // shot.
    TScreenShot shot = ReadScreenShot(own);
    if (std::rename(own.c_str(), path.c_str()) != 0)
        std::remove(own.c_str());
    return shot;
}

bool RequestWindowClose(uint64_t window)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // A window gone meanwhile is an answer, not a reason to end the test.
    const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool sent = XSendEvent(display, Window(window), False, NoEventMask, &event) != 0;
    // Waits until the server has handled the event, so that an error about a missing window
    // arrives while the quiet handler is still set. Xlib's default handler would end the process.
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return sent;
}

bool StartPrivateXServer()
{
    // A second call in the same process takes the server the first one started.
    if (gServer > 0 && waitpid(gServer, nullptr, WNOHANG) == 0) {
        setenv("DISPLAY", gDisplay.c_str(), 1);
        return true;
    }
    // The server writes its display number into this pipe, and the parent reads it from the other
    // end.
    int fds[2];
    if (pipe(fds) != 0)
        return false;
    const pid_t pid = fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        // No reset when the last client leaves: a client connecting during a reset is refused.
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
               static_cast<char*>(nullptr));
        // _exit skips the exit handlers and stdio buffers that the child copied from the test
        // process.
        _exit(127);
    }
    // With the parent's copy of the write end closed, read reports the end of the pipe as soon as
    // the server dies. Otherwise the wait would last until the deadline.
    close(fds[1]);
    gServer = pid;
    // The server writes its display number once it takes connections; on a busy machine that
    // can take long (a server given up on too early ends on the closed pipe and every test skips).
    // The wait ends when the server does, or after two minutes.
    std::string number;
    pollfd wait{fds[0], POLLIN, 0};
    char c = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
        // Waits in slices of a second so the deadline is checked again. A signal only interrupts
        // the slice; another error ends the wait.
        const int ready = poll(&wait, 1, 1000);
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0)
            continue;
        // The number comes byte by byte up to the newline: "99\n" gives the display ":99".
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        StopServer();
        return false;
    }
    gDisplay = ":" + number;
    setenv("DISPLAY", gDisplay.c_str(), 1);
    // Being static, this registers StopServer once, even when a later call replaces a server that
    // has died.
    static const bool stopAtExit = std::atexit(StopServer) == 0;
    (void)stopAtExit;
    return true;
}

CKeyboardLayout::CKeyboardLayout(const std::string& layout, int group)
{
    const char* display = std::getenv("DISPLAY");
    // All three must hold: a server started here, DISPLAY set, and DISPLAY still naming that
    // server.
    if (gServer <= 0 || !display || gDisplay != display) {
        fWhy = "the display is not an X server of this test's own, whose keyboard layout it may change";
        return;
    }
    if (!HaveProgram("setxkbmap")) {
        fWhy = "setxkbmap missing (scripts/install-deps installs x11-xkb-utils)";
        return;
    }
    fDisplay = XOpenDisplay(gDisplay.c_str());
    if (!fDisplay) {
        fWhy = "the X server took no connection";
        return;
    }
    // The locked group is read before the switch, so the destructor can lock it again.
    XkbStateRec state{};
    if (XkbGetState(fDisplay, XkbUseCoreKbd, &state) == Success)
        fGroupBefore = state.locked_group;
    fBefore = LayoutArguments();
    // The checks run in order: with no layout to put back, nothing is switched. After the switch
    // the server is asked again, and the new layout must stand at the very start of the answer,
    // where a variant may follow it.
    if (fBefore.empty() ||
        std::system(("setxkbmap -display '" + gDisplay + "' -layout '" + layout + "' > /dev/null 2>&1").c_str()) != 0 ||
        LayoutArguments().find(" -layout '" + layout + "'") != 0) {
        fWhy = "setxkbmap could not switch the X server's keyboard to the layout " + layout;
        return;
    }
    // With "us,ru" and group 1, ru is in use. XkbLockGroup only queues the request, so the state
    // is read back to confirm it.
    if (!XkbLockGroup(fDisplay, XkbUseCoreKbd, unsigned(group)) ||
        XkbGetState(fDisplay, XkbUseCoreKbd, &state) != Success || state.locked_group != group)
        fWhy = "the X server's keyboard did not take the group " + std::to_string(group) + " of " + layout;
}

// Also undoes a switch that failed halfway, since fBefore is set before setxkbmap runs. The layout
// goes back first, then the group, and the connection closes last.
CKeyboardLayout::~CKeyboardLayout()
{
    if (!fBefore.empty())
        std::system(("setxkbmap -display '" + gDisplay + "'" + fBefore + " > /dev/null 2>&1").c_str());
    if (fDisplay) {
        XkbLockGroup(fDisplay, XkbUseCoreKbd, unsigned(fGroupBefore));
        XCloseDisplay(fDisplay); // sends what is queued
    }
}

uint64_t XWindowOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo needs the version filled in beforehand. The subsystem is checked because
    // info.x11 is a union member that holds good only under X11.
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return 0;
    return uint64_t(info.info.x11.window);
}

// SDL hands out rising ids, so the last one found among 1 to 1023 belongs to the newest window.
SDL_Window* NewestWindow()
{
    SDL_Window* newest = nullptr;
    for (Uint32 id = 1; id < 1024; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id))
            newest = w;
    return newest;
}

uint32_t NewestWindowId()
{
    SDL_Window* newest = NewestWindow();
    return newest ? SDL_GetWindowID(newest) : 0;
}

void PushEscape()
{
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = SDLK_ESCAPE;
    SDL_PushEvent(&e);
}

// The arguments are copied into the task, as the caller's string may be gone before it runs. The
// future is kept because destroying one from std::async blocks until its task ends.
void CXInput::Run(const std::string& arguments)
{
    fRuns.push_back(std::async(std::launch::async, [arguments] {
        return std::system(("xdotool " + arguments + " > /dev/null 2>&1").c_str());
    }));
}

bool CXInput::Running() const
{
    // A wait of zero seconds only asks for the state and does not block.
    for (const auto& run : fRuns)
        if (run.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return true;
    return false;
}

void CXInput::Wait()
{
    for (auto& run : fRuns)
        run.wait();
    fRuns.clear();
}

} // namespace NSXDisplayTest
