/*
 * Writes a model as a directory of JSON files: one file per package, then a manifest listing the
 * package files that were written. An export collects the packages parent first, gives each a
 * unique file name, writes them one by one through FileReplacer and then drops its working state.
 * Classes, types and other direct fields are streamed by a JsonTextWriter into the shared buffer
 * m_text, which goes to the file in pieces. Smaller elements are first built as QJsonObject values
 * and handed to the same writer. Names must be assigned before the first file is written, because
 * both the links to nested packages and the choice of diagram positions read them.
 */
#include "model/JsonExporter.h"

#include "model/DiagramPositionCache.h"
#include "model/FileReplacer.h"
#include "model/JsonDiagrams.h"
#include "model/JsonTextWriter.h"
#include "model/LogName.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyEnumLiteral.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quillmar {

namespace {

// The error text of a file write that did not complete; true when it did.
bool writeSucceeded(FileReplacer::Result result, const QString &filePath, QString &lastError)
{
    // WriteFailed only leaves the switch, so it shares the text and the false return below with a
    // value that matches no case.
    switch (result) {
    case FileReplacer::Result::Written:
        return true;
    case FileReplacer::Result::OpenFailed:
        lastError = QStringLiteral("Failed to open file for writing: %1").arg(logName(filePath));
        return false;
    case FileReplacer::Result::WriteFailed:
        break;
    }
    lastError = QStringLiteral("Failed to write data to file: %1").arg(logName(filePath));
    return false;
}

// Also a reserved name: assignFileNames gives it to no package, so a package called "project" is
// written as "project_2.json".
const QString kManifestName = QStringLiteral("project.json");
const QString kJsonSuffix = QStringLiteral(".json");

// A domain file's text goes to the file in pieces of about this size, so a large package
// needs no buffer of its whole text.
constexpr qsizetype kFlushSize = 1 << 20;

// The length comes from the compiler, so no character is counted or copied at run time. The view
// stays valid because a string literal lives as long as the program; it reads one byte per
// character, so keys have to be plain Latin-1.
constexpr QLatin1StringView operator""_k(const char *text, size_t size)
{
    return QLatin1StringView(text, qsizetype(size));
}


// Keeps the order and the duplicates of the list. An empty list gives an empty array, which
// addStereotypes tests for to leave its key out.
QJsonArray toJsonArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &entry : list)
        array.append(entry);
    return array;
}

// A null and an empty string both leave the key out, so the file does not tell them apart.
void addNonEmpty(QJsonObject &object, const QString &key, const QString &value)
{
    if (!value.isEmpty())
        object.insert(key, value);
}

void addNonEmpty(QJsonObject &object, const QString &key, const QStringList &list)
{
    if (!list.isEmpty())
        object.insert(key, toJsonArray(list));
}

// Takes a plain int, so a value without a case is possible and is written as "normal". A new state
// type needs its own case here, or its kind is lost in the file.
QString stateTypeToString(int stateType)
{
    switch (stateType) {
    case RhapsodyState::Initial:
        return QStringLiteral("initial");
    case RhapsodyState::Final:
        return QStringLiteral("final");
    case RhapsodyState::Choice:
        return QStringLiteral("choice");
    case RhapsodyState::Composite:
        return QStringLiteral("composite");
    case RhapsodyState::Junction:
        return QStringLiteral("junction");
    case RhapsodyState::History:
        return QStringLiteral("history");
    case RhapsodyState::Termination:
        return QStringLiteral("termination");
    case RhapsodyState::DiagramConnector:
        return QStringLiteral("diagramConnector");
    case RhapsodyState::And:
        return QStringLiteral("and");
    case RhapsodyState::Region:
        return QStringLiteral("region");
    case RhapsodyState::SendAction:
        return QStringLiteral("sendAction");
    case RhapsodyState::AcceptEvent:
        return QStringLiteral("acceptEvent");
    case RhapsodyState::TimeEvent:
        return QStringLiteral("timeEvent");
    case RhapsodyState::DeepHistory:
        return QStringLiteral("deepHistory");
    default:
        return QStringLiteral("normal");
    }
}

// Shared by the package's position list and by the position inside a state, so both store a point
// under the same two keys.
QJsonObject pointObject(const QPointF &point)
{
    QJsonObject object;
    object.insert(QStringLiteral("x"), point.x());
    object.insert(QStringLiteral("y"), point.y());
    return object;
}

} // namespace

JsonExporter::JsonExporter() = default;

// The options are read while the files are written, not copied at the start of an export, so they
// have to be set before exportProject or exportSubsystem is called.
void JsonExporter::setOptions(const Options &options)
{
    m_options = options;
}

JsonExporter::Options JsonExporter::options() const
{
    return m_options;
}

// Not cleared when an export starts, so the text counts only after a failure: a false return, or a
// true one that leaves entries in failedFiles().
QString JsonExporter::lastError() const
{
    return m_lastError;
}

// Names relative to the export directory, in the order the files failed. The list is emptied only
// once the arguments and the directory have passed their checks.
QStringList JsonExporter::failedFiles() const
{
    return m_failedFiles;
}

// Runs parallel to failedFiles(): each failed file adds one entry to both. The entry for the
// manifest has an empty package name.
QList<JsonExporter::FileFailure> JsonExporter::fileFailures() const
{
    return m_fileFailures;
}

// Files and domains are counted after a successful write. The element counts below are taken
// before the write, so they include packages whose file then failed, but not one refused for its
// long name.
int JsonExporter::exportedFileCount() const { return m_fileCount; }
int JsonExporter::exportedDomainCount() const { return m_domainCount; }
int JsonExporter::exportedClassCount() const { return m_classCount; }
int JsonExporter::exportedTypeCount() const { return m_typeCount; }
int JsonExporter::exportedUseCaseCount() const { return m_useCaseCount; }
int JsonExporter::exportedActorCount() const { return m_actorCount; }
int JsonExporter::exportedInteractionCount() const { return m_interactionCount; }
// Covers the packages' diagrams and, once the manifest is being made, those kept directly by the
// project. Null entries are not counted.
int JsonExporter::exportedDiagramCount() const { return m_diagramCount; }

