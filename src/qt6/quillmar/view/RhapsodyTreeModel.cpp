/*
 * Presents a project as a one-column tree for Qt views: a project row, folders for two groups of
 * packages, and the packages' contents. setProject() builds the upper rows inside a model reset,
 * while nested packages get a bare node that fetchMore() fills when a view opens it. An index
 * carries a raw TreeItem pointer, so nodes may be added or deleted only between the matching begin
 * and end calls. The root item is hidden, has no element and stands for the invalid index.
 * addSubsystem() and refreshSubsystem() change the tree later, and the GUIDs of added packages
 * decide which rows are green.
 */
#include "view/RhapsodyTreeModel.h"

#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/VirtualFolder.h"
#include "parser/GuidIndex.h"
#include "view/TreeItem.h"

#include <QDebug>
#include <QFile>
#include <QFont>
#include <QSet>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QRegularExpression>
#include <QSvgRenderer>

#include <algorithm>

namespace quillmar {

namespace {

const int elementRole = Qt::UserRole + 1;
const int guidRole = Qt::UserRole + 2;
const int typeRole = Qt::UserRole + 3;
const int stereotypesRole = Qt::UserRole + 4;
const int newPackageRole = Qt::UserRole + 5;

const int tooltipDescriptionLength = 200;
const int iconSizes[] = {16, 22, 24, 32, 48};

QColor newPackageColour() { return QColor(46, 204, 113); }
QColor privateAttributeColour() { return QColor(128, 128, 128); }

// Creates a node under parent; null elements get no node.
TreeItem *addNode(TreeItem *parent, const RhapsodyElement::Ptr &element, bool loaded)
{
    if (!element)
        return nullptr;
    auto *node = new TreeItem(element, parent);
    // `loaded` tells fetchMore() that the node's rows are complete. False is for nodes whose rows
    // may still come, such as a nested package.
    node->childrenLoaded = loaded;
    parent->appendChild(node);
    return node;
}

// A statechart with its states or an interaction with its lifelines, in list order.
template<typename Members>
void addWithMembers(TreeItem *parent, const RhapsodyElement::Ptr &container, const Members &members)
{
    if (TreeItem *node = addNode(parent, container, true)) {
        for (const auto &member : members)
            addNode(node, member, true);
    }
}

void addDiagramsOfType(TreeItem *parent, const RhapsodySubsystem &package, DiagramType type)
{
    // The diagrams of other types are left for populateSubsystem() to list directly under the
    // package.
    for (const RhapsodyDiagram::Ptr &diagram : package.diagrams) {
        if (diagram && diagram->diagramType == type)
            addNode(parent, diagram, true);
    }
}

// A state without a name shows its kind, so no row of the tree is blank.
QString unnamedStateText(const RhapsodyState &state)
{
    if (state.parentId.isEmpty() && state.stateType == RhapsodyState::Composite)
        return QStringLiteral("ROOT");
    switch (state.stateType) {
    case RhapsodyState::Initial: return QStringLiteral("Initial");
    case RhapsodyState::Final: return QStringLiteral("Final");
    case RhapsodyState::Choice: return QStringLiteral("Condition");
    case RhapsodyState::Junction: return QStringLiteral("Junction");
    case RhapsodyState::History: return QStringLiteral("History");
    case RhapsodyState::Termination: return QStringLiteral("Termination");
    case RhapsodyState::DiagramConnector: return QStringLiteral("Diagram connector");
    default: break;
    }
    // For the kinds without a word of their own, a missing parent decides: such a state is shown
    // as the root, one with a parent as a plain state.
    return state.parentId.isEmpty() ? QStringLiteral("ROOT") : QStringLiteral("State");
}

// The name of the statechart that a state diagram draws; empty when no named statechart of
// the package names the diagram. Files call every statechart's diagram "statechartdiagram_0".
QString statechartNameOf(const RhapsodySubsystem &package, const RhapsodyElement &element)
{
    const auto *diagram = dynamic_cast<const RhapsodyDiagram *>(&element);
    if (!diagram || diagram->diagramType != DiagramType::State || diagram->guid.isEmpty())
        return {};
    const QString id = normalizeGuid(diagram->guid);
    // The link runs from the chart to its diagram through diagramGuid, and both GUIDs are
    // normalised before they are compared. The first chart that matches gives the name.
    for (const RhapsodyStatechart::Ptr &chart : package.statecharts) {
        if (chart && !chart->name.isEmpty() && !chart->diagramGuid.isEmpty()
            && normalizeGuid(chart->diagramGuid) == id)
            return chart->name;
    }
    return {};
}

// The package whose rows hold the item: its nearest package ancestor.
const RhapsodySubsystem *packageAbove(const TreeItem *item)
{
    // The walk starts at the parent, so a package's own row does not count, and a nested package
    // is met before the one around it.
    for (const TreeItem *up = item ? item->parentItem() : nullptr; up; up = up->parentItem()) {
        if (const auto *package = dynamic_cast<const RhapsodySubsystem *>(up->element.get()))
            return package;
    }
    return nullptr;
}

// The text a row shows: a state diagram goes by its statechart's name, the rest by their own.
QString shownName(const RhapsodySubsystem &package, const RhapsodyElement &element)
{
    const QString chartName = statechartNameOf(package, element);
    return chartName.isEmpty() ? element.name : chartName;
}

bool hasDiagramOfType(const RhapsodySubsystem &package, DiagramType type)
{
    return std::any_of(package.diagrams.begin(), package.diagrams.end(),
                       [type](const RhapsodyDiagram::Ptr &d) { return d && d->diagramType == type; });
}

// Replaces every attribute match with attribute="colour", or, when the text has none, gives
// every path that attribute.
void recolourAttribute(QString &svg, const QRegularExpression &pattern, const QString &attribute,
                       const QString &colourName)
{
    const QString value = QStringLiteral("%1=\"%2\"").arg(attribute, colourName);
    // The patterns want "=" straight after the attribute's name, apart from spaces, so
    // stroke-width is not touched. Without a match, `<path d=` becomes `<path fill="#202020" d=`
    // when the colour is #202020.
    if (svg.contains(pattern))
        svg.replace(pattern, value);
    else
        svg.replace(QStringLiteral("<path "), QStringLiteral("<path ") + value + QLatin1Char(' '));
}

} // namespace

RhapsodyTreeModel::RhapsodyTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
{
}

RhapsodyTreeModel::~RhapsodyTreeModel()
{
    delete m_rootItem;
}

void RhapsodyTreeModel::setProject(const RhapsodyProject::Ptr &project)
{
    beginResetModel();
    // The old nodes may go only inside the reset, because views still hold indexes that point at
    // them until beginResetModel() has been called. With a null project the root stays null and
    // the model has no rows.
    delete m_rootItem;
    m_rootItem = nullptr;
    m_project = project;
    if (m_project)
        rebuildTree();
    endResetModel();
}

void RhapsodyTreeModel::clear()
{
    // Leaves the model as setProject() does for a null project.
    beginResetModel();
    delete m_rootItem;
    m_rootItem = nullptr;
    m_project.reset();
    endResetModel();
}

// Needs a non-null m_project and has to run inside a model reset, since it announces none of the
// rows it adds.
void RhapsodyTreeModel::rebuildTree()
{
    m_rootItem = new TreeItem(nullptr, nullptr);
    m_rootItem->childrenLoaded = true;
    TreeItem *projectNode = addNode(m_rootItem, m_project, true);

    // The folders know their parent from the start but are not yet in its list of children. They
    // are appended below once it is clear that they have rows.
    auto *pimNode = new TreeItem(VirtualFolder::createPimFolder(), projectNode);
    auto *psmNode = new TreeItem(VirtualFolder::createPsmFolder(), projectNode);
    pimNode->childrenLoaded = true;
    psmNode->childrenLoaded = true;

    for (const RhapsodySubsystem::Ptr &package : m_project->subsystems) {
        if (!package || !TreeItem::packageHasContent(*package))
            continue;
        // The suffix of the name decides: "Pump_PSM" goes to the PSM folder, "Pump" to the PIM
        // folder. addSubsystem() makes the same test, and the two have to stay alike or an added
        // package would change folders on the next rebuild.
        TreeItem *folder = package->name.endsWith(QLatin1String("_PSM")) ? psmNode : pimNode;
        TreeItem *node = addNode(folder, package, false);
        // Packages at the top are filled at once; the packages nested in them are not.
        populateSubsystem(node, package);
    }
    // An empty folder was never appended, so nothing but this pointer refers to it and it has to
    // be deleted here. The order of the list puts PIM before PSM.
    for (TreeItem *folder : {pimNode, psmNode}) {
        if (folder->childCount() > 0) {
            folder->sortChildren();
            projectNode->appendChild(folder);
        } else {
            delete folder;
        }
    }
    // Diagrams the project file keeps beside its packages, after the folders, in file order.
    for (const RhapsodyDiagram::Ptr &diagram : m_project->diagrams)
        addNode(projectNode, diagram, true);
}

// Appends rows to a node that is expected to have none, and sends no signals. The caller either
// works inside a reset or an announced insertion, or fills a node that no view knows yet, as
// insertPackageRows() does. Groups with nothing to show get no folder.
void RhapsodyTreeModel::populateSubsystem(TreeItem *item, const RhapsodySubsystem::Ptr &package)
{
    // Set before the null test, so that a node without a package also counts as complete and is
    // not asked for rows again.
    item->childrenLoaded = true;
    if (!package)
        return;
    const RhapsodySubsystem &p = *package;

    // Nested packages get a node marked as not loaded; their own contents are built when
    // fetchMore() reaches them. This keeps a deep project from being built whole at the start.
    for (const RhapsodySubsystem::Ptr &nested : p.subsystems) {
        if (nested && TreeItem::packageHasContent(*nested))
            addNode(item, nested, false);
    }

    if (!p.useCases.isEmpty() || !p.actors.isEmpty()) {
        TreeItem *folder = addNode(item, VirtualFolder::createUseCasesFolder(), true);
        for (const RhapsodyActor::Ptr &actor : p.actors)
            addNode(folder, actor, true);
        for (const RhapsodyUseCase::Ptr &useCase : p.useCases)
            addNode(folder, useCase, true);
        folder->sortChildren();
    }

    // One of the three is enough for the folder: a package may have loose states or state diagrams
    // without a statechart.
    if (!p.statecharts.isEmpty() || !p.states.isEmpty() || hasDiagramOfType(p, DiagramType::State)) {
        TreeItem *folder = addNode(item, VirtualFolder::createStatechartsFolder(), true);
        for (const RhapsodyStatechart::Ptr &chart : p.statecharts) {
            // addNode() would refuse a null chart, but chart->states is read before that call, so
            // the test has to be here.
            if (chart)
                addWithMembers(folder, chart, chart->states);
        }
        addDiagramsOfType(folder, p, DiagramType::State);
        // A state already listed under its statechart is not listed again beside it.
        // Told by object and by GUID: a JSON project's charts hold copies of the package's states.
        QSet<const RhapsodyState *> charted;
        QSet<QString> chartedGuids;
        for (const RhapsodyStatechart::Ptr &chart : p.statecharts) {
            if (chart) {
                for (const RhapsodyState::Ptr &state : chart->states) {
                    charted.insert(state.get());
                    // Empty GUIDs are left out. Otherwise one charted state without a GUID would
                    // hide every loose state that has none either; such states are told apart by
                    // object alone.
                    if (state && !state->guid.isEmpty())
                        chartedGuids.insert(state->guid);
                }
            }
        }
        for (const RhapsodyState::Ptr &state : p.states) {
            // A null state can pass this test, and addNode() then gives it no row.
            if (!charted.contains(state.get()) && !(state && chartedGuids.contains(state->guid)))
                addNode(folder, state, true);
        }
        // By the names the rows show, like every other folder (each name looked up once).
        QHash<const TreeItem *, QString> shown;
        for (const TreeItem *child : std::as_const(folder->children)) {
            if (child->element)
                shown.insert(child, shownName(p, *child->element));
        }
        // The sort is stable, so rows with equal names keep the order in which they were added:
        // charts, diagrams, loose states. A chart "Pump" and the diagram that goes by its name
        // compare as equal, and the chart stays ahead of its diagram.
        std::stable_sort(folder->children.begin(), folder->children.end(),
                         [&shown](const TreeItem *a, const TreeItem *b) {
                             return a->element && b->element
                                    && QString::compare(shown.value(a), shown.value(b), Qt::CaseInsensitive) < 0;
                         });
    }

    if (!p.interactions.isEmpty() || hasDiagramOfType(p, DiagramType::Sequence)) {
        TreeItem *folder = addNode(item, VirtualFolder::createInteractionModelsFolder(), true);
        for (const RhapsodyInteraction::Ptr &interaction : p.interactions) {
            if (interaction)
                addWithMembers(folder, interaction, interaction->lifelines);
        }
        addDiagramsOfType(folder, p, DiagramType::Sequence);
        folder->sortChildren();
    }

    // A block's attributes are added together with the block, so its node is complete at once and
    // needs no fetch. Attributes are marked as not loaded; fetchMore() would add nothing to them
    // and merely set the mark.
    for (const RhapsodyClass::Ptr &block : p.classes) {
        if (TreeItem *blockNode = addNode(item, block, true)) {
            for (const RhapsodyAttribute::Ptr &attribute : block->attributes)
                addNode(blockNode, attribute, false);
        }
    }

    for (const RhapsodyType::Ptr &type : p.types) {
        TreeItem *typeNode = addNode(item, type, false);
        // Only an enumeration lists its children as rows. Its node is marked complete after the
        // literals are in, and also when it has none, so hasChildren() then goes by the row count.
        if (typeNode && type->kind == TypeKind::Enumeration) {
            for (const RhapsodyElement::Ptr &literal : type->children)
                addNode(typeNode, literal, false);
            typeNode->childrenLoaded = true;
        }
    }

    // Sequence and state diagrams already stand in their folders above; listing them here too
    // would give one GUID two rows, and a search by GUID finds just the first.
    for (const RhapsodyDiagram::Ptr &diagram : p.diagrams) {
        if (diagram && diagram->diagramType != DiagramType::Sequence
            && diagram->diagramType != DiagramType::State)
            addNode(item, diagram, true);
    }

    item->sortChildren();
}

void RhapsodyTreeModel::insertPackageRows(const QModelIndex &index, TreeItem *item,
                                          const RhapsodySubsystem::Ptr &package)
{
    // Build the rows aside first: the insertion must be announced before they exist.
    TreeItem staging(item->element, nullptr);
    // The number of rows is known only after they are built, and beginInsertRows() needs it in
    // advance. The staging node is not part of the tree, so filling it needs no announcement.
    populateSubsystem(&staging, package);
    const int first = item->childCount();
    const int count = staging.childCount();
    // Qt takes the first and last row, both included: a node with 2 rows that gains 3 announces 2
    // to 4. An empty range cannot be announced, hence the test here and again at the end.
    if (count > 0)
        beginInsertRows(index, first, first + count - 1);
    for (TreeItem *child : std::as_const(staging.children)) {
        // The nodes were built with the staging node as parent. Without this line parent() would
        // follow a pointer to a local object that is gone after the return.
        child->parent = item;
        item->appendChild(child);
    }
    // The nodes belong to `item` now. The list has to be emptied before the staging node is
    // destroyed at the end of the function, or the nodes would have two owners.
    staging.children.clear();
    item->childrenLoaded = true;
    if (count > 0)
        endInsertRows();
}

RhapsodyElement::Ptr RhapsodyTreeModel::elementForIndex(const QModelIndex &index) const
{
    // An invalid index leads to the hidden root, whose element is null, so the caller gets null
    // for it as well.
    const TreeItem *item = itemForIndex(index);
    return item ? item->element : nullptr;
}

QModelIndex RhapsodyTreeModel::indexForGuid(const QString &guid) const
{
    if (!m_rootItem || guid.isEmpty())
        return {};
    return indexForItem(findItemByGuid(m_rootItem, guid));
}

QModelIndex RhapsodyTreeModel::indexForElement(const RhapsodyElement::Ptr &element) const
{
    if (!element)
        return {};
    // The row is looked up by GUID and not by object: another object with the same GUID finds the
    // same row, and an element without a GUID has no index.
    return indexForGuid(element->guid);
}

// Searches depth first and returns the first match, the node itself before its children. It sees
// built nodes only, so the contents of a package that has not been fetched are not found. The cost
// grows with the number of nodes.
TreeItem *RhapsodyTreeModel::findItemByGuid(TreeItem *item, const QString &guid) const
{
    if (!item)
        return nullptr;
    if (item->element && item->element->guid == guid)
        return item;
    for (TreeItem *child : std::as_const(item->children)) {
        if (TreeItem *found = findItemByGuid(child, guid))
            return found;
    }
    return nullptr;
}

TreeItem *RhapsodyTreeModel::itemForIndex(const QModelIndex &index) const
{
    if (index.isValid())
        return static_cast<TreeItem *>(index.internalPointer());
    // Null while no project is set, so callers have to test the result even for the invalid index.
    return m_rootItem;
}

QModelIndex RhapsodyTreeModel::indexForItem(TreeItem *item) const
{
    // The hidden root has to map to the invalid index, which is how Qt names the top level.
    // Passing this result to beginInsertRows() then works for each level.
    if (!item || item == m_rootItem)
        return {};
    return createIndex(item->row(), 0, item);
}

QModelIndex RhapsodyTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    TreeItem *parentItem = itemForIndex(parent);
    if (!parentItem)
        parentItem = m_rootItem;
    TreeItem *child = parentItem ? parentItem->child(row) : nullptr;
    if (!child)
        return {};
    // The node's address is stored in the index and read back by itemForIndex() and parent(). The
    // index is therefore good only as long as the node lives.
    return createIndex(row, column, child);
}

