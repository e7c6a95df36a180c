/*
 * Turns a diagram into a JSON object and builds a diagram back from one. Writing leaves out many
 * fields that are empty, false or zero, and reading leaves the record's own default in place for
 * an absent key, so the two halves must agree on keys and defaults. Reading passes a Reader over
 * each JSON object, stopping at the first bad value; a bad record is dropped with a message while
 * the rest of the diagram is kept. After items and connections are in, the layout is computed,
 * records beyond the coordinate limit are removed, and the layout is computed again if that
 * removed any.
 */
#include "model/JsonDiagrams.h"

#include "model/DiagramGeometry.h"
#include "model/LogName.h"

#include <QJsonArray>
#include <QDebug>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace quillmar {
namespace JsonDiagrams {

namespace {

// The Rhapsody reader keeps no number beyond it either.
constexpr double kCoordinateLimit = DiagramGeometry::CoordinateLimit;

// The position of a name is the kind code kept in an item, so code 3 is written as "note" and
// "note" is read as 3. Reordering or inserting names in the middle would change the meaning of
// codes held elsewhere; new names belong at the end.
const char *const kItemKinds[] = {"block", "lifeline", "actorLifeline", "note", "freeText", "box", "state", "graphic"};
constexpr int kItemKindCount = int(sizeof(kItemKinds) / sizeof(kItemKinds[0]));

// The types that diagramTypeFromText can find. A type that is absent from this list can still be
// written, but a diagram carrying it would then be refused on reading as not known.
const DiagramType kDiagramTypes[] = {DiagramType::Other,     DiagramType::Class,
                                     DiagramType::BlockDefinition, DiagramType::UseCase,
                                     DiagramType::Sequence,  DiagramType::State,
                                     DiagramType::Activity,  DiagramType::InternalBlock};

// An empty text gets no key at all. On reading, the absent key leaves the field at its default, so
// this suits fields that start out empty.
void addText(QJsonObject &object, const char *key, const QString &value)
{
    if (!value.isEmpty())
        object.insert(QLatin1String(key), value);
}

// Writes the key for true and nothing for false, which keeps records short; the flag reader treats
// the absent key as no change.
void addTrue(QJsonObject &object, const char *key, bool value)
{
    if (value)
        object.insert(QLatin1String(key), true);
}

QJsonObject pointObject(const QPointF &point)
{
    QJsonObject object;
    object.insert(QStringLiteral("x"), point.x());
    object.insert(QStringLiteral("y"), point.y());
    return object;
}

QJsonArray pointArray(const QList<QPointF> &points)
{
    QJsonArray array;
    for (const QPointF &point : points)
        array.append(pointObject(point));
    return array;
}

// Keeps the six affine parts in the order that Reader::matrix expects; the projective parts of the
// transform (m13, m23, m33) are not written.
QJsonArray matrixArray(const QTransform &m)
{
    return QJsonArray{m.m11(), m.m12(), m.m21(), m.m22(), m.dx(), m.dy()};
}

QString colourText(const QColor &colour)
{
    // Alpha goes in front and is written just when the colour is not opaque: opaque red gives
    // "#ff0000", red with alpha 128 gives "#80ff0000". Reader::colour takes both forms.
    return colour.name(colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

// An invalid QColor stands for no colour set; without this test its name would be written as a
// real black.
void addColour(QJsonObject &object, const char *key, const QColor &colour)
{
    if (colour.isValid())
        object.insert(QLatin1String(key), colourText(colour));
}

// Sizes in points a font may have; the file's fonts run from 6 to 20.
constexpr int kLargestPointSize = 400;

// Only a text whose font came from a file has one to keep.
void addFont(QJsonObject &object, const char *key, const DiagramFont &font)
{
    if (!font.isSet())
        return;
    QJsonObject entry;
    entry.insert(QStringLiteral("family"), font.family);
    // Size 0 gets no key, while the family is written even when it is empty, so a font that is set
    // still produces an entry.
    if (font.pointSize != 0)
        entry.insert(QStringLiteral("pointSize"), font.pointSize);
    addTrue(entry, "bold", font.bold);
    addTrue(entry, "italic", font.italic);
    addTrue(entry, "underline", font.underline);
    object.insert(QLatin1String(key), entry);
}

// Each reader returns false, with the reason, when the key holds a value it cannot take; a
// missing key leaves the target as it is.
struct Reader
{
    // A reference, not a copy: the JSON object has to live as long as the Reader.
    const QJsonObject &object;
    // Holds the reason of the latest failure. The callers chain the readers with &&, so in
    // practice it names the first bad key and stays empty when the chain succeeds.
    QString problem;

    // Returns false so that a reader can record the reason and give up in one statement. A call
    // with "fontSize" and "a whole number" yields: "fontSize" is not a whole number, with the key
    // in quotes.
    bool fail(const QString &key, const char *what)
    {
        problem = QStringLiteral("\"%1\" is not %2").arg(key, QLatin1String(what));
        return false;
    }

    bool text(const char *key, QString &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        // Undefined means that the key is absent. A key holding JSON null is not undefined, so it
        // goes on to the type test below and fails there; the other readers draw the same line.
        if (value.isUndefined())
            return true;
        if (!value.isString())
            return fail(QLatin1String(key), "a string");
        target = value.toString();
        return true;
    }

    bool flag(const char *key, bool &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        if (!value.isBool())
            return fail(QLatin1String(key), "true or false");
        target = value.toBool();
        return true;
    }

    bool integer(const char *key, int &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        const double number = value.toDouble(std::nan(""));
        // JSON has one number type, so whole numbers are recognised by value: 8 and 8.0 pass, 8.5
        // fails. The range test has to come before the cast, because converting a double that does
        // not fit into an int is undefined behaviour.
        if (!value.isDouble() || !std::isfinite(number) || number != std::floor(number)
            || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
            return fail(QLatin1String(key), "a whole number");
        target = int(number);
        return true;
    }

    // Unlike the member readers, this one fails on an absent key, since half a point or a
    // rectangle without a width has no meaning. It is static so that it can read nested objects,
    // and it reports no reason; the caller names the outer key instead.
    static bool coordinate(const QJsonObject &from, const char *key, double &target)
    {
        const QJsonValue value = from.value(QLatin1String(key));
        if (!value.isDouble())
            return false;
        const double number = value.toDouble();
        // The limit itself is still accepted. Not-a-number and infinity are tested separately,
        // because a comparison with not-a-number is false and would let it through.
        if (!std::isfinite(number) || std::fabs(number) > kCoordinateLimit)
            return false;
        target = number;
        return true;
    }

    static bool point(const QJsonValue &value, QPointF &target)
    {
        const QJsonObject from = value.toObject();
        double x = 0;
        double y = 0;
        // toObject gives an empty object for any other kind of value, and the isObject test
        // rejects that case first. The target is set after both coordinates have been read, so a
        // point with a good x and a bad y changes nothing.
        if (!value.isObject() || !coordinate(from, "x", x) || !coordinate(from, "y", y))
            return false;
        target = QPointF(x, y);
        return true;
    }

    bool position(const char *key, QPointF &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        if (!point(value, target))
            return fail(QLatin1String(key), "a point of finite numbers");
        return true;
    }

    bool rectangle(const char *key, QRectF &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        const QJsonObject from = value.toObject();
        double x = 0, y = 0, width = 0, height = 0;
        // Width and height pass the same test as the corner, so {"x": 1, "y": 2, "width": 30}
        // fails as a whole and the target keeps its old value.
        if (!value.isObject() || !coordinate(from, "x", x) || !coordinate(from, "y", y)
            || !coordinate(from, "width", width) || !coordinate(from, "height", height))
            return fail(QLatin1String(key), "a rectangle of finite numbers");
        target = QRectF(x, y, width, height);
        return true;
    }

    bool points(const char *key, QList<QPointF> &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        if (!value.isArray())
            return fail(QLatin1String(key), "a list of points");
        // Collected apart from the target, so that one bad entry in the middle does not leave a
        // half-read list behind. An empty array is valid and does replace the target with an empty
        // list.
        QList<QPointF> list;
        for (const QJsonValue &entry : value.toArray()) {
            QPointF p;
            if (!point(entry, p))
                return fail(QLatin1String(key), "a list of points of finite numbers");
            list.append(p);
        }
        target = list;
        return true;
    }

    // Line ends two by two: an even number of points.
    bool lines(const char *key, QList<QLineF> &target)
    {
        QList<QPointF> ends;
        if (!points(key, ends))
            return false;
        // Points 0 and 1 make the first line, points 2 and 3 the second. Four points give two
        // lines; with three the last line would lack an end, so the whole list is refused.
        if (ends.size() % 2 != 0)
            return fail(QLatin1String(key), "a list of line ends, two for each line");
        target.clear();
        for (qsizetype i = 0; i + 1 < ends.size(); i += 2)
            target.append(QLineF(ends.at(i), ends.at(i + 1)));
        return true;
    }

    // The optional keeps "no point given" apart from a point at (0, 0), which position cannot
    // express.
    bool onePoint(const char *key, std::optional<QPointF> &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        QPointF p;
        if (!point(value, p))
            return fail(QLatin1String(key), "a point of finite numbers");
        target = p;
        return true;
    }

    // Six numbers m11 m12 m21 m22 dx dy, as the file writes a transform.
    bool matrix(const char *key, QTransform &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        const QJsonArray array = value.toArray();
        double m[6];
        // The size is tested before the loop so that exactly six entries are visited. The loop
        // stops at the first bad entry, which leaves the rest of m unset; that is harmless because
        // m is used further on just when ok is still true.
        bool ok = value.isArray() && array.size() == 6;
        for (qsizetype i = 0; ok && i < 6; ++i) {
            m[i] = array.at(i).toDouble(std::nan(""));
            ok = array.at(i).isDouble() && std::isfinite(m[i]) && std::fabs(m[i]) <= kCoordinateLimit;
        }
        if (!ok)
            return fail(QLatin1String(key), "a list of six finite numbers");
        target = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
        return true;
    }

    // {"family": "Tahoma", "pointSize": 8, "bold": true}; missing parts keep their defaults.
    bool font(const char *key, DiagramFont &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        const QJsonObject from = value.toObject();
        DiagramFont read;
        // A second Reader works on the nested object. Its own reason is dropped, and the message
        // names the font's key in the outer object, which says where to look in the record.
        Reader parts{from, {}};
        // The isObject test must come first: a string or number would turn into an empty object,
        // and with no keys to refuse it would pass as a default font. A size from 0 to 400 is
        // accepted; a larger or negative one rejects the whole font, not just the size.
        const bool ok = value.isObject() && parts.text("family", read.family)
                        && parts.integer("pointSize", read.pointSize) && read.pointSize >= 0
                        && read.pointSize <= kLargestPointSize && parts.flag("bold", read.bold)
                        && parts.flag("italic", read.italic) && parts.flag("underline", read.underline);
        if (!ok)
            return fail(QLatin1String(key), "a font (family, pointSize, bold, italic, underline)");
        target = read;
        return true;
    }

    bool colour(const char *key, QColor &target)
    {
        const QJsonValue value = object.value(QLatin1String(key));
        if (value.isUndefined())
            return true;
        const QString text = value.toString();
        const QColor parsed(text);
        // QColor also understands colour names such as "red", so the leading # is required
        // separately to hold the format to what colourText writes.
        if (!value.isString() || !text.startsWith(QLatin1Char('#')) || !parsed.isValid())
            return fail(QLatin1String(key), "a colour (#rrggbb or #aarrggbb)");
        target = parsed;
        return true;
    }
};

// The one item key that must be present. A known name gives its position in kItemKinds, and a
// whole number is taken as the code itself, even one that has a name: 3 and "note" read the same,
// and the item is later written as "note".
bool readItemKind(const QJsonObject &object, int &kind, QString &problem)
{
    const QJsonValue value = object.value(QStringLiteral("kind"));
    if (value.isString()) {
        for (int i = 0; i < kItemKindCount; ++i) {
            // The comparison is exact, including case; "Note" is not found and falls through to
            // the message at the end.
            if (value.toString() == QLatin1String(kItemKinds[i])) {
                kind = i;
                return true;
            }
        }
    } else if (value.isDouble()) {
        // Codes without a name are written as numbers.
        Reader reader{object, {}};
        // The reason from this reader is not passed on. A kind of 2.5 is reported as not a known
        // item kind, like an unknown name.
        if (reader.integer("kind", kind))
            return true;
    }
    problem = value.isUndefined() ? QStringLiteral("\"kind\" is missing")
                                  : QStringLiteral("\"kind\" is not a known item kind");
    return false;
}

// Reads one entry of the items list. On failure the item may already be partly filled, since the
// fields before the bad one have been stored, so the caller has to discard it.
bool readItem(const QJsonValue &value, DiagramItem &item, QString &problem)
{
    if (!value.isObject()) {
        problem = QStringLiteral("not an object");
        return false;
    }
    const QJsonObject object = value.toObject();
    // The kind is read ahead of the chain because it has its own rules and its own messages; its
    // reason goes straight into problem.
    if (!readItemKind(object, item.kind, problem))
        return false;
    Reader r{object, {}};
    // The && chain stops at the first failing field, so a record with several bad values reports
    // one of them. The keys must match those that toJson writes.
    const bool ok = r.text("id", item.id) && r.text("modelGuid", item.modelGuid)
                    && r.text("label", item.label) && r.text("type", item.type)
                    && r.rectangle("rect", item.rect) && r.position("position", item.position)
                    && r.points("points", item.points) && r.colour("fillColor", item.fillColor)
                    && r.colour("lineColor", item.lineColor) && r.text("text", item.text)
                    && r.text("fontFamily", item.fontFamily) && r.integer("fontSize", item.fontSize)
                    && r.flag("bold", item.bold) && r.flag("italic", item.italic)
                    && r.flag("underline", item.underline) && r.font("textFont", item.textFont)
                    && r.font("stereotypeFont", item.stereotypeFont)
                    && r.flag("isInitial", item.isInitial) && r.flag("isFinal", item.isFinal)
                    && r.text("parentId", item.parentId) && r.integer("graphicType", item.graphicType)
                    && r.matrix("transform", item.transform) && r.points("outline", item.outline)
                    && r.flag("frame", item.isFrame) && r.lines("andLines", item.andLines);
    problem = r.problem;
    return ok;
}

bool readConnection(const QJsonValue &value, DiagramConnection &connection, QString &problem)
{
    if (!value.isObject()) {
        problem = QStringLiteral("not an object");
        return false;
    }
    // The Reader holds a reference to this temporary object. Initialising the aggregate with
    // braces extends the temporary's life to that of r; giving Reader a constructor would end that
    // and leave the reference dangling.
    Reader r{value.toObject(), {}};
    const bool ok = r.text("id", connection.id) && r.text("type", connection.type)
                    && r.text("sourceId", connection.sourceId)
                    && r.text("targetId", connection.targetId)
                    && r.text("modelGuid", connection.modelGuid)
                    && r.text("lineStyle", connection.lineStyle)
                    && r.points("points", connection.points)
                    && r.text("arrowHead", connection.arrowHead) && r.text("label", connection.label)
                    && r.integer("graphicType", connection.graphicType)
                    && r.onePoint("sourcePort", connection.sourcePort)
                    && r.onePoint("targetPort", connection.targetPort)
                    && r.points("bends", connection.bends)
                    && r.rectangle("labelRect", connection.labelRect)
                    && r.flag("stereotypeHidden", connection.stereotypeHidden)
                    && r.font("labelFont", connection.labelFont)
                    && r.font("stereotypeFont", connection.stereotypeFont)
                    && r.font("sourceRoleFont", connection.sourceRoleFont)
                    && r.font("targetRoleFont", connection.targetRoleFont)
                    && r.font("sourceMultiplicityFont", connection.sourceMultiplicityFont)
                    && r.font("targetMultiplicityFont", connection.targetMultiplicityFont);
    problem = r.problem;
    return ok;
}

} // namespace

QString diagramTypeText(DiagramType type)
{
    return diagramTypeToString(type);
}

// Compares the text with what diagramTypeToString gives for each candidate, so reading and writing
// share one set of names. On failure type is left as it was.
bool diagramTypeFromText(const QString &text, DiagramType &type)
{
    for (DiagramType candidate : kDiagramTypes) {
        if (text == diagramTypeToString(candidate)) {
            type = candidate;
            return true;
        }
    }
    return false;
}

// includeGuids covers the guid of the diagram itself. The modelGuid and id texts of items and
// connections are written whatever the flag says, as the connections need the ids to name their
// ends.
QJsonObject toJson(const RhapsodyDiagram &diagram, bool includeGuids, bool includeDescriptions)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), diagram.name);
    if (includeGuids)
        object.insert(QStringLiteral("guid"), diagram.guid);
    if (includeDescriptions)
        addText(object, "description", diagram.description);
    object.insert(QStringLiteral("diagramType"), diagramTypeText(diagram.diagramType));