void JsonExporter::resetCounters()
{
    // The gathered positions belong to the packages of one export, so a new export may not start
    // with those of the last one.
    m_positions.reset();
    m_fileCount = 0;
    m_domainCount = 0;
    m_classCount = 0;
    m_typeCount = 0;
    m_useCaseCount = 0;
    m_actorCount = 0;
    m_interactionCount = 0;
    m_diagramCount = 0;
}

// True means that the manifest was written. With manifestAfterFailures set, some packages may
// still have failed, so a caller has to look at failedFiles() as well.
bool JsonExporter::exportProject(const RhapsodyProject::Ptr &project, const QDir &dir)
{
    if (!project) {
        m_lastError = QStringLiteral("No project to export");
        return false;
    }
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        m_lastError = QStringLiteral("Failed to create output directory: %1").arg(dir.absolutePath());
        return false;
    }

    resetCounters();

    QList<RhapsodySubsystem::Ptr> subsystems;
    // The set serves only this walk. It is cleared before, so that nothing from an earlier walk
    // hides a package, and again after, since it holds bare pointers.
    m_collected.clear();
    for (const RhapsodySubsystem::Ptr &subsystem : project->subsystems)
        collectSubsystems(subsystem, subsystems);
    m_collected.clear();
    // Has to come before the first file is written: a package names the files of its nested
    // packages, which may be written later, and the diagram positions are chosen from the packages
    // named here.
    assignFileNames(subsystems);

    QList<QString> written;
    QStringList failures;
    m_failedFiles.clear();
    m_fileFailures.clear();
    // Asked once for the directory and reused for every package.
    const long longestName = FileReplacer::longestFileName(dir.absolutePath());
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        const QString fileName = fileNameFor(subsystem);
        const QString path = dir.absoluteFilePath(fileName);
        // Refused before the text is made: a name of megabytes would be serialised for nothing.
        if (FileReplacer::nameTooLong(fileName, longestName)) {
            // The same text writeSucceeded gives for a file that cannot be opened, so a caller
            // sees one kind of failure for both.
            m_lastError = QStringLiteral("Failed to open file for writing: %1").arg(logName(path));
            // FileReplacer has not run for this file, so the reason is set here. Otherwise the
            // entry below would carry the reason of an earlier file.
            m_lastReason = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
        } else if (writeDomainFile(subsystem, path)) {
            // Keeps the order of the collected packages, which becomes the order of "domains" in
            // the manifest.
            written.append(fileName);
            ++m_fileCount;
            ++m_domainCount;
            continue;
        }
        // Reached by both kinds of failure. The loop goes on, so one bad package does not keep the
        // others from being written, and every failure is reported.
        m_failedFiles.append(fileName);
        m_fileFailures.append(FileFailure{fileName, subsystem->name, m_lastReason});
        failures.append(m_lastError);
    }
    // The names are keyed by bare package pointers and must not outlive the export. The manifest
    // needs none of this state, so it can go before the manifest is written.
    m_fileNames.clear();
    // Assigning a new array gives the memory back; resize(0), used between files, would keep the
    // capacity of the largest text.
    m_text = QByteArray();
    m_positions.reset();

    // A manifest without some of its packages would replace a good project with a partial
    // one: the previous manifest stays until every domain file is written.
    if (!failures.isEmpty() && !m_options.manifestAfterFailures) {
        m_lastError = failures.join(QStringLiteral("; "));
        return false;
    }

    // Written last, and given only the files that succeeded, so it does not point to a file this
    // export failed to write.
    if (!writeManifest(project, written, dir.absoluteFilePath(kManifestName))) {
        // Here m_lastError holds the manifest's own failure. Failures of packages before it are
        // then found only in the two lists.
        m_failedFiles.append(kManifestName);
        m_fileFailures.append(FileFailure{kManifestName, QString(), m_lastReason});
        return false;
    }
    // Until here m_lastError holds just the latest failure. Joining the texts reports all of them,
    // although the export returns true.
    if (!failures.isEmpty())
        m_lastError = failures.join(QStringLiteral("; "));
    // The manifest is a file but not a domain: a project of three packages, all written, ends with
    // four files and three domains.
    ++m_fileCount;

    qDebug() << "JsonExporter: Exported" << m_domainCount << "domains," << m_classCount
             << "classes," << m_typeCount << "types," << m_useCaseCount << "use cases,"
             << m_actorCount << "actors," << m_interactionCount << "interactions to"
             << dir.absolutePath();
    return true;
}

// Writes the file of this one package and no manifest. Nested packages are named in it but their
// files are not written, so the element counts cover this package alone.
bool JsonExporter::exportSubsystem(const RhapsodySubsystem::Ptr &subsystem, const QDir &dir)
{
    if (!subsystem) {
        m_lastError = QStringLiteral("No subsystem to export");
        return false;
    }
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath())) {
        m_lastError = QStringLiteral("Failed to create output directory: %1").arg(dir.absolutePath());
        return false;
    }

    resetCounters();

    // Name the whole subtree so "nestedSubsystems" names the files an export of this
    // package with its nested packages would write.
    QList<RhapsodySubsystem::Ptr> subtree;
    m_collected.clear();
    collectSubsystems(subsystem, subtree);
    m_collected.clear();
    // The package itself is first in the list, so it keeps its plain name unless that is the
    // manifest's. The diagram positions also follow this list, so the file takes those of the
    // nested packages too.
    assignFileNames(subtree);

    const QString fileName = fileNameFor(subsystem);
    m_failedFiles.clear();
    m_fileFailures.clear();
    const bool written = writeDomainFile(subsystem, dir.absoluteFilePath(fileName));
    // Same clean-up as in exportProject, done before the result is tested so that a failed write
    // leaves no state behind either.
    m_fileNames.clear();
    m_text = QByteArray();
    m_positions.reset();
    if (!written) {
        m_failedFiles.append(fileName);
        m_fileFailures.append(FileFailure{fileName, subsystem->name, m_lastReason});
        return false;
    }
    ++m_fileCount;
    ++m_domainCount;
    return true;
}