QModelIndex RhapsodyTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const TreeItem *item = static_cast<TreeItem *>(index.internalPointer());
    TreeItem *parentItem = item ? item->parentItem() : nullptr;
    // The project row hangs on the hidden root, so its parent is reported as the invalid index.
    if (!parentItem || parentItem == m_rootItem)
        return {};
    return createIndex(parentItem->row(), 0, parentItem);
}

int RhapsodyTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children.
    if (parent.column() > 0)
        return 0;
    const TreeItem *item = itemForIndex(parent);
    return item ? item->childCount() : 0;
}

int RhapsodyTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

bool RhapsodyTreeModel::hasChildren(const QModelIndex &parent) const
{
    const TreeItem *item = itemForIndex(parent);
    if (!item)
        return false;
    // Once a node is loaded or has rows, the real count decides. Before that the answer is a
    // forecast from the element, so a view can show an expander without the rows being built.
    if (item->childrenLoaded || item->childCount() > 0)
        return item->childCount() > 0;
    if (!item->element)
        return false;
    if (const auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(item->element))
        return TreeItem::packageHasRows(*package);
    return !item->element->children.isEmpty() || !item->element->aggregates.isEmpty();
}

bool RhapsodyTreeModel::canFetchMore(const QModelIndex &parent) const
{
    const TreeItem *item = itemForIndex(parent);
    return item && item->canFetchMore();
}

