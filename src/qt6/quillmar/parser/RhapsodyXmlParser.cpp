#include "parser/RhapsodyXmlParser.h"

#include "parser/GuidByteScanner.h"
#include "parser/GuidIndex.h"
#include "parser/PackageReadLog.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

namespace quillmar {

namespace {

const QString GuidPrefix = QStringLiteral("GUID ");

inline bool running(const QXmlStreamReader &xml)
{
    return !xml.atEnd() && !xml.hasError();
}

// A package of the project file that holds elements, not only a reference to its file.
bool holdsContent(const RhapsodySubsystem &package)
{
    return !package.aggregates.isEmpty() || !package.classes.isEmpty() || !package.types.isEmpty()
        || !package.subsystems.isEmpty();
}

ParseResult openFailure(const QFile &file)
{
    ParseResult result;
    result.errorMessage = QStringLiteral("Cannot open file: %1").arg(file.errorString());
    return result;
}

} // namespace

RhapsodyXmlParser::RhapsodyXmlParser() = default;

// ---------------------------------------------------------------------------------------
// Small helpers shared by every reader

QString RhapsodyXmlParser::readText(QXmlStreamReader &xml)
{
    // Real files write some fields (a state's entry action, for one) as a nested element
    // whose `_body` holds the text. Anything else nested is passed over, never fatal.
    const OwnTag ownTag(xml.name());
    QString text;
    QString body;
    bool hasBody = false;
    QString skipped;
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isCharacters()) {
            if (depth == 1)
                text += xml.text();
        } else if (xml.isStartElement()) {
            if (xml.name() == u"_body") {
                body = readText(xml);
                hasBody = true;
                continue;
            }
            if (depth == 1 && skipped.isEmpty()) {
                skipped = location(xml) + QStringLiteral(": Skipped element <%1> inside <%2>")
                                              .arg(xml.name().toString(), ownTag.toString());
            }
            ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    if (hasBody)
        return body;
    if (!skipped.isEmpty()) {
        m_fileWarnings.append(skipped);
        return text.trimmed();
    }
    return text;
}

QString RhapsodyXmlParser::stripGuidPrefix(const QString &id)
{
    return id.startsWith(GuidPrefix) ? id.mid(GuidPrefix.size()) : id;
}

QString RhapsodyXmlParser::readDescription(QXmlStreamReader &xml)
{
    QString text;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"_text")
            text = readText(xml);
        else if (xml.isEndElement() && xml.name() == u"_description")
            break;
    }
    return text;
}

void RhapsodyXmlParser::registerInIndex(const QString &guid, const RhapsodyElement::Ptr &element)
{
    if (readLog)
        readLog->registerElement(guid, element);
    else
        GuidIndex::instance().registerElement(guid, element);
}

QString RhapsodyXmlParser::indexedName(const QString &guid)
{
    return readLog ? readLog->elementName(guid) : GuidIndex::instance().elementName(guid);
}

QDebug RhapsodyXmlParser::debugLine(const char *file, int line, const char *function)
{
    if (readLog)
        return readLog->debug(file, line, function);
    return QMessageLogger(file, line, function).debug();
}

QString RhapsodyXmlParser::location(const QXmlStreamReader &xml) const
{
    return QStringLiteral("%1:%2:%3").arg(m_currentPath).arg(xml.lineNumber()).arg(
        xml.columnNumber());
}

void RhapsodyXmlParser::addFileWarning(const QXmlStreamReader &xml, const QString &message)
{
    m_fileWarnings.append(location(xml) + QStringLiteral(": ") + message);
}

bool RhapsodyXmlParser::openModelFile(QFile &file, const QString &path, ParseResult &failure)
{
    // Opening a named pipe blocks until a writer comes, and a device never ends: only
    // regular files (after following links) are model files.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        failure = ParseResult();
        failure.errorMessage = QStringLiteral("Cannot open file: %1")
                                   .arg(info.isDir() ? QStringLiteral("Is a folder")
                                                     : QStringLiteral("Not a regular file"));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        failure = openFailure(file);
        return false;
    }
    return true;
}

void RhapsodyXmlParser::walkSubtree(QXmlStreamReader &xml,
                                    const std::function<bool(QStringView)> &handler)
{
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (!handler(xml.name()))
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

bool RhapsodyXmlParser::readHandleChild(QXmlStreamReader &xml, HandleTexts &texts)
{
    const OwnTag ownTag(xml.name());
    bool found = false;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"IHandle" || xml.name() == u"INObjectHandle") {
                HandleTexts fresh;
                parseHandle(xml, fresh.metaclass, fresh.name, fresh.id, fresh.packageName,
                            fresh.fileName);
                texts = fresh;
                found = true;
            } else {
                skipElement(xml);
            }
        } else if (xml.isEndElement() && xml.name() == ownTag) {
            break;
        }
    }
    return found;
}

