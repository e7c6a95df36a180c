/*
 * Sets the element kind of states, transitions and statecharts and builds the text shown on a
 * transition.
 */
#include "model/RhapsodyState.h"

namespace quillmar {

RhapsodyState::RhapsodyState()
    : RhapsodyElement(ElementType::State)
{
}

RhapsodyTransition::RhapsodyTransition()
    : RhapsodyElement(ElementType::Transition)
{
}

QString RhapsodyTransition::label() const
{
    // Empty parts drop their delimiters too: "ev", "x>0" and "go" give "ev[x>0]/go", without a
    // guard "ev/go".
    QString text = trigger;
    if (!guard.isEmpty())
        text += QLatin1Char('[') + guard + QLatin1Char(']');
    if (!action.isEmpty())
        text += QLatin1Char('/') + action;
    return text;
}

RhapsodyStatechart::RhapsodyStatechart()
    : RhapsodyElement(ElementType::Statechart)
{
}

} // namespace quillmar
