#pragma once

#include "model/RhapsodyClass.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyElement.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "model/RhapsodyUseCase.h"
#include "view/LabelAnchor.h"

#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>

#include <memory>

class QGraphicsItem;
class QGraphicsSceneMouseEvent;
class QPen;
class QGraphicsView;
class QSettings;

namespace quillmar {

class ActorItem;
class LdmPatternDetector;
class BlockItem;
class LifelineItem;
class PackageItem;
class StateItem;
class TransitionItem;
class UseCaseItem;

// One drawn arrow of the domain dependency view; the scene owns the items.
struct DomainConnection
{
    QString source;
    QString target;
    QList<QGraphicsItem *> items;
};

// The middle points of the four sides of an item's scene rectangle.
struct SidePoints
{
    QPointF top;
    QPointF bottom;
    QPointF left;
    QPointF right;
};

// The one scene every diagram is drawn on, one diagram at a time. Each display mode starts
// with clearScene() and fills the item maps for what it draws. The core lives in
// DiagramScene.cpp; each group of display modes has its own DiagramScene<Mode>.cpp.
class DiagramScene : public QGraphicsScene
{
    Q_OBJECT

public:
    enum DiagramTool { Select = 0, Move = 1 };
    Q_ENUM(DiagramTool)

    explicit DiagramScene(QObject *parent = nullptr);
    ~DiagramScene() override;

    // Project and its global indexes.
    void setProject(const RhapsodyProject::Ptr &project);
    // For a caller that leaves the model unchanged between displays (a document export): the
    // project's part of the elements a drawn diagram can name is then indexed once per
    // setProject instead of once per display.
    void setModelHeldStill(bool still) { m_modelHeldStill = still; }
    void buildGlobalClassIndex();
    void buildGlobalTypeIndex();
    RhapsodyClass::Ptr findGlobalClass(const QString &guid) const;
    RhapsodyType::Ptr findGlobalType(const QString &guid) const;
    // A block of any package, nested ones included, with the name of the package holding it.
    RhapsodyClass::Ptr findClassAnywhere(const QString &guid, QString *packageName) const;
    QString classPackageName(const RhapsodyClass::Ptr &cls) const;
    QString typePackageName(const RhapsodyType::Ptr &type) const;

    // Clearing and tools.
    void clearScene();
    void setTool(DiagramTool tool);

    // Blocks and the simple views.
    BlockItem *createBlockItem(const RhapsodyClass::Ptr &cls, const QPointF &pos);
    BlockItem *createExternalBlockItem(const RhapsodyClass::Ptr &cls, const QString &packageName);
    void showClass(const RhapsodyClass::Ptr &cls);
    void displayDiagram(const RhapsodyDiagram::Ptr &diagram);
    void fitToView(QGraphicsView *view);

    // Package block diagram and block layouts (DiagramScenePackage.cpp).
    void displayPackage(const RhapsodySubsystem::Ptr &pkg);
    // The package's blocks laid out by the given class diagram; with ownPositions the user's
    // moves are kept for that diagram rather than for the package.
    void displayPackage(const RhapsodySubsystem::Ptr &pkg, const RhapsodyDiagram::Ptr &classDiagram,
                        bool ownPositions);
    void layoutGrid(const QList<BlockItem *> &blocks);
    void layoutForceDirected(const QList<BlockItem *> &blocks);
    void layoutAllBlocks();

    // Class diagram connections and annotations (DiagramSceneConnections.cpp).
    void drawAssociationLines(const RhapsodySubsystem::Ptr &pkg);
    void drawGeneralizationLines(const RhapsodySubsystem::Ptr &pkg);
    void refreshConnections(BlockItem *movedBlock);
    void drawDiagramAnnotations(const RhapsodyDiagram::Ptr &diagram);
    void drawPolyline(const QList<QPointF> &points, const QPen &pen);
    void drawDiamond(const QPointF &tip, const QPointF &from, bool filled);
    void drawInheritanceArrow(const QPointF &tip, const QPointF &from);
    void drawOpenArrow(const QPointF &tip, const QPointF &from);
    void drawAssociationEnd(const QPointF &tip, const QPointF &from, bool composition);
    // `font`: the file's font of the text; unset for the view's own.
    void addMultiplicityLabel(const QPointF &end, const QPointF &next, const QString &text, QGraphicsItem *endItem,
                              const DiagramFont &font = DiagramFont());
    void addRoleLabel(const QPointF &end, const QPointF &next, const QString &role, QGraphicsItem *endItem,
                      const DiagramFont &font = DiagramFont());
    void removeConnectionItems();
    // Keeps a placed connection label's rectangle for the labels drawn after it.
    void noteLabel(const QGraphicsItem *label);
    bool coversLabel(const QRectF &sceneRect) const;
    void handleBlockMoved(BlockItem *block, const QPointF &newPos);
    static QString prefixedGuid(const QString &guid);
    static QString pairKeyPrefix(const QString &guid);

