// quillmar-bench: times the load, project tree, JSON save/open and IDL export of one Rhapsody
// project against a bare XML token pass over the same files, in one process; then the diagram scene
// (package diagram build and layout, a drag step, the force layout). Without a project, how load,
// JSON, IDL export and the converter grow with the number of packages (--only packages), and
// how the steps that once cost the square of their input grow with four times it (--only fourfold).

#include "export/PdfModelExporter.h"
#include "model/IdlExporter.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "model/LdmPatternDetector.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "parser/GuidIndex.h"
#include "parser/ProjectLoader.h"
#include "view/RhapsodyTreeModel.h"
#include "view/BlockItem.h"
#include "view/DiagramScene.h"
#include "Converter.h"
#ifdef QUILLMAR_BENCH_CHAT
#include "widgets/AiChatDockWidget.h"
#include <QTextCursor>
#include <QThread>
#include <QTextDocument>
#include <QTextEdit>
#endif

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif

using namespace quillmar;

namespace {

struct Figure
{
    double seconds = 0;
    qint64 bytes = 0;
};

// Lines like "VmHWM:   123456 kB" of /proc/self/status, in bytes; -1 when unavailable.
qint64 procStatusBytes(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            const QList<QByteArray> parts = line.mid(prefix.size()).simplified().split(' ');
            return parts.isEmpty() ? -1 : parts.first().toLongLong() * 1024;
        }
    }
    return -1;
}

// Starts a fresh peak-RSS window (Linux 4.0 and later); false when the kernel refuses.
bool resetPeakRss()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write("5") == 1;
}

// Every model file below the project's folder, read by the load or not (old package files,
// backups, profiles of other tools lie there too).
QStringList folderModelFiles(const QString &projectPath)
{
    QStringList files{QFileInfo(projectPath).absoluteFilePath()};
    QStringList found;
    QDirIterator it(QFileInfo(projectPath).absolutePath(),
                    {QStringLiteral("*.sbsx"), QStringLiteral("*.rpyx")},
                    QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = QFileInfo(it.next()).absoluteFilePath();
        if (path != files.first())
            found.append(path);
    }
    std::sort(found.begin(), found.end());
    return files + found;
}

qint64 totalSize(const QStringList &files)
{
    qint64 sum = 0;
    for (const QString &f : files)
        sum += QFileInfo(f).size();
    return sum;
}

double mb(qint64 bytes) { return bytes / 1e6; }

qint64 folderSize(const QString &dir)
{
    qint64 sum = 0;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        sum += it.fileInfo().size();
    }
    return sum;
}

// Pulls the files into the page cache so the first timed pass does not pay for the disk.
void warmUp(const QStringList &files)
{
    for (const QString &path : files) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            while (!f.read(1 << 20).isEmpty()) {
            }
    }
}

// The floor: every token of every file, read the way the parser opens its files, nothing kept.
qint64 tokenPass(const QStringList &files, bool *ok)
{
    qint64 tokens = 0;
    *ok = true;
    for (const QString &path : files) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            *ok = false;
            continue;
        }
        QXmlStreamReader xml(&f);
        while (!xml.atEnd()) {
            xml.readNext();
            ++tokens;
        }
        if (xml.hasError())
            *ok = false;
    }
    return tokens;
}

// The files one load of the project reads, in its order.
QStringList filesOfLoad(const QString &projectPath)
{
    ProjectLoader loader;
    loader.setLoadThreads(1);
    loader.loadProject(projectPath);
    const QStringList files = loader.filesRead();
    GuidIndex::instance().clear();
    return files;
}

// The GUID pre-scan alone over every file: by tokens, or from the bytes where the file allows;
// the files left to the tokens with the reason go to fallbacks.
int prescanPass(const QStringList &files, bool bytes, int *byBytes, QStringList *fallbacks = nullptr)
{
    RhapsodyXmlParser parser;
    parser.byteScan = bytes;
    int entries = 0;
    *byBytes = 0;
    if (fallbacks)
        fallbacks->clear();
    for (const QString &path : files) {
        const GuidScan scan = bytes ? parser.collectGuids(path) : parser.collectGuidsByTokens(path);
        entries += int(scan.entries.size());
        *byBytes += scan.byBytes ? 1 : 0;
        if (fallbacks && bytes && !scan.byBytes)
            fallbacks->append(QFileInfo(path).fileName() + QStringLiteral(": ") + scan.byteScanFallback);
    }
    return entries;
}

// The files the byte pre-scan left to the token reader, each with its reason.
void printFallbacks(const char *name, const QStringList &fallbacks)
{
    const int shown = 20;
    for (int i = 0; i < fallbacks.size() && i < shown; ++i)
        std::printf("%-12s %s\n", name, qPrintable(fallbacks.at(i)));
    if (fallbacks.size() > shown)
        std::printf("%-12s ... and %lld more\n", name, qlonglong(fallbacks.size() - shown));
    std::fflush(stdout);
}

// One load from a fresh loader, the previous model freed first; its time in seconds.
double timedLoad(const QString &projectPath, int threads, RhapsodyProject::Ptr &project)
{
    project.reset();
    GuidIndex::instance().clear();
    QElapsedTimer clock;
    clock.start();
    ProjectLoader loader;
    loader.setLoadThreads(threads);
    if (!loader.loadProject(projectPath))
        std::fprintf(stderr, "load failed: %s\n", qPrintable(loader.lastError()));
    const double seconds = clock.nsecsElapsed() / 1e9;
    project = loader.project();
    return seconds;
}

// The same project with Windows line ends, loaded alternately with the original so both see
// the same machine state: serial and parallel load times and their ratios (target <= 1.1), and
// how many of its files the pre-scan read from bytes.
void runCrlfFigures(const QString &lfPath, const QString &crlfPath, int threads, int repeat)
{
    const QStringList files = filesOfLoad(crlfPath);
    RhapsodyProject::Ptr project;
    double best[2][2] = {{-1, -1}, {-1, -1}}; // [serial, parallel][LF, CRLF]
    // A ratio of two best times needs more runs than one figure on a busy machine.
    for (int i = 0; i < std::max(repeat, 5); ++i) {
        for (int kind = 0; kind < (threads > 1 ? 2 : 1); ++kind) {
            for (int crlf = 0; crlf < 2; ++crlf) {
                const double s = timedLoad(crlf ? crlfPath : lfPath, kind ? threads : 1, project);
                if (best[kind][crlf] < 0 || s < best[kind][crlf])
                    best[kind][crlf] = s;
            }
        }
    }
    project.reset();
    GuidIndex::instance().clear();
    int byBytes = 0;
    QStringList fallbacks;
    prescanPass(files, true, &byBytes, &fallbacks);
    std::printf("%-12s %s: %lld files, %.1f MB, %d of them pre-scanned from bytes\n", "crlf-input",
                qPrintable(crlfPath), qlonglong(files.size()), mb(totalSize(files)), byBytes);
    printFallbacks("crlf-tokens", fallbacks);
    for (int kind = 0; kind < (threads > 1 ? 2 : 1); ++kind) {
        std::printf("%-18s %6.2f x   %s load with CRLF line ends %.3f s, with LF %.3f s (target <= 1.1)\n",
                    kind ? "crlf/lf-par" : "crlf/lf", best[kind][1] / best[kind][0],
                    kind ? qPrintable(QStringLiteral("%1-thread").arg(threads)) : "serial", best[kind][1],
                    best[kind][0]);
    }
    std::fflush(stdout);
}

Figure timeBest(int repeat, const std::function<void()> &run)
{
    Figure best;
    best.seconds = -1;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        const double s = t.nsecsElapsed() / 1e9;
        if (best.seconds < 0 || s < best.seconds)
            best.seconds = s;
    }
    return best;
}

void printFigure(const char *name, double seconds, qint64 bytes, const QString &extra = QString())
{
    std::printf("%-12s %9.3f s  %8.1f MB/s  %s\n", name, seconds,
                seconds > 0 ? mb(bytes) / seconds : 0.0, qPrintable(extra));
    std::fflush(stdout);
}

void printRatio(const char *name, double value, const QString &extra)
{
    std::printf("%-18s %6.2f x   %s\n", name, value, qPrintable(extra));
    std::fflush(stdout);
}

void collectPackages(const QList<RhapsodySubsystem::Ptr> &from, QList<RhapsodySubsystem::Ptr> &into)
{
    for (const RhapsodySubsystem::Ptr &p : from) {
        if (!p)
            continue;
        into.append(p);
        collectPackages(p->subsystems, into);
    }
}

struct Counts
{
    int packages = 0;
    int classes = 0;
    int attributes = 0;
    int types = 0;
};

Counts countModel(const RhapsodyProject::Ptr &project)
{
    Counts c;
    QList<RhapsodySubsystem::Ptr> all;
    if (project)
        collectPackages(project->subsystems, all);
    c.packages = int(all.size());
    for (const RhapsodySubsystem::Ptr &p : all) {
        c.classes += int(p->classes.size());
        c.types += int(p->types.size());
        for (const RhapsodyClass::Ptr &cls : p->classes)
            c.attributes += int(cls->attributes.size());
    }
    return c;
}

// Compares the loaded model with the counts the generator wrote beside the project.
bool checkExpected(const QString &statsPath, const Counts &got, const LoadStatus &status)
{
    QFile f(statsPath);
    if (!f.open(QIODevice::ReadOnly)) {
        std::printf("check        cannot read %s\n", qPrintable(statsPath));
        return false;
    }
    const QJsonObject want = QJsonDocument::fromJson(f.readAll()).object();
    bool ok = true;
    auto compare = [&](const char *key, int value) {
        const int expected = want.value(QLatin1String(key)).toInt(-1);
        if (expected != value) {
            std::printf("check        %s: expected %d, loaded %d\n", key, expected, value);
            ok = false;
        }
    };
    compare("packages", got.packages);
    compare("classes", got.classes);
    compare("attributes", got.attributes);
    compare("types", got.types);
    compare("elementCount", status.elementCount);
    if (!status.errors.isEmpty() || !status.warnings.isEmpty()) {
        std::printf("check        %lld errors, %lld warnings; first: %s\n",
                    qlonglong(status.errors.size()), qlonglong(status.warnings.size()),
                    qPrintable(status.errors.isEmpty() ? status.warnings.first() : status.errors.first()));
        ok = false;
    }
    std::printf("check        %s (%d packages, %d classes, %d attributes, %d types, %d elements)\n",
                ok ? "ok" : "FAILED", got.packages, got.classes, got.attributes, got.types,
                status.elementCount);
    return ok;
}