void JsonExporter::collectSubsystems(const RhapsodySubsystem::Ptr &subsystem,
                                     QList<RhapsodySubsystem::Ptr> &list)
{
    // A package listed twice (or a cycle) would otherwise be written twice or never end.
    if (!subsystem || m_collected.contains(subsystem.get()))
        return;
    // Marked before the nested packages are visited, so a cycle that leads back here finds the
    // package and stops. The parent also goes into the list first: A with nested B, followed by C,
    // gives A, B, C. That order decides who keeps a plain name when two collide.
    m_collected.insert(subsystem.get());
    list.append(subsystem);
    for (const RhapsodySubsystem::Ptr &nested : subsystem->subsystems)
        collectSubsystems(nested, list);
}

// Replaces path separators, other characters that Windows forbids in file names, and spaces, one
// for one: "A/B: C" becomes "A_B__C". Different names can end up equal, which assignFileNames
// settles. An empty name stays empty and gives the file ".json".
QString JsonExporter::safeFilename(const QString &name) const
{
    // A name that needs no change is shared, not copied: it may be megabytes long.
    const auto needsChange = [](QChar ch) {
        switch (ch.unicode()) {
        case '<':
        case '>':
        case ':':
        case '"':
        case '/':
        case '\\':
        case '|':
        case '?':
        case '*':
        case ' ':
            return true;
        default:
            return false;
        }
    };
    if (std::none_of(name.cbegin(), name.cend(), needsChange))
        return name;
    QString result = name;
    for (QChar &ch : result) {
        if (needsChange(ch))
            ch = QLatin1Char('_');
    }
    return result;
}

// Packages whose names give the same file name must not overwrite each other, nor may a
// package overwrite the manifest. The first package keeps its name; a later one gets
// "<name>_2.json", "<name>_3.json", ... skipping every name another package would use,
// so packages without a collision keep their plain names.
void JsonExporter::assignFileNames(const QList<RhapsodySubsystem::Ptr> &subsystems)
{
    // Names from an earlier export would otherwise still be found by fileNameFor and would add
    // their packages to the diagram positions.
    m_fileNames.clear();

    // Each plain file name is made once, in a string of its size, and shared by the sets
    // below: a package name of megabytes is not copied once per look-up.
    QList<QString> bases;
    bases.reserve(subsystems.size());
    QList<QString> plains;
    plains.reserve(subsystems.size());
    // Filled for all packages before any name is given out, so a numbered name can avoid the plain
    // name of a package that comes later in the list.
    QSet<QString> plainNames;
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        const QString base = safeFilename(subsystem->name);
        bases.append(base);
        QString plain;
        plain.reserve(base.size() + kJsonSuffix.size());
        plain += base;
        plain += kJsonSuffix;
        plains.append(plain);
        plainNames.insert(plains.last());
    }

    // Case is ignored because on a file system that does so "Project.json" and the manifest are
    // one file.
    const auto isManifest = [](const QString &fileName) {
        return fileName.compare(kManifestName, Qt::CaseInsensitive) == 0;
    };

    QSet<QString> used;
    // The number each base went on from last time: every name below it is still taken, so
    // thousands of packages of one name cost no more than thousands of names.
    QHash<QString, int> nextNumber;
    for (int i = 0; i < subsystems.size(); ++i) {
        QString fileName = plains.at(i);
        // With packages "A", "A" and "A_2", the first gets "A.json". For the second, "A_2.json" is
        // the plain name of the third, so it moves on to "A_3.json", and the third keeps
        // "A_2.json".
        if (used.contains(fileName) || isManifest(fileName)) {
            // Has no end condition: only finitely many names are taken, so a free number is always
            // reached.
            for (int n = nextNumber.value(bases.at(i), 2);; ++n) {
                fileName = bases.at(i) + QLatin1Char('_') + QString::number(n) + kJsonSuffix;
                if (!used.contains(fileName) && !plainNames.contains(fileName) && !isManifest(fileName)) {
                    // In the example above 4 is stored, so another "A" starts at "A_4.json"
                    // instead of trying 2 and 3 again.
                    nextNumber.insert(bases.at(i), n + 1);
                    break;
                }
            }
        }
        used.insert(fileName);
        // Keyed by the package object and not by its name, since several packages may share a
        // name.
        m_fileNames.insert(subsystems.at(i).get(), fileName);
    }
}

// Within an export the packages collected for it are found in the map. The fallback is the plain
// name, without any number that would settle a collision.
QString JsonExporter::fileNameFor(const RhapsodySubsystem::Ptr &subsystem) const
{
    const auto it = m_fileNames.constFind(subsystem.get());
    if (it != m_fileNames.constEnd())
        return it.value();
    return safeFilename(subsystem->name) + kJsonSuffix;
}

// Called once per package, just before its file is made. Calling it again for the same package
// would count its elements twice.
void JsonExporter::countElements(const RhapsodySubsystem::Ptr &subsystem)
{
    m_typeCount += int(subsystem->types.size());
    m_classCount += int(subsystem->classes.size());
    m_useCaseCount += int(subsystem->useCases.size());
    m_actorCount += int(subsystem->actors.size());
    m_interactionCount += int(subsystem->interactions.size());
    // The list of diagrams may hold null entries. writeSubsystem skips them too, so this count
    // agrees with what is written.
    m_diagramCount += int(std::count_if(subsystem->diagrams.cbegin(), subsystem->diagrams.cend(),
                                        [](const RhapsodyDiagram::Ptr &diagram) { return bool(diagram); }));
}

bool JsonExporter::writeDomainFile(const RhapsodySubsystem::Ptr &subsystem, const QString &filePath)
{
    countElements(subsystem);
    // FileReplacer calls this with the device to write to. The text is made while the file is
    // being written, so an error can come from either side; a false return reports that the file
    // is incomplete.
    const auto produce = [&](QIODevice &out) {
        // Empties the buffer but keeps its memory, so the next package does not have to grow it
        // again.
        m_text.resize(0);
        JsonTextWriter writer(m_text, m_options.indented);
        if (!writeSubsystem(writer, subsystem, out))
            return false;
        writer.endDocument();
        // Sends what has gathered since the last flush, which for a package below the flush size
        // is the whole text. A short write counts as a failure.
        return out.write(m_text) == m_text.size();
    };
    return writeSucceeded(FileReplacer::write(filePath, produce, &m_lastReason), filePath, m_lastError);
}

