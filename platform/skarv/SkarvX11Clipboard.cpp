// The X11 clipboard owner: holds the CLIPBOARD selection on a connection of its
// own and carries out what the answers to requests (SkarvX11ClipboardAnswers) say.

#include "platform/skarv/SkarvX11Clipboard.h"
#include "platform/skarv/SkarvX11ClipboardAnswers.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace NSSkarvImpl {

namespace {

// The result is all or nothing: one character outside 0x21..0x7E, a space included, gives an empty
// string instead of a shortened name. Callers can thus read empty as "not usable", which is also
// what an empty name gives.
std::string Ascii(const std::u16string& name)
{
    std::string out;
    for (char16_t c : name) {
        if (c <= 0x20 || c >= 0x7F)
            return {};
        out += char(c);
    }
    return out;
}

// Errors on our own connection (a requestor window that went away) are
// expected; errors on any other connection go to the handler before ours.
std::atomic<Display*> gOwnDisplay{nullptr};
XErrorHandler gPreviousHandler = nullptr;

// Xlib keeps one error handler for the whole process, so this one also sees errors of connections
// it has nothing to do with and tells them apart by display.
int IgnoreOwnErrors(Display* display, XErrorEvent* event)
{
    if (display == gOwnDisplay.load())
        return 0;
    return gPreviousHandler ? gPreviousHandler(display, event) : 0;
}

// The connection belongs to one thread at a time: the constructor uses it before the thread
// starts, Serve while it runs, and the destructor after joining it. Offer therefore makes no Xlib
// call; it leaves its data in fPending and wakes the thread through the pipe.
class CX11ClipboardOwnerImpl final : public CX11ClipboardOwner
{
public:
    CX11ClipboardOwnerImpl(Display* display, int wakeRead, int wakeWrite)
        : fDisplay(display), fWakeRead(wakeRead), fWakeWrite(wakeWrite)
    {
        fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
        fClipboard = Intern("CLIPBOARD");
        fAnswers = std::make_unique<CClipboardAnswers>(
            CClipboardAtoms{fClipboard, Intern("TARGETS"), Intern("TIMESTAMP"), Intern("INCR"), XA_ATOM, XA_INTEGER});
        XFlush(fDisplay);
        // Started last, because Serve uses the window, the atoms and fAnswers at once.
        fThread = std::thread([this] { Serve(); });
    }

    ~CX11ClipboardOwnerImpl() override
    {
        // The flag is set before the wake-up, so that the woken loop sees it. Without the byte, a
        // poll with no timeout could keep join waiting forever.
        fStop = true;
        Wake();
        fThread.join();
        XDestroyWindow(fDisplay, fWindow);
        gOwnDisplay = nullptr;
        XCloseDisplay(fDisplay);
        close(fWakeRead);
        close(fWakeWrite);
    }

    void Offer(const std::vector<std::pair<std::u16string, std::string>>& formats, const std::string* utf8Text) override
    {
        std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> offer;
        for (const auto& [name, bytes] : formats) {
            // One copy of the bytes is shared by all targets of a format: "WAVE" adds three
            // entries that point to the same string.
            auto data = std::make_shared<const std::string>(bytes);
            for (const std::string& target : DesktopTargetsOfFormat(name))
                offer.emplace_back(target, data);
        }
        if (utf8Text) {
            auto text = std::make_shared<const std::string>(*utf8Text);
            for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"})
                offer.emplace_back(target, text);
        }
        {
            // A newer offer replaces one the thread has not taken yet, so of two quick calls only
            // the second may ever be served.
            std::lock_guard<std::mutex> lock(fMutex);
            fPending = std::move(offer);
            fHasPending = true;
        }
        Wake();
    }

private:
    Atom Intern(const char* name) { return XInternAtom(fDisplay, name, False); }

    void Wake()
    {
        // The result may be ignored: the write end does not block, and if the pipe is full, the
        // bytes already in it wake the poll anyway.
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(fWakeWrite, &byte, 1);
    }

    void Serve()
    {
        while (!fStop) {
            pollfd fds[2] = {{ConnectionNumber(fDisplay), POLLIN, 0}, {fWakeRead, POLLIN, 0}};
            // With no transfer under way there is nothing to time out and the thread sleeps until
            // an event or a wake-up. Otherwise it wakes at least once a second so that DropStale
            // gets its turn.
            poll(fds, 2, fAnswers->TransferCount() == 0 ? -1 : 1000);
            if (fds[1].revents & POLLIN) {
                char buffer[64];
                // Emptied before TakePending: an offer made after this leaves a new byte for the
                // next poll. In the opposite order its wake-up could be swallowed. The read end
                // does not block, so the loop ends once the pipe is empty.
                while (read(fWakeRead, buffer, sizeof buffer) > 0) {}
            }
            // Comes before the event loop because interning waits for replies, and events read
            // meanwhile land in Xlib's queue, where poll on the socket would not notice them.
            TakePending();
            while (XPending(fDisplay)) {
                XEvent event;
                XNextEvent(fDisplay, &event);
                Handle(event);
            }
            Carry(fAnswers->DropStale(CClipboardAnswers::TClock::now()));
            XFlush(fDisplay);
        }
    }