void RhapsodyTreeModel::fetchMore(const QModelIndex &parent)
{
    TreeItem *item = itemForIndex(parent);
    if (!item || item->childrenLoaded || !item->element)
        return;
    const auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(item->element);
    if (!package) {
        // Rows below elements other than packages are made in populateSubsystem(), so there is
        // nothing to add. The mark lets the test above end the next call early.
        item->childrenLoaded = true;
        return;
    }
    insertPackageRows(parent, item, package);
}

QVariant RhapsodyTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const TreeItem *item = itemForIndex(index);
    if (!item || !item->element)
        return {};
    const RhapsodyElement &element = *item->element;

    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (const auto *project = dynamic_cast<const RhapsodyProject *>(&element)) {
            // The version is added for both roles, so the text for editing differs from the name.
            // flags() does not make the project row editable, so a view opens no editor on it.
            if (!project->rhapsodyVersion.isEmpty())
                return QStringLiteral("%1 (%2)").arg(element.name, project->rhapsodyVersion);
        }
        if (role == Qt::DisplayRole && element.name.isEmpty()) {
            if (const auto *state = dynamic_cast<const RhapsodyState *>(&element))
                return unnamedStateText(*state);
        }
        if (role == Qt::DisplayRole && element.elementType == ElementType::Diagram) {
            // The diagram's own name stays for editing and the property panel.
            if (const RhapsodySubsystem *package = packageAbove(item)) {
                const QString chartName = statechartNameOf(*package, element);
                if (!chartName.isEmpty())
                    return chartName;
            }
        }
        return element.name;
    case Qt::DecorationRole:
        return iconForElement(item->element);
    case Qt::ToolTipRole:
        return toolTip(element);
    case Qt::FontRole: {
        QFont font;
        // Italics mark an abstract block and bold an attribute with the stereotype "key"; other
        // rows get a default font.
        if (element.elementType == ElementType::Block) {
            const auto *block = dynamic_cast<const RhapsodyClass *>(&element);
            if (block && block->modifier == ClassModifier::Abstract)
                font.setStyle(QFont::StyleItalic);
        } else if (element.elementType == ElementType::Attribute) {
            if (dynamic_cast<const RhapsodyAttribute *>(&element)
                && element.hasStereotype(QStringLiteral("key")))
                font.setWeight(QFont::Bold);
        }
        return font;
    }
    case Qt::ForegroundRole:
        return foreground(item);
    case elementRole:
        return QVariant::fromValue(item->element);
    case guidRole:
        return element.guid;
    case typeRole:
        return elementTypeToString(element.elementType);
    case stereotypesRole:
        return element.stereotypes;
    case newPackageRole:
        // True for the added package's own row alone, while foreground() also colours the rows
        // inside it.
        return element.elementType == ElementType::Package
               && m_newSubsystemGuids.contains(element.guid);
    default:
        return {};
    }
}

