/*
 * Draws the stop box's text, sign and OK button into a pixel buffer in memory, shows that in an
 * SDL window and waits for an answer. The constructor wraps and measures the text, sizes and
 * paints the image, and only then starts video and opens the window. Afterwards a repaint only
 * copies the buffer again, and a click repaints just the button in it. RunStopBoxWindow feeds each
 * SDL event it takes to HandleEvent, whose true ends the wait. Its false return means no window
 * opened, which lets the caller try another box.
 */
#include "platform/messagebox/StopBoxWindow.h"

#include "platform/messagebox/DesktopVideo.h"

#include "platform/endsignals/EndSignals.h"
#include "platform/gdi/AlertSigns.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace NSMessageBox {

namespace {

// X reports a failed request long after it was made: one about a window that went in between
// (SDL's wake-up message to a window just destroyed) is no reason to end the program, which is
// what Xlib's default handler does.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Where a character's picture sits relative to the pen and the baseline: `left` runs rightwards
// from the pen, `top` upwards from the baseline. Its coverage values start at `offset` in
// kBoxCoverage, row after row of `width` entries with no padding.
struct TBoxGlyph
{
    unsigned code;
    int left;
    int top;
    int width;
    int rows;
    int advance;
    unsigned offset;
};

#include "platform/messagebox/BoxFont.inc"

constexpr int kMargin = 16;
constexpr int kSign = gdi::kAlertSignSize;
constexpr int kGap = 12;
constexpr int kMaxTextWidth = 440;
constexpr int kMinTextWidth = 200;
// Bounds the window's height, however long the text is.
constexpr size_t kMaxLines = 30;
constexpr int kButtonWidth = 88;
constexpr int kButtonHeight = 26;

constexpr uint32_t kBackground = 0xFFF0F0F0;
constexpr uint32_t kText = 0xFF000000;
constexpr uint32_t kButtonFace = 0xFFE1E1E1;
constexpr uint32_t kButtonPressed = 0xFFCCE4F7;
constexpr uint32_t kButtonBorder = 0xFF0078D7;

// Both InitDesktopVideo and the caller's test for a visible display depend on this, so it has to
// be set before a box is asked for.
bool gNamedHiddenVideoTaken = false;

// The table holds 95 glyphs for 32 to 126, directly followed by those for 160 to 255, so U+00E9
// (233) is at 95 + 73 = 168. Its order must stay so, since the lookup goes by position and not by
// `code`. Anything else, control characters included, is drawn as a question mark.
const TBoxGlyph& Glyph(char32_t c)
{
    if (c >= 32 && c < 127)
        return kBoxGlyphs[c - 32];
    if (c >= 160 && c < 256)
        return kBoxGlyphs[95 + (c - 160)];
    return kBoxGlyphs['?' - 32];
}

int TextWidth(const std::u32string& text)
{
    int width = 0;
    for (const char32_t c : text)
        width += Glyph(c).advance;
    return width;
}

// UTF-8 to code points; a byte that starts no valid sequence stands for itself (Latin-1).
std::u32string Decode(const std::string& text)
{
    std::u32string out;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int length = lead < 0x80             ? 1
                           : (lead & 0xE0) == 0xC0 ? 2
                           : (lead & 0xF0) == 0xE0 ? 3
                           : (lead & 0xF8) == 0xF0 ? 4
                                                   : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        // The length test comes first, so a sequence cut off by the end of the text is never read
        // past it.
        bool valid = length > 1 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            // Each continuation byte adds six bits: C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
            c = c << 6 | (next & 0x3F);
        }
        if (length == 1 || valid) {
            out += c;
            i += length;
        } else {
            out += lead;
            // Only the one byte is passed over, so a valid sequence right after a stray byte is
            // still found.
            ++i;
        }
    }
    return out;
}

