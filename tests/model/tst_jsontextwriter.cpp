// The JSON text writer must give exactly the bytes QJsonDocument writes, indented and compact:
// stored files are compared and diffed by people, and a changed byte would show as a change.

#include "model/JsonTextWriter.h"

#include "TestSupport.h"

#include <QJsonDocument>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace quillmar;

Q_DECLARE_METATYPE(QJsonValue)

namespace {

// Appending unit by unit keeps a U+0000 and unpaired surrogates exactly as listed, so malformed
// UTF-16 reaches both writers unchanged.
QString utf16(std::initializer_list<char16_t> units)
{
    QString text;
    for (char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

// The buffer starts with 32 bytes of other text and only what follows them is returned. A writer
// that cleared or overwrote the buffer instead of appending would therefore fail the comparison.
QByteArray written(const QJsonValue &value, bool indented)
{
    QByteArray out("stale text the writer appends to");
    const qsizetype start = out.size();
    JsonTextWriter writer(out, indented);
    writer.value(value);
    writer.endDocument();
    return out.mid(start);
}

// Gives the reference text. QJsonDocument holds only an object or an array, and toArray() on a
// scalar yields an empty array, so a bare scalar row would compare against "[]". That is why the
// data rows wrap scalars in a container.
QByteArray qtText(const QJsonValue &value, bool indented)
{
    const auto format = indented ? QJsonDocument::Indented : QJsonDocument::Compact;
    return value.isObject() ? QJsonDocument(value.toObject()).toJson(format)
                            : QJsonDocument(value.toArray()).toJson(format);
}

} // namespace

class TestJsonTextWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test::failOnUnexpectedWarnings(); }
    void init() { test::failOnUnexpectedWarnings(); }

    // Each value is tried as an array element and as an object member, because separators and
    // indentation differ there. For example, "zero" gives the rows [0] and {"key": 0}. Containers
    // are also tried as the document itself.
    void sameBytesAsDocument_data()
    {
        QTest::addColumn<QJsonValue>("value");
        const QString every = [] {
            QString text;
            for (char16_t u = 0; u < 0x80; ++u)
                text.append(QChar(u));
            return text;
        }();
        // Some entries combine several cases. In "lone high surrogate before text", 0xdbff is cut
        // off by 'b', then the first 0xd83d is unpaired while the second forms a valid pair with
        // 0xde00, so a writer must not skip a unit after a lone one. Inserting an undefined value
        // into a QJsonObject removes the key, so "undefined in object" really tests an empty
        // object.
        const QList<QPair<const char *, QJsonValue>> values = {
            {"empty string", QString()},
            {"every ASCII unit", every},
            {"quotes and backslashes", QStringLiteral("say \"\\\" / \\\\ \\n")},
            {"short escapes", QStringLiteral("\b\f\n\r\t")},
            {"other controls", utf16({0x01, 0x1f, 0x7f, 0x00, 0x0b})},
            {"latin-1 and beyond", QStringLiteral("Größe µm € ∑ 中文")},
            {"emoji", QStringLiteral("car \U0001F697 and \U0001F600")},
            {"lone high surrogate at end", utf16({'a', 0xd800})},
            {"lone high surrogate before text", utf16({0xdbff, 'b', 0xd83d, 0xd83d, 0xde00})},
            {"lone low surrogate", utf16({0xdc00, 'x', 0xdfff})},
            {"noncharacters", utf16({0xfffe, 0xffff, 0x800, 0x7ff})},
            {"true", true},
            {"false", false},
            {"null", QJsonValue()},
            {"undefined", QJsonValue(QJsonValue::Undefined)},
            {"zero", 0},
            {"minus zero", -0.0},
            {"a tenth", 0.1},
            {"a third", 1.0 / 3.0},
            {"huge double", 1e300},
            {"tiny double", -4.9e-324},
            {"past qint64", 1e19},
            {"integral double", 1e15},
            {"integer past 2^53", qint64(9007199254740993LL)},
            {"smallest qint64", std::numeric_limits<qint64>::min()},
            {"largest qint64", std::numeric_limits<qint64>::max()},
            {"negative int", -42},
            {"infinity", std::numeric_limits<double>::infinity()},
            {"not a number", std::nan("")},
            {"empty array", QJsonArray()},
            {"empty object", QJsonObject()},
            {"nested empties", QJsonArray{QJsonArray(), QJsonObject(), QJsonArray{QJsonArray{}}}},
            {"object of empties",
             QJsonObject{{"b", QJsonArray()}, {"a", QJsonObject()}, {"c", QJsonObject{{"d", QJsonArray()}}}}},
            {"keys to escape and sort",
             QJsonObject{{QStringLiteral("ä\"\n"), 1}, {"Z", 2}, {"a", 3}, {"$x", 4}, {utf16({0xd800}), 5}}},
        };
        for (const auto &entry : values) {
            QTest::addRow("%s in array", entry.first) << QJsonValue(QJsonArray{entry.second});
            QTest::addRow("%s in object", entry.first) << QJsonValue(QJsonObject{{"key", entry.second}});
            if (entry.second.isArray() || entry.second.isObject())
                QTest::addRow("%s on top", entry.first) << entry.second;
        }

        // Even levels wrap the value in an object and odd levels in an array. With the starting
        // array this makes 41 nested containers, the outermost being the array of level 39, so the
        // indentation of both kinds is checked far from the margin.
        QJsonValue deep = QJsonArray{1, QStringLiteral("leaf")};
        for (int level = 0; level < 40; ++level) {
            deep = level % 2 ? QJsonValue(QJsonArray{deep, level, QJsonObject()})
                             : QJsonValue(QJsonObject{{"inner", deep}, {"level", level}});
        }
        QTest::addRow("deep nesting") << deep;

        // Parsed text keeps doubles that QJsonValue's constructor would make integers.
        const QByteArray parsed = "[1.0, 1e18, 1000000000000000000, 12345678901234567890, 2.5e-7, -0.0, "
                                  "0.30000000000000004, {\"x\": 1.5e300}]";
        // 12345678901234567890 is above the largest qint64, 9223372036854775807, so it can only be
        // held as a double, while 1000000000000000000 still fits an integer.
        QTest::addRow("parsed numbers") << QJsonValue(QJsonDocument::fromJson(parsed).array());
    }

