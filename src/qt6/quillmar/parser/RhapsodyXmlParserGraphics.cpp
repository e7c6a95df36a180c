// Diagram graphics and sequence diagram readers of RhapsodyXmlParser.
#include "parser/RhapsodyReaderFrame.h"

#include "model/DiagramGeometry.h"
#include "model/LogName.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmar {

namespace {

// Numbers in graphics texts: surrounding blanks allowed, anything else reads as 0.
int toIntOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : 0;
}

double toDoubleOrZero(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Infinities and NaN would poison every geometry computed from them.
    return ok && std::isfinite(value) ? value : 0.0;
}

QStringList splitBlanks(const QString &text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// Point count n followed by n coordinate pairs; false when the text does not hold them.
bool pointListParts(const QString &text, QStringList &parts, qint64 &count)
{
    parts = splitBlanks(text);
    if (parts.size() < 5)
        return false;
    bool ok = false;
    const int n = parts.first().toInt(&ok, 10);
    if (!ok || n < 2)
        return false;
    count = n;
    return qint64(parts.size()) >= 2 * count + 1;
}


// A point list whose count may be 1 (a single bend point); empty when the text is no list.
QList<QPointF> anyPointList(const QString &text)
{
    const QStringList parts = splitBlanks(text);
    bool ok = false;
    const qint64 n = parts.isEmpty() ? 0 : parts.first().toLongLong(&ok, 10);
    QList<QPointF> points;
    // Compared without doubling the count, which a count of 2^62 would overflow.
    if (!ok || n < 1 || n > (qint64(parts.size()) - 1) / 2)
        return points;
    points.reserve(n);
    for (qint64 i = 1; i <= n; ++i)
        points.append(QPointF(toDoubleOrZero(parts.at(2 * i - 1)), toDoubleOrZero(parts.at(2 * i))));
    return points;
}

// Why a point list is damaged: its count (a whole number) is more than its text holds pairs
// of numbers; empty when it holds them or is no list ("", "0 ", "x"). Counted without copies:
// every outline of a file passes here.
QString pointCountDamage(QStringView tag, const QString &text)
{
    const QStringView all(text);
    qsizetype i = 0;
    while (i < all.size() && all.at(i) == u' ')
        ++i;
    const qsizetype start = i;
    while (i < all.size() && all.at(i) != u' ')
        ++i;
    const QStringView first = all.mid(start, i - start);
    if (first.isEmpty() || !std::all_of(first.begin(), first.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return QString();
    qint64 numbers = 0;
    bool inNumber = false;
    for (; i < all.size(); ++i) {
        const bool blank = all.at(i) == u' ';
        if (!blank && !inNumber)
            ++numbers;
        inNumber = !blank;
    }
    bool ok = false;
    const qint64 count = first.toLongLong(&ok, 10);
    if (ok && count <= numbers / 2)
        return QString();
    return QStringLiteral("%1 gives a count of %2 points, its text holds %3")
        .arg(tag.toString(), first.toString())
        .arg(numbers / 2);
}

// A graphic's transform ("a b c d dx dy") as a matrix; false when the text holds fewer values.
bool readTransform(const QString &text, QTransform &matrix)
{
    const QStringList t = splitBlanks(text);
    if (t.size() < 6)
        return false;
    matrix = QTransform(toDoubleOrZero(t.at(0)), toDoubleOrZero(t.at(1)), toDoubleOrZero(t.at(2)),
                        toDoubleOrZero(t.at(3)), toDoubleOrZero(t.at(4)), toDoubleOrZero(t.at(5)));
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Value parsers

QColor RhapsodyXmlParser::parseColor(const QString &text)
{
    const QStringList parts = text.contains(QLatin1Char(','))
        ? text.split(QLatin1Char(','), Qt::KeepEmptyParts)
        : splitBlanks(text);
    if (parts.size() < 3)
        return QColor();
    const int r = toIntOrZero(parts.at(0));
    const int g = toIntOrZero(parts.at(1));
    const int b = toIntOrZero(parts.at(2));
    if (r < 0 || r > 255 || g < 0 || g > 255 || b < 0 || b > 255)
        return QColor();
    return QColor(r, g, b);
}

QRectF RhapsodyXmlParser::polygonBoundingRect(const QString &text)
{
    QStringList parts;
    qint64 count = 0;
    if (!pointListParts(text, parts, count))
        return QRectF(0, 0, 0, 0);
    const double largest = std::numeric_limits<double>::max();
    double minX = largest;
    double minY = largest;
    double maxX = -largest;
    double maxY = -largest;
    for (qint64 i = 1; i <= count; ++i) {
        const double x = toDoubleOrZero(parts.at(2 * i - 1));
        const double y = toDoubleOrZero(parts.at(2 * i));
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QPolygonF RhapsodyXmlParser::parsePointList(const QString &text)
{
    QStringList parts;
    qint64 count = 0;
    QPolygonF points;
    if (!pointListParts(text, parts, count))
        return points;
    points.reserve(count);
    for (qint64 i = 1; i <= count; ++i)
        points.append(QPointF(toDoubleOrZero(parts.at(2 * i - 1)), toDoubleOrZero(parts.at(2 * i))));
    return points;
}

QPointF RhapsodyXmlParser::transformOffset(const QString &text)
{
    const QStringList parts = splitBlanks(text);
    if (parts.size() < 6)
        return QPointF(0, 0);
    return QPointF(toDoubleOrZero(parts.at(4)), toDoubleOrZero(parts.at(5)));
}

void RhapsodyXmlParser::parseGraphicProperties(QXmlStreamReader &xml, QColor &fillColor,
                                               QColor &lineColor)
{
    readProperties(xml, nullptr, &fillColor, &lineColor);
}

void RhapsodyXmlParser::readProperties(QXmlStreamReader &xml, FormatFonts *fonts, QColor *fillColor,
                                       QColor *lineColor)
{
    // Subject, metaclass and property each begin with their _Name.
    enum class Named { Property, Subject, Metaclass };
    Named next = Named::Property;
    QString subject;
    QString metaclass;
    QString property;
    walkSubtree(xml, [&](QStringView name) {
        if (name == u"IPropertySubject" || name == u"IPropertyMetaclass" || name == u"IProperty") {
            next = name == u"IPropertySubject" ? Named::Subject
                : name == u"IPropertyMetaclass" ? Named::Metaclass : Named::Property;
            return false;
        }
        if (name == u"_Name") {
            // A colour belongs to the _Name before it, on whatever level that stands.
            property = readText(xml);
            if (next == Named::Subject) {
                subject = property;
                metaclass.clear();
            } else if (next == Named::Metaclass) {
                metaclass = property;
                if (fonts && subject == u"Format")
                    fonts->noteMetaclass(metaclass);
            }
            next = Named::Property;
            return true;
        }
        if (name != u"_Value")
            return false;
        QString value = readText(xml);
        if (property == u"Fill.FillColor" && fillColor)
            *fillColor = parseColor(value);
        else if (property == u"Line.LineColor" && lineColor)
            *lineColor = parseColor(value);
        else if (fonts && subject == u"Format" && property.startsWith(QLatin1String("Font."))) {
            if (property == u"Font.Font" || property.startsWith(QLatin1String("Font.Font@"))) {
                // "Tahoma%008%00NoBold%00NoItalic": the family, then size and flags.
                const qsizetype packed = value.indexOf(QLatin1String("%00"));
                if (packed >= 0)
                    value.truncate(packed);
                // A name in the file's code page, escaped byte by byte like element names.
                if (value.contains(QLatin1Char('%')))
                    value = decodeEscapes(xml, value, true);
            }
            fonts->add(metaclass, property, value);
        }
        return true;
    });
}

QString RhapsodyXmlParser::cleanNoteText(const QString &text)
{
    static const QRegularExpression rtfControl(
        QStringLiteral(R"(\\[a-z]+\d*\s?|\{|\}|\\par\s?)"));
    QString plain = text;
    const qsizetype pard = plain.indexOf(QLatin1String("\\pard"));
    if (plain.startsWith(QLatin1String("{\\rtf")) && pard >= 0) {
        plain = plain.mid(pard);
        plain.remove(rtfControl);
    }
    // A lone "%" ("50% done") stays as written; only "%" and two hex digits is an escape.
    return decodePercentEscapes(plain).trimmed();
}

// ---------------------------------------------------------------------------------------
// Items and connections

DiagramItem RhapsodyXmlParser::readItem(QXmlStreamReader &xml, ItemKind kind)
{
    DiagramItem item;
    // Its fonts are worked out once the diagram, package and project records are read.
    item.formatFonts.emplace();
    const bool freeText = kind == ItemKind::FreeText;
    const bool annotation = kind == ItemKind::Annotation;
    const bool readsModelObject = kind != ItemKind::Box && !freeText;
    const bool readsProperties = kind != ItemKind::BasicClass;
    // Notes and free texts show their name string as text, the others as label.
    QString *nameTarget = (annotation || freeText) ? &item.text : &item.label;
    switch (kind) {
    case ItemKind::BasicClass: item.type = QStringLiteral("CGIBasicClass"); item.kind = 0; break;
    case ItemKind::Class: item.type = QStringLiteral("CGIClass"); item.kind = 0; break;
    case ItemKind::Annotation: item.type = QStringLiteral("CGIAnnotation"); item.kind = 3; break;
    case ItemKind::FreeText: item.type = QStringLiteral("CGIFreeText"); item.kind = 4; break;
    case ItemKind::Box: item.type = QStringLiteral("CGIBox"); item.kind = 5; break;
    case ItemKind::State: item.type = QStringLiteral("CGIState"); item.kind = 6; break;
    // A connector is a pseudo-state: its model element tells which.
    case ItemKind::Connector: item.type = QStringLiteral("CGIConnector"); item.kind = 6; break;
    // A package symbol keeps the block kind; its type tells it apart.
    case ItemKind::Package: item.type = QStringLiteral("CGIPackage"); item.kind = 0; break;
    // The caller names the tag.
    case ItemKind::Other: item.kind = 7; break;
    }

    QString transform;
    QString outline;
    QString positionOutline;
    QString pointsText;
    QString freeTextBody;
    const ElementFields fields = strippedIdFields(&item.id);
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"m_pModelObject" && readsModelObject) {
            walkSubtree(xml, [&](QStringView name) {
                if (name == u"_hid") {
                    item.modelGuid = stripGuidPrefix(readText(xml));
                    return true;
                }
                if (name == u"_hm2Class" && kind == ItemKind::BasicClass) {
                    const QString metaclass = readText(xml);
                    if (!metaclass.isEmpty())
                        item.type = metaclass;
                    return true;
                }
                return false;
            });
        } else if (tag == u"m_name") {
            walkSubtree(xml, [&](QStringView name) {
                if (name == u"m_str") {
                    *nameTarget = readText(xml);
                    return true;
                }
                return false;
            });
        } else if (tag == u"andLinePoly" && kind == ItemKind::State) {
            // One separator of an AND state each; the tag repeats for every one.
            const QPolygonF ends = parsePointList(readText(xml));
            if (ends.size() >= 2)
                item.andLines.append(QLineF(ends.at(0), ends.at(1)));
        } else if (tag == u"m_pParent") {
            item.parentId = stripGuidPrefix(readText(xml).trimmed());
        } else if (tag == u"m_type") {
            item.graphicType = toIntOrZero(readText(xml));
        } else if (tag == u"m_transform") {
            transform = readText(xml);
        } else if (tag == u"m_polygon" && !freeText) {
            outline = readText(xml);
        } else if (tag == u"m_position" && !freeText) {
            // Connectors, ports and lifelines keep their outline here instead.
            positionOutline = readText(xml);
        } else if (tag == u"m_points" && (freeText || kind == ItemKind::Other)) {
            pointsText = readText(xml);
        } else if (tag == u"m_text" && freeText) {
            freeTextBody = readText(xml);
        } else if (tag == u"_properties") {
            readProperties(xml, &*item.formatFonts, readsProperties ? &item.fillColor : nullptr,
                           readsProperties ? &item.lineColor : nullptr);
        } else if (tag == u"m_pNoteText" && annotation) {
            // The text may sit inside wrappers of any kind: they are entered.
            readChildren(xml, [&](QStringView part) {
                if (part != u"_textRTF" && part != u"_text")
                    return true;
                const QString candidate = readText(xml);
                if (item.text.isEmpty() && !candidate.isEmpty()) {
                    const QString cleaned = cleanNoteText(candidate);
                    if (!cleaned.isEmpty())
                        item.text = cleaned;
                }
                return true;
            });
        } else if (tag == u"m_eDefaultVertex" && kind == ItemKind::State) {
            // A later mark replaces an earlier one rather than adding to it.
            const QString vertex = readText(xml);
            item.isInitial = vertex == u"CYCUS_INITIAL" || vertex == u"0";
            item.isFinal = vertex == u"CYCUS_FINAL" || vertex == u"1";
        } else {
            return false;
        }
        return true;
    });

    notePointCount(u"m_polygon", outline);
    notePointCount(u"m_position", positionOutline);
    notePointCount(u"m_points", pointsText);

    QTransform own;
    const bool hasTransform = readTransform(transform, own);
    if (hasTransform)
        item.transform = own;
    // The place of the item alone, in its parent's frame; DiagramGeometry composes it with
    // the parents once the whole file is read.
    if (freeText) {
        // The text is m_text; the name string of a free text is mostly empty.
        if (!freeTextBody.trimmed().isEmpty())
            item.text = freeTextBody;
        if (!pointsText.isEmpty()) {
            const QPolygonF points = parsePointList(pointsText);
            item.outline = QList<QPointF>(points.begin(), points.end());
            const QPolygonF placed = item.transform.map(points);
            item.points = QList<QPointF>(placed.begin(), placed.end());
            if (!placed.isEmpty()) {
                item.rect = placed.boundingRect();
                item.position = item.rect.topLeft();
            }
        }
        return item;
    }

    if (hasTransform)
        item.position = QPointF(own.dx(), own.dy());
    if (!outline.isEmpty()) {
        const QPolygonF points = parsePointList(outline);
        item.outline = QList<QPointF>(points.begin(), points.end());
        // The outline's own origin is in the shape's local coordinates: it is scaled and
        // shifted like every other point, never dropped in favour of the offset.
        item.rect = item.transform.map(points.isEmpty() ? QPolygonF(QRectF(0, 0, 0, 0)) : points)
                        .boundingRect();
    } else if (!positionOutline.isEmpty() || !pointsText.isEmpty()) {
        // Free shapes and images keep their outline in m_points, as free texts do.
        const QPolygonF points = parsePointList(positionOutline.isEmpty() ? pointsText : positionOutline);
        item.outline = QList<QPointF>(points.begin(), points.end());
        if (!points.isEmpty())
            item.rect = item.transform.map(points).boundingRect();
    }
    return item;
}

RhapsodyXmlParser::GraphicPlace RhapsodyXmlParser::beginGraphic(const QXmlStreamReader &xml)
{
    m_graphicDamage.clear();
    return {m_currentPath, xml.lineNumber(), xml.columnNumber()};
}

void RhapsodyXmlParser::notePointCount(QStringView tag, const QString &text)
{
    if (m_graphicDamage.isEmpty() && !text.isEmpty())
        m_graphicDamage = pointCountDamage(tag, text);
}

bool RhapsodyXmlParser::keepGraphic(const GraphicPlace &place, const QString &type, const QString &id)
{
    if (!m_graphicDamage.isEmpty()) {
        m_fileWarnings.append(QStringLiteral("%1:%2:%3: %4 %5 is damaged (%6); left out")
                                  .arg(place.file)
                                  .arg(place.line)
                                  .arg(place.column)
                                  .arg(type, logName(id), m_graphicDamage));
        m_graphicDamage.clear();
        return false;
    }
    if (!id.isEmpty())
        m_graphicPlaces.insert(id, place);
    return true;
}

QString RhapsodyXmlParser::graphicPlace(const QString &id) const
{
    auto found = m_graphicPlaces.constFind(id);
    if (found == m_graphicPlaces.constEnd())
        found = m_graphicPlaces.constFind(stripGuidPrefix(id));
    if (found == m_graphicPlaces.constEnd())
        return m_currentPath;
    return QStringLiteral("%1:%2:%3").arg(found->file).arg(found->line).arg(found->column);
}

void RhapsodyXmlParser::leaveOutBeyondLimit(RhapsodyDiagram &diagram)
{
    for (const DiagramGeometry::LeftOut &record : DiagramGeometry::leaveOutBeyondLimit(diagram)) {
        m_fileWarnings.append(QStringLiteral("%1: %2 %3 of diagram \"%4\" left out: %5 lies beyond %6")
                                  .arg(graphicPlace(record.id), record.type, logName(record.id),
                                       logName(diagram.name), QLatin1String(record.field))
                                  .arg(DiagramGeometry::CoordinateLimit));
    }
}

DiagramItem RhapsodyXmlParser::parseCGIBasicClass(QXmlStreamReader &xml)
{
    return readItem(xml, ItemKind::BasicClass);
}

DiagramItem RhapsodyXmlParser::parseCGIClass(QXmlStreamReader &xml)
{
    return readItem(xml, ItemKind::Class);
}

DiagramItem RhapsodyXmlParser::parseCGIAnnotation(QXmlStreamReader &xml)
{
    return readItem(xml, ItemKind::Annotation);
}

DiagramItem RhapsodyXmlParser::parseCGIFreeText(QXmlStreamReader &xml)
{
    return readItem(xml, ItemKind::FreeText);
}

DiagramItem RhapsodyXmlParser::parseCGIBox(QXmlStreamReader &xml)
{
    return readItem(xml, ItemKind::Box);
}

DiagramItem RhapsodyXmlParser::parseCGIState(QXmlStreamReader &xml)
{
    return readItem(xml, ItemKind::State);
}

DiagramConnection RhapsodyXmlParser::readConnection(QXmlStreamReader &xml, bool defaultStyle,
                                                    LineFacts *facts)
{
    DiagramConnection connection;
    connection.formatFonts.emplace();
    if (defaultStyle)
        connection.lineStyle = QStringLiteral("straight_arrows");
    QString sourcePort;
    QString targetPort;
    auto readLabelText = [&](QString &field) {
        walkSubtree(xml, [&](QStringView name) {
            if (name != u"m_str")
                return false;
            field = readText(xml).trimmed();
            return true;
        });
    };
    const ElementFields fields = strippedIdFields(&connection.id);
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"m_pModelObject") {
            walkSubtree(xml, [&](QStringView name) {
                if (name == u"_hm2Class" && facts) {
                    facts->metaclass = readText(xml).trimmed();
                    return true;
                }
                if (name != u"_hid")
                    return false;
                connection.modelGuid = stripGuidPrefix(readText(xml));
                return true;
            });
        } else if (tag == u"_properties") {
            readProperties(xml, &*connection.formatFonts, nullptr, nullptr);
        } else if (tag == u"m_name" && defaultStyle) {
            // A transition line's own label text; mostly empty, the model's label is shown.
            readLabelText(connection.label);
        } else if (tag == u"m_rpn" && defaultStyle) {
            // What a transition line shows, trigger[guard]/action, is written here; a line
            // whose label is empty has no text here either.
            QString text;
            QString place;
            QString placeTransform;
            walkSubtree(xml, [&](QStringView name) {
                if (name == u"m_str")
                    text = readText(xml).trimmed();
                else if (name == u"m_position")
                    place = readText(xml);
                else if (name == u"m_transform")
                    placeTransform = readText(xml);
                else
                    return false;
                return true;
            });
            // A label the user placed: four corners around (0, 0), moved by the text's own
            // transform straight into diagram coordinates; "1 0 0" leaves the default place.
            notePointCount(u"m_position", place);
            const QList<QPointF> corners = anyPointList(place);
            QTransform matrix;
            if (corners.size() >= 4 && readTransform(placeTransform, matrix))
                connection.labelRect = matrix.map(QPolygonF(QVector<QPointF>(corners.begin(), corners.end())))
                                           .boundingRect();
            // A line break in an action is written as "%0D" and the file's own line break.
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
            connection.label = text;
        } else if (tag == u"m_name" && facts) {
            readLabelText(facts->nameText);
        } else if (tag == u"m_rpn" && facts) {
            readLabelText(facts->stereotypeText);
        } else if (tag == u"m_ShowStereotype" && facts) {
            facts->showStereotype = readText(xml).trimmed();
        } else if (tag == u"m_ShowName" && facts) {
            facts->showName = readText(xml).trimmed();
        } else if (tag == u"m_type") {
            connection.graphicType = toIntOrZero(readText(xml));
        } else if (tag == u"m_arrow") {
            const QString arrow = readText(xml);
            notePointCount(u"m_arrow", arrow);
            connection.bends = anyPointList(arrow);
        } else if (tag == u"m_pSource") {
            connection.sourceId = stripGuidPrefix(readText(xml));
        } else if (tag == u"m_pTarget") {
            connection.targetId = stripGuidPrefix(readText(xml));
        } else if (tag == u"m_SourcePort") {
            sourcePort = readText(xml);
        } else if (tag == u"m_TargetPort") {
            targetPort = readText(xml);
        } else if (tag == u"m_line_style") {
            // Style 6 is drawn axis-parallel like 2 (every such line in real files is).
            const int style = toIntOrZero(readText(xml));
            connection.lineStyle = style == 2 || style == 6 ? QStringLiteral("rectilinear_arrows")
                                                            : QStringLiteral("straight_arrows");
        } else {
            return false;
        }
        return true;
    });
    for (const QString *port : {&sourcePort, &targetPort}) {
        if (port->isEmpty())
            continue;
        const QStringList parts = splitBlanks(*port);
        if (parts.size() < 2)
            continue;
        const QPointF point(toDoubleOrZero(parts.at(0)), toDoubleOrZero(parts.at(1)));
        connection.points.append(point);
        (port == &sourcePort ? connection.sourcePort : connection.targetPort) = point;
    }
    return connection;
}

