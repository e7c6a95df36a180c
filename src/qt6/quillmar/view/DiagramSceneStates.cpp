// State diagrams: statecharts, a package's loose state machine and imported Rhapsody state
// diagrams, drawn as state items joined by transitions that follow moved states.

#include "view/DiagramScene.h"

#include "model/DiagramPositionCache.h"
#include "parser/GuidIndex.h"
#include "view/DiagramFonts.h"
#include "view/DiagramSceneLookup.h"
#include "view/StateItem.h"
#include "view/TransitionItem.h"

#include <QDebug>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

const QString kStateKeyPrefix = QStringLiteral("state:");
// Item data: the state has a place of its own (the user's or the diagram's); layouts skip it.
constexpr int kFixedPlaceKey = 0x5154;
// The graphic code of a default transition's line.
constexpr int kDefaultTransitionGraphic = 29;

// Model lookup of a transition end: the GUID as written, then without its prefix.
StateItem *findModelState(const QHash<QString, StateItem *> &map, const QString &guid)
{
    if (StateItem *item = map.value(guid))
        return item;
    const QString bare = DiagramScene::unprefixedGuid(guid);
    return bare.isEmpty() ? nullptr : map.value(bare);
}

bool isSymbol(int stateType);

// The drawn graphic the line's end names, when it is the one the item stands for.
const DiagramItem *nodeOf(const StateItem *item, const DiagramItem *graphic)
{
    if (!item || !graphic)
        return nullptr;
    const QString key = normalizeGuid(item->m_guid);
    return !key.isEmpty() && (normalizeGuid(graphic->id) == key || normalizeGuid(graphic->modelGuid) == key) ? graphic
                                                                                                           : nullptr;
}

// Where the item's shape stands when it stands where the file draws its graphic: a symbol
// centred on the graphic, a box at its corner; where it stands now without such a graphic.
QRectF bodyAtFilePlace(const StateItem *item, const DiagramItem *node)
{
    QRectF body = item->mapRectToScene(item->m_rect);
    if (!node)
        return body;
    const bool outlined = node->rect.width() > 0 && node->rect.height() > 0;
    if (!outlined && node->position.isNull())
        return body;
    if (isSymbol(item->m_stateType))
        body.moveCenter(outlined ? node->rect.center() : node->position);
    else
        body.moveTopLeft(outlined ? node->rect.topLeft() : node->position);
    return body;
}

// The line from `end` towards `other` runs into the box it starts on.
bool leavesInto(const QRectF &box, const QPointF &end, const QPointF &other)
{
    const QLineF line(end, other);
    if (line.length() < 4)
        return false;
    return box.adjusted(1, 1, -1, -1).contains(line.pointAt(3 / line.length()));
}

// The file's drawing of one transition: its line and the graphics of the diagram by id.
struct DrawnLine
{
    const DiagramConnection *line = nullptr;
    const RhapsodyDiagram *diagram = nullptr;
};