    void TakePending()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fHasPending)
            return;
        fHasPending = false;
        CClipboardAnswers::TOffer offer;
        // Atoms are interned here, on the thread that uses the connection. If a target occurs
        // twice the later entry wins, so the text replaces a format of the same name.
        for (auto& [target, data] : fPending)
            offer[Intern(target.c_str())] = data;
        fAnswers->SetOffer(std::move(offer));
        fPending.clear();
        XSetSelectionOwner(fDisplay, fClipboard, fWindow, CurrentTime);
    }

    void Handle(const XEvent& event)
    {
        const auto now = CClipboardAnswers::TClock::now();
        switch (event.type) {
        case SelectionRequest: {
            const XSelectionRequestEvent& request = event.xselectionrequest;
            const CClipboardActions actions = fAnswers->Answer(
                CSelectionRequest{request.requestor, request.selection, request.target, request.property}, now);
            // The property has to be in place before the requestor hears of it. The server handles
            // one connection's requests in order, so writing first is enough.
            Carry(actions);
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.display = request.display;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = actions.fReplyProperty;
            XEvent out{};
            out.xselection = reply;
            XSendEvent(fDisplay, request.requestor, False, NoEventMask, &out);
            break;
        }
        case SelectionClear:
            if (event.xselectionclear.selection == fClipboard)
                fAnswers->SetOffer({});
            break;
        case PropertyNotify:
            // A watched window also reports new values, our own writes among them; only a deletion
            // means that the requestor is ready for more.
            if (event.xproperty.state == PropertyDelete)
                Carry(fAnswers->PropertyDeleted(event.xproperty.window, event.xproperty.atom, now));
            break;
        default:
            break;
        }
    }

    // Carries the answers' actions out on the connection.
    void Carry(const CClipboardActions& actions)
    {
        // Watching starts before the writes, or a requestor quick to delete the property could do
        // so unnoticed and the transfer would stall.
        for (TXId window : actions.fWatch)
            XSelectInput(fDisplay, window, PropertyChangeMask);
        for (const CPropertyWrite& write : actions.fWrites) {
            // Xlib takes format 32 data as an array of long, even where long has 64 bits. The
            // count is in items there and in bytes for format 8.
            const unsigned char* bytes =
                write.fFormat == 32 ? reinterpret_cast<const unsigned char*>(write.fItems.data())
                                    : reinterpret_cast<const unsigned char*>(write.fData->data() + write.fOffset);
            const size_t count = write.fFormat == 32 ? write.fItems.size() : write.fSize;
            XChangeProperty(fDisplay, write.fWindow, write.fProperty, write.fType, write.fFormat, PropModeReplace,
                            bytes, int(count));
        }
        for (TXId window : actions.fUnwatch)
            XSelectInput(fDisplay, window, NoEventMask);
    }

    Display* fDisplay;
    int fWakeRead;
    int fWakeWrite;
    Window fWindow{0};
    Atom fClipboard{0};
    std::thread fThread;
    std::atomic<bool> fStop{false};

    // Guards fHasPending and fPending, which Offer fills and the serving thread empties.
    std::mutex fMutex;
    bool fHasPending{false};
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> fPending;

    // Owned by the serving thread.
    std::unique_ptr<CClipboardAnswers> fAnswers;
};

} // namespace

std::vector<std::string> DesktopTargetsOfFormat(const std::u16string& name)
{
    const std::string plain = Ascii(name);
    if (plain.empty() || plain.size() > 64)
        return {};
    if (plain == "WAVE")
        return {"audio/x-wav", "audio/wav", plain};
    if (plain == "MIDI" || plain == "TRASKO_MIDI")
        return {"audio/midi", "audio/x-midi", plain};
    return {plain};
}

std::unique_ptr<CX11ClipboardOwner> CX11ClipboardOwner::Open()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return nullptr;
    Display* display = XOpenDisplay(name);
    if (!display)
        return nullptr;
    int wake[2];
    // Both ends must be non-blocking: Serve reads until nothing is left, and Wake must not hang on
    // a full pipe.
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(display);
        return nullptr;
    }
    gOwnDisplay = display;
    XErrorHandler previous = XSetErrorHandler(IgnoreOwnErrors);
    // On a second call the handler found is this one; storing it would make IgnoreOwnErrors call
    // itself without end.
    if (previous != IgnoreOwnErrors)
        gPreviousHandler = previous;
    return std::make_unique<CX11ClipboardOwnerImpl>(display, wake[0], wake[1]);
}

} // namespace NSSkarvImpl