QVariant RhapsodyTreeModel::foreground(const TreeItem *item) const
{
    const RhapsodyElement &element = *item->element;
    // The package's own mark is tested first, since the walk below starts at its parent and would
    // miss it.
    if (element.elementType == ElementType::Package && m_newSubsystemGuids.contains(element.guid))
        return newPackageColour();
    // Contents of a package added at run time are green up to the next package down.
    for (const TreeItem *up = item->parentItem(); up && up->element; up = up->parentItem()) {
        if (up->element->elementType == ElementType::Package) {
            if (m_newSubsystemGuids.contains(up->element->guid))
                return newPackageColour();
            // The nearest package decides. An unmarked package inside a new one ends the walk, so
            // the rows below it keep their usual colour.
            break;
        }
    }
    if (element.elementType == ElementType::Attribute) {
        const auto *attribute = dynamic_cast<const RhapsodyAttribute *>(&element);
        if (attribute && attribute->visibility == Visibility::Private)
            return privateAttributeColour();
    }
    // With an invalid value the view falls back to its palette, so the text follows the current
    // theme.
    return {};
}

QString RhapsodyTreeModel::toolTip(const RhapsodyElement &element)
{
    // Uses the element's own name, so a state diagram listed under its statechart's name still
    // shows here what it is called itself.
    QString text = elementTypeToString(element.elementType) + QStringLiteral(": ") + element.name;
    if (!element.stereotypes.isEmpty())
        text += QStringLiteral("\n<<") + element.stereotypes.join(QStringLiteral(", "))
                + QStringLiteral(">>");
    const QString description = element.plainDescription();
    if (!description.isEmpty()) {
        // A description of 250 characters shows its first 200 and "..."; one of exactly 200 is
        // shown whole, without dots.
        text += QStringLiteral("\n\n") + description.left(tooltipDescriptionLength);
        if (description.size() > tooltipDescriptionLength)
            text += QStringLiteral("...");
    }
    return text;
}