bool JsonExporter::writeManifest(const RhapsodyProject::Ptr &project, const QList<QString> &domainFiles,
                                 const QString &filePath)
{
    // The manifest is built whole in its own buffer. writeProject therefore needs no device and no
    // flushing, and m_text can already be gone.
    QByteArray text;
    JsonTextWriter writer(text, m_options.indented);
    writeProject(writer, project, domainFiles);
    writer.endDocument();
    return writeSucceeded(FileReplacer::write(filePath, text, &m_lastReason), filePath, m_lastError);
}

// An empty GUID is still inserted, so while GUIDs are switched on the key is present on every
// element that passes through here.
void JsonExporter::addGuid(QJsonObject &object, const QString &guid) const
{
    if (m_options.includeGuids)
        object.insert(QStringLiteral("guid"), guid);
}

// Needs both the option and a text, so a missing key means either that descriptions were off or
// that there was none.
void JsonExporter::addDescription(QJsonObject &object, const QString &description) const
{
    if (m_options.includeDescriptions && !description.isEmpty())
        object.insert(QStringLiteral("description"), description);
}

void JsonExporter::addStereotypes(QJsonObject &object, const RhapsodyElement::Ptr &element)
{
    if (!m_options.includeStereotypes)
        return;
    const QJsonArray stereotypes = toJsonArray(element->stereotypes);
    if (!stereotypes.isEmpty())
        object.insert(QStringLiteral("stereotypes"), stereotypes);
}

// The local time now, to the second. Each file takes the time its text is made; the text of a
// second is made once, not once per file.
const QString &JsonExporter::timestamp()
{
    // Read once, so that the comparison and the text are about the same second even if the clock
    // moves on in between.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // The null test covers the first call, when no second has been stored yet.
    if (m_timestamp.isNull() || now != m_timestampSecond) {
        // The quotes keep the T as a plain letter in the format. The text carries no time zone, so
        // it can only be read as local time of the machine that exported.
        m_timestamp = QDateTime::fromSecsSinceEpoch(now).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        m_timestampSecond = now;
    }
    return m_timestamp;
}

// Writes an empty GUID as an empty string, as addGuid does. Where a missing GUID should leave the
// key out, writeGuidIfNotEmpty is used instead.
void JsonExporter::writeGuid(JsonTextWriter &writer, const QString &guid) const
{
    if (m_options.includeGuids)
        writer.field("guid"_k, guid);
}

void JsonExporter::writeGuidIfNotEmpty(JsonTextWriter &writer, const QString &guid) const
{
    if (m_options.includeGuids && !guid.isEmpty())
        writer.field("guid"_k, guid);
}

void JsonExporter::writeDescription(JsonTextWriter &writer, const QString &description) const
{
    if (m_options.includeDescriptions && !description.isEmpty())
        writer.field("description"_k, description);
}

void JsonExporter::writeStereotypes(JsonTextWriter &writer, const QStringList &stereotypes)
{
    if (m_options.includeStereotypes && !stereotypes.isEmpty())
        writer.field("stereotypes"_k, stereotypes);
}

// Keys in the order QJsonObject keeps them (sorted), as every writer of these files did.
void JsonExporter::writeProject(JsonTextWriter &writer, const RhapsodyProject::Ptr &project,
                                const QList<QString> &domainFiles)
{
    // The writer puts out fields in the order of the calls, so the sorting is done by hand:
    // "$schema" comes first because '$' sorts before letters. A new key has to be inserted at its
    // sorted place, not at the end.
    writer.beginObject();
    writer.field("$schema"_k, "quillmar-project-v1"_k);
    writeDescription(writer, project->description);
    // Diagrams the project keeps beside its packages, written as a package's are.
    if (!project->diagrams.isEmpty()) {
        writer.key("diagrams"_k);
        writer.beginArray();
        for (const RhapsodyDiagram::Ptr &diagram : project->diagrams) {
            if (diagram) {
                // Counted here because countElements sees only the diagrams of packages.
                ++m_diagramCount;
                writer.value(serializeDiagram(diagram));
            }
        }
        writer.endArray();
    }
    writer.key("domains"_k);
    writer.beginArray();
    for (const QString &file : domainFiles)
        writer.value(file);
    writer.endArray();
    writer.field("exportedAt"_k, timestamp());
    writeGuid(writer, project->guid);
    writer.field("name"_k, project->name);
    writer.field("sourceFile"_k, project->sourceFile);
    // These totals come from the project and not from the exporter's counters, so they do not
    // depend on which files were written.
    if (m_options.includeStatistics) {
        writer.key("statistics"_k);
        writer.beginObject();
        writer.field("totalClasses"_k, project->totalClassCount());
        writer.field("totalSubsystems"_k, project->totalSubsystemCount());
        writer.field("totalTypes"_k, project->totalTypeCount());
        writer.endObject();
    }
    writer.key("version"_k);
    writer.beginObject();
    writer.field("buildNumber"_k, project->buildNumber);
    writer.field("language"_k, project->language);
    writer.field("rhapsodyVersion"_k, project->rhapsodyVersion);
    writer.endObject();
    writer.endObject();
}