DiagramConnection RhapsodyXmlParser::parseCGITrans(QXmlStreamReader &xml)
{
    return readConnection(xml, true);
}

DiagramConnection RhapsodyXmlParser::parseCGIAssociationEnd(QXmlStreamReader &xml)
{
    return readConnection(xml, false);
}

// ---------------------------------------------------------------------------------------
// Sequence diagrams

// One lifeline of a sequence diagram; a lifeline without an id is dropped.
void RhapsodyXmlParser::readLifeline(QXmlStreamReader &xml,
                                     OrderedIdHash<DiagramItem> &lifelines)
{
    const GraphicPlace place = beginGraphic(xml);
    DiagramItem item;
    item.type = QStringLiteral("IClassifierRole");
    QString roleType;
    QString baseId;
    const ElementFields fields = strippedIdFields(&item.id, &item.label);
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"m_eRoleType") {
            roleType = readText(xml);
        } else if (tag == u"m_pBase") {
            // A handle into another unit names the classifier: kept for the head, whose
            // classifier the file itself may not hold.
            walkSubtree(xml, [&](QStringView name) {
                if (name == u"_hname") {
                    item.text = readText(xml);
                    return true;
                }
                if (name != u"_hid")
                    return false;
                baseId = stripGuidPrefix(readText(xml));
                return true;
            });
        } else {
            return false;
        }
        return true;
    });
    item.kind = roleType == u"ACTOR" ? 2 : 1;
    if (!baseId.isEmpty())
        item.modelGuid = baseId;
    if (!item.id.isEmpty() && keepGraphic(place, item.type, item.id))
        lifelines.insert(item.id, item);
}