    QJsonArray items;
    for (const DiagramItem &item : diagram.items) {
        QJsonObject entry;
        // A code outside the table is written as a plain number, so that an item of an unnamed
        // kind survives a write and a read. The range test also guards the array access against
        // negative codes.
        if (item.kind >= 0 && item.kind < kItemKindCount)
            entry.insert(QStringLiteral("kind"), QLatin1String(kItemKinds[item.kind]));
        else
            entry.insert(QStringLiteral("kind"), item.kind);
        addText(entry, "id", item.id);
        addText(entry, "modelGuid", item.modelGuid);
        addText(entry, "label", item.label);
        addText(entry, "type", item.type);
        // Compared with a default rectangle, so an item of zero size placed away from the origin
        // still keeps its corner.
        if (item.rect != QRectF()) {
            QJsonObject rect;
            rect.insert(QStringLiteral("x"), item.rect.x());
            rect.insert(QStringLiteral("y"), item.rect.y());
            rect.insert(QStringLiteral("width"), item.rect.width());
            rect.insert(QStringLiteral("height"), item.rect.height());
            entry.insert(QStringLiteral("rect"), rect);
        }
        // A position at the origin is left out, and reading then leaves the item's default
        // position in place.
        if (item.position != QPointF())
            entry.insert(QStringLiteral("position"), pointObject(item.position));
        if (!item.points.isEmpty())
            entry.insert(QStringLiteral("points"), pointArray(item.points));
        addColour(entry, "fillColor", item.fillColor);
        addColour(entry, "lineColor", item.lineColor);
        addText(entry, "text", item.text);
        addText(entry, "fontFamily", item.fontFamily);
        // Compared with the default of a fresh item and not with 0, because an absent key is read
        // back as that default. An item with a size of 0 therefore gets its key if the default is
        // another number.
        if (item.fontSize != DiagramItem().fontSize)
            entry.insert(QStringLiteral("fontSize"), item.fontSize);
        addTrue(entry, "bold", item.bold);
        addTrue(entry, "italic", item.italic);
        addTrue(entry, "underline", item.underline);
        addFont(entry, "textFont", item.textFont);
        addFont(entry, "stereotypeFont", item.stereotypeFont);
        addTrue(entry, "isInitial", item.isInitial);
        addTrue(entry, "isFinal", item.isFinal);
        addText(entry, "parentId", item.parentId);
        if (item.graphicType != 0)
            entry.insert(QStringLiteral("graphicType"), item.graphicType);
        if (!item.transform.isIdentity())
            entry.insert(QStringLiteral("transform"), matrixArray(item.transform));
        if (!item.outline.isEmpty())
            entry.insert(QStringLiteral("outline"), pointArray(item.outline));
        addTrue(entry, "frame", item.isFrame);
        if (!item.andLines.isEmpty()) {
            // Flattens the lines into p1, p2, p1, p2 and so on, the order that Reader::lines pairs
            // up again: two lines become four points.
            QList<QPointF> ends;
            for (const QLineF &line : item.andLines)
                ends << line.p1() << line.p2();
            entry.insert(QStringLiteral("andLines"), pointArray(ends));
        }
        items.append(entry);
    }
    // A diagram without items gets no "items" key, and fromJson takes the absent key as an empty
    // list without a message.
    if (!items.isEmpty())
        object.insert(QStringLiteral("items"), items);