// --- Project tree -----------------------------------------------------------------------

// Project tree: build it as the window does after a load, then expand every package (each
// fetch fills one nested package). Returns the node count.
int buildWholeTree(RhapsodyTreeModel &model, const RhapsodyProject::Ptr &project, double *buildSeconds)
{
    QElapsedTimer t;
    t.start();
    model.setProject(project);
    *buildSeconds = t.nsecsElapsed() / 1e9;
    int nodes = 0;
    QList<QModelIndex> pending{QModelIndex()};
    while (!pending.isEmpty()) {
        const QModelIndex parent = pending.takeLast();
        if (model.canFetchMore(parent))
            model.fetchMore(parent);
        const int rows = model.rowCount(parent);
        nodes += rows;
        for (int row = 0; row < rows; ++row)
            pending.append(model.index(row, 0, parent));
    }
    return nodes;
}

// --- Diagram scene ----------------------------------------------------------------------

// A package of n classes with a few attributes each, every class associated with the next
// (multiplicities and roles at both ends, every third one a composition), every tenth one
// derived from the one before and every fifth one typing an attribute by the class five
// before: no class diagram, so it is laid out.
RhapsodySubsystem::Ptr syntheticPackage(int n)
{
    auto pkg = std::make_shared<RhapsodySubsystem>();
    pkg->guid = QStringLiteral("GUID bench-package-%1").arg(n);
    pkg->name = QStringLiteral("Bench_%1").arg(n);
    for (int i = 0; i < n; ++i) {
        auto cls = std::make_shared<RhapsodyClass>();
        cls->guid = QStringLiteral("GUID bench-class-%1-%2").arg(n).arg(i);
        cls->name = QStringLiteral("Block_%1").arg(i);
        for (int a = 0; a < 4; ++a) {
            auto attribute = std::make_shared<RhapsodyAttribute>();
            attribute->name = QStringLiteral("attribute%1").arg(a);
            attribute->type.name = QStringLiteral("T_Float32");
            cls->addAttribute(attribute);
        }
        pkg->addClass(cls);
    }
    // Attribute links are drawn for classes without associations: the last one.
    for (int i = 5; i < n; i += 5) {
        auto link = std::make_shared<RhapsodyAttribute>();
        link->name = QStringLiteral("peer%1").arg(i);
        link->type.name = pkg->classes.at(i - 5)->name;
        link->type.guid = pkg->classes.at(i - 5)->guid;
        pkg->classes.last()->addAttribute(link);
    }
    for (int i = 1; i < n; ++i) {
        RhapsodyClass::AssociationInfo assoc;
        assoc.guid = QStringLiteral("GUID bench-assoc-%1-%2").arg(n).arg(i);
        assoc.targetGuid = pkg->classes.at(i)->guid;
        assoc.role = QStringLiteral("next%1").arg(i);
        assoc.multiplicity = QStringLiteral("0..*");
        assoc.sourceRole = QStringLiteral("previous");
        assoc.sourceMultiplicity = QStringLiteral("1");
        assoc.isComposition = i % 3 == 0;
        pkg->classes.at(i - 1)->addAssociation(assoc);
        if (i % 10 == 0)
            pkg->classes.at(i)->addBaseClassGuid(pkg->classes.at(i - 1)->guid);
    }
    return pkg;
}

// A sequence diagram as the reader leaves it: lifelines on their columns (long names), messages
// with their places, a time interval every 40 messages.
RhapsodyDiagram::Ptr syntheticSequence(int lifelines, int messages)
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    diagram->name = QStringLiteral("Synthetic sequence");
    diagram->diagramType = DiagramType::Sequence;
    for (int i = 0; i < lifelines; ++i) {
        DiagramItem role;
        role.id = QStringLiteral("role-%1").arg(i);
        role.kind = 1;
        role.type = QStringLiteral("IClassifierRole");
        role.label = QStringLiteral("role%1:RainAmountSensorControllerNumber%1").arg(i);
        role.rect = QRectF(40 + 150.0 * i, 50, 96 + (i % 3) * 24, 600 + 20.0 * messages);
        role.position = QPointF(role.rect.center().x(), 50);
        diagram->addItem(role);
    }
    for (int m = 0; m < messages; ++m) {
        DiagramConnection message;
        message.id = QStringLiteral("message-%1").arg(m);
        message.sourceId = QStringLiteral("role-%1").arg(m % lifelines);
        message.targetId = QStringLiteral("role-%1").arg((m * 7 + 1) % lifelines);
        message.label = QStringLiteral("%1. message%1(argument)").arg(m + 1);
        const double y = 100 + 20.0 * m;
        message.points = {QPointF(0, y), QPointF(10, y)};
        if (m % 40 == 39) {
            message.targetId = message.sourceId;
            message.arrowHead = QStringLiteral("interval");
            message.points = {QPointF(0, y), QPointF(30, y), QPointF(30, y + 100), QPointF(0, y + 100)};
        }
        diagram->addConnection(message);
    }
    return diagram;
}

void printMillis(const char *name, double seconds, const QString &extra)
{
    std::printf("%-12s %9.3f ms  %s\n", name, seconds * 1e3, qPrintable(extra));
    std::fflush(stdout);
}

// Scene build of the project's largest package (as drawn, then laid out without its class
// diagram), one drag step on a 200-block package, the domain overview of the whole project
// and the force layout of 150 blocks.
void runSceneFigures(const RhapsodyProject::Ptr &project, int repeat)
{
    DiagramScene scene;
    scene.setProject(project);
    QList<RhapsodySubsystem::Ptr> packages;
    collectPackages(project->subsystems, packages);
    RhapsodySubsystem::Ptr largest;
    for (const RhapsodySubsystem::Ptr &p : packages)
        if (!largest || p->classes.size() > largest->classes.size())
            largest = p;
    if (largest) {
        const Figure drawn = timeBest(repeat, [&] { scene.displayPackage(largest); });
        printMillis("scene-build", drawn.seconds,
                    QStringLiteral("package %1: %2 classes, %3 blocks from its class diagram")
                        .arg(largest->name).arg(largest->classes.size()).arg(scene.m_blockItems.size()));
        QList<RhapsodyDiagram::Ptr> diagrams;
        diagrams.swap(largest->diagrams); // no geometry: the automatic layout places every block
        const Figure laid = timeBest(repeat, [&] { scene.displayPackage(largest); });
        diagrams.swap(largest->diagrams);
        printMillis("scene-layout", laid.seconds,
                    QStringLiteral("same package laid out: %1 blocks").arg(scene.m_blockItems.size()));
    }

    // Each step of a drag stores the position and removes and redraws every connection.
    const RhapsodySubsystem::Ptr dragPackage = syntheticPackage(200);
    scene.displayPackage(dragPackage);
    int connectionItems = 0;
    for (const QGraphicsItem *item : scene.items())
        connectionItems += (item->zValue() >= -3 && item->zValue() <= -1) || item->zValue() >= 99;
    BlockItem *dragged = scene.m_blockItems.value(dragPackage->classes.at(100)->guid);
    const QPointF start = dragged->pos();
    const int steps = 100;
    double worst = 0;
    QElapsedTimer total;
    total.start();
    for (int i = 1; i <= steps; ++i) {
        QElapsedTimer step;
        step.start();
        dragged->setPos(start + QPointF(i * 3, i * 2)); // what a mouse move of the drag does
        // The window's event loop runs between two mouse moves; the scene updates its item
        // index there, which is part of the frame.
        QCoreApplication::processEvents();
        worst = std::max(worst, step.nsecsElapsed() / 1e9);
    }
    printMillis("drag-step", total.nsecsElapsed() / 1e9 / steps,
                QStringLiteral("mean of %1 steps on %2 blocks with %3 connection items redrawn, worst %4 ms "
                               "(target < 16.7 ms)")
                    .arg(steps).arg(scene.m_blockItems.size()).arg(connectionItems).arg(worst * 1e3, 0, 'f', 3));

    const Figure domains = timeBest(repeat, [&] { scene.displayDomainDependencies(); });
    printMillis("domain-view", domains.seconds,
                QStringLiteral("domain overview: %1 packages, %2 arrows (target well under 1000 ms)")
                    .arg(scene.m_packageItems.size()).arg(scene.m_domainConnections.size()));

    // Selecting a sequence diagram larger than the largest real ones (about 10 lifelines, 40
    // messages): the view built, then painted once as the window shows it.
    const RhapsodyDiagram::Ptr sequence = syntheticSequence(16, 80);
    const Figure sequenceView = timeBest(repeat, [&] { scene.displaySequenceDiagram(sequence); });
    const Figure sequencePaint = timeBest(repeat, [&] {
        const QRectF bounds = scene.itemsBoundingRect();
        QImage picture(bounds.size().toSize() / 4, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&picture);
        scene.render(&painter, QRectF(), bounds);
    });
    printMillis("sequence-view", sequenceView.seconds,
                QStringLiteral("sequence diagram of %1 lifelines and %2 messages shown, %3 ms more to paint it "
                               "(target well under 100 ms)")
                    .arg(sequence->items.size())
                    .arg(sequence->connections.size())
                    .arg(sequencePaint.seconds * 1e3, 0, 'f', 3));

    const RhapsodySubsystem::Ptr forcePackage = syntheticPackage(150);
    scene.m_autoLayout = false;
    scene.displayPackage(forcePackage);
    scene.m_autoLayout = true;
    QList<BlockItem *> blocks;
    for (const RhapsodyClass::Ptr &cls : forcePackage->classes) {
        blocks.append(scene.m_blockItems.value(cls->guid));
        // displayPackage lays out before it installs the callbacks: time the layout alone.
        blocks.last()->m_positionChangedCallback = nullptr;
    }
    const Figure force = timeBest(repeat, [&] { scene.layoutForceDirected(blocks); });
    printMillis("force-150", force.seconds,
                QStringLiteral("force-directed layout of %1 blocks (target < 1000 ms)").arg(blocks.size()));
}


// The PDF document of the loaded model, without summaries; scripts/bench compares two sizes.
bool runPdfFigure(const RhapsodyProject::Ptr &project, qint64 inputBytes, const QString &path, int repeat)
{
    PdfModelExporter pdf;
    PdfModelExporter::Options options;
    options.includeAiSummaries = false;
    pdf.setOptions(options);
    pdf.setProject(project);
    bool written = false;
    QObject::connect(&pdf, &PdfModelExporter::exportComplete, [&](bool ok, const QString &) { written = ok; });
    const Figure document = timeBest(repeat, [&] { pdf.exportToFile(path); });
    printFigure("pdf-export", document.seconds, inputBytes,
                written ? QStringLiteral("%1 domains, %2 MB document")
                              .arg(pdf.tocEntries().size()).arg(mb(QFileInfo(path).size()), 0, 'f', 1)
                        : QStringLiteral("FAILED: %1").arg(pdf.lastError()));
    return written;
}