    // Orthogonal routes between blocks with spread ports (DiagramSceneRouting.cpp).
    QList<QPointF> computeOrthogonalRoute(QGraphicsItem *from, QGraphicsItem *to);
    double allocatePortSlot(const QString &itemKey, const QString &side, double preferred, double min,
                            double max);
    SidePoints sideMidpoints(QGraphicsItem *item) const;
    // Offsets given out per block key + "_" + side, for this scene's drawing only: an
    // off-screen scene (the PDF document) draws beside the window's.
    QHash<QString, QList<double>> m_portSlots;

    // Use case diagram (DiagramSceneUseCases.cpp).
    void displayUseCases(const RhapsodySubsystem::Ptr &subsystem);
    UseCaseItem *createUseCaseItem(const RhapsodyUseCase::Ptr &useCase, const QPointF &pos);
    ActorItem *createActorItem(const RhapsodyActor::Ptr &actor, const QPointF &pos);
    void layoutUseCaseItems(const QList<ActorItem *> &actors, const QList<UseCaseItem *> &useCases);
    void drawDiagramConnections(const RhapsodyDiagram::Ptr &diagram);
    // The diagram's lines between shown actors and use cases, along the file's routes; a line
    // whose model element is in drawnLines is left out, and drawn ones are added. placedBy
    // names the diagram each element was placed from (empty: this one); bends are kept only
    // where this diagram placed both ends. True when any line was drawn.
    bool drawPlacedConnections(const RhapsodyDiagram::Ptr &diagram,
                               const QHash<QString, const RhapsodyDiagram *> &placedBy, QSet<QString> &drawnLines);
    void drawUseCaseAssociations(const RhapsodySubsystem::Ptr &subsystem);
    void drawUseCaseDependencies(const RhapsodySubsystem::Ptr &subsystem, QSet<QString> &drawnKeys);

    // Diagrams drawn as the file stores them (DiagramSceneDrawnLines.cpp).
    // A use case diagram: the use cases, actors, blocks and packages it draws at its places,
    // its boundary box and notes, and its lines. A diagram without geometry shows the
    // package's use case view.
    void displayUseCaseDiagram(const RhapsodySubsystem::Ptr &package, const RhapsodyDiagram::Ptr &diagram);
    // A class diagram that the project keeps beside its packages: blocks of any package,
    // actors and package symbols where it places them, and its lines.
    void displayProjectDiagram(const RhapsodyDiagram::Ptr &diagram);
    // Items for the actors, use cases and package symbols (and, with blocks, the blocks) that
    // the diagram places and the scene does not show yet; returns the blocks made.
    QList<BlockItem *> placeDiagramNodes(const RhapsodyDiagram::Ptr &diagram, bool blocks,
                                         const QString &ownPackageName);
    // The lines the diagram draws between two shown items, those the model passes drew
    // already left out.
    void drawDiagramLines(const RhapsodyDiagram::Ptr &diagram);
    // Draws one generalisation, dependency or containment line of a diagram between two items,
    // along fileRoute when it has two points or more, else along a route of its own.
    void drawKindLine(const DiagramConnection &connection, QGraphicsItem *source, QGraphicsItem *target,
                      bool straight, const QList<QPointF> &fileRoute = {});
    // An association line of a class diagram, with the diamond and labels of its model end.
    void drawDiagramAssociation(const DiagramConnection &connection, QGraphicsItem *source, QGraphicsItem *target,
                                const RhapsodyClass::Ptr &sourceClass, const RhapsodyClass::Ptr &targetClass,
                                const QList<QPointF> &fileRoute = {});
    // The line's route from the geometry step (ports, bends), its ends moved with the items
    // they are on: sourceRect/targetRect are the file's rectangles of the two end items, the
    // items where they are drawn now. Empty when the file gives no route.
    static QList<QPointF> followedRoute(const DiagramConnection &connection, const QRectF &sourceRect,
                                        QGraphicsItem *source, const QRectF &targetRect, QGraphicsItem *target);
    // The part of a shown item that stands for the file's rectangle (no label, no margin).
    static QRectF drawnBody(QGraphicsItem *item);
    // Where the line from the item's centre towards a point leaves the drawn body: on the
    // ellipse of a use case, on the rectangle of anything else.
    static QPointF borderPoint(QGraphicsItem *item, const QPointF &towards);
    // The route with its two ends moved along their segments onto the drawn outlines of the
    // items they are on (an ellipse, an actor's figure, a state's rounded box).
    static QList<QPointF> endsOnOutlines(QList<QPointF> route, const QGraphicsItem *source,
                                         const QGraphicsItem *target);
    // Redraws the shown use case diagram's lines after one of its items moved.
    void redrawUseCaseDiagramLines();
    // Whether the views draw lines of this record kind (ports' links, flows and note anchors
    // are not drawn).
    static bool drawsLineKind(const DiagramConnection &connection);
    // "Not drawn in this view: ..." naming how many graphics of which kinds the diagram holds
    // that no view draws; empty when there are none.
    static QString undrawnGraphicsText(const RhapsodyDiagram &diagram);

