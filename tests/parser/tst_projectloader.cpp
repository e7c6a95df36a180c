/*
 * Runs ProjectLoader against the VehicleLDM example, small projects written into temporary folders
 * and damaged fixture files, and compares the model, status, log lines and progress reports with
 * known values. The helpers build XML, record messages and turn a model into text; the test class
 * below uses them. A warning or error line is declared before the load that logs it, because Qt
 * Test matches messages as they arrive. Captured lines, the GUID index and the working directory
 * are shared by the whole process, so init() resets state before each test row. The same program,
 * started with --dump-example, loads the example as a child process and writes its model as text.
 */
#include "parser/ProjectLoader.h"

#include "TestSupport.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "model/RhapsodyUseCase.h"
#include "parser/GuidIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaType>
#include <QMutex>
#include <QProcess>
#include <QTemporaryDir>
#include <QVariant>
#include <QtTest>

#include <functional>

#include <algorithm>

using namespace quillmar;

namespace {

// The path is joined at compile time, so QUILLMAR_SOURCE_DIR has to be a string literal. Tests
// compare against QDir::cleanPath() of this value, since the loader reports cleaned paths.
const QString kExampleProject =
    QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM.rpyx");
// The folder of the example's package files, given to loadDirectory(). GVA_Common is not in it,
// because the project file itself holds that package.
const QString kExamplePackages =
    QStringLiteral(QUILLMAR_SOURCE_DIR "/examples/VehicleLDM/VehicleLDM_rpy");

// --- log capture -----------------------------------------------------------------------

QMutex g_logMutex;
// One entry per message in the form "level message", in the order of arrival. Read and write it
// under g_logMutex only; takeLog() empties it.
QStringList g_log;
// The handler that was in force before initTestCase() put captureMessage() in its place. Qt Test
// does its ignoreMessage() matching in its own handler, so messages have to be passed on to it for
// the declared lines to count.
QtMessageHandler g_previousHandler = nullptr;

// Records each message and then hands it to the earlier handler. Debug lines are recorded but not
// passed on, so tests can check them without filling the test output.
void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    {
        // The lock covers the recording alone. QMutex is not recursive, so if the earlier handler
        // logged something while the lock was still held, the nested call would block for good.
        QMutexLocker lock(&g_logMutex);
        QString level;
        switch (type) {
        case QtDebugMsg: level = QStringLiteral("debug"); break;
        case QtInfoMsg: level = QStringLiteral("info"); break;
        case QtWarningMsg: level = QStringLiteral("warning"); break;
        // Critical and fatal messages share one word, as no test here looks for them by level.
        default: level = QStringLiteral("other"); break;
        }
        // The level comes first in lower case, so a loader warning reads `warning Warning: "..."`
        // and a loader error `warning Error: "..."`: both are sent as Qt warnings.
        g_log.append(level + QLatin1Char(' ') + message);
    }
    // Runs after the inner block has released the mutex. The null test covers calls made while no
    // earlier handler is stored.
    if (g_previousHandler && type != QtDebugMsg)
        g_previousHandler(type, context, message);
}

// Returns the lines since the last call and clears them, so a second call gives only what was
// logged in between. Take the log once per load and keep the list.
QStringList takeLog()
{
    // Copying and clearing happen under one lock, so a message from another thread lands either in
    // this list or in the next one, never in neither.
    QMutexLocker lock(&g_logMutex);
    QStringList lines = g_log;
    g_log.clear();
    return lines;
}

// The loader logs each warning and error as `Warning: "<text>"` or `Error: "<text>"`, the text
// quoted as QDebug quotes it.
QString logged(const QString &text)
{
    // Backslashes must be doubled before quotes are escaped. In that order `a"b` becomes `a\"b`;
    // the other way round the backslash just added would be doubled too, giving `a\\"b`. Only
    // these two characters are handled, so texts passed in must hold no others that QDebug
    // escapes, such as line breaks.
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    quoted.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return quoted;
}

// Declares the log line of one loader warning or error (`level` "Warning" or "Error") whose
// quoted text `pattern` matches whole.
void expectLoaderLineMatching(const char *level, const QString &pattern)
{
    // Errors are declared as QtWarningMsg too, because the level word is part of the text and not
    // the message type. The group around %2 keeps an alternation in `pattern` inside the quotes.
    // Both values go into one arg() call, so a "%1" within `pattern` is not replaced. A declared
    // message that never arrives fails the test.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\A%1: \"(?:%2)\"\\z")
                                                              .arg(QLatin1String(level), pattern)));
}

// The same for a text known exactly.
void expectLoaderLine(const char *level, const QString &text)
{
    // The text is escaped twice, first as QDebug prints it and then for the regular expression:
    // `P_rpy\Gone` becomes `P_rpy\\Gone` and then `P_rpy\\\\Gone`. Swapping the two steps would
    // match a different text.
    expectLoaderLineMatching(level, QRegularExpression::escape(logged(text)));
}

// The XML reader's line and column in a message, which these tests do not pin.
const QString kPosition = QStringLiteral(":\\d+:\\d+");

// The messages of a package file the scan or the reading cannot take: the scan warns of broken
// XML, the reading reports any failure as an error (the file's packages are missing).
void expectFailedPackageFile(const QString &path, const QString &xmlError, const QString &loadError = QString())
{
    // Pass `xmlError` for a file whose XML breaks, which declares two messages, one from the scan
    // and one from the reading. Leave it empty for a file that is well-formed but unusable; then
    // `loadError` is the whole reason and one message is declared.
    const QString file = QRegularExpression::escape(logged(path));
    if (!xmlError.isEmpty()) {
        // The reason is quoted and escaped like the path, so full stops in it match only full
        // stops.
        const QString reason = QRegularExpression::escape(logged(xmlError));
        // The position follows the path directly, as in "/tmp/x/Bad.sbsx:4:17: XML error ...", so
        // kPosition stands between the path and the next colon.
        expectLoaderLineMatching("Warning", QStringLiteral("Failed to scan ") + file + kPosition
                                                + QStringLiteral(": XML error while scanning for GUIDs: ") + reason);
        expectLoaderLineMatching("Error", QStringLiteral("Failed to load ") + file + kPosition
                                              + QStringLiteral(": XML error while parsing package file: ") + reason);
    } else {
        // No position here: the XML is intact, so there is no place where it breaks and the text
        // can be matched exactly.
        expectLoaderLine("Error", QStringLiteral("Failed to load %1: %2").arg(path, loadError));
    }
}

// The four bad package files of the loader corpus, read with a project or as a folder.
void expectBadCorpusFiles()
{
    // Declares seven messages: two for each of the three files with broken XML and one for
    // WrongRoot.sbsx. The path is cleaned because the loader prints cleaned paths, whatever form
    // the test passes in.
    const QString corpus = QDir::cleanPath(test::fixturePath(QStringLiteral("loader/corpus")));
    expectFailedPackageFile(corpus + QStringLiteral("/Empty.sbsx"), QStringLiteral("Premature end of document."));
    expectFailedPackageFile(corpus + QStringLiteral("/Garbage.sbsx"),
                            QStringLiteral("Encountered incorrectly encoded content."));
    expectFailedPackageFile(corpus + QStringLiteral("/Truncated.sbsx"), QStringLiteral("Premature end of document."));
    // The empty second argument selects the branch for well-formed files, so a scan warning for
    // this file would count as unexpected.
    expectFailedPackageFile(corpus + QStringLiteral("/WrongRoot.sbsx"), QString(),
                            QStringLiteral("No ISubsystem found in package file"));
}

// --- hand-written project files --------------------------------------------------------

QString guidFor(int n)
{
    // Pads n to twelve decimal digits, so guidFor(2) ends in "-000000000002" and different numbers
    // give different ids. The result already starts with "GUID ", as ids do in the files. Using
    // one number twice in a test says on purpose that two elements are the same.
    return QStringLiteral("GUID 00000000-0000-4000-8000-%1").arg(n, 12, 10, QLatin1Char('0'));
}

// One package entry of a hand-written project: the name shown in the project file and the place
// where the package's own file is kept.
struct Stub
{
    // Goes into the XML as it is, like persistAs, so neither may hold characters such as "<" or
    // "&". The package file may give another name, which then wins, as persistedNames() checks.
    QString name;
    // A path without extension, relative to the project file, with either kind of slash; it may
    // also name a folder. Empty means the stub names no file.
    QString persistAs;
};

QByteArray projectXml(const QList<Stub> &stubs)
{
    // The project takes guidFor(1), which package files should therefore not use for themselves.
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive>\n"
                                 "<version>9.0.1</version>\n<RHAPSODY-MODEL>\n"
                                 "<IProject><_id>%1</_id><_name>Fixture</_name></IProject>\n")
                      .arg(guidFor(1));
    // Stub ids start at 100, above the numbers the tests give to packages and classes, so a stub
    // is joined to its file by path and not by a matching id.
    int n = 100;
    for (const Stub &stub : stubs) {
        // Each stub gets a line of its own and the next number: the first has guidFor(100), the
        // second guidFor(101).
        xml += QStringLiteral("<ISubsystem><_id>%1</_id><_name>%2</_name>"
                              "<_persistAs>%3</_persistAs></ISubsystem>\n")
                   .arg(guidFor(n++), stub.name, stub.persistAs);
    }
    xml += QStringLiteral("</RHAPSODY-MODEL>\n</RhapsodyArchive>\n");
    return xml.toUtf8();
}

// Builds a package file with one package. `body` lands behind the closing ISubsystem tag, so its
// elements stand beside the package and not inside it, which is how classes and nested stubs are
// written in these tests.
QByteArray packageXml(const QString &name, const QString &guid, const QString &body = QString())
{
    // The three values are put in by one arg() call, so a percent sign in a name or in `body` is
    // left alone.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive>\n"
                          "<RHAPSODY-MODEL>\n<ISubsystem><_id>%1</_id><_name>%2</_name>"
                          "</ISubsystem>\n%3</RHAPSODY-MODEL>\n</RhapsodyArchive>\n")
        .arg(guid, name, body)
        .toUtf8();
}

// A class with an id and a name and nothing else, to be used as `body` of packageXml(). The bytes
// turn back into a QString as UTF-8 on the way.
QByteArray classXml(const QString &name, const QString &guid)
{
    return QStringLiteral("<IClass><_id>%1</_id><_name>%2</_name></IClass>\n")
        .arg(guid, name)
        .toUtf8();
}

// Creates the missing folders and replaces an existing file. Callers wrap it in QVERIFY, so a
// fixture that could not be written stops the test there and does not show up later as a loader
// failure.
bool writeFile(const QString &path, const QByteArray &content)
{
    // mkpath() also succeeds when the folder already exists, so several files can go into one
    // folder.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QFile file(path);
    // Truncate drops the rest of a longer earlier file, which would otherwise follow the new XML.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // write() gives -1 on failure and may give less than asked, so comparing the size catches
    // both. The file is closed on return, before the loader opens it.
    return file.write(content) == content.size();
}

// Lists the top-level packages in model order; nested ones are left out. The order is part of what
// the tests compare, so the result is not sorted.
QStringList packageNames(const RhapsodyProject::Ptr &project)
{
    QStringList names;
    // A missing project gives an empty list, so the comparison fails with a readable message and
    // nothing is dereferenced.
    if (!project)
        return names;
    for (const auto &package : project->subsystems)
        names.append(package->name);
    return names;
}

// What the callback saw, one line per report.
struct StatusRecorder
{
    // Full copies of the status, since the loader goes on changing its own while the load runs.
    QList<LoadStatus> seen;
    // The lambda keeps a pointer to this recorder, so the recorder must stay where it is and must
    // outlive any load made with the callback. Replace the callback before a recorder goes away if
    // the loader is used again.
    ProjectLoader::ProgressCallback callback()
    {
        return [this](const LoadStatus &status) { seen.append(status); };
    }
};

// --- model dump: a text form of everything the import fills, in model order --------------

