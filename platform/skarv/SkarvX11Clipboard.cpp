// The X11 clipboard owner: CLIPBOARD selection, TARGETS, and INCR transfers
// for data larger than one request.

#include "platform/skarv/SkarvX11Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace NSSkarvImpl {

namespace {

// Bytes per property write; larger data goes in INCR steps of this size.
constexpr size_t kChunkBytes = 256 * 1024;
// A transfer whose requestor stops asking is dropped after this long.
constexpr auto kTransferTimeout = std::chrono::seconds(10);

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

int IgnoreOwnErrors(Display* display, XErrorEvent* event)
{
    if (display == gOwnDisplay.load())
        return 0;
    return gPreviousHandler ? gPreviousHandler(display, event) : 0;
}

struct CTransfer
{
    Window fRequestor;
    Atom fProperty;
    Atom fTarget;
    std::shared_ptr<const std::string> fData;
    size_t fOffset;
    std::chrono::steady_clock::time_point fLastStep;
};

class CX11ClipboardOwnerImpl final : public CX11ClipboardOwner
{
public:
    CX11ClipboardOwnerImpl(Display* display, int wakeRead, int wakeWrite)
        : fDisplay(display), fWakeRead(wakeRead), fWakeWrite(wakeWrite)
    {
        fWindow = XCreateSimpleWindow(fDisplay, DefaultRootWindow(fDisplay), 0, 0, 1, 1, 0, 0, 0);
        fClipboard = Intern("CLIPBOARD");
        fTargets = Intern("TARGETS");
        fTimestamp = Intern("TIMESTAMP");
        fIncr = Intern("INCR");
        XFlush(fDisplay);
        fThread = std::thread([this] { Serve(); });
    }

    ~CX11ClipboardOwnerImpl() override
    {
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
        const char byte = 1;
        [[maybe_unused]] ssize_t written = write(fWakeWrite, &byte, 1);
    }

    void Serve()
    {
        while (!fStop) {
            pollfd fds[2] = {{ConnectionNumber(fDisplay), POLLIN, 0}, {fWakeRead, POLLIN, 0}};
            poll(fds, 2, fTransfers.empty() ? -1 : 1000);
            if (fds[1].revents & POLLIN) {
                char buffer[64];
                while (read(fWakeRead, buffer, sizeof buffer) > 0) {}
            }
            TakePending();
            while (XPending(fDisplay)) {
                XEvent event;
                XNextEvent(fDisplay, &event);
                Handle(event);
            }
            DropStaleTransfers();
            XFlush(fDisplay);
        }
    }

    void TakePending()
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (!fHasPending)
            return;
        fHasPending = false;
        fOffer.clear();
        for (auto& [target, data] : fPending)
            fOffer[Intern(target.c_str())] = data;
        fPending.clear();
        XSetSelectionOwner(fDisplay, fClipboard, fWindow, CurrentTime);
    }

    void Handle(const XEvent& event)
    {
        switch (event.type) {
        case SelectionRequest:
            Answer(event.xselectionrequest);
            break;
        case SelectionClear:
            if (event.xselectionclear.selection == fClipboard)
                fOffer.clear();
            break;
        case PropertyNotify:
            if (event.xproperty.state == PropertyDelete)
                Step(event.xproperty.window, event.xproperty.atom);
            break;
        default:
            break;
        }
    }

    void Answer(const XSelectionRequestEvent& request)
    {
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // Clients of the old convention name no property: the target stands for it.
        const Atom property = request.property == None ? request.target : request.property;
        reply.property = None;
        if (request.selection == fClipboard && !fOffer.empty()) {
            if (request.target == fTargets) {
                std::vector<Atom> atoms{fTargets, fTimestamp};
                for (const auto& [target, data] : fOffer)
                    atoms.push_back(target);
                XChangeProperty(fDisplay, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(atoms.data()), int(atoms.size()));
                reply.property = property;
            } else if (request.target == fTimestamp) {
                const long time = long(CurrentTime);
                XChangeProperty(fDisplay, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&time), 1);
                reply.property = property;
            } else if (auto found = fOffer.find(request.target); found != fOffer.end()) {
                const std::string& bytes = *found->second;
                if (bytes.size() <= kChunkBytes) {
                    XChangeProperty(fDisplay, request.requestor, property, request.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(bytes.data()), int(bytes.size()));
                } else {
                    // Too large for one request: announce the size, then send a step each
                    // time the requestor deletes the property.
                    XSelectInput(fDisplay, request.requestor, PropertyChangeMask);
                    const long size = long(std::min<size_t>(bytes.size(), 0x7FFFFFFF));
                    XChangeProperty(fDisplay, request.requestor, property, fIncr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    fTransfers.push_back(CTransfer{request.requestor, property, request.target, found->second, 0,
                                                   std::chrono::steady_clock::now()});
                }
                reply.property = property;
            }
        }
        XEvent out{};
        out.xselection = reply;
        XSendEvent(fDisplay, request.requestor, False, NoEventMask, &out);
    }

    void Step(Window window, Atom property)
    {
        for (auto it = fTransfers.begin(); it != fTransfers.end(); ++it) {
            if (it->fRequestor != window || it->fProperty != property)
                continue;
            const size_t remaining = it->fData->size() - it->fOffset;
            const size_t count = std::min(remaining, kChunkBytes);
            XChangeProperty(fDisplay, window, property, it->fTarget, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(it->fData->data() + it->fOffset), int(count));
            it->fOffset += count;
            it->fLastStep = std::chrono::steady_clock::now();
            if (count == 0) { // the empty step ends the transfer
                const Window requestor = it->fRequestor;
                fTransfers.erase(it);
                if (std::none_of(fTransfers.begin(), fTransfers.end(),
                                 [&](const CTransfer& t) { return t.fRequestor == requestor; }))
                    XSelectInput(fDisplay, requestor, NoEventMask);
            }
            return;
        }
    }

    void DropStaleTransfers()
    {
        const auto now = std::chrono::steady_clock::now();
        fTransfers.erase(std::remove_if(fTransfers.begin(), fTransfers.end(),
                                        [&](const CTransfer& t) { return now - t.fLastStep > kTransferTimeout; }),
                         fTransfers.end());
    }

    Display* fDisplay;
    int fWakeRead;
    int fWakeWrite;
    Window fWindow{0};
    Atom fClipboard{0}, fTargets{0}, fTimestamp{0}, fIncr{0};
    std::thread fThread;
    std::atomic<bool> fStop{false};

    std::mutex fMutex;
    bool fHasPending{false};
    std::vector<std::pair<std::string, std::shared_ptr<const std::string>>> fPending;

    // Owned by the serving thread.
    std::map<Atom, std::shared_ptr<const std::string>> fOffer;
    std::vector<CTransfer> fTransfers;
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
    if (pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        XCloseDisplay(display);
        return nullptr;
    }
    gOwnDisplay = display;
    XErrorHandler previous = XSetErrorHandler(IgnoreOwnErrors);
    if (previous != IgnoreOwnErrors)
        gPreviousHandler = previous;
    return std::make_unique<CX11ClipboardOwnerImpl>(display, wake[0], wake[1]);
}

} // namespace NSSkarvImpl