void makeTransition(DiagramScene *scene, StateItem *source, StateItem *target, const QString &trigger,
                    const QString &guard, const QString &action, const DrawnLine &drawn = {})
{
    auto *transition = new TransitionItem(source, target);
    if (drawn.line)
        transition->m_font = diagramFont(drawn.line->labelFont, transition->m_font);
    transition->m_trigger = trigger;
    transition->m_guard = guard;
    transition->m_action = action;
    // The label is part of the bounds: recomputed with the texts in place.
    transition->updatePosition();
    transition->update();
    // Above the states, so no label is hidden under a state box.
    transition->setZValue(1);
    // Transitions already joining the same two states push this one aside.
    int between = 0;
    int sameWay = 0;
    for (const TransitionItem *other : std::as_const(scene->m_transitionItems)) {
        if (source == target)
            break;
        if (other->m_source == source && other->m_target == target)
            ++sameWay;
        if ((other->m_source == source && other->m_target == target)
            || (other->m_source == target && other->m_target == source))
            ++between;
    }
    if (between > 0) {
        for (TransitionItem *other : std::as_const(scene->m_transitionItems)) {
            if (((other->m_source == source && other->m_target == target)
                 || (other->m_source == target && other->m_target == source))
                && other->m_offset == 0) {
                other->m_offset = 12;
                other->updatePosition();
            }
        }
        transition->m_offset = 12.0 + 16.0 * sameWay;
        transition->updatePosition();
    }
    scene->addItem(transition);
    scene->m_transitionItems.append(transition);
    source->addTransition(transition);
    target->addTransition(transition);
    QRectF fromBody;
    QRectF toBody;
    bool followsFile = false;
    if (drawn.line && drawn.diagram && drawn.line->route.size() >= 2) {
        // The file's route, read against where the file draws the two states (a state the
        // user moved since carries its ends along).
        RhapsodyDiagram &diagram = const_cast<RhapsodyDiagram &>(*drawn.diagram);
        fromBody = bodyAtFilePlace(source, nodeOf(source, diagram.findItem(drawn.line->sourceId)));
        toBody = bodyAtFilePlace(target, nodeOf(target, diagram.findItem(drawn.line->targetId)));
        const QList<QPointF> &route = drawn.line->route;
        // A straight line whose ports would send it back across its own states (ports on the
        // far sides) is drawn between the states instead.
        followsFile = source == target || route.size() > 2
            || (!leavesInto(fromBody, route.first(), route.last()) && !leavesInto(toBody, route.last(), route.first()));
    }
    if (followsFile) {
        transition->setFileRoute(drawn.line->route, drawn.line->lineStyle == QLatin1String("rectilinear_arrows"),
                                 drawn.line->labelRect, fromBody, toBody);
    } else if (drawn.line && source != target) {
        // The file draws the line but gives no ports: straight between the two states,
        // its ends on their borders, kept apart from a line joining the same two.
        QPointF from = DiagramScene::drawnBody(source).center();
        QPointF to = DiagramScene::drawnBody(target).center();
        const QLineF between(from, to);
        if (transition->m_offset != 0 && between.length() > 0) {
            const QPointF normal(-between.dy() / between.length(), between.dx() / between.length());
            from += transition->m_offset * normal;
            to += transition->m_offset * normal;
        }
        transition->setFileRoute({from, to}, false, drawn.line->labelRect);
    } else if (source == target) {
        // A loop of the view's own, its label placed clear of the states.
        transition->updatePosition();
    }
}

// Places items in a row at height y from x = 50, 30 apart.
void placeRow(const QList<StateItem *> &items, double y)
{
    double x = 50;
    for (StateItem *item : items) {
        item->setPos(x, y);
        x += item->boundingRect().width() + 30;
    }
}