// Lines of at most `width` pixels: paragraphs at line breaks (CR LF, CR or LF), words kept whole
// unless one alone is wider than a line.
std::vector<std::u32string> WrapText(const std::u32string& text, int width)
{
    std::vector<std::u32string> lines;
    std::u32string line;
    std::u32string word;
    // Puts the gathered word on the current line, or starts a new one with it. An empty word does
    // nothing, so runs of blanks shrink to one space and leading ones vanish.
    auto flushWord = [&] {
        if (word.empty())
            return;
        const std::u32string joined = line.empty() ? word : line + U' ' + word;
        if (TextWidth(joined) <= width) {
            line = joined;
        } else {
            if (!line.empty())
                lines.push_back(line);
            line.clear();
            for (const char32_t c : word) {
                // A line takes at least one character even if that alone is wider than `width`, so
                // no empty lines come from cutting a word.
                if (!line.empty() && TextWidth(line) + Glyph(c).advance > width) {
                    lines.push_back(line);
                    line.clear();
                }
                line += c;
            }
        }
        word.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c == U'\r' || c == U'\n') {
            flushWord();
            // Pushed even when empty, which keeps blank lines between paragraphs.
            lines.push_back(line);
            line.clear();
            if (c == U'\r' && i + 1 < text.size() && text[i + 1] == U'\n')
                ++i;
        } else if (c == U' ' || c == U'\t') {
            flushWord();
        } else {
            word += c;
        }
    }
    flushWord();
    // The last line has no break after it. Empty text therefore still gives one empty line, and
    // the result is never empty.
    lines.push_back(line);
    if (lines.size() > kMaxLines) {
        lines.resize(kMaxLines);
        // The dots may take this line past `width`; the constructor measures the lines afterwards
        // and widens the window to fit.
        lines.back() += U"...";
    }
    return lines;
}

// Mixes each colour channel by `alpha`: 0 keeps `under`, 255 gives `over`. The 127 rounds to
// nearest: 0xF0 under black at 128 is (240 * 127 + 127) / 255 = 120. The result is always opaque,
// because SDL by default blends a surface that has alpha when copying it.
uint32_t Blend(uint32_t under, uint32_t over, unsigned alpha)
{
    uint32_t out = 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const unsigned a = under >> shift & 0xFF;
        const unsigned b = over >> shift & 0xFF;
        out |= ((a * (255 - alpha) + b * alpha + 127) / 255) << shift;
    }
    return out;
}

} // namespace

CStopBoxWindow::CStopBoxWindow(const std::string& caption, const std::string& text)
{
    fLines = WrapText(Decode(text), kMaxTextWidth);
    int textWidth = kMinTextWidth;
    for (const auto& line : fLines)
        textWidth = std::max(textWidth, TextWidth(line));
    const int textHeight = static_cast<int>(fLines.size()) * kBoxFontLineHeight;
    fWidth = kMargin + kSign + kGap + textWidth + kMargin;
    fHeight = kMargin + std::max(kSign, textHeight) + kMargin + kButtonHeight + kMargin;
    fButton = SDL_Rect{(fWidth - kButtonWidth) / 2, fHeight - kMargin - kButtonHeight, kButtonWidth, kButtonHeight};
    // Needs the lines, the size and the button's place set above, but no video.
    Draw();

    // Ours from before SDL's video starts until it has stopped: SDL chains its own handler to the
    // one it found and puts that back before it closes its connections, whose last errors (its
    // wake-up message to the window just destroyed) come then.
    fOldXErrors = reinterpret_cast<void (*)()>(XSetErrorHandler(&IgnoreXError));
    // The window's pixels go to the server as an image: a surface over a renderer would start GL
    // and make the window again as it is first drawn, a second map that takes the keyboard anew.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    fVideo = InitDesktopVideo(gNamedHiddenVideoTaken);
    if (!fVideo)
        return;
    // Has to come after video is up and before the window exists, so that no key event of the new
    // window goes unseen.
    fHeldKeys = std::make_unique<CHeldKeys>();
    fWindow = SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, fWidth, fHeight,
                               SDL_WINDOW_HIDDEN);
    if (fWindow == nullptr)
        return;
    SDL_ShowWindow(fWindow);
    SDL_RaiseWindow(fWindow);
    // Only after the window is shown: keys down at this moment count as held from before and
    // cannot answer the box.
    fHeldKeys->Shown(fWindow);
    Present();
}