namespace {

// Line and head of a message of the given kind ("REPLY", "CREATE", ...).
void applyMessageKind(DiagramConnection &message, const QString &kind)
{
    // Real files write replies as REPLY; RETURN is the older word for the same.
    if (kind == u"REPLY" || kind == u"RETURN") {
        message.arrowHead = QStringLiteral("open");
        message.lineStyle = QStringLiteral("dashed");
    } else if (kind == u"CREATE") {
        message.arrowHead = QStringLiteral("closed");
        message.lineStyle = QStringLiteral("dashed");
    } else if (kind == u"TIME_INTERVAL") {
        // Not a call: a mark of the time between its two ends.
        message.arrowHead = QStringLiteral("interval");
        message.lineStyle = QStringLiteral("solid");
    } else {
        message.arrowHead = QStringLiteral("closed");
        message.lineStyle = QStringLiteral("solid");
    }
}

// The kind a message drawing's m_type draws; empty for a type that names none.
QString drawnMessageKind(int graphicType)
{
    switch (graphicType) {
    case 110: return QStringLiteral("PRIMITIVE");
    case 112: return QStringLiteral("CREATE");
    case 113: return QStringLiteral("DESTROY");
    case 115: return QStringLiteral("TIMEOUT");
    case 119: return QStringLiteral("TIME_INTERVAL");
    case 193: return QStringLiteral("REPLY");
    default: return QString();
    }
}

} // namespace