// --- Loads ------------------------------------------------------------------------------

// Keeps the faster of two runs of one figure; a negative time is a figure not run yet.
void keepBest(Figure &best, const Figure &run)
{
    if (best.seconds < 0 || run.seconds < best.seconds)
        best = run;
}

// The load figures: the floor (a bare token pass), the serial and parallel loads and their
// phases, the load with the pre-scan by tokens, the two pre-scans alone, and the memory each
// kind of load adds. Index 0 of the two-kind arrays is the serial load, 1 the parallel one.
struct LoadFigures
{
    LoadFigures(const QString &path, const QStringList &loadFiles, qint64 bytes, int threads)
        : projectPath(path)
        , files(loadFiles)
        , inputBytes(bytes)
        , parallelThreads(threads)
    {
    }

    Figure loadOnce();
    void runAlternating(int repeat, bool runFloor, bool runLoad, bool loads);
    void runParallel(int repeat);
    void runMemory(bool loads);
    void runTokenPrescan(int repeat);
    void printLoads(const Counts &counts, bool runFloor) const;
    void printMemory() const;

    const QString projectPath;
    const QStringList files;
    const qint64 inputBytes;
    const int parallelThreads;

    qint64 tokens = 0;
    bool floorOk = true;
    Figure floor{-1};
    Figure load{-1};
    Figure loadTokens{-1};
    Figure loadParallel{-1};
    Figure scanTokens{-1};
    Figure scanBytes{-1};
    LoadStatus lastStatus;
    bool loaded = false;
    RhapsodyProject::Ptr project;
    QList<qint64> reportTimes; // ns since the start of the load, one per progress report
    double bestPhases[2][3] = {{-1, -1, -1}, {-1, -1, -1}};
    int scanEntries[2] = {0, 0};
    int filesByBytes = 0;
    QStringList fallbacks; // files the byte pre-scan left to the tokens, with the reason
    // Peak resident memory of each kind of load, measured in a process of its own, and the
    // resident size that process had before the load.
    qint64 loadPeak[2] = {-1, -1};
    qint64 loadBase[2] = {-1, -1};
    bool peakReset = true;
    int filesReadAgain = 0; // most of any parallel load

    // How the next loadOnce loads.
    int loadThreads = 1;
    int projectThreads = 0; // threads of the load that made `project`
    bool tokenPrescan = false;
};

// One load; returns its time. The previous model is freed before the clock starts (the
// index's weak references keep the elements' memory until it is cleared).
Figure LoadFigures::loadOnce()
{
    project.reset();
    GuidIndex::instance().clear();
    const int kind = loadThreads > 1 ? 1 : 0;
    reportTimes.clear();
    QElapsedTimer clock;
    clock.start();
    ProjectLoader loader;
    loader.setByteScan(!tokenPrescan);
    loader.setLoadThreads(loadThreads);
    loader.setProgressCallback([&](const LoadStatus &s) {
        reportTimes.append(clock.nsecsElapsed());
        lastStatus = s;
    });
    loaded = loader.loadProject(projectPath);
    Figure timed;
    timed.seconds = clock.nsecsElapsed() / 1e9;
    if (kind == 1)
        filesReadAgain = std::max(filesReadAgain, loader.filesReadAgain());
    project = loader.project();
    projectThreads = loadThreads;
    if (!loaded)
        std::fprintf(stderr, "load failed: %s\n", qPrintable(loader.lastError()));
    // Reports come in a fixed order: structure, index, one scan per package file,
    // packages, one read per package file, resolve, complete. Their times split the load.
    const int n = lastStatus.totalFiles - 1;
    if (!tokenPrescan && n >= 0 && reportTimes.size() == 2 * n + 5) {
        const double phases[3] = {(reportTimes[1] - reportTimes[0]) / 1e9,
                                  (reportTimes[n + 2] - reportTimes[1]) / 1e9,
                                  (reportTimes[2 * n + 3] - reportTimes[n + 2]) / 1e9};
        for (int i = 0; i < 3; ++i)
            if (bestPhases[kind][i] < 0 || phases[i] < bestPhases[kind][i])
                bestPhases[kind][i] = phases[i];
    }
    return timed;
}

// The floor, the serial load and the two pre-scans run alternately, so all see the same
// machine state; the best run of each counts.
void LoadFigures::runAlternating(int repeat, bool runFloor, bool runLoad, bool loads)
{
    for (int i = 0; i < repeat; ++i) {
        if (runFloor)
            keepBest(floor, timeBest(1, [&] { tokens = tokenPass(files, &floorOk); }));
        if (runLoad)
            keepBest(load, loadOnce());
        if (loads) {
            int unused = 0;
            keepBest(scanTokens, timeBest(1, [&] { scanEntries[0] = prescanPass(files, false, &unused); }));
            keepBest(scanBytes,
                     timeBest(1, [&] { scanEntries[1] = prescanPass(files, true, &filesByBytes, &fallbacks); }));
        }
    }
}

// The parallel loads after the serial ones: each kind then reuses the memory that the
// same kind of load freed before it (workers allocate in their own heap arenas).
void LoadFigures::runParallel(int repeat)
{
    loadThreads = parallelThreads;
    for (int i = 0; i < repeat; ++i)
        keepBest(loadParallel, loadOnce());
    loadThreads = 1;
}

// Each kind of load measured in a process of its own that does nothing before it, as a user's
// session starts: in this one the earlier loads leave their freed memory in the heap and the
// figures' own data beside it, and the peak would count them.
void LoadFigures::runMemory(bool loads)
{
    const auto measure = [&](int threads) {
        const int kind = threads > 1 ? 1 : 0;
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--quiet"), QStringLiteral("--only"), QStringLiteral("memory"),
                     QStringLiteral("--threads"), QString::number(threads), projectPath});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::printf("%-12s the %s load's process failed\n", "memory", kind ? "parallel" : "serial");
            return;
        }
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (words.size() == 4 && words.at(0) == "memory") {
            loadBase[kind] = words.at(1).toLongLong();
            loadPeak[kind] = words.at(2).toLongLong();
            peakReset = words.at(3) == "reset" && peakReset;
        }
    };
    if (parallelThreads > 1 && loads)
        measure(parallelThreads);
    measure(1);
    // The model kept for the figures below is the serial load's.
    if (projectThreads != 1 || !project)
        loadOnce();
}

// The child of runMemory: one load, then its resident size before and its peak, in bytes.
int runMemoryChild(const QString &projectPath, int threads)
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const bool reset = resetPeakRss();
    const qint64 base = procStatusBytes("VmRSS");
    ProjectLoader loader;
    loader.setLoadThreads(threads);
    const bool loaded = loader.loadProject(projectPath);
    const qint64 peak = procStatusBytes("VmHWM");
    if (!loaded) {
        std::fprintf(stderr, "load failed: %s\n", qPrintable(loader.lastError()));
        return 2;
    }
    std::printf("memory %lld %lld %s\n", qlonglong(base), qlonglong(peak), reset ? "reset" : "whole");
    return 0;
}

// The load as it was before the byte pre-scan, for comparison; run last so that the
// figures of the default load (phases, memory, model) are those printed.
void LoadFigures::runTokenPrescan(int repeat)
{
    const RhapsodyProject::Ptr kept = project;
    const LoadStatus keptStatus = lastStatus;
    tokenPrescan = true;
    for (int i = 0; i < repeat; ++i)
        keepBest(loadTokens, loadOnce());
    tokenPrescan = false;
    project = kept;
    lastStatus = keptStatus;
}

// The load times and phases, the pre-scans, and each against the floor.
void LoadFigures::printLoads(const Counts &counts, bool runFloor) const
{
    printFigure("load", load.seconds, inputBytes,
                QStringLiteral("%1 packages, %2 elements, %3 warnings, %4 errors")
                    .arg(counts.packages).arg(lastStatus.elementCount)
                    .arg(lastStatus.warnings.size()).arg(lastStatus.errors.size()));
    if (loadParallel.seconds > 0)
        printFigure("load-par", loadParallel.seconds, inputBytes,
                    QStringLiteral("package files read on %1 threads (%2 cores), %3 read again in order")
                        .arg(parallelThreads).arg(QThread::idealThreadCount()).arg(filesReadAgain));
    for (int kind = 0; kind < 2; ++kind) {
        if (bestPhases[kind][0] >= 0)
            std::printf("%-12s %9.3f s  project file, %.3f s GUID pre-scan, %.3f s package files\n",
                        kind ? "phases-par" : "load-phases", bestPhases[kind][0], bestPhases[kind][1],
                        bestPhases[kind][2]);
    }
    if (loadTokens.seconds > 0)
        printFigure("load-tok", loadTokens.seconds, inputBytes,
                    QStringLiteral("the same load with the GUID pre-scan by tokens"));
    if (scanTokens.seconds > 0) {
        printFigure("prescan-tok", scanTokens.seconds, inputBytes,
                    QStringLiteral("%1 entries").arg(scanEntries[0]));
        printFigure("prescan-byte", scanBytes.seconds, inputBytes,
                    QStringLiteral("%1 entries, %2 of %3 files from bytes")
                        .arg(scanEntries[1]).arg(filesByBytes).arg(files.size()));
        printFallbacks("prescan-tok", fallbacks);
    }
    if (runFloor && floor.seconds > 0) {
        printRatio("load/floor", load.seconds / floor.seconds, QStringLiteral("serial, target <= 1.4"));
        if (loadParallel.seconds > 0)
            printRatio("load-par/floor", loadParallel.seconds / floor.seconds,
                       QStringLiteral("%1 threads, target <= 0.4 on 8 cores").arg(parallelThreads));
        if (loadTokens.seconds > 0)
            printRatio("load-tok/floor", loadTokens.seconds / floor.seconds, QString());
        if (scanTokens.seconds > 0) {
            printRatio("prescan-tok/floor", scanTokens.seconds / floor.seconds, QString());
            printRatio("prescan-byte/floor", scanBytes.seconds / floor.seconds, QString());
        }
    }
}

