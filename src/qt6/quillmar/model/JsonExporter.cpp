#include "model/JsonExporter.h"

#include "model/DiagramPositionCache.h"
#include "model/FileReplacer.h"
#include "model/JsonDiagrams.h"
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

const QString kManifestName = QStringLiteral("project.json");
const QString kJsonSuffix = QStringLiteral(".json");

// Stand-ins for the arrays a domain file writes element by element; no model text holds them.
const QString kStreamedTypes = QStringLiteral("\x01quillmar:types\x01");
const QString kStreamedClasses = QStringLiteral("\x01quillmar:classes\x01");

// The text a string value is written as, to find a stand-in in the written text.
QByteArray jsonText(const QString &value)
{
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// The elements written as QJsonDocument writes an array that is the value of a key of the
// top-level object: one element's text at a time.
template <typename List, typename Write>
bool writeArray(QIODevice &out, const List &list, Write write, bool indented)
{
    if (out.write(indented ? "[\n" : "[") <= 0)
        return false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        QByteArray text;
        if (indented) {
            text = QJsonDocument(write(list.at(i))).toJson(QJsonDocument::Indented);
            text.chop(1);  // its final line end
            text.replace("\n", "\n        ");
            text.prepend("        ");
            text.append(i + 1 < list.size() ? ",\n" : "\n");
        } else {
            text = QJsonDocument(write(list.at(i))).toJson(QJsonDocument::Compact);
            if (i + 1 < list.size())
                text.append(',');
        }
        if (out.write(text) != text.size())
            return false;
    }
    return out.write(indented ? "    ]" : "]") > 0;
}

QString currentTimestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

QJsonArray toJsonArray(const QStringList &list)
{
    QJsonArray array;
    for (const QString &entry : list)
        array.append(entry);
    return array;
}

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

void addTrue(QJsonObject &object, const QString &key, bool value)
{
    if (value)
        object.insert(key, true);
}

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

QJsonObject pointObject(const QPointF &point)
{
    QJsonObject object;
    object.insert(QStringLiteral("x"), point.x());
    object.insert(QStringLiteral("y"), point.y());
    return object;
}

// Each element of the list written into an array under `key`; an empty list leaves the key out.
template <typename List, typename Write>
void insertArray(QJsonObject &object, const QString &key, const List &list, Write write)
{
    if (list.isEmpty())
        return;
    QJsonArray array;
    for (const auto &element : list)
        array.append(write(element));
    object.insert(key, array);
}

} // namespace

JsonExporter::JsonExporter() = default;

void JsonExporter::setOptions(const Options &options)
{
    m_options = options;
}

JsonExporter::Options JsonExporter::options() const
{
    return m_options;
}

QString JsonExporter::lastError() const
{
    return m_lastError;
}

QStringList JsonExporter::failedFiles() const
{
    return m_failedFiles;
}

QList<JsonExporter::FileFailure> JsonExporter::fileFailures() const
{
    return m_fileFailures;
}

int JsonExporter::exportedFileCount() const { return m_fileCount; }
int JsonExporter::exportedDomainCount() const { return m_domainCount; }
int JsonExporter::exportedClassCount() const { return m_classCount; }
int JsonExporter::exportedTypeCount() const { return m_typeCount; }
int JsonExporter::exportedUseCaseCount() const { return m_useCaseCount; }
int JsonExporter::exportedActorCount() const { return m_actorCount; }
int JsonExporter::exportedInteractionCount() const { return m_interactionCount; }
int JsonExporter::exportedDiagramCount() const { return m_diagramCount; }