// The text after a case-insensitive prefix of a line, trimmed; false when the line lacks it.
bool actionAfter(const QString &line, const QString &prefix, QString &action)
{
    if (!line.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    action = line.mid(prefix.size()).trimmed();
    return true;
}

// Trigger, guard and action of a Rhapsody transition label "trigger[guard]/action".
void parseTransitionLabel(const QString &text, QString &trigger, QString &guard, QString &action)
{
    trigger.clear();
    guard.clear();
    action.clear();
    const qsizetype b = text.indexOf(QLatin1Char('['));
    const qsizetype e = text.indexOf(QLatin1Char(']'));
    const qsizetype s = text.indexOf(QLatin1Char('/'));
    if (b >= 0 && b < e) {
        trigger = text.left(b).trimmed();
        guard = text.mid(b + 1, e - b - 1).trimmed();
        if (s > e)
            action = text.mid(s + 1).trimmed();
    } else if (s >= 0) {
        trigger = text.left(s).trimmed();
        action = text.mid(s + 1).trimmed();
    } else {
        trigger = text.trimmed();
    }
}

// Connectors and the termination state: drawn as their symbols wherever they come from.
bool isConnectorType(int stateType)
{
    return stateType == RhapsodyState::Choice || stateType == RhapsodyState::Junction
        || stateType == RhapsodyState::History || stateType == RhapsodyState::DeepHistory
        || stateType == RhapsodyState::Termination || stateType == RhapsodyState::DiagramConnector;
}

// The kinds drawn as shapes of their own, each as the model names it.
bool isKindOfItsOwn(int stateType)
{
    return stateType == RhapsodyState::Initial || stateType == RhapsodyState::Final || isConnectorType(stateType)
        || stateType == RhapsodyState::And || stateType == RhapsodyState::Region
        || stateType == RhapsodyState::SendAction || stateType == RhapsodyState::AcceptEvent
        || stateType == RhapsodyState::TimeEvent;
}

// Drawn at the centre of the file's outline, at its own size.
bool isSymbol(int stateType)
{
    return isConnectorType(stateType) || stateType == RhapsodyState::Final || stateType == RhapsodyState::TimeEvent;
}

// A box of any kind is drawn at the file's size, its texts fitted in; symbols keep their own.
bool drawnAtFileSize(int stateType)
{
    return !isSymbol(stateType) && stateType != RhapsodyState::Initial && stateType != RhapsodyState::Region;
}

// An AND state or one of its regions keeps the file's outline: the regions tile the AND state.
bool keepsOutline(int stateType)
{
    return stateType == RhapsodyState::And || stateType == RhapsodyState::Region;
}

// The separators of an AND state's regions, moved into the item's frame.
QList<QLineF> separatorsOf(const DiagramItem &node, const QPointF &itemPos)
{
    QList<QLineF> lines;
    for (const QLineF &line : node.andLines)
        lines.append(QLineF(node.sceneTransform.map(line.p1()) - itemPos, node.sceneTransform.map(line.p2()) - itemPos));
    return lines;
}


// The model elements of one kind that a drawing shows: through the GUID index, else (a project
// read from JSON) through an index of the project's packages, made once on the first miss.
// Each package of the project once, breadth first in model order.
template <typename Visit>
void forEachPackage(const RhapsodyProject::Ptr &project, Visit visit)
{
    if (!project)
        return;
    QList<RhapsodySubsystem::Ptr> pending = project->subsystems;
    QSet<const RhapsodySubsystem *> seen;
    while (!pending.isEmpty()) {
        const RhapsodySubsystem::Ptr package = pending.takeFirst();
        if (!package || seen.contains(package.get()))
            continue;
        seen.insert(package.get());
        visit(*package);
        pending += package->subsystems;
    }
}

template <typename T>
class ModelElements
{
public:
    using List = QList<std::shared_ptr<T>> RhapsodySubsystem::*;

    ModelElements(const RhapsodyProject::Ptr &project, List list) : m_project(project), m_list(list) {}

    std::shared_ptr<T> find(const QString &guid)
    {
        if (guid.isEmpty())
            return nullptr;
        if (auto element = std::dynamic_pointer_cast<T>(GuidIndex::instance().element(guid)))
            return element;
        if (!m_indexed)
            index();
        return m_byGuid.value(normalizeGuid(guid));
    }

private:
    // Breadth first in model order; the first holder of a GUID wins.
    void index()
    {
        m_indexed = true;
        forEachPackage(m_project, [this](const RhapsodySubsystem &package) {
            for (const auto &element : package.*m_list) {
                if (!element)
                    continue;
                const QString key = normalizeGuid(element->guid);
                if (!m_byGuid.contains(key))
                    m_byGuid.insert(key, element);
            }
        });
    }

    RhapsodyProject::Ptr m_project;
    List m_list;
    bool m_indexed = false;
    QHash<QString, std::shared_ptr<T>> m_byGuid;
};

void centreOn(StateItem *item, const QPointF &centre)
{
    item->setPos(centre - item->m_rect.center());
}

// Places a state item as the file draws its node: a symbol centred where the file puts it, a
// box at the outline's corner; an AND state and its regions at the outline's size. False when
// the node gives no place.
bool placeAsDrawn(StateItem *item, const DiagramItem &node)
{
    const QRectF rect = node.rect;
    const bool outlined = rect.width() > 0 && rect.height() > 0;
    if (!outlined && node.position.isNull())
        return false;
    item->setFileFonts(node);
    if (keepsOutline(item->m_stateType) && outlined) {
        item->m_outlineSize = rect.size();
        if (item->m_stateType == RhapsodyState::And)
            item->m_separators = separatorsOf(node, rect.topLeft());
        item->updateGeometry();
    }
    if (outlined && drawnAtFileSize(item->m_stateType)) {
        item->m_fileSize = rect.size();
        item->updateGeometry();
    }
    if (item->data(kFixedPlaceKey).toBool())
        return true;
    if (isSymbol(item->m_stateType))
        centreOn(item, outlined ? rect.center() : node.position);
    else
        item->setPos(outlined ? rect.topLeft() : node.position);
    item->setData(kFixedPlaceKey, true);
    return true;
}

// A state box whose outline in the file holds other states keeps that outline and lies under
// them; each entry pairs an item with its outline in the file.
void keepCompositeOutlines(const QList<QPair<StateItem *, QRectF>> &placed)
{
    for (const auto &[item, outline] : placed) {
        if (item->isPseudoState() || outline.isEmpty())
            continue;
        int held = 0;
        for (const auto &[other, otherOutline] : placed) {
            if (other != item && !otherOutline.isEmpty() && outline.contains(otherOutline) && outline != otherOutline)
                ++held;
        }
        if (held == 0)
            continue;
        item->m_outlineSize = outline.size();
        item->m_holdsStates = true;
        item->updateGeometry();
        // The larger the state, the lower: nested composites stay visible.
        item->setZValue(-held);
    }
}

// Internal transitions react inside their state: lines of the state's text, not arrows.
void listInternalTransitions(const QList<RhapsodyTransition::Ptr> &transitions,
                             const QHash<QString, StateItem *> &items)
{
    for (const RhapsodyTransition::Ptr &transition : transitions) {
        if (!transition || !transition->staticReaction)
            continue;
        if (StateItem *state = findModelState(items, transition->sourceState)) {
            state->m_internalTransitions.append(transition->label());
            state->updateGeometry();
        }
    }
}

// The internal transitions of the states a diagram draws, from the project's statecharts:
// listed in the state items, which are mapped under the ids of their graphics.
void addStaticReactions(const RhapsodyProject::Ptr &project, const RhapsodyDiagram::Ptr &diagram,
                        const QHash<QString, StateItem *> &items)
{
    if (!project || !diagram)
        return;
    QHash<QString, QStringList> reactions;
    forEachPackage(project, [&reactions](const RhapsodySubsystem &package) {
        for (const RhapsodyStatechart::Ptr &chart : package.statecharts) {
            if (!chart)
                continue;
            for (const RhapsodyTransition::Ptr &transition : chart->transitions) {
                if (transition && transition->staticReaction)
                    reactions[normalizeGuid(transition->sourceState)].append(transition->label());
            }
        }
    });
    if (reactions.isEmpty())
        return;
    for (const DiagramItem &node : diagram->items) {
        const QStringList lines = reactions.value(normalizeGuid(node.modelGuid));
        StateItem *item = lines.isEmpty() ? nullptr : findModelState(items, node.id);
        if (!item)
            continue;
        item->m_internalTransitions = lines;
        item->updateGeometry();
    }
}

} // namespace