// One message between two lifelines; a message without both ends is dropped.
void RhapsodyXmlParser::readMessage(QXmlStreamReader &xml, QList<DiagramConnection> &messages)
{
    const GraphicPlace place = beginGraphic(xml);
    DiagramConnection message;
    message.lineStyle = QStringLiteral("solid");
    QString name;
    QString sequence;
    QString arguments;
    bool hasArguments = false;
    QString type;
    auto readEnd = [&](QString &field) {
        walkSubtree(xml, [&](QStringView tag) {
            if (tag != u"_hid")
                return false;
            field = stripGuidPrefix(readText(xml));
            return true;
        });
    };
    const ElementFields fields = strippedIdFields(&message.id, &name);
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"m_szSequence") {
            sequence = readText(xml);
        } else if (tag == u"m_szActualArgs") {
            arguments = readText(xml);
            hasArguments = true;
        } else if (tag == u"m_eType") {
            type = readText(xml);
        } else if (tag == u"m_pSender") {
            readEnd(message.sourceId);
        } else if (tag == u"m_pReceiver") {
            readEnd(message.targetId);
        } else {
            return false;
        }
        return true;
    });
    // The tool shows a message as its name and its actual arguments in parentheses, "()"
    // without any; a time interval by its name alone. A name that holds its own list stays.
    QString text = name;
    if (!name.isEmpty() && type != u"TIME_INTERVAL" && !name.contains(QLatin1Char('(')))
        text = name + QLatin1Char('(') + (hasArguments ? arguments : QString()) + QLatin1Char(')');
    if (!sequence.isEmpty() && !text.isEmpty())
        message.label = sequence + QLatin1Char(' ') + text;
    else if (!sequence.isEmpty())
        message.label = sequence;
    else
        message.label = text;
    applyMessageKind(message, type);
    if (!message.id.isEmpty() && !message.sourceId.isEmpty() && !message.targetId.isEmpty()
        && keepGraphic(place, QStringLiteral("IMessage"), message.id))
        messages.append(message);
}