void JsonExporter::resetCounters()
{
    m_fileCount = 0;
    m_domainCount = 0;
    m_classCount = 0;
    m_typeCount = 0;
    m_useCaseCount = 0;
    m_actorCount = 0;
    m_interactionCount = 0;
    m_diagramCount = 0;
}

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
    m_collected.clear();
    for (const RhapsodySubsystem::Ptr &subsystem : project->subsystems)
        collectSubsystems(subsystem, subsystems);
    m_collected.clear();
    assignFileNames(subsystems);

    QList<QString> written;
    QStringList failures;
    m_failedFiles.clear();
    m_fileFailures.clear();
    const long longestName = FileReplacer::longestFileName(dir.absolutePath());
    for (const RhapsodySubsystem::Ptr &subsystem : subsystems) {
        const QString fileName = fileNameFor(subsystem);
        const QString path = dir.absoluteFilePath(fileName);
        // Refused before the text is made: a name of megabytes would be serialised for nothing.
        if (FileReplacer::nameTooLong(fileName, longestName)) {
            m_lastError = QStringLiteral("Failed to open file for writing: %1").arg(logName(path));
            m_lastReason = QString::fromLocal8Bit(std::strerror(ENAMETOOLONG));
        } else if (writeDomainFile(subsystem, path)) {
            written.append(fileName);
            ++m_fileCount;
            ++m_domainCount;
            continue;
        }
        m_failedFiles.append(fileName);
        m_fileFailures.append(FileFailure{fileName, subsystem->name, m_lastReason});
        failures.append(m_lastError);
    }
    m_fileNames.clear();

    // A manifest without some of its packages would replace a good project with a partial
    // one: the previous manifest stays until every domain file is written.
    if (!failures.isEmpty() && !m_options.manifestAfterFailures) {
        m_lastError = failures.join(QStringLiteral("; "));
        return false;
    }

    const QJsonObject manifest = serializeProject(project, written);
    if (!writeJsonFile(manifest, dir.absoluteFilePath(kManifestName))) {
        m_failedFiles.append(kManifestName);
        m_fileFailures.append(FileFailure{kManifestName, QString(), m_lastReason});
        return false;
    }
    if (!failures.isEmpty())
        m_lastError = failures.join(QStringLiteral("; "));
    ++m_fileCount;

    qDebug() << "JsonExporter: Exported" << m_domainCount << "domains," << m_classCount
             << "classes," << m_typeCount << "types," << m_useCaseCount << "use cases,"
             << m_actorCount << "actors," << m_interactionCount << "interactions to"
             << dir.absolutePath();
    return true;
}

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
    assignFileNames(subtree);

    const QString fileName = fileNameFor(subsystem);
    m_failedFiles.clear();
    m_fileFailures.clear();
    const bool written = writeDomainFile(subsystem, dir.absoluteFilePath(fileName));
    m_fileNames.clear();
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
    m_collected.insert(subsystem.get());
    list.append(subsystem);
    for (const RhapsodySubsystem::Ptr &nested : subsystem->subsystems)
        collectSubsystems(nested, list);
}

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
    m_fileNames.clear();

    // Each plain file name is made once, in a string of its size, and shared by the sets
    // below: a package name of megabytes is not copied once per look-up.
    QList<QString> bases;
    bases.reserve(subsystems.size());
    QList<QString> plains;
    plains.reserve(subsystems.size());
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

    const auto isManifest = [](const QString &fileName) {
        return fileName.compare(kManifestName, Qt::CaseInsensitive) == 0;
    };

    QSet<QString> used;
    // The number each base went on from last time: every name below it is still taken, so
    // thousands of packages of one name cost no more than thousands of names.
    QHash<QString, int> nextNumber;
    for (int i = 0; i < subsystems.size(); ++i) {
        QString fileName = plains.at(i);
        if (used.contains(fileName) || isManifest(fileName)) {
            for (int n = nextNumber.value(bases.at(i), 2);; ++n) {
                fileName = bases.at(i) + QLatin1Char('_') + QString::number(n) + kJsonSuffix;
                if (!used.contains(fileName) && !plainNames.contains(fileName) && !isManifest(fileName)) {
                    nextNumber.insert(bases.at(i), n + 1);
                    break;
                }
            }
        }
        used.insert(fileName);
        m_fileNames.insert(subsystems.at(i).get(), fileName);
    }
}