StateItem *DiagramScene::createStateItem(const RhapsodyState::Ptr &state, const QPointF &pos)
{
    if (!state)
        return nullptr;
    // Rhapsody's top state is a container, named "ROOT" or not: it shows only as the
    // initial dot of its default entry.
    const bool topState = (state->stateType == RhapsodyState::Composite && state->name.isEmpty())
        || (state->parentId.isEmpty() && state->name == QLatin1String("ROOT"));
    if (topState) {
        qDebug() << "  Skipping root composite state (container):" << state->guid;
        if (state->defaultTransitionId.isEmpty())
            return nullptr;
        // The container's default entry shows as an initial dot.
        auto *item = new StateItem(QString(), RhapsodyState::Initial);
        item->m_guid = state->guid;
        item->setPos(pos);
        item->setFlag(QGraphicsItem::ItemIsMovable, m_currentTool == Move);
        addItem(item);
        scenelookup::mapUnderBothKeys(m_stateItems, state->guid, item);
        return item;
    }
    if (state->stateType == RhapsodyState::Normal && state->name.isEmpty()) {
        qDebug() << "  Skipping unnamed state:" << state->guid;
        return nullptr;
    }

    const int type = isKindOfItsOwn(state->stateType) ? state->stateType : RhapsodyState::Normal;
    auto *item = new StateItem(state->name, type);
    item->m_guid = state->guid;
    item->m_acceptedEvent = state->acceptedEvent;
    item->m_duration = state->duration;
    const QString key = kStateKeyPrefix + state->guid;
    DiagramPositionCache &cache = DiagramPositionCache::instance();
    item->setPos(cache.hasPosition(key) ? cache.position(key) : pos);
    // A state the user placed keeps its place through every layout.
    item->setData(kFixedPlaceKey, cache.hasPosition(key));
    item->setFlag(QGraphicsItem::ItemIsMovable, m_currentTool == Move);
    if (!state->entryAction.isEmpty()) {
        item->m_entryAction = state->entryAction;
        item->updateGeometry();
    }
    if (!state->exitAction.isEmpty()) {
        item->m_exitAction = state->exitAction;
        item->updateGeometry();
    }
    if (!state->doActivity.isEmpty()) {
        item->m_doActivity = state->doActivity;
        item->updateGeometry();
    }
    if (!state->acceptedEvent.isEmpty() || !state->duration.isEmpty())
        item->updateGeometry();
    addItem(item);
    scenelookup::mapUnderBothKeys(m_stateItems, state->guid, item);
    return item;
}