QString rectText(const QRectF &r)
{
    // Writes x, y, width and height as numbers, so a moved or resized item shows as a changed line
    // in the dump.
    return QStringLiteral("(%1,%2,%3,%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Appends one line for each element and then calls itself for the nested packages. Lists are
// written in the order the model holds them, so a change of order counts as a difference just as a
// changed value does.
void dumpPackage(const RhapsodySubsystem::Ptr &package, const QString &indent, QStringList &out)
{
    // arg() binds to the literal before the indent is added, so the indent takes no part in the
    // replacement.
    out << indent + QStringLiteral("package %1 %2 [%3] aggr=%4")
                        .arg(package->name, package->guid, package->stereotypes.join(','),
                             package->aggregates.join(','));
    for (const auto &cls : package->classes) {
        // The modifier goes through a separate arg() call as a number, because the overload that
        // takes several values at once accepts strings only.
        out << indent + QStringLiteral(" class %1 %2 mod=%3 st=[%4] bases=[%5]")
                            .arg(cls->name, cls->guid)
                            .arg(int(cls->modifier))
                            .arg(cls->stereotypes.join(','), cls->baseClassGuids.join(','));
        for (const auto &attr : cls->attributes) {
            // Holds the attribute's type as package, name and GUID, so a reference resolved to a
            // namesake elsewhere shows up even when the type name is equal.
            out << indent + QStringLiteral("  attr %1 %2 %3::%4 %5 mult=%6 st=[%7] def=%8")
                                .arg(attr->name, attr->guid, attr->type.subsystem,
                                     attr->type.name, attr->type.guid, attr->multiplicity,
                                     attr->stereotypes.join(','), attr->defaultValue);
        }
        for (const auto &assoc : cls->associations) {
            // The three flags print as 0 or 1.
            out << indent + QStringLiteral("  assoc %1 %2 -> %3 %4/%5 comp=%6 aggr=%7 nav=%8")
                                .arg(assoc.guid, assoc.role, assoc.targetGuid, assoc.multiplicity,
                                     assoc.sourceRole)
                                .arg(assoc.isComposition)
                                .arg(assoc.isAggregation)
                                .arg(assoc.isNavigable);
        }
    }
    for (const auto &type : package->types) {
        // Children appear by number only; the names of enumeration literals are in the list before
        // it.
        out << indent + QStringLiteral(" type %1 %2 kind=%3 base=%4 decl=%5 mult=%6 lits=[%7] "
                                       "children=%8")
                            .arg(type->name, type->guid)
                            .arg(int(type->kind))
                            .arg(type->baseType, type->declaration, type->multiplicity,
                                 type->literals.join(','))
                            .arg(type->children.size());
    }
    for (const auto &dep : package->dependencies) {
        // Source and target are written by id and the target by name as well, so a target that
        // keeps its id but loses its resolved name is noticed.
        out << indent + QStringLiteral(" dep %1 %2 -> %3 %4 %5")
                            .arg(dep.guid, dep.sourceGuid, dep.targetGuid, dep.targetName,
                                 dep.stereotype);
    }
    for (const auto &useCase : package->useCases) {
        out << indent + QStringLiteral(" usecase %1 primary=%2 supporting=[%3]")
                            .arg(useCase->name, useCase->primaryActor,
                                 useCase->supportingActors.join(','));
    }
    for (const auto &actor : package->actors) {
        out << indent + QStringLiteral(" actor %1 usecases=[%2]")
                            .arg(actor->name, actor->useCases.join(','));
    }
    for (const auto &state : package->states) {
        // The parent is written by id, which fixes the state tree without nesting the lines.
        out << indent + QStringLiteral(" state %1 %2 type=%3 parent=%4 entry=%5 exit=%6")
                            .arg(state->name, state->guid)
                            .arg(state->stateType)
                            .arg(state->parentId, state->entryAction, state->exitAction);
    }
    for (const auto &tr : package->transitions) {
        out << indent + QStringLiteral(" transition %1 %2 -> %3 [%4|%5|%6]")
                            .arg(tr->guid, tr->sourceState, tr->targetState, tr->trigger,
                                 tr->guard, tr->action);
    }
    // States and transitions have full lines of their own above, so the chart lists just their
    // GUIDs: this fixes which ones belong to it and in what order.
    for (const auto &chart : package->statecharts) {
        QStringList states;
        for (const auto &s : chart->states)
            states << s->guid;
        QStringList transitions;
        for (const auto &t : chart->transitions)
            transitions << t->guid;
        out << indent + QStringLiteral(" statechart %1 states=[%2] transitions=[%3]")
                            .arg(chart->name, states.join(','), transitions.join(','));
    }
    for (const auto &diagram : package->diagrams) {
        out << indent + QStringLiteral(" diagram %1 %2 type=%3")
                            .arg(diagram->name, diagram->guid)
                            .arg(int(diagram->diagramType));
        for (const auto &item : diagram->items) {
            // Covers the link to the model element as well as position, text and fill colour, so
            // both a wrong join and wrong drawing data change the line.
            out << indent + QStringLiteral("  item %1 %2 kind=%3 model=%4 label=%5 rect=%6 "
                                           "text=%7 fill=%8")
                                .arg(item.id, item.type)
                                .arg(item.kind)
                                .arg(item.modelGuid, item.label, rectText(item.rect), item.text,
                                     item.fillColor.name());
        }
        for (const auto &conn : diagram->connections) {
            out << indent + QStringLiteral("  conn %1 %2 -> %3 model=%4 style=%5 label=%6")
                                .arg(conn.id, conn.sourceId, conn.targetId, conn.modelGuid,
                                     conn.lineStyle, conn.label);
        }
    }
    // The comments are looked up by id, so their keys are sorted first. Without this the dump
    // would follow the container's own order, and two equal models could give different text.
    QStringList commentIds = package->comments.keys();
    std::sort(commentIds.begin(), commentIds.end());
    for (const QString &id : commentIds)
        out << indent + QStringLiteral(" comment %1 %2").arg(id, package->comments.value(id));
    // Nested packages come last, two spaces deeper for each level, so a package that moves to
    // another parent changes the dump.
    for (const auto &nested : package->subsystems)
        dumpPackage(nested, indent + QStringLiteral("  "), out);
}

// The text form that two loads are compared by: one line for the project and then its packages in
// model order.
QStringList dumpProject(const RhapsodyProject::Ptr &project)
{
    QStringList out;
    // No project gives no lines. Two failed loads would thus compare equal, so a test that
    // compares dumps also has to check that the loads succeeded.
    if (!project)
        return out;
    out << QStringLiteral("project %1 %2 %3").arg(project->name, project->guid,
                                                  project->rhapsodyVersion);
    for (const auto &package : project->subsystems)
        dumpPackage(package, QString(), out);
    return out;
}

// Gives null for a missing project as well as for an unknown name, so one QVERIFY on the result
// covers both.
RhapsodySubsystem::Ptr findPackage(const RhapsodyProject::Ptr &project, const QString &name)
{
    return project ? project->findSubsystem(name) : nullptr;
}

// Gives the first diagram with that name, or null. The package itself must not be null.
RhapsodyDiagram::Ptr findDiagram(const RhapsodySubsystem::Ptr &package, const QString &name)
{
    for (const auto &diagram : package->diagrams) {
        if (diagram->name == name)
            return diagram;
    }
    return nullptr;
}

// The pointer leads into the diagram's own item list, so it holds only as long as the diagram
// lives and its items are not changed. With equal labels the first item wins.
const DiagramItem *findItemByLabel(const RhapsodyDiagram::Ptr &diagram, const QString &label)
{
    for (const auto &item : diagram->items) {
        if (item.label == label)
            return &item;
    }
    return nullptr;
}

// Child-process side of the determinism test: loads the example and writes its dump.
int writeExampleDump(const QString &path)
{
    // Runs without Qt Test, so nothing is declared or captured here and the profile warning is
    // simply printed. The exit code tells the parent what went wrong: 1 for the load, 2 for
    // opening the file, 3 for writing it.
    ProjectLoader loader;
    if (!loader.loadProject(kExampleProject))
        return 1;
    QFile file(path);
    // Text mode matches the way the parent opens the file, so line ends come back as plain line
    // feeds on each platform.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return 2;
    // join() puts no line feed after the last line, so splitting the file at line feeds gives back
    // the same number of lines.
    file.write(dumpProject(loader.project()).join(QLatin1Char('\n')).toUtf8());
    // write() may only fill a buffer; flush() shows whether the data really went out, so a full
    // disk does not pass as a good dump.
    return file.flush() ? 0 : 3;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order declared. A
// slot ending in _data fills the table for the test of the same name, which then runs once per
// row. initTestCase() runs once at the start, init() before each row and cleanupTestCase() once at
// the end.
class TstProjectLoader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void loadStatusIsMetaType();

    void exampleProjectLoads();
    void exampleProjectLogLines();
    void exampleProjectCallbacks();
    void exampleProjectContent();
    void exampleProjectDiagrams();
    void exampleDirectoryLoads();
    void fileNameStubsAndNestedFiles_data();
    void fileNameStubsAndNestedFiles();
    void nestedFileWhoseParentFails();
    void projectPathThroughALink();
    void pointerTypedInPlaceAcrossFiles();
    void twoLoadsGiveTheSameModel();
    void anotherProcessGivesTheSameModel();

    void callbackSequenceOfProject();
    void callbackSequenceOfDirectory();

    void projectWithoutPackages();
    void namedAndWalkedFileIsReadOnce();
    void secondProjectFileIsReadAsPackage();
    void loadOrderIsNamedThenSorted();
    void persistedNames_data();
    void persistedNames();
    void missingPackageFileWarns();
    void givenPathsAreCleaned_data();
    void givenPathsAreCleaned();
    void missingProjectFileFails();
    void malformedProjectFileFails();
    void missingDirectoryFails();
    void directoryWithoutPackages();
    void secondLoadStartsFresh();
    void duplicatePackagesWarn_data();
    void duplicatePackagesWarn();
    void secondSubsystemInFileWarns();
    void longNamesAreCutInLogLines();
    void allPackageFilesFailing_data();
    void allPackageFilesFailing();
    void unreadablePackageFileIsAnError_data();
    void unreadablePackageFileIsAnError();
    void packagesOfTheProjectFileCount_data();
    void packagesOfTheProjectFileCount();
    void stubsLeadingOutside_data();
    void stubsLeadingOutside();

    void badPackageFilesOfProject();
    void badPackageFilesOfDirectory();
    void badProjectFiles_data();
    void badProjectFiles();

private:
    // Handed to isolateEnvironment() and kept as a member so that it lasts for the whole run. The
    // folder is deleted with the test object.
    QTemporaryDir m_home;
    // The working directory at the start. givenPathsAreCleaned() moves away from it, and init()
    // returns to it.
    QString m_startDir;
};

// Sets up what the whole run shares. If a QVERIFY here fails, Qt Test runs none of the tests.
void TstProjectLoader::initTestCase()
{
    test::failOnUnexpectedWarnings();
    QVERIFY(test::isolateEnvironment(m_home));
    m_startDir = QDir::currentPath();
    // Done here and not earlier because Qt Test has its own handler in place by now, and that is
    // the one to be saved and passed on to.
    g_previousHandler = qInstallMessageHandler(captureMessage);
}

// Makes each row independent of the one before it, also when that one stopped halfway at a failed
// check.
void TstProjectLoader::init()
{
    test::failOnUnexpectedWarnings();
    test::resetProcessState();
    // A test that failed between its own two setCurrent() calls would otherwise leave the rest
    // running in a deleted temporary folder.
    QDir::setCurrent(m_startDir);
    // Comes last, so lines logged by the reset steps above do not appear in the log of the test.
    takeLog();
}

// Puts the earlier handler back before the test object goes, so late messages no longer reach the
// capture list.
void TstProjectLoader::cleanupTestCase()
{
    qInstallMessageHandler(g_previousHandler);
    QDir::setCurrent(m_startDir);
}

// LoadStatus can be found by name, survives a trip through QVariant and starts empty.
void TstProjectLoader::loadStatusIsMetaType()
{
    ProjectLoader loader;
    // A lookup by name finds registered types only. It stands before fromType() and fromValue(),
    // so neither of these can be what made the name known within this test.
    const QMetaType type = QMetaType::fromName("quillmar::LoadStatus");
    QVERIFY(type.isValid());
    QCOMPARE(type, QMetaType::fromType<LoadStatus>());

    LoadStatus status;
    // The two members set here, a number and a list, have to come back from the variant unchanged.
    status.totalFiles = 3;
    status.warnings << QStringLiteral("w");
    const QVariant value = QVariant::fromValue(status);
    QCOMPARE(value.metaType(), type);
    QCOMPARE(value.value<LoadStatus>().totalFiles, 3);
    QCOMPARE(value.value<LoadStatus>().warnings, QStringList{QStringLiteral("w")});

    // A fresh status and a fresh loader start at zero.
    const LoadStatus fresh;
    QCOMPARE(fresh.totalFiles, 0);
    QCOMPARE(fresh.processedFiles, 0);
    QCOMPARE(fresh.elementCount, 0);
    QVERIFY(fresh.currentFile.isEmpty());
    QVERIFY(!loader.project());
    QVERIFY(loader.lastError().isEmpty());
}

// Checks the totals of a full load: files, elements, packages and index entries. The expected sums
// are written out by part, so after a change to the example the part that differs can be found.
void TstProjectLoader::exampleProjectLoads()
{
    ProjectLoader loader;
    // Declared again for each load of the example, since one declaration uses up one message.
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(kExampleProject));
    // A reference to the loader's own status; the checks below read it after the load has ended.
    const LoadStatus &status = loader.status();
    QVERIFY2(status.errors.isEmpty(), qPrintable(status.errors.join('\n')));
    // The SysML profile lives in the tool's installation, not beside the project.
    QCOMPARE(status.warnings,
             QStringList{QStringLiteral(
                 "Package file not found: $OMROOT\\Profiles\\SysML\\SysMLProfile_rpy (named at "
                 "%1:253:14)").arg(QDir::cleanPath(kExampleProject))});
    QVERIFY(loader.lastError().isEmpty());
    // The project file, six package files it names, and the nested package's own file.
    QCOMPARE(status.totalFiles, 8);
    // Equal to totalFiles, so no file was counted without being dealt with.
    QCOMPARE(status.processedFiles, 8);
    // Still names the last file read. The nested package's file comes last, because the scan finds
    // it only after the files the project names.
    QCOMPARE(status.currentFile, QStringLiteral("Navigation_Aids.sbsx"));
    // Project file: 6 stereotypes, the profile stub, GVA_Common with 4 types, 1 class, 2
    // attributes and 4 literals (19). Package files: 2 packages nested beside their parent,
    // 23 classes, 35 types, 3 use cases, 3 actors, 5 states, 7 transitions, 1 statechart,
    // 4 diagrams, 71 attributes, 22 literals, 30 association ends (206).
    QCOMPARE(status.elementCount, 19 + 206);

    const auto project = loader.project();
    QVERIFY(project);
    QCOMPARE(project->name, QStringLiteral("VehicleLDM"));
    QCOMPARE(project->rhapsodyVersion, QStringLiteral("9.0.1"));
    QCOMPARE(project->language, QStringLiteral("C++"));
    // The cleaned path is expected, not the one passed in, and projectDir is its folder.
    QCOMPARE(project->sourceFile, QDir::cleanPath(kExampleProject));
    QCOMPARE(project->projectDir, QDir::cleanPath(QFileInfo(kExampleProject).absolutePath()));
    QCOMPARE(packageNames(project),
             (QStringList{"LDM_Primitive", "LDM_Common", "GVA_Common", "Vehicle_Platform",
                          "Sensors", "Navigation", "Vehicle_Build_Set"}));
    // The six definitions stand in the project file, so none of the package files adds to them.
    QCOMPARE(project->stereotypeDefinitions.size(), 6);
    QVERIFY(project->findStereotype(QStringLiteral("key")));

    // Every package and element of the files is in the GUID index, with its file: the
    // outermost elements with an id, counted in the files by the example's own numbers:
    // project file 20 (project, 6 stereotypes, GVA_Common, the profile, 11 elements of
    // GVA_Common), LDM_Primitive 19, LDM_Common 12, Vehicle_Platform 104, Sensors 68
    // (with its two nested packages), Navigation 29 (with the stub of Navigation_Aids, whose
    // file gives its 9 under the same package GUID: 8 more), Vehicle_Build_Set 4.
    GuidIndex &index = GuidIndex::instance();
    // The sum is 264, the number exampleProjectLogLines() expects in the log.
    QCOMPARE(index.entryCount(), 20 + 19 + 12 + 104 + 68 + 29 + 8 + 4);
    const auto platform = findPackage(project, QStringLiteral("Vehicle_Platform"));
    QVERIFY(platform);
    const auto vehicle = platform->findClass(QStringLiteral("Vehicle"));
    QVERIFY(vehicle);
    // The index hands out elements by their base type, so the class pointer is cast to it before
    // comparing. Equality here means the very same object: a copy with equal content would fail.
    QCOMPARE(index.element(vehicle->guid), std::static_pointer_cast<RhapsodyElement>(vehicle));
    QCOMPARE(index.entry(vehicle->guid).elementType, QStringLiteral("IClass"));
    QCOMPARE(QFileInfo(index.filePath(vehicle->guid)).fileName(),
             QStringLiteral("Vehicle_Platform.sbsx"));
    QCOMPARE(index.element(platform->guid), std::static_pointer_cast<RhapsodyElement>(platform));
}

// Checks the lines of a good load by text and order. Lines that lie between the listed ones are
// allowed, so the list needs only the first and last file of each pass.
void TstProjectLoader::exampleProjectLogLines()
{
    ProjectLoader loader;
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(kExampleProject));
    const LoadStatus status = loader.status();
    // Taken directly after the load, before the checks below can log anything themselves.
    const QStringList log = takeLog();
    const QString path = QDir::cleanPath(kExampleProject);
    // The example's own numbers (see exampleProjectLoads): the scan indexes 264 GUIDs and
    // reading adds none.
    const int entries = 264;
    QCOMPARE(GuidIndex::instance().entryCount(), entries);
    // Texts in quotes are strings printed by QDebug, which is why the backslashes of the $OMROOT
    // path appear doubled; the lines without quotes are printed plainly. Keep the entries in
    // logging order, because the loop below searches forwards only.
    const QStringList expectedInOrder{
        QStringLiteral("info Loading project: \"%1\"").arg(path),
        QStringLiteral("debug \"Scanning project structure...\""),
        QStringLiteral("warning Warning: \"Package file not found: "
                       "$OMROOT\\\\Profiles\\\\SysML\\\\SysMLProfile_rpy (named at %1:253:14)\"")
            .arg(path),
        QStringLiteral("info Discovered 6 package files"),
        QStringLiteral("debug \"Building GUID index...\""),
        QStringLiteral("debug \"Scanning LDM_Primitive.sbsx...\""),
        QStringLiteral("debug \"Scanning Vehicle_Build_Set.sbsx...\""),
        QStringLiteral("debug \"Scanning Navigation_Aids.sbsx...\""),
        QStringLiteral("info GUID index contains 264 entries"),
        QStringLiteral("debug \"Loading packages...\""),
        QStringLiteral("debug \"Loading LDM_Primitive.sbsx...\""),
        QStringLiteral("debug \"Loading Vehicle_Build_Set.sbsx...\""),
        QStringLiteral("debug \"Loading Navigation_Aids.sbsx...\""),
        // The six package files' packages, the nested one and the one the project file holds.
        QStringLiteral("info Loaded 8 packages, 225 elements"),
        QStringLiteral("debug \"Resolving references...\""),
        QStringLiteral("debug \"Load complete\""),
        QStringLiteral("info Project loaded: 225 elements from 8 files"),
        QStringLiteral("debug === GUID Index Statistics ==="),
        QStringLiteral("debug Total entries: %1").arg(entries),
        QStringLiteral("debug Loaded: %1").arg(GuidIndex::instance().loadedCount()),
        QStringLiteral("debug By type:"),
        QStringLiteral("debug    \"IClass\" : 24"),
    };
    // Where the next search begins. It moves behind each hit, so a line that exists but comes too
    // early is reported as missing or out of order.
    qsizetype from = 0;
    for (const QString &line : expectedInOrder) {
        const qsizetype at = log.indexOf(line, from);
        QVERIFY2(at >= 0, qPrintable(QStringLiteral("missing or out of order: ") + line));
        // One past the hit, so two equal entries in the list would need two lines in the log.
        from = at + 1;
    }
    // No error line on a good load.
    for (const QString &line : log)
        QVERIFY2(!line.startsWith(QLatin1String("warning Error:")), qPrintable(line));
}