QString JsonExporter::fileNameFor(const RhapsodySubsystem::Ptr &subsystem) const
{
    const auto it = m_fileNames.constFind(subsystem.get());
    if (it != m_fileNames.constEnd())
        return it.value();
    return safeFilename(subsystem->name) + kJsonSuffix;
}

bool JsonExporter::writeDomainFile(const RhapsodySubsystem::Ptr &subsystem, const QString &filePath)
{
    const bool indented = m_options.indented;
    const QByteArray skeleton = QJsonDocument(serializeSubsystem(subsystem, true))
                                    .toJson(indented ? QJsonDocument::Indented : QJsonDocument::Compact);
    const auto produce = [&](QIODevice &out) {
        qsizetype at = 0;
        // "classes" sorts before "types", as the writer orders keys.
        const qsizetype classes = skeleton.indexOf(jsonText(kStreamedClasses));
        if (classes >= 0) {
            if (out.write(skeleton.mid(at, classes - at)) != classes - at)
                return false;
            if (!writeArray(out, subsystem->classes,
                            [this](const RhapsodyClass::Ptr &cls) { return serializeClass(cls); }, indented))
                return false;
            at = classes + jsonText(kStreamedClasses).size();
        }
        const qsizetype types = skeleton.indexOf(jsonText(kStreamedTypes), at);
        if (types >= 0) {
            if (out.write(skeleton.mid(at, types - at)) != types - at)
                return false;
            if (!writeArray(out, subsystem->types,
                            [this](const RhapsodyType::Ptr &type) { return serializeType(type); }, indented))
                return false;
            at = types + jsonText(kStreamedTypes).size();
        }
        return out.write(skeleton.mid(at)) == skeleton.size() - at;
    };
    return writeSucceeded(FileReplacer::write(filePath, produce, &m_lastReason), filePath, m_lastError);
}

bool JsonExporter::writeJsonFile(const QJsonObject &object, const QString &filePath)
{
    const QByteArray data = QJsonDocument(object).toJson(
        m_options.indented ? QJsonDocument::Indented : QJsonDocument::Compact);
    return writeSucceeded(FileReplacer::write(filePath, data, &m_lastReason), filePath, m_lastError);
}

void JsonExporter::addGuid(QJsonObject &object, const QString &guid) const
{
    if (m_options.includeGuids)
        object.insert(QStringLiteral("guid"), guid);
}

void JsonExporter::addGuidIfNotEmpty(QJsonObject &object, const QString &guid) const
{
    if (m_options.includeGuids && !guid.isEmpty())
        object.insert(QStringLiteral("guid"), guid);
}

void JsonExporter::addDescription(QJsonObject &object, const QString &description) const
{
    if (m_options.includeDescriptions && !description.isEmpty())
        object.insert(QStringLiteral("description"), description);
}

void JsonExporter::addStereotypes(QJsonObject &object, const RhapsodyElement::Ptr &element)
{
    if (!m_options.includeStereotypes)
        return;
    const QJsonArray stereotypes = serializeStereotypes(element);
    if (!stereotypes.isEmpty())
        object.insert(QStringLiteral("stereotypes"), stereotypes);
}

QJsonArray JsonExporter::serializeStereotypes(const RhapsodyElement::Ptr &element)
{
    return toJsonArray(element->stereotypes);
}

QJsonObject JsonExporter::serializeProject(const RhapsodyProject::Ptr &project,
                                           const QList<QString> &domainFiles)
{
    QJsonObject object;
    object.insert(QStringLiteral("$schema"), QStringLiteral("quillmar-project-v1"));
    addDescription(object, project->description);
    object.insert(QStringLiteral("domains"), toJsonArray(domainFiles));
    object.insert(QStringLiteral("exportedAt"), currentTimestamp());
    addGuid(object, project->guid);
    object.insert(QStringLiteral("name"), project->name);
    object.insert(QStringLiteral("sourceFile"), project->sourceFile);
    // Diagrams the project keeps beside its packages, written as a package's are.
    if (!project->diagrams.isEmpty()) {
        QJsonArray diagrams;
        for (const RhapsodyDiagram::Ptr &diagram : project->diagrams) {
            if (diagram)
                diagrams.append(serializeDiagram(diagram));
        }
        object.insert(QStringLiteral("diagrams"), diagrams);
    }

    if (m_options.includeStatistics) {
        QJsonObject statistics;
        statistics.insert(QStringLiteral("totalClasses"), project->totalClassCount());
        statistics.insert(QStringLiteral("totalSubsystems"), project->totalSubsystemCount());
        statistics.insert(QStringLiteral("totalTypes"), project->totalTypeCount());
        object.insert(QStringLiteral("statistics"), statistics);
    }

    QJsonObject version;
    version.insert(QStringLiteral("buildNumber"), project->buildNumber);
    version.insert(QStringLiteral("language"), project->language);
    version.insert(QStringLiteral("rhapsodyVersion"), project->rhapsodyVersion);
    object.insert(QStringLiteral("version"), version);
    return object;
}