// Undoes the constructor in reverse, also when it stopped halfway. Video is stopped only if it was
// started here, since SDL counts the starts and another user's must not be taken away. The X error
// handler goes back last, to cover errors that arrive during the shutdown.
CStopBoxWindow::~CStopBoxWindow()
{
    if (fWindow != nullptr)
        SDL_DestroyWindow(fWindow);
    fHeldKeys.reset();
    if (fVideo)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(fOldXErrors));
}

uint32_t CStopBoxWindow::GetWindowId() const { return fWindow != nullptr ? SDL_GetWindowID(fWindow) : 0; }

void CStopBoxWindow::Draw()
{
    fPixels.assign(static_cast<size_t>(fWidth) * fHeight, kBackground);
    // The alerts' stop sign.
    const PixelSurface surface{fPixels.data(), fWidth, fHeight, fWidth * 4};
    gdi::DrawAlertSign(surface, kMargin, kMargin, gdi::EAlertSign::kStop);
    const int textLeft = kMargin + kSign + kGap;
    const int textHeight = static_cast<int>(fLines.size()) * kBoxFontLineHeight;
    // Text shorter than the sign is centred beside it; taller text starts at the top margin.
    int baseline = kMargin + std::max(0, (kSign - textHeight) / 2) + kBoxFontAscent;
    auto drawText = [this](const std::u32string& text, int x, int base) {
        for (const char32_t c : text) {
            const TBoxGlyph& glyph = Glyph(c);
            for (int row = 0; row < glyph.rows; ++row) {
                const int y = base - glyph.top + row;
                for (int column = 0; column < glyph.width; ++column) {
                    const int px = x + glyph.left + column;
                    // Pixels outside the image are skipped, so no glyph can write beyond the
                    // buffer.
                    if (y < 0 || y >= fHeight || px < 0 || px >= fWidth)
                        continue;
                    uint32_t& pixel = fPixels[static_cast<size_t>(y) * fWidth + px];
                    pixel = Blend(pixel, kText,
                                  kBoxCoverage[glyph.offset + static_cast<unsigned>(row * glyph.width + column)]);
                }
            }
            x += glyph.advance;
        }
    };
    for (const auto& line : fLines) {
        drawText(line, textLeft, baseline);
        baseline += kBoxFontLineHeight;
    }
    DrawButton();
}

// Repaints the whole button in fPixels, border and face first, which wipes the label from its
// former place; pressed, the label moves one pixel right and down. Nothing changes on screen until
// Present. The label is written without a bounds test, so it must fit within the image.
void CStopBoxWindow::DrawButton()
{
    const SDL_Rect& b = fButton;
    for (int y = b.y; y < b.y + b.h; ++y) {
        for (int x = b.x; x < b.x + b.w; ++x) {
            const bool edge = y < b.y + 2 || y >= b.y + b.h - 2 || x < b.x + 2 || x >= b.x + b.w - 2;
            fPixels[static_cast<size_t>(y) * fWidth + x] = edge       ? kButtonBorder
                                                           : fPressed ? kButtonPressed
                                                                      : kButtonFace;
        }
    }
    const std::u32string label = U"OK";
    const int x = b.x + (b.w - TextWidth(label)) / 2 + (fPressed ? 1 : 0);
    const int base = b.y + (b.h - kBoxFontLineHeight) / 2 + kBoxFontAscent - 1 + (fPressed ? 1 : 0);
    int pen = x;
    for (const char32_t c : label) {
        const TBoxGlyph& glyph = Glyph(c);
        for (int row = 0; row < glyph.rows; ++row) {
            for (int column = 0; column < glyph.width; ++column) {
                uint32_t& pixel =
                    fPixels[static_cast<size_t>(base - glyph.top + row) * fWidth + pen + glyph.left + column];
                pixel =
                    Blend(pixel, kText, kBoxCoverage[glyph.offset + static_cast<unsigned>(row * glyph.width + column)]);
            }
        }
        pen += glyph.advance;
    }
}

