#pragma once

#include "model/RhapsodyElement.h"

namespace quillmar {

class RhapsodyState : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyState>;

    // State type codes as the model files carry them; any other code counts as normal.
    static constexpr int Normal = 0;
    static constexpr int Initial = 1;
    static constexpr int Final = 2;
    static constexpr int Choice = 3;
    // Connectors and the termination state: pseudo-states drawn as their small symbols.
    static constexpr int Junction = 4;
    static constexpr int History = 5;
    static constexpr int Termination = 6;
    static constexpr int Composite = 7;
    static constexpr int DiagramConnector = 8;
    // The kinds of real statecharts beyond those: an AND state, one of its regions, the
    // send-action, accept-event and accept-time-event states, and a deep history connector.
    static constexpr int And = 10;
    static constexpr int Region = 11;
    static constexpr int SendAction = 12;
    static constexpr int AcceptEvent = 13;
    static constexpr int TimeEvent = 14;
    static constexpr int DeepHistory = 15;

    RhapsodyState();

    int stateType = Normal;
    QString parentId;
    QString entryAction;
    QString exitAction;
    QString doActivity;
    QString defaultTransitionId;
    // The event an accept-event state waits for (its name), or the delay of an accept-time-event
    // state as the file writes it; empty for the other kinds.
    QString acceptedEvent;
    QString duration;
};

class RhapsodyTransition : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyTransition>;

    RhapsodyTransition();

    // trigger[guard]/action, as the file's own drawing writes it: an action always follows a
    // "/", also when nothing stands before it.
    QString label() const;

    QString sourceState;
    QString targetState;
    QString trigger;
    QString guard;
    QString action;
    QString inheritsFromGuid;
    QStringList labelIds;
    // An internal transition (static reaction): it reacts inside its state without leaving it,
    // so it is listed in the state, not drawn as a line.
    bool staticReaction = false;
};

// Shares its states and transitions; they are not its children.
class RhapsodyStatechart : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyStatechart>;

    RhapsodyStatechart();

    QList<RhapsodyState::Ptr> states;
    QList<RhapsodyTransition::Ptr> transitions;
    // The GUID of the diagram that draws the statechart; empty when unknown.
    QString diagramGuid;
};

} // namespace quillmar
