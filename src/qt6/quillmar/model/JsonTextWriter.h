#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

namespace quillmar {

// Writes JSON text into a byte array the caller owns and reuses, byte for byte as
// QJsonDocument::toJson writes it (Indented or Compact), without building a QJsonObject tree:
// a file of thousands of small objects costs a few allocations, not hundreds per object.
// The caller writes an object's keys in QJsonObject's order (sorted by UTF-16 code unit), as
// the document writer would emit them; objects given whole (QJsonObject) are written in
// their own order.
class JsonTextWriter
{
public:
    JsonTextWriter(QByteArray &out, bool indented);

    // Whether nothing is open: the document is complete.
    bool atTop() const { return m_first.isEmpty(); }

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();

    void key(QLatin1StringView name);
    void key(QStringView name);

    void value(QStringView text);
    void value(QLatin1StringView text);
    void value(const QString &text) { value(QStringView(text)); }
    void value(const char *text) = delete;  // say whether it is Latin-1
    void value(bool flag);
    void value(int number) { value(qint64(number)); }
    void value(qint64 number);
    void value(double number) { value(QJsonValue(number)); }
    void value(const QJsonValue &json);
    void value(const QJsonObject &object);
    void value(const QJsonArray &array);
    void value(const QStringList &list);

    // The key followed by its value.
    template <typename T>
    void field(QLatin1StringView name, const T &v)
    {
        key(name);
        value(v);
    }

    // The line end QJsonDocument puts after an indented document.
    void endDocument();

    // `text` escaped as the document writer escapes a string, without the quotes.
    static void appendEscaped(QByteArray &out, QStringView text);

private:
    void beforeValue();
    void open(char bracket);
    void close(char bracket);
    void indent(qsizetype depth);

    QByteArray &m_out;
    const bool m_indented;
    bool m_afterKey = false;
    // Per open container: whether nothing is in it yet.
    QVarLengthArray<bool, 32> m_first;
};

} // namespace quillmar
