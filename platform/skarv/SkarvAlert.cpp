/*
 * Turns an alert's title and message into wrapped lines, sizes the window to them, paints it and
 * turns clicks and keys into an answer. The constructor does all the wrapping and fixes the height
 * once; painting and hit testing then work from those stored results. Button positions come from
 * one place, so what is drawn and what reacts to the mouse agree. Indexes count buttons from 0
 * inside, while answers count from 1, which leaves 0 free to mean no cancel button.
 */
#include "platform/skarv/SkarvAlert.h"

#include <algorithm>

#include "platform/gdi/AlertSigns.h"
#include "platform/skarv/SkarvDraw.h"
#include "platform/skarv/SkarvText.h"

namespace NSSkarvImpl {

using namespace NSSkarv;

namespace {

constexpr int32_t kTitleTop = 14;
constexpr int32_t kMessageTop = 36;   // under a title of one line
constexpr int32_t kButtonsBelow = 48; // the button row and the margins round it
// The sign of each icon code from kAlertIconStop on.
constexpr gdi::EAlertSign kSigns[] = {gdi::EAlertSign::kStop, gdi::EAlertSign::kNote, gdi::EAlertSign::kWarn};

bool IsBreak(char16_t c) { return c == u'\r' || c == u'\n' || c == u'\u2029' || c == u'\u2028'; }

// Cuts a word wider than width into pieces that fit (at least one character each).
void CutWord(const std::u16string& word, int32_t width, std::vector<std::u16string>& lines)
{
    std::u16string piece;
    for (char16_t c : word) {
        if (!piece.empty() && TextWidth(piece + c) > width) {
            lines.push_back(piece);
            piece.clear();
        }
        piece += c;
    }
    if (!piece.empty())
        lines.push_back(piece);
}

// Fills lines greedily: a word joins the open line while the result still fits, otherwise that
// line is closed. Empty words are skipped, so runs of spaces shrink to one and a blank paragraph
// adds no line.
void WrapParagraph(const std::u16string& paragraph, int32_t width, std::vector<std::u16string>& lines)
{
    std::u16string line;
    size_t at = 0;
    while (at < paragraph.size()) {
        size_t end = paragraph.find(u' ', at);
        if (end == std::u16string::npos)
            end = paragraph.size();
        const std::u16string word = paragraph.substr(at, end - at);
        at = end + 1;
        if (word.empty())
            continue;
        const std::u16string joined = line.empty() ? word : line + u' ' + word;
        if (TextWidth(joined) <= width) {
            line = joined;
            continue;
        }
        if (!line.empty())
            lines.push_back(line);
        line.clear();
        if (TextWidth(word) <= width) {
            line = word;
        } else {
            CutWord(word, width, lines);
            // The last piece is taken back as the open line, so that following words can still
            // join it. The word is not empty here, so CutWord has pushed at least one piece.
            line = lines.back();
            lines.pop_back();
        }
    }
    if (!line.empty())
        lines.push_back(line);
}

} // namespace

std::vector<std::u16string> WrapText(const std::u16string& text, int32_t width)
{
    std::vector<std::u16string> lines;
    size_t at = 0;
    bool first = true;
    // The <= lets a text ending in a break yield one last empty paragraph: "a\n" gives "a" and "",
    // while an empty text gives no lines at all.
    while (at <= text.size()) {
        size_t end = at;
        while (end < text.size() && !IsBreak(text[end]))
            ++end;
        if (!first)
            lines.emplace_back(); // the gap between paragraphs
        first = false;
        std::u16string paragraph = text.substr(at, end - at);
        for (char16_t& c : paragraph)
            if (c == u'\t')
                c = u' ';
        WrapParagraph(paragraph, width, lines);
        if (end >= text.size())
            break;
        // CR LF counts as one break; taken singly, the pair would add a second gap line.
        at = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
    }
    return lines;
}

CAlertWindow::CAlertWindow(const TAlertSpec& spec, uint32_t buttons) : fSpec(spec), fButtons(buttons)
{
    fTitleLines = WrapText(FromBuffer(fSpec.fTitle, 1024), kTextWidth);
    fLines = WrapText(FromBuffer(fSpec.fMessage, 1024), kTextWidth);
    // Needs fTitleLines filled first, since MessageTop reads it. With a one-line title, five
    // message lines give 36 + 80 + 48 = 164, while four give 148 and the minimum of 150 applies.
    fHeight = std::max(kMinHeight, MessageTop() + int32_t(fLines.size()) * kLineHeight + kButtonsBelow);
}

int32_t CAlertWindow::MessageTop() const
{
    // Below the title's last line; where a one-line title ends when there is none.
    return kMessageTop + std::max<int32_t>(0, int32_t(fTitleLines.size()) - 1) * kLineHeight;
}

TIntRect CAlertWindow::ButtonRect(uint32_t index) const
{
    // Buttons are 88 wide with gaps of 8, laid from the right: index 0 spans 340 to 428, index 1
    // spans 244 to 332.
    const int32_t right = kWidth - 12 - int32_t(index) * 96;
    return {right - 88, fHeight - 36, right, fHeight - 12};
}

const char16_t* CAlertWindow::Label(uint32_t index) const
{
    return index == 0 ? fSpec.fButton1 : index == 1 ? fSpec.fButton2 : fSpec.fButton3;
}

uint32_t CAlertWindow::CancelButton() const
{
    if (fButtons == 1)
        return 1;
    for (uint32_t i = 0; i < fButtons; ++i) {
        std::u16string label = FromBuffer(Label(i), 1024);
        for (char16_t& c : label)
            if (c >= u'A' && c <= u'Z')
                c = char16_t(c - u'A' + u'a');
        // The whole label must match, and only ASCII capitals are folded.
        if (label == u"cancel" || label == u"no")
            return i + 1;
    }
    return 0;
}

void CAlertWindow::Paint(const PixelSurface& s)
{
    FillRect(s, {0, 0, s.width, s.height}, kColorFace);
    FrameRect(s, {0, 0, s.width, s.height}, kColorShadow);
    // The range check also keeps the index within kSigns.
    if (fSpec.fIcon >= kAlertIconStop && fSpec.fIcon <= kAlertIconWarn)
        gdi::DrawAlertSign(s, kIconLeft, kIconTop, kSigns[fSpec.fIcon - kAlertIconStop]);
    for (size_t i = 0; i < fTitleLines.size(); ++i)
        DrawText(s, kTextLeft, kTitleTop + int32_t(i) * kLineHeight, fTitleLines[i], kColorText, kTextWidth);
    const int32_t messageTop = MessageTop();
    for (size_t i = 0; i < fLines.size(); ++i)
        DrawText(s, kTextLeft, messageTop + int32_t(i) * kLineHeight, fLines[i], kColorText, kTextWidth);
    for (uint32_t i = 0; i < fButtons; ++i) {
        const TIntRect r = ButtonRect(i);
        FillRect(s, r, kColorFace);
        DrawBevel(s, r, false);
        // The extra frame marks button 1, the one Return and Enter answer.
        if (i == 0)
            FrameRect(s, {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1}, kColorText);
        const std::u16string label = FromBuffer(Label(i), 1024);
        DrawText(s, r.left + std::max(4, (r.right - r.left - TextWidth(label)) / 2), r.top + 6, label, kColorText, 80);
    }
}

void CAlertWindow::Mouse(const CInputEvent& event)
{
    if (event.fType != CInputEvent::kMouseUp)
        return;
    // The rectangles don't overlap, so one release finishes with at most one answer.
    for (uint32_t i = 0; i < fButtons; ++i)
        if (ButtonRect(i).Contains(event.fX, event.fY))
            Finish(int32_t(i + 1));
}

void CAlertWindow::Key(const CInputEvent& event)
{
    if (event.fType != CInputEvent::kKeyDown)
        return;
    if (event.fCode == kKeyReturn || event.fCode == kKeyEnter)
        Finish(1);
    else if (event.fCode == kKeyEscape && CancelButton() != 0)
        Finish(int32_t(CancelButton())); // never a button that does something, wherever it stands
}

} // namespace NSSkarvImpl
