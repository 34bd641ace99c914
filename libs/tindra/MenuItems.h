#pragma once

// Menus as they cross the library's boundaries: flat arrays of 576-byte
// records naming their parents by index, depth first; inside, trees of nodes.

#include <cstdint>
#include <string>
#include <vector>

#include "libs/tindra/TindraSupport.h"

namespace NSViewPackage {

using NSSkarv::TMenuItem;

constexpr uint32_t kTopLevel = 0xFFFFFFFFu;

struct TMenuItemNode
{
    uint32_t position{0};
    std::u16string title;
    uint32_t flags{0};
    NSSkarv::TMenuKey key{};
    uint32_t commandId{0};
    TIconRef icon;
    std::vector<TMenuItemNode> items;
};

TMenuItemNode NodeFromRecord(const TMenuItem& record, uint32_t position);
bool NodesEqual(const TMenuItemNode& a, const TMenuItemNode& b);
bool NodeListsEqual(const std::vector<TMenuItemNode>& a, const std::vector<TMenuItemNode>& b);
uint32_t CountMenuItems(const std::vector<TMenuItemNode>& list);
// Builds the level of the parent from the records; consumed: how many records it took.
void BuildMenuItemTree(const TMenuItem* records, uint64_t byteSize, uint32_t parent, uint32_t* consumed,
                       std::vector<TMenuItemNode>& out);
// Writes the records depth first; std::invalid_argument "bad buffer size" when one does not fit.
uint32_t FlattenMenuItems(const std::vector<TMenuItemNode>& list, uint32_t parent, TMenuItem* buffer,
                          uint64_t byteSize);

} // namespace NSViewPackage
