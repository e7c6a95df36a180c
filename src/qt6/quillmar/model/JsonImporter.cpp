/*
 * Rebuilds a project, or a single package, from native JSON files. importProject reads the
 * manifest, turns the readable files it lists into packages and enters their elements in the
 * shared GuidIndex; once all are read, it nests packages below one another and puts the rest at
 * the top of the project. Wrong values inside a file become empty ones, while an unreadable file
 * costs its own package and leaves a message in m_domainErrors. m_currentFile and m_recordPlace
 * serve only the warnings and must be set before the records they name are read. Positions go to
 * the shared DiagramPositionCache, not into the model.
 */
#include "model/JsonImporter.h"

#include "model/DiagramPositionCache.h"
#include "model/JsonDiagrams.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyEnumLiteral.h"
#include "parser/GuidIndex.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>
#include <QPointF>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <sys/stat.h>

namespace quillmar {

namespace {

// Wrong JSON types read as empty values: a file that parses never fails the import.
QString stringValue(const QJsonObject &object, const QString &key)
{
    // A missing key and a key of another type both end as an empty string here, so a caller that
    // wants to keep a field's default has to test contains() first.
    return object.value(key).toString();
}

bool boolValue(const QJsonObject &object, const QString &key)
{
    // Only a JSON true counts: 1 or "true" reads as false.
    return object.value(key).toBool(false);
}

QJsonArray arrayValue(const QJsonObject &object, const QString &key)
{
    // A missing key gives an empty array, so callers can loop over the result without testing for
    // the key.
    return object.value(key).toArray();
}

// Keeps one string per array entry, in file order. An entry that is no string becomes an empty
// string instead of being dropped, so the list is as long as the array.
QStringList stringList(const QJsonObject &object, const QString &key)
{
    QStringList list;
    const QJsonArray array = arrayValue(object, key);
    list.reserve(array.size());
    for (const QJsonValue &entry : array)
        list.append(entry.toString());
    return list;
}

QPointF pointValue(const QJsonValue &value)
{
    // A value that is no object turns into an empty one and gives (0, 0); a single missing
    // coordinate is 0 by itself, so {"x": 5} gives (5, 0).
    const QJsonObject object = value.toObject();
    return QPointF(object.value(QStringLiteral("x")).toDouble(0.0),
                   object.value(QStringLiteral("y")).toDouble(0.0));
}

// The keys of a statechart, state or transition read by their JSON types: a key of another
// type is warned about with the record's place and read as the empty value, so that a flag
// written as "yes" is not taken for false without a word.
class TypedKeys
{
public:
    // `place` names the record's owner ("file: package \"P\""), `kind` the record.
    TypedKeys(const QJsonObject &object, const QString &place, const char *kind)
        : m_object(object), m_place(place), m_kind(kind)
    {
        // Read in the body, once the other members are set, because a "name" of the wrong type
        // already calls wrong(), which uses them. m_name is still empty at that moment, so that
        // one message shows the record with an empty name.
        m_name = text("name");
    }

    const QString &name() const { return m_name; }
    // "file: package \"P\": transition \"T\"", for this record's messages.
    QString place() const
    {
        // The three texts are put in by one arg() call, so a percent sign in a file or record name
        // is not taken for a placeholder.
        return QStringLiteral("%1: %2 \"%3\"").arg(m_place, QLatin1String(m_kind), m_name);
    }

    QString text(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // An absent key is undefined and stays silent, since optional keys are simply left out. An
        // explicit null is neither a string nor undefined, so it does get the warning.
        if (!value.isString() && !value.isUndefined())
            wrong(key, "a string", "empty");
        return value.toString();
    }
    bool flag(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // With "yes" as the value this warns, and toBool() below then gives its default, false.
        if (!value.isBool() && !value.isUndefined())
            wrong(key, "true or false", "false");
        return value.toBool(false);
    }
    QJsonArray list(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // Looks at the list alone; entries of a wrong type inside it are left to the caller.
        if (!value.isArray() && !value.isUndefined())
            wrong(key, "a list", "empty");
        return value.toArray();
    }
    // A point of two numbers, a number of another type read as 0; nothing when absent.
    std::optional<QPointF> point(const char *key) const
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        // The empty optional lets the caller tell "no position stored" from a stored (0, 0).
        if (value.isUndefined())
            return std::nullopt;
        const QJsonObject object = value.toObject();
        // Warns when either coordinate is no number but still returns a point: {"x": 5} is
        // reported and read as (5, 0).
        if (!value.isObject() || !object.value(QStringLiteral("x")).isDouble()
            || !object.value(QStringLiteral("y")).isDouble())
            wrong(key, "a point of two numbers", "(0, 0) where no number is given");
        return pointValue(value);
    }

private:
    // Only logs. The reading method goes on to return the empty value that readAs describes, so
    // the two have to agree when a default is changed.
    void wrong(const char *key, const char *what, const char *readAs) const
    {
        qWarning().noquote() << QStringLiteral("JsonImporter: %1: \"%2\" is not %3; read as %4")
                                    .arg(place(), QLatin1String(key), QLatin1String(what), QLatin1String(readAs));
    }

