#pragma once

// The desktop clipboard for data other than text: an X11 selection owner on a
// connection of its own, served by a thread, so that other programs can paste
// binary formats (a MIDI file, a WAVE file) under MIME types they understand.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace NSSkarvImpl {

// The X11 targets under which the library offers a clipboard format name:
// known names under their MIME types and their own name, any other plain name
// under itself; none for a name that is no valid target.
std::vector<std::string> DesktopTargetsOfFormat(const std::u16string& name);

class CX11ClipboardOwner
{
public:
    // Null when there is no X display to talk to.
    static std::unique_ptr<CX11ClipboardOwner> Open();
    virtual ~CX11ClipboardOwner() = default;

    // Takes the clipboard and serves these formats (name, bytes) and, when
    // given, the text, until another program takes it.
    virtual void Offer(const std::vector<std::pair<std::u16string, std::string>>& formats,
                       const std::string* utf8Text) = 0;
};

} // namespace NSSkarvImpl