// What the load adds to the process, and the peak of the whole process (which holds the
// application, fonts and the floor's buffers before the load), each against the target.
void LoadFigures::printMemory() const
{
    const auto against = [](double ratio) {
        return QStringLiteral("target <= 1.4: %1").arg(ratio <= 1.4 ? QStringLiteral("met") : QStringLiteral("missed"));
    };
    for (int kind = 0; kind < 2; ++kind) {
        if (loadPeak[kind] <= 0 || !peakReset)
            continue;
        const double added = double(loadPeak[kind] - loadBase[kind]) / inputBytes;
        printRatio(kind ? "load-mem-par" : "load-mem", added,
                   QStringLiteral("of input added by the %1 load: %2 MB (%3)")
                       .arg(kind ? QStringLiteral("parallel") : QStringLiteral("serial"))
                       .arg(mb(loadPeak[kind] - loadBase[kind]), 0, 'f', 1)
                       .arg(against(added)));
    }
    for (int kind = 0; kind < 2; ++kind) {
        if (loadPeak[kind] <= 0)
            continue;
        const double peakRatio = double(loadPeak[kind]) / inputBytes;
        printRatio(kind ? "peak-rss-par" : "peak-rss", peakRatio,
                   QStringLiteral("of input, process peak during the %1 load: %2 MB, %3 MB of it held before "
                                  "the load (%4)")
                       .arg(kind ? QStringLiteral("parallel") : QStringLiteral("serial"))
                       .arg(mb(loadPeak[kind]), 0, 'f', 1)
                       .arg(peakReset ? mb(loadBase[kind]) : 0.0, 0, 'f', 1)
                       .arg(against(peakRatio)));
    }
    if (!peakReset)
        std::printf("%-12s the kernel refused to reset the peak: the peaks are those of the whole run\n", "memory");
}

// The counts to check the load against: the file given, or the generator's one beside the
// project when there is one.
QString expectedStatsPath(const QString &given, const QString &projectPath)
{
    if (!given.isEmpty())
        return given;
    const QFileInfo fi(projectPath);
    const QString beside = fi.absolutePath() + QLatin1Char('/') + fi.completeBaseName()
                           + QStringLiteral(".stats.json");
    return QFileInfo::exists(beside) ? beside : QString();
}

// --- Output of the loaded model ----------------------------------------------------------

// Project tree of the loaded model, every package expanded.
void runTreeFigure(const RhapsodyProject::Ptr &project, int repeat)
{
    RhapsodyTreeModel tree;
    int nodes = 0;
    double build = -1;
    const Figure whole = timeBest(repeat, [&] {
        double b = 0;
        nodes = buildWholeTree(tree, project, &b);
        if (build < 0 || b < build)
            build = b;
    });
    std::printf("%-12s %9.3f s  build %.3f s, then every package expanded: %d nodes\n", "tree",
                whole.seconds, build, nodes);
    tree.clear();
}

struct JsonFigures
{
    Figure save;
    Figure open;
    bool roundTripOk = false; // saved, opened, and the counts of the loaded model
};

// JSON save of the loaded model into jsonDir and open of what was saved.
JsonFigures runJsonFigures(const RhapsodyProject::Ptr &project, const Counts &counts, const QString &jsonDir,
                           int repeat)
{
    JsonFigures figures;
    bool saved = false;
    JsonExporter writer;
    figures.save = timeBest(repeat, [&] {
        QDir(jsonDir).removeRecursively();
        saved = writer.exportProject(project, QDir(jsonDir));
    });
    const qint64 jsonBytes = folderSize(jsonDir);
    printFigure("json-save", figures.save.seconds, jsonBytes,
                saved ? QStringLiteral("%1 files, %2 MB").arg(writer.exportedFileCount()).arg(mb(jsonBytes), 0, 'f', 1)
                      : QStringLiteral("FAILED: %1").arg(writer.lastError()));
    RhapsodyProject::Ptr reopened;
    JsonImporter reader;
    figures.open = timeBest(repeat, [&] {
        reopened.reset();
        reopened = reader.importProject(jsonDir + QStringLiteral("/project.json"));
    });
    const Counts reCounts = countModel(reopened);
    printFigure("json-open", figures.open.seconds, jsonBytes,
                reopened ? QStringLiteral("%1 packages, %2 classes, %3 attributes")
                               .arg(reCounts.packages).arg(reCounts.classes).arg(reCounts.attributes)
                         : QStringLiteral("FAILED: %1").arg(reader.lastError()));
    figures.roundTripOk = saved && reopened && reCounts.packages == counts.packages
        && reCounts.classes == counts.classes && reCounts.attributes == counts.attributes;
    if (!figures.roundTripOk)
        std::printf("check        JSON round trip differs from the loaded model\n");
    return figures;
}

// IDL export of every package, nested ones included, as the window's export does.
Figure runIdlFigure(const RhapsodyProject::Ptr &project, const QString &idlDir, int repeat)
{
    QList<RhapsodySubsystem::Ptr> packages;
    collectPackages(project->subsystems, packages);
    int idlFiles = 0;
    IdlExporter idl;
    const Figure idlExport = timeBest(repeat, [&] {
        QDir(idlDir).removeRecursively();
        idlFiles = idl.exportAll(packages, QDir(idlDir));
    });
    const qint64 idlBytes = folderSize(idlDir);
    printFigure("idl-export", idlExport.seconds, idlBytes,
                QStringLiteral("%1 files, %2 MB, %3 structs").arg(idlFiles).arg(mb(idlBytes), 0, 'f', 1)
                    .arg(idl.exportedClassCount));
    return idlExport;
}

// --- Many packages ----------------------------------------------------------------------

// Processor time of the whole process: the case compares two sizes, and other processes on a
// busy machine must not bend the ratio.
double processSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double bestProcessTime(int repeat, const std::function<void()> &run)
{
    double best = -1;
    for (int i = 0; i < repeat; ++i) {
        const double start = processSeconds();
        run();
        const double s = processSeconds() - start;
        if (best < 0 || s < best)
            best = s;
    }
    return best;
}

QString benchGuid(int kind, int n)
{
    return QStringLiteral("GUID %1-0000-4000-8000-%2")
        .arg(kind, 8, 16, QLatin1Char('0'))
        .arg(n, 12, 16, QLatin1Char('0'));
}

// A Rhapsody project of n packages, each in its own file with an enumeration and a block
// whose attribute is typed by the enumeration of the package before it (the first package
// uses its own). Returns the project file.
QString writeManyPackagesProject(const QString &dir, int n)
{
    QDir(dir).mkpath(QStringLiteral("Many_rpy"));
    const auto packageName = [](int i) { return QStringLiteral("Pkg_%1").arg(i, 5, 10, QLatin1Char('0')); };
    QString project = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive version=\"1\">\n"
                                     "\t<version>9.0.1</version>\n\t<lang>C++</lang>\n\t<RHAPSODY-MODEL>\n"
                                     "\t\t<IProject type=\"e\">\n\t\t\t<_id>%1</_id>\n\t\t\t<_name>Many</_name>\n"
                                     "\t\t\t<AggregatesList type=\"e\">\n")
                          .arg(benchGuid(1, 0));
    for (int i = 0; i < n; ++i)
        project += QStringLiteral("\t\t\t\t<value>%1</value>\n").arg(benchGuid(2, i));
    project += QStringLiteral("\t\t\t</AggregatesList>\n\t\t</IProject>\n");
    for (int i = 0; i < n; ++i) {
        project += QStringLiteral("\t\t<ISubsystem type=\"e\">\n\t\t\t<_id>%1</_id>\n\t\t\t<_name>%2</_name>\n"
                                  "\t\t\t<_persistAs>Many_rpy\\%2</_persistAs>\n"
                                  "\t\t\t<_partOfTheModelKind>explicit</_partOfTheModelKind>\n\t\t</ISubsystem>\n")
                       .arg(benchGuid(2, i), packageName(i));

        const int used = i > 0 ? i - 1 : 0;
        const QString package =
            QStringLiteral(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive version=\"1\">\n"
                "\t<version>9.0.1</version>\n\t<RHAPSODY-MODEL>\n"
                "\t\t<ISubsystem type=\"e\">\n\t\t\t<_id>%1</_id>\n\t\t\t<_name>%2</_name>\n"
                "\t\t\t<_persistAs>Many_rpy\\%2</_persistAs>\n"
                "\t\t\t<_partOfTheModelKind>explicit</_partOfTheModelKind>\n"
                "\t\t\t<AggregatesList type=\"e\">\n\t\t\t\t<value>%3</value>\n\t\t\t\t<value>%4</value>\n"
                "\t\t\t</AggregatesList>\n\t\t</ISubsystem>\n"
                "\t\t<IType type=\"e\">\n\t\t\t<_id>%3</_id>\n\t\t\t<_name>Kind_%5</_name>\n"
                "\t\t\t<_kind>Enumeration</_kind>\n\t\t\t<AggregatesList type=\"e\">\n"
                "\t\t\t\t<value>%6</value>\n\t\t\t\t<value>%7</value>\n\t\t\t</AggregatesList>\n\t\t</IType>\n"
                "\t\t<IEnumerationLiteral type=\"e\">\n\t\t\t<_id>%6</_id>\n\t\t\t<_name>Off</_name>\n"
                "\t\t\t<_value>0</_value>\n\t\t</IEnumerationLiteral>\n"
                "\t\t<IEnumerationLiteral type=\"e\">\n\t\t\t<_id>%7</_id>\n\t\t\t<_name>On</_name>\n"
                "\t\t\t<_value>1</_value>\n\t\t</IEnumerationLiteral>\n"
                "\t\t<IClass type=\"e\">\n\t\t\t<_id>%4</_id>\n\t\t\t<_name>Block_%5</_name>\n"
                "\t\t\t<AggregatesList type=\"e\">\n\t\t\t\t<value>%8</value>\n\t\t\t</AggregatesList>\n"
                "\t\t\t<_classModifier>Unspecified</_classModifier>\n\t\t</IClass>\n"
                "\t\t<IAttribute type=\"e\">\n\t\t\t<_id>%8</_id>\n\t\t\t<_name>kind</_name>\n"
                "\t\t\t<_typeOf type=\"a\">\n\t\t\t\t<IHandle type=\"a\">\n"
                "\t\t\t\t\t<_hm2Class>IType</_hm2Class>\n"
                "\t\t\t\t\t<_hfilename type=\"a\">%9.sbsx</_hfilename>\n"
                "\t\t\t\t\t<_hsubsystem type=\"a\">%9</_hsubsystem>\n"
                "\t\t\t\t\t<_hname type=\"a\">Kind_%10</_hname>\n"
                "\t\t\t\t\t<_hid>%11</_hid>\n"
                "\t\t\t\t</IHandle>\n\t\t\t</_typeOf>\n\t\t\t<_multiplicity>1</_multiplicity>\n\t\t</IAttribute>\n"
                "\t</RHAPSODY-MODEL>\n</RhapsodyArchive>\n")
                .arg(benchGuid(2, i), packageName(i), benchGuid(6, i), benchGuid(3, i), QString::number(i),
                     benchGuid(8, 2 * i), benchGuid(8, 2 * i + 1), benchGuid(4, i), packageName(used))
                .arg(used)
                .arg(benchGuid(6, used));
        QFile f(dir + QStringLiteral("/Many_rpy/") + packageName(i) + QStringLiteral(".sbsx"));
        if (f.open(QIODevice::WriteOnly))
            f.write(package.toUtf8());
    }
    project += QStringLiteral("\t</RHAPSODY-MODEL>\n</RhapsodyArchive>\n");
    const QString path = dir + QStringLiteral("/Many.rpyx");
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(project.toUtf8());
    return path;
}

