#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>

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
    // Fixed array dimensions as written without blanks ("[2][3]"); empty for none.
    QString arrayDims;
};

struct ParsedEnumLiteral
{
    QString name;
    QString comment;
    // The value as written ("= n" or "@value(n)"), empty when the literal has none.
    QString value;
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
    // Marked "@optional".
    bool isOptional = false;
    // Fixed array dimensions as written without blanks ("[2][3]"); empty for none.
    QString arrayDims;
};

struct ParsedStruct
{
    QString name;
    QString comment;
    QList<ParsedAttribute> attributes;
    // Each member line's declaration as written (annotations included, no ";"), for a data
    // struct (named "T_...") only: the model keeps the text of no other struct.
    QStringList memberTexts;
    QStringList keyFields;
    bool hasKeylist = false;
};

struct ParsedUnion
{
    QString name;
    QString comment;
    // The switch type as written.
    QString discriminator;
    // One member per case, in order; a case reading several labels keeps the first.
    QList<ParsedAttribute> cases;
    QStringList labels;
};

// The modules of one file, each known by its own name and the module around it, so that a
// module costs the same however deep it is nested.
struct ModuleTree
{
    struct Node
    {
        QString name;
        // Index of the enclosing module's node; -1 at the top of the file.
        int outer = -1;
    };
    QList<Node> nodes;
};

struct ParsedModule
{
    // The innermost module name; for declarations at global scope the file's base name.
    QString name;
    // The module's place in its file's modules; no tree at global scope.
    std::shared_ptr<const ModuleTree> tree;
    int node = -1;
    QString comment;
    QString filePath;
    QStringList includes;
    QList<ParsedTypedef> typedefs;
    QList<ParsedEnum> enums;
    QList<ParsedStruct> structs;
    QList<ParsedUnion> unions;
    // Types declared here whose bodies the model does not carry (bitmask, bitset, ...):
    // a member of such a type has nothing to refer to.
    QStringList skippedTypes;

    // The module with its enclosing modules ("Outer::Inner"), made when asked for; empty
    // at global scope.
    QString scopedName() const;
    // True when both modules have the same enclosing modules and name; a module without a
    // place in a tree stands for its name at the top.
    bool sameScopeAs(const ParsedModule &other) const;
};

// Reads one IDL file of the accepted subset into one ParsedModule per module it declares.
// The text is first cut into logical lines (one declaration, member, brace, annotation or
// comment each), so IDL with braces on the declaration line, several members per line,
// annotations and block comments reads like the one-declaration-per-line layout the line
// scanner expects.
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
        // The modules open at this point, innermost last, as indexes into the file's
        // module list (other bodies are passed over whole).
        QList<int> scopes;
        // A module header waiting for its "{".
        QString pendingModule;
        QString pendingModuleComment;
    };

    IdlParser();

    // Every module of the file, in the order of their first declaration; declarations at
    // global scope form a module named after the file. Empty with lastError() set when the
    // file cannot be read.
    QList<ParsedModule> parseModules(const QString &filePath);
    // The first module of the file (an empty one carrying the path when there is none).
    ParsedModule parseFile(const QString &filePath);
    QString lastError() const;
    // True when the last file ends inside a module, a declaration or a comment: what it
    // holds up to there is returned, and lastError() says where it was cut off.
    bool lastFileCutOff() const;
    // What the last file held that the model will not carry (constants, array dimensions,
    // union labels, unreadable lines, ...) and doubts about the file itself: always reported.
    QStringList warnings() const;
    // Remarks that change nothing that was read, for verbose reports.
    QStringList notes() const;

    static QString mapPrimitiveType(const QString &idlType);

    // Element and bound of a "sequence<E>" or "sequence<E, N>" text (E may be a template
    // itself); false for any other text.
    static bool splitSequenceType(const QString &text, QString &element, QString &bound);

    // The logical lines the scanner works on; public for tests.
    static QStringList splitLogicalLines(const QString &text);