bool RhapsodyTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    TreeItem *item = itemForIndex(index);
    if (!item || !item->element)
        return false;
    const QString newName = value.toString().trimmed();
    // A blank or unchanged name is refused before anything is touched, so no signal goes out and
    // the old name stays. The comparison uses the trimmed text: adding a space at the end is no
    // change.
    if (newName.isEmpty() || newName == item->element->name)
        return false;
    // Kept before the overwrite, because elementRenamed passes the old name on.
    const QString oldName = item->element->name;
    item->element->name = newName;
    // The project is told after the new name is in place and before the signals go out, so
    // listeners meet a project that has already been told.
    if (m_project && item->element->elementType == ElementType::Package)
        m_project->packageRenamed();
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit elementRenamed(item->element, oldName);
    return true;
}

QVariant RhapsodyTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Model");
    return {};
}

Qt::ItemFlags RhapsodyTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const TreeItem *item = itemForIndex(index);
    // The project and the folders can be selected but not renamed; rows for other elements open an
    // editor that ends in setData().
    if (!item || !item->element || item->element->elementType == ElementType::Project
        || item->element->elementType == ElementType::Folder)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void RhapsodyTreeModel::addSubsystem(const RhapsodySubsystem::Ptr &package)
{
    if (!m_rootItem || !m_project) {
        qWarning() << "RhapsodyTreeModel::addSubsystem: No project loaded";
        return;
    }
    if (!package) {
        qWarning() << "RhapsodyTreeModel::addSubsystem: No package given";
        return;
    }
    m_project->addSubsystem(package);
    // The project refuses a second package with a name or GUID it holds; a node for it would
    // show work that no save or export keeps.
    if (!m_project->subsystems.contains(package)) {
        qWarning() << "RhapsodyTreeModel::addSubsystem: The project already holds a package named"
                   << package->name << "or with GUID" << package->guid
                   << "; the new package is not added";
        return;
    }
    // Recorded before the rows are inserted, so foreground() gives green from the first time a
    // view asks for them.
    m_newSubsystemGuids.insert(package->guid);

    const bool psm = package->name.endsWith(QLatin1String("_PSM"));
    const QString prefix = psm ? QStringLiteral("PSM") : QStringLiteral("PIM");
    // The hidden root has the project node as its only child, put there by rebuildTree().
    TreeItem *projectNode = m_rootItem->child(0);
    if (!projectNode)
        return;
    TreeItem *folderNode = nullptr;
    for (TreeItem *child : std::as_const(projectNode->children)) {
        const auto folder = std::dynamic_pointer_cast<VirtualFolder>(child->element);
        // The folder is recognised by its type and the start of its name; a project diagram beside
        // it fails the cast and is passed over.
        if (folder && folder->name.startsWith(prefix)) {
            folderNode = child;
            break;
        }
    }
    // rebuildTree() drops a folder without rows, so the first package of its kind has to bring the
    // folder along. It is inserted as an empty row of its own and comes after the rows already
    // there, whichever they are.
    if (!folderNode) {
        const int row = projectNode->childCount();
        beginInsertRows(indexForItem(projectNode), row, row);
        folderNode = addNode(projectNode,
                             psm ? VirtualFolder::createPsmFolder() : VirtualFolder::createPimFolder(),
                             true);
        endInsertRows();
    }

    const int row = folderNode->childCount();
    // One row is announced, the package itself. Its contents are filled in before endInsertRows(),
    // when no view can have looked below the new row, so they need no signals of their own. The
    // package goes to the end of the folder and is not sorted in.
    beginInsertRows(indexForItem(folderNode), row, row);
    TreeItem *node = addNode(folderNode, package, false);
    populateSubsystem(node, package);
    endInsertRows();
    qDebug() << "RhapsodyTreeModel: Added new subsystem" << package->name << "to tree";
}

