// Diagrams drawn as the file stores them: the nodes a Rhapsody diagram places (use cases,
// actors, blocks, package symbols) and the lines it draws between them (associations,
// generalisations, dependencies, containment arrows). The use case diagram and the
// project's own class diagrams are drawn here; a package's class diagram adds the actors,
// package symbols and lines its model passes do not give.

#include "view/DiagramScene.h"

#include "model/DiagramPositionCache.h"
#include "model/RhapsodyActor.h"
#include "view/ActorItem.h"
#include "view/BlockItem.h"
#include "view/DiagramFonts.h"
#include "view/DiagramSceneLookup.h"
#include "view/DrawnOutline.h"
#include "view/PackageItem.h"
#include "view/StateItem.h"
#include "view/UseCaseItem.h"

#include <QDebug>
#include <QGraphicsEllipseItem>
#include <QGraphicsLineItem>
#include <QGraphicsTextItem>
#include <QPen>

#include <QMap>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillmar {

namespace {

constexpr double kLineZ = -2;
constexpr double kLabelZ = 100;
constexpr int kNoteKind = 3;
constexpr int kFreeTextKind = 4;
constexpr int kBoxKind = 5;
constexpr int kStateKind = 6;
constexpr int kGraphicKind = 7;

const QString kInheritance = QStringLiteral("inheritance");
const QString kDependency = QStringLiteral("dependency");
const QString kContainment = QStringLiteral("containment");

QString bare(const QString &guid)
{
    return scenelookup::withoutGuidPrefix(guid);
}

QPen linePen(const QColor &color, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

// The model elements a diagram can name, by GUID without its prefix: every package of the
// project (nested ones included) and the shown package, walked depth first in model order;
// the first holder of a GUID wins.
struct DiagramScene::DrawnModel
{
    QHash<QString, RhapsodyClass::Ptr> classes;
    QHash<QString, QString> classPackages;
    QHash<QString, RhapsodyActor::Ptr> actors;
    QHash<QString, RhapsodyUseCase::Ptr> useCases;
    QHash<QString, RhapsodySubsystem::Ptr> packages;
    QHash<QString, QString> dependencyStereotypes;

    const RhapsodySubsystem *shown = nullptr;

    // The project's packages alone.
    explicit DrawnModel(const RhapsodyProject::Ptr &project)
    {
        if (project) {
            for (const RhapsodySubsystem::Ptr &package : project->subsystems)
                visit(package, 0);
        }
    }

    // The project's index and then the shown package. The hashes are shared with the
    // project's index, so a package of the project (already visited) costs no copy.
    DrawnModel(const DrawnModel &projectModel, const RhapsodySubsystem::Ptr &shownPackage)
        : DrawnModel(projectModel)
    {
        shown = shownPackage.get();
        visit(shownPackage, 0);
    }

    void visit(const RhapsodySubsystem::Ptr &package, int depth)
    {
        // Nesting is limited by the reader; the limit here only guards against a loop.
        if (!package || depth > 512 || visited.contains(package.get()))
            return;
        visited.insert(package.get());
        insertOnce(packages, package->guid, package);
        for (const RhapsodyClass::Ptr &cls : package->classes) {
            if (cls && insertOnce(classes, cls->guid, cls))
                classPackages.insert(bare(cls->guid), package->name);
        }
        for (const RhapsodyActor::Ptr &actor : package->actors) {
            if (actor)
                insertOnce(actors, actor->guid, actor);
        }
        for (const RhapsodyUseCase::Ptr &useCase : package->useCases) {
            if (useCase)
                insertOnce(useCases, useCase->guid, useCase);
        }
        for (const RhapsodySubsystem::DependencyInfo &dependency : package->dependencies) {
            const QString key = bare(dependency.guid);
            if (!key.isEmpty() && !dependencyStereotypes.contains(key))
                dependencyStereotypes.insert(key, dependency.stereotype);
        }
        for (const RhapsodySubsystem::Ptr &nested : package->subsystems)
            visit(nested, depth + 1);
    }

    template <typename Value>
    static bool insertOnce(QHash<QString, Value> &hash, const QString &guid, const Value &value)
    {
        const QString key = bare(guid);
        if (key.isEmpty() || hash.contains(key))
            return false;
        hash.insert(key, value);
        return true;
    }

    QSet<const RhapsodySubsystem *> visited;
};

namespace {

template <typename Item>
Item *itemUnder(const QHash<QString, Item *> &map, const QString &guid)
{
    if (guid.isEmpty())
        return nullptr;
    if (Item *item = map.value(guid))
        return item;
    if (Item *item = map.value(bare(guid)))
        return item;
    return map.value(QStringLiteral("GUID ") + bare(guid));
}

bool placesNode(const DiagramItem &item)
{
    return !item.modelGuid.isEmpty() && item.rect.width() > 0 && item.rect.height() > 0
           && item.kind != kNoteKind && item.kind != kFreeTextKind && item.kind != kBoxKind
           && item.kind != kStateKind && item.kind != kGraphicKind;
}

// Where a line's end, given on the file's rectangle of an item, lies on the item as drawn:
// moved with the item; on an item drawn at another size (a block sized by its text) on the
// same side, as far along it as the file has it where the drawn side reaches.
QPointF onDrawnItem(const QPointF &point, const QRectF &fileRect, const QRectF &drawn)
{
    if (!(fileRect.width() > 0 && fileRect.height() > 0) || drawn.isNull())
        return point;
    const QPointF moved = point + (drawn.topLeft() - fileRect.topLeft());
    if (std::abs(drawn.width() - fileRect.width()) < 0.5 && std::abs(drawn.height() - fileRect.height()) < 0.5)
        return moved;
    const double toLeft = std::abs(point.x() - fileRect.left());
    const double toRight = std::abs(point.x() - fileRect.right());
    const double toTop = std::abs(point.y() - fileRect.top());
    const double toBottom = std::abs(point.y() - fileRect.bottom());
    const double x = std::clamp(moved.x(), drawn.left(), drawn.right());
    const double y = std::clamp(moved.y(), drawn.top(), drawn.bottom());
    const double nearest = std::min({toLeft, toRight, toTop, toBottom});
    if (nearest == toLeft)
        return {drawn.left(), y};
    if (nearest == toRight)
        return {drawn.right(), y};
    if (nearest == toTop)
        return {x, drawn.top()};
    return {x, drawn.bottom()};
}

// An elbow between two points no longer in line, keeping the side the file leaves from.
void keepAxisParallel(QList<QPointF> &route, qsizetype from, bool verticalFirst)
{
    const QPointF a = route.at(from);
    const QPointF b = route.at(from + 1);
    if (std::abs(a.x() - b.x()) < 0.5 || std::abs(a.y() - b.y()) < 0.5)
        return;
    route.insert(from + 1, verticalFirst ? QPointF(a.x(), b.y()) : QPointF(b.x(), a.y()));
}

} // namespace

QRectF DiagramScene::drawnBody(QGraphicsItem *item)
{
    if (!item)
        return QRectF();
    if (auto *block = dynamic_cast<BlockItem *>(item))
        return block->mapRectToScene(block->m_rect);
    if (auto *useCase = dynamic_cast<UseCaseItem *>(item))
        return useCase->mapRectToScene(useCase->m_rect);
    if (auto *actor = dynamic_cast<ActorItem *>(item))
        return actor->mapRectToScene(actor->m_rect);
    if (auto *package = dynamic_cast<PackageItem *>(item)) {
        // The file's outline holds the name tab above the body.
        const QRectF body = package->m_rect.normalized();
        return package->mapRectToScene(body.adjusted(0, -package->m_tabHeight, 0, 0));
    }
    if (auto *state = dynamic_cast<StateItem *>(item))
        return state->mapRectToScene(state->m_rect);
    return item->sceneBoundingRect();
}

bool DiagramScene::drawsLineKind(const DiagramConnection &connection)
{
    static const QStringList undrawn = {QStringLiteral("CGIObjectLink"), QStringLiteral("CGIInformationFlow"),
                                        QStringLiteral("CGIAnchor")};
    return !undrawn.contains(connection.type);
}

QString DiagramScene::undrawnGraphicsText(const RhapsodyDiagram &diagram)
{
    // Named as a modeller calls them ("one|many"); sorted by name so the text is the same
    // every time.
    static const QHash<int, QString> elementBoxes = {
        {198, QStringLiteral("attribute box|attribute boxes")}, {199, QStringLiteral("operation box|operation boxes")},
        {200, QStringLiteral("type box|type boxes")},      {206, QStringLiteral("stereotype box|stereotype boxes")},
        {207, QStringLiteral("tag box|tag boxes")},       {212, QStringLiteral("event box|event boxes")},
        {241, QStringLiteral("picture of another diagram|pictures of other diagrams")},
    };
    static const QHash<QString, QString> kinds = {
        {QStringLiteral("CGIGenericElement"), QStringLiteral("element box|element boxes")},
        {QStringLiteral("CGIPortConnector"), QStringLiteral("port|ports")},
        {QStringLiteral("CGIObjectInstance"), QStringLiteral("part|parts")},
        {QStringLiteral("CGIFreeShape"), QStringLiteral("free shape|free shapes")},
        {QStringLiteral("CGIImage"), QStringLiteral("image|images")},
        {QStringLiteral("CGIActionState"), QStringLiteral("action|actions")},
        {QStringLiteral("CGINode"), QStringLiteral("node|nodes")},
        {QStringLiteral("CGIComponent"), QStringLiteral("component|components")},
        {QStringLiteral("CGIComponentInstance"), QStringLiteral("component instance|component instances")},
        {QStringLiteral("CGIPartition"), QStringLiteral("partition|partitions")},
        {QStringLiteral("CGISwimlaneFrame"), QStringLiteral("swimlane frame|swimlane frames")},
        {QStringLiteral("CGIObjectLink"), QStringLiteral("connector|connectors")},
        {QStringLiteral("CGIInformationFlow"), QStringLiteral("item flow|item flows")},
        {QStringLiteral("CGIAnchor"), QStringLiteral("note anchor|note anchors")},
        {QStringLiteral("CGIMscInteractionOperator"), QStringLiteral("fragment|fragments")},
        {QStringLiteral("CGIMscInteractionOperand"), QStringLiteral("operand|operands")},
        {QStringLiteral("CGIMscInteractionOccurrence"), QStringLiteral("reference|references")},
        {QStringLiteral("CGIMscExecutionOccurrence"), QStringLiteral("activation bar|activation bars")},
        {QStringLiteral("CGIMscStopConnector"), QStringLiteral("destruction mark|destruction marks")},
        // Shapes the sequence and statechart views leave out.
        {QStringLiteral("CGIAnnotation"), QStringLiteral("note|notes")},
        {QStringLiteral("CGIFreeText"), QStringLiteral("free text|free texts")},
        {QStringLiteral("CGIBox"), QStringLiteral("box|boxes")},
        {QStringLiteral("CGIClass"), QStringLiteral("block|blocks")},
        {QStringLiteral("CGIPackage"), QStringLiteral("package|packages")},
        {QStringLiteral("IUseCase"), QStringLiteral("use case|use cases")},
        {QStringLiteral("IActor"), QStringLiteral("actor|actors")},
        {QStringLiteral("CGIState"), QStringLiteral("state|states")},
        {QStringLiteral("CGIConnector"), QStringLiteral("state|states")},
        {QStringLiteral("IClassifierRole"), QStringLiteral("lifeline|lifelines")},
    };
    static const QHash<int, QString> annotations = {
        {173, QStringLiteral("comment|comments")},
        {176, QStringLiteral("requirement|requirements")},
        {177, QStringLiteral("requirement|requirements")},
    };
    QMap<QString, int> counts;
    const auto count = [&](const QString &type, int graphicType) {
        QString name = type == QLatin1String("CGIGenericElement") ? elementBoxes.value(graphicType)
            : type == QLatin1String("CGIAnnotation")              ? annotations.value(graphicType)
                                                                  : QString();
        if (name.isEmpty())
            name = kinds.value(type, type.isEmpty() ? QStringLiteral("other graphic|other graphics")
                                                    : type + QLatin1Char('|') + type);
        ++counts[name];
    };
    // Besides the graphics no view draws, the sequence view draws only lifelines (and blocks
    // as lifelines where there are none), the statechart views states, connectors and the
    // chart's notes, free texts and boxes.
    const auto leftOut = [&](const DiagramItem &item) {
        if (item.kind == kGraphicKind)
            return true;
        switch (diagram.diagramType) {
        case DiagramType::Sequence:
            return item.kind == kNoteKind || item.kind == kFreeTextKind || item.kind == kBoxKind
                || item.kind == kStateKind;
        case DiagramType::State:
            return item.kind != kStateKind && item.kind != kNoteKind && item.kind != kFreeTextKind
                && item.kind != kBoxKind;
        default:
            return false;
        }
    };
    for (const DiagramItem &item : diagram.items) {
        // The chart's root and its frame are the diagram itself, not something in it.
        if (item.isFrame || item.type == QLatin1String("CGIDiagramFrame"))
            continue;
        if (leftOut(item))
            count(item.type, item.graphicType);
    }
    for (const DiagramConnection &connection : diagram.connections) {
        if (!drawsLineKind(connection))
            count(connection.type, connection.graphicType);
    }
    if (counts.isEmpty())
        return QString();
    QStringList parts;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const int form = it.value() == 1 ? 0 : 1;
        parts.append(QStringLiteral("%1 %2").arg(it.value()).arg(it.key().section(QLatin1Char('|'), form, form)));
    }
    return QStringLiteral("Not drawn in this view: %1").arg(parts.join(QStringLiteral(", ")));
}

QList<QPointF> DiagramScene::followedRoute(const DiagramConnection &connection, const QRectF &sourceRect,
                                           QGraphicsItem *source, const QRectF &targetRect, QGraphicsItem *target)
{
    const QList<QPointF> &file = connection.route;
    if (file.size() < 2)
        return {};
    QList<QPointF> route = file;
    route.first() = onDrawnItem(file.first(), sourceRect, drawnBody(source));
    route.last() = onDrawnItem(file.last(), targetRect, drawnBody(target));
    if (connection.lineStyle != QLatin1String("rectilinear_arrows") || route == file)
        return route;
    // Moved ends of an axis-parallel line: elbows keep every segment level or upright.
    const auto upright = [](const QPointF &a, const QPointF &b) {
        return std::abs(a.x() - b.x()) <= std::abs(a.y() - b.y());
    };
    if (file.size() == 2) {
        const QPointF a = route.first();
        const QPointF b = route.last();
        if (upright(file.first(), file.last())) {
            const double my = (a.y() + b.y()) / 2;
            route = {a, QPointF(a.x(), my), QPointF(b.x(), my), b};
        } else {
            const double mx = (a.x() + b.x()) / 2;
            route = {a, QPointF(mx, a.y()), QPointF(mx, b.y()), b};
        }
        return route;
    }
    // The bend next to a moved end slides with it along the segment after it, which keeps
    // its level (or upright); a single bend that cannot serve both ends gets an elbow.
    const bool firstUpright = upright(file.first(), file.at(1));
    const bool lastUpright = upright(file.at(file.size() - 2), file.last());
    const qsizetype n = route.size();
    if (firstUpright)
        route[1].setX(route.first().x());
    else
        route[1].setY(route.first().y());
    if (lastUpright)
        route[n - 2].setX(route.last().x());
    else
        route[n - 2].setY(route.last().y());
    keepAxisParallel(route, 0, firstUpright);
    return route;
}

QPointF DiagramScene::borderPoint(QGraphicsItem *item, const QPointF &towards)
{
    // The outline as drawn, without the bounding margin or a name standing out.
    const QRectF r = DiagramScene::drawnBody(item);
    const bool ellipse = dynamic_cast<UseCaseItem *>(item) != nullptr;
    const QPointF c = r.center();
    const QPointF d = towards - c;
    const double a = r.width() / 2;
    const double b = r.height() / 2;
    if ((d.x() == 0 && d.y() == 0) || a <= 0 || b <= 0)
        return c;
    double k;
    if (ellipse)
        k = 1.0 / std::sqrt((d.x() / a) * (d.x() / a) + (d.y() / b) * (d.y() / b));
    else
        k = std::min(d.x() != 0 ? a / std::abs(d.x()) : 1e300, d.y() != 0 ? b / std::abs(d.y()) : 1e300);
    return c + d * std::min(k, 1.0);
}

QList<QPointF> DiagramScene::endsOnOutlines(QList<QPointF> route, const QGraphicsItem *source,
                                            const QGraphicsItem *target)
{
    if (route.size() < 2)
        return route;
    const qsizetype n = route.size();
    route[0] = DrawnOutline::endOn(DrawnOutline::of(source), route.at(1), route.at(0));
    route[n - 1] = DrawnOutline::endOn(DrawnOutline::of(target), route.at(n - 2), route.at(n - 1));
    return route;
}

void DiagramScene::redrawUseCaseDiagramLines()
{
    if (!m_currentDiagram || m_shownClassDiagram)
        return;
    removeConnectionItems();
    m_drawnLinkKeys.clear();
    drawDiagramLines(m_currentDiagram);
}

const DiagramScene::DrawnModel &DiagramScene::drawnModel()
{
    if (!m_drawnModel || m_drawnModel->shown != m_currentSubsystem.get()) {
        if (!m_projectDrawnModel)
            m_projectDrawnModel = std::make_shared<const DrawnModel>(m_project);
        m_drawnModel = std::make_shared<const DrawnModel>(*m_projectDrawnModel, m_currentSubsystem);
    }
    return *m_drawnModel;
}

QList<BlockItem *> DiagramScene::placeDiagramNodes(const RhapsodyDiagram::Ptr &diagram, bool blocks,
                                                   const QString &ownPackageName)
{
    QList<BlockItem *> made;
    if (!diagram)
        return made;
    const DrawnModel &model = drawnModel();
    // A symbol drawn inside another lies above it: parents first, children on top.
    QHash<QString, QString> parentOf;
    for (const DiagramItem &item : diagram->items)
        parentOf.insert(bare(item.id), bare(item.parentId));
    const auto depth = [&](const DiagramItem &item) {
        int levels = 0;
        for (QString at = bare(item.parentId); !at.isEmpty() && levels < 64; at = parentOf.value(at))
            ++levels;
        return levels;
    };
    for (const DiagramItem &item : diagram->items) {
        if (!placesNode(item))
            continue;
        const QString graphic = bare(item.id);
        if (!graphic.isEmpty() && m_graphicItems.contains(graphic))
            continue;
        const QString key = bare(item.modelGuid);
        // An element the diagram draws again gets an item of its own for that copy; the maps
        // by element keep the first.
        const bool copy = itemUnder(m_blockItems, key) || itemUnder(m_actorItems, key)
                          || itemUnder(m_useCaseItems, key) || itemUnder(m_packageItems, key);
        const QRectF &r = item.rect;
        QGraphicsItem *drawn = nullptr;
        if (const RhapsodyActor::Ptr actor = model.actors.value(key)) {
            ActorItem *figure = nullptr;
            if (copy) {
                figure = new ActorItem(actor->name);
                figure->m_guid = actor->guid;
                figure->setPos(r.topLeft());
                addItem(figure);
            } else {
                figure = createActorItem(actor, r.topLeft());
            }
            figure->setSize(r);
            figure->setFileFonts(item);
            drawn = figure;
        } else if (const RhapsodyUseCase::Ptr useCase = model.useCases.value(key)) {
            // Sized as drawn: ellipses the file places side by side do not cover each other.
            UseCaseItem *ellipse = nullptr;
            if (copy) {
                ellipse = new UseCaseItem(useCase->name);
                ellipse->m_guid = useCase->guid;
                ellipse->m_extensionPoints = useCase->extensionPoints;
                ellipse->setPos(r.topLeft());
                addItem(ellipse);
            } else {
                ellipse = createUseCaseItem(useCase, r.topLeft());
            }
            ellipse->setSize(r);
            ellipse->setFileFonts(item);
            drawn = ellipse;
        } else if (const RhapsodySubsystem::Ptr package = model.packages.value(key)) {
            auto *symbol = new PackageItem(package->name);
            symbol->m_guid = package->guid;
            // The file's outline holds the name tab, which the item draws above its origin.
            const double body = r.height() > 2 * symbol->m_tabHeight ? r.height() - symbol->m_tabHeight : r.height();
            symbol->setPos(r.x(), r.y() + r.height() - body);
            symbol->setFileSize(QSizeF(r.width(), body));
            symbol->setFileFonts(item);
            symbol->setZValue(0.01 * std::max(0, depth(item) - 1));
            addItem(symbol);
            if (!copy)
                scenelookup::mapUnderBothKeys(m_packageItems, package->guid, symbol);
            drawn = symbol;
        } else if (const RhapsodyClass::Ptr cls = model.classes.value(key);
                   blocks && cls && cls->name != QLatin1String("TopLevel")) {
            const QString packageName = model.classPackages.value(key);
            const bool external = !ownPackageName.isEmpty() && packageName != ownPackageName;
            BlockItem *block = nullptr;
            if (copy) {
                block = new BlockItem(cls);
                if (external)
                    block->setExternal(true, packageName);
                block->m_laterCopy = true;
                addItem(block);
            } else if (!external) {
                block = createBlockItem(cls, r.topLeft());
            } else {
                block = createExternalBlockItem(cls, packageName);
            }
            block->m_graphicId = graphic;
            block->setSize(r.size());
            block->setFileFonts(item);
            block->setPos(r.topLeft());
            made.append(block);
            drawn = block;
        }
        if (drawn && !graphic.isEmpty())
            m_graphicItems.insert(graphic, drawn);
    }
    return made;
}

void DiagramScene::drawKindLine(const DiagramConnection &connection, QGraphicsItem *source, QGraphicsItem *target,
                                bool straight, const QList<QPointF> &fileRoute)
{
    QList<QPointF> route = fileRoute;
    if (route.size() >= 2) {
        // Drawn where the file draws it.
    } else if (straight) {
        route = {drawnBody(source).center(), drawnBody(target).center()};
    } else {
        route = computeOrthogonalRoute(source, target);
    }
    if (route.size() < 2)
        return;
    // The head, the circled plus and the line's ends on the outlines as drawn.
    route = endsOnOutlines(route, source, target);
    const QPointF last = route.last();
    const QPointF beforeLast = route.at(route.size() - 2);
    auto polyline = [&](const QPen &pen) {
        for (qsizetype i = 0; i + 1 < route.size(); ++i)
            addLine(QLineF(route.at(i), route.at(i + 1)), pen)->setZValue(kLineZ);
    };

    // The text a line shows, beside its middle: above a flat stretch, right of a steep one.
    auto label = [&](const QString &text) {
        if (text.isEmpty())
            return;
        QFont font(QStringLiteral("Sans"), 9);
        font.setStyle(QFont::StyleItalic);
        // The file's font: a «stereotype» in the stereotype's, a name in the label's.
        const bool stereotype = text.startsWith(QChar(0x00AB)) && connection.stereotypeFont.isSet();
        font = diagramFont(stereotype ? connection.stereotypeFont : connection.labelFont, font);
        QGraphicsTextItem *item = addText(text, font);
        item->setDefaultTextColor(Qt::black);
        const QRectF b = item->boundingRect();
        item->setZValue(kLabelZ);
        // Drawn before in this view: the same offset from its own line as then.
        const QString id = bare(connection.id);
        const QString key = nextLabelKey(
            id.isEmpty() ? QStringLiteral("line|%1|%2|%3").arg(quintptr(source)).arg(quintptr(target)).arg(text)
                         : QStringLiteral("line|") + id);
        const auto kept = m_labelAnchors.constFind(key);
        if (kept != m_labelAnchors.cend()) {
            item->setPos(kept->place(route) - b.center());
            noteLabel(item);
            return;
        }
        if (!connection.labelRect.isNull() && connection.route.size() >= 2) {
            // Where the file places it, beside the line as the file draws it.
            const LabelAnchor anchor = LabelAnchor::take(connection.route, connection.labelRect.center());
            m_labelAnchors.insert(key, anchor);
            item->setPos(anchor.place(route) - b.center());
            noteLabel(item);
            return;
        }
        // The middle of the route by its length.
        double half = 0;
        for (qsizetype i = 0; i + 1 < route.size(); ++i)
            half += QLineF(route.at(i), route.at(i + 1)).length() / 2;
        qsizetype i = 0;
        for (; i + 2 < route.size(); ++i) {
            const double length = QLineF(route.at(i), route.at(i + 1)).length();
            if (half <= length)
                break;
            half -= length;
        }
        const QLineF stretch(route.at(i), route.at(i + 1));
        const QPointF mid = stretch.length() > 0 ? stretch.pointAt(std::min(1.0, half / stretch.length())) : stretch.p1();
        if (std::abs(stretch.dx()) >= std::abs(stretch.dy()))
            item->setPos(mid.x() - b.width() / 2, mid.y() - b.height() - 2);
        else
            item->setPos(mid.x() + 6, mid.y() - b.height() / 2);
        m_labelAnchors.insert(key, LabelAnchor::take(route, item->pos() + b.center()));
        noteLabel(item);
    };

    if (connection.arrowHead == kInheritance) {
        polyline(linePen(Qt::black, 1.5));
        drawInheritanceArrow(last, beforeLast);
        label(connection.label);
    } else if (connection.arrowHead == kDependency) {
        polyline(linePen(Qt::black, 1.5, Qt::DashLine));
        // Open head at the element depended on.
        const QPointF d = beforeLast - last;
        const double length = std::hypot(d.x(), d.y());
        const QPointF u = length > 0 ? d / length : QPointF(-1, 0);
        for (const double degrees : {30.0, -30.0}) {
            const double r = qDegreesToRadians(degrees);
            const QPointF side(u.x() * std::cos(r) - u.y() * std::sin(r), u.x() * std::sin(r) + u.y() * std::cos(r));
            addLine(QLineF(last, last + 10 * side), linePen(Qt::black, 1.5))->setZValue(kLineZ);
        }
        // The stereotype as the line shows it; a line that names none shows the model's.
        QString text = connection.label;
        if (text.isEmpty() && !connection.stereotypeHidden) {
            const QString stereotype = drawnModel().dependencyStereotypes.value(bare(connection.modelGuid));
            if (!stereotype.isEmpty())
                text = QStringLiteral("«%1»").arg(stereotype);
        }
        label(text);
    } else if (connection.arrowHead == kContainment) {
        polyline(linePen(Qt::black, 1.0));
        // A circled plus at the container, the line's target.
        const QPointF d = beforeLast - last;
        const double length = std::hypot(d.x(), d.y());
        const QPointF u = length > 0 ? d / length : QPointF(-1, 0);
        const QPointF c = last + 6 * u;
        addEllipse(QRectF(c.x() - 6, c.y() - 6, 12, 12), linePen(Qt::black, 1.0), QBrush(Qt::white))->setZValue(kLineZ);
        addLine(QLineF(c.x() - 4, c.y(), c.x() + 4, c.y()), linePen(Qt::black, 1.0))->setZValue(kLineZ);
        addLine(QLineF(c.x(), c.y() - 4, c.x(), c.y() + 4), linePen(Qt::black, 1.0))->setZValue(kLineZ);
    } else {
        polyline(linePen(straight ? QColor(Qt::black) : QColor(Qt::darkGray), 1.5));
    }
}

void DiagramScene::drawDiagramLines(const RhapsodyDiagram::Ptr &diagram)
{
    if (!diagram || diagram->connections.isEmpty())
        return;
    const DrawnModel &model = drawnModel();
    const bool straight = diagram->diagramType == DiagramType::UseCase;
    QHash<QString, QGraphicsItem *> nodes;
    QHash<QString, QString> modelOfNode;
    QHash<QString, QRectF> fileRects;
    for (const DiagramItem &item : diagram->items) {
        // The item of this very graphic, else the element's item wherever the view put it.
        QGraphicsItem *shown = m_graphicItems.value(bare(item.id));
        if (!shown)
            shown = itemUnder(m_blockItems, item.modelGuid);
        if (!shown)
            shown = itemUnder(m_actorItems, item.modelGuid);
        if (!shown)
            shown = itemUnder(m_useCaseItems, item.modelGuid);
        if (!shown)
            shown = itemUnder(m_packageItems, item.modelGuid);
        if (!shown)
            shown = m_noteBoxes.value(bare(item.id));
        if (!shown)
            continue;
        nodes.insert(bare(item.id), shown);
        modelOfNode.insert(bare(item.id), bare(item.modelGuid));
        fileRects.insert(bare(item.id), item.rect);
    }

    QSet<QString> lineIds;
    for (const DiagramConnection &connection : diagram->connections)
        lineIds.insert(bare(connection.id));
    int drawn = 0;
    int onLines = 0;
    for (const DiagramConnection &connection : diagram->connections) {
        // A line ending on another line (a flow on a connector, an anchor on a line) is left out.
        if (lineIds.contains(bare(connection.sourceId)) || lineIds.contains(bare(connection.targetId))) {
            ++onLines;
            continue;
        }
        if (!drawsLineKind(connection))
            continue;
        QGraphicsItem *source = nodes.value(bare(connection.sourceId));
        QGraphicsItem *target = nodes.value(bare(connection.targetId));
        if (!source || !target || source == target)
            continue;
        QList<QPointF> route = followedRoute(connection, fileRects.value(bare(connection.sourceId)), source,
                                             fileRects.value(bare(connection.targetId)), target);
        route = endsOnOutlines(route, source, target);
        const QString s = modelOfNode.value(bare(connection.sourceId));
        const QString t = modelOfNode.value(bare(connection.targetId));
        // Each line the diagram holds is drawn, also several between copies of the same two
        // elements; the model's passes, drawn after, leave these links out.
        if (connection.arrowHead == kInheritance) {
            m_drawnLinkKeys.insert(QStringLiteral("gen:") + s + QLatin1Char('>') + t);
        } else if (connection.arrowHead.isEmpty()) {
            m_drawnLinkKeys.insert(s < t ? pairKeyPrefix(s) + t : pairKeyPrefix(t) + s);
            if (!straight) {
                drawDiagramAssociation(connection, source, target, model.classes.value(s), model.classes.value(t),
                                       route);
                ++drawn;
                continue;
            }
        }
        drawKindLine(connection, source, target, straight, route);
        ++drawn;
    }
    if (drawn > 0)
        qDebug() << "  Drew" << drawn << "lines of diagram" << diagram->name;
    if (onLines > 0)
        qDebug() << "  Left out" << onLines << "lines of diagram" << diagram->name << "that end on another line";
}

void DiagramScene::drawDiagramAssociation(const DiagramConnection &connection, QGraphicsItem *source,
                                          QGraphicsItem *target, const RhapsodyClass::Ptr &sourceClass,
                                          const RhapsodyClass::Ptr &targetClass, const QList<QPointF> &fileRoute)
{
    QList<QPointF> given = fileRoute;
    // The end record tells the owner's side: labels and diamond follow the class that holds it.
    const QString end = bare(connection.modelGuid);
    const RhapsodyClass::AssociationInfo *info = nullptr;
    bool swapped = false;
    for (const auto &[owner, swap] : {std::pair{sourceClass, false}, std::pair{targetClass, true}}) {
        if (!owner || info)
            continue;
        for (const RhapsodyClass::AssociationInfo &a : owner->associations) {
            if (!end.isEmpty() && bare(a.guid) == end) {
                info = &a;
                if (swap) {
                    std::swap(source, target);
                    std::reverse(given.begin(), given.end());
                    swapped = true;
                }
                break;
            }
        }
    }
    // A line whose record names no end of the model (a part's line names the part): the
    // association between the two classes, held by either.
    for (const auto &[owner, other, swap] : {std::tuple{sourceClass, targetClass, false},
                                             std::tuple{targetClass, sourceClass, true}}) {
        if (!owner || !other || info)
            continue;
        for (const RhapsodyClass::AssociationInfo &a : owner->associations) {
            if (!a.targetGuid.isEmpty() && bare(a.targetGuid) == bare(other->guid)) {
                info = &a;
                if (swap) {
                    std::swap(source, target);
                    std::reverse(given.begin(), given.end());
                    swapped = true;
                }
                break;
            }
        }
    }
    const QList<QPointF> route = given.size() >= 2 ? given : computeOrthogonalRoute(source, target);
    if (route.size() < 2)
        return;
    drawPolyline(route, linePen(Qt::darkGray, 1.5));
    const QPointF first = route.first();
    const QPointF second = route.at(1);
    const QPointF last = route.last();
    const QPointF beforeLast = route.at(route.size() - 2);
    if (info && (info->isComposition || info->isAggregation)) {
        drawDiamond(first, second, info->isComposition);
    } else if (connection.graphicType == 36 || connection.graphicType == 93) {
        // The record's kind tells it too, at the record's source, the whole: 36 a composition
        // or a part, 93 an aggregation.
        const bool filled = connection.graphicType == 36;
        if (swapped)
            drawDiamond(last, beforeLast, filled);
        else
            drawDiamond(first, second, filled);
    }
    if (!info)
        return;
    // The file's fonts of the texts at each end of its record.
    const DiagramFont &firstMultiplicity = swapped ? connection.targetMultiplicityFont : connection.sourceMultiplicityFont;
    const DiagramFont &firstRole = swapped ? connection.targetRoleFont : connection.sourceRoleFont;
    const DiagramFont &lastMultiplicity = swapped ? connection.sourceMultiplicityFont : connection.targetMultiplicityFont;
    const DiagramFont &lastRole = swapped ? connection.sourceRoleFont : connection.targetRoleFont;
    if (!info->sourceMultiplicity.isEmpty())
        addMultiplicityLabel(first, second, info->sourceMultiplicity, source, firstMultiplicity);
    if (!info->sourceRole.isEmpty())
        addRoleLabel(first, second, info->sourceRole, source, firstRole);
    if (!info->multiplicity.isEmpty())
        addMultiplicityLabel(last, beforeLast, info->multiplicity, target, lastMultiplicity);
    if (!info->role.isEmpty())
        addRoleLabel(last, beforeLast, info->role, target, lastRole);
}

void DiagramScene::displayUseCaseDiagram(const RhapsodySubsystem::Ptr &package, const RhapsodyDiagram::Ptr &diagram)
{
    if (!diagram || diagram->items.isEmpty()) {
        displayUseCases(package);
        return;
    }
    clearScene();
    m_currentSubsystem = package;
    m_currentDiagram = diagram;
    qDebug() << "Displaying use case diagram:" << diagram->name << "with" << diagram->items.size() << "items,"
             << diagram->connections.size() << "connections";
    placeDiagramNodes(diagram, true, package ? package->name : QString());
    drawDiagramAnnotations(diagram);
    drawDiagramLines(diagram);
    setSceneRect(itemsBoundingRect().adjusted(-30, -30, 30, 30));
    // Lines follow a use case or an actor the user drags, their heads on its outline.
    const auto moved = [this](QGraphicsItem *) { redrawUseCaseDiagramLines(); };
    for (QGraphicsItem *item : std::as_const(m_graphicItems)) {
        if (auto *useCase = dynamic_cast<UseCaseItem *>(item))
            useCase->m_movedCallback = moved;
        else if (auto *actor = dynamic_cast<ActorItem *>(item))
            actor->m_movedCallback = moved;
    }
}

void DiagramScene::displayProjectDiagram(const RhapsodyDiagram::Ptr &diagram)
{
    clearScene();
    m_currentDiagram = diagram;
    if (!diagram)
        return;
    qDebug() << "Displaying project diagram:" << diagram->name << "with" << diagram->items.size() << "items";
    const QList<BlockItem *> blocks = placeDiagramNodes(diagram, true, QString());
    // The user's own moves stay with this diagram, as on a package's chosen diagram.
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    const QString owner = diagram->guid;
    for (BlockItem *block : blocks) {
        const QString key = positionKey(owner, block);
        if (cache.hasPosition(key))
            block->setPos(cache.position(key));
        block->m_positionChangedCallback = [this, owner](BlockItem *moved, const QPointF &pos) {
            DiagramPositionCache::instance().setPosition(positionKey(owner, moved), pos);
            refreshConnections(moved);
        };
        block->setFlag(QGraphicsItem::ItemIsMovable, m_currentTool == Move);
    }
    m_shownClassDiagram = diagram;
    m_portSlots.clear();
    // Notes first: requirement boxes are ends of the diagram's lines.
    drawDiagramAnnotations(diagram);
    drawDiagramLines(diagram);
    if (!items().isEmpty())
        setSceneRect(itemsBoundingRect().adjusted(-50, -50, 50, 50));
}

} // namespace quillmar