void DiagramScene::layoutStateItems(const QList<StateItem *> &items)
{
    if (items.isEmpty())
        return;
    QList<StateItem *> initial;
    QList<StateItem *> final;
    QList<StateItem *> others;
    for (StateItem *item : items) {
        if (item->data(kFixedPlaceKey).toBool())
            continue;
        if (item->m_stateType == RhapsodyState::Initial)
            initial.append(item);
        else if (item->m_stateType == RhapsodyState::Final)
            final.append(item);
        else
            others.append(item);
    }
    placeRow(initial, 30);

    const int n = int(others.size());
    const int columns = std::max(3, int(std::ceil(std::sqrt(2.0 * n))));
    double x = 50;
    double y = 100;
    double rowHeight = 0;
    int column = 0;
    for (StateItem *item : std::as_const(others)) {
        item->setPos(x, y);
        const QRectF r = item->boundingRect();
        rowHeight = std::max(rowHeight, r.height());
        if (++column >= columns) {
            y += rowHeight + 75;
            x = 50;
            rowHeight = 0;
            column = 0;
        } else {
            x += r.width() + 150;
        }
    }
    placeRow(final, others.isEmpty() ? 175 : y + rowHeight + 75);
    setSceneRect(itemsBoundingRect().adjusted(-30, -30, 30, 30));
}

void DiagramScene::displayStatechart(const RhapsodyStatechart::Ptr &statechart)
{
    displayStatechart(statechart, nullptr);
}

void DiagramScene::displayStatechart(const RhapsodyStatechart::Ptr &statechart, const RhapsodyDiagram::Ptr &diagram)
{
    clearScene();
    if (!statechart)
        return;
    qDebug() << "Displaying statechart:" << statechart->name << "with" << statechart->states.size() << "states,"
             << statechart->transitions.size() << "transitions";
    // What the chart's own diagram draws, by model element: each node's place, and where each
    // line starts (a default transition's dot).
    QHash<QString, const DiagramItem *> nodes;
    m_statechartDrawing = diagram;
    if (diagram) {
        for (const DiagramItem &node : diagram->items) {
            if (node.kind == 6 && !node.modelGuid.isEmpty() && !node.isFrame)
                nodes.insert(normalizeGuid(node.modelGuid), &node);
        }
        for (const DiagramConnection &line : diagram->connections) {
            if (!line.modelGuid.isEmpty() && !line.route.isEmpty())
                m_lineStarts.insert(normalizeGuid(line.modelGuid), line.route.first());
        }
    }
    QList<StateItem *> items;
    QList<QPair<StateItem *, QRectF>> outlined;
    QList<QPair<StateItem *, RhapsodyState::Ptr>> entryDots;
    for (const RhapsodyState::Ptr &state : statechart->states) {
        StateItem *item = createStateItem(state, QPointF(0, 0));
        if (!item)
            continue;
        items.append(item);
        // The top state is the whole chart: it shows as the dot of its default entry.
        if (item->m_stateType == RhapsodyState::Initial && !state->defaultTransitionId.isEmpty()) {
            entryDots.append({item, state});
            continue;
        }
        const DiagramItem *node = nodes.value(normalizeGuid(state->guid));
        if (node && placeAsDrawn(item, *node))
            outlined.append({item, node->rect});
    }
    keepCompositeOutlines(outlined);
    listInternalTransitions(statechart->transitions, m_stateItems);
    for (const auto &[dot, state] : std::as_const(entryDots)) {
        if (dot->data(kFixedPlaceKey).toBool())
            continue;
        const QString entry = normalizeGuid(state->defaultTransitionId);
        const auto start = m_lineStarts.constFind(entry);
        if (start != m_lineStarts.constEnd()) {
            // Where the file puts the dot.
            centreOn(dot, *start);
            dot->setData(kFixedPlaceKey, true);
            continue;
        }
        for (const RhapsodyTransition::Ptr &transition : statechart->transitions) {
            if (!transition || normalizeGuid(transition->guid) != entry)
                continue;
            StateItem *target = findModelState(m_stateItems, transition->targetState);
            if (target && target->data(kFixedPlaceKey).toBool()) {
                dot->setPos(target->pos() + QPointF(-40, -40));
                dot->setData(kFixedPlaceKey, true);
            }
            break;
        }
    }
    if (!items.isEmpty())
        layoutStateItems(items);
    drawStatechartTransitions(statechart);
    // The chart's notes, at their places in the file.
    if (diagram)
        drawDiagramAnnotations(diagram);
    trackStateMoves();
}