// The steps that start from files are timed as a user runs them, each in a process that has
// done nothing before: the Rhapsody load and the JSON open as a session starts, the IDL export
// after a serial load as `quillmar -e` runs it, the converter as `idl2quillmar` runs it. In this
// process they would work beside the models and the freed memory of the steps and rounds
// before them, which no such run has (glibc's malloc files a freed model's blocks in its free
// lists, and every allocation after it sifts through them). The JSON save works on the model
// the window holds, and is timed here. Returns the step's processor time, or -1.
double runPackagesStepChild(const QString &step, const QString &input, const QString &output)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--quiet"), QStringLiteral("--only"), QStringLiteral("packages-step"),
                 step, input, output});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::printf("check        the %s process failed: %s\n", qPrintable(step),
                    child.readAllStandardError().trimmed().constData());
        return -1;
    }
    const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
    return words.size() == 2 && words.at(0) == "seconds" ? words.at(1).toDouble() : -1;
}

// The child of runPackagesStepChild: the step once, its processor time printed (the load's
// output folder is not used).
int runPackagesStep(const QString &step, const QString &input, const QString &output)
{
    double seconds = 0;
    if (step == QLatin1String("idl-export")) {
        ProjectLoader loader;
        loader.setLoadThreads(1);
        if (!loader.loadProject(input)) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(loader.lastError()));
            return 2;
        }
        QList<RhapsodySubsystem::Ptr> packages;
        collectPackages(loader.project()->subsystems, packages);
        IdlExporter idl;
        const double start = processSeconds();
        const int written = idl.exportAll(packages, QDir(output));
        seconds = processSeconds() - start;
        if (written != packages.size()) {
            std::fprintf(stderr, "%d of %lld packages exported\n", written, qlonglong(packages.size()));
            return 2;
        }
    } else if (step == QLatin1String("rhapsody-load")) {
        ProjectLoader loader;
        loader.setLoadThreads(1);
        const double start = processSeconds();
        const bool loaded = loader.loadProject(input);
        seconds = processSeconds() - start;
        if (!loaded) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(loader.lastError()));
            return 2;
        }
    } else if (step == QLatin1String("json-open")) {
        JsonImporter reader;
        const double start = processSeconds();
        const RhapsodyProject::Ptr opened = reader.importProject(input);
        seconds = processSeconds() - start;
        if (!opened) {
            std::fprintf(stderr, "open failed: %s\n", qPrintable(reader.lastError()));
            return 2;
        }
    } else if (step == QLatin1String("idl2quillmar")) {
        FILE *sink = std::fopen("/dev/null", "w");
        if (!sink)
            return 2;
        idl2quillmar::Converter converter(sink, sink);
        idl2quillmar::Converter::Options options;
        options.inputDir = input;
        options.outputDir = output;
        options.projectName = QStringLiteral("Many");
        options.uuidNamespace = QUuid::fromString(QLatin1String("f47ac10b-58cc-4372-a567-0e02b2c3d479"));
        const double start = processSeconds();
        const int status = converter.run(options);
        seconds = processSeconds() - start;
        std::fclose(sink);
        if (status != 0) {
            std::fprintf(stderr, "converter status %d\n", status);
            return 2;
        }
    } else {
        std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
        return 1;
    }
    std::printf("seconds %.6f\n", seconds);
    return 0;
}

struct ManyPackagesFigures
{
    double load = 0;
    double save = 0;
    double open = 0;
    double idl = 0;
    double convert = 0;
    // On the converted project, whose packages are domains: the window's views of it.
    double detect = 0;
    double tree = 0;
    double domains = 0;
    double types = 0;
    bool ok = false;
};

// One size of the case: the project is loaded, saved as JSON and opened again, exported as
// IDL, and the IDL converted back; the converted project is analysed, shown as a tree and in
// the two overviews. Every step the best of repeat runs.
ManyPackagesFigures runManyPackagesSize(int n, int repeat)
{
    ManyPackagesFigures f;
    // Every step writes a file per package, each synced to the disk before it replaces the
    // old one; in memory the syncs cost nothing, and the case runs in minutes, not hours.
    const QString shm = QStringLiteral("/dev/shm");
    QTemporaryDir tmp(QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
                          ? shm + QStringLiteral("/quillmar-bench-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/quillmar-bench-XXXXXX"));
    const QString projectPath = writeManyPackagesProject(tmp.filePath(QStringLiteral("rhapsody")), n);
    warmUp(folderModelFiles(projectPath));
    const auto bestChild = [repeat](const QString &step, const QString &input, const QString &output) {
        double best = -1;
        for (int i = 0; i < repeat; ++i) {
            QDir(output).removeRecursively();
            const double s = runPackagesStepChild(step, input, output);
            if (s >= 0 && (best < 0 || s < best))
                best = s;
        }
        return best;
    };
    f.load = bestChild(QStringLiteral("rhapsody-load"), projectPath, tmp.filePath(QStringLiteral("unused")));
    // The model the window saves, loaded here as the child loaded it.
    RhapsodyProject::Ptr project;
    {
        GuidIndex::instance().clear();
        ProjectLoader loader;
        loader.setLoadThreads(1);
        loader.loadProject(projectPath);
        project = loader.project();
    }
    const Counts counts = countModel(project);

    const QString jsonDir = tmp.filePath(QStringLiteral("json"));
    bool saved = false;
    JsonExporter writer;
    f.save = bestProcessTime(repeat, [&] {
        QDir(jsonDir).removeRecursively();
        saved = writer.exportProject(project, QDir(jsonDir));
    });
    const QString manifest = jsonDir + QStringLiteral("/project.json");
    f.open = bestChild(QStringLiteral("json-open"), manifest, tmp.filePath(QStringLiteral("unused")));
    const Counts reCounts = countModel(JsonImporter().importProject(manifest));
    GuidIndex::instance().clear();

    const QString idlDir = tmp.filePath(QStringLiteral("idl"));
    f.idl = bestChild(QStringLiteral("idl-export"), projectPath, idlDir);
    const int idlFiles = int(QDir(idlDir).entryList({QStringLiteral("*.idl")}, QDir::Files).size());

    const QString convertedDir = tmp.filePath(QStringLiteral("converted"));
    f.convert = bestChild(QStringLiteral("idl2quillmar"), idlDir, convertedDir);
    const int status = f.load >= 0 && f.open >= 0 && f.idl >= 0 && f.convert >= 0 ? 0 : 1;
    const int converted = int(QDir(convertedDir).entryList({QStringLiteral("*.json")}, QDir::Files).size());

    project.reset();
    GuidIndex::instance().clear();
    const RhapsodyProject::Ptr domains = JsonImporter().importProject(convertedDir + QStringLiteral("/project.json"));
    int patterns = -1;
    int nodes = 0;
    int boxes = 0;
    if (domains) {
        LdmPatternDetector detector;
        f.detect = bestProcessTime(repeat, [&] {
            detector.analyzeProject(domains);
            patterns = int(detector.patterns.size());
        });
        RhapsodyTreeModel tree;
        f.tree = bestProcessTime(repeat, [&] {
            double build = 0;
            nodes = buildWholeTree(tree, domains, &build);
        });
        tree.clear();
        DiagramScene scene;
        scene.setProject(domains);
        // The window's event loop runs after a view is drawn and polishes the new items; a scene
        // cleared with all of them still waiting searches that list for each item it removes.
        f.domains = bestProcessTime(repeat, [&] {
            scene.displayDomainDependencies();
            QCoreApplication::processEvents();
            boxes = int(scene.m_packageItems.size());
        });
        f.types = bestProcessTime(repeat, [&] {
            scene.displayTypeHierarchy();
            QCoreApplication::processEvents();
        });
        scene.clearScene();
    }

    f.ok = counts.packages == n && counts.classes == n && counts.attributes == n && saved
        && reCounts.packages == n && reCounts.classes == n && idlFiles == n && status == 0
        && converted == n + 1 && domains && patterns >= 0 && nodes > n && boxes == n;
    if (!f.ok)
        std::printf("check        %d packages: loaded %d packages, %d classes; JSON %s, reopened %d packages; "
                    "%d IDL files; converter status %d, %d JSON files; %d tree nodes, %d domain boxes\n",
                    n, counts.packages, counts.classes, saved ? "saved" : "NOT saved", reCounts.packages,
                    idlFiles, status, converted, nodes, boxes);
    GuidIndex::instance().clear();
    return f;
}