// The collaboration of a sequence diagram: its lifelines and messages, in file order.
void RhapsodyXmlParser::readCollaboration(QXmlStreamReader &xml,
                                          OrderedIdHash<DiagramItem> &lifelines,
                                          QList<DiagramConnection> &messages)
{
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"IClassifierRole")
            readLifeline(xml, lifelines);
        else if (tag == u"IMessage")
            readMessage(xml, messages);
        else if (tag != u"ICollaboration") // its roles and messages are read by this loop
            return false;
        return true;
    });
}

bool RhapsodyXmlParser::isMessageGraphicTag(QStringView tag)
{
    return tag == u"CGIMscMessage" || tag == u"CGIMessage" || tag == u"CGIMscColumnCR";
}

namespace {

// A point list ("2 10 20 30 20") or a single point written with or without its count
// ("1 10 20", "10 20"); empty when the text holds neither.
QList<QPointF> placePoints(const QString &text)
{
    const QPolygonF list = RhapsodyXmlParser::parsePointList(text);
    if (!list.isEmpty())
        return QList<QPointF>(list.begin(), list.end());
    QStringList parts = splitBlanks(text);
    if (parts.size() == 3 && parts.first() == u"1")
        parts.removeFirst();
    if (parts.size() != 2)
        return {};
    bool okX = false;
    bool okY = false;
    const double x = parts.at(0).toDouble(&okX);
    const double y = parts.at(1).toDouble(&okY);
    if (!okX || !okY || !std::isfinite(x) || !std::isfinite(y))
        return {};
    return {QPointF(x, y)};
}

// A port ("48 5000 "): one point; nothing when the text holds none.
std::optional<QPointF> portPoint(const QString &text)
{
    const QList<QPointF> points = placePoints(text);
    if (points.size() != 1)
        return std::nullopt;
    return points.first();
}

} // namespace