void RhapsodyXmlParser::beginFile(const QString &path)
{
    m_currentPath = path;
    m_fileWarnings.clear();
    m_nestingTooDeep = false;
    m_nestedReferences.clear();
}

ParseResult RhapsodyXmlParser::finishFile(const QXmlStreamReader &xml, const QString &context)
{
    ParseResult result;
    if (xml.hasError())
        result = makeXmlError(xml, context);
    else
        result.success = true;
    result.warnings = m_fileWarnings;
    m_fileWarnings.clear();
    return result;
}

// ---------------------------------------------------------------------------------------
// Shared readers

void RhapsodyXmlParser::skipElement(QXmlStreamReader &xml)
{
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isStartElement())
            ++depth;
        else if (xml.isEndElement())
            --depth;
    }
}

void RhapsodyXmlParser::parseHandle(QXmlStreamReader &xml, QString &metaclass, QString &name,
                                    QString &id, QString &packageName, QString &fileName)
{
    const OwnTag ownTag(xml.name());
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == u"_hm2Class")
                metaclass = readText(xml);
            else if (tag == u"_hname")
                name = readText(xml);
            else if (tag == u"_hid")
                id = readText(xml);
            else if (tag == u"_hsubsystem")
                packageName = readText(xml);
            else if (tag == u"_hfilename")
                fileName = readText(xml);
            else
                skipElement(xml);
        } else if (xml.isEndElement() && xml.name() == ownTag) {
            break;
        }
    }
}

QStringList RhapsodyXmlParser::parseAggregatesList(QXmlStreamReader &xml)
{
    QStringList ids;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"value")
                ids.append(readText(xml));
            else
                skipElement(xml);
        } else if (xml.isEndElement() && xml.name() == u"AggregatesList") {
            break;
        }
    }
    return ids;
}

QStringList RhapsodyXmlParser::parseStereotypeRefs(QXmlStreamReader &xml)
{
    QStringList names;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == u"IRPYRawContainer") {
                continue; // its content is read by this loop
            } else if (tag == u"IHandle") {
                HandleTexts handle;
                parseHandle(xml, handle.metaclass, handle.name, handle.id, handle.packageName,
                            handle.fileName);
                if (!handle.name.isEmpty())
                    names.append(handle.name);
            } else if (tag == u"_hname") {
                names.append(readText(xml));
            } else {
                skipElement(xml);
            }
        } else if (xml.isEndElement() && xml.name() == u"Stereotypes") {
            break;
        }
    }
    return names;
}

ParseResult RhapsodyXmlParser::makeXmlError(const QXmlStreamReader &xml,
                                            const QString &context) const
{
    ParseResult result;
    result.success = false;
    result.errorMessage =
        QStringLiteral("XML error while %1: %2").arg(context, xml.errorString());
    result.errorLine = int(xml.lineNumber());
    result.errorColumn = int(xml.columnNumber());
    return result;
}

// ---------------------------------------------------------------------------------------
// Project file

ParseResult RhapsodyXmlParser::parseProjectFile(const QString &path,
                                                RhapsodyProject::Ptr &project)
{
    QFile file(path);
    ParseResult failure;
    if (!openModelFile(file, path, failure))
        return failure;

    beginFile(path);
    m_projectReferences.clear();
    m_projectPackages.clear();
    QXmlStreamReader xml(&file);
    project = std::make_shared<RhapsodyProject>();
    project->sourceFile = path;
    project->filePath = path;
    project->projectDir = QFileInfo(path).absolutePath();

    parseRhapsodyArchive(xml, project);
    ParseResult result = finishFile(xml, QStringLiteral("parsing project file"));
    result.references = m_projectReferences;
    m_projectReferences.clear();
    return result;
}

void RhapsodyXmlParser::parseRhapsodyArchive(QXmlStreamReader &xml,
                                             const RhapsodyProject::Ptr &project)
{
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"RhapsodyArchive")
            break;
    }
    if (!running(xml))
        return;

    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == u"version")
                project->rhapsodyVersion = readText(xml);
            else if (tag == u"lang")
                project->language = readText(xml);
            else if (tag == u"BuildNo")
                project->buildNumber = readText(xml);
            else if (tag == u"RHAPSODY-MODEL")
                parseProjectModel(xml, project);
            else
                skipElement(xml);
        } else if (xml.isEndElement() && xml.name() == u"RhapsodyArchive") {
            break;
        }
    }
}