// 1,000 and 10,000 small packages: each step's processor time and the ratio for ten times the
// packages, which stays at or under 11 when every step grows linearly. The two sizes run in
// turns and the fastest run of each step counts, so that a machine that gets busier or
// quieter meanwhile bends both sizes alike.
bool runManyPackagesFigures(int repeat)
{
#ifdef __GLIBC__
    // Memory the process frees stays with it: a run that needs fresh pages pays the kernel for
    // each, and the large size would pay for more of them than the small one.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    const int small = 1000;
    const int large = 10 * small;
    ManyPackagesFigures s;
    ManyPackagesFigures l;
    bool ok = true;
    const auto keepBest = [](ManyPackagesFigures &best, const ManyPackagesFigures &run, bool first) {
        double ManyPackagesFigures::*const steps[] = {&ManyPackagesFigures::load,   &ManyPackagesFigures::save,
                                                      &ManyPackagesFigures::open,   &ManyPackagesFigures::idl,
                                                      &ManyPackagesFigures::convert, &ManyPackagesFigures::detect,
                                                      &ManyPackagesFigures::tree,   &ManyPackagesFigures::domains,
                                                      &ManyPackagesFigures::types};
        for (double ManyPackagesFigures::*step : steps)
            best.*step = first ? run.*step : std::min(best.*step, run.*step);
    };
    // The first round also settles the allocator on both sizes.
    const int rounds = std::max(repeat, 3) + 1;
    for (int round = 0; round < rounds; ++round) {
        const ManyPackagesFigures smallRun = runManyPackagesSize(small, 1);
        const ManyPackagesFigures largeRun = runManyPackagesSize(large, 1);
        ok = ok && smallRun.ok && largeRun.ok;
        keepBest(s, smallRun, round == 0);
        keepBest(l, largeRun, round == 0);
        std::printf("%-18s round %d of %d done\n", "pkgs", round + 1, rounds);
        std::fflush(stdout);
    }
    // The window's steps take milliseconds at 1,000 packages, where all they touch stays in the
    // processor's cache and at 10,000 does not: their time ratio shows the cache more than the
    // work, so they are printed without the target.
    const struct
    {
        const char *name;
        double small;
        double large;
        bool target;
    } steps[] = {{"rhapsody-load", s.load, l.load, true},
                 {"json-save", s.save, l.save, true},
                 {"json-open", s.open, l.open, true},
                 {"idl-export", s.idl, l.idl, true},
                 {"idl2quillmar", s.convert, l.convert, true},
                 {"ldm-detect", s.detect, l.detect, false},
                 {"tree", s.tree, l.tree, false},
                 {"domain-view", s.domains, l.domains, false},
                 {"type-view", s.types, l.types, false}};
    bool linear = true;
    for (const auto &step : steps) {
        const double ratio = step.small > 0 ? step.large / step.small : 0;
        if (step.target)
            linear = linear && ratio <= 11;
        std::printf("%-18s %6.2f x   %s of %d packages %.3f s, of %d packages %.3f s (processor time%s)\n",
                    QStringLiteral("pkgs-%1").arg(QLatin1String(step.name)).toLatin1().constData(), ratio,
                    step.name, small, step.small, large, step.large, step.target ? "; target <= 11" : "");
    }
    std::fflush(stdout);
    return ok && linear;
}

// --- Four times the input ----------------------------------------------------------------

// Inputs whose cost once grew with the square of their size, each at a size and at four times
// it: a chart that lists one graphic's id n times, with n lines from that graphic (the
// Rhapsody reader), and one enumeration of n literals (the Rhapsody reader, the converter on
// it as IDL, and quillmar -e's export of what the converter wrote). Each step runs in a
// process of its own, which measures its processor time and the peak of its memory.

constexpr int kChartSmall = 1500;
constexpr int kLiteralsSmall = 5000;

// Writes text to path; false when it cannot.
bool writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// The folder of one package file: one diagram whose chart lists the graphic of block Hub n
// times, and n association lines from that graphic to the graphic of block Leaf.
QString writeRepeatedIdChart(const QString &dir, int n)
{
    QDir().mkpath(dir);
    QString text = QStringLiteral(
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive version=\"1\">\n"
                       "\t<version>9.0.1</version>\n\t<RHAPSODY-MODEL>\n"
                       "\t\t<ISubsystem type=\"e\">\n\t\t\t<_id>%1</_id>\n\t\t\t<_name>Chart</_name>\n\t\t</ISubsystem>\n"
                       "\t\t<IClass type=\"e\">\n\t\t\t<_id>%2</_id>\n\t\t\t<_name>Hub</_name>\n\t\t</IClass>\n"
                       "\t\t<IClass type=\"e\">\n\t\t\t<_id>%3</_id>\n\t\t\t<_name>Leaf</_name>\n\t\t</IClass>\n"
                       "\t\t<IDiagram type=\"e\">\n\t\t\t<_id>%4</_id>\n\t\t\t<_name>Hub lines</_name>\n\t\t</IDiagram>\n"
                       "\t\t<CGIClassChart type=\"e\">\n\t\t\t<_id>%5</_id>\n"
                       "\t\t\t<m_pModelObject type=\"r\">\n\t\t\t\t<IHandle type=\"a\">\n"
                       "\t\t\t\t\t<_hm2Class>IDiagram</_hm2Class>\n\t\t\t\t\t<_hid>%4</_hid>\n"
                       "\t\t\t\t</IHandle>\n\t\t\t</m_pModelObject>\n\t\t\t<AggregatesList type=\"e\">\n")
                       .arg(benchGuid(2, 0), benchGuid(3, 0), benchGuid(3, 1), benchGuid(9, 0), benchGuid(10, 0));
    text.reserve(n * 700);
    const QString hub = benchGuid(11, 0);
    const QString leaf = benchGuid(11, 1);
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("\t\t\t\t<value>%1</value>\n").arg(hub);
    text += QStringLiteral("\t\t\t\t<value>%1</value>\n\t\t\t</AggregatesList>\n\t\t</CGIClassChart>\n").arg(leaf);
    const auto block = [&](const QString &id, const QString &model, const QString &name, int x) {
        text += QStringLiteral("\t\t<CGIClass type=\"e\">\n\t\t\t<_id>%1</_id>\n"
                               "\t\t\t<m_pModelObject type=\"r\">\n\t\t\t\t<IHandle type=\"a\">\n"
                               "\t\t\t\t\t<_hm2Class>IClass</_hm2Class>\n\t\t\t\t\t<_hid>%2</_hid>\n"
                               "\t\t\t\t</IHandle>\n\t\t\t</m_pModelObject>\n"
                               "\t\t\t<m_name type=\"a\">\n\t\t\t\t<CGIText type=\"a\">\n\t\t\t\t\t<m_str>%3</m_str>\n"
                               "\t\t\t\t</CGIText>\n\t\t\t</m_name>\n"
                               "\t\t\t<m_transform>0.1 0 0 0.1 %4 40</m_transform>\n"
                               "\t\t\t<m_polygon>4 0 0 0 800 1200 800 1200 0 </m_polygon>\n\t\t</CGIClass>\n")
                    .arg(id, model, name)
                    .arg(x);
    };
    block(hub, benchGuid(3, 0), QStringLiteral("Hub"), 40);
    block(leaf, benchGuid(3, 1), QStringLiteral("Leaf"), 400);
    for (int i = 0; i < n; ++i) {
        text += QStringLiteral("\t\t<CGIAssociationEnd type=\"e\">\n\t\t\t<_id>%1</_id>\n"
                               "\t\t\t<m_pSource>%2</m_pSource>\n\t\t\t<m_pTarget>%3</m_pTarget>\n"
                               "\t\t\t<m_SourcePort>1200 %4</m_SourcePort>\n\t\t\t<m_TargetPort>0 %4</m_TargetPort>\n"
                               "\t\t</CGIAssociationEnd>\n")
                    .arg(benchGuid(12, i), hub, leaf)
                    .arg(i % 800);
    }
    text += QStringLiteral("\t</RHAPSODY-MODEL>\n</RhapsodyArchive>\n");
    return writeFile(dir + QStringLiteral("/Chart.sbsx"), text) ? dir : QString();
}

// The folder of one package file that holds one enumeration of n literals.
QString writeLiteralsPackage(const QString &dir, int n)
{
    QDir().mkpath(dir);
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<RhapsodyArchive version=\"1\">\n"
                                  "\t<version>9.0.1</version>\n\t<RHAPSODY-MODEL>\n"
                                  "\t\t<ISubsystem type=\"e\">\n\t\t\t<_id>%1</_id>\n\t\t\t<_name>Kinds</_name>\n"
                                  "\t\t\t<AggregatesList type=\"e\">\n\t\t\t\t<value>%2</value>\n"
                                  "\t\t\t</AggregatesList>\n\t\t</ISubsystem>\n"
                                  "\t\t<IType type=\"e\">\n\t\t\t<_id>%2</_id>\n\t\t\t<_name>Kind</_name>\n"
                                  "\t\t\t<_kind>Enumeration</_kind>\n\t\t\t<AggregatesList type=\"e\">\n")
                       .arg(benchGuid(2, 0), benchGuid(6, 0));
    text.reserve(n * 200);
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("\t\t\t\t<value>%1</value>\n").arg(benchGuid(8, i));
    text += QStringLiteral("\t\t\t</AggregatesList>\n\t\t</IType>\n");
    for (int i = 0; i < n; ++i) {
        text += QStringLiteral("\t\t<IEnumerationLiteral type=\"e\">\n\t\t\t<_id>%1</_id>\n\t\t\t<_name>L_%2</_name>\n"
                               "\t\t\t<_value>%2</_value>\n\t\t</IEnumerationLiteral>\n")
                    .arg(benchGuid(8, i))
                    .arg(i);
    }
    text += QStringLiteral("\t</RHAPSODY-MODEL>\n</RhapsodyArchive>\n");
    return writeFile(dir + QStringLiteral("/Kinds.sbsx"), text) ? dir : QString();
}

// The folder of one IDL file that declares one enumeration of n literals.
QString writeLiteralsIdl(const QString &dir, int n)
{
    QDir().mkpath(dir);
    QString text = QStringLiteral("module P_Kinds_PSM\n{\n   enum T_Kind\n   {\n");
    text.reserve(n * 16);
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("      L_%1%2\n").arg(i).arg(i + 1 < n ? QStringLiteral(",") : QString());
    text += QStringLiteral("   };\n};\n");
    return writeFile(dir + QStringLiteral("/P_Kinds_PSM.idl"), text) ? dir : QString();
}

// The enumerations' literal counts of a project, one figure per type.
QList<int> literalCounts(const RhapsodyProject::Ptr &project)
{
    QList<RhapsodySubsystem::Ptr> packages;
    if (project)
        collectPackages(project->subsystems, packages);
    QList<int> counts;
    for (const RhapsodySubsystem::Ptr &package : std::as_const(packages)) {
        for (const RhapsodyType::Ptr &type : package->types)
            counts.append(int(type->literals.size()));
    }
    return counts;
}

