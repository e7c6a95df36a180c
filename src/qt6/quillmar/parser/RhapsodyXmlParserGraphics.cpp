// Diagram graphics and sequence diagram readers of RhapsodyXmlParser.
#include "parser/RhapsodyReaderFrame.h"

#include <QDebug>
#include <QRegularExpression>
#include <QUrl>
#include <QTransform>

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
    if (!ok || n < 1 || qint64(parts.size()) < 2 * n + 1)
        return points;
    points.reserve(n);
    for (qint64 i = 1; i <= n; ++i)
        points.append(QPointF(toDoubleOrZero(parts.at(2 * i - 1)), toDoubleOrZero(parts.at(2 * i))));
    return points;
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
    QString property;
    walkSubtree(xml, [&](QStringView name) {
        if (name == u"_Name") {
            property = readText(xml);
            return true;
        }
        if (name == u"_Value") {
            const QString value = readText(xml);
            if (property == u"Fill.FillColor")
                fillColor = parseColor(value);
            else if (property == u"Line.LineColor")
                lineColor = parseColor(value);
            return true;
        }
        return false;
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

void RhapsodyXmlParser::applyFontStyle(const QString &style, DiagramItem &item, bool withFlags)
{
    const QStringList parts = style.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.isEmpty())
        return;
    item.fontFamily = parts.at(0).trimmed();
    if (parts.size() < 2)
        return;
    const QStringList tokens = parts.at(1).trimmed().split(QLatin1Char(' '), Qt::KeepEmptyParts);
    item.fontSize = toIntOrZero(tokens.at(0));
    if (!withFlags)
        return;
    if (tokens.size() >= 2)
        item.bold = tokens.at(1) == u"1";
    if (tokens.size() >= 3)
        item.italic = tokens.at(2) == u"1";
}

// ---------------------------------------------------------------------------------------
// Items and connections

DiagramItem RhapsodyXmlParser::readItem(QXmlStreamReader &xml, ItemKind kind)
{
    DiagramItem item;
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
                if (name == u"m_style" && (annotation || freeText)) {
                    applyFontStyle(readText(xml), item, annotation);
                    return true;
                }
                return false;
            });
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
        } else if (tag == u"_properties" && readsProperties) {
            parseGraphicProperties(xml, item.fillColor, item.lineColor);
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

    QTransform own;
    if (readTransform(transform, own))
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

    if (!transform.isEmpty())
        item.position = transformOffset(transform);
    if (!outline.isEmpty()) {
        const QPolygonF points = parsePointList(outline);
        item.outline = QList<QPointF>(points.begin(), points.end());
        // The outline's own origin is in the shape's local coordinates: it is scaled and
        // shifted like every other point, never dropped in favour of the offset.
        item.rect = item.transform.map(QPolygonF(polygonBoundingRect(outline))).boundingRect();
    } else if (!positionOutline.isEmpty() || !pointsText.isEmpty()) {
        // Free shapes and images keep their outline in m_points, as free texts do.
        const QPolygonF points = parsePointList(positionOutline.isEmpty() ? pointsText : positionOutline);
        item.outline = QList<QPointF>(points.begin(), points.end());
        if (!points.isEmpty())
            item.rect = item.transform.map(points).boundingRect();
    }
    return item;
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
        } else if (tag == u"m_name" && defaultStyle) {
            // A transition line's own label text; mostly empty, the model's label is shown.
            readLabelText(connection.label);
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
            connection.bends = anyPointList(readText(xml));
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
    DiagramItem item;
    item.type = QStringLiteral("IClassifierRole");
    QString roleType;
    QString baseId;
    const ElementFields fields = strippedIdFields(&item.id, &item.label);
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"m_eRoleType") {
            roleType = readText(xml);
        } else if (tag == u"m_pBase") {
            // Real files leave the role unnamed: the handle's name of the classifier is
            // kept as the lifeline's fallback text, for a classifier the index lacks.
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
    if (!item.id.isEmpty())
        lifelines.insert(item.id, item);
}