// Checks how many reports a project load gives and when the counts change, with a file that is
// found only during the scan.
void TstProjectLoader::exampleProjectCallbacks()
{
    ProjectLoader loader;
    StatusRecorder recorder;
    loader.setProgressCallback(recorder.callback());
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(kExampleProject));

    // Six files named by the project, and the one a stub in Navigation.sbsx names, which
    // the scan finds on its way.
    const int n = 7;
    // 19 reports: the structure step and the index step, seven scans, the start of loading, seven
    // loads, the resolving step and the end.
    QCOMPARE(recorder.seen.size(), 2 * n + 5);
    // The first report comes before the project file has been read, so no file is known yet.
    QCOMPARE(recorder.seen.first().totalFiles, 0);
    // Reports 1 to 6 count the project file and the six files it names, which also makes seven.
    // Report 6 announces the scan of Navigation.sbsx, the fifth named file, and is sent before
    // that file is opened.
    for (int i = 1; i < 7; ++i)
        QCOMPARE(recorder.seen.at(i).totalFiles, n);
    // From report 7 on, the stub in Navigation.sbsx has been seen and the total is 8.
    for (int i = 7; i < recorder.seen.size(); ++i)
        QCOMPARE(recorder.seen.at(i).totalFiles, n + 1);
    // The last report is "Load complete" with the final counts.
    const LoadStatus &last = recorder.seen.last();
    // Eight files: the project file and the seven package files.
    QCOMPARE(last.processedFiles, n + 1);
    QCOMPARE(last.elementCount, loader.status().elementCount);
    QCOMPARE(last.warnings.size(), 1);
    // Reports 0 to 16 still show no elements. The count appears with report 17, when resolving
    // starts, so it does not grow file by file.
    for (int i = 0; i < 2 * n + 3; ++i)
        QCOMPARE(recorder.seen.at(i).elementCount, 0);
}

// Walks through the loaded example package by package. Besides plain values it checks what has to
// be put together across elements or files: resolved types, association ends, use case links and
// nested packages.
void TstProjectLoader::exampleProjectContent()
{
    ProjectLoader loader;
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(kExampleProject));
    const auto project = loader.project();

    // Shared primitive and common types.
    const auto primitive = findPackage(project, QStringLiteral("LDM_Primitive"));
    QVERIFY(primitive);
    QCOMPARE(primitive->types.size(), 18);
    const auto shortString = primitive->findType(QStringLiteral("T_ShortString"));
    QVERIFY(shortString);
    QCOMPARE(shortString->kind, TypeKind::Typedef);
    // Over the tool's predefined C++ type, which no project file holds.
    QCOMPARE(shortString->baseType, QStringLiteral("PredefinedTypesCpp::char"));
    // Multiplicity is kept as text, which lets an array length such as "32" and a range such as
    // "0..1" share one field.
    QCOMPARE(shortString->multiplicity, QStringLiteral("32"));
    QCOMPARE(primitive->findType(QStringLiteral("T_Octet"))->kind, TypeKind::Language);

    const auto common = findPackage(project, QStringLiteral("LDM_Common"));
    QVERIFY(common);
    const auto health = common->findType(QStringLiteral("T_HealthType"));
    QVERIFY(health);
    QCOMPARE(health->kind, TypeKind::Enumeration);
    // An enumeration is marked in two places, in the kind of the type and in the general element
    // type, and both have to agree.
    QCOMPARE(health->elementType, ElementType::Enumeration);
    QCOMPARE(health->literals, (QStringList{"Unknown", "Normal", "Degraded", "Failed"}));
    // The four literals exist twice, as names in `literals` and as child elements.
    QCOMPARE(health->children.size(), 4);
    QCOMPARE(common->findType(QStringLiteral("T_IdentifierType"))->kind, TypeKind::Structure);
    // A base type from another package is written as Package::Type.
    QCOMPARE(common->findType(QStringLiteral("T_DescriptorType"))->baseType,
             QStringLiteral("LDM_Primitive::T_LongString"));

    // A package held, with its content, by the project file itself.
    const auto gva = findPackage(project, QStringLiteral("GVA_Common"));
    QVERIFY(gva);
    // The file of a package held by the project is the project file itself.
    QCOMPARE(gva->filePath, QDir::cleanPath(kExampleProject));
    QCOMPARE(gva->types.size(), 4);
    QCOMPARE(gva->classes.size(), 1);
    QVERIFY(gva->findType(QStringLiteral("T_MetadataType")));
    QVERIFY(gva->findType(QStringLiteral("T_CommandResponseType")));
    const auto topLevel = gva->findClass(QStringLiteral("TopLevel"));
    QVERIFY(topLevel);
    QCOMPARE(topLevel->modifier, ClassModifier::Abstract);

    // A domain written as siblings tied together by ids.
    const auto platform = findPackage(project, QStringLiteral("Vehicle_Platform"));
    QVERIFY(platform);
    QCOMPARE(platform->classes.size(), 8);
    QVERIFY(platform->hasStereotype(QStringLiteral("domain")));
    const auto vehicle = platform->findClass(QStringLiteral("Vehicle"));
    QVERIFY(vehicle);
    QCOMPARE(vehicle->attributes.size(), 7);
    const auto vehicleId = vehicle->attributes.first();
    QCOMPARE(vehicleId->name, QStringLiteral("vehicleId"));
    QVERIFY(vehicleId->hasStereotype(QStringLiteral("key")));
    QCOMPARE(vehicleId->type.name, QStringLiteral("T_IdentifierType"));
    QCOMPARE(vehicleId->type.subsystem, QStringLiteral("LDM_Common"));
    // The attribute in Vehicle_Platform.sbsx leads to the type defined in LDM_Common's file.
    // Comparing the GUIDs shows the reference was resolved to that type and not just labelled with
    // its name.
    QCOMPARE(vehicleId->type.guid, common->findType(QStringLiteral("T_IdentifierType"))->guid);
    QCOMPARE(vehicle->attributes.at(3)->multiplicity, QStringLiteral("0..1"));
    // Typed in place: the declaration is the type name; the unnamed type is no package type.
    QCOMPARE(vehicle->attributes.at(6)->name, QStringLiteral("odometer"));
    QCOMPARE(vehicle->attributes.at(6)->type.name, QStringLiteral("unsigned long long"));
    QVERIFY(vehicle->attributes.at(6)->type.guid.isEmpty());
    // The two named types only. Were the unnamed type of the odometer taken in, there would be
    // three.
    QCOMPARE(platform->types.size(), 2);
    const auto engineClass = platform->findClass(QStringLiteral("Engine"));
    QCOMPARE(engineClass->attributes.size(), 7);
    QCOMPARE(engineClass->attributes.at(4)->type.name, QStringLiteral("int"));
    // A predefined C++ type names PredefinedTypesCpp as its package although no such package is
    // loaded.
    QCOMPARE(engineClass->attributes.at(4)->type.subsystem, QStringLiteral("PredefinedTypesCpp"));

    // The three ends cover one kind each, in model order: a composition, an aggregation and a
    // plain association.
    QCOMPARE(vehicle->associations.size(), 3);
    const auto &engineEnd = vehicle->associations.at(0);
    QCOMPARE(engineEnd.role, QStringLiteral("engine"));
    QVERIFY(engineEnd.isComposition);
    // Association targets carry the full id with its "GUID " prefix, the same form as the guid of
    // the class.
    QCOMPARE(engineEnd.targetGuid, platform->findClass(QStringLiteral("Engine"))->guid);
    QCOMPARE(engineEnd.sourceRole, QStringLiteral("vehicle"));
    QVERIFY(vehicle->associations.at(1).isAggregation);
    const auto &specEnd = vehicle->associations.at(2);
    QVERIFY(!specEnd.isComposition && !specEnd.isAggregation);
    QCOMPARE(specEnd.targetGuid,
             platform->findClass(QStringLiteral("Vehicle_Specification"))->guid);

    // The base class lies in GVA_Common, so the link crosses from a package file to the project
    // file.
    QCOMPARE(vehicle->baseClassGuids, QStringList{topLevel->guid});
    QCOMPARE(platform->findClass(QStringLiteral("Tracked_Vehicle"))->baseClassGuids,
             QStringList{vehicle->guid});
    const auto controlInterface = platform->findClass(QStringLiteral("Vehicle_Control_Interface"));
    QVERIFY(controlInterface);
    QVERIFY(controlInterface->hasStereotype(QStringLiteral("Interface")));

    const auto mode = platform->findType(QStringLiteral("T_VehicleMode"));
    QVERIFY(mode);
    QCOMPARE(mode->literals, (QStringList{"Off", "Standby", "Operational", "Maintenance"}));
    QCOMPARE(platform->findType(QStringLiteral("T_FuelLevel"))->baseType,
             QStringLiteral("LDM_Common::T_Percentage"));
    QCOMPARE(platform->dependencies.size(), 2);
    QCOMPARE(platform->dependencies.first().targetName, QStringLiteral("LDM_Common"));
    QCOMPARE(platform->dependencies.first().stereotype, QStringLiteral("Usage"));
    QCOMPARE(platform->comments.size(), 2);

    // Use cases and actors joined through their association ends.
    QCOMPARE(platform->useCases.size(), 3);
    QCOMPARE(platform->actors.size(), 3);
    const auto driver = platform->findActor(QStringLiteral("Driver"));
    const auto commander = platform->findActor(QStringLiteral("Commander"));
    const auto start = platform->findUseCase(QStringLiteral("Start Vehicle"));
    QVERIFY(driver && commander && start);
    // Use cases and actors refer to each other without the "GUID " prefix, so mid(5) cuts those
    // five characters off before comparing: "GUID abc" gives "abc".
    QCOMPARE(start->primaryActor, driver->guid.mid(5));
    QCOMPARE(start->supportingActors, QStringList{commander->guid.mid(5)});
    QCOMPARE(commander->useCases.size(), 2);
    // The link holds in the other direction too: the actor lists the use case that names it.
    QCOMPARE(commander->useCases.first(), start->guid.mid(5));

    // The statechart with its states and labelled transitions.
    QCOMPARE(platform->states.size(), 5);
    QCOMPARE(platform->states.first()->stateType, RhapsodyState::Composite);
    // Entry and exit actions written as action elements give their bodies.
    QCOMPARE(platform->findState(QStringLiteral("Operational"))->entryAction,
             QStringLiteral("enableDrive();"));
    QCOMPARE(platform->findState(QStringLiteral("Operational"))->exitAction,
             QStringLiteral("disableDrive();"));
    QCOMPARE(platform->findState(QStringLiteral("Maintenance"))->exitAction,
             QStringLiteral("unlockDrive();"));
    QCOMPARE(platform->transitions.size(), 7);
    QCOMPARE(platform->statecharts.size(), 1);
    const auto chart = platform->statecharts.first();
    QCOMPARE(chart->name, QStringLiteral("Vehicle"));
    QCOMPARE(chart->states.size(), 5);
    QCOMPARE(chart->transitions.size(), 7);
    // Collected in model order and compared as one list, so a label given to the wrong transition
    // is noticed even if all the labels are present.
    QStringList triggers;
    for (const auto &transition : platform->transitions)
        triggers << transition->trigger;
    // Labels are found both under their own id and under the id without "GUID ".
    QCOMPARE(triggers, (QStringList{"", "evPowerOn", "evStart", "evStop", "evMaintenance",
                                    "evMaintenanceDone", "evPowerOff"}));
    // Guard and action are taken from separate fields of the transition, apart from its trigger.
    QCOMPARE(platform->transitions.at(2)->guard, QStringLiteral("fuelLevel > 5"));
    QCOMPARE(platform->transitions.at(1)->action, QStringLiteral("initialiseSystems();"));
    // The source state is named by its full GUID.
    QCOMPARE(platform->transitions.at(1)->sourceState,
             platform->findState(QStringLiteral("Off"))->guid);

    // A domain with a union and two packages nested beside it in its file.
    const auto sensors = findPackage(project, QStringLiteral("Sensors"));
    QVERIFY(sensors);
    QCOMPARE(sensors->classes.size(), 7);
    const auto reading = sensors->findType(QStringLiteral("T_SensorReading"));
    QVERIFY(reading);
    QCOMPARE(reading->kind, TypeKind::Union);
    QCOMPARE(reading->children.size(), 3);
    QCOMPARE(sensors->findClass(QStringLiteral("Laser_Range_Finder"))->baseClassGuids,
             QStringList{sensors->findClass(QStringLiteral("Sensor"))->guid});
    // Both packages hang below Sensors and are absent from the project's own list.
    QCOMPARE(sensors->subsystems.size(), 2);
    const auto fusion = sensors->subsystems.first();
    QCOMPARE(sensors->subsystems.at(1)->name, QStringLiteral("Sensor_Calibration"));
    QCOMPARE(sensors->subsystems.at(1)->classes.size(), 1);
    QCOMPARE(sensors->subsystems.at(1)->types.size(), 1);
    QCOMPARE(fusion->name, QStringLiteral("Sensor_Fusion"));
    QCOMPARE(fusion->classes.size(), 2);
    QCOMPARE(fusion->types.size(), 1);
    QCOMPARE(fusion->types.first()->literals, (QStringList{"Tentative", "Confirmed", "Lost"}));
    const auto engine = fusion->findClass(QStringLiteral("Fusion_Engine"));
    QVERIFY(engine);
    QCOMPARE(engine->attributes.size(), 2);
    QCOMPARE(engine->associations.size(), 1);
    QVERIFY(engine->associations.first().isComposition);
    // The target lies in the same nested package, so resolving has to reach below the top level.
    QCOMPARE(engine->associations.first().targetGuid,
             fusion->findClass(QStringLiteral("Track"))->guid);
    const auto navigation = findPackage(project, QStringLiteral("Navigation"));
    QVERIFY(navigation);
    // A nested package stored in its own file, named by a stub in Navigation.sbsx.
    QCOMPARE(navigation->subsystems.size(), 1);
    const auto aids = navigation->subsystems.first();
    QCOMPARE(aids->name, QStringLiteral("Navigation_Aids"));
    QCOMPARE(QFileInfo(aids->filePath).fileName(), QStringLiteral("Navigation_Aids.sbsx"));
    QCOMPARE(aids->classes.size(), 1);
    QCOMPARE(aids->classes.first()->attributes.size(), 4);
    // Seven top-level packages, two in Sensors and one in Navigation.
    QCOMPARE(project->totalSubsystemCount(), 10);
    QCOMPARE(navigation->dependencies.size(), 3);
    // A flow is listed among the dependencies and told apart by its stereotype.
    const auto &flow = navigation->dependencies.last();
    QCOMPARE(flow.stereotype, QStringLiteral("flow"));
    QCOMPARE(flow.sourceGuid, navigation->findClass(QStringLiteral("Sensor_CP"))->guid);

    const auto buildSet = findPackage(project, QStringLiteral("Vehicle_Build_Set"));
    QVERIFY(buildSet);
    QVERIFY(buildSet->hasStereotype(QStringLiteral("build_set")));
    QCOMPARE(buildSet->dependencies.size(), 3);

    // Top-level packages only.
    QCOMPARE(project->totalClassCount(), 1 + 8 + 7 + 4);
    QCOMPARE(project->totalTypeCount(), 18 + 7 + 4 + 2 + 3 + 2);
    // Every package.
    int classes = 0;
    // These counters are filled by the walk below, which goes down into nested packages and so
    // gets more than the project's own totals: 24 classes against 20 and 39 types against 36.
    int types = 0;
    int attributes = 0;
    int statecharts = 0;
    int states = 0;
    int useCases = 0;
    int diagrams = 0;
    // A std::function with a declared type, because the lambda calls itself by name. It captures
    // by reference, so it may only be called while this test function is running.
    std::function<void(const RhapsodySubsystem::Ptr &)> count =
        [&](const RhapsodySubsystem::Ptr &package) {
            classes += int(package->classes.size());
            types += int(package->types.size());
            // Counts the attributes held by classes; attributes that belong to a type are not
            // reached this way.
            for (const auto &block : package->classes)
                attributes += int(block->attributes.size());
            statecharts += int(package->statecharts.size());
            states += int(package->states.size());
            useCases += int(package->useCases.size());
            diagrams += int(package->diagrams.size());
            for (const auto &nested : package->subsystems)
                count(nested);
        };
    for (const auto &package : project->subsystems)
        count(package);
    // The 20 top-level classes and four more: two in Sensor_Fusion, one in Sensor_Calibration and
    // one in Navigation_Aids.
    QCOMPARE(classes, 24);
    QCOMPARE(types, 39);
    QCOMPARE(attributes, 70);
    QCOMPARE(statecharts, 1);
    QCOMPARE(states, 5);
    QCOMPARE(useCases, 3);
    QCOMPARE(diagrams, 4);
}

