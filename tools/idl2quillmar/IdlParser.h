#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillmar {
namespace idl2quillmar {

struct ParsedTypedef
{
    QString name;
    // Simple typedef: the aliased type after primitive mapping. Sequence typedef: the module
    // qualifier of the element type, if any.
    QString baseType;
    QString comment;
    bool isSequence = false;
    bool isBounded = false;
    QString elementType;
    QString bound;
};

struct ParsedEnumLiteral
{
    QString name;
    QString comment;
};

struct ParsedEnum
{
    QString name;
    QString comment;
    QList<ParsedEnumLiteral> literals;
};

struct ParsedAttribute
{
    QString name;
    // Plain member: its type without module qualifier, after primitive mapping.
    // Sequence member: the word "sequence".
    QString typeName;
    QString typeModule;
    QString comment;
    QString trailingComment;
    bool isSequence = false;
    bool isBounded = false;
    QString elementType;
    QString elementModule;
    QString bound;
    bool isKey = false;
};

struct ParsedStruct
{
    QString name;
    QString comment;
    QList<ParsedAttribute> attributes;
    QStringList keyFields;
    bool hasKeylist = false;
};

struct ParsedModule
{
    QString name;
    QString comment;
    QString filePath;
    QStringList includes;
    QList<ParsedTypedef> typedefs;
    QList<ParsedEnum> enums;
    QList<ParsedStruct> structs;
};

// Reads one IDL file of the accepted subset into a ParsedModule. The text is first cut into
// logical lines (one declaration, member, brace, annotation or comment each), so IDL with
// braces on the declaration line, several members per line, annotations and block comments
// reads like the one-declaration-per-line layout the line scanner expects.
class IdlParser
{
public:
    struct ParserState
    {
        QStringList lines;
        int currentLine = 0;
        bool inModule = false;
        bool inStruct = false;
        bool inEnum = false;
        QString currentModule;
        QString pendingComment;
    };

    IdlParser();

    ParsedModule parseFile(const QString &filePath);
    QString lastError() const;
    // Content of the last file that was read only in part or passed over (array dimensions,
    // unions, unreadable member lines, ...), for verbose reports.
    QStringList warnings() const;

    static QString mapPrimitiveType(const QString &idlType);

    // The logical lines the scanner works on; public for tests.
    static QStringList splitLogicalLines(const QString &text);

private:
    void parseLine(ParserState &state, ParsedModule &module);
    void parseModule(ParserState &state, ParsedModule &module);
    void parseInclude(const QString &line, ParsedModule &module);
    void parsePragmaKeylist(const QString &line, ParsedModule &module);
    void parseAnnotation(const QString &line, ParserState &state);
    void parseTypedef(const QString &line, const QString &comment, ParsedModule &module);
    void parseEnum(ParserState &state, const QString &comment, ParsedModule &module);
    void parseStruct(ParserState &state, const QString &comment, ParsedModule &module);
    void skipUnion(ParserState &state);
    void skipToBrace(ParserState &state) const;

    QString extractBlockComment(ParserState &state) const;
    void parseQualifiedType(const QString &qualified, QString &typeName, QString &moduleName) const;
    QString extractSingleLineComment(const QString &line) const;
    QString accumulateComments(ParserState &state);
    void parseSequenceType(const QString &text, ParsedAttribute &attr) const;
    void parseSequenceTypedef(const QString &text, ParsedTypedef &td) const;

    bool parseMemberLine(const QString &line, const QString &pendingComment, bool keyAnnotation,
                         ParsedStruct &parsed);
    void addStruct(const ParsedStruct &parsed, ParsedModule &module);
    void addWarning(const QString &text);

    QString m_lastError;
    QStringList m_warnings;
    // Index in the module's struct list of the first struct of each name.
    QHash<QString, int> m_structIndex;
};

} // namespace idl2quillmar
} // namespace quillmar
