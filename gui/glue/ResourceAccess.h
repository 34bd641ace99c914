#pragma once
// Whole resources of the program (dialog templates, pictures) by identifier. Resources live in
// modules: bundles of resources compiled into the program. A COpenResourceFile searches its
// override module first, when it has one, and then its primary module, by default the program's
// own resources. Nothing in the program sets an override. A missing resource is a
// std::runtime_error with an empty message.
#include "framework/COwnedMemoryMedia.h"
#include "framework/TResourceID.h"
#include "platform/resources/Resources.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace NSTrasko {

// A module: one bundle, or (no bundle) the program's own resources, every bundle compiled into it.
class TResourceModule
{
public:
    TResourceModule() = default;
    explicit TResourceModule(const NSResources::TResourceBundle* bundle) : fBundle(bundle) {}

    const NSResources::TResourceBundle* GetBundle() const { return fBundle; }
    bool IsProgram() const { return fBundle == nullptr; }
    bool operator==(const TResourceModule&) const = default;

private:
    const NSResources::TResourceBundle* fBundle{nullptr};
};

// A module shared by the objects that search it; its deleter says whether the holder owns it.
using TSharedResourceModule = std::shared_ptr<const NSResources::TResourceBundle>;

// The program's own resources.
TResourceModule GetProgramResourceModule();

// The resource in that one module, by type and number or by type and name (a sub-named one as
// name "/" sub-name when the module has it, else by its name); a list entry is found as its whole
// list, and the empty identifier never.
const NSResources::TResource* FindResourceInModule(const TResourceModule& module, const TResourceID& id);
// Read-only bytes that live as long as the module.
const uint8_t* LoadResourceData(const TResourceModule& module, const TResourceID& id, uint64_t& size);

// Puts a module in front of the program's own for the COpenResourceFile objects built from then on
// with useGlobal; an empty handle takes it away.
void SetGlobalResourceModule(TSharedResourceModule module);

class COpenResourceFile
{
public:
    // The program's own resources, behind the global module when useGlobal.
    explicit COpenResourceFile(bool useGlobal);
    COpenResourceFile(const TResourceModule& module, bool useGlobal);
    // The module, behind the second one (not owned) when there is one.
    COpenResourceFile(const TResourceModule& module, const NSResources::TResourceBundle* secondModule);

    // The override module when it holds the resource, else the primary module with the resource
    // or null.
    std::pair<TResourceModule, const NSResources::TResource*> FindResource(const TResourceID& id) const;
    bool HasResource(const TResourceID& id) const { return FindResource(id).second != nullptr; }
    const TResourceModule& GetModule() const { return fModule; }

private:
    TResourceModule fModule;
    TSharedResourceModule fOverride;
};

// A copy at position 0, owned by the caller.
std::unique_ptr<COwnedMemoryMedia> LoadResourceMedia(const COpenResourceFile& file, const TResourceID& id);
// Copies min(size, maxBytes) bytes; size is the resource's whole size.
void ReadResource(const COpenResourceFile& file, const TResourceID& id, void* buffer, uint64_t& size,
                  uint64_t maxBytes);
uint32_t GetResourceSize(const COpenResourceFile& file, const TResourceID& id);

} // namespace NSTrasko