// One message between two lifelines; a message without both ends is dropped.
void RhapsodyXmlParser::readMessage(QXmlStreamReader &xml, QList<DiagramConnection> &messages)
{
    DiagramConnection message;
    message.lineStyle = QStringLiteral("solid");
    QString name;
    QString sequence;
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
        if (tag == u"m_szSequence")
            sequence = readText(xml);
        else if (tag == u"m_eType")
            type = readText(xml);
        else if (tag == u"m_pSender")
            readEnd(message.sourceId);
        else if (tag == u"m_pReceiver")
            readEnd(message.targetId);
        else
            return false;
        return true;
    });
    if (!sequence.isEmpty() && !name.isEmpty())
        message.label = sequence + QLatin1Char(' ') + name;
    else if (!sequence.isEmpty())
        message.label = sequence;
    else
        message.label = name;
    if (type == u"CREATE") {
        message.arrowHead = QStringLiteral("closed");
        message.lineStyle = QStringLiteral("dashed");
    } else if (type == u"RETURN") {
        message.arrowHead = QStringLiteral("open");
        message.lineStyle = QStringLiteral("dashed");
    } else {
        message.arrowHead = QStringLiteral("closed");
    }
    if (!message.id.isEmpty() && !message.sourceId.isEmpty() && !message.targetId.isEmpty())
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
    return tag == u"CGIMscMessage" || tag == u"CGIMessage";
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

} // namespace

// One message drawing: the message it draws and where. The arrow gives the place; without
// one, the label's position does.
void RhapsodyXmlParser::readMessagePlace(QXmlStreamReader &xml, MessagePlaces &places)
{
    QString messageId;
    QString arrow;
    QString transform;
    QString position;
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"m_pModelObject") {
            walkSubtree(xml, [&](QStringView name) {
                if (name != u"_hid")
                    return false;
                messageId = stripGuidPrefix(readText(xml));
                return true;
            });
        } else if (tag == u"m_arrow") {
            arrow = readText(xml);
        } else if (tag == u"m_transform") {
            transform = readText(xml);
        } else if (tag == u"m_position") {
            position = readText(xml);
        } else if (tag == u"m_name") {
            walkSubtree(xml, [&](QStringView name) {
                if (name != u"m_position")
                    return false;
                const QString text = readText(xml);
                if (position.isEmpty())
                    position = text;
                return true;
            });
        } else {
            return false;
        }
        return true;
    });
    QList<QPointF> points = placePoints(arrow);
    if (points.isEmpty())
        points = placePoints(position);
    if (messageId.isEmpty() || points.isEmpty())
        return;
    QTransform toDiagram;
    if (readTransform(transform, toDiagram)) {
        for (QPointF &point : points)
            point = toDiagram.map(point);
    }
    places.insert(messageId, points);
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

void RhapsodyXmlParser::placeMessages(QList<DiagramConnection> &messages, const MessagePlaces &places)
{
    if (places.isEmpty())
        return;
    for (DiagramConnection &message : messages) {
        if (!message.points.isEmpty())
            continue;
        const auto found = places.constFind(message.id);
        if (found != places.constEnd())
            message.points = *found;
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
        if (tag == u"m_pICollaboration")
            readCollaboration(xml, lifelines, messages);
        else if (tag == u"_graphicChart")
            readSequenceGraphics(xml, places);
        else if (tag == u"fileName")
            unitFile = readText(xml).trimmed();
        else
            return false;
        return true;
    });
    if (diagram->name.isEmpty() && !unitFile.isEmpty() && lifelines.isEmpty()) {
        // The sequence diagram lives in a unit file of its own, read in its place.
        m_unitStubs.append({unitFile, diagram->guid, QStringLiteral("IMSC"), nullptr, where});
        return nullptr;
    }

    placeMessages(messages, places);
    for (const DiagramItem &item : lifelines.values())
        diagram->addItem(item);
    for (const DiagramConnection &message : std::as_const(messages))
        diagram->addConnection(message);
    if (diagram->name.isEmpty())
        diagram->name = QStringLiteral("Sequence Diagram (%1 lifelines)").arg(lifelines.size());
    QUILLMAR_PARSER_DEBUG << "Parsed IMSC:" << diagram->name << "with" << lifelines.size() << "lifelines,"
             << messages.size() << "messages";
    if (!diagram->guid.isEmpty())
        registerInIndex(diagram->guid, diagram);
    return diagram;
}

} // namespace quillmar