QJsonObject JsonExporter::serializeSubsystem(const RhapsodySubsystem::Ptr &subsystem, bool streamed)
{
    QJsonObject object;
    object.insert(QStringLiteral("$schema"), QStringLiteral("quillmar-domain-v1"));
    object.insert(QStringLiteral("exportedAt"), currentTimestamp());
    object.insert(QStringLiteral("name"), subsystem->name);
    addGuid(object, subsystem->guid);
    addDescription(object, subsystem->description);
    addStereotypes(object, subsystem);

    object.insert(QStringLiteral("isCommon"), subsystem->hasStereotype(QStringLiteral("common")));
    object.insert(QStringLiteral("isDomain"), subsystem->hasStereotype(QStringLiteral("domain")));
    object.insert(QStringLiteral("isPim"), subsystem->hasStereotype(QStringLiteral("pim")));
    object.insert(QStringLiteral("isPrimitive"), subsystem->hasStereotype(QStringLiteral("primitive")));
    object.insert(QStringLiteral("isPsm"), subsystem->hasStereotype(QStringLiteral("psm")));

    // The package's own elements, one array per kind.
    if (streamed) {
        if (!subsystem->types.isEmpty())
            object.insert(QStringLiteral("types"), kStreamedTypes);
        if (!subsystem->classes.isEmpty())
            object.insert(QStringLiteral("classes"), kStreamedClasses);
    } else {
        insertArray(object, QStringLiteral("types"), subsystem->types,
                    [this](const RhapsodyType::Ptr &type) { return serializeType(type); });
        insertArray(object, QStringLiteral("classes"), subsystem->classes,
                    [this](const RhapsodyClass::Ptr &cls) { return serializeClass(cls); });
    }
    insertArray(object, QStringLiteral("useCases"), subsystem->useCases,
                [this](const RhapsodyUseCase::Ptr &useCase) { return serializeUseCase(useCase); });
    insertArray(object, QStringLiteral("actors"), subsystem->actors,
                [this](const RhapsodyActor::Ptr &actor) { return serializeActor(actor); });
    insertArray(object, QStringLiteral("interactions"), subsystem->interactions,
                [this](const RhapsodyInteraction::Ptr &interaction) { return serializeInteraction(interaction); });
    insertArray(object, QStringLiteral("dependencies"), subsystem->dependencies,
                [this](const RhapsodySubsystem::DependencyInfo &dependency) { return serializeDependency(dependency); });
    insertArray(object, QStringLiteral("statecharts"), subsystem->statecharts,
                [this](const RhapsodyStatechart::Ptr &statechart) { return serializeStatechart(statechart); });
    insertArray(object, QStringLiteral("states"), subsystem->states,
                [this](const RhapsodyState::Ptr &state) { return serializeState(state); });
    insertArray(object, QStringLiteral("transitions"), subsystem->transitions,
                [this](const RhapsodyTransition::Ptr &transition) { return serializeTransition(transition); });
    m_typeCount += int(subsystem->types.size());
    m_classCount += int(subsystem->classes.size());
    m_useCaseCount += int(subsystem->useCases.size());
    m_actorCount += int(subsystem->actors.size());
    m_interactionCount += int(subsystem->interactions.size());

    const QJsonArray positions = serializeDiagramPositions(subsystem);
    if (!positions.isEmpty())
        object.insert(QStringLiteral("diagramPositions"), positions);

    if (!subsystem->subsystems.isEmpty()) {
        QJsonArray array;
        for (const RhapsodySubsystem::Ptr &nested : subsystem->subsystems) {
            QJsonObject reference;
            reference.insert(QStringLiteral("file"), fileNameFor(nested));
            addGuid(reference, nested->guid);
            reference.insert(QStringLiteral("name"), nested->name);
            array.append(reference);
        }
        object.insert(QStringLiteral("nestedSubsystems"), array);
    }

    // The pictures as the import drew them, and the comment texts their notes show.
    if (!subsystem->diagrams.isEmpty()) {
        QJsonArray array;
        for (const RhapsodyDiagram::Ptr &diagram : subsystem->diagrams) {
            if (diagram)
                array.append(serializeDiagram(diagram));
        }
        object.insert(QStringLiteral("diagrams"), array);
    }
    if (!subsystem->comments.isEmpty()) {
        QJsonObject comments;  // keys come out sorted, whatever the hash's order
        for (auto it = subsystem->comments.constBegin(); it != subsystem->comments.constEnd(); ++it)
            comments.insert(it.key(), it.value());
        object.insert(QStringLiteral("comments"), comments);
    }

    if (m_options.includeStatistics) {
        QJsonObject statistics;
        statistics.insert(QStringLiteral("actorCount"), int(subsystem->actors.size()));
        statistics.insert(QStringLiteral("classCount"), int(subsystem->classes.size()));
        statistics.insert(QStringLiteral("typeCount"), int(subsystem->types.size()));
        statistics.insert(QStringLiteral("useCaseCount"), int(subsystem->useCases.size()));
        object.insert(QStringLiteral("statistics"), statistics);
    }
    return object;
}