bool JsonExporter::writeSubsystem(JsonTextWriter &writer, const RhapsodySubsystem::Ptr &subsystem,
                                  QIODevice &out)
{
    // Set to false by the first short write and never set back, so nothing more is sent after it
    // and the final return reports it.
    bool ok = true;
    const auto flush = [&] {
        // Only sends once 1 << 20 bytes, which is 1,048,576, have gathered, so small packages do
        // not cause many tiny writes.
        if (ok && m_text.size() >= kFlushSize) {
            ok = out.write(m_text) == m_text.size();
            m_text.resize(0);
        }
        return ok;
    };
    // Each element of the list written into an array under `name`; an empty list leaves it out.
    const auto array = [&](QLatin1StringView name, const auto &list, auto write) {
        // Tested before the key is written, since a key already in the text could not be taken
        // back.
        if (list.isEmpty())
            return;
        writer.key(name);
        writer.beginArray();
        for (const auto &element : list) {
            // Flushing happens between elements and not inside one, so within a list the buffer
            // can pass the limit by the length of one element.
            write(element);
            flush();
        }
        writer.endArray();
    };

    // The keys are sorted by hand as in writeProject, which is why lists, flags and names
    // alternate. A new field goes to its place in the alphabet.
    writer.beginObject();
    writer.field("$schema"_k, "quillmar-domain-v1"_k);
    array("actors"_k, subsystem->actors,
          [&](const RhapsodyActor::Ptr &actor) { writer.value(serializeActor(actor)); });
    array("classes"_k, subsystem->classes, [&](const RhapsodyClass::Ptr &cls) { writeClass(writer, cls); });
    if (!subsystem->comments.isEmpty()) {
        QJsonObject comments;  // keys come out sorted, whatever the hash's order
        for (auto it = subsystem->comments.constBegin(); it != subsystem->comments.constEnd(); ++it)
            comments.insert(it.key(), it.value());
        writer.field("comments"_k, comments);
    }
    array("dependencies"_k, subsystem->dependencies,
          [&](const RhapsodySubsystem::DependencyInfo &dependency) { writeDependency(writer, dependency); });
    writeDescription(writer, subsystem->description);
    // Made before the key is written, so that a package without positions has no
    // "diagramPositions" at all.
    const QJsonArray positions = serializeDiagramPositions(subsystem);
    if (!positions.isEmpty())
        writer.field("diagramPositions"_k, positions);
    // The pictures as the import drew them, and the comment texts their notes show.
    if (!subsystem->diagrams.isEmpty()) {
        writer.key("diagrams"_k);
        writer.beginArray();
        // Null entries are skipped, so a list that holds nothing else gives an empty array. The
        // shared helper for lists is not used because it would write every entry.
        for (const RhapsodyDiagram::Ptr &diagram : subsystem->diagrams) {
            if (diagram) {
                writer.value(serializeDiagram(diagram));
                flush();
            }
        }
        writer.endArray();
    }
    writer.field("exportedAt"_k, timestamp());
    writeGuid(writer, subsystem->guid);
    array("interactions"_k, subsystem->interactions,
          [&](const RhapsodyInteraction::Ptr &interaction) { writer.value(serializeInteraction(interaction)); });
    // The five flags are written even when false. They are read from the stereotypes themselves,
    // so they stay right when includeStereotypes leaves the stereotype list out.
    writer.field("isCommon"_k, subsystem->hasStereotype(QStringLiteral("common")));
    writer.field("isDomain"_k, subsystem->hasStereotype(QStringLiteral("domain")));
    writer.field("isPim"_k, subsystem->hasStereotype(QStringLiteral("pim")));
    writer.field("isPrimitive"_k, subsystem->hasStereotype(QStringLiteral("primitive")));
    writer.field("isPsm"_k, subsystem->hasStereotype(QStringLiteral("psm")));
    writer.field("name"_k, subsystem->name);
    // Only a link to the nested package, whose content is in its own file. The name may differ
    // from the file: of two packages called "Util", one is linked as "Util.json" and the other as
    // "Util_2.json".
    array("nestedSubsystems"_k, subsystem->subsystems, [&](const RhapsodySubsystem::Ptr &nested) {
        writer.beginObject();
        writer.field("file"_k, fileNameFor(nested));
        writeGuid(writer, nested->guid);
        writer.field("name"_k, nested->name);
        writer.endObject();
    });
    array("statecharts"_k, subsystem->statecharts,
          [&](const RhapsodyStatechart::Ptr &statechart) { writer.value(serializeStatechart(statechart)); });
    array("states"_k, subsystem->states,
          [&](const RhapsodyState::Ptr &state) { writer.value(serializeState(state)); });
    if (m_options.includeStatistics) {
        writer.key("statistics"_k);
        writer.beginObject();
        writer.field("actorCount"_k, int(subsystem->actors.size()));
        writer.field("classCount"_k, int(subsystem->classes.size()));
        writer.field("typeCount"_k, int(subsystem->types.size()));
        writer.field("useCaseCount"_k, int(subsystem->useCases.size()));
        writer.endObject();
    }
    writeStereotypes(writer, subsystem->stereotypes);
    array("transitions"_k, subsystem->transitions,
          [&](const RhapsodyTransition::Ptr &transition) { writer.value(serializeTransition(transition)); });
    array("types"_k, subsystem->types, [&](const RhapsodyType::Ptr &type) { writeType(writer, type); });
    array("useCases"_k, subsystem->useCases,
          [&](const RhapsodyUseCase::Ptr &useCase) { writer.value(serializeUseCase(useCase)); });
    writer.endObject();
    return ok;
}