// One lifeline column or message drawing. A column keeps its head text and where it stands;
// a message the columns it joins, its ends in their frames, its bends and its drawn kind.
void RhapsodyXmlParser::readMessagePlace(QXmlStreamReader &xml, MessagePlaces &places)
{
    const bool column = xml.name() == u"CGIMscColumnCR";
    QString graphicId;
    QString modelId;
    QString parentId;
    QString head;
    QString arrow;
    QString transform;
    QString outline;
    QString position;
    QString sourcePort;
    QString targetPort;
    SequenceGraphics::Message drawing;
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"_id") {
            graphicId = stripGuidPrefix(readText(xml));
        } else if (tag == u"_properties") {
            readProperties(xml, &drawing.fonts, nullptr, nullptr);
        } else if (tag == u"m_pModelObject") {
            walkSubtree(xml, [&](QStringView name) {
                if (name != u"_hid")
                    return false;
                modelId = stripGuidPrefix(readText(xml));
                return true;
            });
        } else if (tag == u"m_pParent") {
            parentId = stripGuidPrefix(readText(xml));
        } else if (tag == u"m_type") {
            drawing.graphicType = toIntOrZero(readText(xml));
        } else if (tag == u"m_pSource") {
            drawing.sourceColumn = stripGuidPrefix(readText(xml));
        } else if (tag == u"m_pTarget") {
            drawing.targetColumn = stripGuidPrefix(readText(xml));
        } else if (tag == u"m_SourcePort") {
            sourcePort = readText(xml);
        } else if (tag == u"m_TargetPort") {
            targetPort = readText(xml);
        } else if (tag == u"m_arrow") {
            arrow = readText(xml);
        } else if (tag == u"m_transform") {
            transform = readText(xml);
        } else if (tag == u"m_polygon") {
            outline = readText(xml);
        } else if (tag == u"m_position") {
            position = readText(xml);
        } else if (tag == u"m_name") {
            walkSubtree(xml, [&](QStringView name) {
                if (name == u"m_str") {
                    if (head.isEmpty())
                        head = readText(xml);
                    return true;
                }
                if (name != u"m_position")
                    return false;
                // The label's place, relative to the message: older drawings only.
                const QString text = readText(xml);
                if (position.isEmpty() && !column)
                    position = text;
                return true;
            });
        } else {
            return false;
        }
        return true;
    });

    if (column) {
        if (graphicId.isEmpty())
            return;
        SequenceGraphics::Column entry;
        entry.roleId = modelId;
        entry.parentId = parentId;
        entry.graphicType = drawing.graphicType;
        entry.head = head.trimmed();
        entry.fonts = drawing.fonts;
        if (!readTransform(transform, entry.transform))
            entry.transform = QTransform();
        // Columns keep their outline in m_position; some drawings in m_polygon.
        const QPolygonF shape = parsePointList(position.isEmpty() ? outline : position);
        entry.outline = QList<QPointF>(shape.begin(), shape.end());
        places.columns.insert(graphicId, entry);
        return;
    }
    if (modelId.isEmpty())
        return;
    drawing.sourcePort = portPoint(sourcePort);
    drawing.targetPort = portPoint(targetPort);
    drawing.arrow = placePoints(arrow);
    // Drawings without ports: the arrow, moved by a transform of its own, or the label.
    QList<QPointF> points = drawing.arrow;
    if (points.isEmpty())
        points = placePoints(position);
    QTransform toDiagram;
    if (readTransform(transform, toDiagram)) {
        for (QPointF &point : points)
            point = toDiagram.map(point);
    }
    drawing.fallback = points;
    places.messages.insert(modelId, drawing);
}