// The stored diagram positions that belong with the package's file, sorted by key.
QJsonArray JsonExporter::serializeDiagramPositions(const RhapsodySubsystem::Ptr &subsystem) const
{
    // The cache is a hash; sort by key so the same positions always give the same file.
    const QHash<QString, QPointF> positions = DiagramPositionCache::instance().positions();
    QJsonArray array;
    if (positions.isEmpty())
        return array;
    // The cache holds every project the user has worked on: a file takes only the positions
    // of the packages, diagrams and states being exported with it.
    QSet<QString> ownerPrefixes;
    QSet<QString> stateKeys;
    auto noteOwner = [&](const RhapsodySubsystem *package) {
        ownerPrefixes.insert(package->guid + QLatin1Char(':'));
        for (const RhapsodyDiagram::Ptr &diagram : package->diagrams) {
            if (diagram && !diagram->guid.isEmpty())
                ownerPrefixes.insert(diagram->guid + QLatin1Char(':'));
        }
        for (const RhapsodyState::Ptr &state : package->states) {
            if (state)
                stateKeys.insert(QStringLiteral("state:") + state->guid);
        }
    };
    noteOwner(subsystem.get());
    for (auto it = m_fileNames.cbegin(); it != m_fileNames.cend(); ++it)
        noteOwner(it.key());
    auto ownKey = [&](const QString &key) {
        if (stateKeys.contains(key))
            return true;
        const qsizetype colon = key.indexOf(QLatin1Char(':'));
        return colon > 0 && ownerPrefixes.contains(key.left(colon + 1));
    };
    QStringList keys;
    for (auto it = positions.cbegin(); it != positions.cend(); ++it) {
        if (ownKey(it.key()))
            keys.append(it.key());
    }
    std::sort(keys.begin(), keys.end());
    for (const QString &key : keys) {
        QJsonObject entry = pointObject(positions.value(key));
        entry.insert(QStringLiteral("key"), key);
        array.append(entry);
    }
    return array;
}

