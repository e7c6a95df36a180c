#include "view/TreeItem.h"

#include <algorithm>

namespace quillmar {

TreeItem::TreeItem(const RhapsodyElement::Ptr &element, TreeItem *parent)
    : element(element)
    , parent(parent)
{
}

TreeItem::~TreeItem()
{
    qDeleteAll(children);
}

void TreeItem::appendChild(TreeItem *child)
{
    children.append(child);
}

TreeItem *TreeItem::child(int row) const
{
    if (row < 0 || row >= children.size())
        return nullptr;
    return children.at(row);
}

int TreeItem::childCount() const
{
    return int(children.size());
}

int TreeItem::row() const
{
    if (!parent)
        return 0;
    const QList<TreeItem *> &siblings = parent->children;
    const auto numbered = [&] { return m_row >= 0 && m_row < siblings.size() && siblings.at(m_row) == this; };
    if (numbered())
        return m_row;
    // The siblings were added, sorted or removed since: number them all in one pass, so that
    // a view asking every row of a long list does not search the list for each one.
    for (qsizetype i = siblings.size() - 1; i >= 0; --i)
        siblings.at(i)->m_row = int(i);
    return numbered() ? m_row : -1;
}

TreeItem *TreeItem::parentItem() const
{
    return parent;
}

bool TreeItem::canFetchMore() const
{
    if (!element || childrenLoaded)
        return false;
    // A package's rows come from its lists, not from its child elements: a package holding
    // only diagrams has no child elements and must still open.
    if (const auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(element))
        return packageHasRows(*package);
    return !element->children.isEmpty();
}

void TreeItem::sortChildren()
{
    const auto byName = [](const TreeItem *a, const TreeItem *b) {
        return a->element && b->element
               && QString::compare(a->element->name, b->element->name, Qt::CaseInsensitive) < 0;
    };
    // Packages mostly come in name order already (a converted project lists its thousands of
    // modules so): one pass tells, and the sort is left for lists that need it. A row without
    // an element does not order against the others, so such a list is always sorted.
    const bool inOrder = std::all_of(children.cbegin(), children.cend(), [](const TreeItem *c) { return c->element; })
                         && std::is_sorted(children.cbegin(), children.cend(), byName);
    if (inOrder)
        return;
    // Stable, so that equal names keep the order in which the model lists them.
    std::stable_sort(children.begin(), children.end(), byName);
}

void TreeItem::clearChildren()
{
    qDeleteAll(children);
    children.clear();
}

void TreeItem::removeChild(int row)
{
    if (row < 0 || row >= children.size())
        return;
    delete children.takeAt(row);
}

bool TreeItem::packageHasContent(const RhapsodySubsystem &package)
{
    return !package.classes.isEmpty() || !package.types.isEmpty() || !package.diagrams.isEmpty()
           || !package.subsystems.isEmpty() || !package.useCases.isEmpty()
           || !package.actors.isEmpty() || !package.states.isEmpty();
}

bool TreeItem::packageHasRows(const RhapsodySubsystem &package)
{
    if (!package.classes.isEmpty() || !package.types.isEmpty() || !package.diagrams.isEmpty()
        || !package.useCases.isEmpty() || !package.actors.isEmpty() || !package.states.isEmpty()
        || !package.statecharts.isEmpty() || !package.interactions.isEmpty())
        return true;
    return std::any_of(package.subsystems.begin(), package.subsystems.end(),
                       [](const RhapsodySubsystem::Ptr &nested) {
                           return nested && packageHasContent(*nested);
                       });
}

} // namespace quillmar