void RhapsodyTreeModel::refreshSubsystem(const RhapsodySubsystem::Ptr &package)
{
    if (!m_rootItem || !package)
        return;
    TreeItem *item = findItemByGuid(m_rootItem, package->guid);
    if (!item) {
        qWarning() << "RhapsodyTreeModel::refreshSubsystem: Subsystem not found in tree:"
                   << package->name;
        return;
    }
    const QModelIndex index = indexForGuid(package->guid);
    if (!index.isValid())
        return;
    // Removal has to be announced while the old rows still exist and can be counted, and an empty
    // range cannot be announced. Removing them first also means that insertPackageRows(), which
    // appends, starts at row 0 and leaves no row twice.
    if (item->childCount() > 0) {
        beginRemoveRows(index, 0, item->childCount() - 1);
        item->clearChildren();
        endRemoveRows();
    }
    insertPackageRows(index, item, package);
    // Inserting children does not make a view redraw the package's own row, so its name, icon and
    // colour are reported separately.
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::DecorationRole, Qt::ForegroundRole});
    qDebug() << "RhapsodyTreeModel: Refreshed subsystem" << package->name << "with"
             << item->childCount() << "children";
}

void RhapsodyTreeModel::clearNewSubsystemMark(const QString &guid)
{
    // Removed before the signal, so that a view asking again for the colour already gets the usual
    // one. A GUID without a row, such as one in a package not yet fetched, is just forgotten.
    m_newSubsystemGuids.remove(guid);
    const QModelIndex index = indexForGuid(guid);
    if (index.isValid())
        emit dataChanged(index, index, {Qt::ForegroundRole, newPackageRole});
}

