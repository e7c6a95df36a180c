// State diagrams: statecharts, a package's loose state machine and imported Rhapsody state
// diagrams, drawn as state items joined by transitions that follow moved states.

#include "view/DiagramScene.h"

#include "model/DiagramPositionCache.h"
#include "parser/GuidIndex.h"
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

// Model lookup of a transition end: the GUID as written, then without its prefix.
StateItem *findModelState(const QHash<QString, StateItem *> &map, const QString &guid)
{
    if (StateItem *item = map.value(guid))
        return item;
    const QString bare = DiagramScene::unprefixedGuid(guid);
    return bare.isEmpty() ? nullptr : map.value(bare);
}

void makeTransition(DiagramScene *scene, StateItem *source, StateItem *target, const QString &trigger,
                    const QString &guard, const QString &action)
{
    auto *transition = new TransitionItem(source, target);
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
        || stateType == RhapsodyState::History || stateType == RhapsodyState::Termination
        || stateType == RhapsodyState::DiagramConnector;
}

// The model elements of one kind that a drawing shows: through the GUID index, else (a project
// read from JSON) through an index of the project's packages, made once on the first miss.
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
        if (!m_project)
            return;
        QList<RhapsodySubsystem::Ptr> pending = m_project->subsystems;
        QSet<const RhapsodySubsystem *> seen;
        while (!pending.isEmpty()) {
            const RhapsodySubsystem::Ptr package = pending.takeFirst();
            if (!package || seen.contains(package.get()))
                continue;
            seen.insert(package.get());
            for (const auto &element : (*package).*m_list) {
                if (!element)
                    continue;
                const QString key = normalizeGuid(element->guid);
                if (!m_byGuid.contains(key))
                    m_byGuid.insert(key, element);
            }
            pending += package->subsystems;
        }
    }

    RhapsodyProject::Ptr m_project;
    List m_list;
    bool m_indexed = false;
    QHash<QString, std::shared_ptr<T>> m_byGuid;
};

// Where a connector's symbol goes: the centre of its outline, or its translation when the file
// gives no outline.
QPointF symbolCentre(const DiagramItem &node)
{
    return node.rect.width() > 0 && node.rect.height() > 0 ? node.rect.center() : node.position;
}

void centreOn(StateItem *item, const QPointF &centre)
{
    item->setPos(centre - item->m_rect.center());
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
        item->updateGeometry();
        // The larger the state, the lower: nested composites stay visible.
        item->setZValue(-held);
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

    const int type = state->stateType == RhapsodyState::Initial || state->stateType == RhapsodyState::Final
            || isConnectorType(state->stateType)
        ? state->stateType
        : RhapsodyState::Normal;
    auto *item = new StateItem(state->name, type);
    item->m_guid = state->guid;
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
    // The places the chart's own diagram stores, by model state; a connector may have a point
    // without an outline.
    QHash<QString, QRectF> layout;
    QHash<QString, QRectF> points;
    // The chart's root graphic is a frame without an outline of its own.
    QHash<QString, QRectF> frames;
    if (diagram) {
        for (const DiagramItem &node : diagram->items) {
            if (node.kind != 6 || node.modelGuid.isEmpty())
                continue;
            if (node.isFrame)
                frames.insert(node.modelGuid, QRectF(0, 0, 1, 1));
            if (node.rect.width() > 0 && node.rect.height() > 0)
                layout.insert(node.modelGuid, node.rect);
            else if (!node.position.isNull())
                points.insert(node.modelGuid, QRectF(node.position, QSizeF(0, 0)));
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
        QRectF rect = lookupLayoutRect(layout, state->guid);
        // The top state's outline is the whole chart (or it is the chart's frame): its entry dot
        // goes beside the state it enters.
        if (item->m_stateType == RhapsodyState::Initial
            && (rect.width() > 40 || rect.height() > 40 || !lookupLayoutRect(frames, state->guid).isEmpty())) {
            entryDots.append({item, state});
            continue;
        }
        if (rect.isEmpty() && isConnectorType(item->m_stateType))
            rect = lookupLayoutRect(points, state->guid);
        const bool hasPlace = !rect.isEmpty() || !rect.topLeft().isNull();
        if (!hasPlace)
            continue;
        outlined.append({item, rect});
        if (item->data(kFixedPlaceKey).toBool())
            continue;
        if (isConnectorType(item->m_stateType))
            centreOn(item, rect.center());
        else
            item->setPos(rect.topLeft());
        item->setData(kFixedPlaceKey, true);
    }
    keepCompositeOutlines(outlined);
    for (const auto &[dot, state] : std::as_const(entryDots)) {
        if (dot->data(kFixedPlaceKey).toBool())
            continue;
        const QString entry = normalizeGuid(state->defaultTransitionId);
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
    for (const RhapsodyTransition::Ptr &transition : statechart->transitions) {
        if (!transition)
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
        makeTransition(this, source, target, transition->trigger, transition->guard, transition->action);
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
        // A connector, or a state of a connector's kind, is told by the model element it shows.
        const RhapsodyState::Ptr model = modelStates.find(node.modelGuid);
        int connectorType = model && isConnectorType(model->stateType) ? model->stateType : -1;
        if (connectorType < 0 && node.type == QLatin1String("CGIConnector"))
            connectorType = RhapsodyState::Junction;
        if (node.isInitial || node.isFinal)
            connectorType = -1;
        const QString name = node.label.isEmpty() ? node.text : node.label;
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
            if (StateItem *item = createStateItem(state, QPointF(0, 0))) {
                items.append(item);
                if (!item->data(kFixedPlaceKey).toBool())
                    centreOn(item, symbolCentre(node));
                if (!symbolCentre(node).isNull())
                    item->setData(kFixedPlaceKey, true);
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
            // The file's own place is kept by the layout.
            if (!nodePosition(node).isNull())
                item->setData(kFixedPlaceKey, true);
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
    if (m_autoLayout && !items.isEmpty())
        layoutStateItems(items);
    drawStateDiagramTransitions(diagram);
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
        makeTransition(this, source, target, trigger, guard, action);
    }
}

} // namespace quillmar
