// Drawing: one package file read into a project and shown as the window shows it, off screen:
// every package's block diagram, its blocks one by one, its use cases and state machine,
// every statechart, every diagram the file holds (each through the view the window picks for
// its kind), and the project-wide overviews; each picture fitted into a view and painted.

#include "fuzz/FuzzInput.h"
#include "model/DiagramPositionCache.h"
#include "model/LdmPatternDetector.h"
#include "model/RhapsodyProject.h"
#include "parser/GuidIndex.h"
#include "parser/RhapsodyXmlParser.h"
#include "view/DiagramScene.h"
#include "view/DiagramView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

using namespace quillmar;

namespace {

// The replay test runs in its own QApplication; the fuzzer's process has none.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_scene";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
}

// What the window does once a view is drawn: fit it, let the event loop polish the new items,
// and paint it.
void show(DiagramScene &scene, DiagramView &view)
{
    view.zoomToFit();
    QCoreApplication::processEvents();
    QImage image(160, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    scene.render(&painter, QRectF(image.rect()), scene.itemsBoundingRect());
}

// The window's choice of view for a diagram selected in the tree.
void showDiagram(DiagramScene &scene, DiagramView &view, const RhapsodyDiagram::Ptr &diagram,
                 const RhapsodySubsystem::Ptr &package)
{
    DiagramScene::undrawnGraphicsText(*diagram);
    switch (diagram->diagramType) {
    case DiagramType::Class:
    case DiagramType::BlockDefinition:
    case DiagramType::InternalBlock:
        if (package)
            scene.displayPackage(package, diagram, true);
        else
            scene.displayProjectDiagram(diagram);
        break;
    case DiagramType::UseCase:
        scene.displayUseCaseDiagram(package, diagram);
        break;
    case DiagramType::State:
        if (const auto statechart = DiagramScene::statechartOfDiagram(package, diagram))
            scene.displayStatechart(statechart, diagram);
        else
            scene.displayStateDiagram(diagram);
        break;
    case DiagramType::Sequence:
        scene.displaySequenceDiagram(diagram);
        break;
    default:
        scene.clearScene();
        return;
    }
    show(scene, view);
}

void showPackage(DiagramScene &scene, DiagramView &view, const RhapsodySubsystem::Ptr &package)
{
    scene.displayPackage(package);
    show(scene, view);
    for (const RhapsodyClass::Ptr &cls : package->classes) {
        scene.showClass(cls);
        show(scene, view);
    }
    if (!package->useCases.isEmpty() || !package->actors.isEmpty()) {
        scene.displayUseCases(package);
        show(scene, view);
    }
    if (!package->statecharts.isEmpty() || !package->states.isEmpty()) {
        scene.displayStateMachine(package);
        show(scene, view);
    }
    for (const RhapsodyStatechart::Ptr &chart : package->statecharts) {
        scene.displayStatechart(chart, DiagramScene::diagramOfStatechart(package, chart));
        show(scene, view);
    }
    for (const RhapsodyDiagram::Ptr &diagram : package->diagrams) {
        if (diagram)
            showDiagram(scene, view, diagram, package);
    }
    for (const RhapsodySubsystem::Ptr &nested : package->subsystems)
        showPackage(scene, view, nested);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    ensureApplication();
    const QString path = fuzz::writeInput(data, size, QStringLiteral("package.sbsx"));
    GuidIndex::instance().clear();
    DiagramPositionCache::instance().clear();

    RhapsodyXmlParser parser;
    parser.scanForGuids(path);
    RhapsodySubsystem::Ptr package;
    parser.parsePackageFile(path, package);
    if (package) {
        auto project = std::make_shared<RhapsodyProject>();
        project->name = QStringLiteral("Fuzz");
        project->addSubsystem(package);
        LdmPatternDetector detector;
        detector.analyzeProject(project);
        DiagramScene scene;
        DiagramView view(&scene);
        view.resize(640, 480);
        scene.setProject(project);
        showPackage(scene, view, package);
        scene.displayDomainDependencies();
        show(scene, view);
        scene.displayTypeHierarchy();
        show(scene, view);
        scene.displayBuildSets(&detector);
        show(scene, view);
        scene.clearScene();
    }
    GuidIndex::instance().clear();
    DiagramPositionCache::instance().clear();
    return 0;
}