private:
    void parseLine(ParserState &state);
    void parseModule(ParserState &state);
    void openBrace(ParserState &state);
    void closeBrace(ParserState &state);
    // The module that takes a declaration at the current scope.
    ParsedModule &currentTarget(ParserState &state);
    void skipBlock(ParserState &state, const QString &what);
    void parseInclude(const QString &line, QStringList &includes);
    void parsePragmaKeylist(const QString &line);
    void parseAnnotation(const QString &line, ParserState &state);
    void parseTypedef(const QString &line, const QString &comment, ParsedModule &module);
    void parseEnum(ParserState &state, const QString &comment, ParsedModule &module);
    void parseStruct(ParserState &state, const QString &comment, ParsedModule &module);
    void parseUnion(ParserState &state, const QString &comment, ParsedModule &module);
    void skipToBrace(ParserState &state) const;
    // Ends a struct, enum or union body at its closing brace; true when it did.
    bool closeBody(ParserState &state) const;
    // Takes a comment line of a body into pending; true when the line was one.
    bool takeBodyComment(ParserState &state, QString &pending) const;
    bool readText(const QString &filePath, QString &text);

    QString extractBlockComment(ParserState &state) const;
    void parseQualifiedType(const QString &qualified, QString &typeName, QString &moduleName) const;
    QString extractSingleLineComment(const QString &line) const;
    QString accumulateComments(ParserState &state);
    void parseSequenceType(const QString &text, ParsedAttribute &attr) const;
    void parseSequenceTypedef(const QString &text, ParsedTypedef &td) const;

    // Reads the members one line declares into parsed; notKept receives the annotations
    // before their type that they do not keep.
    bool parseMemberLine(const QString &line, const QString &pendingComment, bool keyAnnotation,
                         ParsedStruct &parsed, QStringList &notKept, bool structMember = true);
    // Reports each annotation as not kept by what (a member, a case, a type) of owner.
    void reportAnnotations(const QStringList &annotations, const QString &owner, const QString &what);
    // The members one declaration declares ("long a, b[2]"), or false when its type or a
    // declarator is not one this parser reads.
    bool readDeclaration(const QString &decl, const QString &structName,
                         QList<ParsedAttribute> &members);
    bool readMemberType(QString typeText, ParsedAttribute &proto, QString &namedBound) const;
    // The one member of a line in the simple layout ("T_Name A_name; // comment").
    bool readSimpleMember(const QString &line, ParsedAttribute &attr, QString &trailing) const;
    void addStruct(const ParsedStruct &parsed, ParsedModule &module);
    void dropExportHeader(ParsedStruct &parsed);
    int moduleIndexOf(const ParsedModule &module) const;
    // The module of the given name directly inside the module at outer (-1 for the top),
    // made when the file has none yet.
    int openModule(int outer, const QString &name, const QString &comment);
    void addWarning(const QString &text);
    void addNote(const QString &text);

    QString m_lastError;
    bool m_cutOff = false;
    QStringList m_warnings;
    QStringList m_notes;
    QString m_filePath;
    QStringList m_includes;
    QList<ParsedModule> m_modules;
    std::shared_ptr<ModuleTree> m_tree;
    // Module list index by the enclosing module's index (-1 at the top) and own name.
    QHash<QPair<int, QString>, int> m_moduleIndex;
    // Module list index of the declarations at global scope, -1 while there are none.
    int m_globalModule = -1;
    // Indexes of the modules that hold another module.
    QSet<int> m_enclosing;
    // Module and struct index of the first struct of each name in the file.
    QHash<QString, QPair<int, int>> m_structIndex;
    // Bodies passed over at global scope (see ParsedModule::skippedTypes).
    QStringList m_globalSkipped;
    // The last declaration-level line passed over, to name an unknown body in reports.
    QString m_lastUnknown;
};

} // namespace idl2quillmar
} // namespace quillmar
