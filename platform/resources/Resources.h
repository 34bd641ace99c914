#pragma once

// The program's resources, compiled into the binary at build time and found
// by type and number (or name).
//
// A resource manifest lists one resource a line: TYPE ID FILE [options].
//   SSTR, SALR, SMNU, SHLP  text lists (checked at build time, kept as written)
//   DLOG                    dialog descriptions, compiled to the binary dialog-template form
//   PNGF, ICON              PNG files
//   CURS                    a PNG with its hot spot: "CURS 1400 busy.png hotspot 8 8"
// ID is a signed 16-bit number, or a name. The option name TEXT also lists the resource under
// that name (in double quotes when it holds blanks): "DLOG 1112 mono.dlg name "Group/Mono"".
// tavorin_add_resources() (cmake/Tavorin.cmake) compiles a manifest into a target.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace NSResources {

struct TResource
{
    const char* type; // four characters
    int32_t id;       // numbered resources
    const char* name; // named resources; null for numbered ones
    const uint8_t* data;
    size_t size;
};

struct TResourceBundle
{
    const TResource* resources;
    size_t count;
};

// Called by the generated code during start-up; bundles registered later are searched first.
bool RegisterBundle(const TResourceBundle* bundle);

const TResource* FindResource(std::string_view type, int32_t id);
const TResource* FindResource(std::string_view type, std::string_view name);
// The same in one bundle only.
const TResource* FindResource(const TResourceBundle& bundle, std::string_view type, int32_t id);
const TResource* FindResource(const TResourceBundle& bundle, std::string_view type, std::string_view name);

// ---- Text lists ----

enum class EPlatform { kAny, kWin, kMac };

struct TTextEntry
{
    uint32_t number{0};
    EPlatform platform{EPlatform::kAny};
    std::u16string text;
};

// UTF-8 with an optional byte-order mark; entries "N[-Win|-Mac] {text}" at the
// start of a line, "//" lines and blank lines ignored. False with a message
// (naming the line) for anything else.
bool ParseTextList(const uint8_t* data, size_t size, std::vector<TTextEntry>& entries, std::string* error);

// The entry this program reads among a list's entries of one number: the
// "-Win" form where there is one, else the form without a suffix; null for none.
const TTextEntry* PickTextEntry(const std::vector<TTextEntry>& entries, uint32_t entry);

// The text of entry in list number list of type (SSTR, SALR, SMNU, SHLP), picked as above.
std::optional<std::u16string> FindTextEntry(std::string_view type, int32_t list, uint32_t entry);

// ---- Cursors ----

struct TCursorResource
{
    uint16_t hotspotX{0};
    uint16_t hotspotY{0};
    const uint8_t* png{nullptr};
    size_t pngSize{0};
};
// A CURS resource: u16 hot spot x, u16 hot spot y (little-endian), then the PNG.
std::optional<TCursorResource> ReadCursor(const TResource& resource);

} // namespace NSResources
