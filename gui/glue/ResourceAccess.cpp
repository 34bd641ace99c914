/*
 * Finds resources by identifier and hands them out as pointers, copies or sizes. Searches end in
 * FindResourceInModule, which turns the identifier into the store's type text plus a number or a
 * UTF-8 name. COpenResourceFile calls it for its override and then for its primary module, and the
 * free readers at the end go through Require, which turns a null result into an exception. The
 * global module is state shared by the whole program; it is read while a COpenResourceFile is
 * built, so it has to be set before that.
 */
#include "gui/glue/ResourceAccess.h"

#include "base/FailureCodes.h"
#include "base/TextConversion.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace NSTrasko {

namespace {

// Built at the first call, so it can be used whatever the order of static initialisation. It
// starts empty, which means no override.
TSharedResourceModule& GlobalResourceModule()
{
    static TSharedResourceModule module;
    return module;
}

// Type texts of the store are four 8-bit characters; one that is not never matches.
bool StoreText(std::u16string_view text, std::string& out)
{
    out.clear();
    for (char16_t c : text) {
        if (c == 0 || c > 127)
            return false;
        out += char(c);
    }
    return true;
}

[[noreturn]] void ThrowNotFound() { NSCorvel::ThrowWithObjectType(std::runtime_error("")); }

const NSResources::TResource& Require(const COpenResourceFile& file, const TResourceID& id)
{
    const NSResources::TResource* resource = file.FindResource(id).second;
    if (!resource)
        ThrowNotFound();
    return *resource;
}

} // namespace

TResourceModule GetProgramResourceModule() { return TResourceModule(); }

const NSResources::TResource* FindResourceInModule(const TResourceModule& module, const TResourceID& id)
{
    std::string type;
    // An empty identifier, or a type with a zero or non-ASCII character, gives null before the
    // store is searched.
    if (id.IsEmpty() || !StoreText(id.GetType().GetComparedText(), type))
        return nullptr;
    const NSResources::TResourceBundle* bundle = module.GetBundle();
    if (id.IsNumeric())
        return bundle ? NSResources::FindResource(*bundle, type, id.GetID())
                      : NSResources::FindResource(type, id.GetID());
    auto byName = [&](const std::u16string& text) {
        const std::string name = NSTextPackage::UnicodeToUTF8(text, false);
        return bundle ? NSResources::FindResource(*bundle, type, name) : NSResources::FindResource(type, name);
    };
    // The store may keep one resource of a group by itself (as the program's dialogs are kept),
    // under the group's name and the sub-name joined by "/"; otherwise the group is found whole.
    if (id.HasSubName())
        if (const NSResources::TResource* found = byName(id.GetName() + u"/" + id.GetSubName()))
            return found;
    return byName(id.GetName());
}

const uint8_t* LoadResourceData(const TResourceModule& module, const TResourceID& id, uint64_t& size)
{
    // Cleared first, so the caller reads 0 when the lookup throws.
    size = 0;
    const NSResources::TResource* resource = FindResourceInModule(module, id);
    if (!resource)
        ThrowNotFound();
    size = resource->size;
    return resource->data;
}

void SetGlobalResourceModule(TSharedResourceModule module) { GlobalResourceModule() = std::move(module); }

COpenResourceFile::COpenResourceFile(bool useGlobal) : COpenResourceFile(GetProgramResourceModule(), useGlobal) {}

// The shared handle is copied here, so a later SetGlobalResourceModule leaves this object's search
// order as it was.
COpenResourceFile::COpenResourceFile(const TResourceModule& module, bool useGlobal)
    : fModule(module), fOverride(useGlobal ? GlobalResourceModule() : nullptr)
{}

COpenResourceFile::COpenResourceFile(const TResourceModule& module, const NSResources::TResourceBundle* secondModule)
    : fModule(module)
{
    // The empty deleter makes this a borrowed pointer: the caller keeps the bundle alive for as
    // long as this object searches it.
    if (secondModule)
        fOverride = TSharedResourceModule(secondModule, [](const NSResources::TResourceBundle*) {});
}

std::pair<TResourceModule, const NSResources::TResource*> COpenResourceFile::FindResource(const TResourceID& id) const
{
    if (fOverride) {
        const TResourceModule module(fOverride.get());
        if (const NSResources::TResource* found = FindResourceInModule(module, id))
            return {module, found};
    }
    // A miss also comes back with the primary module, so callers test the second member, not the
    // first.
    return {fModule, FindResourceInModule(fModule, id)};
}

std::unique_ptr<COwnedMemoryMedia> LoadResourceMedia(const COpenResourceFile& file, const TResourceID& id)
{
    const NSResources::TResource& resource = Require(file, id);
    auto media = std::make_unique<COwnedMemoryMedia>(int64_t(resource.size), resource.data);
    media->SetPosition(0);
    return media;
}

void ReadResource(const COpenResourceFile& file, const TResourceID& id, void* buffer, uint64_t& size, uint64_t maxBytes)
{
    const NSResources::TResource& resource = Require(file, id);
    // The whole size is reported even when the copy is cut: 100 bytes with maxBytes 40 copies 40
    // and sets size to 100, so a size above maxBytes tells the caller that bytes are left.
    size = resource.size;
    std::memcpy(buffer, resource.data, size_t(std::min<uint64_t>(resource.size, maxBytes)));
}

uint32_t GetResourceSize(const COpenResourceFile& file, const TResourceID& id)
{
    return uint32_t(Require(file, id).size);
}

} // namespace NSTrasko
