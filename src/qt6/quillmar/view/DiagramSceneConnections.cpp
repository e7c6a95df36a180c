// Class diagram connections of the package diagram (associations, attribute links,
// generalizations, external blocks) and the annotations of its Rhapsody class diagram.

#include "view/DiagramScene.h"

#include "model/DiagramPositionCache.h"
#include "model/RhapsodyAttribute.h"
#include "view/BlockItem.h"
#include "view/DiagramFonts.h"
#include "view/FittedText.h"

#include <QDebug>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QPen>
#include <QPolygonF>
#include <QTextDocument>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <optional>

namespace quillmar {

namespace {

// Draws the lines a package's model implies between blocks already in the scene, and the notes,
// texts and boxes of its diagram. A redraw starts in refreshConnections: old line items go, the
// diagram's own lines are drawn, then associations and attribute links, then generalizations. The
// passes share m_drawnLinkKeys, so a link recorded by an earlier pass is not drawn again. Links to
// classes of other packages wait until their new blocks have a place. End labels keep their
// offsets between redraws and avoid each other through a grid of cells.
const QString kGuidPrefix = QStringLiteral("GUID ");

// Marks annotation items, which the connection redraw leaves in place although box frames
// and titles share the z band of the connection items.
constexpr int kAnnotationDataKey = 0x4E07;

// These four values must stay inside the two ranges removeConnectionItems tests, -3 to -1 and 99
// to 100. A line or label given a z outside them would survive a redraw and lie under its
// successor.
constexpr double kConnectionZ = -2;
constexpr double kInheritanceZ = -1;
constexpr double kLabelZ = 100;
constexpr double kPlateZ = 99;

// DiagramSceneDrawnLines.cpp defines the same numbers for itself, so a change here has to be made
// there as well.
constexpr int kNoteKind = 3;
constexpr int kFreeTextKind = 4;
constexpr int kBoxKind = 5;

// The square cap runs half the pen width past each end. A route is drawn as separate line items,
// and this overlap is what closes its corners.
QPen connectionPen(const QColor &color, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(QBrush(color), width, style, Qt::SquareCap, Qt::BevelJoin);
}

const QSet<QString> &primitiveTypeNames()
{
    // The comparison is case sensitive, which is why both "char" and "Char" are listed. An
    // attribute whose type name is in this set gets no link, even if its type has a GUID.
    static const QSet<QString> s_primitiveTypeNames = {
        QStringLiteral("int"), QStringLiteral("float"), QStringLiteral("double"), QStringLiteral("string"),
        QStringLiteral("boolean"), QStringLiteral("bool"), QStringLiteral("char"), QStringLiteral("byte"),
        QStringLiteral("long"), QStringLiteral("short"), QStringLiteral("void"), QStringLiteral("RhpString"),
        QStringLiteral("RhpInteger"), QStringLiteral("RhpReal"), QStringLiteral("RhpBoolean"), QStringLiteral("Char"),
        QStringLiteral("LongString"), QStringLiteral("MediumString"), QStringLiteral("ShortString"),
        QStringLiteral("String"), QStringLiteral("Int8"), QStringLiteral("Int16"), QStringLiteral("Int32"),
        QStringLiteral("Int64"), QStringLiteral("UInt8"), QStringLiteral("UInt16"), QStringLiteral("UInt32"),
        QStringLiteral("UInt64"), QStringLiteral("Double"), QStringLiteral("Boolean")};
    return s_primitiveTypeNames;
}

QString normalKey(const QString &guid)
{
    // Ids occur with and without the prefix; "GUID ab" and "ab" both become "ab", so either
    // spelling yields the same link key.
    return guid.startsWith(kGuidPrefix) ? guid.mid(kGuidPrefix.size()) : guid;
}

QString pairKey(const QString &g1, const QString &g2)
{
    // Prefixes are dropped and the smaller id goes first, so the key does not depend on direction:
    // ("GUID b", "a") and ("a", "b") both give "a<->b". Two classes therefore get one line from
    // the association pass, whichever of them is visited first. drawDiagramLines builds the same
    // text by hand and must stay in step with it.
    const QString a = g1.startsWith(kGuidPrefix) ? g1.mid(kGuidPrefix.size()) : g1;
    const QString b = g2.startsWith(kGuidPrefix) ? g2.mid(kGuidPrefix.size()) : g2;
    return a < b ? DiagramScene::pairKeyPrefix(a) + b : DiagramScene::pairKeyPrefix(b) + a;
}

// Unit vector from p towards q; pointing left when they coincide.
QPointF unitTowards(const QPointF &p, const QPointF &q)
{
    const QPointF d = q - p;
    const double length = std::hypot(d.x(), d.y());
    return length > 0 ? d / length : QPointF(-1, 0);
}

QPointF rotated(const QPointF &u, double degrees)
{
    // Scene y grows downwards, so positive degrees turn clockwise on screen: (1, 0) turned by 90
    // becomes (0, 1), which points down.
    const double r = qDegreesToRadians(degrees);
    return QPointF(u.x() * std::cos(r) - u.y() * std::sin(r), u.x() * std::sin(r) + u.y() * std::cos(r));
}

// One link of an association pass: an association, or an attribute typed by a class.
struct Link
{
    BlockItem *source = nullptr;
    BlockItem *target = nullptr;
    // Either this or the attribute is set. drawLink tests this one first and dereferences the
    // attribute without a check when it is empty.
    std::optional<RhapsodyClass::AssociationInfo> association;
    RhapsodyAttribute::Ptr attribute;
};

// State of one drawAssociationLines call. External blocks are created while links are being
// collected, before their position is known, so links ending at them are held in postponed until
// the column is laid out.
struct AssociationPass
{
    QSet<QString> externalGuids;
    QList<BlockItem *> externalBlocks;
    QList<Link> postponed;
    int lineCount = 0;
    int externalCount = 0;
};

enum class LabelKind { Multiplicity, Role };

} // namespace

QString DiagramScene::prefixedGuid(const QString &guid)
{
    // The prefix is added without a check, so the id passed in must not have it already;
    // resolveTarget tests for that first.
    return kGuidPrefix + guid;
}

QString DiagramScene::pairKeyPrefix(const QString &guid)
{
    return guid + QStringLiteral("<->");
}

QString DiagramScene::nextLabelKey(const QString &base)
{
    // Repeated bases are numbered in drawing order: "x", then "x#1", then "x#2".
    // removeConnectionItems resets the counts, so a label finds its earlier key again as long as
    // labels with the same base are drawn in the same order each time.
    int &before = m_labelKeysUsed[base];
    return before++ == 0 ? base : base + QLatin1Char('#') + QString::number(before - 1);
}

void DiagramScene::drawPolyline(const QList<QPointF> &points, const QPen &pen)
{
    // An empty list or a single point draws nothing. Each segment becomes an item of its own.
    for (qsizetype i = 0; i + 1 < points.size(); ++i)
        addLine(QLineF(points.at(i), points.at(i + 1)), pen)->setZValue(kConnectionZ);
}

void DiagramScene::drawDiamond(const QPointF &tip, const QPointF &from, bool filled)
{
    const QPointF u = unitTowards(tip, from);
    // The side corners lie 10 px from the tip at 45 degrees, about 7.07 along the line and 7.07
    // beside it, and the far corner 14 px along it, which makes nearly a square. With the tip at
    // (0, 0) and a line running right they are (7.07, 7.07), (14, 0) and (7.07, -7.07).
    const QPolygonF shape{tip, tip + 10 * rotated(u, 45), tip + 14 * u, tip + 10 * rotated(u, -45)};
    addPolygon(shape, connectionPen(Qt::darkGray, 1.0), QBrush(filled ? Qt::black : Qt::white))
        ->setZValue(kConnectionZ);
}

void DiagramScene::drawInheritanceArrow(const QPointF &tip, const QPointF &from)
{
    const QPointF u = unitTowards(tip, from);
    // The triangle reaches about 10.4 px back from the tip and is 12 px wide there. Its z is one
    // above the line's, so the white fill hides the line's end.
    const QPolygonF shape{tip, tip + 12 * rotated(u, 30), tip + 12 * rotated(u, -30)};
    addPolygon(shape, connectionPen(Qt::black, 1.5), QBrush(Qt::white))->setZValue(kInheritanceZ);
}

void DiagramScene::drawOpenArrow(const QPointF &tip, const QPointF &from)
{
    const QPointF u = unitTowards(tip, from);
    const QPen pen = connectionPen(Qt::darkGray, 1.0);
    addLine(QLineF(tip, tip + 10 * rotated(u, 30)), pen)->setZValue(kConnectionZ);
    addLine(QLineF(tip, tip + 10 * rotated(u, -30)), pen)->setZValue(kConnectionZ);
}

void DiagramScene::drawAssociationEnd(const QPointF &tip, const QPointF &from, bool composition)
{
    if (composition)
        drawDiamond(tip, from, true);
    else
        drawOpenArrow(tip, from);
}

namespace {

// A multiplicity or role label 25 px along the line from its end, on a white plate.
void addEndLabel(DiagramScene &scene, LabelKind kind, const QPointF &end, const QPointF &next,
                 const QString &text, QGraphicsItem *endItem, const DiagramFont &fileFont)
{
    const bool multiplicity = kind == LabelKind::Multiplicity;
    // The direction of the last stretch is the first guess and stands when there is no end item or
    // the end lies away from its sides.
    bool vertical = std::abs(end.y() - next.y()) > std::abs(end.x() - next.x());
    if (endItem) {
        const QRectF r = endItem->sceneBoundingRect();
        const double alongTopOrBottom = std::min(std::abs(end.y() - r.top()), std::abs(end.y() - r.bottom()));
        const double alongLeftOrRight = std::min(std::abs(end.x() - r.left()), std::abs(end.x() - r.right()));
        // An end within 4 px of a side takes its direction from that side: top or bottom means the
        // line leaves vertically. For a block from (0, 0) to (100, 50) and an end at (50, 52) the
        // distances are 2 and 50, so the line counts as vertical. A tie at a corner also does.
        if (std::min(alongTopOrBottom, alongLeftOrRight) <= 4)
            vertical = alongTopOrBottom <= alongLeftOrRight;
    }
    const QPointF u = unitTowards(end, next);
    // u and n are perpendicular unit vectors, along the line and across it; offsets are stored in
    // this pair so that they turn with the line.
    const QPointF n(-u.y(), u.x());
    const QPointF anchor = end + 25 * u;

    // Font before text: the label lays its text out once instead of twice, which counts
    // when every step of a drag redraws all labels.
    auto *label = new QGraphicsSimpleTextItem;
    label->setFont(diagramFont(fileFont, multiplicity ? QFont(QStringLiteral("Sans"), 9, QFont::Bold)
                                                      : QFont(QStringLiteral("Sans"), 8, QFont::Normal, true)));
    label->setText(multiplicity ? text : QLatin1Char('+') + text);
    label->setBrush(multiplicity ? QColor(Qt::black) : QColor(0, 100, 0));
    scene.addItem(label);
    const QRectF b = label->boundingRect();
    // A label drawn before in this view keeps its offset from its line's end as the line moves.
    const QString key = scene.nextLabelKey(QLatin1String(multiplicity ? "end|m|" : "end|r|")
                                           + QString::number(quintptr(endItem), 16) + QLatin1Char('|') + text);
    QPointF pos;
    // The key joins the label's kind, the address of the end item and the text, so a kept offset
    // belongs to that one item object. A new block for the same class starts without one.
    const auto kept = scene.m_endLabelOffsets.constFind(key);
    if (kept != scene.m_endLabelOffsets.cend()) {
        // The kept offset runs from the line's end to the label's centre. With (35, -15) and an
        // end at (200, 100), a line running right puts the centre at (235, 85); once the line runs
        // down instead, u is (0, 1), n is (-1, 0) and the centre becomes (215, 135). No overlap
        // test is made here, so labels do not jump during a drag.
        pos = end + kept->x() * u + kept->y() * n - b.center();
    } else {
        // Multiplicity and role take opposite sides of the line: right and left of a vertical one,
        // above and below a level one. For an end at (200, 100), a level line to the right and a
        // multiplicity of 20 by 14, the anchor is (225, 100) and the label's corner (225, 78).
        if (vertical)
            pos = multiplicity ? QPointF(anchor.x() + 8, anchor.y() - b.height() / 2)
                               : QPointF(anchor.x() - b.width() - 8, anchor.y() - b.height() / 2);
        else
            pos = multiplicity ? QPointF(anchor.x(), anchor.y() - b.height() - 8) : QPointF(anchor.x(), anchor.y() + 8);
        // On a level line running left the text has to end at the anchor. Starting there, a label
        // wider than 25 px would reach back over the end item.
        if (!vertical && end.x() > next.x())
            pos.setX(anchor.x() - b.width());
        // On a short line the labels of its two ends meet: a later label steps away from the
        // line (multiplicities up or right, roles down or left) until it stands clear.
        const QPointF step = vertical ? QPointF(multiplicity ? b.width() + 4 : -(b.width() + 4), 0)
                                      : QPointF(0, multiplicity ? -(b.height() + 2) : b.height() + 2);
        for (int tries = 0; tries < 4; ++tries) {
            // The label itself is not in the grid yet, so it cannot collide with itself. The extra
            // pixel on each side keeps a small gap between neighbours.
            const QRectF wanted = b.translated(pos).adjusted(-1, -1, 1, 1);
            if (!scene.coversLabel(wanted))
                break;
            // After the fourth step the position is taken without another test, which bounds how
            // far a label can drift from its line.
            pos += step;
        }
        // The dot products split the offset into its parts along u and n, the reverse of the sum
        // used for a kept label. It is taken after the steps, so the evaded position is what later
        // redraws repeat.
        const QPointF offset = pos + b.center() - end;
        scene.m_endLabelOffsets.insert(key, QPointF(QPointF::dotProduct(offset, u), QPointF::dotProduct(offset, n)));
    }
    label->setPos(pos);
    label->setZValue(kLabelZ);
    // Has to follow setPos, because noteLabel records the label's rectangle in the scene as it is
    // at that moment.
    scene.noteLabel(label);

    QGraphicsRectItem *plate = scene.addRect(pos.x() + b.x() - 2, pos.y() + b.y() - 1, b.width() + 4,
                                             b.height() + 2, Qt::NoPen,
                                             QColor(255, 255, 255, multiplicity ? 200 : 180));
    plate->setZValue(kPlateZ);
}

} // namespace

void DiagramScene::addMultiplicityLabel(const QPointF &end, const QPointF &next, const QString &text,
                                        QGraphicsItem *endItem, const DiagramFont &font)
{
    addEndLabel(*this, LabelKind::Multiplicity, end, next, text, endItem, font);
}

void DiagramScene::addRoleLabel(const QPointF &end, const QPointF &next, const QString &role, QGraphicsItem *endItem,
                                const DiagramFont &font)
{
    addEndLabel(*this, LabelKind::Role, end, next, role, endItem, font);
}

namespace {

// Draws one association or attribute link along its route.
void drawLink(DiagramScene &scene, const Link &link)
{
    const QList<QPointF> route = scene.computeOrthogonalRoute(link.source, link.target);
    // The points read below at index 1 and size - 2 need at least two entries.
    if (route.size() < 2)
        return;
    const QPointF first = route.first();
    const QPointF second = route.at(1);
    const QPointF last = route.last();
    const QPointF beforeLast = route.at(route.size() - 2);

    if (link.association) {
        const RhapsodyClass::AssociationInfo &a = *link.association;
        // The line goes in before the diamond. Both have the same z, and among equals the later
        // item lies on top, so a white aggregation diamond covers the line beneath it.
        scene.drawPolyline(route, connectionPen(Qt::darkGray, 1.5));
        // An association flagged as both is drawn as a composition.
        if (a.isComposition)
            scene.drawDiamond(first, second, true);
        else if (a.isAggregation)
            scene.drawDiamond(first, second, false);
        if (!a.sourceMultiplicity.isEmpty())
            scene.addMultiplicityLabel(first, second, a.sourceMultiplicity, link.source);
        if (!a.sourceRole.isEmpty())
            scene.addRoleLabel(first, second, a.sourceRole, link.source);
        // The fields without "source" in their name describe the target's end, so they go to the
        // last point of the route.
        if (!a.multiplicity.isEmpty())
            scene.addMultiplicityLabel(last, beforeLast, a.multiplicity, link.target);
        if (!a.role.isEmpty())
            scene.addRoleLabel(last, beforeLast, a.role, link.target);
        return;
    }

    const RhapsodyAttribute &t = *link.attribute;
    // A multiplicity such as "0..1" or "*" gives a solid line with a filled diamond, as does the
    // "part" stereotype. An attribute with "1" or no multiplicity and no such stereotype gets a
    // dashed line without a diamond.
    const bool composite = t.hasStereotype(QStringLiteral("part")) || t.multiplicity.contains(QLatin1Char('*'))
                           || t.multiplicity.contains(QLatin1String(".."));
    scene.drawPolyline(route, connectionPen(Qt::darkGray, 1.0, composite ? Qt::SolidLine : Qt::DashLine));
    if (composite)
        scene.drawDiamond(first, second, true);
    // The attribute's name stands as the role at the end of the class that types it.
    if (!t.name.isEmpty())
        scene.addRoleLabel(last, beforeLast, t.name, link.target);
    if (!t.multiplicity.isEmpty())
        scene.addMultiplicityLabel(last, beforeLast, t.multiplicity, link.target);
}

// The block a link ends at: on the diagram, or an external block made for a class of
// another package. Null when the link has no target.
BlockItem *resolveTarget(DiagramScene &scene, AssociationPass &pass, const QString &g)
{
    // An empty id, or one that is only the prefix, would match a class stored without a GUID.
    if (g.isEmpty())
        return nullptr;
    if (BlockItem *block = scene.m_blockItems.value(g))
        return block;
    // The map may hold the id in the other spelling: "GUID ab" is tried as "ab", and "ab" as "GUID
    // ab".
    const QString other = g.startsWith(kGuidPrefix) ? g.mid(kGuidPrefix.size()) : DiagramScene::prefixedGuid(g);
    if (!other.isEmpty()) {
        if (BlockItem *block = scene.m_blockItems.value(other))
            return block;
    }
    // An id in externalGuids has had its block made in this pass, so reaching this point with one
    // must not create a second.
    if (!scene.m_project || pass.externalGuids.contains(g))
        return nullptr;
    const RhapsodyClass::Ptr cls = scene.findGlobalClass(g);
    if (!cls)
        return nullptr;
    const QString packageName = scene.classPackageName(cls);
    // A class of the shown package that has no block is left off the diagram rather than shown as
    // external. m_currentSubsystem is read directly, so it must be set before this is reached with
    // a project loaded.
    if (packageName == scene.m_currentSubsystem->name)
        return nullptr;
    BlockItem *block = scene.createExternalBlockItem(cls, packageName);
    pass.externalBlocks.append(block);
    pass.externalGuids.insert(g);
    // The reference and the class may spell the id differently, so both forms are marked.
    pass.externalGuids.insert(cls->guid);
    ++pass.externalCount;
    return block;
}

// Draws the link now, or after the placement when it ends at an external block of this pass.
void drawOrPostpone(DiagramScene &scene, AssociationPass &pass, const Link &link)
{
    if (pass.externalBlocks.contains(link.target))
        pass.postponed.append(link);
    else
        drawLink(scene, link);
}

// External blocks stand in one column 100 px right of everything else, from its top down.
void placeExternalBlocks(DiagramScene &scene, const QList<BlockItem *> &externals)
{
    QRectF others;
    const QList<QGraphicsItem *> all = scene.items(Qt::AscendingOrder);
    for (QGraphicsItem *item : all) {
        // The external blocks are skipped because their provisional positions would otherwise
        // shift the column meant for them.
        if (auto *block = dynamic_cast<BlockItem *>(item); block && externals.contains(block))
            continue;
        others |= item->sceneBoundingRect();
    }
    // If everything else spans x 0 to 500 from y -40, the column starts at (600, -40). A first
    // block 80 px high puts the next one at y 60, leaving a gap of 20.
    const double x = others.x() + others.width() + 100;
    double y = others.y();
    for (BlockItem *block : externals) {
        block->setPos(x, y);
        y += block->boundingRect().height() + 20;
    }
}

} // namespace

void DiagramScene::drawAssociationLines(const RhapsodySubsystem::Ptr &pkg)
{
    if (!pkg)
        return;
    m_portSlots.clear();
    AssociationPass pass;

    for (const RhapsodyClass::Ptr &cls : pkg->classes) {
        if (!cls || cls->guid.isEmpty())
            continue;
        BlockItem *source = m_blockItems.value(cls->guid);
        if (!source)
            continue;
        // Attributes are looked at only for classes without associations. One association is
        // enough to skip them, even if it draws no line itself.
        if (!cls->associations.isEmpty()) {
            qDebug() << "    Class" << cls->name << "has" << cls->associations.size() << "associations";
            for (const RhapsodyClass::AssociationInfo &a : cls->associations) {
                if (a.targetGuid.isEmpty()) {
                    qDebug() << "      Skipping empty target GUID for" << a.role;
                    continue;
                }
                const QString key = pairKey(cls->guid, a.targetGuid);
                // Tested before resolveTarget, which may create a block: a pair already linked
                // must not add an external block for nothing.
                if (m_drawnLinkKeys.contains(key))
                    continue;
                BlockItem *target = resolveTarget(*this, pass, a.targetGuid);
                if (!target)
                    continue;
                drawOrPostpone(*this, pass, Link{source, target, a, nullptr});
                // Recorded for postponed links too, so the opposite class does not add the same
                // pair before the placement. A pair without a target is not recorded and may be
                // tried again from another entry.
                m_drawnLinkKeys.insert(key);
                ++pass.lineCount;
            }
            continue;
        }
        for (const RhapsodyAttribute::Ptr &t : cls->attributes) {
            if (!t)
                continue;
            const TypeReference &r = t->type;
            // Types without an id, with a primitive name or from either of these two packages are
            // values rather than classes to link to, and are dropped before a block could be made
            // for them.
            if (r.guid.isEmpty() || primitiveTypeNames().contains(r.name)
                || r.subsystem == QLatin1String("LDM_Primitive_PSM") || r.subsystem == QLatin1String("PredefinedTypes"))
                continue;
            const QString key = pairKey(cls->guid, r.guid);
            if (m_drawnLinkKeys.contains(key))
                continue;
            BlockItem *target = resolveTarget(*this, pass, r.guid);
            if (!target)
                continue;
            drawOrPostpone(*this, pass, Link{source, target, std::nullopt, t});
            m_drawnLinkKeys.insert(key);
            ++pass.lineCount;
        }
    }

    if (!pass.externalBlocks.isEmpty()) {
        // Placement has to come before the postponed links, since their routes depend on where the
        // blocks stand. The scene rectangle is set last so that it takes in the blocks, the lines
        // and their labels.
        placeExternalBlocks(*this, pass.externalBlocks);
        for (const Link &link : std::as_const(pass.postponed))
            drawLink(*this, link);
        setSceneRect(itemsBoundingRect().adjusted(-20, -20, 20, 20));
    }
    if (pass.lineCount > 0 || pass.externalCount > 0)
        qDebug() << "  Drew" << pass.lineCount << "association lines," << pass.externalCount
                 << "external classes in" << pkg->name;
}

void DiagramScene::drawGeneralizationLines(const RhapsodySubsystem::Ptr &pkg)
{
    if (!pkg)
        return;
    int lines = 0;
    int classes = 0;
    const QPen pen = connectionPen(Qt::black, 1.5);
    for (const RhapsodyClass::Ptr &cls : pkg->classes) {
        if (!cls || cls->guid.isEmpty())
            continue;
        BlockItem *block = m_blockItems.value(cls->guid);
        if (!block)
            continue;
        if (!cls->baseClassGuids.isEmpty())
            ++classes;
        for (const QString &baseGuid : cls->baseClassGuids) {
            // Only a base class with a block on this diagram gets a line; unlike associations, no
            // external block is made for it.
            BlockItem *base = baseGuid.isEmpty() ? nullptr : m_blockItems.value(baseGuid);
            if (!base)
                continue;
            // The key is directed, derived class first, as in "gen:a>b", and its prefix keeps it
            // apart from pair keys, so two classes can have both an association and a
            // generalization. drawDiagramLines records the same form for lines the diagram already
            // holds.
            const QString key = QStringLiteral("gen:") + normalKey(cls->guid) + QLatin1Char('>') + normalKey(baseGuid);
            if (m_drawnLinkKeys.contains(key))
                continue;
            const QList<QPointF> route = computeOrthogonalRoute(block, base);
            if (route.size() < 2)
                continue;
            drawPolyline(route, pen);
            // The route runs from the derived class to the base, so the triangle belongs at its
            // last point.
            drawInheritanceArrow(route.last(), route.at(route.size() - 2));
            ++lines;
            m_drawnLinkKeys.insert(key);
        }
    }
    qDebug() << "  Drew" << lines << "inheritance lines for" << classes << "classes with base classes in"
             << pkg->name;
}

namespace {

// Labels are a few dozen pixels wide; a cell of 128 px holds a handful of them.
template <typename Visit>
void forEachLabelCell(const QRectF &r, Visit visit)
{
    constexpr double kCell = 128;
    // Rounding down gives negative coordinates cells of their own: a rectangle from x -10 to 130
    // touches columns -1, 0 and 1. A plain cast would turn the first into 0 and make that column
    // twice as wide.
    const int left = int(std::floor(r.left() / kCell));
    const int right = int(std::floor(r.right() / kCell));
    const int top = int(std::floor(r.top() / kCell));
    const int bottom = int(std::floor(r.bottom() / kCell));
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            visit(QPoint(x, y));
}

} // namespace

void DiagramScene::noteLabel(const QGraphicsItem *label)
{
    // A text item's shape is its bounding rectangle; the scene widens an empty one the same way.
    QRectF r = label->sceneBoundingRect();
    // QRectF::intersects is false for a rectangle of zero width or height, so an empty label would
    // otherwise never count as an obstacle.
    if (r.width() == 0)
        r.adjust(-0.00001, 0, 0.00001, 0);
    if (r.height() == 0)
        r.adjust(0, -0.00001, 0, 0.00001);
    // The rectangle goes into each cell it touches, as a copy that does not follow the label if it
    // is moved later.
    forEachLabelCell(r, [&](const QPoint &cell) { m_labelCells[cell].append(r); });
}

bool DiagramScene::coversLabel(const QRectF &sceneRect) const
{
    bool covers = false;
    // Two overlapping rectangles share at least one cell, so looking only at the cells of the
    // wanted one misses none. A label met in several cells is merely tested again.
    forEachLabelCell(sceneRect, [&](const QPoint &cell) {
        const auto found = m_labelCells.constFind(cell);
        if (found == m_labelCells.cend())
            return;
        for (const QRectF &other : *found)
            covers = covers || sceneRect.intersects(other);
    });
    return covers;
}

void DiagramScene::removeConnectionItems()
{
    // Cells and key counts describe the labels about to be deleted. The stored offsets,
    // m_endLabelOffsets and m_labelAnchors, are left alone so that the redrawn labels return to
    // their places.
    m_labelCells.clear();
    m_labelKeysUsed.clear();
    QList<QGraphicsItem *> doomed;
    const QList<QGraphicsItem *> all = items();
    for (QGraphicsItem *item : all) {
        const double z = item->zValue();
        // Selection is by z alone, apart from marked annotations, so any other item given a z in
        // these ranges would be deleted with the lines.
        if (((z >= -3 && z <= -1) || (z >= 99 && z <= 100)) && !item->data(kAnnotationDataKey).toBool())
            doomed.append(item);
    }
    for (QGraphicsItem *item : std::as_const(doomed)) {
        // removeItem hands ownership back to the caller, so the item has to be deleted here.
        removeItem(item);
        delete item;
    }
}

void DiagramScene::handleBlockMoved(BlockItem *block, const QPointF &newPos)
{
    if (!block || !m_currentSubsystem)
        return;
    // The position is stored under the package's GUID together with the block, so the move belongs
    // to this package's diagram.
    DiagramPositionCache::instance().setPosition(positionKey(m_currentSubsystem->guid, block), newPos);
    refreshConnections(block);
}

void DiagramScene::refreshConnections(BlockItem *movedBlock)
{
    // The block only has to be non-null; the redraw covers all lines, not just those that touch
    // it.
    if (!movedBlock || (!m_currentSubsystem && !m_shownClassDiagram))
        return;
    removeConnectionItems();
    // With the old keys still present, the model passes would take their removed lines for drawn
    // and leave them out.
    m_drawnLinkKeys.clear();
    // Ports are given out afresh for every redraw, also when no model pass runs.
    m_portSlots.clear();
    // The diagram's own lines first, as when it was drawn: the model adds only what it lacks.
    drawDiagramLines(m_shownClassDiagram);
    // A project diagram shown without a package has no model passes; its lines come from
    // drawDiagramLines alone.
    if (m_currentSubsystem) {
        drawAssociationLines(m_currentSubsystem);
        drawGeneralizationLines(m_currentSubsystem);
    }
}

namespace {

QFont annotationFont(const DiagramItem &item, int pointSize)
{
    QFont font(item.fontFamily.isEmpty() ? QStringLiteral("Arial") : item.fontFamily);
    font.setPointSize(pointSize);
    font.setWeight(item.bold ? QFont::Bold : QFont::Normal);
    font.setItalic(item.italic);
    // A font the file sets is drawn as the file's tool draws it.
    DiagramFont file = item.nameFont();
    // The size is set in both fonts, so the file's font and the fallback agree on it, including
    // the 10 pt default.
    file.pointSize = pointSize;
    return diagramFont(file, font);
}

// Size of an annotation's text; a size the file leaves at 0 (or below) is drawn at 10 pt.
int annotationPointSize(const DiagramItem &item)
{
    return item.fontSize > 0 ? item.fontSize : 10;
}

template <typename Item>
Item *markAnnotation(Item *item, double z)
{
    item->setZValue(z);
    // Without this mark the box frames at z -3 and their titles at -2 would vanish at the first
    // redraw of the connections.
    item->setData(kAnnotationDataKey, true);
    return item;
}

} // namespace

// Must run before drawDiagramLines: the frames it registers in m_noteBoxes are looked up there as
// line ends, and a line whose end is not found is skipped.
void DiagramScene::drawDiagramAnnotations(const RhapsodyDiagram::Ptr &diagram)
{
    if (!diagram)
        return;
    qDebug() << "  drawDiagramAnnotations: diagram has" << diagram->items.size() << "items";
    for (const DiagramItem &item : diagram->items) {
        const QRectF &r = item.rect;
        const bool hasArea = r.width() > 0 && r.height() > 0;
        if (item.kind == kNoteKind) {
            qDebug() << "    Found annotation:" << item.text << "modelGuid:" << item.modelGuid;
            QString text = item.text;
            // Text starting with one of these two prefixes is replaced by the body the package
            // holds for the element. If none is found, the file's own text stays.
            if ((text.startsWith(QLatin1String("comment_")) || text.startsWith(QLatin1String("constraint_")))
                && !item.modelGuid.isEmpty() && m_currentSubsystem) {
                const QString body = m_currentSubsystem->comments.value(item.modelGuid);
                qDebug() << "      Looked up comment text:" << body.left(50);
                if (!body.isEmpty())
                    text = body;
            }
            if (text.trimmed().isEmpty()) {
                qDebug() << "      Skipping - empty text";
                continue;
            }
            if (!hasArea)
                continue;
            const QColor fill = item.fillColor.isValid() ? item.fillColor : QColor(255, 255, 180);
            const QColor outline = item.lineColor.isValid() ? item.lineColor : QColor(180, 180, 0);
            QGraphicsRectItem *frame = markAnnotation(addRect(r, QPen(outline), QBrush(fill)), 5);
            // The note keeps the file's size: its text wraps inside and is cut with "…" where it
            // does not fit; the tooltip holds all of it.
            const QFont font = annotationFont(item, annotationPointSize(item));
            QGraphicsTextItem *note = markAnnotation(addText(text), 6);
            note->setFont(font);
            note->setDefaultTextColor(Qt::black);
            // 5 px inside the note, no further margin of the text's own.
            note->document()->setDocumentMargin(0);
            // A note narrower than 11 px would give a width below 1, and a negative width switches
            // wrapping off in QGraphicsTextItem. A note of 120 px wraps at 110.
            note->setTextWidth(std::max(1.0, r.width() - 10));
            note->setPos(r.x() + 5, r.y() + 5);
            // Measured with the same font and width as the item above, so the lines it returns
            // break where the note would.
            const FittedText fitted =
                FittedText::fit(text, font, std::max(1.0, r.width() - 10), std::max(0.0, r.height() - 10));
            if (fitted.cut)
                note->setPlainText(fitted.lines.join(QLatin1Char('\n')));
            frame->setToolTip(text);
            note->setToolTip(text);
            // Requirement boxes are the ends of containment arrows and dependency lines.
            if (!item.id.isEmpty())
                m_noteBoxes.insert(unprefixedGuid(item.id).isEmpty() ? item.id : unprefixedGuid(item.id), frame);
            qDebug() << "  Drew annotation:" << text.left(50) << "at" << r;
        } else if (item.kind == kFreeTextKind) {
            if (!hasArea || item.text.isEmpty())
                continue;
            QGraphicsTextItem *free = markAnnotation(addText(item.text), 1);
            free->setFont(annotationFont(item, annotationPointSize(item)));
            // Wrapped at the width the file gives the text.
            free->setTextWidth(r.width());
            if (item.lineColor.isValid())
                free->setDefaultTextColor(item.lineColor);
            free->setPos(r.topLeft());
        } else if (item.kind == kBoxKind) {
            if (!hasArea)
                continue;
            const QColor frame = item.lineColor.isValid() ? item.lineColor : QColor(100, 100, 100);
            // Unfilled and below the lines' z, so that blocks and connections inside the box stay
            // visible.
            markAnnotation(addRect(r, QPen(QBrush(frame), 2, Qt::DashLine), Qt::NoBrush), -3);
            if (!item.label.isEmpty()) {
                QGraphicsTextItem *title = markAnnotation(addText(item.label), -2);
                title->setFont(diagramFont(item.nameFont(), QFont(QStringLiteral("Arial"), 10, QFont::Bold)));
                title->setPos(r.x() + 5, r.y() - 15);
            }
            qDebug() << "  Drew box:" << item.label << "at" << r;
        }
    }
}

} // namespace quillmar