// The stored diagram positions that belong with the package's file, sorted by key.
// Every file of an export takes the same positions: those of all its packages. They are
// gathered once per export, not once per file over every package.
QJsonArray JsonExporter::serializeDiagramPositions(const RhapsodySubsystem::Ptr &subsystem)
{
    // Filled by the first package that asks and cleared at the start and the end of an export. The
    // argument therefore makes no difference for later packages.
    if (m_positions)
        return *m_positions;
    // The cache is a hash; sort by key so the same positions always give the same file.
    const QHash<QString, QPointF> positions = DiagramPositionCache::instance().positions();
    // Put in place before the early return below, so that an empty result is remembered too and
    // the cache is not asked again for every file.
    QJsonArray &array = m_positions.emplace();
    if (positions.isEmpty())
        return array;
    // The cache holds every project the user has worked on: a file takes only the positions
    // of the packages, diagrams and states being exported with it.
    QSet<QString> ownerPrefixes;
    QSet<QString> stateKeys;
    // Collects what a key of this package may start with. The colon is part of the prefix, so GUID
    // "P1" matches "P1:a" but not "P10:a".
    auto noteOwner = [&](const RhapsodySubsystem *package) {
        ownerPrefixes.insert(package->guid + QLatin1Char(':'));
        for (const RhapsodyDiagram::Ptr &diagram : package->diagrams) {
            if (diagram && !diagram->guid.isEmpty())
                ownerPrefixes.insert(diagram->guid + QLatin1Char(':'));
        }
        for (const RhapsodyState::Ptr &state : package->states) {
            // State keys begin with the word "state" and not with an owner's GUID, so they are
            // compared whole. The form has to match the key that serializeState builds.
            if (state)
                stateKeys.insert(QStringLiteral("state:") + state->guid);
        }
    };
    // The package is noted by itself in case it has no assigned name. If it has one, the loop
    // notes it again, which changes nothing in the sets.
    noteOwner(subsystem.get());
    for (auto it = m_fileNames.cbegin(); it != m_fileNames.cend(); ++it)
        noteOwner(it.key());
    auto ownKey = [&](const QString &key) {
        if (stateKeys.contains(key))
            return true;
        // A key without a colon gives -1 and one that starts with a colon gives 0. Both are
        // refused, so the bare ":" noted for a package with an empty GUID matches nothing.
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        return colon > 0 && ownerPrefixes.contains(key.left(colon + 1));
    };
    QStringList keys;
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        if (ownKey(it.key()))
            keys.append(it.key());
    }
    // QString compares by character code and not by language rules, so the order is the same on
    // every machine.
    std::sort(keys.begin(), keys.end());
    for (const QString &key : keys) {
        QJsonObject entry = pointObject(positions.value(key));
        entry.insert(QStringLiteral("key"), key);
        array.append(entry);
    }
    return array;
}

// Dereferences the pointer, so a caller has to skip null entries first, as writeProject and
// writeSubsystem do.
QJsonObject JsonExporter::serializeDiagram(const RhapsodyDiagram::Ptr &diagram)
{
    return JsonDiagrams::toJson(*diagram, m_options.includeGuids, m_options.includeDescriptions);
}

// Keys go out in sorted order here as well. Lists that are empty leave their key out, while
// "isAbstract" and "name" are written for every class.
void JsonExporter::writeClass(JsonTextWriter &writer, const RhapsodyClass::Ptr &cls)
{
    writer.beginObject();
    if (!cls->associations.isEmpty()) {
        writer.key("associations"_k);
        writer.beginArray();
        for (const RhapsodyClass::AssociationInfo &association : cls->associations)
            writeAssociation(writer, association);
        writer.endArray();
    }
    if (!cls->attributes.isEmpty()) {
        writer.key("attributes"_k);
        writer.beginArray();
        for (const RhapsodyAttribute::Ptr &attribute : cls->attributes)
            writeAttribute(writer, attribute);
        writer.endArray();
    }
    // These GUIDs are links to other classes, so they are written even when includeGuids is off;
    // that option only drops the element's own GUID.
    if (!cls->baseClassGuids.isEmpty())
        writer.field("baseClasses"_k, cls->baseClassGuids);
    writeDescription(writer, cls->description);
    writeGuid(writer, cls->guid);
    if (!cls->interfaceGuids.isEmpty())
        writer.field("interfaces"_k, cls->interfaceGuids);
    writer.field("isAbstract"_k, cls->modifier == ClassModifier::Abstract);
    writer.field("name"_k, cls->name);
    if (!cls->operations.isEmpty()) {
        writer.key("operations"_k);
        writer.beginArray();
        for (const RhapsodyClass::OperationInfo &operation : cls->operations)
            writeOperation(writer, operation);
        writer.endArray();
    }
    writeStereotypes(writer, cls->stereotypes);
    writer.endObject();
}

// Used for the attributes of a class and for the cases of a union, so a change here shows in both.
// The boolean flags are written only when true: a missing one means false.
void JsonExporter::writeAttribute(JsonTextWriter &writer, const RhapsodyAttribute::Ptr &attribute)
{
    writer.beginObject();
    if (!attribute->defaultValue.isEmpty())
        writer.field("defaultValue"_k, attribute->defaultValue);
    writeDescription(writer, attribute->description);
    writeGuid(writer, attribute->guid);
    if (attribute->isDerived)
        writer.field("isDerived"_k, true);
    // Taken from the stereotype, so the mark is kept even when includeStereotypes leaves the list
    // itself out.
    if (attribute->hasStereotype(QStringLiteral("key")))
        writer.field("isKey"_k, true);
    if (attribute->isReadOnly)
        writer.field("isReadOnly"_k, true);
    if (attribute->isStatic)
        writer.field("isStatic"_k, true);
    if (!attribute->multiplicity.isEmpty())
        writer.field("multiplicity"_k, attribute->multiplicity);
    writer.field("name"_k, attribute->name);
    writeStereotypes(writer, attribute->stereotypes);

    // The type is an object of its own and is written even if nothing but its name is known, and
    // even if that is empty.
    writer.key("type"_k);
    writer.beginObject();
    writeGuidIfNotEmpty(writer, attribute->type.guid);
    // Tells a class from a data type where the type is not in the model (IDL "C_" names).
    if (!attribute->type.metaclass.isEmpty())
        writer.field("metaclass"_k, attribute->type.metaclass);
    writer.field("name"_k, attribute->type.name);
    if (!attribute->type.subsystem.isEmpty())
        writer.field("subsystem"_k, attribute->type.subsystem);
    writer.endObject();

    writer.field("visibility"_k, visibilityToString(attribute->visibility));
    writer.endObject();
}

void JsonExporter::writeOperation(JsonTextWriter &writer, const RhapsodyClass::OperationInfo &operation)
{
    writer.beginObject();
    if (!operation.arguments.isEmpty()) {
        writer.key("arguments"_k);
        writer.beginArray();
        // The order of the arguments is part of the operation's signature, so they are written as
        // they stand, with all three fields even when empty.
        for (const RhapsodyClass::OperationInfo::Argument &argument : operation.arguments) {
            writer.beginObject();
            writer.field("direction"_k, argument.direction);
            writer.field("name"_k, argument.name);
            writer.field("type"_k, argument.type);
            writer.endObject();
        }
        writer.endArray();
    }
    writeDescription(writer, operation.description);
    writeGuidIfNotEmpty(writer, operation.guid);
    writer.field("name"_k, operation.name);
    if (!operation.returnType.isEmpty())
        writer.field("returnType"_k, operation.returnType);
    writeStereotypes(writer, operation.stereotypes);
    writer.endObject();
}