    // A reference, not a copy: the JSON object has to outlive this reader. The deserialize methods
    // hold to that by building the reader from their own parameter and keeping it local.
    const QJsonObject &m_object;
    // A copy on purpose: deserializeStatechart changes m_recordPlace while its reader is still in
    // use, and a reference would then show the chart's name twice.
    const QString m_place;
    // Kept as a bare pointer, so it has to be a string literal or something else that outlives the
    // reader.
    const char *m_kind;
    QString m_name;
};

// "line:column" of a byte offset, as an editor shows it: columns count characters, and one
// beyond the BMP counts two.
QString lineAndColumn(const QByteArray &data, qsizetype offset)
{
    // The offset counts bytes of UTF-8 text. The text {, newline, two spaces, "é": x with offset
    // 10 (the x) gives "2:8": one newline lies before it, and the eight bytes from the line's
    // start hold seven characters, é taking two bytes.
    const QByteArray before = data.left(offset);
    // lastIndexOf() gives -1 when no newline comes before the offset, so the first line starts at
    // 0 without a case of its own.
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    int column = 1;
    for (qsizetype i = lineStart; i < before.size(); ++i) {
        const uchar c = uchar(before.at(i));
        // Bytes of the form 10xxxxxx continue a character and are not counted. A lead byte from
        // 0xF0 up starts a four-byte character, which is two UTF-16 units and so moves the column
        // by 2.
        if ((c & 0xC0) != 0x80)
            column += c >= 0xF0 ? 2 : 1;
    }
    return QStringLiteral("%1:%2").arg(before.count('\n') + 1).arg(column);
}

// The byte offsets of the entries of the last "domains" list of a manifest's root object, read
// from its text (the parsed document keeps no places). Meant for a text that parsed.
QList<qsizetype> domainEntryOffsets(const QByteArray &data)
{
    // One pass with a stack of open brackets; its size is the depth, 1 inside the root object and
    // 2 inside a list held by it. For {"domains":["a.json","b.json"]} the result is 12 and 21, the
    // offsets of the two opening quotes.
    QList<qsizetype> offsets;
    QByteArray stack;
    bool domainsKey = false; // the root's last key was "domains" and its value is to come
    bool inDomains = false;
    // Set after the opening bracket and after each comma of the list, and cleared at the next
    // value, so an entry is noted once, at its first byte.
    bool entryDue = false;
    const qsizetype n = data.size();
    const auto skipSpace = [&](qsizetype i) {
        while (i < n && (data.at(i) == ' ' || data.at(i) == '\t' || data.at(i) == '\n' || data.at(i) == '\r'))
            ++i;
        return i;
    };
    // Each round starts on a byte that is not white space and handles one token: a whole string, a
    // bracket, a comma, or one byte of a number or word.
    for (qsizetype i = skipSpace(0); i < n; i = skipSpace(i)) {
        const char c = data.at(i);
        // Runs before the byte is handled, so an entry that is itself a list or object is noted at
        // its opening bracket, while the depth is still 2. Testing for ']' keeps an empty list
        // from yielding an entry.
        if (inDomains && stack.size() == 2 && entryDue && c != ']') {
            offsets.append(i);
            entryDue = false;
        }
        // Strings are stepped over whole, so brackets, commas and colons inside a file name do not
        // disturb the depth or the count of entries.
        if (c == '"') {
            qsizetype end = i + 1;
            while (end < n && data.at(end) != '"')
                end += data.at(end) == '\\' ? 2 : 1;
            const QByteArray text = data.mid(i + 1, end - i - 1);
            const qsizetype after = skipSpace(end + 1);
            // In the root object a string followed by a colon is a key; any other string there is
            // a value. Deeper strings need no such test, as only the root's keys matter.
            const bool key = stack.size() == 1 && after < n && data.at(after) == ':';
            // A string value at this depth also resets the flag, so "domains": "x" does not make a
            // later list count as the domains.
            if (stack.size() == 1)
                domainsKey = key && text == "domains";
            i = key ? after + 1 : end + 1;
            continue;
        }
        if (c == '{' || c == '[') {
            if (domainsKey && c == '[' && stack.size() == 1) {
                // A repeated "domains" key starts over, which leaves the offsets of the last list
                // alone.
                offsets.clear();
                inDomains = true;
                entryDue = true;
            }
            // Any opening bracket is the value that the key was waiting for, so the flag ends here
            // whether or not it was a list.
            domainsKey = false;
            stack.append(c);
        } else if (c == '}' || c == ']') {
            stack.chop(1);
            // Closing a nested entry leaves depth 2 and the list goes on; closing the list itself
            // leaves 1 and ends it.
            if (stack.size() < 2)
                inDomains = false;
        } else if (c == ',') {
            // Commas inside a nested entry are at depth 3 or more and announce nothing.
            entryDue = inDomains && stack.size() == 2;
        } else if (stack.size() == 1) {
            domainsKey = false; // a number, true, false or null as the value
        }
        ++i;
    }
    return offsets;
}

// Why a path that is no regular file cannot be read; empty when nothing is there at all.
QString unreadableReason(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("Is a folder");
    if (info.exists())
        return QStringLiteral("Not a regular file");
    if (!info.isSymLink())
        return QString();
    // A link that leads nowhere: dangling, or a loop.
    struct stat status;
    // stat() follows the link, so its error tells a missing target from a loop of links. errno has
    // to be read at once, before another call can change it.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    // Reached when stat() succeeds although exists() said no, as when the target appeared in
    // between.
    return QStringLiteral("Not a regular file");
}

// Compares exactly, including case. Any other text, the empty text of a missing key among them,
// gives Normal.
int stateTypeFromString(const QString &text)
{
    if (text == QLatin1String("initial"))
        return RhapsodyState::Initial;
    if (text == QLatin1String("final"))
        return RhapsodyState::Final;
    if (text == QLatin1String("choice"))
        return RhapsodyState::Choice;
    if (text == QLatin1String("composite"))
        return RhapsodyState::Composite;
    if (text == QLatin1String("junction"))
        return RhapsodyState::Junction;
    if (text == QLatin1String("history"))
        return RhapsodyState::History;
    if (text == QLatin1String("termination"))
        return RhapsodyState::Termination;
    if (text == QLatin1String("diagramConnector"))
        return RhapsodyState::DiagramConnector;
    if (text == QLatin1String("and"))
        return RhapsodyState::And;
    if (text == QLatin1String("region"))
        return RhapsodyState::Region;
    if (text == QLatin1String("sendAction"))
        return RhapsodyState::SendAction;
    if (text == QLatin1String("acceptEvent"))
        return RhapsodyState::AcceptEvent;
    if (text == QLatin1String("timeEvent"))
        return RhapsodyState::TimeEvent;
    if (text == QLatin1String("deepHistory"))
        return RhapsodyState::DeepHistory;
    return RhapsodyState::Normal;
}

// The writer derives "isKey" from the stereotype without regard to case; adding "key" again
// beside a "Key" already read would grow the list on every save and load.
void addFlagStereotype(const RhapsodyElement::Ptr &element, const QString &name)
{
    // Looks at the stereotypes the element has by now, so the "stereotypes" list has to be read
    // before the flags are.
    if (!element->hasStereotype(name))
        element->addStereotype(name);
}

// Chooses the class name under which registerElements enters an element. Type and Enumeration
// share one name; kinds without a case of their own fall back to elementTypeToString().
QString metaclassOf(const RhapsodyElement &element)
{
    switch (element.elementType) {
    case ElementType::Package:
        return QStringLiteral("ISubsystem");
    case ElementType::Block:
        return QStringLiteral("IClass");
    case ElementType::Attribute:
        return QStringLiteral("IAttribute");
    case ElementType::Type:
    case ElementType::Enumeration:
        return QStringLiteral("IType");
    case ElementType::Literal:
        return QStringLiteral("IEnumerationLiteral");
    case ElementType::UseCase:
        return QStringLiteral("IUseCase");
    case ElementType::Actor:
        return QStringLiteral("IActor");
    case ElementType::State:
        return QStringLiteral("IState");
    case ElementType::Transition:
        return QStringLiteral("ITransition");
    case ElementType::Statechart:
        return QStringLiteral("IStateChart");
    case ElementType::Diagram:
        return QStringLiteral("IDiagram");
    default:
        return elementTypeToString(element.elementType);
    }
}

// One package file read for a project, with the files its package names as nested.
struct Domain
{
    // Made by domainKey(), as the nested keys are, so that two spellings of one path compare
    // equal. It is never empty, because entries with an empty key are refused before a Domain is
    // made.
    QString key;   // the file's path below the manifest's folder, cleaned
    QString path;  // absolute
    RhapsodySubsystem::Ptr package;
    QStringList nestedKeys;
    // Set by nestDomains once another package has taken this one; deserializeProject then keeps it
    // from the top level.
    bool nested = false;
};

// Walks up the parent links and holds for the element itself too, so a package that names its own
// file is caught as well. The walk ends only if the links form no ring, which nestDomains sees to
// by asking before each nesting.
bool isWithin(const RhapsodyElement::Ptr &element, const RhapsodyElement *ancestor)
{
    for (RhapsodyElement::Ptr e = element; e; e = e->parent.lock()) {
        if (e.get() == ancestor)
            return true;
    }
    return false;
}

// Every package is listed in the manifest; a package that another names in its
// "nestedSubsystems" goes below that package, the first one that names it.
void nestDomains(QList<Domain> &domains)
{
    // Most projects nest nothing: their keys need no table.
    const bool nests = std::any_of(domains.cbegin(), domains.cend(),
                                   [](const Domain &domain) { return !domain.nestedKeys.isEmpty(); });
    if (!nests)
        return;
    // Maps a key to its position in the list, so each reference is found by one lookup instead of
    // a search through all packages.
    QHash<QString, int> byKey;
    byKey.reserve(domains.size());
    for (int i = 0; i < domains.size(); ++i) {
        if (!byKey.contains(domains.at(i).key))
            byKey.insert(domains.at(i).key, i);
    }
    // The list must not grow or shrink in this loop, since parent and child are references into
    // it.
    for (Domain &parent : domains) {
        for (const QString &nestedKey : std::as_const(parent.nestedKeys)) {
            const auto found = byKey.constFind(nestedKey);
            // A reference that domainKey() refused is an empty key and ends here too, as no
            // package is stored under one.
            if (found == byKey.constEnd())
                continue;  // written on its own, or its file failed: warned when read
            Domain &child = domains[found.value()];
            // The first parent in manifest order wins. The second test prevents a ring: if A names
            // B and B names A, A takes B, and when B's turn comes, A is found among B's ancestors
            // and stays where it is.
            if (child.nested || isWithin(parent.package, child.package.get())) {
                qWarning() << "JsonImporter: Package" << child.package->name << "in" << child.key
                           << "is already placed; not nested again below" << parent.package->name;
                continue;
            }
            parent.package->addSubsystem(child.package);
            child.nested = true;
        }
    }
}

} // namespace