    // Statecharts, package state machines and Rhapsody state diagrams (DiagramSceneStates.cpp).
    void displayStatechart(const RhapsodyStatechart::Ptr &statechart);
    // The statechart with its states where its diagram stores them (others laid out).
    void displayStatechart(const RhapsodyStatechart::Ptr &statechart, const RhapsodyDiagram::Ptr &diagram);
    // The statechart of the package that a state diagram draws; null when none can be told.
    static RhapsodyStatechart::Ptr statechartOfDiagram(const RhapsodySubsystem::Ptr &package,
                                                       const RhapsodyDiagram::Ptr &diagram);
    // The initial dot a default transition without a source starts from; null when the
    // transition is no state's default entry.
    StateItem *defaultEntryDot(const RhapsodyStatechart::Ptr &statechart, const RhapsodyTransition::Ptr &transition,
                               StateItem *target);
    // The state diagram of the package that draws the statechart; null when none does.
    static RhapsodyDiagram::Ptr diagramOfStatechart(const RhapsodySubsystem::Ptr &package,
                                                    const RhapsodyStatechart::Ptr &statechart);
    // Stores the user's later moves of the shown states.
    void trackStateMoves();
    void displayStateMachine(const RhapsodySubsystem::Ptr &subsystem);
    void displayStateDiagram(const RhapsodyDiagram::Ptr &diagram);
    StateItem *createStateItem(const RhapsodyState::Ptr &state, const QPointF &pos);
    void layoutStateItems(const QList<StateItem *> &items);
    void drawStatechartTransitions(const RhapsodyStatechart::Ptr &statechart);
    void drawStateMachineTransitions(const RhapsodySubsystem::Ptr &subsystem);
    void drawStateDiagramTransitions(const RhapsodyDiagram::Ptr &diagram);

    // Sequence diagram (DiagramSceneSequence.cpp).
    void displaySequenceDiagram(const RhapsodyDiagram::Ptr &diagram);
    // The role's own name, else its classifier's (class or actor), else the kind.
    QString lifelineName(const DiagramItem &node) const;
    LifelineItem *createLifelineItem(const QString &name, const QString &id, const QPointF &pos);
    void layoutSequenceDiagram(const QList<LifelineItem *> &lifelines);
    void drawSequenceMessages(const RhapsodyDiagram::Ptr &diagram);
    // Indexes of the messages from top to bottom of their drawing; file order where two are
    // level or a message is drawn nowhere.
    static QList<qsizetype> messagesInTimeOrder(const QList<DiagramConnection> &messages);

    // Project-wide overviews (DiagramSceneOverviews.cpp).
    void displayDomainDependencies();
    void displayTypeHierarchy();
    void displayBuildSets(const LdmPatternDetector *detector);
    // What an overview without anything to draw says in its place.
    static QString noDomainPackagesText();
    static QString noBuildSetsText();
    // The domains a build set package brings together.
    static int buildSetDomainCount(const RhapsodySubsystem::Ptr &pkg);

    // Hand-placed positions in the settings group "DiagramPositions".
    static void saveCustomPositions(QSettings &settings);
    static void loadCustomPositions(QSettings &settings);

    // Rectangle of a model id in a map built from diagram items, trying the id with and
    // without the "GUID " prefix; an empty rectangle when absent.
    static QRectF lookupLayoutRect(const QHash<QString, QRectF> &layout, const QString &id);
    // The GUID without a leading "GUID "; empty when it has none.
    static QString unprefixedGuid(const QString &guid);