void JsonExporter::writeAssociation(JsonTextWriter &writer, const RhapsodyClass::AssociationInfo &association)
{
    writer.beginObject();
    writeGuidIfNotEmpty(writer, association.guid);
    if (association.isAggregation)
        writer.field("isAggregation"_k, true);
    if (association.isComposition)
        writer.field("isComposition"_k, true);
    if (association.isNavigable)
        writer.field("isNavigable"_k, true);
    // Multiplicity and role of this end are written even when empty; those of the source end below
    // appear only when set.
    writer.field("multiplicity"_k, association.multiplicity);
    writer.field("role"_k, association.role);
    if (!association.sourceMultiplicity.isEmpty())
        writer.field("sourceMultiplicity"_k, association.sourceMultiplicity);
    if (!association.sourceRole.isEmpty())
        writer.field("sourceRole"_k, association.sourceRole);
    // Without this link the association would have no target, so it does not depend on
    // includeGuids.
    writer.field("targetGuid"_k, association.targetGuid);
    writer.endObject();
}

void JsonExporter::writeDependency(JsonTextWriter &writer, const RhapsodySubsystem::DependencyInfo &dependency)
{
    writer.beginObject();
    writeGuidIfNotEmpty(writer, dependency.guid);
    if (!dependency.stereotype.isEmpty())
        writer.field("stereotype"_k, dependency.stereotype);
    // The target is given by GUID and by name, both written even when empty and whatever
    // includeGuids says.
    writer.field("targetGuid"_k, dependency.targetGuid);
    writer.field("targetName"_k, dependency.targetName);
    writer.endObject();
}

void JsonExporter::writeType(JsonTextWriter &writer, const RhapsodyType::Ptr &type)
{
    // A union's cases are attributes that the type owns, listed in its aggregates; the IDL
    // export needs both to write the cases in order.
    const bool isUnion = type->kind == TypeKind::Union;
    writer.beginObject();
    if (isUnion && !type->aggregates.isEmpty())
        writer.field("aggregates"_k, type->aggregates);
    if (!type->baseType.isEmpty())
        writer.field("baseType"_k, type->baseType);
    if (isUnion) {
        bool any = false;
        // The children may be of other kinds, so the cast picks out the attributes. The cases keep
        // the order of the children.
        for (const RhapsodyElement::Ptr &child : type->children) {
            if (auto attribute = std::dynamic_pointer_cast<RhapsodyAttribute>(child)) {
                // The array is opened at the first case found, so a union without any has no
                // "cases" key. The same flag decides below whether there is an array to close.
                if (!any) {
                    writer.key("cases"_k);
                    writer.beginArray();
                    any = true;
                }
                writeAttribute(writer, attribute);
            }
        }
        if (any)
            writer.endArray();
    }
    if (!type->declaration.isEmpty())
        writer.field("declaration"_k, type->declaration);
    writeDescription(writer, type->description);
    writeGuid(writer, type->guid);
    writer.field("kind"_k, typeKindToString(type->kind));
    if (!type->literals.isEmpty())
        writeLiterals(writer, type);
    if (!type->multiplicity.isEmpty())
        writer.field("multiplicity"_k, type->multiplicity);
    writer.field("name"_k, type->name);
    writeStereotypes(writer, type->stereotypes);
    writer.endObject();
}

// A literal is its name, or an object when its element carries more than the name (a GUID,
// a description, a value), so that the IDL comments and values survive a save.
void JsonExporter::writeLiterals(JsonTextWriter &writer, const RhapsodyType::Ptr &type)
{
    // The first literal element of each name, found once: a search of the children for
    // every name would cost the square of the literals.
    QHash<QString, const RhapsodyEnumLiteral *> elements;
    // When two literal elements share a name, the first one is kept and the later one is ignored.
    for (const RhapsodyElement::Ptr &child : type->children) {
        auto literal = dynamic_cast<const RhapsodyEnumLiteral *>(child.get());
        if (literal && !elements.contains(literal->name))
            elements.insert(literal->name, literal);
    }
    writer.key("literals"_k);
    writer.beginArray();
    // The name list decides which literals are written and in what order. An element whose name is
    // not in it is left out, and a name listed twice gets the same element twice.
    for (const QString &name : type->literals) {
        // A name without an element gives a null pointer, which each of the three tests below
        // checks first; such a literal is written as its bare name.
        const RhapsodyEnumLiteral *element = elements.value(name);
        const bool guid = element && m_options.includeGuids && !element->guid.isEmpty();
        const bool description = element && m_options.includeDescriptions && !element->description.isEmpty();
        // Asks the flag and not the value, so a value that happens to be zero or empty is still
        // written. A literal RED with a value becomes an object with "name" and "value", while
        // GREEN with nothing more stays the string "GREEN".
        const bool value = element && element->hasValue;
        if (!guid && !description && !value) {
            writer.value(name);
            continue;
        }
        writer.beginObject();
        if (description)
            writer.field("description"_k, element->description);
        if (guid)
            writer.field("guid"_k, element->guid);
        writer.field("name"_k, name);
        if (value)
            writer.field("value"_k, element->value);
        writer.endObject();
    }
    writer.endArray();
}

// Built as a QJsonObject, which sorts its keys itself. Unlike in the write methods, the order of
// the inserts does not matter here or in the methods below.
QJsonObject JsonExporter::serializeUseCase(const RhapsodyUseCase::Ptr &useCase)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), useCase->name);
    addGuid(object, useCase->guid);
    addDescription(object, useCase->description);
    addStereotypes(object, useCase);
    addNonEmpty(object, QStringLiteral("primaryActor"), useCase->primaryActor);
    addNonEmpty(object, QStringLiteral("supportingActors"), useCase->supportingActors);
    addNonEmpty(object, QStringLiteral("includedUseCases"), useCase->includedUseCases);
    addNonEmpty(object, QStringLiteral("extendedUseCases"), useCase->extendedUseCases);
    addNonEmpty(object, QStringLiteral("extensionPoints"), useCase->extensionPoints);
    addNonEmpty(object, QStringLiteral("preConditions"), useCase->preConditions);
    addNonEmpty(object, QStringLiteral("postConditions"), useCase->postConditions);
    return object;
}