// Checks the four diagrams of Vehicle_Platform, one of each type. Counts show that no shape or
// line is lost; the single items show that geometry, colours and links to the model are read
// correctly.
void TstProjectLoader::exampleProjectDiagrams()
{
    ProjectLoader loader;
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(kExampleProject));
    const auto platform = findPackage(loader.project(), QStringLiteral("Vehicle_Platform"));
    QVERIFY(platform);
    QCOMPARE(platform->diagrams.size(), 4);

    // Class diagram with geometry, colours, a note, a free text and a box.
    const auto bdd = findDiagram(platform, QStringLiteral("Vehicle_Platform Structure"));
    QVERIFY(bdd);
    QCOMPARE(bdd->diagramType, DiagramType::BlockDefinition);
    QCOMPARE(bdd->items.size(), 9);
    const DiagramItem *vehicleItem = findItemByLabel(bdd, QStringLiteral("Vehicle"));
    QVERIFY(vehicleItem);
    QCOMPARE(vehicleItem->type, QStringLiteral("CGIClass"));
    QCOMPARE(vehicleItem->rect, QRectF(320, 60, 380, 220));
    // The position repeats the corner of the rectangle, so the two have to be kept in step.
    QCOMPARE(vehicleItem->position, QPointF(320, 60));
    QCOMPARE(vehicleItem->fillColor, QColor(255, 255, 213));
    QCOMPARE(vehicleItem->lineColor, QColor(109, 163, 217));
    // Diagram items refer to the model without the "GUID " prefix, unlike the class itself.
    QCOMPARE(vehicleItem->modelGuid,
             platform->findClass(QStringLiteral("Vehicle"))->guid.mid(5));
    // The checks on notes and free texts stand inside the loop and would pass unnoticed if no such
    // item existed. Counting them and comparing the counts after the loop closes that gap.
    int notes = 0;
    int freeTexts = 0;
    int boxes = 0;
    for (const auto &item : bdd->items) {
        // The kind is a plain number: 3 for a note, 4 for a free text and 5 for a box.
        if (item.kind == 3) {
            ++notes;
            QCOMPARE(item.text,
                     QStringLiteral("Vehicle modes follow the GVA power management guidance."));
            // m_style ("Arial; 9 0 1") says nothing: the Format settings decide, and no
            // level sets a family, size or slant.
            QCOMPARE(item.fontFamily, QStringLiteral("Tahoma"));
            QCOMPARE(item.fontSize, 8);
            QVERIFY(!item.italic);
        } else if (item.kind == 4) {
            ++freeTexts;
            // A free text has no label to search by here, so it is recognised by its kind and its
            // rectangle.
            QCOMPARE(item.rect, QRectF(40, 10, 380, 30));
        } else if (item.kind == 5) {
            ++boxes;
        }
    }
    QCOMPARE(notes, 1);
    QCOMPARE(freeTexts, 1);
    QCOMPARE(boxes, 1);
    // Three association lines and the generalisation, which its chart names by its source.
    QCOMPARE(bdd->connections.size(), 4);
    QCOMPARE(bdd->connections.first().lineStyle, QStringLiteral("rectilinear_arrows"));
    // A line without a style of its own leaves the field empty; no default is filled in.
    QCOMPARE(bdd->connections.at(1).lineStyle, QString());
    // Two points, so the line has both its ends even though its style is rectilinear.
    QCOMPARE(bdd->connections.first().points.size(), 2);

    const auto ucd = findDiagram(platform, QStringLiteral("Vehicle Operations"));
    QVERIFY(ucd);
    QCOMPARE(ucd->diagramType, DiagramType::UseCase);
    QCOMPARE(ucd->items.size(), 7);
    QCOMPARE(ucd->items.first().type, QStringLiteral("IActor"));
    QCOMPARE(ucd->connections.size(), 5);

    // The trailing underscore keeps the name apart from the namespace std.
    const auto std_ = findDiagram(platform, QStringLiteral("Vehicle Modes"));
    QVERIFY(std_);
    QCOMPARE(std_->diagramType, DiagramType::State);
    QCOMPARE(std_->items.size(), 6);
    QCOMPARE(std_->connections.size(), 7);
    // Exactly one of the six items is marked as the start, which rules out both a missing mark and
    // one set on ordinary states.
    int initial = 0;
    for (const auto &item : std_->items)
        initial += item.isInitial ? 1 : 0;
    QCOMPARE(initial, 1);

    // The sequence diagram keeps its lifelines in file order.
    const auto seq = findDiagram(platform, QStringLiteral("Vehicle Start-up"));
    QVERIFY(seq);
    QCOMPARE(seq->diagramType, DiagramType::Sequence);
    // Compared in order, as the order of the lifelines decides how they are laid out from left to
    // right.
    QStringList lifelines;
    for (const auto &item : seq->items)
        lifelines << item.label;
    // Named roles read "role:Classifier", as the tool draws them.
    QCOMPARE(lifelines, (QStringList{"Commander:Commander", "Vehicle:Vehicle", "Engine:Engine",
                                     "Power_Distribution_Unit:Power_Distribution_Unit"}));
    // The two kinds tell lifelines apart: 2 for Commander, which is an actor, and 1 for Vehicle,
    // which is a class.
    QCOMPARE(seq->items.first().kind, 2);
    QCOMPARE(seq->items.at(1).kind, 1);
    QCOMPARE(seq->connections.size(), 6);
    // The label is put together from the number, the name and the argument of the message.
    QCOMPARE(seq->connections.first().label, QStringLiteral("1. startUp(Operational)"));
    QCOMPARE(seq->connections.at(2).lineStyle, QStringLiteral("dashed"));
    QCOMPARE(seq->connections.at(2).arrowHead, QStringLiteral("open"));
    // The diagram's own id is kept without the prefix, in the same form as the ids its items use.
    QVERIFY(!seq->guid.startsWith(QLatin1String("GUID ")));
}

// Loads the same package files without the project file. The totals therefore drop by what the
// project file holds, and there is no profile warning, because the stub naming the profile is
// never read.
void TstProjectLoader::exampleDirectoryLoads()
{
    ProjectLoader loader;
    StatusRecorder recorder;
    loader.setProgressCallback(recorder.callback());
    QVERIFY(loader.loadDirectory(kExamplePackages));
    const LoadStatus &status = loader.status();
    QVERIFY(status.errors.isEmpty());
    QVERIFY(status.warnings.isEmpty());
    // Seven package files. No project file is counted, so this is one less than in
    // exampleProjectLoads().
    QCOMPARE(status.totalFiles, 7);
    QCOMPARE(status.processedFiles, 7);
    // The package files' own elements, as in the project load (GVA_Common stands in the
    // project file).
    QCOMPARE(status.elementCount, 206);
    const auto project = loader.project();
    QVERIFY(project);
    // With no project file to give a name, the folder's name is used and sourceFile stays empty.
    QCOMPARE(project->name, QStringLiteral("VehicleLDM_rpy"));
    QVERIFY(project->sourceFile.isEmpty());
    QCOMPARE(project->projectDir, QDir::cleanPath(kExamplePackages));
    // Name order without regard to case.
    QCOMPARE(packageNames(project),
             (QStringList{"LDM_Common", "LDM_Primitive", "Navigation", "Navigation_Aids",
                          "Sensors", "Vehicle_Build_Set", "Vehicle_Platform"}));
    // 18 reports, one fewer than for a project with seven package files, as the step that reads
    // the project structure is missing.
    QCOMPARE(recorder.seen.size(), 2 * 7 + 4);

    // The log lines of a folder load use their own wording, so they are checked here and not by
    // exampleProjectLogLines().
    const QStringList log = takeLog();
    QVERIFY(log.contains(
        QStringLiteral("info Loading directory: \"%1\"").arg(QDir::cleanPath(kExamplePackages))));
    QVERIFY(log.contains(QStringLiteral("info Found 7 .sbsx files")));
    QVERIFY(log.contains(
        QStringLiteral("info Directory loaded: 206 elements from 7 files")));
}

// The package files lie either in the folder named after the project or directly beside the
// project file. An empty value stands for the second.
void TstProjectLoader::fileNameStubsAndNestedFiles_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("in <project>_rpy") << "P_rpy";
    QTest::newRow("beside the project file") << "";
}

// Stubs that give only a fileName are found in both places, and a stub inside a package file leads
// to a further file.
void TstProjectLoader::fileNameStubsAndNestedFiles()
{
    QFETCH(QString, folder);
    QTemporaryDir dir;
    const QString base = folder.isEmpty() ? dir.path() : dir.filePath(folder);
    // The stubs sit inside the project's Subsystems container and name their files without folder
    // or extension. Zed is named before Alpha so that project order and name order differ.
    QVERIFY(writeFile(dir.filePath("P.rpyx"),
                      "<RhapsodyArchive><RHAPSODY-MODEL><IProject><_id>GUID p</_id><_name>P</_name>"
                      "<Subsystems><IRPYRawContainer>"
                      "<ISubsystem type=\"e\"><fileName>Zed</fileName><_id>" + guidFor(2).toUtf8()
                      + "</_id></ISubsystem>"
                      "<ISubsystem type=\"e\"><fileName>Alpha</fileName><_id>" + guidFor(3).toUtf8()
                      + "</_id></ISubsystem>"
                      "</IRPYRawContainer></Subsystems></IProject></RHAPSODY-MODEL></RhapsodyArchive>"));
    // The stub for Deep stands beside the package Zed in Zed's file, so the project file knows
    // nothing of Deep.
    QVERIFY(writeFile(base + "/Zed.sbsx",
                      packageXml("Zed", guidFor(2),
                                 "<ISubsystem type=\"e\"><fileName>Deep</fileName><_id>"
                                     + guidFor(4) + "</_id></ISubsystem>\n")));
    QVERIFY(writeFile(base + "/Alpha.sbsx", packageXml("Alpha", guidFor(3))));
    QVERIFY(writeFile(base + "/Deep.sbsx", packageXml("Deep", guidFor(4), classXml("InDeep", guidFor(5)))));
    // Not named by anything: never read.
    QVERIFY(writeFile(base + "/Default.sbsx", packageXml("Default", guidFor(6))));

    ProjectLoader loader;
    QVERIFY2(loader.loadProject(dir.filePath("P.rpyx")), qPrintable(loader.lastError()));
    QVERIFY2(loader.status().warnings.isEmpty(), qPrintable(loader.status().warnings.join('\n')));
    // The project's order; the nested file after the files that name it.
    QCOMPARE(packageNames(loader.project()), (QStringList{"Zed", "Alpha"}));
    // The project file, Zed, Alpha and Deep. Reading Default.sbsx as well would make it five.
    QCOMPARE(loader.status().totalFiles, 4);
    const auto zed = loader.project()->subsystems.first();
    // Deep is placed below the package whose file names it and not at the top level.
    QCOMPARE(zed->subsystems.size(), 1);
    QCOMPARE(zed->subsystems.first()->name, QStringLiteral("Deep"));
    // The stub holds no class, so finding one shows that the package was filled from Deep.sbsx.
    QCOMPARE(zed->subsystems.first()->classes.size(), 1);
}