QJsonObject JsonExporter::serializeDiagram(const RhapsodyDiagram::Ptr &diagram)
{
    ++m_diagramCount;
    return JsonDiagrams::toJson(*diagram, m_options.includeGuids, m_options.includeDescriptions);
}

QJsonObject JsonExporter::serializeClass(const RhapsodyClass::Ptr &cls)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), cls->name);
    addGuid(object, cls->guid);
    addDescription(object, cls->description);
    addStereotypes(object, cls);
    object.insert(QStringLiteral("isAbstract"), cls->modifier == ClassModifier::Abstract);
    addNonEmpty(object, QStringLiteral("baseClasses"), cls->baseClassGuids);
    addNonEmpty(object, QStringLiteral("interfaces"), cls->interfaceGuids);

    if (!cls->attributes.isEmpty()) {
        QJsonArray array;
        for (const RhapsodyAttribute::Ptr &attribute : cls->attributes)
            array.append(serializeAttribute(attribute));
        object.insert(QStringLiteral("attributes"), array);
    }
    if (!cls->operations.isEmpty()) {
        QJsonArray array;
        for (const RhapsodyClass::OperationInfo &operation : cls->operations)
            array.append(serializeOperation(operation));
        object.insert(QStringLiteral("operations"), array);
    }
    if (!cls->associations.isEmpty()) {
        QJsonArray array;
        for (const RhapsodyClass::AssociationInfo &association : cls->associations)
            array.append(serializeAssociation(association));
        object.insert(QStringLiteral("associations"), array);
    }
    return object;
}

QJsonObject JsonExporter::serializeAttribute(const RhapsodyAttribute::Ptr &attribute)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), attribute->name);
    addGuid(object, attribute->guid);
    addDescription(object, attribute->description);
    addStereotypes(object, attribute);

    QJsonObject type;
    type.insert(QStringLiteral("name"), attribute->type.name);
    addGuidIfNotEmpty(type, attribute->type.guid);
    addNonEmpty(type, QStringLiteral("subsystem"), attribute->type.subsystem);
    // Tells a class from a data type where the type is not in the model (IDL "C_" names).
    addNonEmpty(type, QStringLiteral("metaclass"), attribute->type.metaclass);
    object.insert(QStringLiteral("type"), type);

    object.insert(QStringLiteral("visibility"), visibilityToString(attribute->visibility));
    addNonEmpty(object, QStringLiteral("multiplicity"), attribute->multiplicity);
    addNonEmpty(object, QStringLiteral("defaultValue"), attribute->defaultValue);
    addTrue(object, QStringLiteral("isKey"), attribute->hasStereotype(QStringLiteral("key")));
    addTrue(object, QStringLiteral("isStatic"), attribute->isStatic);
    addTrue(object, QStringLiteral("isReadOnly"), attribute->isReadOnly);
    addTrue(object, QStringLiteral("isDerived"), attribute->isDerived);
    return object;
}

QJsonObject JsonExporter::serializeOperation(const RhapsodyClass::OperationInfo &operation)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), operation.name);
    addGuidIfNotEmpty(object, operation.guid);
    addNonEmpty(object, QStringLiteral("returnType"), operation.returnType);
    addDescription(object, operation.description);
    if (m_options.includeStereotypes)
        addNonEmpty(object, QStringLiteral("stereotypes"), operation.stereotypes);

    if (!operation.arguments.isEmpty()) {
        QJsonArray array;
        for (const RhapsodyClass::OperationInfo::Argument &argument : operation.arguments) {
            QJsonObject entry;
            entry.insert(QStringLiteral("direction"), argument.direction);
            entry.insert(QStringLiteral("name"), argument.name);
            entry.insert(QStringLiteral("type"), argument.type);
            array.append(entry);
        }
        object.insert(QStringLiteral("arguments"), array);
    }
    return object;
}