JsonImporter::JsonImporter() = default;

// Holds the message of the latest failure. A skipped manifest entry sets it too, even when the
// import as a whole succeeds, and a new import does not empty it; ask for it after an import has
// returned null.
QString JsonImporter::lastError() const
{
    return m_lastError;
}

// One message for each manifest entry that was refused or could not be read, in manifest order.
// importProject empties the list first; a file listed a second time is only logged.
QStringList JsonImporter::domainErrors() const
{
    return m_domainErrors;
}

// Counts package files read for a project, nested ones included; importDomain reads its one
// package without raising it.
int JsonImporter::importedDomainCount() const { return m_domainCount; }
int JsonImporter::importedClassCount() const { return m_classCount; }
int JsonImporter::importedTypeCount() const { return m_typeCount; }
int JsonImporter::importedUseCaseCount() const { return m_useCaseCount; }
int JsonImporter::importedActorCount() const { return m_actorCount; }
int JsonImporter::importedInteractionCount() const { return m_interactionCount; }
// Covers the project's own diagrams as well as those of its packages.
int JsonImporter::importedDiagramCount() const { return m_diagramCount; }

// Both public imports call this first, so the counts describe one run and do not add up over
// several.
void JsonImporter::resetCounters()
{
    m_domainCount = 0;
    m_classCount = 0;
    m_typeCount = 0;
    m_useCaseCount = 0;
    m_actorCount = 0;
    m_interactionCount = 0;
    m_diagramCount = 0;
}

// Gives true only with root filled in; on every failure root is left as it was and m_lastError
// says why. Callers can therefore pass the message on without adding a case for each kind of
// failure.
bool JsonImporter::readJsonFile(const QString &filePath, QJsonObject &root)
{
    QFile file(filePath);
    // Only regular files: a manifest that names a named pipe or a device would block the
    // reader or fill the memory.
    // Something there that cannot be read is named with why; a file that is missing needs no
    // reason.
    if (!QFileInfo(filePath).isFile()) {
        const QString reason = unreadableReason(filePath);
        m_lastError = reason.isEmpty()
            ? QStringLiteral("Failed to open file: %1").arg(filePath)
            : QStringLiteral("Failed to open file: %1: %2").arg(filePath, reason);
        return false;
    }
    // Text mode turns CR LF into LF while reading, so the offset of a parse error refers to the
    // converted bytes. The place is worked out from these same bytes, which keeps line and column
    // right.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        m_lastError = QStringLiteral("Failed to open file: %1: %2").arg(filePath, file.errorString());
        return false;
    }
    // The text is kept after parsing because lineAndColumn() needs it when the parser reports an
    // error.
    const QByteArray data = file.readAll();
    file.close();

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError) {
        // Named with the line and column of the offset, as an editor shows them.
        m_lastError = QStringLiteral("%1:%2: JSON parse error at offset %3: %4")
                          .arg(filePath, lineAndColumn(data, error.offset))
                          .arg(error.offset)
                          .arg(error.errorString());
        return false;
    }
    // A list at the root is valid JSON and passes the parser, so it has to be turned away
    // separately.
    if (!document.isObject()) {
        m_lastError = QStringLiteral("%1: JSON root is not an object").arg(filePath);
        return false;
    }
    root = document.object();
    return true;
}

// Returns null when the manifest itself cannot be used or when it lists packages and none could be
// read. A result that is not null may still lack packages; domainErrors() tells.
RhapsodyProject::Ptr JsonImporter::importProject(const QString &manifestPath)
{
    resetCounters();
    m_domainErrors.clear();

    QJsonObject root;
    // Kept for domainEntryPlace(), which opens the manifest again to find the line of a bad entry.
    m_manifestPath = manifestPath;
    if (!readJsonFile(manifestPath, root))
        return nullptr;

    const QString schema = stringValue(root, QStringLiteral("$schema"));
    // Tests the beginning only, so a schema text with something after this prefix is accepted. A
    // missing key reads as empty and is refused.
    if (!schema.startsWith(QLatin1String("quillmar-project"))) {
        m_lastError = QStringLiteral("Not a valid Quillmar project file (schema: %1)").arg(schema);
        return nullptr;
    }
    // The absolute folder makes the domain paths independent of the working directory.
    return deserializeProject(root, QFileInfo(manifestPath).absoluteDir());
}

// Reads one package file by itself. Packages named in its "nestedSubsystems" are not followed and
// nothing is entered in the GuidIndex; positions in the file do go to the shared
// DiagramPositionCache.
RhapsodySubsystem::Ptr JsonImporter::importDomain(const QString &domainPath)
{
    resetCounters();

    QJsonObject root;
    if (!readJsonFile(domainPath, root))
        return nullptr;

    const QString schema = stringValue(root, QStringLiteral("$schema"));
    if (!schema.startsWith(QLatin1String("quillmar-domain"))) {
        m_lastError = QStringLiteral("Not a valid Quillmar domain file (schema: %1)").arg(schema);
        return nullptr;
    }
    // Has to be set before the package is read, as the warnings raised on the way quote it.
    m_currentFile = domainPath;
    return deserializeSubsystem(root);
}