void RhapsodyXmlParser::readSequenceGraphics(QXmlStreamReader &xml, MessagePlaces &places)
{
    walkSubtree(xml, [&](QStringView tag) {
        if (!isMessageGraphicTag(tag))
            return false;
        readMessagePlace(xml, places);
        return true;
    });
}

void RhapsodyXmlParser::readSequenceChart(QXmlStreamReader &xml, PackageFileContent &content)
{
    const GraphicPlace place = beginGraphic(xml);
    QString chartId;
    QString modelId;
    QString rootId;
    QStringList list;
    const ElementFields fields{&chartId, nullptr, nullptr, nullptr, &list};
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"m_pRoot") {
            rootId = stripGuidPrefix(readText(xml));
        } else if (tag == u"m_pModelObject") {
            walkSubtree(xml, [&](QStringView name) {
                if (name != u"_hid")
                    return false;
                modelId = readText(xml);
                return true;
            });
        } else if (isMessageGraphicTag(tag)) {
            readMessagePlace(xml, content.messagePlaces);
        } else {
            // Older drawings nest their message drawings deeper.
            readSequenceGraphics(xml, content.messagePlaces);
        }
        return true;
    });
    if (chartId.isEmpty())
        return;
    m_graphicPlaces.insert(chartId, place);
    content.chartAggregates.insert(chartId, list);
    if (!rootId.isEmpty())
        content.chartRoots.insert(chartId, rootId);
    if (!modelId.isEmpty())
        content.chartByDiagram.insert(modelId, chartId);
}

namespace {

// A lifeline's head as the tool draws it: "role:Class", ":Class", or the role alone.
QString composedHead(const DiagramItem &role, const QHash<QString, QString> &classifierNames)
{
    if (role.modelGuid.isEmpty())
        return role.label;
    // The classifier of the same file first: two units may reuse one id.
    QString classifier = classifierNames.value(role.modelGuid);
    if (classifier.isEmpty())
        classifier = role.text;
    if (classifier.isEmpty())
        return role.label; // the scene names it from the project
    return role.label + QLatin1Char(':') + classifier;
}

} // namespace

QHash<QString, QString> RhapsodyXmlParser::fileClassifierNames(const QList<RhapsodySubsystem::Ptr> &packages,
                                                               const PackageFileContent &content)
{
    QHash<QString, QString> names;
    auto add = [&](const RhapsodyElement::Ptr &element) {
        if (element && !element->guid.isEmpty() && !element->name.isEmpty())
            names.insert(stripGuidPrefix(element->guid), element->name);
    };
    for (const auto &package : packages) {
        for (const auto &block : std::as_const(package->classes))
            add(block);
        for (const auto &actor : std::as_const(package->actors))
            add(actor);
    }
    for (const auto &loose : content.elements) {
        if (std::dynamic_pointer_cast<RhapsodyClass>(loose.element)
            || std::dynamic_pointer_cast<RhapsodyActor>(loose.element))
            add(loose.element);
    }
    return names;
}