QJsonObject JsonExporter::serializeActor(const RhapsodyActor::Ptr &actor)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), actor->name);
    addGuid(object, actor->guid);
    addDescription(object, actor->description);
    addStereotypes(object, actor);
    addNonEmpty(object, QStringLiteral("useCases"), actor->useCases);
    addNonEmpty(object, QStringLiteral("baseActors"), actor->baseActors);
    return object;
}

// Lifelines and messages are nested in the interaction's object, so the whole interaction is in
// memory before it reaches the writer and the next flush.
QJsonObject JsonExporter::serializeInteraction(const RhapsodyInteraction::Ptr &interaction)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), interaction->name);
    addGuid(object, interaction->guid);
    addDescription(object, interaction->description);
    addStereotypes(object, interaction);
    addNonEmpty(object, QStringLiteral("useCase"), interaction->useCase);

    if (!interaction->lifelines.isEmpty()) {
        QJsonArray array;
        for (const RhapsodyLifeline::Ptr &lifeline : interaction->lifelines)
            array.append(serializeLifeline(lifeline));
        object.insert(QStringLiteral("lifelines"), array);
    }
    if (!interaction->messages.isEmpty()) {
        QJsonArray array;
        for (const RhapsodyMessage::Ptr &message : interaction->messages)
            array.append(serializeMessage(message));
        object.insert(QStringLiteral("messages"), array);
    }
    return object;
}

QJsonObject JsonExporter::serializeLifeline(const RhapsodyLifeline::Ptr &lifeline)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), lifeline->name);
    addGuid(object, lifeline->guid);
    addNonEmpty(object, QStringLiteral("represents"), lifeline->represents);
    addNonEmpty(object, QStringLiteral("instanceName"), lifeline->instanceName);
    return object;
}

// Sender, receiver, text and sequence number are written even when empty or zero, so each message
// has the same basic fields.
QJsonObject JsonExporter::serializeMessage(const RhapsodyMessage::Ptr &message)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), message->name);
    addGuid(object, message->guid);
    object.insert(QStringLiteral("from"), message->from);
    object.insert(QStringLiteral("to"), message->to);
    object.insert(QStringLiteral("message"), message->message);
    object.insert(QStringLiteral("sequenceNumber"), message->sequenceNumber);
    addNonEmpty(object, QStringLiteral("topic"), message->topic);
    // "async" is treated as the default and left out, just like an empty type. A missing "type"
    // therefore stands for both.
    if (!message->type.isEmpty() && message->type != QLatin1String("async"))
        object.insert(QStringLiteral("type"), message->type);
    return object;
}

// Its states and transitions go through the same methods as those kept directly by the package, so
// both places have the same form in the file.
QJsonObject JsonExporter::serializeStatechart(const RhapsodyStatechart::Ptr &statechart)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), statechart->name);
    addGuid(object, statechart->guid);
    // A link to the diagram and not the statechart's own GUID, so it is written even when
    // includeGuids is off.
    addNonEmpty(object, QStringLiteral("diagramGuid"), statechart->diagramGuid);
    if (!statechart->states.isEmpty()) {
        QJsonArray array;
        for (const RhapsodyState::Ptr &state : statechart->states)
            array.append(serializeState(state));
        object.insert(QStringLiteral("states"), array);
    }
    if (!statechart->transitions.isEmpty()) {
        QJsonArray array;
        for (const RhapsodyTransition::Ptr &transition : statechart->transitions)
            array.append(serializeTransition(transition));
        object.insert(QStringLiteral("transitions"), array);
    }
    return object;
}

// The parent and default transition links below do not depend on includeGuids.
QJsonObject JsonExporter::serializeState(const RhapsodyState::Ptr &state)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), state->name);
    addGuid(object, state->guid);
    object.insert(QStringLiteral("stateType"), stateTypeToString(state->stateType));
    addNonEmpty(object, QStringLiteral("entryAction"), state->entryAction);
    addNonEmpty(object, QStringLiteral("exitAction"), state->exitAction);
    addNonEmpty(object, QStringLiteral("doActivity"), state->doActivity);
    // The state diagrams draw a container's default entry, and nest states, from these.
    addNonEmpty(object, QStringLiteral("defaultTransitionId"), state->defaultTransitionId);
    addNonEmpty(object, QStringLiteral("parentId"), state->parentId);
    addNonEmpty(object, QStringLiteral("acceptedEvent"), state->acceptedEvent);
    addNonEmpty(object, QStringLiteral("duration"), state->duration);

    // The same form of key that serializeDiagramPositions collects, so the position of a state
    // listed directly in a package can appear in both places.
    const QString key = QStringLiteral("state:") + state->guid;
    const DiagramPositionCache &cache = DiagramPositionCache::instance();
    // Asked first so that a state without a stored position has no "position" key, instead of
    // seeming to be placed at some default point.
    if (cache.hasPosition(key))
        object.insert(QStringLiteral("position"), pointObject(cache.position(key)));
    return object;
}

// Both ends are written even when empty, while trigger, guard and action appear only when they
// have a text.
QJsonObject JsonExporter::serializeTransition(const RhapsodyTransition::Ptr &transition)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), transition->name);
    addGuid(object, transition->guid);
    object.insert(QStringLiteral("sourceState"), transition->sourceState);
    object.insert(QStringLiteral("targetState"), transition->targetState);
    addNonEmpty(object, QStringLiteral("trigger"), transition->trigger);
    addNonEmpty(object, QStringLiteral("guard"), transition->guard);
    addNonEmpty(object, QStringLiteral("action"), transition->action);
    // Written only when true, so an ordinary transition does not carry the key.
    if (transition->staticReaction)
        object.insert(QStringLiteral("staticReaction"), true);
    return object;
}

} // namespace quillmar
