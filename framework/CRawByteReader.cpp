/*
 * Lets the base library's UTF-8 reading pull its bytes from a media.
 */
#include "framework/CRawByteReader.h"

#include "framework/CMedia.h"

#include "base/TextConversion.h"

namespace NSTrasko {

void CRawByteReader::ReadAt(int64_t position, int64_t count, void* destination)
{
    // A count of 0 or less leaves destination and media position untouched.
    if (count > 0)
        fMedia->SeekAndRead(position, count, destination);
}

std::u16string ReadMediaAsText(CMedia& media)
{
    CRawByteReader reader(media);
    int64_t position = 0;
    return NSTextPackage::ReadUTF8Text(reader, &position, media.GetSize());
}

} // namespace NSTrasko
