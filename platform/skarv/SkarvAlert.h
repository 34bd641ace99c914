#pragma once

// The library's alert window: icon, title, message and up to three buttons.
// The title and the message are wrapped by words to the text column, break
// into paragraphs where they say so (CR, LF, CR LF, U+2029) and the window
// grows to hold them.

#include <string>
#include <vector>

#include "platform/skarv/SkarvSmallWindow.h"

namespace NSSkarvImpl {

class CAlertWindow final : public CSmallWindow
{
public:
    // buttons: 1..3; the answer is the button pressed, 1 = the alert's button 1.
    CAlertWindow(const NSSkarv::TAlertSpec& spec, uint32_t buttons);

    static constexpr int32_t kWidth = 440;
    static constexpr int32_t kMinHeight = 150;
    static constexpr int32_t kIconLeft = 16; // the icon's square, left of the text
    static constexpr int32_t kIconTop = 16;
    static constexpr int32_t kTextLeft = 64;
    static constexpr int32_t kTextWidth = kWidth - kTextLeft - 12;
    static constexpr int32_t kLineHeight = 16;

    int32_t Height() const { return fHeight; }
    // The message as laid out: one entry per line, an empty one between paragraphs.
    const std::vector<std::u16string>& Lines() const { return fLines; }
    // The title as laid out, in the same way.
    const std::vector<std::u16string>& TitleLines() const { return fTitleLines; }
    // Where the message's first line stands, below the title.
    int32_t MessageTop() const;
    // The button Escape answers (1 = button 1): the one labelled Cancel or No, else the only
    // button; 0 when every button does something.
    uint32_t CancelButton() const;

    void Paint(const PixelSurface& surface) override;
    void Mouse(const CInputEvent& event) override;
    void Key(const CInputEvent& event) override;

private:
    NSSkarv::TIntRect ButtonRect(uint32_t index) const; // index 0 = button 1, rightmost
    const char16_t* Label(uint32_t index) const;

    NSSkarv::TAlertSpec fSpec;
    uint32_t fButtons;
    std::vector<std::u16string> fTitleLines;
    std::vector<std::u16string> fLines;
    int32_t fHeight{kMinHeight};
};

// Wraps text by words to width pixels: paragraphs break where the text does,
// a word wider than the width is cut where it must be; nothing is lost.
std::vector<std::u16string> WrapText(const std::u16string& text, int32_t width);

} // namespace NSSkarvImpl