// Works in a fixed order: read and register every package, nest them, add the remaining ones to
// the project, then read the project's own diagrams. Nesting has to wait for the whole list, since
// a package may name one that is listed after it.
RhapsodyProject::Ptr JsonImporter::deserializeProject(const QJsonObject &object,
                                                      const QDir &manifestDir)
{
    // A manifest without the key lists no packages; one of another JSON type is damaged.
    const QJsonValue domainsValue = object.value(QStringLiteral("domains"));
    // Turned away before the index is touched, so the project loaded earlier keeps its entries.
    if (!domainsValue.isUndefined() && !domainsValue.isArray()) {
        m_lastError = QStringLiteral("Not a valid Quillmar project file (\"domains\" is not an array)");
        return nullptr;
    }

    auto project = std::make_shared<RhapsodyProject>();
    project->name = stringValue(object, QStringLiteral("name"));
    project->guid = stringValue(object, QStringLiteral("guid"));
    project->description = stringValue(object, QStringLiteral("description"));

    // A missing or wrong "version" becomes an empty object, which leaves the three fields below
    // empty.
    const QJsonObject version = object.value(QStringLiteral("version")).toObject();
    project->rhapsodyVersion = stringValue(version, QStringLiteral("rhapsodyVersion"));
    project->buildNumber = stringValue(version, QStringLiteral("buildNumber"));
    project->language = stringValue(version, QStringLiteral("language"));
    project->sourceFile = stringValue(object, QStringLiteral("sourceFile"));

    const QJsonArray entries = domainsValue.toArray();
    QList<Domain> domains;
    domains.reserve(entries.size());
    // The files read so far, by their key and by the real file, so that a file listed twice
    // (also through another spelling or a link) gives one package.
    QSet<QString> readKeys;
    // Holds canonical paths, which have links resolved; readKeys compares the cleaned text alone.
    QSet<QString> readFiles;
    readKeys.reserve(entries.size());
    readFiles.reserve(entries.size());
    // As a Rhapsody import does: the index holds this project's elements alone, so type
    // references resolve to the elements that were just read. Each package is entered as soon
    // as it is read, while its elements are still in the processor's cache; the index is
    // emptied only once a package has been read, so a failed open leaves it as it was.
    bool indexCleared = false;
    // The index is also the entry's position in the text, by which domainEntryPlace() finds its
    // line, so skipped entries have to be counted as well.
    for (int index = 0; index < entries.size(); ++index) {
        // An entry that is no string reads as empty and is reported as an empty entry below.
        const QString name = entries.at(index).toString();
        const QString key = domainKey(name);
        // A refused entry leaves its package out as an unreadable file does.
        if (name.isEmpty()) {
            const QString place = domainEntryPlace(index);
            m_lastError = QStringLiteral("%1: Empty domain entry in the manifest").arg(place);
            qWarning().noquote() << QStringLiteral("JsonImporter: Skipping an empty domain entry at %1").arg(place);
            m_domainErrors.append(m_lastError);
            continue;
        }
        if (key.isEmpty()) {
            m_lastError = QStringLiteral("Domain file outside the project folder: %1").arg(name);
            qWarning() << "JsonImporter: Refusing domain file outside the project folder:" << name;
            m_domainErrors.append(m_lastError);
            continue;
        }
        const QString path = manifestDir.absoluteFilePath(key);
        // Empty when the file does not exist. Such a path must not be stored or compared, or two
        // different missing files would pass for one.
        const QString realFile = QFileInfo(path).canonicalFilePath();
        // "a.json" and "./a.json" meet in the key; a link to a.json has another key but the same
        // real file.
        if (readKeys.contains(key) || (!realFile.isEmpty() && readFiles.contains(realFile))) {
            qWarning().noquote() << QStringLiteral("JsonImporter: %1: Domain file \"%2\" is listed "
                                                   "again; read once")
                                        .arg(domainEntryPlace(index), name);
            continue;
        }
        // Entered before the file is read, so a broken file that is listed twice is reported as an
        // error once.
        readKeys.insert(key);
        if (!realFile.isEmpty())
            readFiles.insert(realFile);
        QJsonObject domainObject;
        if (!readJsonFile(path, domainObject)) {
            // The other packages load; the caller reports the missing one as an error.
            qWarning() << "JsonImporter: Failed to load domain file:" << path << m_lastError;
            m_domainErrors.append(m_lastError);
            continue;
        }
        Domain domain;
        domain.key = key;
        domain.path = path;
        // Set for each file in turn: deserializeSubsystem builds its messages from it.
        m_currentFile = path;
        domain.package = deserializeSubsystem(domainObject);
        // The references are only kept as keys here, passed through the same cleaning as the
        // manifest entries, and are resolved in nestDomains.
        for (const QJsonValue &reference : arrayValue(domainObject, QStringLiteral("nestedSubsystems")))
            domain.nestedKeys.append(domainKey(stringValue(reference.toObject(), QStringLiteral("file"))));
        // True for the first package that could be read, which need not be the first entry.
        const bool first = !indexCleared;
        if (first) {
            GuidIndex::instance().clear();
            indexCleared = true;
        }
        // Has to follow the clearing above, or the first package would lose its entries again.
        registerElements(domain.package, domain.path);
        if (first) {
            // Room for as many entries per file as the first one gave, so that the table is
            // not grown step by step, re-hashing every key at each step; a wrong guess costs a
            // step more or some empty room.
            const qint64 guess = qint64(GuidIndex::instance().entryCount()) * (entries.size() - index) * 5 / 4;
            GuidIndex::instance().reserve(int(std::min<qint64>(guess, 1 << 22)));
        }
        // The package is moved away, so everything that reads the local one has to come before
        // this.
        domains.append(std::move(domain));
        ++m_domainCount;
    }
    // An empty list is a valid project without packages; only a list from which nothing could be
    // read is a failure. The new message takes in the old one, that of the last entry that failed.
    if (!entries.isEmpty() && domains.isEmpty()) {
        m_lastError = QStringLiteral("None of the %1 domain files could be read: %2")
                          .arg(entries.size())
                          .arg(m_lastError);
        return nullptr;
    }

    // Needs no second registration: each package was entered with its own file, and
    // registerElements does not descend into nested ones.
    nestDomains(domains);
    // The packages that no other named stand at the top.
    for (const Domain &domain : std::as_const(domains)) {
        if (domain.nested)
            continue;
        // addSubsystem() is judged by the size of the list: when it has not grown, the package was
        // not taken.
        const qsizetype before = project->subsystems.size();
        project->addSubsystem(domain.package);
        if (project->subsystems.size() == before) {
            qWarning() << "JsonImporter: Package" << domain.package->name << "in" << domain.key
                       << "repeats the name or GUID of a top-level package; left out";
        }
    }

    // Diagrams of the project's own; a manifest written before they were saved has none.
    const QJsonValue ownDiagrams = object.value(QStringLiteral("diagrams"));
    if (ownDiagrams.isArray()) {
        for (const QJsonValue &entry : ownDiagrams.toArray()) {
            QStringList problems;
            // Gives no diagram when the entry is unusable. The problems are logged in either case,
            // since a diagram that is kept may have lost parts.
            if (RhapsodyDiagram::Ptr diagram = JsonDiagrams::fromJson(entry, problems)) {
                project->addDiagram(diagram);
                ++m_diagramCount;
            }
            for (const QString &problem : std::as_const(problems))
                qWarning().noquote() << QStringLiteral("JsonImporter: project \"%1\": %2").arg(project->name, problem);
        }
    } else if (!ownDiagrams.isUndefined()) {
        qWarning().noquote() << QStringLiteral("JsonImporter: project \"%1\": \"diagrams\" is not a list; no diagram read")
                                    .arg(project->name);
    }

    // With no package read, as for an empty list, the loop never cleared the index and it would
    // still hold the earlier project's elements.
    if (!indexCleared)
        GuidIndex::instance().clear();
    // The project's own diagrams belong to no package, so registerElements never saw them. They
    // are entered after the last possible clearing.
    for (const RhapsodyDiagram::Ptr &diagram : std::as_const(project->diagrams)) {
        if (!diagram->guid.isEmpty())
            GuidIndex::instance().registerElement(diagram->guid, diagram);
    }

    qDebug() << "JsonImporter: Imported" << m_domainCount << "domains," << m_classCount
             << "classes," << m_typeCount << "types," << m_useCaseCount << "use cases,"
             << m_actorCount << "actors," << m_interactionCount << "interactions";
    return project;
}

