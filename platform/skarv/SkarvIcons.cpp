// Icons and the native-image factory.

#include "platform/skarv/SkarvIcons.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>
#include <utility>
#include <png.h>
#include <sys/stat.h>

#include "platform/gdi/AlertSigns.h"
#include "platform/skarv/SkarvCore.h"

namespace NSSkarvImpl {

namespace {

// Every picture that is decoded or handed in stays within this side, so the largest takes 1024 *
// 1024 * 4 bytes, 4 MiB, and the size products below stay small.
constexpr uint32_t kMaxIconSide = 1024;
constexpr const char* kIconType = "ICON";
constexpr size_t kMaxIconKeyBytes = 1024;

// A signed 16-bit number in decimal, as icon keys give resource numbers.
bool IconNumber(const std::string& text, int32_t& id)
{
    size_t p = text[0] == '-' ? 1 : 0;
    // A lone '-' has no digits and is refused. The cap of five digits keeps value at 99999 at
    // most, so the multiplication below cannot overflow an int32_t.
    if (p == text.size() || text.size() - p > 5)
        return false;
    int32_t value = 0;
    for (; p < text.size(); ++p) {
        if (text[p] < '0' || text[p] > '9')
            return false;
        value = value * 10 + (text[p] - '0');
    }
    id = text[0] == '-' ? -value : value;
    // The range is checked after the sign is applied: "-32768" passes, while "32768" and "99999"
    // fail. Leading zeros count as digits, so "00128" gives 128 and "000128" is refused.
    return id >= INT16_MIN && id <= INT16_MAX;
}

// The icons alive, so that a native handle is checked before it is used.
std::mutex gLiveMutex;
// Built on first use. The function takes no lock itself, so a caller must hold gLiveMutex for as
// long as it uses the set.
std::unordered_set<const CIconImpl*>& LiveIcons()
{
    static std::unordered_set<const CIconImpl*> live;
    return live;
}

// Both constructors call this, which makes every icon object findable by its address from the
// moment it exists.
void AddLive(const CIconImpl* icon)
{
    std::lock_guard lock(gLiveMutex);
    LiveIcons().insert(icon);
}

// A new icon in the library's memory; a failed allocation is reported through out.
template <class... Args>
CIconImpl* NewIconObject(uint32_t& out, Args&&... args)
{
    // The constructor runs by placement new in this memory and registers the icon as live. out is
    // written on both paths, so callers can pass their own result code in and need not set it
    // again.
    void* memory = Skarv_New(sizeof(CIconImpl));
    if (!memory) {
        out = kSkarvOutOfMemory;
        return nullptr;
    }
    out = kSkarvSuccess;
    return new (memory) CIconImpl(std::forward<Args>(args)...);
}

} // namespace

CIconImpl::CIconImpl() { AddLive(this); }

// Copies the pictures by value, so the copy shares no pixels with its source. It enters the live
// set under its own address and is a separate native handle.
CIconImpl::CIconImpl(const CIconImpl& other)
    : IIcon(), fWidth(other.fWidth), fHeight(other.fHeight), fPixels(other.fPixels), fSource(other.fSource),
      fSizedOnly(other.fSizedOnly), fSizes(other.fSizes)
{
    AddLive(this);
}

// Runs before the members are destroyed, so a lookup can no longer find an icon whose pictures are
// going away.
CIconImpl::~CIconImpl()
{
    std::lock_guard lock(gLiveMutex);
    LiveIcons().erase(this);
}

// The handle is only compared with the addresses in the set and not dereferenced, so a stale
// number or 0 gives null. The lock covers the lookup alone; the returned pointer does not keep the
// icon alive.
CIconImpl* CIconImpl::FromNativeHandle(uint64_t handle)
{
    std::lock_guard lock(gLiveMutex);
    const auto found = LiveIcons().find(reinterpret_cast<const CIconImpl*>(handle));
    return found == LiveIcons().end() ? nullptr : const_cast<CIconImpl*>(*found);
}

IIcon* CIconImpl::Clone(uint32_t* result)
{
    uint32_t dummy = 0;
    return NewIconObject(result ? *result : dummy, *this);
}

// Equality takes in the source text as well as the pixels, so two icons that look alike but came
// from different sources differ. A null or foreign other is an answer of 0 with success, not an
// error.
uint32_t CIconImpl::IsEqual(IIcon* other, uint32_t* equal)
{
    if (!equal)
        return kSkarvInvalidArgument;
    auto* o = dynamic_cast<CIconImpl*>(other);
    *equal = (o && o->fWidth == fWidth && o->fHeight == fHeight && o->fPixels == fPixels && o->fSource == fSource &&
              o->fSizedOnly == fSizedOnly && o->fSizes == fSizes)
                 ? 1
                 : 0;
    return kSkarvSuccess;
}

// An icon with a single picture answers yes to every size, because GetIconImage falls back to that
// picture whatever size is asked for.
bool CIconImpl::HasSize(uint32_t size) const
{
    if (!fSizedOnly)
        return true;
    for (const TSizedPicture& picture : fSizes)
        if (picture.fSize == size)
            return true;
    return false;
}

// The count is the full number of sizes even when the buffer is too short, so a caller can ask
// with null first. With pictures of 16 and 48 and a capacity of 1, sizes receives 16 and count
// receives 2.
uint32_t CIconImpl::GetIconSizes(uint32_t* sizes, uint32_t capacity, uint32_t* count)
{
    if (!count)
        return kSkarvInvalidArgument;
    static const uint32_t kSizes[] = {16, 32, 48, 128};
    uint32_t n = 0;
    for (uint32_t size : kSizes)
        if (HasSize(size)) {
            if (sizes && n < capacity)
                sizes[n] = size;
            ++n;
        }
    *count = n;
    return kSkarvSuccess;
}

namespace {

// The squares of an icon sheet: size, left, top.
constexpr uint32_t kSheetWidth = 181, kSheetHeight = 130;
// Keep the rows in ascending size: TakeSheet takes the last stored picture as the largest. The
// squares reach at most column 132 + 48 = 180 and row 1 + 128 = 129, inside 181 x 130, so no read
// leaves the sheet.
constexpr uint32_t kSheetSquares[][3] = {{16, 132, 87}, {32, 132, 52}, {48, 132, 1}, {128, 1, 1}};

// Cuts the squares that hold anything out of the sheet; the largest is the icon's main picture.
void TakeSheet(CIconImpl& icon, const uint8_t* rgba)
{
    // Set even when the sheet turns out empty, so that HasSize then answers no for every size.
    icon.fSizedOnly = true;
    for (const auto& [size, left, top] : kSheetSquares) {
        CIconImpl::TSizedPicture picture{size, std::vector<uint32_t>(size_t(size) * size)};
        bool drawn = false;
        for (uint32_t y = 0; y < size; ++y)
            for (uint32_t x = 0; x < size; ++x) {
                // Rows of the sheet follow each other without padding, four bytes a pixel. The
                // first pixel of the 16 square lies at 4 * (87 * 181 + 132) = 63516.
                const uint8_t* p = rgba + 4 * (size_t(top + y) * kSheetWidth + left + x);
                picture.fPixels[size_t(y) * size + x] = PixelSurface_MakeARGB(p[3], p[0], p[1], p[2]);
                // One pixel with any alpha is enough to keep the square; a fully transparent
                // square counts as a size the icon does not have.
                drawn = drawn || p[3] != 0;
            }
        if (drawn)
            icon.fSizes.push_back(std::move(picture));
    }
    // A transparent 16 x 16 picture stands in, so that GetIconImage still has pixels to point at
    // although fSizes is empty.
    if (icon.fSizes.empty()) {
        icon.fWidth = icon.fHeight = 16;
        icon.fPixels.assign(16 * 16, 0);
        return;
    }
    icon.fWidth = icon.fHeight = icon.fSizes.back().fSize;
    icon.fPixels = icon.fSizes.back().fPixels;
}

// Null means only that memory ran out; the local code is dropped and the callers report the
// failure themselves.
CIconImpl* NewIcon(uint32_t side, uint32_t face, uint32_t mark, const std::string& source)
{
    uint32_t out = kSkarvSuccess;
    CIconImpl* icon = NewIconObject(out);
    if (!icon)
        return nullptr;
    icon->fWidth = icon->fHeight = side;
    icon->fPixels.assign(size_t(side) * side, 0);
    icon->fSource = source;
    // A plain generated picture: a framed square with a mark.
    for (uint32_t y = 2; y + 2 < side; ++y)
        for (uint32_t x = 4; x + 4 < side; ++x) {
            // With side 32 the frame runs along rows 2 and 29 and columns 4 and 27, and the mark
            // fills rows 11 to 15 and columns 11 to 20. Pixels outside the frame stay transparent.
            const bool edge = y == 2 || y + 3 == side || x == 4 || x + 5 == side;
            const bool inMark = y > side / 3 && y < side / 2 && x > side / 3 && x < 2 * side / 3;
            icon->fPixels[size_t(y) * side + x] = edge ? 0xFF404040 : inMark ? mark : face;
        }
    return icon;
}

// A sign's picture at each standard size, smallest first.
std::vector<CIconImpl::TSizedPicture> SignPictures(gdi::EAlertSign sign)
{
    std::vector<CIconImpl::TSizedPicture> pictures;
    for (uint32_t size : {16u, 32u, 48u, 128u})
        pictures.push_back({size, gdi::AlertSignPicture(sign, int32_t(size))});
    return pictures;
}

} // namespace

IIcon* CSkarvImpl::GetStandardIcon(uint32_t id, uint32_t* result)
{
    // Callers may pass no result. Binding out to a local then lets the rest of the method write
    // its code without testing for null.
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("GetStandardIcon", std::to_string(id));
    if (out != kSkarvSuccess)
        return nullptr;
    const std::string source = "standard/" + std::to_string(id);
    // Ids outside the alert signs still get an icon, generated and told apart by its source text.
    if (id < kStandardIconStop || id > kStandardIconCaution) {
        IIcon* icon = NewIcon(32, 0xFFFFFFE0, 0xFF2060C0 + (id & 0xFF), source);
        out = icon ? kSkarvSuccess : kSkarvOutOfMemory;
        return icon;
    }
    // The alerts' signs, drawn once at each standard size.
    static const std::vector<CIconImpl::TSizedPicture> kSigns[] = {SignPictures(gdi::EAlertSign::kStop),
                                                                   SignPictures(gdi::EAlertSign::kNote),
                                                                   SignPictures(gdi::EAlertSign::kWarn)};
    CIconImpl* icon = NewIconObject(out);
    if (!icon)
        return nullptr;
    icon->fSource = source;
    icon->fSizedOnly = true;
    // The row order of kSigns follows the ids counted from kStandardIconStop, and the range check
    // above keeps the subtraction from wrapping. The icon gets its own copy, so pixels handed out
    // by GetIconImage are not the shared ones.
    icon->fSizes = kSigns[id - kStandardIconStop];
    icon->fWidth = icon->fHeight = icon->fSizes.back().fSize;
    icon->fPixels = icon->fSizes.back().fPixels;
    return icon;
}

IIcon* CSkarvImpl::CreateIconFromFile(const char* url, uint32_t* result)
{
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("CreateIconFromFile");
    if (out != kSkarvSuccess)
        return nullptr;
    std::string path;
    // The length is bounded, so a url without a terminator is read no further than one byte past
    // the limit.
    if (!url || !CheckFileUrl(std::string(url, strnlen(url, kMaxFileUrlBytes + 1)), &path)) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    struct stat st
    {};
    // A path that stat cannot reach is no error; it gets the plain file picture.
    const bool folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    IIcon* icon = NewIcon(32, folder ? 0xFFE8C060 : 0xFFFFFFFF, 0xFF808080, folder ? "folder" : "file");
    out = icon ? kSkarvSuccess : kSkarvOutOfMemory;
    return icon;
}

IIcon* CSkarvImpl::CreateIconFromResource(const char* key, uint32_t* result)
{
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("CreateIconFromResource");
    if (out != kSkarvSuccess)
        return nullptr;
    // The key names an icon resource: its number in decimal, or its name.
    const std::string text = key ? std::string(key, strnlen(key, kMaxIconKeyBytes + 1)) : std::string();
    // At most one byte past the limit was read, which is enough to tell an overlong key from one
    // that just fits.
    if (text.empty() || text.size() > kMaxIconKeyBytes) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    int32_t id = 0;
    const bool numbered = IconNumber(text, id);
    // Checked before the result of IconNumber is used, so a key that is a name gives the call
    // sequence error while no provider is set, and the missing resource error afterwards.
    if (!fResources) {
        out = kSkarvIllegalCallSequence;
        return nullptr;
    }
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    // The resource provider finds resources by number; no icon has a name.
    if (!numbered || fResources->FindResource(kIconType, id, &data, &size) != kSkarvSuccess || !data) {
        out = kSkarvLogicError; // no such resource: no icon
        return nullptr;
    }
    // The resource is a PNG picture, bounded like every icon.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint32_t> pixels;
    // The order matters: the size cap comes before any parsing, and the header's dimensions are
    // checked before the pixel buffer is sized from them, so a small file claiming a huge picture
    // allocates nothing here.
    const bool read = size <= (64u << 20) && png_image_begin_read_from_memory(&image, data, size_t(size)) &&
                      image.width > 0 && image.height > 0 && image.width <= kMaxIconSide &&
                      image.height <= kMaxIconSide;
    if (read) {
        image.format = PNG_FORMAT_BGRA; // 0xAARRGGBB in memory order
        pixels.resize(size_t(image.width) * image.height);
    }
    // A row stride of 0 tells libpng that the rows are packed, which matches a buffer of exactly
    // width * height pixels.
    if (!read || !png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        // Needed when the header was read but its dimensions were refused: libpng still holds its
        // reading state then.
        png_image_free(&image);
        out = kSkarvFormatViolation;
        return nullptr;
    }
    CIconImpl* icon = NewIconObject(out);
    if (icon) {
        icon->fWidth = image.width;
        icon->fHeight = image.height;
        icon->fPixels = std::move(pixels);
        icon->fSource = std::string("resource/") + kIconType + "/" + std::to_string(id);
    }
    return icon;
}

IIcon* CSkarvImpl::CreateIconFromImage(const uint8_t* rgba, uint32_t width, uint32_t height, uint32_t* result)
{
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("CreateIconFromImage", std::to_string(width) + "x" + std::to_string(height));
    if (out != kSkarvSuccess)
        return nullptr;
    // The caller must supply width * height * 4 bytes; only the pointer and the sides can be
    // checked here.
    if (!rgba || width == 0 || height == 0 || width > kMaxIconSide || height > kMaxIconSide) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    CIconImpl* icon = NewIconObject(out);
    if (!icon)
        return nullptr;
    icon->fSource = "image";
    // The dimensions alone mark a sheet, so any picture of exactly 181 x 130 is cut into squares
    // instead of being kept whole.
    if (width == kSheetWidth && height == kSheetHeight) {
        TakeSheet(*icon, rgba);
        return icon;
    }
    icon->fWidth = width;
    icon->fHeight = height;
    icon->fPixels.resize(size_t(width) * height);
    for (size_t i = 0; i < icon->fPixels.size(); ++i) {
        const uint8_t* p = rgba + i * 4;
        icon->fPixels[i] = PixelSurface_MakeARGB(p[3], p[0], p[1], p[2]);
    }
    return icon;
}

uint64_t CSkarvImpl::GetNativeIcon(IIcon* icon, uint32_t size, uint32_t* result)
{
    // Only a null icon is reported as an error. A size the icon lacks gives the handle 0 together
    // with success, so callers have to test the handle too.
    if (result)
        *result = icon ? kSkarvSuccess : kSkarvInvalidArgument;
    // The handle is the icon itself; GetIconImage gives its pixels. An icon from a sheet has
    // none for a size the sheet left empty.
    const auto* impl = dynamic_cast<CIconImpl*>(icon);
    if (impl && !impl->HasSize(size))
        return 0;
    // FromNativeHandle reads this number back as a CIconImpl address, which relies on IIcon being
    // the first base of the object.
    return reinterpret_cast<uint64_t>(icon);
}

IIcon* CSkarvImpl::CreateIconFromNativeIcons(uint64_t smallIcon, uint64_t largeIcon, uint64_t reserved1,
                                             uint64_t reserved2, uint32_t* result)
{
    (void)reserved1, (void)reserved2;
    uint32_t dummy = 0;
    uint32_t& out = result ? *result : dummy;
    out = Enter("CreateIconFromNativeIcons");
    if (out != kSkarvSuccess)
        return nullptr;
    const CIconImpl* small = CIconImpl::FromNativeHandle(smallIcon);
    const CIconImpl* large = CIconImpl::FromNativeHandle(largeIcon);
    // 0 means that no icon was given, and one of the two is enough. A handle that is not 0 must be
    // alive even if the other would do: a dead small one with a living large one is refused.
    if ((smallIcon && !small) || (largeIcon && !large) || (!small && !large)) {
        out = kSkarvInvalidArgument;
        return nullptr;
    }
    return NewIconObject(out, large ? *large : *small); // the large picture when there is one
}

uint64_t CSkarvImpl::GetThemeHandle(const char16_t* className, uint32_t* result)
{
    (void)className;
    if (result)
        *result = kSkarvSuccess;
    return 0; // themes are never active: callers take the classic path
}

// The pixels stay the icon's own, so the surface is valid only while the icon lives and keeps its
// pictures. For a size without a picture the main one comes back in its own dimensions, so read
// width and height from the surface. The stride is in bytes: 64 for size 16.
uint32_t CSkarvImpl::GetIconImage(IIcon* icon, uint32_t size, PixelSurface* image)
{
    auto* impl = dynamic_cast<CIconImpl*>(icon);
    if (!impl || !image)
        return kSkarvInvalidArgument;
    // A sheet's picture of that size when it has one.
    for (CIconImpl::TSizedPicture& picture : impl->fSizes)
        if (picture.fSize == size) {
            image->pixels = picture.fPixels.data();
            image->width = image->height = int32_t(size);
            image->stride = int32_t(size * 4);
            return kSkarvSuccess;
        }
    image->pixels = impl->fPixels.data();
    image->width = int32_t(impl->fWidth);
    image->height = int32_t(impl->fHeight);
    image->stride = int32_t(impl->fWidth * 4);
    return kSkarvSuccess;
}

} // namespace NSSkarvImpl