RhapsodyStatechart::Ptr DiagramScene::statechartOfDiagram(const RhapsodySubsystem::Ptr &package,
                                                          const RhapsodyDiagram::Ptr &diagram)
{
    if (!package || !diagram || package->statecharts.isEmpty())
        return nullptr;
    // The chart whose states the diagram draws; then the one of the same name; a package with
    // a single chart has no other to show.
    QSet<QString> drawn;
    for (const DiagramItem &node : diagram->items) {
        if (!node.modelGuid.isEmpty())
            drawn.insert(normalizeGuid(node.modelGuid));
    }
    RhapsodyStatechart::Ptr best;
    int bestCount = 0;
    for (const RhapsodyStatechart::Ptr &chart : package->statecharts) {
        if (!chart)
            continue;
        int count = 0;
        for (const RhapsodyState::Ptr &state : chart->states) {
            if (state && drawn.contains(normalizeGuid(state->guid)))
                ++count;
        }
        if (count > bestCount) {
            best = chart;
            bestCount = count;
        }
    }
    if (best)
        return best;
    for (const RhapsodyStatechart::Ptr &chart : package->statecharts) {
        if (chart && !diagram->name.isEmpty() && chart->name == diagram->name)
            return chart;
    }
    return package->statecharts.size() == 1 ? package->statecharts.first() : nullptr;
}

RhapsodyDiagram::Ptr DiagramScene::diagramOfStatechart(const RhapsodySubsystem::Ptr &package,
                                                       const RhapsodyStatechart::Ptr &statechart)
{
    if (!package || !statechart)
        return nullptr;
    for (const RhapsodyDiagram::Ptr &diagram : package->diagrams) {
        if (diagram && diagram->diagramType == DiagramType::State && !diagram->items.isEmpty()
            && statechartOfDiagram(package, diagram) == statechart)
            return diagram;
    }
    return nullptr;
}

void DiagramScene::trackStateMoves()
{
    // Installed once the layout has run: only the user's own moves are stored.
    for (auto it = m_stateItems.cbegin(); it != m_stateItems.cend(); ++it) {
        StateItem *item = it.value();
        if (!item || item->m_guid.isEmpty() || item->m_positionChangedCallback)
            continue;
        item->m_positionChangedCallback = [](StateItem *moved, const QPointF &newPos) {
            DiagramPositionCache::instance().setPosition(kStateKeyPrefix + moved->m_guid, newPos);
        };
    }
}

void DiagramScene::drawStatechartTransitions(const RhapsodyStatechart::Ptr &statechart)
{
    if (!statechart)
        return;
    qDebug() << "Drawing" << statechart->transitions.size() << "transitions for statechart" << statechart->name;
    // The lines the chart's diagram draws, by their transition.
    QHash<QString, const DiagramConnection *> drawnLines;
    if (m_statechartDrawing) {
        for (const DiagramConnection &line : m_statechartDrawing->connections) {
            if (!line.modelGuid.isEmpty())
                drawnLines.insert(normalizeGuid(line.modelGuid), &line);
        }
    }
    for (const RhapsodyTransition::Ptr &transition : statechart->transitions) {
        if (!transition)
            continue;
        // Listed in its state (listInternalTransitions).
        if (transition->staticReaction)
            continue;
        StateItem *source = findModelState(m_stateItems, transition->sourceState);
        StateItem *target = findModelState(m_stateItems, transition->targetState);
        if (!source && target)
            source = defaultEntryDot(statechart, transition, target);
        if (!source || !target) {
            qDebug() << "  Missing state for transition:" << transition->label() << "source:"
                     << (source ? "found" : "missing") << "target:" << (target ? "found" : "missing");
            continue;
        }
        makeTransition(this, source, target, transition->trigger, transition->guard, transition->action,
                       DrawnLine{drawnLines.value(normalizeGuid(transition->guid)), m_statechartDrawing.get()});
    }
}