    QJsonArray connections;
    for (const DiagramConnection &connection : diagram.connections) {
        QJsonObject entry;
        addText(entry, "id", connection.id);
        addText(entry, "type", connection.type);
        addText(entry, "sourceId", connection.sourceId);
        addText(entry, "targetId", connection.targetId);
        addText(entry, "modelGuid", connection.modelGuid);
        addText(entry, "lineStyle", connection.lineStyle);
        if (!connection.points.isEmpty())
            entry.insert(QStringLiteral("points"), pointArray(connection.points));
        addText(entry, "arrowHead", connection.arrowHead);
        addText(entry, "label", connection.label);
        addTrue(entry, "stereotypeHidden", connection.stereotypeHidden);
        if (connection.graphicType != 0)
            entry.insert(QStringLiteral("graphicType"), connection.graphicType);
        // Tests whether the port is set, not where it lies, so a port at (0, 0) is written and
        // comes back as set.
        if (connection.sourcePort)
            entry.insert(QStringLiteral("sourcePort"), pointObject(*connection.sourcePort));
        if (connection.targetPort)
            entry.insert(QStringLiteral("targetPort"), pointObject(*connection.targetPort));
        if (!connection.bends.isEmpty())
            entry.insert(QStringLiteral("bends"), pointArray(connection.bends));
        // isNull looks at width and height alone: a label rectangle of zero size is left out even
        // when its corner is not at the origin, which differs from the test on an item's rect.
        if (!connection.labelRect.isNull()) {
            const QRectF &r = connection.labelRect;
            entry.insert(QStringLiteral("labelRect"), QJsonObject{{QStringLiteral("x"), r.x()},
                                                                  {QStringLiteral("y"), r.y()},
                                                                  {QStringLiteral("width"), r.width()},
                                                                  {QStringLiteral("height"), r.height()}});
        }
        addFont(entry, "labelFont", connection.labelFont);
        addFont(entry, "stereotypeFont", connection.stereotypeFont);
        addFont(entry, "sourceRoleFont", connection.sourceRoleFont);
        addFont(entry, "targetRoleFont", connection.targetRoleFont);
        addFont(entry, "sourceMultiplicityFont", connection.sourceMultiplicityFont);
        addFont(entry, "targetMultiplicityFont", connection.targetMultiplicityFont);
        connections.append(entry);
    }
    if (!connections.isEmpty())
        object.insert(QStringLiteral("connections"), connections);
    return object;
}

// Returns null, with the reason added to problems, when the diagram's own fields cannot be used. A
// bad item or connection costs just that record: the diagram is still returned, so a non-null
// result may come with new problems.
RhapsodyDiagram::Ptr fromJson(const QJsonValue &value, QStringList &problems)
{
    if (!value.isObject()) {
        problems << QStringLiteral("a diagram entry is not an object; left out");
        return nullptr;
    }
    const QJsonObject object = value.toObject();
    auto diagram = std::make_shared<RhapsodyDiagram>();
    Reader r{object, {}};
    QString typeText;
    // The name is read first so that the messages below can carry it. If the name itself is bad,
    // the label reads: diagram "", with nothing between the quotes.
    const bool ok = r.text("name", diagram->name) && r.text("guid", diagram->guid)
                    && r.text("description", diagram->description)
                    && r.text("diagramType", typeText);
    const QString label = QStringLiteral("diagram \"%1\"").arg(diagram->name);
    if (!ok) {
        problems << QStringLiteral("%1: %2; left out").arg(label, r.problem);
        return nullptr;
    }
    // The type is required. An absent key and an empty text both end up here with typeText empty
    // and are both reported as missing.
    if (!diagramTypeFromText(typeText, diagram->diagramType)) {
        problems << QStringLiteral("%1: \"diagramType\" %2; left out")
                        .arg(label, typeText.isEmpty() ? QStringLiteral("is missing")
                                                       : QStringLiteral("\"%1\" is not known").arg(typeText));
        return nullptr;
    }

    // Walks one list of the diagram and hands each entry, with its place, to readOne, which stores
    // the record or returns false with a reason. The messages count from 1, so the entry at index
    // 0 is reported as number 1.
    const auto readList = [&](const char *key, const char *noun, auto &&readOne) {
        const QJsonValue list = object.value(QLatin1String(key));
        if (list.isUndefined())
            return;
        // A value that is not a list spoils this list alone; the diagram goes on with its other
        // parts.
        if (!list.isArray()) {
            problems << QStringLiteral("%1: \"%2\" is not a list; no %2 read").arg(label, QLatin1String(key));
            return;
        }
        const QJsonArray array = list.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            QString problem;
            if (!readOne(array.at(i), i, problem))
                problems << QStringLiteral("%1: %2 %3 left out: %4").arg(label, QLatin1String(noun)).arg(i + 1).arg(problem);
        }
    };
    // The place in the file of each record read, for what the layout leaves out.
    QList<qsizetype> itemEntries;
    // Needed because refused entries shift the later records. If the second of three connections
    // is refused, this holds 0 and 2, so the record at index 1 is reported as connection 3, its
    // place in the file.
    QList<qsizetype> lineEntries;
    readList("items", "item", [&](const QJsonValue &entry, qsizetype at, QString &problem) {
        DiagramItem item;
        if (!readItem(entry, item, problem))
            return false;
        diagram->addItem(item);
        // Appended just after the item is added, and not for a refused entry, so that positions
        // here match positions in the diagram's item list.
        itemEntries.append(at);
        return true;
    });
    // The ids of the two ends are taken as plain text and are not checked against the items here;
    // placing the lines is left to the layout below, which needs both lists complete.
    readList("connections", "connection", [&](const QJsonValue &entry, qsizetype at, QString &problem) {
        DiagramConnection connection;
        if (!readConnection(entry, connection, problem))
            return false;
        diagram->addConnection(connection);
        lineEntries.append(at);
        return true;
    });
    // Places follow from the records; an old file without outlines keeps its rectangles.
    int unrouted = DiagramGeometry::layout(*diagram);
    // A place composed beyond the limit leaves its record out, as the Rhapsody reader does.
    const QList<DiagramGeometry::LeftOut> beyond = DiagramGeometry::leaveOutBeyondLimit(*diagram);
    // The indexes in these records refer to the lists as they were before the removal, which is
    // why they are looked up in the entry lists and not in the diagram.
    for (const DiagramGeometry::LeftOut &record : beyond) {
        const QList<qsizetype> &entries = record.line ? lineEntries : itemEntries;
        problems << QStringLiteral("%1: %2 %3 left out: \"%4\" lies beyond %5")
                        .arg(label, record.line ? QStringLiteral("connection") : QStringLiteral("item"))
                        .arg(entries.value(record.index) + 1)
                        .arg(QLatin1String(record.field))
                        .arg(DiagramGeometry::CoordinateLimit);
    }
    // The first layout still counted the records that have just been removed. It is run again on
    // what remains, and its count replaces the earlier one, so the number logged below fits the
    // diagram that is returned.
    if (!beyond.isEmpty())
        unrouted = DiagramGeometry::layout(*diagram);
    // These lines go to the debug log and not into problems, so the caller does not hear of them.
    if (unrouted > 0)
        qDebug() << "Diagram" << logName(diagram->name) << "has" << unrouted
                 << "lines ending on a line that could not be placed; left out";
    return diagram;
}

} // namespace JsonDiagrams
} // namespace quillmar
