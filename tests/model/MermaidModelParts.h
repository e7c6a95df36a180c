#pragma once

// Small model pieces for the Mermaid tests, built in memory.

#include "model/RhapsodyClass.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"

#include <memory>

namespace quillmar::test::mermaid {

inline RhapsodyAttribute::Ptr attribute(const QString &name, const QString &type,
                                 Visibility visibility = Visibility::Public)
{
    auto a = std::make_shared<RhapsodyAttribute>();
    a->name = name;
    a->type.name = type;
    a->visibility = visibility;
    return a;
}

inline RhapsodyClass::Ptr block(const QString &name, const QString &guid)
{
    auto c = std::make_shared<RhapsodyClass>();
    c->name = name;
    c->guid = guid;
    return c;
}

inline RhapsodyClass::AssociationInfo association(const QString &target, const QString &role,
                                           bool composition = false, bool aggregation = false)
{
    RhapsodyClass::AssociationInfo a;
    a.targetGuid = target;
    a.role = role;
    a.isComposition = composition;
    a.isAggregation = aggregation;
    return a;
}

inline RhapsodyType::Ptr dataType(const QString &name, const QString &guid, TypeKind kind)
{
    auto t = std::make_shared<RhapsodyType>();
    t->name = name;
    t->guid = guid;
    t->setKind(kind);
    return t;
}

inline RhapsodyState::Ptr state(const QString &name, const QString &guid, int type = 0)
{
    auto s = std::make_shared<RhapsodyState>();
    s->name = name;
    s->guid = guid;
    s->stateType = type;
    return s;
}

inline RhapsodyTransition::Ptr transition(const QString &from, const QString &to,
                                   const QString &trigger = {}, const QString &guard = {})
{
    auto t = std::make_shared<RhapsodyTransition>();
    t->sourceState = from;
    t->targetState = to;
    t->trigger = trigger;
    t->guard = guard;
    t->action = QStringLiteral("never shown");
    return t;
}

inline RhapsodySubsystem::Ptr package(const QString &name, bool domain = false)
{
    auto p = std::make_shared<RhapsodySubsystem>();
    p->name = name;
    if (domain)
        p->addStereotype(QStringLiteral("Domain"));
    return p;
}

inline void dependsOn(const RhapsodySubsystem::Ptr &p, const QString &target)
{
    RhapsodySubsystem::DependencyInfo d;
    d.targetName = target;
    p->dependencies.append(d);
}

} // namespace quillmar::test::mermaid