// A domain entry as a path below the manifest's folder; empty when the entry is empty,
// absolute or leads out of that folder.
QString JsonImporter::domainKey(const QString &entry)
{
    // An empty result stands for "refused"; callers that need to tell an empty entry apart test
    // the entry itself.
    if (entry.isEmpty() || QDir::isAbsolutePath(entry))
        return {};
    // Cleaning comes first, so that steps upward in the middle count: "sub/../a.json" becomes
    // "a.json" and is accepted, "sub/../../a.json" becomes "../a.json" and is refused. The work is
    // on the text alone; links are not followed.
    const QString cleaned = QDir::cleanPath(entry);
    // Compares with the slash, so a file whose name merely begins with two dots, such as
    // "..a.json", is still accepted.
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")))
        return {};
    return cleaned;
}

// Gives "path:line:column" for an entry of the "domains" list, or the path alone when the place
// cannot be found. It reads the manifest again each time, which is acceptable because only refused
// or repeated entries ask for it.
QString JsonImporter::domainEntryPlace(int index) const
{
    QFile file(m_manifestPath);
    // Opened without text mode: offsets and columns are both taken from the same raw bytes, and a
    // CR before the newline counts as white space in the scan.
    if (!QFileInfo(m_manifestPath).isFile() || !file.open(QIODevice::ReadOnly))
        return m_manifestPath;
    const QByteArray data = file.readAll();
    const QList<qsizetype> offsets = domainEntryOffsets(data);
    // The file may have changed since it was parsed, so the index is checked against what is there
    // now.
    if (index < 0 || index >= offsets.size())
        return m_manifestPath;
    return m_manifestPath + QLatin1Char(':') + lineAndColumn(data, offsets.at(index));
}

// Enters the package and what it holds in the GuidIndex under the path of its file. The child tree
// is walked first; the lists after it hold elements that the readers append directly to a chart or
// an interaction, where the walk does not find them.
void JsonImporter::registerElements(const RhapsodySubsystem::Ptr &package, const QString &filePath)
{
    GuidIndex &index = GuidIndex::instance();
    const std::function<void(const RhapsodyElement::Ptr &)> add =
        [&](const RhapsodyElement::Ptr &element) {
            // An element without a GUID cannot be looked up by one, so it is left out.
            if (!element || element->guid.isEmpty())
                return;
            // The metaclass names a Rhapsody import gives, which the IDL export tests.
            index.addRegisteredEntry(element->guid, metaclassOf(*element), element->name, filePath, element);
        };
    // A std::function, not a plain lambda, because it calls itself by name. It captures by
    // reference and must not outlive this call.
    const std::function<void(const RhapsodyElement::Ptr &)> walk =
        [&](const RhapsodyElement::Ptr &element) {
            add(element);
            for (const RhapsodyElement::Ptr &child : element->children) {
                if (!std::dynamic_pointer_cast<RhapsodySubsystem>(child))
                    walk(child);  // nested packages are registered with their own file
            }
        };
    walk(package);
    // The chart's states and transitions were appended to its own lists, so they are entered one
    // by one.
    for (const RhapsodyStatechart::Ptr &chart : package->statecharts) {
        add(chart);
        for (const RhapsodyState::Ptr &state : chart->states)
            add(state);
        for (const RhapsodyTransition::Ptr &transition : chart->transitions)
            add(transition);
    }
    for (const RhapsodyTransition::Ptr &transition : package->transitions)
        add(transition);
    for (const RhapsodyInteraction::Ptr &interaction : package->interactions) {
        for (const RhapsodyLifeline::Ptr &lifeline : interaction->lifelines)
            add(lifeline);
        for (const RhapsodyMessage::Ptr &message : interaction->messages)
            add(message);
    }
    for (const RhapsodyDiagram::Ptr &diagram : package->diagrams)
        add(diagram);
}

// Builds one package from its JSON object. An entry that is no object is read as an empty one and
// still gives an element, so the counts follow the entries in the file. "nestedSubsystems" is left
// to deserializeProject, which knows the other files.
RhapsodySubsystem::Ptr JsonImporter::deserializeSubsystem(const QJsonObject &object)
{
    auto subsystem = std::make_shared<RhapsodySubsystem>();
    subsystem->name = stringValue(object, QStringLiteral("name"));
    subsystem->guid = stringValue(object, QStringLiteral("guid"));
    subsystem->description = stringValue(object, QStringLiteral("description"));
    if (object.contains(QStringLiteral("stereotypes")))
        deserializeStereotypes(arrayValue(object, QStringLiteral("stereotypes")), subsystem);

    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("types"))) {
        subsystem->addType(deserializeType(entry.toObject()));
        ++m_typeCount;
    }
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("classes"))) {
        subsystem->addClass(deserializeClass(entry.toObject()));
        ++m_classCount;
    }
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("useCases"))) {
        subsystem->addUseCase(deserializeUseCase(entry.toObject()));
        ++m_useCaseCount;
    }
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("actors"))) {
        subsystem->addActor(deserializeActor(entry.toObject()));
        ++m_actorCount;
    }
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("interactions"))) {
        subsystem->addInteraction(deserializeInteraction(entry.toObject()));
        ++m_interactionCount;
    }
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("dependencies"))) {
        const QJsonObject dependencyObject = entry.toObject();
        RhapsodySubsystem::DependencyInfo dependency;
        dependency.guid = stringValue(dependencyObject, QStringLiteral("guid"));
        dependency.targetGuid = stringValue(dependencyObject, QStringLiteral("targetGuid"));
        dependency.targetName = stringValue(dependencyObject, QStringLiteral("targetName"));
        dependency.stereotype = stringValue(dependencyObject, QStringLiteral("stereotype"));
        subsystem->addDependency(dependency);
    }
    // Has to come before the charts, states and transitions: their readers copy this text for
    // their warnings, and it needs the name read above.
    m_recordPlace = QStringLiteral("%1: package \"%2\"").arg(m_currentFile, subsystem->name);
    if (object.contains(QStringLiteral("statecharts"))) {
        for (const QJsonValue &entry : arrayValue(object, QStringLiteral("statecharts")))
            subsystem->addStatechart(deserializeStatechart(entry.toObject()));
    }
    if (object.contains(QStringLiteral("states"))) {
        for (const QJsonValue &entry : arrayValue(object, QStringLiteral("states")))
            subsystem->addState(deserializeState(entry.toObject()));
    }
    if (object.contains(QStringLiteral("transitions"))) {
        for (const QJsonValue &entry : arrayValue(object, QStringLiteral("transitions")))
            subsystem->addTransition(deserializeTransition(entry.toObject()));
    }
    // The package's own transitions end in its own states or in those of its charts; one its
    // chart lists too was named with the chart.
    if (!subsystem->transitions.isEmpty()) {
        // A copy of the list, so adding the states of the charts does not change the package.
        QList<RhapsodyState::Ptr> states = subsystem->states;
        QSet<QString> charted;
        for (const RhapsodyStatechart::Ptr &chart : std::as_const(subsystem->statecharts)) {
            states += chart->states;
            for (const RhapsodyTransition::Ptr &transition : std::as_const(chart->transitions))
                charted.insert(transition->guid);
        }
        QList<RhapsodyTransition::Ptr> own;
        for (const RhapsodyTransition::Ptr &transition : std::as_const(subsystem->transitions)) {
            // A transition without a GUID cannot be matched with a chart's, so it is checked here
            // in any case.
            if (transition->guid.isEmpty() || !charted.contains(transition->guid))
                own.append(transition);
        }
        // Runs with m_recordPlace naming the package again, as each chart puts the text back when
        // it is done.
        warnMissingStates(own, states);
    }
    readDiagrams(object, subsystem);
    // Read last, so these entries win over a state's own "position" in the same file.
    if (object.contains(QStringLiteral("diagramPositions"))) {
        // Shared by the whole program and keyed by text, so a position read from a later file
        // replaces one with the same key.
        DiagramPositionCache &cache = DiagramPositionCache::instance();
        for (const QJsonValue &entry : arrayValue(object, QStringLiteral("diagramPositions"))) {
            const QJsonObject position = entry.toObject();
            const QString key = stringValue(position, QStringLiteral("key"));
            // Without a key the position could not be found again, so the entry is dropped.
            if (!key.isEmpty())
                cache.setPosition(key, pointValue(position));
        }
    }
    return subsystem;
}