QString RhapsodyTreeModel::iconPath(ElementType type)
{
    switch (type) {
    case ElementType::Project:
        return QStringLiteral(":/icons/project.svg");
    case ElementType::Package:
        return QStringLiteral(":/icons/package.svg");
    case ElementType::Attribute:
        return QStringLiteral(":/icons/attribute.svg");
    case ElementType::Type:
    case ElementType::Enumeration:
        return QStringLiteral(":/icons/type.svg");
    case ElementType::Literal:
        return QStringLiteral(":/icons/literal.svg");
    case ElementType::Stereotype:
        return QStringLiteral(":/icons/stereotype.svg");
    case ElementType::Diagram:
        return QStringLiteral(":/icons/diagram.svg");
    case ElementType::UseCase:
        return QStringLiteral(":/icons/usecase.svg");
    case ElementType::Actor:
        return QStringLiteral(":/icons/actor.svg");
    case ElementType::State:
        return QStringLiteral(":/icons/state.svg");
    case ElementType::Transition:
        return QStringLiteral(":/icons/transition.svg");
    case ElementType::Statechart:
        return QStringLiteral(":/icons/statechart.svg");
    case ElementType::Folder:
        return QStringLiteral(":/icons/folder.svg");
    // The remaining types share the block's picture, so a new element type has an icon even before
    // it gets a case here.
    default:
        return QStringLiteral(":/icons/block.svg");
    }
}