StateItem *DiagramScene::defaultEntryDot(const RhapsodyStatechart::Ptr &statechart,
                                         const RhapsodyTransition::Ptr &transition, StateItem *target)
{
    // A default transition starts at the initial connector, which real files do not name as
    // its source: the state that owns the transition gives the dot.
    RhapsodyState::Ptr owner;
    const QString id = normalizeGuid(transition->guid);
    for (const RhapsodyState::Ptr &state : statechart->states) {
        if (state && !state->defaultTransitionId.isEmpty() && normalizeGuid(state->defaultTransitionId) == id) {
            owner = state;
            break;
        }
    }
    if (!owner)
        return nullptr;
    StateItem *ownerItem = findModelState(m_stateItems, owner->guid);
    if (ownerItem && ownerItem->m_stateType == RhapsodyState::Initial)
        return ownerItem;
    // A composite state drawn as a box gets its own dot beside the default state, inside the
    // box when the box holds that state.
    auto *dot = new StateItem(QString(), RhapsodyState::Initial);
    const auto start = m_lineStarts.constFind(id);
    if (start != m_lineStarts.constEnd()) {
        // Where the file puts the dot: the line's start on its owner.
        centreOn(dot, *start);
        addItem(dot);
        return dot;
    }
    QPointF place = target->pos() - QPointF(60, 0);
    if (ownerItem && ownerItem->sceneBoundingRect().contains(target->sceneBoundingRect())) {
        place = target->pos() + QPointF(-36, target->m_rect.height() / 2 - dot->m_rect.height() / 2);
        place.setX(std::max(place.x(), ownerItem->pos().x() + 6));
    }
    dot->setPos(place);
    addItem(dot);
    return dot;
}

void DiagramScene::displayStateMachine(const RhapsodySubsystem::Ptr &subsystem)
{
    clearScene();
    m_currentSubsystem = subsystem;
    if (!subsystem)
        return;
    qDebug() << "Displaying state machine for:" << subsystem->name << "with" << subsystem->states.size()
             << "states," << subsystem->transitions.size() << "transitions";
    QList<StateItem *> items;
    for (const RhapsodyState::Ptr &state : subsystem->states) {
        if (StateItem *item = createStateItem(state, QPointF(0, 0)))
            items.append(item);
    }
    listInternalTransitions(subsystem->transitions, m_stateItems);
    if (!items.isEmpty())
        layoutStateItems(items);
    drawStateMachineTransitions(subsystem);
    trackStateMoves();
}

void DiagramScene::drawStateMachineTransitions(const RhapsodySubsystem::Ptr &subsystem)
{
    if (!subsystem)
        return;
    for (const RhapsodyTransition::Ptr &transition : subsystem->transitions) {
        if (!transition)
            continue;
        if (transition->staticReaction)
            continue;
        StateItem *source = findModelState(m_stateItems, transition->sourceState);
        StateItem *target = findModelState(m_stateItems, transition->targetState);
        if (source && target)
            makeTransition(this, source, target, transition->trigger, transition->guard, transition->action);
    }
}