    void sameBytesAsDocument()
    {
        QFETCH(QJsonValue, value);
        QCOMPARE(written(value, true), qtText(value, true));
        QCOMPARE(written(value, false), qtText(value, false));
    }

    // Written call by call, in the keys' sorted order, a document comes out as the tree would.
    void streamedCallsMatchTheTree()
    {
        // Has the same two strings as the tree's "list" member, but goes through the writer as a
        // QStringList, so that path must escape the quote in the same way.
        const QStringList list{QStringLiteral("one"), QStringLiteral("tw\"o")};
        const QJsonObject tree{
            {"$schema", QStringLiteral("s")},
            {"empty", QJsonArray()},
            {"emptyObject", QJsonObject()},
            {"flag", false},
            {"list", QJsonArray{QStringLiteral("one"), QStringLiteral("tw\"o")}},
            {"nested", QJsonArray{QJsonObject{{"a", 1}, {"b", QJsonArray{2.5, QJsonValue()}}}, QJsonObject()}},
            {"number", 1234567},
            {"text", QStringLiteral("é\t")},
        };
        for (bool indented : {true, false}) {
            QByteArray out;
            JsonTextWriter writer(out, indented);
            writer.beginObject();
            // The writer is given keys in the order they must appear, while QJsonObject sorts its
            // own. "$schema" comes first because '$' sorts before the letters, and "empty"
            // precedes "emptyObject" as its prefix. A field added to the tree needs its call at
            // the matching sorted place here.
            writer.field(QLatin1StringView("$schema"), QLatin1StringView("s"));
            writer.key(QLatin1StringView("empty"));
            writer.beginArray();
            writer.endArray();
            writer.key(QLatin1StringView("emptyObject"));
            writer.beginObject();
            writer.endObject();
            writer.field(QLatin1StringView("flag"), false);
            writer.field(QLatin1StringView("list"), list);
            writer.key(QLatin1StringView("nested"));
            writer.beginArray();
            writer.beginObject();
            writer.field(QLatin1StringView("a"), 1);
            writer.key(QLatin1StringView("b"));
            writer.beginArray();
            writer.value(2.5);
            writer.value(QJsonValue());
            writer.endArray();
            writer.endObject();
            // A whole tree value is written between streamed calls, so both ways of writing must
            // share the same separator and nesting state.
            writer.value(QJsonObject());
            writer.endArray();
            writer.field(QLatin1StringView("number"), 1234567);
            writer.field(QLatin1StringView("text"), QStringLiteral("é\t"));
            writer.endObject();
            // Every begin call has had its end call by now, so the writer must be back at the
            // outermost level before the document is ended.
            QVERIFY(writer.atTop());
            writer.endDocument();
            QCOMPARE(out, QJsonDocument(tree).toJson(indented ? QJsonDocument::Indented : QJsonDocument::Compact));
        }
    }
};

QTEST_GUILESS_MAIN(TestJsonTextWriter)
#include "tst_jsontextwriter.moc"
