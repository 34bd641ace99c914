/*
 * Converts a TDialogTemplate to binary dialog-template bytes and back. WriteDialogTemplate appends
 * the fields through CWriter, and ReadDialogTemplate takes them in the same order through CReader,
 * whose reads fail rather than pass the end of the data. Both branch on d.extended at the same
 * places, so a layout change has to be made in both. The older form has no room for help IDs, font
 * weight, italic or charset and cuts item IDs to 16 bits, so a round trip through it loses these.
 */
#include "platform/resources/DialogTemplate.h"

namespace NSResources {

namespace {

class CWriter
{
public:
    void U8(uint8_t v) { fBytes.push_back(v); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void Text(const std::u16string& text)
    {
        for (char16_t c : text)
            U16(c);
        U16(0);
    }
    void NameOrOrdinal(const TNameOrOrdinal& field)
    {
        if (field.isOrdinal) {
            U16(0xFFFF);
            U16(field.ordinal);
        } else {
            Text(field.name); // an empty name is the single 0 word
        }
    }
    // Pads to a multiple of 4 counted from the start of the template. It runs before each item,
    // not after, so the last item gets no padding behind it.
    void AlignTo4()
    {
        while (fBytes.size() % 4)
            U8(0);
    }
    std::vector<uint8_t> fBytes;
};

// Reads little-endian fields from bytes it does not own. fPos never passes fSize, so fSize - fPos
// cannot wrap, and comparing that difference with the wanted size avoids the overflow that fPos +
// n could have. A failed read of a longer field may leave fPos partway through it.
class CReader
{
public:
    CReader(const uint8_t* data, size_t size) : fData(data), fSize(size) {}

