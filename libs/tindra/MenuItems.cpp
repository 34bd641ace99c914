/*
 * Converts flat, depth-first arrays of menu records into trees of nodes and back, and compares and
 * counts such trees. In a record array an item's children follow it directly and name it by its
 * index in the whole array. Building nests the nodes by that index; flattening assigns indexes
 * afresh from where each record lands.
 */
#include "libs/tindra/MenuItems.h"

#include <algorithm>
#include <cstddef>
#include <stdexcept>

namespace NSViewPackage {

static_assert(sizeof(TMenuItem) == 576);
static_assert(offsetof(TMenuItem, fText) == 4);
static_assert(offsetof(TMenuItem, fFlags) == 516);
static_assert(offsetof(TMenuItem, fKey) == 520);
static_assert(offsetof(TMenuItem, fCommandId) == 564);
static_assert(offsetof(TMenuItem, fReserved) == 568);

namespace {

bool KeysEqual(const NSSkarv::TMenuKey& a, const NSSkarv::TMenuKey& b)
{
    return ReadRecordText(a.fText, 16) == ReadRecordText(b.fText, 16) && a.fMask == b.fMask && a.fZero == b.fZero &&
           a.fMatchMode == b.fMatchMode;
}

} // namespace

TMenuItemNode NodeFromRecord(const TMenuItem& record, uint32_t position)
{
    TMenuItemNode node;
    node.position = position;
    node.title = ReadRecordText(record.fText, 256);
    node.flags = record.fFlags;
    node.key = record.fKey;
    node.commandId = record.fCommandId;
    node.icon = CloneIcon(reinterpret_cast<NSSkarv::IIcon*>(record.fReserved));
    return node;
}

bool NodesEqual(const TMenuItemNode& a, const TMenuItemNode& b)
{
    if (&a == &b)
        return true;
    // Position counts too, so the same item moved to another index is unequal.
    if (a.position != b.position || a.flags != b.flags || a.commandId != b.commandId || a.title != b.title ||
        !KeysEqual(a.key, b.key))
        return false;
    // Two missing icons match; one missing icon does not.
    if (!a.icon || !b.icon) {
        if (a.icon || b.icon)
            return false;
    } else if (!IconsEqual(a.icon.get(), b.icon.get())) {
        return false;
    }
    return NodeListsEqual(a.items, b.items);
}

bool NodeListsEqual(const std::vector<TMenuItemNode>& a, const std::vector<TMenuItemNode>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!NodesEqual(a[i], b[i]))
            return false;
    return true;
}

uint32_t CountMenuItems(const std::vector<TMenuItemNode>& list)
{
    uint32_t n = 0;
    for (const TMenuItemNode& node : list)
        n += 1 + CountMenuItems(node.items);
    return n;
}

// Reads one level and recurses for children, stopping at the first record with another parent.
// Parents top, 0, 1, 0, top give two top items; the first has children 1 and 3, and 2 sits under
// 1. consumed counts nested records too, so the caller can skip them.
void BuildMenuItemTree(const TMenuItem* records, uint64_t byteSize, uint32_t parent, uint32_t* consumed,
                       std::vector<TMenuItemNode>& out)
{
    const uint64_t n = byteSize / sizeof(TMenuItem);
    uint64_t i = 0;
    *consumed = 0;
    std::vector<TMenuItemNode> level;
    while (i < n) {
        if (records[i].fParentIndex != parent)
            break;
        // In a nested call records starts just after the parent, so the index in the whole array
        // is i + parent + 1: with parent 0, i = 2 is record 3.
        const uint32_t position = parent == kTopLevel ? uint32_t(i) : uint32_t(i + parent + 1);
        level.push_back(NodeFromRecord(records[i], position));
        ++*consumed;
        ++i;
        if (i == n)
            break;
        if (records[i].fParentIndex == position) {
            uint32_t taken = 0;
            BuildMenuItemTree(records + i, byteSize - sizeof(TMenuItem) * i, position, &taken, level.back().items);
            *consumed += taken;
            i += taken;
        }
    }
    // Only trailing untitled items go, along with their children; they stay in consumed, or the
    // caller would resume too early.
    while (!level.empty() && level.back().title.empty())
        level.pop_back();
    out = std::move(level);
}

namespace {

uint32_t Flatten(const std::vector<TMenuItemNode>& list, uint32_t parent, TMenuItem* buffer, uint64_t capacity,
                 uint64_t start)
{
    uint64_t k = start;
    for (const TMenuItemNode& node : list) {
        // Records before this one are already written when this throws.
        if (k >= capacity)
            throw std::invalid_argument("bad buffer size");
        TMenuItem& record = buffer[k];
        record.fParentIndex = parent;
        WriteRecordText(record.fText, 256, node.title);
        record.fFlags = node.flags;
        record.fKey = node.key;
        record.fCommandId = node.commandId;
        // The node's own pointer, not a clone: it is good only while the node keeps its icon.
        record.fReserved = reinterpret_cast<uint64_t>(node.icon.get());
        ++k;
        // k - 1 is the record just written, which may differ from node.position once untitled
        // items were dropped.
        if (!node.items.empty())
            k += Flatten(node.items, uint32_t(k - 1), buffer, capacity, k);
    }
    return uint32_t(k - start);
}

} // namespace

uint32_t FlattenMenuItems(const std::vector<TMenuItemNode>& list, uint32_t parent, TMenuItem* buffer, uint64_t byteSize)
{
    return Flatten(list, parent, buffer, byteSize / sizeof(TMenuItem), 0);
}

} // namespace NSViewPackage