void RhapsodyXmlParser::parseProjectModel(QXmlStreamReader &xml,
                                          const RhapsodyProject::Ptr &project)
{
    // The project file holds the project's package list (stubs), and may hold packages
    // with their content, written like a package file's.
    PackageFileContent content;
    content.path = m_currentPath;
    content.onePackage = false;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == u"IProject") {
                while (running(xml)) {
                    xml.readNext();
                    if (xml.isStartElement()) {
                        const QStringView child = xml.name();
                        if (child == u"_id") {
                            project->guid = readText(xml);
                        } else if (child == u"_name") {
                            project->name = readText(xml);
                        } else if (child == u"_modifiedTime") {
                            project->modifiedTime = readText(xml);
                        } else if (child == u"AggregatesList") {
                            project->aggregates = parseAggregatesList(xml);
                        } else {
                            // The package list may stand in a container of the project.
                            walkSubtree(xml, [&](QStringView name) {
                                if (name != u"ISubsystem")
                                    return false;
                                readProjectSubsystem(xml, content);
                                return true;
                            });
                        }
                    } else if (xml.isEndElement() && xml.name() == u"IProject") {
                        break;
                    }
                }
            } else if (tag == u"ISubsystem") {
                readProjectSubsystem(xml, content);
            } else if (tag == u"IStereotype") {
                if (auto stereotype = parseStereotype(xml)) {
                    project->addStereotype(stereotype);
                    ++elementCount;
                }
            } else {
                readModelElement(xml, content);
            }
        } else if (xml.isEndElement() && xml.name() == u"RHAPSODY-MODEL") {
            break;
        }
    }
    content.references += m_nestedReferences;
    m_nestedReferences.clear();

    QStringList warnings;
    placePackageFileElements(content, warnings);
    m_fileWarnings += warnings;
    runPackagePasses(content);
    // A class that no package holds belongs to the project.
    for (const auto &element : std::as_const(content.unplaced)) {
        if (std::dynamic_pointer_cast<RhapsodyClass>(element)) {
            project->addChild(element);
            ++elementCount;
        }
    }

    // The package list in file order; packages that another one aggregates are nested.
    QList<PackageReference> list;
    for (qsizetype i = 0; i < m_projectReferences.size(); ++i) {
        const PackageReference &entry = m_projectReferences.at(i);
        const RhapsodySubsystem::Ptr &package = m_projectPackages.at(i);
        if (entry.package && !entry.package->parent.expired())
            continue;
        if (package) {
            // The project refuses a second package of a name or GUID; each still counts.
            project->addSubsystem(package);
            ++elementCount;
        }
        list.append(entry);
    }
    // The project's AggregatesList gives the order of its packages, wherever each stands.
    QHash<QString, qsizetype> position;
    for (qsizetype i = 0; i < project->aggregates.size(); ++i)
        position.insert(stripGuidPrefix(project->aggregates.at(i)), i);
    std::stable_sort(list.begin(), list.end(),
                     [&](const PackageReference &a, const PackageReference &b) {
                         return position.value(stripGuidPrefix(a.id), position.size())
                             < position.value(stripGuidPrefix(b.id), position.size());
                     });
    m_projectReferences = list;
    m_projectPackages.clear();
    // Stubs inside packages of the project file name packages stored in their own files.
    for (const PackageReference &stub : std::as_const(content.references)) {
        if (stub.parent)
            m_projectReferences.append(stub);
    }
}

void RhapsodyXmlParser::readProjectSubsystem(QXmlStreamReader &xml, PackageFileContent &content)
{
    PackageReference entry;
    entry.location = location(xml);
    QString stubFile;
    auto package = parseSubsystemAt(xml, 1, &stubFile);
    entry.id = package->guid;
    if (!stubFile.isEmpty()) {
        entry.fileName = stubFile;
    } else if (!package->persistAs.isEmpty() || !holdsContent(*package)) {
        entry.persistAs = package->persistAs;
        entry.name = package->name;
    } else {
        package->filePath = content.path;
        content.packages.append(package);
        entry.package = package;
        entry.name = package->name;
    }
    m_projectReferences.append(entry);
    m_projectPackages.append(stubFile.isEmpty() ? package : RhapsodySubsystem::Ptr());
}