    bool U8(uint8_t& v)
    {
        if (fSize - fPos < 1)
            return false;
        v = fData[fPos++];
        return true;
    }
    bool U16(uint16_t& v)
    {
        if (fSize - fPos < 2)
            return false;
        v = uint16_t(fData[fPos] | (fData[fPos + 1] << 8));
        fPos += 2;
        return true;
    }
    bool U32(uint32_t& v)
    {
        uint16_t lo, hi;
        if (!U16(lo) || !U16(hi))
            return false;
        v = lo | (uint32_t(hi) << 16);
        return true;
    }
    bool S16(int16_t& v)
    {
        uint16_t u;
        if (!U16(u))
            return false;
        v = int16_t(u);
        return true;
    }
    bool Text(std::u16string& text)
    {
        text.clear();
        for (;;) {
            uint16_t c;
            if (!U16(c))
                return false;
            if (c == 0)
                return true;
            text += char16_t(c);
        }
    }
    bool NameOrOrdinal(TNameOrOrdinal& field)
    {
        field = {};
        if (fSize - fPos < 2)
            return false;
        // The first word is only peeked at: when it is not 0xFFFF it is already the first
        // character of the name, or the closing 0 of an empty one, and Text must read it again.
        const uint16_t first = uint16_t(fData[fPos] | (fData[fPos + 1] << 8));
        if (first == 0xFFFF) {
            fPos += 2;
            field.isOrdinal = true;
            return U16(field.ordinal);
        }
        return Text(field.name);
    }
    bool Skip(size_t n)
    {
        if (fSize - fPos < n)
            return false;
        fPos += n;
        return true;
    }
    // At position 18 this skips 2 bytes and at 20 none, as the outer % 4 turns a skip of 4 into 0.
    // The skipped bytes need not be zero.
    bool AlignTo4() { return Skip((4 - fPos % 4) % 4); }
    size_t Position() const { return fPos; }
    size_t Left() const { return fSize - fPos; }

private:
    const uint8_t* fData;
    size_t fSize;
    size_t fPos{0};
};

} // namespace

std::vector<uint8_t> WriteDialogTemplate(const TDialogTemplate& d)
{
    CWriter w;
    if (d.extended) {
        w.U16(1);
        w.U16(0xFFFF);
        w.U32(d.helpId);
        w.U32(d.exStyle);
        w.U32(d.style);
    } else {
        w.U32(d.style);
        w.U32(d.exStyle);
    }
    w.U16(uint16_t(d.items.size()));
    for (int16_t v : {d.x, d.y, d.cx, d.cy})
        w.U16(uint16_t(v));
    w.NameOrOrdinal(d.menu);
    w.NameOrOrdinal(d.windowClass);
    w.Text(d.title);
    // HasFont looks only at the style and the form, both of which the reader knows by this point,
    // so the two sides agree on whether font fields follow.
    if (d.HasFont()) {
        w.U16(d.pointSize);
        if (d.extended) {
            w.U16(d.weight);
            w.U8(d.italic);
            w.U8(d.charset);
        }
        w.Text(d.typeface);
    }
    for (const TDialogItemTemplate& item : d.items) {
        w.AlignTo4();
        if (d.extended) {
            w.U32(item.helpId);
            w.U32(item.exStyle);
            w.U32(item.style);
        } else {
            w.U32(item.style);
            w.U32(item.exStyle);
        }
        for (int16_t v : {item.x, item.y, item.cx, item.cy})
            w.U16(uint16_t(v));
        if (d.extended)
            w.U32(item.id);
        else
            w.U16(uint16_t(item.id));
        w.NameOrOrdinal(item.windowClass);
        w.NameOrOrdinal(item.title);
        // The older form counts the count word itself.
        const size_t count = item.creationData.size() + ((d.extended || item.creationData.empty()) ? 0 : 2);
        // With 6 bytes of data the older form writes 8 and the extended form 6; with no data both
        // write 0.
        w.U16(uint16_t(count));
        for (uint8_t b : item.creationData)
            w.U8(b);
    }
    return w.fBytes;
}

bool ReadDialogTemplate(const uint8_t* data, size_t size, TDialogTemplate& d, std::string* error)
{
    d = {};
    CReader r(data, size);
    auto fail = [&](const char* what) {
        if (error)
            *error = std::string(what) + " at byte " + std::to_string(r.Position());
        return false;
    };
    if (!data)
        return fail("no data");
    uint16_t first = 0, second = 0;
    if (size >= 4) {
        first = uint16_t(data[0] | (data[1] << 8));
        second = uint16_t(data[2] | (data[3] << 8));
    }
    d.extended = first == 1 && second == 0xFFFF;
    uint16_t count = 0;
    bool ok;
    if (d.extended)
        ok = r.Skip(4) && r.U32(d.helpId) && r.U32(d.exStyle) && r.U32(d.style);
    else
        ok = r.U32(d.style) && r.U32(d.exStyle);
    ok = ok && r.U16(count) && r.S16(d.x) && r.S16(d.y) && r.S16(d.cx) && r.S16(d.cy);
    if (!ok)
        return fail("header ends early");
    if (!r.NameOrOrdinal(d.menu) || !r.NameOrOrdinal(d.windowClass) || !r.Text(d.title))
        return fail("header text ends early");
    if (d.HasFont()) {
        ok = r.U16(d.pointSize);
        if (d.extended)
            ok = ok && r.U16(d.weight) && r.U8(d.italic) && r.U8(d.charset);
        if (!ok || !r.Text(d.typeface))
            return fail("font ends early");
    }
    // Each item takes at least 18 bytes: a count beyond the data is refused
    // before anything is reserved.
    if (uint64_t(count) * 18 > r.Left())
        return fail("more items than the data holds");
    // The 18 bytes are the older form's style, exStyle, four coordinates and ID: 4 + 4 + 8 + 2. A
    // count that passes can still be too large, so the reads below keep their own checks.
    d.items.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        TDialogItemTemplate item;
        if (!r.AlignTo4())
            return fail("item ends early");
        if (d.extended)
            ok = r.U32(item.helpId) && r.U32(item.exStyle) && r.U32(item.style);
        else
            ok = r.U32(item.style) && r.U32(item.exStyle);
        ok = ok && r.S16(item.x) && r.S16(item.y) && r.S16(item.cx) && r.S16(item.cy);
        if (d.extended) {
            ok = ok && r.U32(item.id);
        } else {
            uint16_t id = 0;
            ok = ok && r.U16(id);
            item.id = id;
        }
        if (!ok || !r.NameOrOrdinal(item.windowClass) || !r.NameOrOrdinal(item.title))
            return fail("item ends early");
        uint16_t extra = 0;
        if (!r.U16(extra))
            return fail("item ends early");
        // Undoes the writer's sum: in the older form 8 becomes 6, and 0 stays 0 because the writer
        // adds nothing for empty data.
        size_t bytes = extra;
        if (!d.extended && bytes >= 2)
            bytes -= 2;
        if (bytes > r.Left())
            return fail("creation data ends early");
        const size_t at = r.Position();
        // This copy goes round the reader, so the test against Left above is what keeps it inside
        // the data.
        item.creationData.assign(data + at, data + at + bytes);
        r.Skip(bytes);
        d.items.push_back(std::move(item));
    }
    return true;
}

} // namespace NSResources
