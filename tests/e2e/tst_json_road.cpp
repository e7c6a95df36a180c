// The JSON road: a Rhapsody project saved as native JSON and opened again, in a fresh
// process, exports the same IDL as the Rhapsody project itself, byte for byte, and shows the
// same tree and the same diagrams; and the model read back holds the same content.

#include "TestSupport.h"
#include "view/ScenePicture.h"
#include "main/QuillmarRun.h"
#include "model/IdlExporter.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyEnumLiteral.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "parser/ProjectLoader.h"
#include "view/DiagramScene.h"
#include "view/RhapsodyTreeModel.h"

#include <QApplication>
#include <QDirIterator>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsTextItem>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <typeinfo>

using namespace quillmar;

namespace {

// The example project is found by search: its layout and name may change.
QString exampleProject()
{
    QStringList found;
    QDirIterator it(QStringLiteral(QUILLMAR_SOURCE_DIR "/examples"), {QStringLiteral("*.rpyx")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    found.sort();
    return found.value(0);
}

// The loader's warning that a project names Rhapsody's own SysML profile, which is not on
// this machine, as said of the given project file.
QString missingProfileWarning(const QString &projectFile)
{
    return QStringLiteral("\\AWarning: \"Package file not found: \\$OMROOT\\\\\\\\Profiles\\\\\\\\SysML"
                          "\\\\\\\\SysMLProfile_rpy \\(named at ")
        + QRegularExpression::escape(projectFile) + QStringLiteral(":\\d+:\\d+\\)\"\\z");
}

// Declares the warnings a row's load is to give, one declaration each.
void expectWarnings(const QStringList &patterns)
{
    for (const QString &pattern : patterns)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(pattern));
}

QString typeText(const TypeReference &ref)
{
    return QStringLiteral("%1|%2|%3|%4").arg(ref.name, ref.guid, ref.subsystem, ref.metaclass);
}

// Every digit: the geometry must come back as the same doubles.
QString number(double value)
{
    return QString::number(value, 'g', 17);
}

QString pointsText(const QList<QPointF> &points)
{
    QStringList texts;
    for (const QPointF &p : points)
        texts << number(p.x()) + QLatin1Char(',') + number(p.y());
    return texts.join(QLatin1Char(' '));
}

QString rectText(const QRectF &r)
{
    return number(r.x()) + QLatin1Char(',') + number(r.y()) + QLatin1Char(' ') + number(r.width())
        + QLatin1Char('x') + number(r.height());
}

QString transformText(const QTransform &m)
{
    return QStringList{number(m.m11()), number(m.m12()), number(m.m21()), number(m.m22()), number(m.dx()),
                       number(m.dy())}
        .join(QLatin1Char(' '));
}

QString portText(const std::optional<QPointF> &port)
{
    return port ? pointsText({*port}) : QStringLiteral("none");
}

// Every field of a diagram, its items and connections, in model order.
void describeDiagram(const RhapsodyDiagram &diagram, const QString &path, QStringList &lines)
{
    const QString at = path + QStringLiteral("/diagram:") + diagram.name;
    lines << QStringLiteral("diagram %1 guid=%2 type=%3 desc=%4")
                 .arg(at, diagram.guid, diagramTypeToString(diagram.diagramType), diagram.description);
    // Joined rather than filled in, so that a "%" in a text cannot take a later field's place.
    const auto colour = [](const QColor &c) { return c.isValid() ? c.name(QColor::HexArgb) : QStringLiteral("none"); };
    for (const DiagramItem &item : diagram.items) {
        lines << QStringList{QStringLiteral("item"), at, item.id, item.modelGuid, item.label, item.type,
                             QString::number(item.kind), rectText(item.rect),
                             number(item.position.x()), number(item.position.y()),
                             pointsText(item.points), colour(item.fillColor), colour(item.lineColor),
                             item.text, item.fontFamily, QString::number(item.fontSize),
                             QString::number(item.bold), QString::number(item.italic),
                             QString::number(item.isInitial), QString::number(item.isFinal), item.parentId,
                             QString::number(item.graphicType), transformText(item.transform),
                             pointsText(item.outline), QString::number(item.isFrame)}
                     .join(QLatin1Char('|'));
    }
    for (const DiagramConnection &connection : diagram.connections) {
        lines << QStringList{QStringLiteral("connection"), at, connection.id, connection.sourceId,
                             connection.targetId, connection.modelGuid, connection.lineStyle,
                             pointsText(connection.points), connection.arrowHead, connection.label,
                             connection.type, QString::number(connection.graphicType),
                             portText(connection.sourcePort), portText(connection.targetPort),
                             pointsText(connection.bends), pointsText(connection.route)}
                     .join(QLatin1Char('|'));
    }
}

// Everything the IDL export reads, one line per fact, in model order.
void describe(const RhapsodySubsystem::Ptr &package, const QString &parentPath, QStringList &lines)
{
    const QString path = parentPath.isEmpty() ? package->name : parentPath + QLatin1Char('/') + package->name;
    lines << QStringLiteral("package %1 guid=%2 desc=%3").arg(path, package->guid, package->description);
    for (const RhapsodyType::Ptr &type : package->types) {
        const QString at = path + QLatin1Char('/') + type->name;
        lines << QStringLiteral("type %1 kind=%2 base=%3 decl=%4 mult=%5 desc=%6")
                     .arg(at, typeKindToString(type->kind), type->baseType, type->declaration,
                          type->multiplicity, type->description);
        for (const QString &literal : type->literals)
            lines << QStringLiteral("literal %1.%2").arg(at, literal);
        for (const RhapsodyElement::Ptr &child : type->children) {
            if (auto literal = std::dynamic_pointer_cast<RhapsodyEnumLiteral>(child))
                lines << QStringLiteral("literal element %1.%2 desc=%3 value=%4")
                             .arg(at, literal->name, literal->description,
                                  literal->hasValue ? QString::number(literal->value) : QString());
            if (auto attribute = std::dynamic_pointer_cast<RhapsodyAttribute>(child))
                lines << QStringLiteral("case element %1.%2 guid=%3 type=%4 desc=%5")
                             .arg(at, attribute->name, attribute->guid, typeText(attribute->type),
                                  attribute->description);
        }
        if (type->kind == TypeKind::Union) {
            for (const QString &guid : type->aggregates)
                lines << QStringLiteral("case %1 %2").arg(at, guid);
        }
    }
    for (const RhapsodyClass::Ptr &cls : package->classes) {
        const QString at = path + QLatin1Char('/') + cls->name;
        lines << QStringLiteral("class %1 guid=%2 abstract=%3 desc=%4")
                     .arg(at, cls->guid)
                     .arg(cls->modifier == ClassModifier::Abstract)
                     .arg(cls->description);
        for (const RhapsodyAttribute::Ptr &attribute : cls->attributes)
            lines << QStringLiteral("attribute %1.%2 type=%3 mult=%4 key=%5 desc=%6")
                         .arg(at, attribute->name, typeText(attribute->type), attribute->multiplicity)
                         .arg(attribute->hasStereotype(QStringLiteral("key")))
                         .arg(attribute->description);
        for (const RhapsodyClass::AssociationInfo &association : cls->associations)
            lines << QStringLiteral("association %1 role=%2 target=%3 mult=%4")
                         .arg(at, association.role, association.targetGuid, association.multiplicity);
        for (const RhapsodyClass::OperationInfo &operation : cls->operations) {
            QStringList arguments;
            for (const auto &argument : operation.arguments)
                arguments << argument.name + QLatin1Char(':') + argument.type;
            lines << QStringLiteral("operation %1.%2(%3) desc=%4")
                         .arg(at, operation.name, arguments.join(QLatin1Char(',')), operation.description);
        }
    }
    for (const RhapsodyDiagram::Ptr &diagram : package->diagrams)
        describeDiagram(*diagram, path, lines);
    QStringList commentIds = package->comments.keys();
    commentIds.sort();
    for (const QString &id : std::as_const(commentIds))
        lines << QStringLiteral("comment %1 %2=%3").arg(path, id, package->comments.value(id));
    for (const RhapsodySubsystem::Ptr &nested : package->subsystems)
        describe(nested, path, lines);
}

QStringList describe(const RhapsodyProject::Ptr &project)
{
    QStringList lines;
    for (const RhapsodySubsystem::Ptr &package : project->subsystems)
        describe(package, QString(), lines);
    return lines;
}

// ---- What a person sees: the project tree and the pictures of the diagram scene.

QString rounded(double value)
{
    return QString::number(std::round(value * 100) / 100, 'f', 2);
}

void dumpTree(const RhapsodyTreeModel &model, const QModelIndex &parent, int depth, QStringList &lines)
{
    auto &mutableModel = const_cast<RhapsodyTreeModel &>(model);
    if (mutableModel.canFetchMore(parent))
        mutableModel.fetchMore(parent);
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const RhapsodyElement::Ptr element = model.elementForIndex(index);
        lines << QString(depth * 2, QLatin1Char(' ')) + index.data(Qt::DisplayRole).toString()
                     + QStringLiteral(" [") + (element ? element->iconName() : QString())
                     + QStringLiteral("] ") + (element ? element->guid : QString());
        dumpTree(model, index, depth + 1, lines);
    }
}

// Kind, text and rectangle (rounded) of every graphics item, in stacking order.
// With a prefix, also saves the picture as <prefix><title>.png for a person to look at.
void dumpScene(const QString &title, DiagramScene &scene, QStringList &lines, const QString &pngPrefix)
{
    lines << QStringLiteral("== ") + title;
    if (!pngPrefix.isEmpty() && !scene.items().isEmpty()) {
        QString name = title.toLower();
        name.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
        test::saveScenePicture(scene, pngPrefix + name + QStringLiteral(".png"));
    }
    for (const QGraphicsItem *item : scene.items(Qt::AscendingOrder)) {
        QString text;
        if (auto *textItem = dynamic_cast<const QGraphicsTextItem *>(item))
            text = textItem->toPlainText();
        else if (auto *simple = dynamic_cast<const QGraphicsSimpleTextItem *>(item))
            text = simple->text();
        const QRectF r = item->sceneBoundingRect();
        lines << QStringList{QString::fromLatin1(typeid(*item).name()), text.replace(QLatin1Char('\n'), QLatin1Char('/')),
                             rounded(r.x()), rounded(r.y()), rounded(r.width()), rounded(r.height())}
                     .join(QLatin1Char('|'));
    }
}

// Every view the window offers for a package, its charts and its diagrams.
void dumpViews(const RhapsodySubsystem::Ptr &package, DiagramScene &scene, QStringList &lines,
               const QString &pngPrefix)
{
    scene.displayPackage(package);
    dumpScene(QStringLiteral("package ") + package->name, scene, lines, pngPrefix);
    if (!package->useCases.isEmpty() || !package->actors.isEmpty()) {
        scene.displayUseCases(package);
        dumpScene(QStringLiteral("use cases ") + package->name, scene, lines, pngPrefix);
    }
    if (!package->statecharts.isEmpty() || !package->states.isEmpty()) {
        scene.displayStateMachine(package);
        dumpScene(QStringLiteral("state machine ") + package->name, scene, lines, pngPrefix);
    }
    for (const RhapsodyStatechart::Ptr &chart : package->statecharts) {
        scene.displayStatechart(chart);
        dumpScene(QStringLiteral("statechart ") + chart->name, scene, lines, pngPrefix);
    }
    for (const RhapsodyDiagram::Ptr &diagram : package->diagrams) {
        if (diagram->diagramType == DiagramType::State)
            scene.displayStateDiagram(diagram);
        else if (diagram->diagramType == DiagramType::Sequence)
            scene.displaySequenceDiagram(diagram);
        else
            scene.displayDiagram(diagram);
        dumpScene(diagramTypeToString(diagram->diagramType) + QLatin1Char(' ') + diagram->name, scene, lines, pngPrefix);
    }
    for (const RhapsodySubsystem::Ptr &nested : package->subsystems)
        dumpViews(nested, scene, lines, pngPrefix);
}

// The child's side of the fresh-process comparison: open the project as the window does
// and print its model content, the tree and every scene.
int dumpProjectViews(const QString &path, const QString &pngPrefix)
{
    RhapsodyProject::Ptr project;
    if (path.endsWith(QLatin1String(".json"))) {
        JsonImporter reader;
        project = reader.importProject(path);
    } else {
        ProjectLoader loader;
        if (loader.loadProject(path))
            project = loader.project();
    }
    if (!project)
        return 2;
    // The model first (diagram geometry to the last digit), then what is drawn of it.
    QStringList lines = describe(project);
    RhapsodyTreeModel model;
    model.setProject(project);
    dumpTree(model, QModelIndex(), 0, lines);
    DiagramScene scene;
    for (const RhapsodySubsystem::Ptr &package : project->subsystems)
        dumpViews(package, scene, lines, pngPrefix);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 3;
    out.write(lines.join(QLatin1Char('\n')).toUtf8() + '\n');
    return 0;
}

QStringList viewsInFreshProcess(const QString &path, const QString &pngPrefix = {})
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    QStringList arguments{QStringLiteral("--dump-views"), path};
    if (!pngPrefix.isEmpty())
        arguments << pngPrefix;
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return {QStringLiteral("child failed with %1").arg(child.exitCode())};
    return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
}

} // namespace

class TstJsonRoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::failOnUnexpectedWarnings();
        QVERIFY(test::isolateEnvironment(m_home));
        QVERIFY2(!exampleProject().isEmpty(), "no .rpyx below examples/");
    }

    void init()
    {
        test::failOnUnexpectedWarnings();
        test::resetProcessState();
    }

    void projects_data()
    {
        QTest::addColumn<QString>("project");
        // What loading the project warns of, as patterns.
        QTest::addColumn<QStringList>("warnings");
        QTest::newRow("example") << exampleProject() << QStringList{missingProfileWarning(exampleProject())};
        // Unions with class, enumeration, untyped and name-only cases; class-typed
        // attributes across packages; a package kept in a file of another name.
        QTest::newRow("fixture") << test::fixturePath(QStringLiteral("jsonroad/Road.rpyx")) << QStringList();
        // Every diagram kind, notes, free text, boxes and connections, in the layout of the
        // tool's own files.
        QTest::newRow("diagrams") << test::fixturePath(QStringLiteral("jsonroad/diagrams/Plant.rpyx"))
                                  << QStringList();
        // Units in files of their own (diagrams, a class, a sequence diagram), profiles.
        const QString shapes = test::fixturePath(QStringLiteral("rhapsody/shapes/Shapes.rpyx"));
        QTest::newRow("shapes") << shapes << QStringList{missingProfileWarning(shapes)};
    }

    void sameIdlBothRoads_data() { projects_data(); }
    void sameIdlBothRoads()
    {
        QFETCH(QString, project);
        QFETCH(QStringList, warnings);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());

        ProjectLoader loader;
        expectWarnings(warnings);
        QVERIFY2(loader.loadProject(project), qPrintable(loader.lastError()));
        JsonExporter writer;
        QVERIFY2(writer.exportProject(loader.project(), QDir(dir.filePath(QStringLiteral("saved")))),
                 qPrintable(writer.lastError()));

        const test::Run rhapsody = test::runQuillmar({QStringLiteral("-e"), dir.filePath(QStringLiteral("A")), project});
        QVERIFY2(rhapsody.exitCode == 0, qPrintable(rhapsody.err));
        const test::Run json = test::runQuillmar({QStringLiteral("-e"), dir.filePath(QStringLiteral("B")),
                                      dir.filePath(QStringLiteral("saved/project.json"))});
        QVERIFY2(json.exitCode == 0, qPrintable(json.err));

        const QStringList files = QDir(dir.filePath(QStringLiteral("A"))).entryList(QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        QCOMPARE(QDir(dir.filePath(QStringLiteral("B"))).entryList(QDir::Files, QDir::Name), files);
        for (const QString &file : files) {
            const QByteArray a = test::readText(dir.filePath(QStringLiteral("A/") + file));
            const QByteArray b = test::readText(dir.filePath(QStringLiteral("B/") + file));
            // Line lists show where the files part.
            QCOMPARE(QString::fromUtf8(b).split(QLatin1Char('\n')), QString::fromUtf8(a).split(QLatin1Char('\n')));
            QCOMPARE(b, a);
        }
    }

    void sameContentAfterRoundTrip_data() { projects_data(); }
    void sameContentAfterRoundTrip()
    {
        QFETCH(QString, project);
        QFETCH(QStringList, warnings);
        QTemporaryDir tmp;
        ProjectLoader loader;
        expectWarnings(warnings);
        QVERIFY2(loader.loadProject(project), qPrintable(loader.lastError()));
        const QStringList before = describe(loader.project());
        QVERIFY(before.filter(QStringLiteral("attribute ")).size() > 0);

        JsonExporter writer;
        QVERIFY2(writer.exportProject(loader.project(), QDir(tmp.path())), qPrintable(writer.lastError()));
        JsonImporter reader;
        const RhapsodyProject::Ptr reread = reader.importProject(QDir(tmp.path()).filePath(QStringLiteral("project.json")));
        QVERIFY2(reread, qPrintable(reader.lastError()));
        QCOMPARE(describe(reread), before);
    }

    // A person opening the JSON save sees what the import showed: the same tree (diagram
    // nodes included) and the same pictures, item by item, each road in a process of its own.
    void sameViewsBothRoads_data() { projects_data(); }
    void sameViewsBothRoads()
    {
        QFETCH(QString, project);
        QFETCH(QStringList, warnings);
        QTemporaryDir tmp;
        ProjectLoader loader;
        expectWarnings(warnings);
        QVERIFY2(loader.loadProject(project), qPrintable(loader.lastError()));
        JsonExporter writer;
        QVERIFY2(writer.exportProject(loader.project(), QDir(tmp.path())), qPrintable(writer.lastError()));

        const QStringList rhapsody = viewsInFreshProcess(project);
        // The fixture's pictures as the JSON road draws them: build/test-pngs/json-road-*.png.
        const QString pictures = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("diagrams")
            ? QStringLiteral("json-road-")
            : QString();
        const QStringList json = viewsInFreshProcess(QDir(tmp.path()).filePath(QStringLiteral("project.json")), pictures);
        QVERIFY2(rhapsody.size() > 10, qPrintable(rhapsody.join(QLatin1Char('\n'))));
        // Both sides stay on disk for a diff when they part.
        const QDir views(QStringLiteral(QUILLMAR_BINARY_DIR "/json-road-views"));
        QVERIFY(views.mkpath(QStringLiteral(".")));
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(test::writeText(views.filePath(row + QStringLiteral("-rhapsody.txt")), rhapsody.join(QLatin1Char('\n')).toUtf8()));
        QVERIFY(test::writeText(views.filePath(row + QStringLiteral("-json.txt")), json.join(QLatin1Char('\n')).toUtf8()));
        QCOMPARE(json, rhapsody);
    }

    // Numbers beyond the coordinate limit, written (a note moved far off the sheet, a bend)
    // or composed (a note its box scales out of reach): the Rhapsody reader leaves each record
    // out where it reads it, with its place, as the JSON reader would; the JSON save opens
    // again with every other item as it was, without a word.
    void beyondTheLimitSameAfterRoundTrip()
    {
        const QString project = test::fixturePath(QStringLiteral("jsonroad/beyond/Far.rpyx"));
        const QString record = QStringLiteral("\\AWarning: \".*Yard\\.sbsx:%1:\\d+: %2 6f2b0000-0000-4000-8000-%3 "
                                              "of diagram .*Yard Overview.* left out: %4 lies beyond 1e\\+09\"\\z");
        expectWarnings({record.arg(QStringLiteral("66"), QStringLiteral("CGIAnnotation"), QStringLiteral("000000000103"),
                                   QStringLiteral("transform")),
                        record.arg(QStringLiteral("92"), QStringLiteral("CGIAnnotation"), QStringLiteral("000000000106"),
                                   QStringLiteral("rect")),
                        record.arg(QStringLiteral("115"), QStringLiteral("CGIAnchor"), QStringLiteral("000000000108"),
                                   QStringLiteral("bends"))});
        ProjectLoader loader;
        QVERIFY2(loader.loadProject(project), qPrintable(loader.lastError()));
        const QStringList before = describe(loader.project());
        const QStringList items = before.filter(QRegularExpression(QStringLiteral("^item\\|")));
        const QStringList lines = before.filter(QRegularExpression(QStringLiteral("^connection\\|")));
        QStringList ids;
        for (const QString &line : items + lines)
            ids << line.section(QLatin1Char('|'), 2, 2).right(3);
        QCOMPARE(ids, (QStringList{QStringLiteral("101"), QStringLiteral("102"), QStringLiteral("104"),
                                   QStringLiteral("105"), QStringLiteral("107")}));

        QTemporaryDir tmp;
        JsonExporter writer;
        QVERIFY2(writer.exportProject(loader.project(), QDir(tmp.path())), qPrintable(writer.lastError()));
        JsonImporter reader;
        const RhapsodyProject::Ptr reread = reader.importProject(QDir(tmp.path()).filePath(QStringLiteral("project.json")));
        QVERIFY2(reread, qPrintable(reader.lastError()));
        QCOMPARE(describe(reread), before);
    }

    // The fixture's tree names every diagram kind, and its pictures carry the graphics that
    // only the diagrams hold: the note's comment text, the free text, the box's title.
    void fixtureShowsEveryDiagramKind()
    {
        const QStringList views = viewsInFreshProcess(test::fixturePath(QStringLiteral("jsonroad/diagrams/Plant.rpyx")));
        for (const char *icon : {"diagram-block]", "diagram-usecase]", "diagram]", "diagram-state]", "diagram-sequence]"})
            QVERIFY2(!views.filter(QLatin1String(icon)).isEmpty(), icon);
        for (const char *text : {"|Pumps stop when the tank runs dry.|", "|Pumping - Blocks|", "|Wet side|"})
            QVERIFY2(!views.filter(QLatin1String(text)).isEmpty(), text);
    }

    // What the Rhapsody import does not read yet still survives a save: literal
    // descriptions and values, cases whose type is a class of the model.
    void modelOnlyDetailsSurvive()
    {
        auto project = std::make_shared<RhapsodyProject>();
        project->name = QStringLiteral("Details");
        auto package = std::make_shared<RhapsodySubsystem>();
        package->name = QStringLiteral("Details");
        package->guid = QStringLiteral("GUID d");
        auto kind = std::make_shared<RhapsodyType>();
        kind->name = QStringLiteral("Kind");
        kind->guid = QStringLiteral("GUID kind");
        kind->setKind(TypeKind::Enumeration);
        for (const QString &name : {QStringLiteral("Off"), QStringLiteral("On")}) {
            kind->addLiteral(name);
            auto literal = std::make_shared<RhapsodyEnumLiteral>();
            literal->name = name;
            literal->guid = QStringLiteral("GUID ") + name;
            literal->description = name == QLatin1String("On") ? QStringLiteral("Running.") : QString();
            literal->hasValue = name == QLatin1String("On");
            literal->value = 7;
            kind->addChild(literal);
        }
        package->addType(kind);
        auto holder = std::make_shared<RhapsodyClass>();
        holder->name = QStringLiteral("Owner");
        holder->guid = QStringLiteral("GUID holder");
        package->addClass(holder);
        auto choice = std::make_shared<RhapsodyType>();
        choice->name = QStringLiteral("Choice");
        choice->setKind(TypeKind::Union);
        auto byClass = std::make_shared<RhapsodyAttribute>();
        byClass->name = QStringLiteral("holder");
        byClass->guid = QStringLiteral("GUID case");
        byClass->type.name = QStringLiteral("Owner");
        byClass->type.guid = holder->guid;
        byClass->type.metaclass = QStringLiteral("IClass");
        choice->addChild(byClass);
        choice->aggregates = {byClass->guid, holder->guid};
        package->addType(choice);
        project->addSubsystem(package);
        GuidIndex::instance().registerElement(holder->guid, holder);

        IdlExporter exporter;
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        QCOMPARE(exporter.exportAll(project->subsystems, QDir(dir.filePath(QStringLiteral("A")))), 1);
        const QByteArray expected = test::readText(dir.filePath(QStringLiteral("A/Details_PSM.idl")));
        QVERIFY(expected.contains("* Running."));
        QVERIFY(expected.contains("C_Owner A_holder;"));
        QVERIFY(expected.contains("int32 A_Owner;"));

        JsonExporter writer;
        QVERIFY(writer.exportProject(project, QDir(dir.filePath(QStringLiteral("saved")))));
        test::resetProcessState();
        JsonImporter reader;
        const RhapsodyProject::Ptr reread = reader.importProject(dir.filePath(QStringLiteral("saved/project.json")));
        QVERIFY(reread);
        QCOMPARE(describe(reread), describe(project));
        QCOMPARE(exporter.exportAll(reread->subsystems, QDir(dir.filePath(QStringLiteral("B")))), 1);
        QCOMPARE(test::readText(dir.filePath(QStringLiteral("B/Details_PSM.idl"))), expected);
    }

    // Files written before the writer kept type metaclasses and union cases still open;
    // their class-typed attributes resolve through the model they belong to.
    void olderJsonStillOpens()
    {
        QTemporaryDir tmp;
        const test::Run run = test::runQuillmar({QStringLiteral("-e"), tmp.path(),
                                     test::fixturePath(QStringLiteral("jsonroad/older/project.json"))});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // Written before diagrams were saved: no key, so nothing to warn about.
        QVERIFY2(!run.err.contains(QStringLiteral("[WARN")), qPrintable(run.err));
        const QString tracking = QString::fromUtf8(test::readText(QDir(tmp.path()).filePath(QStringLiteral("Tracking_PSM.idl"))));
        QVERIFY2(tracking.contains(QStringLiteral("@optional P_Geometry_PSM::C_Point A_at;")), qPrintable(tracking));
        QVERIFY(tracking.contains(QStringLiteral("P_Geometry_PSM::T_Kind A_kind;")));
        const QString geometry = QString::fromUtf8(test::readText(QDir(tmp.path()).filePath(QStringLiteral("Geometry_PSM.idl"))));
        QVERIFY(geometry.contains(QStringLiteral("default: int32 placeholder;")));
    }

private:
    QTemporaryDir m_home;
};

// Started with --dump-views <project> [png-prefix] the program prints what the window would show of the
// project instead of running the tests.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if ((argc == 3 || argc == 4) && QByteArray(argv[1]) == "--dump-views")
        return dumpProjectViews(QString::fromLocal8Bit(argv[2]), argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
    TstJsonRoad test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_json_road.moc"