// ---------------------------------------------------------------------------------------
// GUID pre-scan

bool sameGuidScan(const GuidScan &a, const GuidScan &b)
{
    if (a.result.success != b.result.success || !(a.entries == b.entries)
        || a.result.references.size() != b.result.references.size())
        return false;
    for (qsizetype i = 0; i < a.result.references.size(); ++i) {
        const PackageReference &x = a.result.references.at(i);
        const PackageReference &y = b.result.references.at(i);
        if (x.fileName != y.fileName || x.id != y.id || x.location != y.location)
            return false;
    }
    return true;
}

ParseResult RhapsodyXmlParser::scanForGuids(const QString &path)
{
    const GuidScan scan = collectGuids(path);
    GuidIndex &index = GuidIndex::instance();
    for (const GuidScanEntry &entry : scan.entries)
        index.addEntry(entry.id, entry.elementType, entry.name, path);
    if (scan.result.success)
        qDebug() << "Scanned" << scan.entries.size() << "GUIDs from" << path;
    return scan.result;
}

GuidScan RhapsodyXmlParser::collectGuids(const QString &path)
{
    if (byteScan) {
        QFile file(path);
        ParseResult failure;
        if (!openModelFile(file, path, failure)) {
            GuidScan failed;
            failed.result = failure;
            return failed;
        }
        // Read raw: the token reader sees the file through text mode, which drops CRs; the
        // byte scan drops them too, so both see the same text.
        file.close();
        if (file.open(QIODevice::ReadOnly)) {
            GuidScan scan;
            if (GuidByteScanner::scan(file.readAll(), path, scan)) {
                scan.byBytes = true;
                scan.result.success = true;
                return scan;
            }
            const QString reason = scan.byteScanFallback;
            scan = collectGuidsByTokens(path);
            scan.byteScanFallback = reason;
            return scan;
        }
    }
    return collectGuidsByTokens(path);
}

GuidScan RhapsodyXmlParser::collectGuidsByTokens(const QString &path)
{
    GuidScan scan;
    QFile file(path);
    if (!openModelFile(file, path, scan.result))
        return scan;

    beginFile(path);
    QList<PackageReference> references;
    QXmlStreamReader xml(&file);
    while (running(xml)) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag.size() < 2 || tag.front() != u'I')
            continue; // containers are entered, not consumed

        const QString ownTag = tag.toString();
        const QString where = location(xml);
        const bool package = ownTag == u"ISubsystem";
        QString id;
        QString name;
        QString fileName;
        while (running(xml)) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"_id")
                    id = readText(xml);
                else if (xml.name() == u"_name")
                    name = readText(xml);
                else if (package && xml.name() == u"fileName")
                    fileName = readText(xml);
                else if (package && xml.name() == u"ISubsystem")
                    scanSubsystemStubs(xml, references, 1);
                else
                    skipElement(xml);
            } else if (xml.isEndElement() && xml.name() == ownTag) {
                break;
            }
        }
        if (package && name.isEmpty() && !fileName.isEmpty()) {
            PackageReference stub;
            stub.fileName = fileName;
            stub.id = id;
            stub.location = where;
            references.append(stub);
        }
        if (!id.isEmpty())
            scan.entries.append({id, ownTag, name});
    }
    m_fileWarnings.clear();

    if (xml.hasError()) {
        // The stubs read before the error still name files of the project.
        scan.result = makeXmlError(xml, QStringLiteral("scanning for GUIDs"));
        scan.result.references = references;
        return scan;
    }
    scan.result = ParseResult();
    scan.result.success = true;
    scan.result.references = references;
    return scan;
}

void RhapsodyXmlParser::scanSubsystemStubs(QXmlStreamReader &xml,
                                           QList<PackageReference> &references, int level)
{
    // Only the stubs of packages stored in their own files are of interest here; nested
    // packages themselves are indexed when their file is read.
    const QString where = location(xml);
    QString id;
    QString name;
    QString fileName;
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"_id")
                id = readText(xml);
            else if (xml.name() == u"_name")
                name = readText(xml);
            else if (xml.name() == u"fileName")
                fileName = readText(xml);
            else if (xml.name() == u"ISubsystem" && level < MaxPackageDepth)
                scanSubsystemStubs(xml, references, level + 1);
            else
                skipElement(xml);
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
    if (name.isEmpty() && !fileName.isEmpty()) {
        PackageReference stub;
        stub.fileName = fileName;
        stub.id = id;
        stub.location = where;
        references.append(stub);
    }
}

} // namespace quillmar