// The file that should hold a nested package breaks during reading, after the scan has already
// found the nested file through it. The nested package must not be lost with its parent.
void TstProjectLoader::nestedFileWhoseParentFails()
{
    QTemporaryDir dir;
    // Short ids such as "GUID t" are enough here, since the tests match them as plain text.
    QVERIFY(writeFile(dir.filePath("P.rpyx"),
                      "<RhapsodyArchive><RHAPSODY-MODEL><IProject><_id>GUID p</_id><_name>P</_name>"
                      "</IProject><ISubsystem><fileName>Top</fileName><_id>GUID t</_id></ISubsystem>"
                      "<ISubsystem><fileName>Other</fileName><_id>GUID o</_id></ISubsystem>"
                      "</RHAPSODY-MODEL></RhapsodyArchive>"));
    // The stub is read by the scan, then the reading fails at the end of the file.
    QVERIFY(writeFile(dir.filePath("P_rpy/Top.sbsx"),
                      "<RhapsodyArchive><RHAPSODY-MODEL><ISubsystem><_id>GUID t</_id><_name>Top"
                      "</_name></ISubsystem><ISubsystem><fileName>Kid</fileName><_id>GUID k</_id>"
                      "</ISubsystem><IClass></RHAPSODY-MODEL></RhapsodyArchive>"));
    // Sound files, so any error or loss around them would come from the way the broken parent is
    // handled.
    QVERIFY(writeFile(dir.filePath("P_rpy/Kid.sbsx"), packageXml("Kid", "GUID k")));
    QVERIFY(writeFile(dir.filePath("P_rpy/Other.sbsx"), packageXml("Other", "GUID o")));
    ProjectLoader loader;
    // Gives two messages, one from the scan and one from the reading, because both go through the
    // broken file.
    expectFailedPackageFile(dir.filePath("P_rpy/Top.sbsx"), QStringLiteral("Opening and ending tag mismatch."));
    expectLoaderLine("Warning", QStringLiteral("Package \"Kid\" of %1 is kept at the top level: the package file "
                                               "that nests it was not read")
                                    .arg(dir.filePath("P_rpy/Kid.sbsx")));
    // The file that failed is an error; the others are kept.
    QVERIFY(!loader.loadProject(dir.filePath("P.rpyx")));
    // A false result does not mean there is nothing to show: projectUsable() tells whether a model
    // worth keeping was built.
    QVERIFY(loader.projectUsable());
    // Only Top.sbsx counts as an error; keeping Kid at the top level is a warning.
    QCOMPARE(loader.status().errors.size(), 1);
    // Nothing else is lost: the nested package stays, at the top level, with a warning.
    QCOMPARE(packageNames(loader.project()), (QStringList{"Other", "Kid"}));
    const QString warnings = loader.status().warnings.join('\n');
    QVERIFY2(warnings.contains(QStringLiteral("Package \"Kid\" of %1 is kept at the top level")
                                   .arg(dir.filePath("P_rpy/Kid.sbsx"))),
             qPrintable(warnings));
}

// One file reached under several names must count as one file. This holds for two spellings in the
// project file, for links to the folder or the project file, and for a link to a package file.
void TstProjectLoader::projectPathThroughALink()
{
    QTemporaryDir dir;
    // A and A2 name the same package file, once with a backslash and once with a slash.
    QVERIFY(writeFile(dir.filePath("real/P.rpyx"), projectXml({{"A", "P_rpy\\A"}, {"A2", "P_rpy/A"}})));
    QVERIFY(writeFile(dir.filePath("real/P_rpy/A.sbsx"), packageXml("A", guidFor(2))));
    // A link to the folder, and a link to the project file from elsewhere.
    QVERIFY(QFile::link(dir.filePath("real"), dir.filePath("linked")));
    QVERIFY(QDir(dir.path()).mkpath("elsewhere"));
    // The folder "elsewhere" holds nothing but this link, so the packages can be found only by
    // following it to the real project file.
    QVERIFY(QFile::link(dir.filePath("real/P.rpyx"), dir.filePath("elsewhere/P.rpyx")));
    // Three routes to the same project: through the linked folder, through the linked file, and
    // through a path that goes back over "..". Each gets a fresh loader.
    for (const QString &path : {dir.filePath("linked/P.rpyx"), dir.filePath("elsewhere/P.rpyx"),
                                dir.filePath("linked/../linked/P.rpyx")}) {
        ProjectLoader loader;
        QVERIFY2(loader.loadProject(path), qPrintable(path + ": " + loader.lastError()));
        // Two names of one file: read once, and not taken for a duplicate of itself.
        QCOMPARE(packageNames(loader.project()), QStringList{"A"});
        QCOMPARE(loader.status().warnings, QStringList());
        // The project file and A.sbsx, although two stubs name the latter.
        QCOMPARE(loader.status().totalFiles, 2);
        // The model keeps the path it was given, made absolute but with the link left in place.
        QCOMPARE(loader.project()->sourceFile, QFileInfo(path).absoluteFilePath());
    }
    // A folder holding a package file and a link to it: the same, given as a folder.
    QVERIFY(QFile::link(dir.filePath("real/P_rpy/A.sbsx"), dir.filePath("real/P_rpy/Alias.sbsx")));
    ProjectLoader folder;
    // Alias.sbsx and A.sbsx are both found in the folder. Reading both would bring a duplicate
    // warning, which the last check excludes.
    QVERIFY(folder.loadDirectory(dir.filePath("real/P_rpy")));
    QCOMPARE(packageNames(folder.project()), QStringList{"A"});
    QCOMPARE(folder.status().warnings, QStringList());
}

// An attribute typed by an unnamed declaration, "const StationData *", has to end up at the class
// StationData of another package.
void TstProjectLoader::pointerTypedInPlaceAcrossFiles()
{
    QTemporaryDir dir;
    // A comes before B, so the class does not exist yet when the attribute is read. The link can
    // be made only after both files are loaded.
    QVERIFY(writeFile(dir.filePath("P.rpyx"), projectXml({{"A", "A"}, {"B", "B"}})));
    // The chain to follow: the class lists "GUID x", that attribute's handle points at "GUID t",
    // and that unnamed type holds the declaration text.
    QVERIFY(writeFile(dir.filePath("A.sbsx"),
                      packageXml("A", guidFor(2),
                                 "<IClass><_id>GUID c</_id><_name>User</_name><AggregatesList>"
                                 "<value>GUID x</value></AggregatesList></IClass>"
                                 "<IAttribute><_id>GUID x</_id><_name>data</_name><_typeOf><IHandle>"
                                 "<_hm2Class>IType</_hm2Class><_hid>GUID t</_hid></IHandle></_typeOf>"
                                 "</IAttribute><IType><_id>GUID t</_id><_kind>Language</_kind>"
                                 "<_declaration>const StationData *</_declaration></IType>")));
    QVERIFY(writeFile(dir.filePath("B.sbsx"), packageXml("B", guidFor(3), classXml("StationData", "GUID sd"))));
    ProjectLoader loader;
    QVERIFY(loader.loadProject(dir.filePath("P.rpyx")));
    const auto a = loader.project()->subsystems.first();
    const auto &type = a->classes.first()->attributes.first()->type;
    // The const and the asterisk are gone from the name, and the remaining fields describe the
    // class that was found, not the unnamed type.
    QCOMPARE(type.name, QStringLiteral("StationData"));
    QCOMPARE(type.guid, QStringLiteral("GUID sd"));
    QCOMPARE(type.metaclass, QStringLiteral("IClass"));
    QCOMPARE(type.subsystem, QStringLiteral("B"));
}

// Loading the example twice in one process has to give equal text, equal counts and an index of
// equal size.
void TstProjectLoader::twoLoadsGiveTheSameModel()
{
    ProjectLoader loader;
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(kExampleProject));
    const auto first = loader.project();
    const QStringList firstDump = dumpProject(first);
    const int firstCount = loader.status().elementCount;
    // The index belongs to the process and not to a loader, so this number is noted before the
    // second load replaces its content.
    const int firstEntries = GuidIndex::instance().entryCount();

    ProjectLoader other;
    // A second declaration for the second load; the first one has been used up.
    test::expectExampleProfileWarning();
    QVERIFY(other.loadProject(kExampleProject));
    QCOMPARE(other.status().elementCount, firstCount);
    // Had the second load added to the entries of the first without clearing them, a leftover
    // could show up here.
    QCOMPARE(GuidIndex::instance().entryCount(), firstEntries);
    const QStringList secondDump = dumpProject(other.project());
    // Guards against a comparison of two nearly empty dumps, which would pass while proving
    // nothing.
    QVERIFY(firstDump.size() > 200);
    QCOMPARE(secondDump, firstDump);
}

// Has a second process write the model dump and compares it line by line with the one made here.
void TstProjectLoader::anotherProcessGivesTheSameModel()
{
    // Hash seeds differ between processes, so this catches orders taken from a hash.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString dumpFile = dir.filePath(QStringLiteral("dump.txt"));
    // The child is this very program, started with the argument main() looks for, so both sides
    // use the same code for loading and dumping.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Turns off the child's debug and info output, which nobody reads here.
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=false;*.info=false"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--dump-example"), dumpFile});
    // A value of -1 waits without a time limit, so a slow machine does not fail the test.
    QVERIFY(child.waitForFinished(-1));
    // Checked before the exit code, which has no meaning after a crash.
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    QFile file(dumpFile);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    // Undoes the join of the child. This holds as long as no dumped text contains a line feed, so
    // a name or comment with one would have to be escaped in the dump first.
    const QStringList theirs = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    ProjectLoader loader;
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(kExampleProject));
    QCOMPARE(dumpProject(loader.project()), theirs);
}

// Pins each report of a small project load: two package files and hence nine reports. A progress
// display relies on this order and on counts that never go backwards.
void TstProjectLoader::callbackSequenceOfProject()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("P.rpyx"),
                      projectXml({{"A", "P_rpy\\A"}, {"B", "P_rpy\\B"}})));
    QVERIFY(writeFile(dir.filePath("P_rpy/A.sbsx"),
                      packageXml("A", guidFor(2), classXml("C1", guidFor(3)))));
    QVERIFY(writeFile(dir.filePath("P_rpy/B.sbsx"), packageXml("B", guidFor(4))));

    ProjectLoader loader;
    StatusRecorder recorder;
    loader.setProgressCallback(recorder.callback());
    QVERIFY(loader.loadProject(dir.filePath("P.rpyx")));

    // The parts of LoadStatus compared for each report; warnings and errors are left out.
    struct Row { int total; int processed; int elements; const char *file; };
    // Taken from the finished load, so the table fixes when the count appears and not how large it
    // is.
    const int count = loader.status().elementCount;
    // A count of 0 would make the last two rows look the same as the earlier ones.
    QVERIFY(count >= 3);
    // A report is sent before its file is handled. "Loading B.sbsx" therefore shows two files
    // done, the project file and A, and the third is counted only in the next report. Steps
    // without a file keep the last file name, which is why B.sbsx stays through the end.
    const QList<Row> expected{
        {0, 0, 0, ""},            // Scanning project structure...
        {3, 1, 0, ""},            // Building GUID index...
        {3, 1, 0, "A.sbsx"},      // Scanning A.sbsx...
        {3, 1, 0, "B.sbsx"},      // Scanning B.sbsx...
        {3, 1, 0, "B.sbsx"},      // Loading packages...
        {3, 1, 0, "A.sbsx"},      // Loading A.sbsx...
        {3, 2, 0, "B.sbsx"},      // Loading B.sbsx...
        {3, 3, count, "B.sbsx"},  // Resolving references...
        {3, 3, count, "B.sbsx"},  // Load complete
    };
    // Compared first, so that the loop cannot read past the end of a shorter list.
    QCOMPARE(recorder.seen.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const LoadStatus &seen = recorder.seen.at(i);
        QCOMPARE(seen.totalFiles, expected.at(i).total);
        QCOMPARE(seen.processedFiles, expected.at(i).processed);
        QCOMPARE(seen.elementCount, expected.at(i).elements);
        QCOMPARE(seen.currentFile, QString::fromLatin1(expected.at(i).file));
    }

    // Replacing the callback with an empty one silences it.
    loader.setProgressCallback({});
    // Clears the reports of the first load, so anything found after the second one would have come
    // through the callback that was removed.
    recorder.seen.clear();
    QVERIFY(loader.loadProject(dir.filePath("P.rpyx")));
    QVERIFY(recorder.seen.isEmpty());
}

// The same for a folder load, with eight reports for two files.
void TstProjectLoader::callbackSequenceOfDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Written before A.sbsx, so that the order of the result has to come from sorting and not from
    // the time of writing.
    QVERIFY(writeFile(dir.filePath("b.sbsx"), packageXml("B", guidFor(4))));
    QVERIFY(writeFile(dir.filePath("A.sbsx"), packageXml("A", guidFor(2))));

    ProjectLoader loader;
    StatusRecorder recorder;
    loader.setProgressCallback(recorder.callback());
    QVERIFY(loader.loadDirectory(dir.path()));
    QCOMPARE(packageNames(loader.project()), (QStringList{"A", "B"}));

    struct Row { int total; int processed; const char *file; };
    // The total is known from the first report, as the folder is listed before anything is
    // announced. The files done start at 0 and not at 1, because there is no project file to
    // count.
    const QList<Row> expected{
        {2, 0, ""}, {2, 0, "A.sbsx"}, {2, 0, "b.sbsx"}, {2, 0, "b.sbsx"},
        {2, 0, "A.sbsx"}, {2, 1, "b.sbsx"}, {2, 2, "b.sbsx"}, {2, 2, "b.sbsx"},
    };
    QCOMPARE(recorder.seen.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(recorder.seen.at(i).totalFiles, expected.at(i).total);
        QCOMPARE(recorder.seen.at(i).processedFiles, expected.at(i).processed);
        QCOMPARE(recorder.seen.at(i).currentFile, QString::fromLatin1(expected.at(i).file));
    }
}

// A project that names no packages loads successfully and is empty. It differs from one whose
// named files all fail, which allPackageFilesFailing() covers.
void TstProjectLoader::projectWithoutPackages()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("Empty.rpyx"), projectXml({})));
    ProjectLoader loader;
    QVERIFY(loader.loadProject(dir.filePath("Empty.rpyx")));
    // The project file alone.
    QCOMPARE(loader.status().totalFiles, 1);
    QCOMPARE(loader.status().processedFiles, 1);
    QVERIFY(loader.status().warnings.isEmpty());
    QVERIFY(loader.project());
    QVERIFY(loader.project()->subsystems.isEmpty());
    QVERIFY(takeLog().contains(QStringLiteral("info Discovered 0 package files")));
}

// The project names A by its bare file name, and the file lies directly beside the project file.
// It has to be read once.
void TstProjectLoader::namedAndWalkedFileIsReadOnce()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("P.rpyx"), projectXml({{"A", "A"}})));
    QVERIFY(writeFile(dir.filePath("A.sbsx"), packageXml("A", guidFor(2))));
    ProjectLoader loader;
    StatusRecorder recorder;
    loader.setProgressCallback(recorder.callback());
    QVERIFY(loader.loadProject(dir.filePath("P.rpyx")));
    // The project file and A.sbsx; a second reading would give three or a duplicate warning.
    QCOMPARE(loader.status().totalFiles, 2);
    QVERIFY(loader.status().warnings.isEmpty());
    QCOMPARE(packageNames(loader.project()), QStringList{"A"});
}

void TstProjectLoader::secondProjectFileIsReadAsPackage()
{
    // Files the project does not name are not part of it: a backup copy of the project
    // file, an old Default.sbsx, a tool's profile beside the packages.
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("P.rpyx"), projectXml({{"A", "P_rpy\\A"}})));
    QVERIFY(writeFile(dir.filePath("P_rpy/A.sbsx"), packageXml("A", guidFor(4))));
    QVERIFY(writeFile(dir.filePath("old/Other.rpyx"), packageXml("FromOther", guidFor(5))));
    // Also calls its package "A" but with another GUID. If it were read, there would be a
    // duplicate warning, or the GUID check below would find the wrong package.
    QVERIFY(writeFile(dir.filePath("P_rpy/Default.sbsx"), packageXml("A", guidFor(6))));
    QVERIFY(writeFile(dir.filePath("P_rpy/CGCompatibility90.sbsx"),
                      packageXml("CGCompatibility90", guidFor(7))));
    ProjectLoader loader;
    QVERIFY(loader.loadProject(dir.filePath("P.rpyx")));
    // The project file and the one package file it names, out of four files lying around that
    // could be read as packages.
    QCOMPARE(loader.status().totalFiles, 2);
    QCOMPARE(packageNames(loader.project()), QStringList{"A"});
    // The name "A" occurs in two files, so the GUID is what shows that the named one was taken.
    QCOMPARE(loader.project()->subsystems.first()->guid, guidFor(4));
    QVERIFY(loader.status().warnings.isEmpty());
}