// Files written before diagrams were saved have neither key and open as before. A bad
// value leaves out what it belongs to, with a warning, never the whole file.
void JsonImporter::readDiagrams(const QJsonObject &object, const RhapsodySubsystem::Ptr &subsystem)
{
    // Captures by reference, so it may only be used within this method.
    const auto warn = [&](const QString &problem) {
        qWarning().noquote() << QStringLiteral("JsonImporter: %1: package \"%2\": %3")
                                    .arg(m_currentFile, subsystem->name, problem);
    };
    const QJsonValue diagrams = object.value(QStringLiteral("diagrams"));
    if (diagrams.isArray()) {
        for (const QJsonValue &entry : diagrams.toArray()) {
            QStringList problems;
            if (RhapsodyDiagram::Ptr diagram = JsonDiagrams::fromJson(entry, problems)) {
                subsystem->addDiagram(diagram);
                ++m_diagramCount;
            }
            // Logged whether or not a diagram came out, as one that is kept may have lost parts.
            for (const QString &problem : std::as_const(problems))
                warn(problem);
        }
    } else if (!diagrams.isUndefined()) {
        // Only a value of the wrong type is reported; an absent key is undefined and passes
        // silently.
        warn(QStringLiteral("\"diagrams\" is not a list; no diagram read"));
    }

    const QJsonValue comments = object.value(QStringLiteral("comments"));
    if (comments.isObject()) {
        const QJsonObject texts = comments.toObject();
        // The keys are stored as they stand and not compared with the package's elements.
        for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
            if (it.value().isString())
                subsystem->comments.insert(it.key(), it.value().toString());
            else
                warn(QStringLiteral("comment \"%1\" is not a string; left out").arg(it.key()));
        }
    } else if (!comments.isUndefined()) {
        warn(QStringLiteral("\"comments\" is not an object; no comment read"));
    }
}

// Adds to whatever the element already holds. An entry that is no string is handed on as an empty
// one.
void JsonImporter::deserializeStereotypes(const QJsonArray &array,
                                          const RhapsodyElement::Ptr &element)
{
    for (const QJsonValue &entry : array)
        element->addStereotype(entry.toString());
}

// Accepts a literal as a bare string or as an object. Every name goes to the type's list of names;
// only an object that says more than the name also gets an element of its own as a child.
RhapsodyType::Ptr JsonImporter::deserializeType(const QJsonObject &object)
{
    auto type = std::make_shared<RhapsodyType>();
    type->name = stringValue(object, QStringLiteral("name"));
    type->guid = stringValue(object, QStringLiteral("guid"));
    type->description = stringValue(object, QStringLiteral("description"));
    if (object.contains(QStringLiteral("stereotypes")))
        deserializeStereotypes(arrayValue(object, QStringLiteral("stereotypes")), type);
    type->setKind(stringToTypeKind(stringValue(object, QStringLiteral("kind"))));
    // The test for the key keeps the type's own default when the file says nothing.
    if (object.contains(QStringLiteral("baseType")))
        type->baseType = stringValue(object, QStringLiteral("baseType"));
    type->declaration = stringValue(object, QStringLiteral("declaration"));
    type->multiplicity = stringValue(object, QStringLiteral("multiplicity"));
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("literals"))) {
        if (!entry.isObject()) {
            type->addLiteral(entry.toString());
            continue;
        }
        const QJsonObject literalObject = entry.toObject();
        const QString name = stringValue(literalObject, QStringLiteral("name"));
        const qsizetype before = type->literals.size();
        type->addLiteral(name);
        // The size of the list shows whether the name was taken. {"name": "Red"} has one key and
        // stops here; {"name": "Red", "value": 3} has two and goes on to become an element with
        // hasValue true and value 3.
        if (type->literals.size() == before || literalObject.size() == 1)
            continue;  // a repeated name, or nothing beyond the name
        auto literal = std::make_shared<RhapsodyEnumLiteral>();
        literal->name = name;
        literal->guid = stringValue(literalObject, QStringLiteral("guid"));
        literal->description = stringValue(literalObject, QStringLiteral("description"));
        const QJsonValue value = literalObject.value(QStringLiteral("value"));
        // hasValue separates a literal whose value is 0 from one that has none.
        if (value.isDouble()) {
            literal->hasValue = true;
            literal->value = value.toInt();
        }
        type->addChild(literal);
    }
    type->aggregates = stringList(object, QStringLiteral("aggregates"));
    // Cases have the form of attributes, so the same reader serves and they become children of the
    // type.
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("cases")))
        type->addChild(readAttribute(entry.toObject()));
    return type;
}

RhapsodyClass::Ptr JsonImporter::deserializeClass(const QJsonObject &object)
{
    auto cls = std::make_shared<RhapsodyClass>();
    cls->name = stringValue(object, QStringLiteral("name"));
    cls->guid = stringValue(object, QStringLiteral("guid"));
    cls->description = stringValue(object, QStringLiteral("description"));
    if (object.contains(QStringLiteral("stereotypes")))
        deserializeStereotypes(arrayValue(object, QStringLiteral("stereotypes")), cls);
    // The modifier is touched only for a true flag; otherwise the class keeps its default.
    if (boolValue(object, QStringLiteral("isAbstract")))
        cls->modifier = ClassModifier::Abstract;
    // Base classes and interfaces are passed on as the GUID text alone. Nothing is looked up here,
    // because the class meant may be in a file that has not been read yet.
    for (const QString &guid : stringList(object, QStringLiteral("baseClasses")))
        cls->addBaseClassGuid(guid);
    for (const QString &guid : stringList(object, QStringLiteral("interfaces")))
        cls->addInterfaceGuid(guid);
    // The three readers below add to the class themselves and return nothing.
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("attributes")))
        deserializeAttribute(entry.toObject(), cls);
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("operations")))
        deserializeOperation(entry.toObject(), cls);
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("associations")))
        deserializeAssociation(entry.toObject(), cls);
    return cls;
}

void JsonImporter::deserializeAttribute(const QJsonObject &object, const RhapsodyClass::Ptr &cls)
{
    cls->addAttribute(readAttribute(object));
}

