#pragma once

namespace NSTrasko {

class CMedia;

// Base of every chunk body class of the program's formats. A subclass reads
// its body in a constructor that takes a media and writes it with Write,
// both at the media's position.
class CABCFormat
{
public:
    virtual ~CABCFormat() = default;
    virtual void Write(CMedia& media) const = 0;

protected:
    CABCFormat() = default;
    CABCFormat(const CABCFormat&) = default;
    CABCFormat& operator=(const CABCFormat&) = default;
};

} // namespace NSTrasko