QIcon RhapsodyTreeModel::iconForElement(const RhapsodyElement::Ptr &element) const
{
    if (!element)
        return {};
    // The icons take the colour of the window text. Because the colour is part of the cache key, a
    // change of palette leads to freshly drawn icons, while those in the old colour stay in the
    // cache.
    const QString colourName = QGuiApplication::palette()
                                   .brush(QPalette::Current, QPalette::WindowText)
                                   .color()
                                   .name(QColor::HexRgb);
    // The resource is part of the key: an interaction and a sequence diagram share an icon
    // name but not a picture, and the first one drawn must not decide the other's.
    const QString path = iconPath(element->elementType);
    const QString key = element->iconName() + QLatin1Char('_') + colourName + QLatin1Char('_') + path;
    const auto cached = m_iconCache.constFind(key);
    if (cached != m_iconCache.constEnd())
        return cached.value();
    const QIcon icon = recolouredIcon(path, colourName);
    m_iconCache.insert(key, icon);
    return icon;
}

// Loads an SVG, puts the colour into its text and draws it at several sizes. Whenever a step
// fails, the plain icon from the path is returned, so a picture that cannot be recoloured does not
// leave the row without one by itself.
QIcon RhapsodyTreeModel::recolouredIcon(const QString &path, const QString &colourName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QIcon(path);
    QString svg = QString::fromUtf8(file.readAll());
    file.close();

    // Static, so the two patterns are compiled once and not for each icon.
    static const QRegularExpression fillPattern(QStringLiteral("\\bfill\\s*=\\s*\"[^\"]*\""));
    static const QRegularExpression strokePattern(QStringLiteral("\\bstroke\\s*=\\s*\"[^\"]*\""));
    recolourAttribute(svg, fillPattern, QStringLiteral("fill"), colourName);
    recolourAttribute(svg, strokePattern, QStringLiteral("stroke"), colourName);

    QSvgRenderer renderer(svg.toUtf8());
    if (!renderer.isValid())
        return QIcon(path);
    QIcon icon;
    // Each size is drawn from the vector picture, so a view that needs one of these sizes gets it
    // without a scaled and blurred pixmap.
    for (const int size : iconSizes) {
        QPixmap pixmap(size, size);
        // A new pixmap has undefined contents; without this the parts the picture leaves open
        // could show rubbish.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Painting has to be finished before the pixmap is handed to the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    if (icon.availableSizes(QIcon::Normal, QIcon::Off).isEmpty())
        return QIcon(path);
    return icon;
}

} // namespace quillmar