// Zed is named before Alpha, against name order, and further package files lie around in the same
// folder and one below it.
void TstProjectLoader::loadOrderIsNamedThenSorted()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("P.rpyx"), projectXml({{"Zed", "Zed"}, {"Alpha", "Alpha"}})));
    QVERIFY(writeFile(dir.filePath("sub/y.sbsx"), packageXml("Y", guidFor(10))));
    QVERIFY(writeFile(dir.filePath("Zed.sbsx"), packageXml("Zed", guidFor(11))));
    QVERIFY(writeFile(dir.filePath("c.sbsx"), packageXml("C", guidFor(12))));
    QVERIFY(writeFile(dir.filePath("Alpha.sbsx"), packageXml("Alpha", guidFor(13))));
    // An extension in capitals, as one of the files that must stay unread because the project does
    // not name it.
    QVERIFY(writeFile(dir.filePath("B.SBSX"), packageXml("B", guidFor(14))));
    QVERIFY(writeFile(dir.filePath("notes.txt"), "not a package"));

    // The project's own order, and only what it names.
    ProjectLoader loader;
    QVERIFY(loader.loadProject(dir.filePath("P.rpyx")));
    QCOMPARE(packageNames(loader.project()), (QStringList{"Zed", "Alpha"}));
    // The project file, Zed and Alpha; y, c and B are not counted.
    QCOMPARE(loader.status().totalFiles, 3);
}

// The spellings of _persistAs that have to lead to a file, each with the name of the package found
// there.
void TstProjectLoader::persistedNames_data()
{
    QTest::addColumn<QString>("persistAs");
    QTest::addColumn<QString>("expectedPackage");

    QTest::newRow("backslashes") << "Model_rpy\\Sub\\Pkg" << "Pkg";
    QTest::newRow("slashes") << "Model_rpy/Sub/Pkg" << "Pkg";
    // "Multi" is a folder with three package files. A.sbsx comes first when case is ignored, and
    // it holds the package "First".
    QTest::newRow("folder, first in name order") << "Multi" << "First";
    QTest::newRow("dot segments") << "./Model_rpy/../Model_rpy/Sub/Pkg" << "Pkg";
}

// Each row names one package file or folder. The whole set of files is written for each row, so a
// wrong choice finds a file as well and shows up by its package name.
void TstProjectLoader::persistedNames()
{
    QFETCH(QString, persistAs);
    QFETCH(QString, expectedPackage);

    QTemporaryDir dir;
    // The stub is called "Named" in each row, but no package of that name is expected: the name in
    // the package file counts.
    QVERIFY(writeFile(dir.filePath("P.rpyx"), projectXml({{"Named", persistAs}})));
    QVERIFY(writeFile(dir.filePath("Model_rpy/Sub/Pkg.sbsx"), packageXml("Pkg", guidFor(20))));
    QVERIFY(writeFile(dir.filePath("Multi/b.sbsx"), packageXml("Second", guidFor(21))));
    QVERIFY(writeFile(dir.filePath("Multi/A.sbsx"), packageXml("First", guidFor(22))));
    QVERIFY(writeFile(dir.filePath("Multi/c.sbsx"), packageXml("Third", guidFor(23))));

    ProjectLoader loader;
    QVERIFY(loader.loadProject(dir.filePath("P.rpyx")));
    QVERIFY2(loader.status().warnings.isEmpty(), qPrintable(loader.status().warnings.join('\n')));
    // The project file and one package file. This holds for the folder row too, so the other two
    // files in Multi are not read.
    QCOMPARE(loader.status().totalFiles, 2);
    QCOMPARE(loader.project()->subsystems.first()->name, expectedPackage);
    QCOMPARE(loader.project()->subsystems.size(), 1);
}

// A stub whose file is absent gives a warning, and the load still succeeds with the packages that
// are there.
void TstProjectLoader::missingPackageFileWarns()
{
    QTemporaryDir dir;
    // "NoFile" has an empty _persistAs and names no file, so there is nothing to miss and no
    // warning is expected for it.
    QVERIFY(writeFile(dir.filePath("P.rpyx"),
                      projectXml({{"Gone", "P_rpy\\Gone"}, {"Here", "P_rpy\\Here"},
                                  {"NoFile", ""}})));
    QVERIFY(writeFile(dir.filePath("P_rpy/Here.sbsx"), packageXml("Here", guidFor(30))));
    ProjectLoader loader;
    expectLoaderLine("Warning", QStringLiteral("Package file not found: P_rpy\\Gone (named at %1:6:12)")
                                    .arg(dir.filePath("P.rpyx")));
    QVERIFY(loader.loadProject(dir.filePath("P.rpyx")));
    // The warning says where the project names the file.
    QCOMPARE(loader.status().warnings.size(), 1);
    QCOMPARE(loader.status().warnings.first(),
             QStringLiteral("Package file not found: P_rpy\\Gone (named at %1:6:12)")
                 .arg(dir.filePath("P.rpyx")));
    QCOMPARE(packageNames(loader.project()), QStringList{"Here"});
}

// Paths relative to the temporary folder, plain and with dot segments, for a project file and for
// a folder. The last one also ends in a slash.
void TstProjectLoader::givenPathsAreCleaned_data()
{
    QTest::addColumn<QString>("relativePath");
    QTest::addColumn<bool>("directory");
    QTest::newRow("relative project") << "proj/P.rpyx" << false;
    QTest::newRow("dotted project") << "./proj/../proj/./P.rpyx" << false;
    QTest::newRow("relative folder") << "proj/P_rpy" << true;
    QTest::newRow("dotted folder") << "proj/./P_rpy/../P_rpy/" << true;
}

// Relative and dotted paths are made absolute and clean, so the model stays valid when the working
// directory changes later.
void TstProjectLoader::givenPathsAreCleaned()
{
    QFETCH(QString, relativePath);
    QFETCH(bool, directory);

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("proj/P.rpyx"), projectXml({{"A", "P_rpy\\A"}})));
    QVERIFY(writeFile(dir.filePath("proj/P_rpy/A.sbsx"), packageXml("A", guidFor(2))));
    // The relative paths of the table are meant from here.
    QVERIFY(QDir::setCurrent(dir.path()));

    ProjectLoader loader;
    const bool ok = directory ? loader.loadDirectory(relativePath)
                              : loader.loadProject(relativePath);
    // Moved back before the result is checked, because a failing QVERIFY leaves the function at
    // once. It also means the paths below are examined from another working directory than the one
    // used for the load.
    QDir::setCurrent(m_startDir);
    QVERIFY(ok);
    // The project file is never read again as a package file.
    QVERIFY2(loader.status().warnings.isEmpty(), qPrintable(loader.status().warnings.join('\n')));
    QCOMPARE(packageNames(loader.project()), QStringList{"A"});
    // The temporary folder may itself be reached through a link on some platforms, so both sides
    // are resolved before they are compared.
    const QString root = QDir(dir.path()).canonicalPath();
    if (directory) {
        // The package file alone, as a folder load has no project file.
        QCOMPARE(loader.status().totalFiles, 1);
        QCOMPARE(QDir(loader.project()->projectDir).canonicalPath(), root + "/proj/P_rpy");
        // The name is found even for the path that ends in a slash, where the text after the last
        // slash is empty.
        QCOMPARE(loader.project()->name, QStringLiteral("P_rpy"));
        QVERIFY(QDir::isAbsolutePath(loader.project()->projectDir));
    } else {
        QCOMPARE(loader.status().totalFiles, 2);
        QVERIFY(QDir::isAbsolutePath(loader.project()->sourceFile));
        // Cleaning the path again changes nothing, so no dot segments are left in it.
        QCOMPARE(loader.project()->sourceFile, QDir::cleanPath(loader.project()->sourceFile));
        QCOMPARE(QFileInfo(loader.project()->sourceFile).canonicalFilePath(),
                 root + "/proj/P.rpyx");
    }
}

// A project file that does not exist ends the load at once, with one error, one report and no
// model.
void TstProjectLoader::missingProjectFileFails()
{
    QTemporaryDir dir;
    ProjectLoader loader;
    StatusRecorder recorder;
    loader.setProgressCallback(recorder.callback());
    // The message names the file.
    expectLoaderLine("Error", QStringLiteral("Failed to parse project file: Cannot open file: No such file or directory "
                                             "(at %1)")
                                  .arg(dir.filePath("Nothing.rpyx")));
    QVERIFY(!loader.loadProject(dir.filePath("Nothing.rpyx")));
    // The operating system's own words follow this beginning.
    QVERIFY(loader.lastError().startsWith(
        QLatin1String("Failed to parse project file: Cannot open file: ")));
    QCOMPARE(loader.status().errors.size(), 1);
    // The report for the structure step only; no index is built and no package is looked for.
    QCOMPARE(recorder.seen.size(), 1);
    // Nothing could be opened, so no project exists. In malformedProjectFileFails() the file does
    // open, and a part of the project is kept.
    QVERIFY(!loader.project());
    // The raw error text can be used here because it holds neither a quote nor a backslash that
    // the log would escape.
    QVERIFY(takeLog().contains(QStringLiteral("warning Error: \"%1\"").arg(loader.lastError())));
}

// The project element is not closed, so reading stops at the end tag that does not fit.
void TstProjectLoader::malformedProjectFileFails()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("Bad.rpyx"),
                      "<RhapsodyArchive><version>9.0</version><RHAPSODY-MODEL><IProject>"
                      "<_name>Half</_name></RHAPSODY-MODEL>"));
    // A sound package file beside the broken project, which must not be picked up in its place.
    QVERIFY(writeFile(dir.filePath("A.sbsx"), packageXml("A", guidFor(2))));
    ProjectLoader loader;
    StatusRecorder recorder;
    loader.setProgressCallback(recorder.callback());
    // The text is escaped up to the path, the position is added as a pattern, and then the closing
    // bracket follows, so the bracket in front of "at" is matched as a character and not as a
    // group.
    expectLoaderLineMatching("Error", QRegularExpression::escape(QStringLiteral(
                                          "Failed to parse project file: XML error while parsing project file: "
                                          "Opening and ending tag mismatch. (at %1").arg(dir.filePath("Bad.rpyx")))
                                          + kPosition + QStringLiteral("\\)"));
    QVERIFY(!loader.loadProject(dir.filePath("Bad.rpyx")));
    QVERIFY(loader.lastError().startsWith(
        QLatin1String("Failed to parse project file: XML error while parsing project file: ")));
    // The load stops after the structure step, before packages are scanned.
    QCOMPARE(recorder.seen.size(), 1);
    // The project opened, so the loader holds the part that was read.
    QVERIFY(loader.project());
    // The version stands before the place where the XML breaks, so it has been read.
    QCOMPARE(loader.project()->rhapsodyVersion, QStringLiteral("9.0"));
}

// A folder that cannot be opened is refused before anything is changed.
void TstProjectLoader::missingDirectoryFails()
{
    QTemporaryDir dir;
    ProjectLoader loader;
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(kExampleProject));
    // Holds the model of the good load, so the check after the failed one can compare the object
    // itself.
    const auto previous = loader.project();
    const QString missing = dir.filePath("absent");
    expectLoaderLine("Error", QStringLiteral("Directory does not exist: %1").arg(missing));
    QVERIFY(!loader.loadDirectory(missing));
    QCOMPARE(loader.lastError(), QStringLiteral("Directory does not exist: %1").arg(missing));
    // The loader still has its earlier project. Failing this early must not clear what the caller
    // is displaying.
    QCOMPARE(loader.project(), previous);

    // A file is no directory either.
    expectLoaderLine("Error", QStringLiteral("Directory does not exist: %1").arg(QDir::cleanPath(kExampleProject)));
    // An existing path is not enough; it has to be a folder.
    QVERIFY(!loader.loadDirectory(kExampleProject));
    QVERIFY(loader.lastError().startsWith(QLatin1String("Directory does not exist: ")));
}

// A folder without package files is no failure: it gives an empty project named after the folder.
void TstProjectLoader::directoryWithoutPackages()
{
    QTemporaryDir dir;
    // Lies one level down. Only the folder itself is searched, so this file is not counted.
    QVERIFY(writeFile(dir.filePath("Folder/sub/Deep.sbsx"), packageXml("Deep", guidFor(2))));
    // A project file in the folder is not treated as a package file either.
    QVERIFY(writeFile(dir.filePath("Folder/Other.rpyx"), projectXml({})));
    ProjectLoader loader;
    QVERIFY(loader.loadDirectory(dir.filePath("Folder")));
    QVERIFY(loader.project());
    QCOMPARE(loader.project()->name, QStringLiteral("Folder"));
    QVERIFY(loader.project()->subsystems.isEmpty());
    QCOMPARE(loader.status().totalFiles, 0);
    QVERIFY(loader.status().errors.isEmpty());
    QVERIFY(takeLog().contains(QStringLiteral("info Found 0 .sbsx files")));
}

// One loader is used twice, first for the large example and then for a folder with one class.
// Nothing of the first load may remain in the status or the index, while the first model stays
// whole for whoever holds it.
void TstProjectLoader::secondLoadStartsFresh()
{
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("Small/S.sbsx"),
                      packageXml("S", guidFor(40), classXml("K", guidFor(41)))));
    ProjectLoader loader;
    test::expectExampleProfileWarning();
    QVERIFY(loader.loadProject(kExampleProject));
    const auto first = loader.project();
    const QString vehicleGuid =
        first->findSubsystem(QStringLiteral("Vehicle_Platform"))->classes.first()->guid;
    // Makes sure the id was there to begin with, so its absence after the second load means
    // something.
    QVERIFY(GuidIndex::instance().contains(vehicleGuid));

    QVERIFY(loader.loadDirectory(dir.filePath("Small")));
    // Just the one class K. Counts carried over from the example would add 225.
    QCOMPARE(loader.status().elementCount, 1);
    QCOMPARE(loader.status().processedFiles, 1);
    QVERIFY(loader.status().warnings.isEmpty());
    // The index has been cleared for the new load, so an id looked up later cannot lead to an
    // element of the old project.
    QVERIFY(!GuidIndex::instance().contains(vehicleGuid));
    QVERIFY(GuidIndex::instance().contains(guidFor(41)));
    QVERIFY(loader.project() != first);
    // The first project lives on with its caller.
    QCOMPARE(first->subsystems.size(), 7);
}

