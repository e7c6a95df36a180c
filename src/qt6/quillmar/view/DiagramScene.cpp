/*
 * Keeps the lookup tables, the item maps and the click handling that the display modes of the
 * scene share. setProject() fills two kinds of index: one over top-level packages, where a later
 * duplicate GUID replaces an earlier one, and one over nested packages too, where the first is
 * kept. GUIDs occur with and without a "GUID " prefix, so lookups go through helpers that accept
 * both forms. A display starts with clearScene(), which deletes the items and empties the maps
 * pointing at them, and then creates new items. Presses and double clicks become signals carrying
 * the block's element, except while the Move tool is active. Hand-placed positions pass between
 * the position cache and the settings as a numbered list.
 */
#include "view/DiagramScene.h"

#include "model/DiagramPositionCache.h"
#include "view/BlockItem.h"
#include "view/PackageItem.h"
#include "view/StateItem.h"

#include <QDebug>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QSettings>

#include <algorithm>
#include <functional>

namespace quillmar {

namespace {

// The trailing space belongs to the prefix: "GUID 12ab" and "12ab" name the same element.
const QString kGuidPrefix = QStringLiteral("GUID ");
const QString kPositionsGroup = QStringLiteral("DiagramPositions");

// Fills index and names with every element of every top-level package, under the GUID as
// stored and, for a prefixed GUID, also without the prefix. Returns the number of elements.
template <typename Ptr>
int indexTopLevel(const RhapsodyProject::Ptr &project,
                  QList<Ptr> RhapsodySubsystem::*list,
                  QHash<QString, Ptr> &index, QHash<QString, QString> &names)
{
    int count = 0;
    for (const RhapsodySubsystem::Ptr &pkg : project->subsystems) {
        if (!pkg)
            continue;
        // The member pointer selects the list to walk, so classes and types share this loop.
        for (const Ptr &element : (*pkg).*list) {
            if (!element)
                continue;
            // insert() replaces an existing entry, so when two packages hold the same GUID the
            // later one wins in both hashes, and the element and its package name stay in step.
            index.insert(element->guid, element);
            names.insert(element->guid, pkg->name);
            const QString bare = DiagramScene::unprefixedGuid(element->guid);
            if (!bare.isEmpty()) {
                index.insert(bare, element);
                names.insert(bare, pkg->name);
            }
            // Counts elements, not keys: a prefixed GUID adds two keys but one to the count, and a
            // duplicate GUID is counted again.
            ++count;
        }
    }
    return count;
}

// Tries the GUID as given, then with the prefix added, then with it removed. For an element stored
// as "12ab", a search for "GUID 12ab" misses twice and hits on the third try. A null pointer means
// no form matched.
template <typename Ptr>
Ptr findByEitherKey(const QHash<QString, Ptr> &index, const QString &guid)
{
    if (const auto it = index.constFind(guid); it != index.constEnd())
        return it.value();
    if (const auto it = index.constFind(kGuidPrefix + guid); it != index.constEnd())
        return it.value();
    const QString bare = DiagramScene::unprefixedGuid(guid);
    if (!bare.isEmpty()) {
        if (const auto it = index.constFind(bare); it != index.constEnd())
            return it.value();
    }
    return Ptr();
}

// One key for both GUID forms.
QString normalizedKey(const QString &guid)
{
    // Unlike unprefixedGuid(), a GUID without the prefix comes back unchanged rather than empty,
    // so the result can serve directly as a key.
    return guid.startsWith(kGuidPrefix) ? guid.mid(kGuidPrefix.size()) : guid;
}

} // namespace

DiagramScene::DiagramScene(QObject *parent)
    : QGraphicsScene(parent)
{
    setBackgroundBrush(QColor(250, 250, 250));
}

DiagramScene::~DiagramScene() = default;

QString DiagramScene::unprefixedGuid(const QString &guid)
{
    return guid.startsWith(kGuidPrefix) ? guid.mid(kGuidPrefix.size()) : QString();
}

QRectF DiagramScene::lookupLayoutRect(const QHash<QString, QRectF> &layout, const QString &id)
{
    if (const auto it = layout.constFind(id); it != layout.constEnd())
        return it.value();
    // Switches to the other form: "GUID 12ab" becomes "12ab", and "12ab" becomes "GUID 12ab".
    const QString other = id.startsWith(kGuidPrefix) ? id.mid(kGuidPrefix.size()) : kGuidPrefix + id;
    return layout.value(other, QRectF(0, 0, 0, 0));
}

void DiagramScene::setProject(const RhapsodyProject::Ptr &project)
{
    // Must be set before the two build calls below, which read m_project rather than take a
    // parameter.
    m_project = project;
    m_drawnModel.reset();
    // Dropped even while the model is held still, because it describes the previous project.
    m_projectDrawnModel.reset();
    buildGlobalClassIndex();
    buildGlobalTypeIndex();
    // Emptied before the null check, so a null project leaves no class of the old one to be found.
    m_anyClassIndex.clear();
    m_anyClassPackageNames.clear();
    if (!project)
        return;
    // Depth first in model order; the first holder of a GUID wins.
    std::function<void(const RhapsodySubsystem::Ptr &)> visit = [&](const RhapsodySubsystem::Ptr &pkg) {
        if (!pkg)
            return;
        for (const RhapsodyClass::Ptr &cls : pkg->classes) {
            if (!cls)
                continue;
            // Stored under the bare form only; findClassAnywhere() normalises its argument the
            // same way, so one entry serves both forms.
            const QString bare = normalizedKey(cls->guid);
            if (!m_anyClassIndex.contains(bare)) {
                m_anyClassIndex.insert(bare, cls);
                m_anyClassPackageNames.insert(bare, pkg->name);
            }
        }
        for (const RhapsodySubsystem::Ptr &nested : pkg->subsystems)
            visit(nested);
    };
    for (const RhapsodySubsystem::Ptr &pkg : project->subsystems)
        visit(pkg);
}

// packageName may be null, and it is written only when a class is found; on a miss the caller's
// string keeps its value.
RhapsodyClass::Ptr DiagramScene::findClassAnywhere(const QString &guid, QString *packageName) const
{
    const QString key = normalizedKey(guid);
    const RhapsodyClass::Ptr cls = m_anyClassIndex.value(key);
    if (cls && packageName)
        *packageName = m_anyClassPackageNames.value(key);
    return cls;
}

void DiagramScene::buildGlobalClassIndex()
{
    m_globalClassIndex.clear();
    m_classPackageNames.clear();
    if (!m_project)
        return;
    const int count = indexTopLevel(m_project, &RhapsodySubsystem::classes, m_globalClassIndex,
                                    m_classPackageNames);
    qDebug() << "Built global class index with" << count << "classes from"
             << m_project->subsystems.size() << "packages";
}

void DiagramScene::buildGlobalTypeIndex()
{
    m_globalTypeIndex.clear();
    m_typePackageNames.clear();
    if (!m_project)
        return;
    const int count = indexTopLevel(m_project, &RhapsodySubsystem::types, m_globalTypeIndex,
                                    m_typePackageNames);
    qDebug() << "Built global type index with" << count << "types from"
             << m_project->subsystems.size() << "packages";
}

// Knows the classes of top-level packages only; findClassAnywhere() also reaches nested ones.
RhapsodyClass::Ptr DiagramScene::findGlobalClass(const QString &guid) const
{
    return findByEitherKey(m_globalClassIndex, guid);
}

RhapsodyType::Ptr DiagramScene::findGlobalType(const QString &guid) const
{
    return findByEitherKey(m_globalTypeIndex, guid);
}

QString DiagramScene::classPackageName(const RhapsodyClass::Ptr &cls) const
{
    // Looks up the GUID exactly as stored, which indexTopLevel() always inserts. A null class, or
    // one outside the top-level packages, gives an empty name.
    return cls ? m_classPackageNames.value(cls->guid) : QString();
}

QString DiagramScene::typePackageName(const RhapsodyType::Ptr &type) const
{
    return type ? m_typePackageNames.value(type->guid) : QString();
}

void DiagramScene::clearScene()
{
    m_domainConnections.clear();
    m_packageItems.clear();
    m_domainViewActive = false;
    // Deletes every item in the scene. The maps and lists emptied around this call hold plain
    // pointers to such items, so an entry left behind would dangle; a new member that keeps item
    // pointers has to be cleared here too.
    QGraphicsScene::clear();
    m_labelCells.clear();
    m_labelAnchors.clear();
    m_endLabelOffsets.clear();
    m_labelKeysUsed.clear();
    m_blockItems.clear();
    m_useCaseItems.clear();
    m_actorItems.clear();
    m_stateItems.clear();
    m_transitionItems.clear();
    m_lineStarts.clear();
    m_statechartDrawing.reset();
    m_lifelineItems.clear();
    m_currentDiagram.reset();
    m_currentSubsystem.reset();
    m_shownClassDiagram.reset();
    m_drawnLinkKeys.clear();
    m_noteBoxes.clear();
    m_graphicItems.clear();
    m_drawnModel.reset();
    // While the caller holds the model still, this index outlives the display and is dropped only
    // by setProject().
    if (!m_modelHeldStill)
        m_projectDrawnModel.reset();
    // A null rectangle removes any fixed scene rectangle, so the scene's extent follows its items
    // again.
    setSceneRect(QRectF());
}

bool DiagramScene::followsTool(QGraphicsItem *item)
{
    return dynamic_cast<BlockItem *>(item) != nullptr || dynamic_cast<StateItem *>(item) != nullptr;
}

void DiagramScene::setTool(DiagramTool tool)
{
    if (tool == m_currentTool)
        return;
    m_currentTool = tool;
    const QList<QGraphicsItem *> all = items();
    // Only items already in the scene are switched here, and only the kinds followsTool() accepts;
    // other items keep their flag.
    for (QGraphicsItem *item : all) {
        if (followsTool(item))
            item->setFlag(QGraphicsItem::ItemIsMovable, tool == Move);
    }
}

// cls must not be null. The scene takes ownership of the block, and the map only refers to it. A
// second block for the same GUID takes over the map entry while the first stays in the scene.
BlockItem *DiagramScene::createBlockItem(const RhapsodyClass::Ptr &cls, const QPointF &pos)
{
    auto *block = new BlockItem(cls);
    block->setPos(pos);
    addItem(block);
    m_blockItems.insert(cls->guid, block);
    return block;
}

BlockItem *DiagramScene::createExternalBlockItem(const RhapsodyClass::Ptr &cls, const QString &packageName)
{
    auto *block = new BlockItem(cls);
    block->setExternal(true, packageName);
    addItem(block);
    m_blockItems.insert(cls->guid, block);
    // Registered under the bare GUID as well, so both forms find the same block. It has no
    // position of its own yet; placing it is left to the caller.
    const QString bare = unprefixedGuid(cls->guid);
    if (!bare.isEmpty())
        m_blockItems.insert(bare, block);
    return block;
}

void DiagramScene::showClass(const RhapsodyClass::Ptr &cls)
{
    clearScene();
    if (cls)
        createBlockItem(cls, QPointF(50, 50));
}

void DiagramScene::displayDiagram(const RhapsodyDiagram::Ptr &diagram)
{
    clearScene();
    m_currentDiagram = diagram;
    if (!diagram)
        return;
    for (const DiagramItem &item : diagram->items) {
        // The chart's root is a frame for the others, not a block at the origin.
        if (item.isFrame)
            continue;
        // A substring test, so any type name containing either word counts; other items are not
        // drawn by this simple view.
        if (!item.type.contains(QLatin1String("Class")) && !item.type.contains(QLatin1String("Block")))
            continue;
        auto *block = new BlockItem(item.label);
        // The file's box begins where its outline does, not at the transform's offset.
        const bool hasArea = item.rect.width() > 0 && item.rect.height() > 0;
        // An item whose width or height is zero has no usable outline: it goes to its stored
        // position and keeps the block's own size.
        block->setPos(hasArea ? item.rect.topLeft() : item.position);
        if (hasArea)
            block->setSize(item.rect.size());
        block->setFileFonts(item);
        addItem(block);
    }
}

void DiagramScene::fitToView(QGraphicsView *view)
{
    if (!view)
        return;
    const QRectF bounds = itemsBoundingRect();
    // Nothing with an area to show leaves the view's current zoom and position alone.
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    // The margin is 20 scene units on each side, so contents of 400 x 300 are fitted as 440 x 340.
    view->fitInView(bounds.adjusted(-20, -20, 20, 20), Qt::KeepAspectRatio);
}

bool DiagramScene::clickedElement(QGraphicsItem *item, RhapsodyElement::Ptr &element)
{
    // The cast also turns a null item into null, which lets the double click handler pass the
    // result of itemAt() unchecked. Only the item itself is tested, not its parent.
    const auto *block = dynamic_cast<BlockItem *>(item);
    if (!block)
        return false;
    element = block->rhapsodyClass();
    return true;
}

void DiagramScene::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // The base class goes first so that items get their normal selection and dragging, also under
    // the Move tool, which reports no clicks.
    QGraphicsScene::mousePressEvent(event);
    if (m_currentTool == Move)
        return;
    QGraphicsItem *item = itemAt(event->scenePos(), QTransform());
    // The domain dependency view filters its arrows here before blocks are looked at.
    if (m_domainViewActive) {
        // A press on empty space shows all arrows again, and a press on a package filters them by
        // it. A press on another item leaves the filter as it is.
        if (!item)
            showAllDomainConnections();
        else if (auto *package = dynamic_cast<PackageItem *>(item))
            filterDomainConnections(package->m_guid);
    }
    if (!item)
        return;
    // A connected slot may clear the scene: take the element first and leave the item be.
    RhapsodyElement::Ptr element;
    if (clickedElement(item, element))
        emit elementClicked(element);
}

void DiagramScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsScene::mouseDoubleClickEvent(event);
    if (m_currentTool == Move)
        return;
    RhapsodyElement::Ptr element;
    if (clickedElement(itemAt(event->scenePos(), QTransform()), element))
        emit elementDoubleClicked(element);
}

void DiagramScene::saveCustomPositions(QSettings &settings)
{
    settings.beginGroup(kPositionsGroup);
    // Removing an empty key clears the whole current group. Otherwise going from five positions to
    // three would leave the entries of pos_3 and pos_4 behind.
    settings.remove(QString());
    // Sorted by key, so the same cache writes the same settings file.
    const QHash<QString, QPointF> positions = DiagramPositionCache::instance().positions();
    QStringList keys = positions.keys();
    std::sort(keys.begin(), keys.end());
    int i = 0;
    for (const QString &key : std::as_const(keys)) {
        const QPointF p = positions.value(key);
        // Keys are stored as values under a running number: the first position gives pos_0_key,
        // pos_0_x and pos_0_y. The names must match those read by loadCustomPositions().
        settings.setValue(QStringLiteral("pos_%1_key").arg(i), key);
        settings.setValue(QStringLiteral("pos_%1_x").arg(i), p.x());
        settings.setValue(QStringLiteral("pos_%1_y").arg(i), p.y());
        ++i;
    }
    settings.setValue(QStringLiteral("count"), i);
    settings.endGroup();
    qDebug() << "DiagramScene: Saved" << i << "custom positions";
}

void DiagramScene::loadCustomPositions(QSettings &settings)
{
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    // Loading replaces the cache rather than merging into it; with no stored count the loop does
    // not run and the cache ends up empty.
    cache.clear();
    settings.beginGroup(kPositionsGroup);
    const int n = settings.value(QStringLiteral("count"), 0).toInt();
    for (int i = 0; i < n; ++i) {
        const QString key = settings.value(QStringLiteral("pos_%1_key").arg(i)).toString();
        const double x = settings.value(QStringLiteral("pos_%1_x").arg(i)).toDouble();
        const double y = settings.value(QStringLiteral("pos_%1_y").arg(i)).toDouble();
        // An entry whose key is missing reads as an empty string and is skipped, so the number
        // logged below can be smaller than the stored count.
        if (!key.isEmpty())
            cache.setPosition(key, QPointF(x, y));
    }
    settings.endGroup();
    qDebug() << "DiagramScene: Loaded" << cache.positions().size() << "custom positions";
}

} // namespace quillmar