// The child of runFourfoldStep: one step with n as its size, then its processor time, the
// resident size before it and the peak during it.
int runFourfoldStepChild(const QString &step, int n, const QString &input, const QString &output)
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
    const bool reset = resetPeakRss();
    const qint64 base = procStatusBytes("VmRSS");
    const double start = processSeconds();
    QString failure;
    if (step == QLatin1String("chart-load") || step == QLatin1String("enum-load")) {
        ProjectLoader loader;
        loader.setLoadThreads(1);
        if (!loader.loadDirectory(input)) {
            failure = QStringLiteral("load failed: ") + loader.lastError();
        } else if (step == QLatin1String("enum-load")) {
            if (literalCounts(loader.project()) != QList<int>{n})
                failure = QStringLiteral("not one enumeration of %1 literals").arg(n);
        } else {
            const RhapsodySubsystem::Ptr package = loader.project()->subsystems.value(0);
            const RhapsodyDiagram::Ptr diagram = package ? package->diagrams.value(0) : nullptr;
            if (!diagram || diagram->connections.size() < n)
                failure = QStringLiteral("the chart's %1 lines were not read").arg(n);
        }
    } else if (step == QLatin1String("enum-convert")) {
        FILE *sink = std::fopen("/dev/null", "w");
        if (!sink)
            return 2;
        idl2quillmar::Converter converter(sink, sink);
        idl2quillmar::Converter::Options options;
        options.inputDir = input;
        options.outputDir = output;
        options.projectName = QStringLiteral("Kinds");
        options.uuidNamespace = QUuid::fromString(QLatin1String("f47ac10b-58cc-4372-a567-0e02b2c3d479"));
        const int status = converter.run(options);
        std::fclose(sink);
        if (status != 0)
            failure = QStringLiteral("converter status %1").arg(status);
    } else if (step == QLatin1String("enum-export")) {
        // quillmar -e on the converter's project: open the JSON, export every package as IDL.
        JsonImporter reader;
        const RhapsodyProject::Ptr project = reader.importProject(input + QStringLiteral("/project.json"));
        QList<RhapsodySubsystem::Ptr> packages;
        if (project)
            collectPackages(project->subsystems, packages);
        IdlExporter idl;
        if (!project)
            failure = QStringLiteral("open failed: ") + reader.lastError();
        else if (literalCounts(project) != QList<int>{n})
            failure = QStringLiteral("not one enumeration of %1 literals").arg(n);
        else if (idl.exportAll(packages, QDir(output)) != 1)
            failure = QStringLiteral("no IDL file written");
    } else {
        std::fprintf(stderr, "unknown step %s\n", qPrintable(step));
        return 1;
    }
    const double seconds = processSeconds() - start;
    const qint64 peak = procStatusBytes("VmHWM");
    if (!failure.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failure));
        return 2;
    }
    std::printf("fourfold %.6f %lld %lld %s\n", seconds, qlonglong(base), qlonglong(peak), reset ? "reset" : "whole");
    return 0;
}

struct FourfoldFigure
{
    double seconds = -1;
    qint64 bytes = -1;  // the peak above the resident size at the start
    bool peakReset = true;
};

// The best of repeat runs of one step in processes of their own (the output folder emptied
// before each).
FourfoldFigure runFourfoldStep(const QString &step, int n, const QString &input, const QString &output, int repeat)
{
    FourfoldFigure best;
    for (int i = 0; i < repeat; ++i) {
        QDir(output).removeRecursively();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--quiet"), QStringLiteral("--only"), QStringLiteral("fourfold-step"), step,
                     QString::number(n), input, output});
        if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
            std::printf("check        the %s process of size %d failed: %s\n", qPrintable(step), n,
                        child.readAllStandardError().trimmed().constData());
            return FourfoldFigure();
        }
        const QList<QByteArray> words = child.readAllStandardOutput().trimmed().split(' ');
        if (words.size() != 5 || words.at(0) != "fourfold")
            return FourfoldFigure();
        const double seconds = words.at(1).toDouble();
        const qint64 bytes = words.at(3).toLongLong() - words.at(2).toLongLong();
        best.seconds = best.seconds < 0 ? seconds : std::min(best.seconds, seconds);
        best.bytes = best.bytes < 0 ? bytes : std::min(best.bytes, bytes);
        best.peakReset = best.peakReset && words.at(4) == "reset";
    }
    return best;
}

// Every step at its size and at four times it: processor time and peak memory of each, and
// the ratios, which stay at or under 4.4 when the step grows linearly.
bool runFourfoldFigures(int repeat)
{
    const QString shm = QStringLiteral("/dev/shm");
    QTemporaryDir tmp(QFileInfo(shm).isDir() && QFileInfo(shm).isWritable()
                          ? shm + QStringLiteral("/quillmar-bench-XXXXXX")
                          : QDir::tempPath() + QStringLiteral("/quillmar-bench-XXXXXX"));
    const auto folder = [&](const QString &name, int n) {
        return tmp.filePath(QStringLiteral("%1-%2").arg(name).arg(n));
    };
    struct Step
    {
        const char *name;
        const char *what;
        const char *unit;
        int small;
        FourfoldFigure figures[2];
    };
    Step steps[] = {{"chart-load", "Rhapsody read of the N x M chart", "ids and lines", kChartSmall, {}},
                    {"enum-load", "Rhapsody read of the enumeration", "literals", kLiteralsSmall, {}},
                    {"enum-convert", "enumeration's conversion by idl2quillmar", "literals", kLiteralsSmall, {}},
                    {"enum-export", "converted enumeration's quillmar -e export", "literals", kLiteralsSmall, {}}};
    bool ok = true;
    for (int size = 0; size < 2; ++size) {
        const int chart = kChartSmall * (size ? 4 : 1);
        const int literals = kLiteralsSmall * (size ? 4 : 1);
        const QString chartDir = writeRepeatedIdChart(folder(QStringLiteral("chart"), chart), chart);
        const QString enumDir = writeLiteralsPackage(folder(QStringLiteral("enum-rhapsody"), literals), literals);
        const QString idlDir = writeLiteralsIdl(folder(QStringLiteral("enum-idl"), literals), literals);
        const QString convertedDir = folder(QStringLiteral("enum-json"), literals);
        if (chartDir.isEmpty() || enumDir.isEmpty() || idlDir.isEmpty()) {
            std::printf("check        the inputs could not be written to %s\n", qPrintable(tmp.path()));
            return false;
        }
        const QString unused = folder(QStringLiteral("unused"), 0);
        steps[0].figures[size] = runFourfoldStep(QStringLiteral("chart-load"), chart, chartDir, unused, repeat);
        steps[1].figures[size] = runFourfoldStep(QStringLiteral("enum-load"), literals, enumDir, unused, repeat);
        // The converter's last run stays for the export to read.
        steps[2].figures[size] = runFourfoldStep(QStringLiteral("enum-convert"), literals, idlDir, convertedDir, repeat);
        steps[3].figures[size] = runFourfoldStep(QStringLiteral("enum-export"), literals, convertedDir,
                                                 folder(QStringLiteral("enum-exported"), literals), repeat);
    }
    bool linear = true;
    bool peakReset = true;
    for (const Step &step : steps) {
        const FourfoldFigure &s = step.figures[0];
        const FourfoldFigure &l = step.figures[1];
        if (s.seconds < 0 || l.seconds < 0) {
            ok = false;
            continue;
        }
        peakReset = peakReset && s.peakReset && l.peakReset;
        const double time = s.seconds > 0 ? l.seconds / s.seconds : 0;
        const double memory = s.bytes > 0 ? double(l.bytes) / double(s.bytes) : 0;
        linear = linear && time <= 4.4 && memory <= 4.4;
        const QString name = QStringLiteral("4x-%1").arg(QLatin1String(step.name));
        std::printf("%-20s %6.2f x   processor time of the %s: %d %s %.3f s, %d %s %.3f s (target <= 4.4)\n",
                    qPrintable(name), time, step.what, step.small, step.unit, s.seconds, 4 * step.small, step.unit,
                    l.seconds);
        std::printf("%-20s %6.2f x   peak memory of the %s above its start: %d %s %.1f MB, %d %s %.1f MB "
                    "(target <= 4.4)\n",
                    qPrintable(name + QStringLiteral("-mem")), memory, step.what, step.small, step.unit, mb(s.bytes),
                    4 * step.small, step.unit, mb(l.bytes));
    }
    if (!peakReset)
        std::printf("%-12s the kernel refused to reset the peak: the peaks are those of the whole process\n", "memory");
    std::fflush(stdout);
    return ok && linear;
}

#ifdef QUILLMAR_BENCH_CHAT
// --- Chat dock ---------------------------------------------------------------------------

// About 20,000 characters of the markdown the assistant writes: headings, bullets, tables,
// bold text and IDL blocks.
QString longAnswer()
{
    QString text;
    for (int i = 0; text.size() < 20000; ++i) {
        text += QStringLiteral("## Section %1\n\nThe **Vehicle_%1** block holds the *state* of one vehicle.\n\n"
                               "- speed: `T_Float32`\n- gear: `T_Gear`\n\n"
                               "| Name | Type |\n|------|------|\n| speed | T_Float32 |\n| gear | T_Gear |\n\n"
                               "```idl\nmodule M%1 {\n  // one sample\n  struct S%1 {\n    @key long id;\n"
                               "    string name;\n  };\n};\n```\n\n").arg(i);
    }
    return text.left(20000);
}

// A 20,000-character answer streamed in chunks of 40 characters, one every 4 ms: the time the
// GUI thread spends in the dock while it streams, its longest single pause, and the final
// render; against it, the estimate for re-rendering the whole answer on every chunk.
void runChatFigure()
{
    const QString answer = longAnswer();
    const int chunkSize = 40;
    QStringList chunks;
    for (int i = 0; i < answer.size(); i += chunkSize)
        chunks << answer.mid(i, chunkSize);

    // Every chunk rendered whole, sampled at every 20th chunk.
    QTextEdit view;
    view.document()->setDefaultStyleSheet(AiChatDockWidget::chatStyleSheet());
    const int step = 20;
    QElapsedTimer eachTimer;
    eachTimer.start();
    for (int n = step; n <= chunks.size(); n += step) {
        QTextCursor cursor(view.document());
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.insertHtml(AiChatDockWidget::markdownToHtml(answer.left(n * chunkSize)) + QStringLiteral("</div>"));
    }
    const double everyChunk = eachTimer.nsecsElapsed() / 1e9 * step;

    AiChatDockWidget dock;
    dock.resize(500, 800);
    dock.show();
    QMetaObject::invokeMethod(&dock, "onResponseStarted");
    double busy = 0;
    double worst = 0;
    auto timed = [&](const std::function<void()> &work) {
        QElapsedTimer t;
        t.start();
        work();
        const double s = t.nsecsElapsed() / 1e9;
        busy += s;
        worst = std::max(worst, s);
    };
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < chunks.size(); ++i) {
        timed([&] { QMetaObject::invokeMethod(&dock, "onStreamChunk", Q_ARG(QString, chunks.at(i))); });
        timed([] { QCoreApplication::processEvents(); });
        const qint64 rest = qint64(i + 1) * 4000000 - wall.nsecsElapsed();
        if (rest > 0)
            QThread::usleep(rest / 1000);
    }
    const double streamed = wall.nsecsElapsed() / 1e9;
    QElapsedTimer finalTimer;
    finalTimer.start();
    QMetaObject::invokeMethod(&dock, "onResponseComplete", Q_ARG(QString, answer), Q_ARG(int, 0), Q_ARG(int, 0));
    const double finalRender = finalTimer.nsecsElapsed() / 1e9;
    printMillis("chat-stream", busy,
                QStringLiteral("GUI busy while %1 chunks stream in %2 s, worst pause %3 ms; every chunk rendered "
                               "whole would take about %4 s")
                    .arg(chunks.size()).arg(streamed, 0, 'f', 1).arg(worst * 1e3, 0, 'f', 1)
                    .arg(everyChunk, 0, 'f', 1));
    printMillis("chat-final", finalRender,
                QStringLiteral("final render of the %1-character answer").arg(answer.size()));
}
#endif