// Builds an attribute without an owner, so that it can serve both a class's attributes and a
// type's cases; the caller attaches it.
RhapsodyAttribute::Ptr JsonImporter::readAttribute(const QJsonObject &object)
{
    auto attribute = std::make_shared<RhapsodyAttribute>();
    attribute->name = stringValue(object, QStringLiteral("name"));
    attribute->guid = stringValue(object, QStringLiteral("guid"));
    attribute->description = stringValue(object, QStringLiteral("description"));

    const QJsonValue typeValue = object.value(QStringLiteral("type"));
    TypeReference type;
    // A type may be an object with name, GUID, package and metaclass, or a plain string: "int32"
    // sets the name and leaves the GUID empty. A missing type gives an empty name.
    if (typeValue.isObject()) {
        const QJsonObject typeObject = typeValue.toObject();
        type.name = stringValue(typeObject, QStringLiteral("name"));
        type.guid = stringValue(typeObject, QStringLiteral("guid"));
        type.subsystem = stringValue(typeObject, QStringLiteral("subsystem"));
        type.metaclass = stringValue(typeObject, QStringLiteral("metaclass"));
    } else {
        type.name = typeValue.toString();
    }
    attribute->type = type;

    attribute->defaultValue = stringValue(object, QStringLiteral("defaultValue"));
    attribute->multiplicity = stringValue(object, QStringLiteral("multiplicity"));
    if (object.contains(QStringLiteral("stereotypes")))
        deserializeStereotypes(arrayValue(object, QStringLiteral("stereotypes")), attribute);
    // Comes after the stereotypes on purpose: the helper adds "key" only if the list just read
    // does not hold it already.
    if (boolValue(object, QStringLiteral("isKey")))
        addFlagStereotype(attribute, QStringLiteral("key"));
    if (boolValue(object, QStringLiteral("isOptional")))
        addFlagStereotype(attribute, QStringLiteral("optional"));

    // Without the key the attribute keeps its default visibility; the flags below have no such
    // test and read as false when absent.
    if (object.contains(QStringLiteral("visibility")))
        attribute->visibility = stringToVisibility(stringValue(object, QStringLiteral("visibility")));
    attribute->isStatic = boolValue(object, QStringLiteral("isStatic"));
    attribute->isReadOnly = boolValue(object, QStringLiteral("isReadOnly"));
    attribute->isDerived = boolValue(object, QStringLiteral("isDerived"));
    return attribute;
}

void JsonImporter::deserializeOperation(const QJsonObject &object, const RhapsodyClass::Ptr &cls)
{
    RhapsodyClass::OperationInfo operation;
    operation.guid = stringValue(object, QStringLiteral("guid"));
    operation.name = stringValue(object, QStringLiteral("name"));
    operation.returnType = stringValue(object, QStringLiteral("returnType"));
    operation.description = stringValue(object, QStringLiteral("description"));

    // Our writer says "arguments"; other producers may say "parameters".
    const QString argumentsKey = object.contains(QStringLiteral("arguments"))
                                     ? QStringLiteral("arguments")
                                     : QStringLiteral("parameters");
    // The key is chosen by its presence, not its content: an empty "arguments" list wins over a
    // filled "parameters".
    for (const QJsonValue &entry : arrayValue(object, argumentsKey)) {
        const QJsonObject argumentObject = entry.toObject();
        RhapsodyClass::OperationInfo::Argument argument;
        argument.name = stringValue(argumentObject, QStringLiteral("name"));
        argument.type = stringValue(argumentObject, QStringLiteral("type"));
        argument.direction = stringValue(argumentObject, QStringLiteral("direction"));
        operation.arguments.append(argument);
    }

    for (const QString &stereotype : stringList(object, QStringLiteral("stereotypes"))) {
        // The stereotypes are a plain string list here, so empty and repeated names are dropped by
        // hand. The comparison heeds case, so "Key" and "key" would both stay.
        if (!stereotype.isEmpty() && !operation.stereotypes.contains(stereotype))
            operation.stereotypes.append(stereotype);
    }

    cls->addOperation(operation);
}

void JsonImporter::deserializeAssociation(const QJsonObject &object, const RhapsodyClass::Ptr &cls)
{
    RhapsodyClass::AssociationInfo association;
    // Our writer says "role" and "targetGuid"; other producers may say "name" and "targetClass".
    association.role = stringValue(object, object.contains(QStringLiteral("role"))
                                               ? QStringLiteral("role")
                                               : QStringLiteral("name"));
    association.guid = stringValue(object, QStringLiteral("guid"));
    // Presence decides here too: an empty "targetGuid" is used as it is and "targetClass" is not
    // read.
    association.targetGuid = stringValue(object, object.contains(QStringLiteral("targetGuid"))
                                                     ? QStringLiteral("targetGuid")
                                                     : QStringLiteral("targetClass"));
    association.multiplicity = stringValue(object, QStringLiteral("multiplicity"));
    association.sourceRole = stringValue(object, QStringLiteral("sourceRole"));
    association.sourceMultiplicity = stringValue(object, QStringLiteral("sourceMultiplicity"));
    // The three flags are read independently and not checked against each other.
    association.isComposition = boolValue(object, QStringLiteral("isComposition"));
    association.isAggregation = boolValue(object, QStringLiteral("isAggregation"));
    association.isNavigable = boolValue(object, QStringLiteral("isNavigable"));
    cls->addAssociation(association);
}

// Actors and other use cases are kept as the strings in the file; none is looked up here.
RhapsodyUseCase::Ptr JsonImporter::deserializeUseCase(const QJsonObject &object)
{
    auto useCase = std::make_shared<RhapsodyUseCase>();
    useCase->name = stringValue(object, QStringLiteral("name"));
    useCase->guid = stringValue(object, QStringLiteral("guid"));
    useCase->description = stringValue(object, QStringLiteral("description"));
    if (object.contains(QStringLiteral("stereotypes")))
        deserializeStereotypes(arrayValue(object, QStringLiteral("stereotypes")), useCase);
    // Tested for so that a file without an actor leaves the field at its default.
    if (object.contains(QStringLiteral("primaryActor")))
        useCase->primaryActor = stringValue(object, QStringLiteral("primaryActor"));
    useCase->supportingActors.append(stringList(object, QStringLiteral("supportingActors")));
    useCase->preConditions.append(stringList(object, QStringLiteral("preConditions")));
    useCase->postConditions.append(stringList(object, QStringLiteral("postConditions")));
    useCase->includedUseCases.append(stringList(object, QStringLiteral("includedUseCases")));
    useCase->extendedUseCases.append(stringList(object, QStringLiteral("extendedUseCases")));
    useCase->extensionPoints.append(stringList(object, QStringLiteral("extensionPoints")));
    return useCase;
}

// Takes the related use cases and base actors over as strings, like the reader above, so the order
// in which files and entries are read does not matter.
RhapsodyActor::Ptr JsonImporter::deserializeActor(const QJsonObject &object)
{
    auto actor = std::make_shared<RhapsodyActor>();
    actor->name = stringValue(object, QStringLiteral("name"));
    actor->guid = stringValue(object, QStringLiteral("guid"));
    actor->description = stringValue(object, QStringLiteral("description"));
    if (object.contains(QStringLiteral("stereotypes")))
        deserializeStereotypes(arrayValue(object, QStringLiteral("stereotypes")), actor);
    actor->useCases.append(stringList(object, QStringLiteral("useCases")));
    actor->baseActors.append(stringList(object, QStringLiteral("baseActors")));
    return actor;
}