// Two ways for packages to clash: by name with different GUIDs, and by GUID with different names.
// In the expected texts %1 is the file read first and %2 the one refused.
void TstProjectLoader::duplicatePackagesWarn_data()
{
    QTest::addColumn<QString>("secondName");
    QTest::addColumn<QString>("secondGuid");
    QTest::addColumn<QString>("expectedWarning");

    QTest::newRow("same name") << "A" << guidFor(3)
                               << "Ignored package \"A\" in %2: a package of the same name was "
                                  "already loaded from %1";
    // guidFor() brings its own "GUID " prefix, so the word stands twice in the finished message.
    QTest::newRow("same GUID") << "Renamed" << guidFor(2)
                               << "Ignored package \"Renamed\" in %2: a package with the same "
                                  "GUID " + guidFor(2) + " was already loaded from %1";
}

// When two files bring the same package, the first one read is kept whole and the second is left
// out with a warning. Their content is not merged.
void TstProjectLoader::duplicatePackagesWarn()
{
    QFETCH(QString, secondName);
    QFETCH(QString, secondGuid);
    QFETCH(QString, expectedWarning);

    QTemporaryDir dir;
    // "one" sorts before "two", which decides the file that is read first in a folder load.
    const QString first = QDir::cleanPath(dir.filePath("one.sbsx"));
    const QString second = QDir::cleanPath(dir.filePath("two.sbsx"));
    QVERIFY(writeFile(first, packageXml("A", guidFor(2), classXml("K1", guidFor(5)))));
    QVERIFY(writeFile(second, packageXml(secondName, secondGuid, classXml("K2", guidFor(6)))));

    ProjectLoader loader;
    expectLoaderLine("Warning", expectedWarning.arg(first, second));
    QVERIFY(loader.loadDirectory(dir.path()));
    QCOMPARE(packageNames(loader.project()), QStringList{"A"});
    // K1 comes from the first file, so the class of the refused package has not replaced it.
    QCOMPARE(loader.project()->subsystems.first()->classes.first()->name, QStringLiteral("K1"));
    QCOMPARE(loader.status().warnings, QStringList{expectedWarning.arg(first, second)});
    // The refused file was still read and counts as done.
    QCOMPARE(loader.status().processedFiles, 2);
    // Both count as loaded.
    QVERIFY(takeLog().contains(QStringLiteral("info Loaded 2 packages, %1 elements")
                                   .arg(loader.status().elementCount)));
}

// A damaged name of megabytes shows its start and end in warnings and log lines, not the
// whole name (one line of megabytes per mention).
void TstProjectLoader::longNamesAreCutInLogLines()
{
    // About two million characters, far above the length at which names are cut.
    const int length = 2 * 1024 * 1024;
    // Four characters at the start and four at the end make the two ends recognisable; the filler
    // is eight shorter, so the total is exactly `length`.
    const QString name = QStringLiteral("Head") + QString(length - 8, QLatin1Char('x')) + QStringLiteral("Tail");
    QTemporaryDir dir;
    const QString first = QDir::cleanPath(dir.filePath("one.sbsx"));
    const QString second = QDir::cleanPath(dir.filePath("two.sbsx"));
    QVERIFY(writeFile(first, packageXml(name, guidFor(2), classXml("K1", guidFor(5)))));
    QVERIFY(writeFile(second, packageXml(name, guidFor(3), classXml("K2", guidFor(6)))));

    ProjectLoader loader;
    // The cut form keeps the first 200 characters (4 + 196) and the last 40 (36 + 4), with three
    // dots between them and the full length behind.
    const QString cut = QStringLiteral("Head") + QString(196, QLatin1Char('x')) + QStringLiteral("...")
        + QString(36, QLatin1Char('x')) + QStringLiteral("Tail (%1 characters)").arg(length);
    const QString warning = QStringLiteral("Ignored package \"%1\" in %2: a package of the same name was "
                                           "already loaded from %3")
                                .arg(cut, second, first);
    expectLoaderLine("Warning", warning);
    QVERIFY(loader.loadDirectory(dir.path()));
    // Only messages are cut. The model keeps the whole name, and the clash was found on the whole
    // name too.
    QCOMPARE(loader.project()->subsystems.first()->name, name);
    QCOMPARE(loader.status().warnings, QStringList{warning});
    // Looks at all captured lines and not just the warning, since a long name could slip into a
    // debug line as well. The failure message is itself cut to 300 characters.
    for (const QString &line : takeLog())
        QVERIFY2(line.size() < 2000, qPrintable(line.left(300)));
}

// If one file holds two packages side by side, the later one becomes the file's package and the
// earlier one is dropped with a warning. Between files it is the other way round: there the first
// one read is kept.
void TstProjectLoader::secondSubsystemInFileWarns()
{
    QTemporaryDir dir;
    // The order in the file is the package First, the class Lost, the package Second and the class
    // Kept, so there is content between the two packages and behind them.
    const QString body = classXml("Lost", guidFor(7))
                         + QStringLiteral("<ISubsystem><_id>%1</_id><_name>Second</_name>"
                                          "</ISubsystem>\n")
                               .arg(guidFor(8))
                               .toUtf8()
                         + classXml("Kept", guidFor(9));
    QVERIFY(writeFile(dir.filePath("Two.sbsx"), packageXml("First", guidFor(6), body)));
    ProjectLoader loader;
    expectLoaderLine("Warning", QStringLiteral("Ignored package \"First\" in %1: ISubsystem \"Second\" is the "
                                               "file's package")
                                    .arg(dir.filePath("Two.sbsx")));
    QVERIFY(loader.loadDirectory(dir.path()));
    // The package list has one entry although the file holds two.
    QCOMPARE(packageNames(loader.project()), QStringList{"Second"});
    QCOMPARE(loader.status().warnings.size(), 1);
    const QString warning = loader.status().warnings.first();
    QVERIFY2(warning.contains(QLatin1String("\"First\"")), qPrintable(warning));
    QVERIFY2(warning.contains(QLatin1String("Two.sbsx")), qPrintable(warning));
}

// `directory` chooses the kind of load, `withGoodFile` adds a readable package file, and `named`
// makes the project list its files. expectedResult is what the load returns.
void TstProjectLoader::allPackageFilesFailing_data()
{
    QTest::addColumn<bool>("directory");
    QTest::addColumn<bool>("withGoodFile");
    QTest::addColumn<bool>("named");
    QTest::addColumn<bool>("expectedResult");
    // Whether the project is kept for export and display.
    QTest::addColumn<bool>("usable");

    // Both named files are lost and nothing is left to show, so the load fails and the project is
    // not usable.
    QTest::newRow("project, all named files fail") << false << false << true << false << false;
    // The broken file is an error, yet the package that loaded is kept.
    QTest::newRow("project, one named file loads") << false << true << true << false << true;
    QTest::newRow("project naming none") << false << false << false << true << true;
    // `named` plays no part in a folder load, since the project file is not read.
    QTest::newRow("folder, all files fail") << true << false << false << false << false;
    QTest::newRow("folder, one file loads") << true << true << false << false << true;
}

// Separates three outcomes: a full success, a failure that still leaves a usable project, and a
// failure with nothing in it.
void TstProjectLoader::allPackageFilesFailing()
{
    QFETCH(bool, directory);
    QFETCH(bool, withGoodFile);
    QFETCH(bool, named);
    QFETCH(bool, expectedResult);
    QFETCH(bool, usable);

    QTemporaryDir dir;
    QList<Stub> stubs;
    // One file that breaks and one that does not exist, so the two ways to lose a package are
    // tested together.
    if (named)
        stubs << Stub{"Broken", "P_rpy\\Broken"} << Stub{"Missing", "P_rpy\\Missing"};
    if (withGoodFile)
        stubs << Stub{"Good", "P_rpy\\Good"};
    QVERIFY(writeFile(dir.filePath("P.rpyx"), projectXml(stubs)));
    // Written in each row, even if no stub names it. In the row that names none it lies unread in
    // P_rpy and must cause no message.
    QVERIFY(writeFile(dir.filePath("P_rpy/Broken.sbsx"), "<RhapsodyArchive><RHAPSODY-MODEL>"));
    if (withGoodFile)
        QVERIFY(writeFile(dir.filePath("P_rpy/Good.sbsx"), packageXml("Good", guidFor(2))));

    ProjectLoader loader;
    // Only a project load can miss a file by name. The position is left open, as it depends on the
    // layout of the project text.
    if (named) {
        expectLoaderLineMatching("Warning", QRegularExpression::escape(logged(QStringLiteral(
                                                "Package file not found: P_rpy\\Missing (named at %1")
                                                                                  .arg(dir.filePath("P.rpyx"))))
                                                + kPosition + QStringLiteral("\\)"));
    }
    // The broken file is read if a stub names it or if its folder is loaded.
    if (named || directory)
        expectFailedPackageFile(dir.filePath("P_rpy/Broken.sbsx"), QStringLiteral("Premature end of document."));
    // One more error sums up the load when no package is left. A folder counts its files, here
    // one; a project counts the packages it names, here Broken and Missing.
    if (!usable) {
        expectLoaderLine("Error", directory ? QStringLiteral("No package loaded: none of the 1 package files in %1 "
                                                             "could be read")
                                                  .arg(dir.filePath("P_rpy"))
                                            : QStringLiteral("No package loaded: the project names 2 packages, but "
                                                             "none of them could be read"));
    }
    const bool ok = directory ? loader.loadDirectory(dir.filePath("P_rpy"))
                              : loader.loadProject(dir.filePath("P.rpyx"));
    QCOMPARE(ok, expectedResult);
    QCOMPARE(loader.projectUsable(), usable);
    // Warnings come from the missing file or from the scan of the broken one, so only the project
    // that names nothing has none.
    QCOMPARE(loader.status().warnings.isEmpty(), !named && !directory);
    QVERIFY(loader.project());
    if (expectedResult) {
        QVERIFY(loader.lastError().isEmpty());
    } else if (usable) {
        // With a package left there is no summary, so the last error is the one about the broken
        // file.
        QVERIFY2(loader.lastError().startsWith(QStringLiteral("Failed to load %1:").arg(dir.filePath("P_rpy/Broken.sbsx"))),
                 qPrintable(loader.lastError()));
        QCOMPARE(loader.status().errors.size(), 1);
        QCOMPARE(packageNames(loader.project()), QStringList{"Good"});
    } else {
        // The summary comes after the error about the single file and is what lastError() then
        // returns.
        QVERIFY2(loader.lastError().startsWith(QLatin1String("No package loaded: ")),
                 qPrintable(loader.lastError()));
        // The project object exists even so, but it is empty.
        QVERIFY(loader.project()->subsystems.isEmpty());
        // The callback still saw the whole load.
        QCOMPARE(loader.status().processedFiles, loader.status().totalFiles);
    }
}

// Ways in which a package file can break in the middle, each with the reason the XML reader gives.
void TstProjectLoader::unreadablePackageFileIsAnError_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");

    // The starting point for the rows, which differ from it only in the damage done.
    const QByteArray good = packageXml("Bad", guidFor(3), classXml("K", guidFor(4)));
    QTest::newRow("cut off") << good.left(good.size() / 2) << QStringLiteral("Premature end of document.");
    // Works on a copy, because replace() changes the array it is called on and `good` is needed
    // again below.
    QTest::newRow("not well-formed") << QByteArray(good).replace("</_name>", "</_nam>")
                                     << QStringLiteral("Opening and ending tag mismatch.");
    // Each entity is ten times the one before it: a0 has 10 characters, a1 has 100 and so on,
    // which gives a9 ten thousand million. The text of the file stays short.
    QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE RhapsodyArchive [\n<!ENTITY a0 \"aaaaaaaaaa\">\n";
    for (int i = 1; i < 10; ++i) {
        // The reference to the next lower entity, such as "&a0;" when i is 1.
        const QByteArray previous = "&a" + QByteArray::number(i - 1) + ';';
        bomb += "<!ENTITY a" + QByteArray::number(i) + " \"" + previous.repeated(10) + "\">\n";
    }
    // Starts at the root element, because the XML line of `good` may stand only at the very
    // beginning of a document and one is already there. The package name then asks for the largest
    // entity, which the reader refuses to expand.
    bomb += "]>\n" + good.mid(good.indexOf("<RhapsodyArchive>")).replace("<_name>Bad</_name>", "<_name>&a9;</_name>");
    QTest::newRow("entity bomb") << bomb
                                 << QStringLiteral("Entity expands to more characters than the entity expansion limit.");
}

// One file loads and one breaks. The load returns false, but the good package is kept and the
// project remains usable.
void TstProjectLoader::unreadablePackageFileIsAnError()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("P.rpyx"), projectXml({{"Good", "P_rpy\\Good"}, {"Bad", "P_rpy\\Bad"}})));
    QVERIFY(writeFile(dir.filePath("P_rpy/Good.sbsx"), packageXml("Good", guidFor(2))));
    QVERIFY(writeFile(dir.filePath("P_rpy/Bad.sbsx"), content));
    ProjectLoader loader;
    // The same reason is expected twice, since both the scan and the reading run into the damage.
    expectFailedPackageFile(dir.filePath("P_rpy/Bad.sbsx"), reason);
    QVERIFY(!loader.loadProject(dir.filePath("P.rpyx")));
    // The error names the file and where it broke; what loaded is kept for the caller.
    QVERIFY(loader.projectUsable());
    QCOMPARE(loader.status().errors.size(), 1);
    // lastError() is the plain text, without the quoting of the log, so the path is escaped for
    // the pattern only and not passed through logged().
    QVERIFY2(QRegularExpression(QStringLiteral("\\AFailed to load %1:\\d+:\\d+: XML error while parsing package file: %2\\z")
                                    .arg(QRegularExpression::escape(dir.filePath("P_rpy/Bad.sbsx")),
                                         QRegularExpression::escape(reason)))
                 .match(loader.lastError())
                 .hasMatch(),
             qPrintable(loader.lastError()));
    QCOMPARE(packageNames(loader.project()), QStringList{"Good"});
}

// Projects that hold packages themselves or name files that cannot be found. They have to load
// without an error, unlike a project all of whose named files are lost.
void TstProjectLoader::packagesOfTheProjectFileCount_data()
{
    QTest::addColumn<QString>("containers"); // inside IProject
    QTest::addColumn<QString>("beside");     // beside IProject
    QTest::addColumn<QStringList>("packages");
    QTest::addColumn<QString>("warning");
    // The number of packages the log line reports as loaded.
    QTest::addColumn<int>("loaded");

    // A profile that is referred to and not part of the project. It gives its folder and its file
    // name apart, and the warning joins the two.
    const QString profile = QStringLiteral(
        "<Profiles type=\"c\"><IRPYRawContainer><IProfile type=\"e\"><fileName type=\"a\">SysML</fileName>"
        "<_persistAs type=\"a\">$OMROOT\\Profiles\\SysML</_persistAs><_id type=\"a\">GUID f</_id>"
        "<_partOfTheModelKind type=\"a\">referenceunit</_partOfTheModelKind></IProfile></IRPYRawContainer></Profiles>");
    // A package with its content inside the project file. The class stands beside it and is tied
    // to it by the id "GUID k" in its list.
    const QString held = QStringLiteral(
        "<ISubsystem type=\"e\"><_id type=\"a\">GUID h</_id><_name type=\"a\">Held</_name>"
        "<AggregatesList type=\"e\"><value>GUID k</value></AggregatesList></ISubsystem>"
        "<IClass type=\"e\"><_id type=\"a\">GUID k</_id><_name type=\"a\">K</_name></IClass>");
    // A stub with a file name that leads nowhere.
    const QString missingStub = QStringLiteral(
        "<Subsystems type=\"c\"><IRPYRawContainer><ISubsystem type=\"e\"><fileName type=\"a\">Gone</fileName>"
        "<_id type=\"a\">GUID g</_id></ISubsystem></IRPYRawContainer></Subsystems>");
    // The folder "$OMROOT\Profiles\SysML" and the file name "SysML" joined by a backslash.
    const QString omroot = QStringLiteral("Package file not found: $OMROOT\\Profiles\\SysML\\SysML");
    // A profile of the tool's installation, named by its file and folder, is no package the
    // project lacks.
    QTest::newRow("profile under $OMROOT alone") << profile << QString() << QStringList() << omroot << 0;
    // The held package counts as loaded, although no package file has been read.
    QTest::newRow("held package, profile under $OMROOT") << profile << held << QStringList{"Held"} << omroot << 1;
    QTest::newRow("held package, stub without file")
        << missingStub << held << QStringList{"Held"} << QStringLiteral("Package file not found: Gone") << 1;
}