// --- Command line -------------------------------------------------------------------------

struct BenchOptions
{
    const QCommandLineOption repeat{QStringLiteral("repeat"),
                                    QStringLiteral("Run each figure N times and keep the best (default 1)."),
                                    QStringLiteral("N"), QStringLiteral("1")};
    const QCommandLineOption keep{QStringLiteral("keep"),
                                  QStringLiteral("Write the JSON and IDL output into DIR/json and DIR/idl "
                                                 "instead of a temporary folder."),
                                  QStringLiteral("DIR")};
    const QCommandLineOption expect{QStringLiteral("expect"),
                                    QStringLiteral("Counts to check the load against (default: "
                                                   "<project>.stats.json beside the project when present)."),
                                    QStringLiteral("stats.json")};
    const QCommandLineOption quiet{QStringLiteral("quiet"),
                                   QStringLiteral("Drop the library's debug and info log lines.")};
    const QCommandLineOption only{QStringLiteral("only"),
                                  QStringLiteral("Run just one figure (floor or load) or group (loads: floor, serial and "
                                                 "parallel loads, pre-scans and memory; memory: one load's memory, "
                                                 "as the loads group measures it in a process of its own; "
                                                 "scene; pdf; or, without "
                                                 "a project, chat, or packages: how load, JSON, IDL export and "
                                                 "converter grow from 1,000 to 10,000 small packages; "
                                                 "packages-step STEP INPUT OUTPUT: one of its steps "
                                                 "that start from files, as it times them in a process of "
                                                 "its own; fourfold: the N x M chart and the many-literals "
                                                 "enumeration at a size and at four times it; "
                                                 "fourfold-step STEP N INPUT OUTPUT: one of its steps)."),
                                  QStringLiteral("figure")};
    const QCommandLineOption crlf{QStringLiteral("crlf"),
                                  QStringLiteral("The same project written with Windows line ends: its loads are timed "
                                                 "against the project's and their ratios printed."),
                                  QStringLiteral("copy.rpyx")};
    const QCommandLineOption threads{QStringLiteral("threads"),
                                     QStringLiteral("Threads of the parallel load (default: QUILLMAR_LOAD_THREADS, "
                                                    "or the machine's cores)."),
                                     QStringLiteral("N")};
};

void dropDebugLines(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(msg));
}

void describeCommandLine(QCommandLineParser &cli, const BenchOptions &opt)
{
    cli.setApplicationDescription(QStringLiteral(
        "Times the load of a Rhapsody project against a bare XML token pass of its files,\n"
        "then JSON save and open and IDL export of the loaded model."));
    cli.addHelpOption();
    cli.addPositionalArgument(QStringLiteral("project"), QStringLiteral("Rhapsody project file (.rpyx)."));
    cli.addOptions({opt.repeat, opt.keep, opt.expect, opt.quiet, opt.only, opt.threads, opt.crlf});
}

} // namespace

int main(int argc, char *argv[])
{
    // The scene figures need a GUI application; no display is needed for them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmar-bench"));

    const BenchOptions opt;
    QCommandLineParser cli;
    describeCommandLine(cli, opt);
    cli.process(app);
#ifdef QUILLMAR_BENCH_CHAT
    if (cli.value(opt.only) == QLatin1String("chat")) {
        runChatFigure();
        return 0;
    }
#endif
    if (cli.value(opt.only) == QLatin1String("packages")) {
        if (cli.isSet(opt.quiet))
            qInstallMessageHandler(dropDebugLines);
        return runManyPackagesFigures(std::max(1, cli.value(opt.repeat).toInt())) ? 0 : 2;
    }
    if (cli.value(opt.only) == QLatin1String("packages-step")) {
        if (cli.isSet(opt.quiet))
            qInstallMessageHandler(dropDebugLines);
        const QStringList args = cli.positionalArguments();
        if (args.size() != 3) {
            std::fprintf(stderr, "Error: packages-step needs a step, an input and an output\n");
            return 1;
        }
        return runPackagesStep(args.at(0), args.at(1), args.at(2));
    }

    if (cli.value(opt.only) == QLatin1String("fourfold")) {
        if (cli.isSet(opt.quiet))
            qInstallMessageHandler(dropDebugLines);
        return runFourfoldFigures(std::max(1, cli.value(opt.repeat).toInt())) ? 0 : 2;
    }
    if (cli.value(opt.only) == QLatin1String("fourfold-step")) {
        if (cli.isSet(opt.quiet))
            qInstallMessageHandler(dropDebugLines);
        const QStringList args = cli.positionalArguments();
        if (args.size() != 4) {
            std::fprintf(stderr, "Error: fourfold-step needs a step, a size, an input and an output\n");
            return 1;
        }
        return runFourfoldStepChild(args.at(0), args.at(1).toInt(), args.at(2), args.at(3));
    }

    if (cli.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "Error: project file required\n\n%s", qPrintable(cli.helpText()));
        return 1;
    }
    if (cli.isSet(opt.quiet))
        qInstallMessageHandler(dropDebugLines);
    const int repeat = std::max(1, cli.value(opt.repeat).toInt());
    const QString projectPath = QFileInfo(cli.positionalArguments().first()).absoluteFilePath();
    if (!QFileInfo(projectPath).isFile()) {
        std::fprintf(stderr, "Error: no such file: %s\n", qPrintable(projectPath));
        return 1;
    }

    if (cli.value(opt.only) == QLatin1String("memory")) {
        const int threads = cli.isSet(opt.threads) ? std::max(1, cli.value(opt.threads).toInt()) : 1;
        return runMemoryChild(projectPath, threads);
    }

    // The floor and every figure per file read exactly the files the load reads.
    warmUp(folderModelFiles(projectPath));
    const QStringList files = filesOfLoad(projectPath);
    const qint64 inputBytes = totalSize(files);
    const QStringList inFolder = folderModelFiles(projectPath);
    std::printf("project      %s\n", qPrintable(projectPath));
    std::printf("input        %lld files read by the load, %.1f MB; %lld other model files in its folders "
                "(%.1f MB) not read\n",
                qlonglong(files.size()), mb(inputBytes), qlonglong(inFolder.size() - files.size()),
                mb(totalSize(inFolder) - inputBytes));
    const QString only = cli.value(opt.only);
    // The group of load figures: what the full run gives up to the project tree.
    const bool loads = only.isEmpty() || only == QLatin1String("loads");
    const bool runFloor = loads || only == QLatin1String("floor");
    const bool runLoad = loads || only == QLatin1String("load") || only == QLatin1String("scene")
        || only == QLatin1String("pdf");
    const int parallelThreads = cli.isSet(opt.threads) ? std::max(1, cli.value(opt.threads).toInt())
                                                      : ProjectLoader().loadThreads();

    LoadFigures figures(projectPath, files, inputBytes, parallelThreads);
    figures.runAlternating(repeat, runFloor, runLoad, loads);
    if (runLoad && loads && parallelThreads > 1)
        figures.runParallel(repeat);
    if (runLoad)
        figures.runMemory(loads);
    if (loads)
        figures.runTokenPrescan(repeat);
    if (runFloor)
        printFigure("floor", figures.floor.seconds, inputBytes,
                    QStringLiteral("%1 tokens%2")
                        .arg(figures.tokens)
                        .arg(figures.floorOk ? QString() : QStringLiteral(", XML errors")));
    if (!runLoad)
        return figures.floorOk ? 0 : 2;
    const Counts counts = countModel(figures.project);
    figures.printLoads(counts, runFloor);
    figures.printMemory();
    if (cli.isSet(opt.crlf))
        runCrlfFigures(projectPath, QFileInfo(cli.value(opt.crlf)).absoluteFilePath(), parallelThreads, repeat);

    const QString statsPath = expectedStatsPath(cli.value(opt.expect), projectPath);
    bool checksOk = figures.loaded;
    if (!statsPath.isEmpty())
        checksOk = checkExpected(statsPath, counts, figures.lastStatus) && checksOk;
    const RhapsodyProject::Ptr project = figures.project;
    if (!project) {
        std::fprintf(stderr, "Error: nothing loaded\n");
        return 1;
    }
    if (only == QLatin1String("load") || only == QLatin1String("loads"))
        return checksOk ? 0 : 2;
    if (only == QLatin1String("scene")) {
        runSceneFigures(project, repeat);
        return checksOk ? 0 : 2;
    }
    if (only == QLatin1String("pdf")) {
        QTemporaryDir pdfDir;
        return runPdfFigure(project, inputBytes, pdfDir.filePath(QStringLiteral("document.pdf")), repeat) && checksOk
            ? 0
            : 2;
    }

    runTreeFigure(project, repeat);

    QTemporaryDir tmp;
    const QString outRoot = cli.isSet(opt.keep) ? QFileInfo(cli.value(opt.keep)).absoluteFilePath() : tmp.path();
    const JsonFigures json = runJsonFigures(project, counts, outRoot + QStringLiteral("/json"), repeat);
    checksOk = json.roundTripOk && checksOk;
    const Figure idlExport = runIdlFigure(project, outRoot + QStringLiteral("/idl"), repeat);
    checksOk = runPdfFigure(project, inputBytes, outRoot + QStringLiteral("/document.pdf"), repeat) && checksOk;

    const double loadSeconds = figures.load.seconds;
    printRatio("save/load", json.save.seconds / loadSeconds, QStringLiteral("target < 1"));
    printRatio("open/load", json.open.seconds / loadSeconds, QStringLiteral("target < 1"));
    printRatio("idl/load", idlExport.seconds / loadSeconds, QStringLiteral("target < 1"));
    runSceneFigures(project, repeat);
#ifdef QUILLMAR_BENCH_CHAT
    runChatFigure();
#endif
    if (cli.isSet(opt.keep))
        std::printf("output       %s\n", qPrintable(outRoot));
    return checksOk ? 0 : 2;
}
