/*
 * Builds model objects directly in memory, so the diagram exporter can be tested without a project
 * file. The small builders fill in just the fields they are given and leave the rest at the
 * model's defaults. everyTextHolds() combines them into one model that carries a given text
 * wherever a name or label goes, and runs each kind of diagram over it.
 */
#pragma once

// Small model pieces for the Mermaid tests, built in memory.

#include "model/MermaidExporter.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyStatechart.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"

#include <memory>

namespace quillmar::test::mermaid {

// The type is given by name alone; no type object is linked.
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

// The target is a GUID, not a name, so it must match the guid of a block in the same model for the
// two to be linked. With both flags false it is a plain association.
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

// The type is a plain int, to which the enumerators of RhapsodyState, such as Initial or
// Composite, convert.
inline RhapsodyState::Ptr state(const QString &name, const QString &guid, int type = 0)
{
    auto s = std::make_shared<RhapsodyState>();
    s->name = name;
    s->guid = guid;
    s->stateType = type;
    return s;
}

// The ends are state GUIDs. Each transition gets an action with a fixed text, so a diagram that
// printed actions would give itself away.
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

// The "Domain" stereotype is what marks a package as a domain here.
inline RhapsodySubsystem::Ptr package(const QString &name, bool domain = false)
{
    auto p = std::make_shared<RhapsodySubsystem>();
    p->name = name;
    if (domain)
        p->addStereotype(QStringLiteral("Domain"));
    return p;
}

// Dependencies refer to their target by name, unlike associations, which use GUIDs.
inline void dependsOn(const RhapsodySubsystem::Ptr &p, const QString &target)
{
    RhapsodySubsystem::DependencyInfo d;
    d.targetName = target;
    p->dependencies.append(d);
}

// Every diagram kind, with the text in every name, type, label and stereotype a model gives
// them: (title, diagram text) per diagram.
inline QList<MermaidExporter::Section> everyTextHolds(const MermaidExporter &exporter, const QString &text)
{
    // The GUIDs are fixed and do not contain the text, so links between the elements hold whatever
    // text is passed in.
    auto p = package(text, true);
    p->guid = QStringLiteral("GUID p");
    auto a = block(text, QStringLiteral("GUID a"));
    a->addStereotype(text);
    a->addAttribute(attribute(text, text));
    RhapsodyClass::OperationInfo operation;
    operation.name = text;
    operation.returnType = text;
    a->addOperation(operation);
    // A one-letter prefix keeps this name different from the first block's while still holding the
    // text; the types, the second package and the nested states do the same.
    auto b = block(QStringLiteral("B") + text, QStringLiteral("GUID b"));
    b->addAttribute(attribute(QStringLiteral("a"), text));
    a->addAssociation(association(QStringLiteral("GUID b"), text));
    // The blocks are linked both ways: the first is associated with the second, and the second
    // inherits from the first.
    b->addBaseClassGuid(QStringLiteral("GUID a"));
    p->addClass(a);
    p->addClass(b);
    auto e = dataType(QStringLiteral("E") + text, QStringLiteral("GUID e"), TypeKind::Enumeration);
    e->addLiteral(text);
    p->addType(e);
    auto t = dataType(QStringLiteral("T") + text, QStringLiteral("GUID t"), TypeKind::Typedef);
    t->baseType = text;
    p->addType(t);
    auto other = package(QStringLiteral("O") + text, true);
    dependsOn(p, other->name);
    // The first package is named by the bare text, so this closes a circle: each package depends
    // on the other.
    dependsOn(other, text);

    auto chart = std::make_shared<RhapsodyStatechart>();
    // The starting state has an empty name, leaving its GUID as the way to refer to it.
    auto init = state(QString(), QStringLiteral("i"), RhapsodyState::Initial);
    auto first = state(text, QStringLiteral("s1"));
    auto outer = state(QStringLiteral("C") + text, QStringLiteral("s2"), RhapsodyState::Composite);
    auto inner = state(QStringLiteral("D") + text, QStringLiteral("s3"));
    outer->addChild(inner);
    // The nested state is listed twice, as a child of the composite and in the chart's flat list.
    chart->states = {init, first, outer, inner};
    // One transition without a label and one with the text as both trigger and guard cover the two
    // forms.
    chart->transitions = {transition(QStringLiteral("i"), QStringLiteral("s1")),
                          transition(QStringLiteral("s1"), QStringLiteral("s2"), text, text)};

    return {{QStringLiteral("Classes"), exporter.generateClassDiagram(p)},
            {QStringLiteral("Context"), exporter.generateClassContextDiagram(a, true)},
            {QStringLiteral("States"), exporter.generateStateDiagram(chart)},
            {QStringLiteral("Packages"), exporter.generatePackageDiagram({p, other})},
            {QStringLiteral("Domains"), exporter.generateDomainDependencyDiagram({p, other})}};
}

} // namespace quillmar::test::mermaid
