// Project-wide overviews: domain dependencies, type hierarchy and build sets.

#include "view/DiagramScene.h"

#include "model/LdmPatternDetector.h"
#include "model/RhapsodyAttribute.h"
#include "parser/GuidIndex.h"
#include "view/PackageItem.h"

#include <QBrush>
#include <QDebug>
#include <QFontMetricsF>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QLineF>
#include <QMap>
#include <QPen>

#include <cmath>

namespace quillmar {

namespace {

// One package with types in the type hierarchy.
struct PackageTypeGroup
{
    QString name;
    // May hold null entries: the walk copies the package's list as it is, so each reader checks
    // before use.
    QList<RhapsodyType::Ptr> types;
    // True when this package or one above it has "Common" in its name; it picks the warm colours
    // of the frame.
    bool isCommon = false;
};

// A stereotype counts when it contains a marker anywhere, in either case, so "LogicalDomain"
// matches "domain". Without such a stereotype the name decides, and there the "LDM_" prefix must
// match in case.
bool isDomainPackage(const RhapsodySubsystem &pkg)
{
    static const char *const markers[] = {"domain", "common", "build_set", "pim", "psm"};
    for (const QString &stereotype : pkg.stereotypes) {
        const QString lower = stereotype.toLower();
        for (const char *marker : markers) {
            if (lower.contains(QLatin1String(marker)))
                return true;
        }
    }
    return pkg.name.startsWith(QLatin1String("LDM_"));
}

// Depth first, a package before its nested ones. The walk goes on below a package whether or not
// it matched, so a domain package inside another gets an entry of its own. The resulting order
// fixes the list indexes and grid places used by displayDomainDependencies.
void collectDomainPackages(const QList<RhapsodySubsystem::Ptr> &from, QList<RhapsodySubsystem::Ptr> &into)
{
    for (const RhapsodySubsystem::Ptr &pkg : from) {
        if (!pkg)
            continue;
        if (isDomainPackage(*pkg))
            into.append(pkg);
        collectDomainPackages(pkg->subsystems, into);
    }
}

// The common flag passes down: once a package name contains "Common", the packages nested in it
// are common too, whatever their names. A package without types adds no group, but its nested
// packages are still visited.
void collectTypeGroups(const QList<RhapsodySubsystem::Ptr> &from, bool parentCommon, QList<PackageTypeGroup> &into)
{
    for (const RhapsodySubsystem::Ptr &pkg : from) {
        if (!pkg)
            continue;
        const bool common = parentCommon || pkg->name.contains(QLatin1String("Common"));
        if (!pkg->types.isEmpty())
            into.append(PackageTypeGroup{pkg->name, pkg->types, common});
        collectTypeGroups(pkg->subsystems, common, into);
    }
}

// Columns of the square-ish grids: the square root truncated, at least one.
int gridColumns(qsizetype n)
{
    // For example 10 boxes give a root of 3.16, so 3 columns and 4 rows. The lower bound keeps the
    // result usable for an empty list.
    return std::max(1, int(std::sqrt(double(n))));
}

// Adds the two head lines of an arrow ending at `end`, coming from `start`.
QList<QGraphicsItem *> addArrowHead(QGraphicsScene &scene, const QPointF &start, const QPointF &end, double length,
                                    const QPen &pen)
{
    // The angle of the arrow's direction. Each head line starts at the tip and runs back along
    // that direction, turned by 30 degrees to one side. From (0, 0) to (100, 0) with length 12 the
    // two lines end near (89.6, 6) and (89.6, -6). Both items are returned so that the caller can
    // set their depth or hide them with the shaft.
    const double a = std::atan2(end.y() - start.y(), end.x() - start.x());
    const QPointF h1 = end - length * QPointF(std::cos(a - M_PI / 6), std::sin(a - M_PI / 6));
    const QPointF h2 = end - length * QPointF(std::cos(a + M_PI / 6), std::sin(a + M_PI / 6));
    return {scene.addLine(QLineF(end, h1), pen), scene.addLine(QLineF(end, h2), pen)};
}

QColor kindFill(TypeKind kind)
{
    switch (kind) {
    case TypeKind::Typedef:
        return QColor(200, 255, 200);
    case TypeKind::Enumeration:
        return QColor(255, 255, 200);
    case TypeKind::Structure:
        return QColor(200, 220, 255);
    default:
        return QColor(240, 240, 240);
    }
}

QGraphicsSimpleTextItem *addLabel(QGraphicsScene &scene, const QString &text, const QFont &font, const QColor &colour,
                                 const QPointF &pos, double z)
{
    auto *item = scene.addSimpleText(text, font);
    item->setBrush(colour);
    item->setPos(pos);
    item->setZValue(z);
    return item;
}

// Measures with the font the text will be drawn in; a different font at the call would make the
// cut wrong. Text that fits comes back unchanged.
QString elided(const QString &text, const QFont &font, double width)
{
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(text) > width ? metrics.elidedText(text, Qt::ElideRight, width) : text;
}

} // namespace

QString DiagramScene::noDomainPackagesText()
{
    return QStringLiteral("No domain dependencies to show: no package of this project is marked as a domain package.");
}

QString DiagramScene::noBuildSetsText()
{
    return QStringLiteral("No build set packages found (<<build_set,pim>>)");
}

// Works in three steps: index which domain packages hold each GUID, resolve the references of each
// package's blocks into target packages, then draw boxes and one arrow per source and target pair.
// The boxes must exist before the arrows, which take their ends from the box positions.
void DiagramScene::displayDomainDependencies()
{
    clearScene();
    // Set before the project check, so the flag also holds for a view that stays empty.
    m_domainViewActive = true;
    if (!m_project)
        return;
    qDebug() << "Displaying domain dependency diagram for project:" << m_project->name;

    QList<RhapsodySubsystem::Ptr> domains;
    collectDomainPackages(m_project->subsystems, domains);
    qDebug() << "Found" << domains.size() << "domain packages";
    if (domains.isEmpty()) {
        // An empty view says why it is empty, in the scene's own text size.
        addText(noDomainPackagesText(), font())->setPos(50, 50);
        qDebug() << "Domain dependency diagram complete with 0 packages and 0 dependency lines";
        return;
    }

    // Which domain packages (by list index) hold a block or a type of a GUID. Equivalent to
    // comparing every reference with every package, without the quadratic cost.
    QHash<QString, QList<int>> blockHolders;
    // Kept apart from the blocks because an association is looked up among blocks only, while an
    // attribute's type may be either.
    QHash<QString, QList<int>> typeHolders;
    for (int i = 0; i < domains.size(); ++i) {
        for (const RhapsodyClass::Ptr &cls : std::as_const(domains[i]->classes)) {
            if (cls) {
                QList<int> &holders = blockHolders[cls->guid];
                // Packages are visited by rising index, so a repeat of i can only be the last
                // entry. A block GUID found in packages 0 and 2 gives the list [0, 2], even if
                // package 2 holds it twice.
                if (holders.isEmpty() || holders.last() != i)
                    holders.append(i);
            }
        }
        for (const RhapsodyType::Ptr &type : std::as_const(domains[i]->types)) {
            if (type) {
                QList<int> &holders = typeHolders[type->guid];
                if (holders.isEmpty() || holders.last() != i)
                    holders.append(i);
            }
        }
    }

    // Targets per package, in the order they are first found.
    QList<QStringList> targets(domains.size());
    for (int p = 0; p < domains.size(); ++p) {
        const QString &sourceGuid = domains[p]->guid;
        QStringList &list = targets[p];
        // Only answers whether a target is already listed. The list beside it keeps the order,
        // which a hash set would not.
        QSet<QString> seen;
        auto addHolders = [&](const QList<int> &holders) {
            for (int q : holders) {
                const QString &guid = domains[q]->guid;
                // Leaves out references within the package itself, and a target reached through
                // several attributes or associations gets one entry. Two packages that refer to
                // each other still get an arrow each way, as each is a source in its own turn.
                if (guid != sourceGuid && !seen.contains(guid)) {
                    seen.insert(guid);
                    list.append(guid);
                }
            }
        };
        for (const RhapsodyClass::Ptr &cls : std::as_const(domains[p]->classes)) {
            if (!cls)
                continue;
            for (const RhapsodyAttribute::Ptr &attr : std::as_const(cls->attributes)) {
                if (!attr || attr->type.guid.isEmpty())
                    continue;
                // A GUID that no domain package holds yields an empty list, so references to
                // packages outside the view add nothing.
                addHolders(blockHolders.value(attr->type.guid));
                addHolders(typeHolders.value(attr->type.guid));
            }
            // An empty target would match every block without a GUID.
            for (const RhapsodyClass::AssociationInfo &assoc : std::as_const(cls->associations)) {
                if (!assoc.targetGuid.isEmpty())
                    addHolders(blockHolders.value(assoc.targetGuid));
            }
        }
    }

    QHash<QString, PackageItem *> boxes;
    const int columns = gridColumns(domains.size());
    int column = 0;
    int row = 0;
    for (const RhapsodySubsystem::Ptr &pkg : std::as_const(domains)) {
        auto *box = new PackageItem(pkg->name);
        box->m_guid = pkg->guid;
        // The steps of 240 and 180 leave gaps of 60 and 100 between boxes of 180 by 80. With five
        // packages there are two columns, and the fifth box lands at (50, 410).
        box->setPos(50 + 240 * column, 50 + 180 * row);
        box->setSize(QSizeF(180, 80));
        addItem(box);
        boxes.insert(pkg->guid, box);
        m_packageItems.insert(pkg->guid, box);
        if (++column >= columns) {
            column = 0;
            ++row;
        }
    }

    const QPen pen(QBrush(QColor(80, 80, 180)), 1.5, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    // Half of the 180 by 80 box size set above; the two must change together.
    const QPointF centre(90, 40);
    for (int p = 0; p < domains.size(); ++p) {
        PackageItem *from = boxes.value(domains[p]->guid);
        if (!from)
            continue;
        for (const QString &target : std::as_const(targets[p])) {
            PackageItem *to = boxes.value(target);
            if (!to)
                continue;
            const QPointF p1 = from->pos() + centre;
            const QPointF p2 = to->pos() + centre;
            QGraphicsLineItem *shaft = addLine(QLineF(p1, p2), pen);
            // Below items at the default depth of 0, so the shaft does not run across them.
            shaft->setZValue(-1);
            DomainConnection connection;
            connection.source = domains[p]->guid;
            connection.target = target;
            // The shaft and both head lines are kept as one record so that filtering shows or
            // hides the whole arrow. The scene owns the items; the record only points to them and
            // is valid only while they stay in the scene.
            connection.items = {shaft};
            connection.items += addArrowHead(*this, p1, p2, 12, pen);
            m_domainConnections.append(connection);
        }
    }
    qDebug() << "Domain dependency diagram complete with" << boxes.size() << "packages and"
             << m_domainConnections.size() << "dependency lines";
}

void DiagramScene::showAllDomainConnections()
{
    for (const DomainConnection &connection : std::as_const(m_domainConnections)) {
        for (QGraphicsItem *item : connection.items)
            item->setVisible(true);
    }
    qDebug() << "Showing all domain connections";
}

// Keeps the arrows that leave or reach the package. Visibility is set afresh for each connection,
// so one filter can follow another without showing all in between. The GUID is compared exactly,
// and one that is no end of a connection hides them all.
void DiagramScene::filterDomainConnections(const QString &packageGuid)
{
    for (const DomainConnection &connection : std::as_const(m_domainConnections)) {
        const bool shown = connection.source == packageGuid || connection.target == packageGuid;
        for (QGraphicsItem *item : connection.items)
            item->setVisible(shown);
    }
    qDebug() << "Filtered domain connections for:" << packageGuid;
}

// Stacks the package frames in up to three columns and records where each type's row lies, then
// joins types to base types of other packages. The lines need all rows recorded first, since a
// base type may belong to a later group.
void DiagramScene::displayTypeHierarchy()
{
    clearScene();
    if (!m_project)
        return;
    qDebug() << "Displaying type hierarchy diagram for project:" << m_project->name;
    buildGlobalTypeIndex();

    QList<PackageTypeGroup> groups;
    collectTypeGroups(m_project->subsystems, false, groups);
    // Base types are given by name, so this map turns them into GUIDs. An insert replaces an
    // earlier entry: of types sharing a name, the last one met is found.
    QHash<QString, QString> guidByName;
    QHash<QString, QString> packageByGuid;
    for (const PackageTypeGroup &group : std::as_const(groups)) {
        for (const RhapsodyType::Ptr &type : group.types) {
            if (!type)
                continue;
            guidByName.insert(type->name, type->guid);
            packageByGuid.insert(type->guid, group.name);
        }
    }
    qDebug() << "Found" << groups.size() << "packages with types";

    QFont headerFont(QStringLiteral("Sans"), 10, QFont::Bold);
    QFont typeFont(QStringLiteral("Sans"), 8);
    QFont kindFont(QStringLiteral("Sans"), 7, QFont::Normal);
    kindFont.setItalic(true);
    const double headerHeight = QFontMetricsF(headerFont).height();
    const double typeHeight = QFontMetricsF(typeFont).height();

    QHash<QString, QRectF> rows;
    // Zero when there are no groups; the loop below then does not run, so the modulo never divides
    // by zero.
    const int columns = std::min<int>(groups.size(), 3);
    // Each column keeps its own next free height, so a tall frame pushes down only the frames
    // below it.
    QList<double> nextY(columns, 50.0);
    for (int k = 0; k < groups.size(); ++k) {
        const PackageTypeGroup &group = groups[k];
        const int column = k % columns;
        const double x = 50 + 220 * column;
        const double y = nextY[column];

        // A sorted map, so the kinds appear in the order of their enum values in each frame, and
        // types of one kind keep the package's order.
        QMap<TypeKind, QList<RhapsodyType::Ptr>> byKind;
        for (const RhapsodyType::Ptr &type : group.types) {
            if (type)
                byKind[type->kind].append(type);
        }
        // Must agree with the steps of the row loop: 24 per type, 15 per kind heading, and 50 for
        // the 40 above the first heading plus a margin of 10. Three types of two kinds give 72 +
        // 30 + 50 = 152.
        const double height = 24.0 * group.types.size() + 15.0 * byKind.size() + 50;
        const QColor fill = group.isCommon ? QColor(255, 240, 220) : QColor(240, 240, 255);
        const QColor outline = group.isCommon ? QColor(200, 150, 100) : QColor(100, 100, 200);

        // Depths in this view: lines at -2, frames at -1, header bars and rows at 0, text at 1.
        addRect(QRectF(x, y, 180, height), QPen(QBrush(outline), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
                fill)
            ->setZValue(-1);
        addRect(QRectF(x, y, 180, 30), QPen(outline), outline.lighter(130))->setZValue(0);
        // A width of 170 leaves at least 5 on either side of the centred title in the 180 wide
        // header.
        const QString title = elided(group.name, headerFont, 170);
        const double titleWidth = QFontMetricsF(headerFont).horizontalAdvance(title);
        addLabel(*this, title, headerFont, Qt::black, QPointF((180 - titleWidth) / 2 + x, (30 - headerHeight) / 2 + y),
                1);

        double r = y + 40;
        for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
            addLabel(*this, typeKindToString(it.key()), kindFont, QColor(100, 100, 100), QPointF(x + 10, r), 1);
            r += 15;
            for (const RhapsodyType::Ptr &type : it.value()) {
                const QRectF rowRect(x + 10, r, 160, 22);
                addRect(rowRect, QPen(QColor(150, 150, 150)), kindFill(it.key()))->setZValue(0);
                addLabel(*this, elided(type->name, typeFont, 154), typeFont, Qt::black,
                        QPointF(x + 13, r + (22 - typeHeight) / 2), 1);
                // In scene coordinates, as the rectangle is drawn without moving its item, so the
                // lines below can use its edges directly.
                rows.insert(type->guid, rowRect);
                r += 24;
            }
        }
        nextY[column] = y + height + 30;
    }

    const QPen pen(QBrush(QColor(150, 100, 100)), 1.0, Qt::DashLine, Qt::SquareCap, Qt::BevelJoin);
    for (const PackageTypeGroup &group : std::as_const(groups)) {
        for (const RhapsodyType::Ptr &type : group.types) {
            if (!type || type->baseType.isEmpty())
                continue;
            const QString baseGuid = guidByName.value(type->baseType);
            // A base name that matches no listed type, such as a built-in one, gets no line.
            if (baseGuid.isEmpty() || !rows.contains(type->guid) || !rows.contains(baseGuid))
                continue;
            // Only links between packages are drawn. The comparison is by package name, so
            // packages of equal name count as one.
            if (packageByGuid.value(baseGuid) == packageByGuid.value(type->guid))
                continue;
            const QRectF rt = rows.value(type->guid);
            const QRectF rb = rows.value(baseGuid);
            QPointF start;
            QPointF end;
            // The line leaves on the side that faces the base type. A type in the first column has
            // its row from x 60 to 220 and a base in the second from 280 to 440, so the line runs
            // from 220 to 280.
            if (rb.center().x() > rt.center().x()) {
                start = QPointF(rt.right(), rt.center().y());
                end = QPointF(rb.left(), rb.center().y());
            } else {
                start = QPointF(rt.left(), rt.center().y());
                end = QPointF(rb.right(), rb.center().y());
            }
            addLine(QLineF(start, end), pen)->setZValue(-2);
            for (QGraphicsItem *head : addArrowHead(*this, start, end, 8, pen))
                head->setZValue(-2);
        }
    }
    qDebug() << "Type hierarchy diagram complete with" << groups.size() << "packages";
}

// Expects a package that is not null; displayBuildSets skips null entries before it calls this.
int DiagramScene::buildSetDomainCount(const RhapsodySubsystem::Ptr &pkg)
{
    // A build set brings domains together through its dependencies (and may hold some
    // itself); each domain counts once.
    QSet<QString> domains;
    for (const RhapsodySubsystem::DependencyInfo &dependency : pkg->dependencies) {
        // The GUID identifies the domain when there is one, else the name does. The "name:" prefix
        // keeps such keys apart from GUIDs. Two dependencies on A by GUID, one on B by name and a
        // nested A count as 2.
        const QString key = !dependency.targetGuid.isEmpty() ? normalizeGuid(dependency.targetGuid)
                                                             : QStringLiteral("name:") + dependency.targetName;
        // A bare "name:" means the dependency has neither GUID nor name, so there is nothing to
        // count. A dependency of the package on itself is left out as well.
        if (key != QLatin1String("name:") && normalizeGuid(pkg->guid) != key)
            domains.insert(key);
    }
    for (const RhapsodySubsystem::Ptr &nested : pkg->subsystems) {
        if (nested)
            domains.insert(normalizeGuid(nested->guid));
    }
    return int(domains.size());
}

void DiagramScene::displayBuildSets(const LdmPatternDetector *detector)
{
    clearScene();
    // Without a detector the scene stays empty, with no message; the text below is for a detector
    // that found no build sets.
    if (!m_project || !detector)
        return;
    qDebug() << "Displaying build set diagram";
    const QList<RhapsodySubsystem::Ptr> buildSets = detector->buildSetPackages;
    if (buildSets.isEmpty()) {
        addText(noBuildSetsText(), font())->setPos(50, 50);
        return;
    }

    QFont stereotypeFont(QStringLiteral("Sans"), 8);
    stereotypeFont.setItalic(true);
    const QFont countFont(QStringLiteral("Sans"), 8);
    QHash<QString, PackageItem *> boxes;
    const int columns = gridColumns(buildSets.size());
    int column = 0;
    int row = 0;
    for (const RhapsodySubsystem::Ptr &pkg : buildSets) {
        if (!pkg)
            continue;
        // The column and row advance only for boxes that are drawn, so a null entry leaves no hole
        // in the grid. The steps of 280 and 220 leave gaps of 80 and 120 around boxes of 200 by
        // 100.
        const double x = 50 + 280 * column;
        const double y = 50 + 220 * row;
        auto *box = new PackageItem(pkg->name);
        box->setPos(x, y);
        box->setSize(QSizeF(200, 100));
        addItem(box);
        boxes.insert(pkg->guid, box);

        QGraphicsTextItem *stereotype = addText(QStringLiteral("<<build_set,pim>>"), stereotypeFont);
        stereotype->setDefaultTextColor(QColor(100, 100, 200));
        // The text is an item of its own in the scene, not a child of the box, so it needs the
        // box's position added.
        stereotype->setPos(x + 10, y + 25);

        int counterparts = 0;
        for (const RhapsodyClass::Ptr &cls : std::as_const(pkg->classes)) {
            // Looks only at classes directly in the package, and the suffix must match in case:
            // "Motor_CP" and "Motor_CPR" count, "Motor_cp" does not.
            if (cls && (cls->name.endsWith(QLatin1String("_CP")) || cls->name.endsWith(QLatin1String("_CPR"))))
                ++counterparts;
        }
        QGraphicsTextItem *counts = addText(
            QStringLiteral("%1 domains, %2 counterparts").arg(buildSetDomainCount(pkg)).arg(counterparts), countFont);
        counts->setDefaultTextColor(Qt::darkGray);
        counts->setPos(x + 10, y + 75);

        if (++column >= columns) {
            column = 0;
            ++row;
        }
    }
    qDebug() << "Build set diagram complete with" << boxes.size() << "build sets";
}

} // namespace quillmar