    RhapsodyProject::Ptr m_project;
    RhapsodyDiagram::Ptr m_currentDiagram;
    RhapsodySubsystem::Ptr m_currentSubsystem;
    QHash<QString, BlockItem *> m_blockItems;
    QHash<QString, UseCaseItem *> m_useCaseItems;
    QHash<QString, ActorItem *> m_actorItems;
    QHash<QString, StateItem *> m_stateItems;
    QList<TransitionItem *> m_transitionItems;
    // Where the shown statechart's diagram starts each transition's line, by the transition's
    // normalised GUID: a default transition's dot stands there.
    QHash<QString, QPointF> m_lineStarts;
    // The shown statechart's own diagram: the routes and label places of its lines.
    RhapsodyDiagram::Ptr m_statechartDrawing;
    QHash<QString, LifelineItem *> m_lifelineItems;
    QHash<QString, RhapsodyClass::Ptr> m_globalClassIndex;
    QHash<QString, RhapsodyType::Ptr> m_globalTypeIndex;
    QHash<QString, QString> m_classPackageNames;
    QHash<QString, QString> m_typePackageNames;
    QHash<QString, RhapsodyClass::Ptr> m_anyClassIndex;
    QHash<QString, QString> m_anyClassPackageNames;
    bool m_autoLayout = true;
    DiagramTool m_currentTool = Select;
    QList<DomainConnection> m_domainConnections;
    QHash<QString, PackageItem *> m_packageItems;
    bool m_domainViewActive = false;
    // The class diagram whose own lines are redrawn when a block moves; null when none.
    RhapsodyDiagram::Ptr m_shownClassDiagram;
    // Pair keys of the links the model passes drew, so a diagram's line is not drawn twice.
    QSet<QString> m_drawnLinkKeys;
    // Scene rectangles of the connection labels drawn since the connections were last removed
    // (all of them at the label layer), by the grid cells they touch: an end label looks here
    // for a label it would cover instead of asking the scene, whose search takes the stroked
    // outline of every line near by.
    QHash<QPoint, QList<QRectF>> m_labelCells;
    // Where each connection label of the shown diagram stands beside its own line, kept from
    // its first drawing through every redraw of a drag, so it keeps its offset from the line:
    // by the label's key (the line's record, else its ends and text, and how many such labels
    // came before it in the redraw).
    QHash<QString, LabelAnchor> m_labelAnchors;
    // An end label's offset from its line's end, along and across the end segment.
    QHash<QString, QPointF> m_endLabelOffsets;
    QHash<QString, int> m_labelKeysUsed;
    // The key of the next label of the given kind, text and line end in this redraw.
    QString nextLabelKey(const QString &base);
    // The item drawn for each graphic of the shown diagram, by the graphic's id without its
    // prefix: an element the diagram draws several times has one item per copy, and each line
    // ends at the copy its record names.
    QHash<QString, QGraphicsItem *> m_graphicItems;
    // Where the user's move of a block is stored: the owner's key and the element's GUID, and
    // for a later copy of an element on one diagram also the copy's graphic id.
    static QString positionKey(const QString &owner, const BlockItem *block);
    // The note boxes drawn (requirements among them) by their graphic's id without its
    // prefix: a diagram's lines may end on them.
    QHash<QString, QGraphicsItem *> m_noteBoxes;
    // The model elements a drawn diagram can name, indexed once per display: a drag redraws
    // the lines without walking the whole project again.
    struct DrawnModel;
    std::shared_ptr<const DrawnModel> m_drawnModel;
    // The same without a shown package; kept across displays while the model is held still.
    std::shared_ptr<const DrawnModel> m_projectDrawnModel;
    bool m_modelHeldStill = false;
    const DrawnModel &drawnModel();

signals:
    void elementClicked(RhapsodyElement::Ptr element);
    void elementDoubleClicked(RhapsodyElement::Ptr element);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

private:
    // Click filter of the domain dependency view.
    void showAllDomainConnections();
    void filterDomainConnections(const QString &packageGuid);

    // Items the tool switches between movable and fixed.
    static bool followsTool(QGraphicsItem *item);
    // The element a press or double click on the item reports; false when it reports none.
    static bool clickedElement(QGraphicsItem *item, RhapsodyElement::Ptr &element);
};

} // namespace quillmar
