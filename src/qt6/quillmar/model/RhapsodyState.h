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

    RhapsodyState();

    int stateType = Normal;
    QString parentId;
    QString entryAction;
    QString exitAction;
    QString doActivity;
    QString defaultTransitionId;
};

class RhapsodyTransition : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyTransition>;

    RhapsodyTransition();

    // trigger[guard]/action
    QString label() const;

    QString sourceState;
    QString targetState;
    QString trigger;
    QString guard;
    QString action;
    QString inheritsFromGuid;
    QStringList labelIds;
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