void RhapsodyXmlParser::placeLifelines(RhapsodyDiagram &diagram, const MessagePlaces &places,
                                       const QHash<QString, QString> &classifierNames)
{
    // The column of each role; of two columns of one role the first by id, on every run.
    QHash<QString, QString> columnOfRole;
    for (auto it = places.columns.constBegin(); it != places.columns.constEnd(); ++it) {
        if (it->roleId.isEmpty())
            continue;
        const QString known = columnOfRole.value(it->roleId);
        if (known.isEmpty() || it.key() < known)
            columnOfRole.insert(it->roleId, it.key());
    }
    const auto isLifeline = [](const DiagramItem &item) { return item.kind == 1 || item.kind == 2; };

    // Each lifeline is drawn by its role's column: the head the column shows, and the column's
    // place, which the geometry step composes; messages end in these frames.
    QHash<QString, QList<QPointF>> outlineOfRole;
    QHash<QString, QString> roleOfColumn;
    for (DiagramItem &role : diagram.items) {
        if (!isLifeline(role))
            continue;
        const QString columnId = columnOfRole.value(role.id);
        const auto column = places.columns.constFind(columnId);
        const bool drawn = column != places.columns.constEnd();
        role.label = drawn && !column->head.isEmpty() ? column->head : composedHead(role, classifierNames);
        if (!drawn)
            continue;
        role.parentId = column->parentId;
        role.graphicType = column->graphicType;
        role.formatFonts = column->fonts;
        role.transform = column->transform;
        outlineOfRole.insert(role.id, column->outline);
        roleOfColumn.insert(columnId, role.id);
    }
    // Activation bars and destruction marks stand in their lifeline's column, which the
    // diagram knows by its role.
    for (DiagramItem &item : diagram.items) {
        const auto role = roleOfColumn.constFind(item.parentId);
        if (!isLifeline(item) && role != roleOfColumn.constEnd())
            item.parentId = *role;
    }
    DiagramGeometry::layout(diagram);

    // The lifeline's axis runs down the middle of its column, from the column's top; its head
    // is as wide as the column. The messages run along their routes. Lifelines stand left to
    // right, before the diagram's other graphics.
    QList<std::pair<double, qsizetype>> order;
    QList<qsizetype> others;
    for (qsizetype i = 0; i < diagram.items.size(); ++i) {
        DiagramItem &role = diagram.items[i];
        if (!isLifeline(role)) {
            others.append(i);
            continue;
        }
        const QList<QPointF> outline = outlineOfRole.value(role.id);
        if (!outline.isEmpty() && role.position.isNull()) {
            const QRectF local = QPolygonF(outline).boundingRect();
            const QPointF axisTop = role.sceneTransform.map(QPointF(local.center().x(), local.top()));
            role.rect = DiagramGeometry::mappedRect(role.sceneTransform, outline);
            role.position = QPointF(axisTop.x(), role.rect.top());
        }
        order.append({role.position.isNull() ? std::numeric_limits<double>::infinity() : role.position.x(), i});
    }
    for (DiagramConnection &message : diagram.connections) {
        if (!message.route.isEmpty())
            message.points = message.route;
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<DiagramItem> sorted;
    sorted.reserve(diagram.items.size());
    for (const auto &entry : std::as_const(order))
        sorted.append(diagram.items.at(entry.second));
    for (const qsizetype i : std::as_const(others))
        sorted.append(diagram.items.at(i));
    diagram.items = sorted;
}

void RhapsodyXmlParser::placeMessages(RhapsodyDiagram &diagram, const MessagePlaces &places)
{
    // Each message keeps its ends (in its lifelines' frames) and bends for the geometry step,
    // and is drawn as the kind its drawing shows. A drawing without ports gives its place
    // directly.
    for (DiagramConnection &message : diagram.connections) {
        const auto found = places.messages.constFind(message.id);
        if (found == places.messages.constEnd())
            continue;
        const QString drawnKind = drawnMessageKind(found->graphicType);
        if (!drawnKind.isEmpty())
            applyMessageKind(message, drawnKind);
        message.type = QStringLiteral("CGIMscMessage");
        message.graphicType = found->graphicType;
        message.formatFonts = found->fonts;
        message.sourcePort = found->sourcePort;
        message.targetPort = found->targetPort;
        message.bends = found->arrow;
        if (message.points.isEmpty() && !found->sourcePort)
            message.points = found->fallback;
    }
}

RhapsodyDiagram::Ptr RhapsodyXmlParser::parseIMSC(QXmlStreamReader &xml)
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->diagramType = DiagramType::Sequence;
    // Lifelines keep the order of the file, so the scene lays them out the same each run.
    OrderedIdHash<DiagramItem> lifelines;
    QList<DiagramConnection> messages;
    MessagePlaces places;

    const QString where = location(xml);
    QString unitFile;
    const ElementFields fields = strippedIdFields(&diagram->guid, &diagram->name);
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"_properties")
            readProperties(xml, &diagram->formatFonts, nullptr, nullptr);
        else if (tag == u"m_pICollaboration")
            readCollaboration(xml, lifelines, messages);
        else if (tag == u"_graphicChart")
            readSequenceGraphics(xml, places);
        else if (tag == u"fileName")
            unitFile = readText(xml).trimmed();
        else
            return false;
        return true;
    });
    if (!unitFile.isEmpty() && lifelines.isEmpty()) {
        // The sequence diagram lives in a unit file of its own, read in its place.
        m_unitStubs.append({unitFile, diagram->guid, QStringLiteral("IMSC"), nullptr, where});
        return nullptr;
    }

    for (const DiagramItem &item : lifelines.values())
        diagram->addItem(item);
    for (const DiagramConnection &message : std::as_const(messages))
        diagram->addConnection(message);
    // Drawings held by the diagram itself; the file's columns come later, beside it.
    if (!places.isEmpty())
        placeMessages(*diagram, places);
    if (diagram->name.isEmpty())
        diagram->name = QStringLiteral("Sequence Diagram (%1 lifelines)").arg(lifelines.size());
    QUILLMAR_PARSER_DEBUG << "Parsed IMSC:" << logName(diagram->name) << "with" << lifelines.size() << "lifelines,"
             << messages.size() << "messages";
    if (!diagram->guid.isEmpty())
        registerInIndex(diagram->guid, diagram);
    return diagram;
}

} // namespace quillmar