// Lifelines and messages keep the order of the file; the messages are not sorted by their sequence
// number.
RhapsodyInteraction::Ptr JsonImporter::deserializeInteraction(const QJsonObject &object)
{
    auto interaction = std::make_shared<RhapsodyInteraction>();
    interaction->name = stringValue(object, QStringLiteral("name"));
    interaction->guid = stringValue(object, QStringLiteral("guid"));
    interaction->description = stringValue(object, QStringLiteral("description"));
    if (object.contains(QStringLiteral("stereotypes")))
        deserializeStereotypes(arrayValue(object, QStringLiteral("stereotypes")), interaction);
    if (object.contains(QStringLiteral("useCase")))
        interaction->useCase = stringValue(object, QStringLiteral("useCase"));
    // Appended straight to the list, which is why registerElements goes through lifelines and
    // messages separately.
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("lifelines")))
        interaction->lifelines.append(deserializeLifeline(entry.toObject()));
    for (const QJsonValue &entry : arrayValue(object, QStringLiteral("messages")))
        interaction->messages.append(deserializeMessage(entry.toObject()));
    return interaction;
}

RhapsodyLifeline::Ptr JsonImporter::deserializeLifeline(const QJsonObject &object)
{
    auto lifeline = std::make_shared<RhapsodyLifeline>();
    lifeline->name = stringValue(object, QStringLiteral("name"));
    lifeline->guid = stringValue(object, QStringLiteral("guid"));
    if (object.contains(QStringLiteral("represents")))
        lifeline->represents = stringValue(object, QStringLiteral("represents"));
    if (object.contains(QStringLiteral("instanceName")))
        lifeline->instanceName = stringValue(object, QStringLiteral("instanceName"));
    return lifeline;
}

RhapsodyMessage::Ptr JsonImporter::deserializeMessage(const QJsonObject &object)
{
    auto message = std::make_shared<RhapsodyMessage>();
    message->name = stringValue(object, QStringLiteral("name"));
    message->guid = stringValue(object, QStringLiteral("guid"));
    // Both ends are kept as text and not compared with the interaction's lifelines.
    message->from = stringValue(object, QStringLiteral("from"));
    message->to = stringValue(object, QStringLiteral("to"));
    message->message = stringValue(object, QStringLiteral("message"));
    // Gives 0 when the number is missing, of another type or not whole, such as 2.5.
    message->sequenceNumber = object.value(QStringLiteral("sequenceNumber")).toInt(0);
    if (object.contains(QStringLiteral("topic")))
        message->topic = stringValue(object, QStringLiteral("topic"));
    if (object.contains(QStringLiteral("type")))
        message->type = stringValue(object, QStringLiteral("type"));
    return message;
}

// Reads a chart with its states and transitions, which are warned about under the chart's name.
// Unlike the class and type readers it uses TypedKeys, so wrong types are reported.
RhapsodyStatechart::Ptr JsonImporter::deserializeStatechart(const QJsonObject &object)
{
    auto statechart = std::make_shared<RhapsodyStatechart>();
    const TypedKeys keys(object, m_recordPlace, "statechart");
    statechart->name = keys.name();
    statechart->guid = keys.text("guid");
    statechart->diagramGuid = keys.text("diagramGuid");
    // Its states and transitions are named with it.
    const QString owner = m_recordPlace;
    // From here a state's warning reads like: p.json: package "P": statechart "Main": state
    // "Idle". The reader above keeps its own copy of the old text and is not affected.
    m_recordPlace = keys.place();
    for (const QJsonValue &entry : keys.list("states"))
        statechart->states.append(deserializeState(entry.toObject()));
    for (const QJsonValue &entry : keys.list("transitions"))
        statechart->transitions.append(deserializeTransition(entry.toObject()));
    // Needs all states read first and m_recordPlace still naming the chart, so it stands between
    // the loops and the line that puts the text back.
    warnMissingStates(statechart->transitions, statechart->states);
    // Without this the next chart, and the package's own states, would be reported below this one.
    // A return added further up would have to restore it as well.
    m_recordPlace = owner;
    return statechart;
}

// Only logs: a transition with a missing end stays in the model as it was read. The caller decides
// which states count, those of one chart or of the whole package.
void JsonImporter::warnMissingStates(const QList<RhapsodyTransition::Ptr> &transitions,
                                     const QList<RhapsodyState::Ptr> &states) const
{
    if (transitions.isEmpty())
        return;
    QSet<QString> known;
    known.reserve(states.size());
    // GUIDs are normalized on both sides, so two spellings that normalizeGuid() makes equal are
    // not reported as missing.
    for (const RhapsodyState::Ptr &state : states)
        known.insert(normalizeGuid(state->guid));
    // An empty end is none (a default transition's source, an internal transition's target);
    // a named one that no state of the chart has is drawn nowhere.
    for (const RhapsodyTransition::Ptr &transition : transitions) {
        // QLatin1String only points at the text, which is fine for literals as they live as long
        // as the program.
        const QLatin1String kind(transition->staticReaction ? "internal transition" : "transition");
        const auto check = [&](const QString &end, const char *which) {
            // The test for an empty end comes first, so a state without a GUID in the set cannot
            // be taken for its match.
            if (end.isEmpty() || known.contains(normalizeGuid(end)))
                return;
            qWarning().noquote() << QStringLiteral("JsonImporter: %1: %2 \"%3\": %4 state \"%5\" is missing")
                                        .arg(m_recordPlace, kind, transition->name, QLatin1String(which), end);
        };
        check(transition->sourceState, "source");
        check(transition->targetState, "target");
    }
}

// Reads a state for a chart or for the package itself; the caller attaches it. The parent is kept
// as an identifier, so a state may stand before its parent in the list.
RhapsodyState::Ptr JsonImporter::deserializeState(const QJsonObject &object)
{
    auto state = std::make_shared<RhapsodyState>();
    const TypedKeys keys(object, m_recordPlace, "state");
    state->name = keys.name();
    state->guid = keys.text("guid");
    state->stateType = stateTypeFromString(keys.text("stateType"));
    // The three actions are assigned only when their key is there, so a state without them keeps
    // its defaults.
    if (object.contains(QStringLiteral("entryAction")))
        state->entryAction = keys.text("entryAction");
    if (object.contains(QStringLiteral("exitAction")))
        state->exitAction = keys.text("exitAction");
    if (object.contains(QStringLiteral("doActivity")))
        state->doActivity = keys.text("doActivity");
    state->defaultTransitionId = keys.text("defaultTransitionId");
    state->parentId = keys.text("parentId");
    state->acceptedEvent = keys.text("acceptedEvent");
    state->duration = keys.text("duration");
    // The position is stored under "state:" plus the GUID, so the GUID has to be read first.
    // Without a "position" key nothing is stored and an earlier entry in the cache stays.
    if (const std::optional<QPointF> position = keys.point("position"))
        DiagramPositionCache::instance().setPosition(QStringLiteral("state:") + state->guid, *position);
    return state;
}

// Keeps both ends as text; warnMissingStates compares them with the states once the whole list has
// been read.
RhapsodyTransition::Ptr JsonImporter::deserializeTransition(const QJsonObject &object)
{
    auto transition = std::make_shared<RhapsodyTransition>();
    const TypedKeys keys(object, m_recordPlace, "transition");
    transition->name = keys.name();
    transition->guid = keys.text("guid");
    transition->sourceState = keys.text("sourceState");
    transition->targetState = keys.text("targetState");
    if (object.contains(QStringLiteral("trigger")))
        transition->trigger = keys.text("trigger");
    if (object.contains(QStringLiteral("guard")))
        transition->guard = keys.text("guard");
    if (object.contains(QStringLiteral("action")))
        transition->action = keys.text("action");
    // Read through flag(), so a value such as "yes" is reported and gives false; a missing key
    // means false without a warning.
    transition->staticReaction = keys.flag("staticReaction");
    return transition;
}

} // namespace quillmar