// Fills one project text with the parts of the row and checks that a missing file is a single
// warning and no error.
void TstProjectLoader::packagesOfTheProjectFileCount()
{
    QFETCH(QString, containers);
    QFETCH(QString, beside);
    QFETCH(QStringList, packages);
    QFETCH(QString, warning);
    QFETCH(int, loaded);

    QTemporaryDir dir;
    const QString path = dir.filePath("P.rpyx");
    // The first value goes inside the project element and the second behind it. The position in
    // the warning changes with them and is therefore matched as a pattern.
    QVERIFY(writeFile(path, QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive>"
                                           "<RHAPSODY-MODEL><IProject type=\"e\"><_id type=\"a\">GUID p</_id>"
                                           "<_name type=\"a\">P</_name>%1</IProject>%2</RHAPSODY-MODEL>"
                                           "</RhapsodyArchive>\n")
                                .arg(containers, beside)
                                .toUtf8()));
    // A package file nobody names. It must not step in for the one that is missing, which the
    // package list would show.
    QVERIFY(writeFile(dir.filePath("P_rpy/Default.sbsx"), packageXml("Default", guidFor(9))));
    ProjectLoader loader;
    const QString named = QRegularExpression::escape(logged(warning + QStringLiteral(" (named at %1").arg(path)))
        + kPosition + QStringLiteral("\\)");
    expectLoaderLineMatching("Warning", named);
    QVERIFY2(loader.loadProject(path), qPrintable(loader.lastError()));
    QVERIFY(loader.projectUsable());
    QVERIFY(loader.status().errors.isEmpty());
    QCOMPARE(loader.status().warnings.size(), 1);
    // In the first row this list is empty, and the load is still a success.
    QCOMPARE(packageNames(loader.project()), packages);
    QVERIFY(takeLog().contains(QStringLiteral("info Loaded %1 packages, %2 elements")
                                   .arg(loaded)
                                   .arg(loader.status().elementCount)));
}

// Stubs whose path leaves the project's folder, next to ones that look as if they did but stay
// inside.
void TstProjectLoader::stubsLeadingOutside_data()
{
    QTest::addColumn<QString>("stub");       // "persistAs:<text>", "fileName:<text>" or "nested:<text>"
    QTest::addColumn<QString>("file");       // the file the stub finds, below the temporary folder
    QTest::addColumn<bool>("outside");

    // <tmp>/proj/P.rpyx, <tmp>/proj/P_rpy/..., <tmp>/outside/Evil.sbsx; "@" stands for <tmp>.
    QTest::newRow("_persistAs up and out") << "persistAs:..\\outside\\Evil" << "outside/Evil.sbsx" << true;
    // Meant from the folder of the project file: <tmp>/proj/../outside/Evil.
    QTest::newRow("fileName up and out") << "fileName:../outside/Evil" << "outside/Evil.sbsx" << true;
    // This stub stands in <tmp>/proj/P_rpy/Top.sbsx, so it takes two steps up to reach the
    // temporary folder.
    QTest::newRow("nested fileName up and out") << "nested:../../outside/Evil" << "outside/Evil.sbsx" << true;
    QTest::newRow("absolute _persistAs") << "persistAs:@/outside/Evil" << "outside/Evil.sbsx" << true;
    // The path already ends in .sbsx, and the extension must not be added a second time.
    QTest::newRow("absolute _persistAs with .sbsx") << "persistAs:@/outside/Evil.sbsx" << "outside/Evil.sbsx" << true;
    QTest::newRow("absolute fileName with .sbsx") << "fileName:@/outside/Evil.sbsx" << "outside/Evil.sbsx" << true;
    // An absolute path alone is no reason for a warning; where it ends up decides.
    QTest::newRow("absolute, inside, with .sbsx") << "persistAs:@/proj/P_rpy/Inner.sbsx" << "proj/P_rpy/Inner.sbsx"
                                                  << false;
    // The ".." is resolved before the path is judged, so this one counts as inside.
    QTest::newRow("down and back inside") << "persistAs:P_rpy/../P_rpy/Inner" << "proj/P_rpy/Inner.sbsx" << false;
}

// A file outside the project's folder is read like any other, with a warning that says so. The
// package has to arrive whole in either case.
void TstProjectLoader::stubsLeadingOutside()
{
    QFETCH(QString, stub);
    QFETCH(QString, file);
    QFETCH(bool, outside);

    QTemporaryDir dir;
    const QString root = QDir::cleanPath(dir.path());
    // Splits the row at its first colon: the kind of stub comes before it and the path after it.
    const QString kind = stub.section(QLatin1Char(':'), 0, 0);
    // The rest is taken before "@" is replaced, so a colon in the temporary folder's path cannot
    // disturb the split.
    const QString text = stub.section(QLatin1Char(':'), 1).replace(QLatin1Char('@'), root);
    const QString project = root + QStringLiteral("/proj/P.rpyx");
    const QString found = root + QLatin1Char('/') + file;
    // The package is named after its file, Evil or Inner, so the name found in the model shows
    // which file was read.
    const QString packageName = QFileInfo(file).baseName();
    // Has the same id as the stub that points to it.
    QVERIFY(writeFile(found, packageXml(packageName, guidFor(50), classXml("K", guidFor(51)))));
    QString entry;
    // Here the stub is called "Shared" while the file's package has another name, and the check at
    // the end expects the name from the file.
    if (kind == QLatin1String("persistAs")) {
        entry = QStringLiteral("<ISubsystem><_id>%1</_id><_name>Shared</_name><_persistAs>%2</_persistAs>"
                               "</ISubsystem>").arg(guidFor(50), text);
    } else if (kind == QLatin1String("fileName")) {
        entry = QStringLiteral("<ISubsystem><fileName>%1</fileName><_id>%2</_id></ISubsystem>").arg(text, guidFor(50));
    } else {
        // For a nested stub the project names only Top; the path under test stands in Top's own
        // file.
        entry = QStringLiteral("<ISubsystem><_persistAs>P_rpy\\Top</_persistAs><_id>%1</_id><_name>Top</_name>"
                               "</ISubsystem>").arg(guidFor(40));
        QVERIFY(writeFile(root + QStringLiteral("/proj/P_rpy/Top.sbsx"),
                          packageXml("Top", guidFor(40),
                                     QStringLiteral("<ISubsystem><fileName>%1</fileName><_id>%2</_id></ISubsystem>\n")
                                         .arg(text, guidFor(50)))));
    }
    QVERIFY(writeFile(project, QStringLiteral("<RhapsodyArchive><RHAPSODY-MODEL><IProject><_id>GUID p</_id>"
                                              "<_name>P</_name></IProject>%1</RHAPSODY-MODEL></RhapsodyArchive>")
                                   .arg(entry)
                                   .toUtf8()));
    // The warning says at its end that the file is read all the same, and filesRead() confirms it
    // below.
    const QString warning = QStringLiteral("Package file %1 lies outside the folder of %2; it is read").arg(found, project);
    ProjectLoader loader;
    // The place named in brackets is left open, because a nested stub is named in Top.sbsx and the
    // others in the project file.
    if (outside)
        expectLoaderLineMatching("Warning", QRegularExpression::escape(logged(warning)) + QStringLiteral(" \\(named at .*\\)"));
    QVERIFY2(loader.loadProject(project), qPrintable(loader.lastError()));
    QCOMPARE(loader.status().warnings.size(), outside ? 1 : 0);
    if (outside)
        QVERIFY2(loader.status().warnings.first().startsWith(warning), qPrintable(loader.status().warnings.first()));
    // Holds the full cleaned path, so it can be compared with a path built from the cleaned
    // temporary folder.
    QVERIFY(loader.filesRead().contains(found));
    const auto model = loader.project();
    // value(0) gives a null pointer for an empty list, so the check on the next line fails in an
    // orderly way.
    const auto package = kind == QLatin1String("nested") ? model->findSubsystem(QStringLiteral("Top"))->subsystems.value(0)
                                                         : model->subsystems.value(0);
    QVERIFY(package);
    QCOMPARE(package->name, packageName);
    // The class is only in the file itself, so finding it shows more than a package made from the
    // stub.
    QCOMPARE(package->classes.size(), 1);
}

// A project that names one good file, four bad ones and a folder. All failures are reported, none
// of them stops the rest, and the good package is kept.
void TstProjectLoader::badPackageFilesOfProject()
{
    const QString corpus = test::fixturePath(QStringLiteral("loader/corpus"));
    ProjectLoader loader;
    // The declarations match in any order, so they need not follow the order of loading.
    expectBadCorpusFiles();
    // A folder in place of a package file fails the load as a file that cannot be read.
    const QString folderError = QStringLiteral("Failed to load %1/Directory.sbsx: Cannot open file: Is a folder (named at "
                                               "%1/Corpus.rpyx:35:14)")
                                    .arg(QDir::cleanPath(corpus));
    expectLoaderLine("Error", folderError);
    // The files that cannot be read fail the load; the package that loaded is kept.
    QVERIFY(!loader.loadProject(corpus + QStringLiteral("/Corpus.rpyx")));
    QVERIFY(loader.projectUsable());
    QCOMPARE(packageNames(loader.project()), QStringList{"Good"});
    const QStringList errors = loader.status().errors;
    const QStringList warnings = loader.status().warnings;
    // Four unreadable files and the folder.
    QCOMPARE(errors.size(), 5);
    // One failed read for each bad file; a folder in place of a file is not read at all.
    const QStringList bad{"Empty.sbsx", "Garbage.sbsx", "WrongRoot.sbsx", "Truncated.sbsx"};
    for (const QString &name : bad) {
        // The path, with line and column where the XML breaks.
        const QString prefix = QStringLiteral("Failed to load %1/%2").arg(QDir::cleanPath(corpus),
                                                                         name);
        // Accepts both forms of the message, since WrongRoot.sbsx is well-formed and its error
        // carries no position.
        const bool found = std::any_of(errors.begin(), errors.end(), [&](const QString &w) {
            return w.startsWith(prefix + QLatin1String(": "))
                || QRegularExpression(QRegularExpression::escape(prefix)
                                      + QStringLiteral(":\\d+:\\d+: "))
                       .match(w)
                       .hasMatch();
        });
        QVERIFY2(found, qPrintable(name + QLatin1String(" in ") + errors.join('\n')));
    }
    QVERIFY(errors.contains(folderError));
    // The folder is reported once, as an error, and not a second time as a warning.
    QVERIFY2(warnings.filter(QStringLiteral("Directory.sbsx")).isEmpty(), qPrintable(warnings.join('\n')));
    // Files that fail count as processed too, so a progress display reaches its end.
    QCOMPARE(loader.status().processedFiles, loader.status().totalFiles);
}

// The same files loaded as a folder. Here no stub asks for Directory.sbsx, so the folder of that
// name is a warning and not an error.
void TstProjectLoader::badPackageFilesOfDirectory()
{
    ProjectLoader loader;
    expectBadCorpusFiles();
    // The folder named like a package file is not a file: passed over with a word.
    expectLoaderLine("Warning", QStringLiteral("Skipped %1/Directory.sbsx: a folder, not a package file")
                                    .arg(QDir::cleanPath(test::fixturePath(QStringLiteral("loader/corpus")))));
    QVERIFY(!loader.loadDirectory(test::fixturePath(QStringLiteral("loader/corpus"))));
    QVERIFY(loader.projectUsable());
    QCOMPARE(packageNames(loader.project()), QStringList{"Good"});
    // The good file and the four bad ones; the folder is not counted.
    QCOMPARE(loader.status().totalFiles, 5);
    // The two checks below belong together: four errors are about single files, and there are four
    // in all, so no summary was added.
    int failed = 0;
    for (const QString &error : loader.status().errors)
        failed += error.startsWith(QLatin1String("Failed to load ")) ? 1 : 0;
    QCOMPARE(failed, 4);
    QCOMPARE(loader.status().errors.size(), 4);
}

// Project files that cannot be read at all, with the reason expected for each.
void TstProjectLoader::badProjectFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason"); // an XML error comes with the place where the XML breaks
    const QString xml = QStringLiteral("XML error while parsing project file: ");
    QTest::newRow("empty") << "empty/Empty.rpyx" << xml + "Premature end of document.";
    QTest::newRow("binary garbage") << "garbage/Garbage.rpyx" << xml + "Encountered incorrectly encoded content.";
    QTest::newRow("truncated") << "truncated/Truncated.rpyx" << xml + "Premature end of document.";
    // Never gets as far as the XML, so the reason does not begin with "XML error" and the test
    // expects no position.
    QTest::newRow("directory") << "directory/Directory.rpyx" << "Cannot open file: Is a folder";
}

// Each row has to end in one error that names the file and, for broken XML, the place.
void TstProjectLoader::badProjectFiles()
{
    QFETCH(QString, file);
    QFETCH(QString, reason);
    // Cleaned for the comparison only; the loader is given the path as it comes.
    const QString path = QDir::cleanPath(test::fixturePath(QStringLiteral("loader/projects/") + file));
    // Named with the file, and with the place where the XML breaks.
    QString error = QRegularExpression::escape(QStringLiteral("Failed to parse project file: ") + reason)
        + QStringLiteral(" \\(at ") + QRegularExpression::escape(path);
    if (reason.startsWith(QLatin1String("XML error")))
        error += kPosition;
    error += QStringLiteral("\\)");
    ProjectLoader loader;
    expectLoaderLineMatching("Error", error);
    QVERIFY(!loader.loadProject(test::fixturePath(QStringLiteral("loader/projects/") + file)));
    // Anchored at both ends, so nothing may stand before or after the expected text.
    QVERIFY2(QRegularExpression(QStringLiteral("\\A(?:%1)\\z").arg(error)).match(loader.lastError()).hasMatch(),
             qPrintable(loader.lastError()));
    QCOMPARE(loader.status().errors.size(), 1);
}

// Serves as the test runner and as the child process of anotherProcessGivesTheSameModel().
int main(int argc, char *argv[])
{
    // Comes first, since QProcess and applicationFilePath() need an application object.
    QCoreApplication app(argc, argv);
    // Looked at before Qt Test sees the arguments, because it would reject an option it does not
    // know. The child returns here and runs no tests, so it cannot start a further child.
    if (argc == 3 && qstrcmp(argv[1], "--dump-example") == 0)
        return writeExampleDump(QString::fromLocal8Bit(argv[2]));
    // Lives until after qExec() has returned, and its temporary home folder with it.
    TstProjectLoader test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_projectloader.moc"