void DiagramScene::displayStateDiagram(const RhapsodyDiagram::Ptr &diagram)
{
    clearScene();
    if (!diagram || diagram->diagramType != DiagramType::State) {
        qDebug() << "displayStateDiagram: Invalid or non-state diagram";
        return;
    }
    m_currentDiagram = diagram;
    qDebug() << "Displaying state diagram:" << diagram->name << "with" << diagram->items.size() << "items,"
             << diagram->connections.size() << "connections";

    auto nodePosition = [](const DiagramItem &node) {
        return node.rect.width() > 0 && node.rect.height() > 0 ? node.rect.topLeft() : node.position;
    };
    QList<StateItem *> items;
    QList<QPair<StateItem *, QRectF>> outlined;
    ModelElements<RhapsodyState> modelStates(m_project, &RhapsodySubsystem::states);
    for (const DiagramItem &node : diagram->items) {
        if (node.kind != 6 && !node.type.contains(QLatin1String("CGIState"), Qt::CaseInsensitive))
            continue;
        // The chart's root is the frame of the others, nothing to draw.
        if (node.isFrame)
            continue;
        // A connector, or a state of a kind of its own, is told by the model element it shows,
        // never by the graphic's code.
        const RhapsodyState::Ptr model = modelStates.find(node.modelGuid);
        int connectorType = model && isKindOfItsOwn(model->stateType) && model->stateType != RhapsodyState::Initial
            ? model->stateType
            : -1;
        if (connectorType < 0 && node.type == QLatin1String("CGIConnector"))
            connectorType = RhapsodyState::Junction;
        if (node.isInitial || node.isFinal)
            connectorType = -1;
        // A diagram connector's drawing keeps the name it was made with; the model's is the one
        // that ties the pair.
        const QString name = connectorType >= 0 && model && !model->name.isEmpty() ? model->name
            : node.label.isEmpty()                                                  ? node.text
                                                                                    : node.label;
        if (name.isEmpty() && connectorType < 0)
            continue;
        auto state = std::make_shared<RhapsodyState>();
        state->name = name;
        state->guid = node.id;
        state->stateType = connectorType >= 0 ? connectorType
            : node.isInitial                  ? RhapsodyState::Initial
            : node.isFinal                    ? RhapsodyState::Final
                                              : RhapsodyState::Normal;
        if (connectorType >= 0) {
            if (model) {
                state->entryAction = model->entryAction;
                state->exitAction = model->exitAction;
                state->acceptedEvent = model->acceptedEvent;
                state->duration = model->duration;
            }
            if (StateItem *item = createStateItem(state, QPointF(0, 0))) {
                items.append(item);
                placeAsDrawn(item, node);
                outlined.append({item, node.rect});
            }
            continue;
        }
        if (node.text.contains(QLatin1Char('\n'))) {
            const QStringList lines = node.text.split(QLatin1Char('\n'));
            for (const QString &line : lines) {
                QString action;
                if (actionAfter(line, QStringLiteral("entry/"), action))
                    state->entryAction = action;
                else if (actionAfter(line, QStringLiteral("exit/"), action))
                    state->exitAction = action;
            }
        }
        // The drawing names its state; the state's own actions are the model's.
        if (model && state->entryAction.isEmpty() && state->exitAction.isEmpty()) {
            state->entryAction = model->entryAction;
            state->exitAction = model->exitAction;
        }
        if (StateItem *item = createStateItem(state, nodePosition(node))) {
            items.append(item);
            // The file's own place is kept by the layout, and its size.
            if (!nodePosition(node).isNull()) {
                item->setData(kFixedPlaceKey, true);
                item->setFileFonts(node);
            }
            if (node.rect.width() > 0 && node.rect.height() > 0 && drawnAtFileSize(item->m_stateType)) {
                item->m_fileSize = node.rect.size();
                item->updateGeometry();
            }
            outlined.append({item, node.rect});
        }
    }
    // Composites hold their sub-states at the file's places, which every layout keeps.
    keepCompositeOutlines(outlined);
    for (const DiagramItem &node : diagram->items) {
        auto state = std::make_shared<RhapsodyState>();
        if (node.type.contains(QLatin1String("CGIInitialPoint"), Qt::CaseInsensitive)
            || node.type.contains(QLatin1String("InitialState"), Qt::CaseInsensitive)) {
            state->name = QStringLiteral("Initial");
            state->stateType = RhapsodyState::Initial;
        } else if (node.type.contains(QLatin1String("CGIFinalPoint"), Qt::CaseInsensitive)
                   || node.type.contains(QLatin1String("FinalState"), Qt::CaseInsensitive)) {
            state->name = QStringLiteral("Final");
            state->stateType = RhapsodyState::Final;
        } else {
            continue;
        }
        state->guid = node.id;
        if (StateItem *item = createStateItem(state, nodePosition(node)))
            items.append(item);
    }
    addStaticReactions(m_project, diagram, m_stateItems);
    if (m_autoLayout && !items.isEmpty())
        layoutStateItems(items);
    drawStateDiagramTransitions(diagram);
    drawDiagramAnnotations(diagram);
    trackStateMoves();
}

void DiagramScene::drawStateDiagramTransitions(const RhapsodyDiagram::Ptr &diagram)
{
    if (!diagram)
        return;
    const QStringList orderedKeys = scenelookup::keysInSceneOrder(*this, m_stateItems);
    auto findEnd = [&](const QString &id) -> StateItem * {
        if (id.isEmpty())
            return nullptr;
        if (StateItem *item = findModelState(m_stateItems, id))
            return item;
        return scenelookup::findByContainment(m_stateItems, orderedKeys, id);
    };
    ModelElements<RhapsodyTransition> modelTransitions(m_project, &RhapsodySubsystem::transitions);
    for (const DiagramConnection &connection : diagram->connections) {
        StateItem *source = findEnd(connection.sourceId);
        StateItem *target = findEnd(connection.targetId);
        if (target && connection.graphicType == kDefaultTransitionGraphic && !connection.route.isEmpty()) {
            // A default transition starts at a dot the file places on its owner, which is the
            // line's source: the chart's frame, a composite or a region.
            source = new StateItem(QString(), RhapsodyState::Initial);
            centreOn(source, connection.route.first());
            addItem(source);
        }
        if (!source || !target)
            continue;
        QString trigger;
        QString guard;
        QString action;
        parseTransitionLabel(connection.label, trigger, guard, action);
        // A line without a label of its own shows its model transition's.
        if (connection.label.isEmpty()) {
            if (const auto model = modelTransitions.find(connection.modelGuid)) {
                trigger = model->trigger;
                guard = model->guard;
                action = model->action;
            }
        }
        makeTransition(this, source, target, trigger, guard, action, DrawnLine{&connection, diagram.get()});
    }
}

} // namespace quillmar