QJsonObject JsonExporter::serializeAssociation(const RhapsodyClass::AssociationInfo &association)
{
    QJsonObject object;
    addGuidIfNotEmpty(object, association.guid);
    object.insert(QStringLiteral("role"), association.role);
    object.insert(QStringLiteral("targetGuid"), association.targetGuid);
    object.insert(QStringLiteral("multiplicity"), association.multiplicity);
    addNonEmpty(object, QStringLiteral("sourceRole"), association.sourceRole);
    addNonEmpty(object, QStringLiteral("sourceMultiplicity"), association.sourceMultiplicity);
    addTrue(object, QStringLiteral("isComposition"), association.isComposition);
    addTrue(object, QStringLiteral("isAggregation"), association.isAggregation);
    addTrue(object, QStringLiteral("isNavigable"), association.isNavigable);
    return object;
}

QJsonObject JsonExporter::serializeDependency(const RhapsodySubsystem::DependencyInfo &dependency)
{
    QJsonObject object;
    addGuidIfNotEmpty(object, dependency.guid);
    object.insert(QStringLiteral("targetGuid"), dependency.targetGuid);
    object.insert(QStringLiteral("targetName"), dependency.targetName);
    addNonEmpty(object, QStringLiteral("stereotype"), dependency.stereotype);
    return object;
}

QJsonObject JsonExporter::serializeType(const RhapsodyType::Ptr &type)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), type->name);
    addGuid(object, type->guid);
    addDescription(object, type->description);
    addStereotypes(object, type);
    object.insert(QStringLiteral("kind"), typeKindToString(type->kind));
    addNonEmpty(object, QStringLiteral("baseType"), type->baseType);
    addNonEmpty(object, QStringLiteral("declaration"), type->declaration);
    addNonEmpty(object, QStringLiteral("multiplicity"), type->multiplicity);
    if (!type->literals.isEmpty())
        object.insert(QStringLiteral("literals"), serializeLiterals(type));

    // A union's cases are attributes that the type owns, listed in its aggregates; the IDL
    // export needs both to write the cases in order.
    if (type->kind == TypeKind::Union) {
        addNonEmpty(object, QStringLiteral("aggregates"), type->aggregates);
        QJsonArray cases;
        for (const RhapsodyElement::Ptr &child : type->children) {
            if (auto attribute = std::dynamic_pointer_cast<RhapsodyAttribute>(child))
                cases.append(serializeAttribute(attribute));
        }
        if (!cases.isEmpty())
            object.insert(QStringLiteral("cases"), cases);
    }
    return object;
}

// A literal is its name, or an object when its element carries more than the name (a GUID,
// a description, a value), so that the IDL comments and values survive a save.
QJsonArray JsonExporter::serializeLiterals(const RhapsodyType::Ptr &type)
{
    QJsonArray array;
    for (const QString &name : type->literals) {
        RhapsodyEnumLiteral::Ptr element;
        for (const RhapsodyElement::Ptr &child : type->children) {
            auto literal = std::dynamic_pointer_cast<RhapsodyEnumLiteral>(child);
            if (literal && literal->name == name) {
                element = literal;
                break;
            }
        }
        QJsonObject object;
        if (element) {
            addGuidIfNotEmpty(object, element->guid);
            addDescription(object, element->description);
            if (element->hasValue)
                object.insert(QStringLiteral("value"), element->value);
        }
        if (object.isEmpty()) {
            array.append(name);
        } else {
            object.insert(QStringLiteral("name"), name);
            array.append(object);
        }
    }
    return array;
}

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
    if (!message->type.isEmpty() && message->type != QLatin1String("async"))
        object.insert(QStringLiteral("type"), message->type);
    return object;
}

QJsonObject JsonExporter::serializeStatechart(const RhapsodyStatechart::Ptr &statechart)
{
    QJsonObject object;
    object.insert(QStringLiteral("name"), statechart->name);
    addGuid(object, statechart->guid);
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

    const QString key = QStringLiteral("state:") + state->guid;
    const DiagramPositionCache &cache = DiagramPositionCache::instance();
    if (cache.hasPosition(key))
        object.insert(QStringLiteral("position"), pointObject(cache.position(key)));
    return object;
}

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
    if (transition->staticReaction)
        object.insert(QStringLiteral("staticReaction"), true);
    return object;
}

} // namespace quillmar
