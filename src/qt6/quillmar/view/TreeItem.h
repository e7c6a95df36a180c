#pragma once

#include "model/RhapsodyElement.h"
#include "model/RhapsodySubsystem.h"

#include <QList>

namespace quillmar {

// One node of the project tree. Owns its children; holds its element alive.
class TreeItem
{
public:
    TreeItem(const RhapsodyElement::Ptr &element, TreeItem *parent);
    ~TreeItem();

    TreeItem(const TreeItem &) = delete;
    TreeItem &operator=(const TreeItem &) = delete;

    void appendChild(TreeItem *child);
    TreeItem *child(int row) const;
    int childCount() const;
    int row() const;
    TreeItem *parentItem() const;
    bool canFetchMore() const;
    void sortChildren();
    void clearChildren();
    void removeChild(int row);

    // A package gets a node only when it has content: blocks, types, diagrams, nested
    // packages, use cases, actors or loose states.
    static bool packageHasContent(const RhapsodySubsystem &package);
    // True when populating the package creates at least one row.
    static bool packageHasRows(const RhapsodySubsystem &package);

    QList<TreeItem *> children;
    RhapsodyElement::Ptr element;
    TreeItem *parent = nullptr;
    bool childrenLoaded = false;

private:
    mutable int m_row = -1;  // position among the parent's children when last numbered
};

} // namespace quillmar