void CStopBoxWindow::Present()
{
    if (fWindow == nullptr)
        return;
    // Asked for anew each time, as SDL's window surface becomes invalid when the window's size
    // changes.
    SDL_Surface* screen = SDL_GetWindowSurface(fWindow);
    // This surface borrows fPixels rather than copying it, so the buffer must outlive it; freeing
    // the surface leaves the pixels alone.
    SDL_Surface* box =
        SDL_CreateRGBSurfaceWithFormatFrom(fPixels.data(), fWidth, fHeight, 32, fWidth * 4, SDL_PIXELFORMAT_ARGB8888);
    if (screen != nullptr && box != nullptr) {
        SDL_BlitSurface(box, nullptr, screen, nullptr);
        SDL_UpdateWindowSurface(fWindow);
    }
    SDL_FreeSurface(box);
}

// Answers true once the user has dismissed the box. Events of other windows are dropped, except
// that a general quit request counts as an answer.
bool CStopBoxWindow::HandleEvent(const SDL_Event& event)
{
    // Comes before any test of the window id, because the key tracking must see each event,
    // releases and other windows' included, to stay right.
    if (fHeldKeys && !fHeldKeys->Passes(event))
        return false;
    const uint32_t id = GetWindowId();
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.windowID != id)
            return false;
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            return true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESTORED)
            Present();
        return false;
    case SDL_KEYDOWN:
        if (event.key.windowID != id)
            return false;
        switch (event.key.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
        case SDLK_ESCAPE:
            return true;
        default:
            return false;
        }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.windowID != id || event.button.button != SDL_BUTTON_LEFT)
            return false;
        const SDL_Point point{event.button.x, event.button.y};
        const bool inside = SDL_PointInRect(&point, &fButton) == SDL_TRUE;
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            if (inside) {
                fPressed = true;
                DrawButton();
                Present();
            }
            return false;
        }
        // A release counts only after a press on the button, so letting go of a mouse button
        // pressed elsewhere does nothing. Sliding off before the release puts the button back up
        // without answering.
        if (!fPressed)
            return false;
        fPressed = false;
        DrawButton();
        Present();
        return inside;
    }
    default:
        return false;
    }
}

void TakeNamedHiddenVideo(bool taken) { gNamedHiddenVideoTaken = taken; }

bool NamedHiddenVideoTaken() { return gNamedHiddenVideoTaken; }

// True means the box was up and has ended, whether by the user or by a request to end the program;
// the caller then shows no second box. The window closes as `box` goes out of scope.
bool RunStopBoxWindow(const std::string& caption, const std::string& text, void (*shown)(uint32_t windowId))
{
    CStopBoxWindow box(caption, text);
    if (!box.IsOpen())
        return false;
    // The system's request to end the program, before or while the box is up, answers it as OK
    // does; the handler only notes it, the loop looks every 250 ms.
    const NSEndSignals::CNotedHere endSignals;
    if (shown != nullptr)
        shown(box.GetWindowId());
    SDL_Event event;
    // The timeout lets the loop test for the end request even when no SDL event comes. If the
    // request was already made, no event is waited for at all.
    while (!NSEndSignals::IsAsked())
        if (SDL_WaitEventTimeout(&event, 250) == 1 && box.HandleEvent(event))
            return true;
    return true;
}

} // namespace NSMessageBox
