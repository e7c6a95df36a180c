/*
 * Fills a package's typed lists, looks elements up in them by name and renders the package's icon
 * name and summary. Elements of owned kinds go into their typed list and then through addChild,
 * while transitions, statecharts, diagrams and dependencies are only listed. Lookups read the
 * typed lists alone, so an element passed to addChild directly is not found by them.
 */
#include "model/RhapsodySubsystem.h"

namespace quillmar {

namespace {

// Shared by the find methods. It walks the list from the front and returns the first exact,
// case-sensitive match, so of two elements with one name the one added first wins. An empty
// pointer means no match.
template <typename List>
typename List::value_type findByName(const List &list, const QString &name)
{
    for (const auto &element : list) {
        // The lists are public and can be filled without the add methods' null checks, so a null
        // entry is skipped here.
        if (element && element->name == name)
            return element;
    }
    return nullptr;
}

} // namespace

RhapsodySubsystem::RhapsodySubsystem()
    : RhapsodyElement(ElementType::Package)
{
}

void RhapsodySubsystem::setPartOfModelKindFromString(const QString &text)
{
    // Case is ignored. Empty or unknown text sets Unspecified and so replaces an earlier value
    // instead of keeping it.
    const QString t = text.toLower();
    if (t == QLatin1String("explicit"))
        partOfModelKind = PartOfModelKind::Explicit;
    else if (t == QLatin1String("referenceunit"))
        partOfModelKind = PartOfModelKind::ReferenceUnit;
    else
        partOfModelKind = PartOfModelKind::Unspecified;
}

void RhapsodySubsystem::addClass(const RhapsodyClass::Ptr &element)
{
    if (!element)
        return;
    // The typed list serves findClass and the counts in toString, addChild the element tree; an
    // owned element needs both. Nothing looks for duplicates, so adding a class twice lists it
    // twice.
    classes.append(element);
    addChild(element);
}

void RhapsodySubsystem::addType(const RhapsodyType::Ptr &element)
{
    if (!element)
        return;
    types.append(element);
    addChild(element);
}

void RhapsodySubsystem::addSubsystem(const RhapsodySubsystem::Ptr &element)
{
    if (!element)
        return;
    subsystems.append(element);
    addChild(element);
}

void RhapsodySubsystem::addUseCase(const RhapsodyUseCase::Ptr &element)
{
    if (!element)
        return;
    useCases.append(element);
    addChild(element);
}

void RhapsodySubsystem::addActor(const RhapsodyActor::Ptr &element)
{
    if (!element)
        return;
    actors.append(element);
    addChild(element);
}

void RhapsodySubsystem::addState(const RhapsodyState::Ptr &element)
{
    if (!element)
        return;
    states.append(element);
    addChild(element);
}

void RhapsodySubsystem::addInteraction(const RhapsodyInteraction::Ptr &element)
{
    if (!element)
        return;
    interactions.append(element);
    addChild(element);
}

void RhapsodySubsystem::addTransition(const RhapsodyTransition::Ptr &element)
{
    // Listed without addChild: the package does not become the transition's parent. A null pointer
    // is ignored, as in the other add methods.
    if (element)
        transitions.append(element);
}

void RhapsodySubsystem::addStatechart(const RhapsodyStatechart::Ptr &element)
{
    if (element)
        statecharts.append(element);
}

void RhapsodySubsystem::addDiagram(const RhapsodyDiagram::Ptr &diagram)
{
    // A null entry would crash every reader of the list.
    if (diagram)
        diagrams.append(diagram);
}

void RhapsodySubsystem::addDependency(const DependencyInfo &dependency)
{
    // A plain record with no pointer, so there is no null check; it is stored as given, even with
    // empty GUIDs.
    dependencies.append(dependency);
}

RhapsodyClass::Ptr RhapsodySubsystem::findClass(const QString &name) const
{
    return findByName(classes, name);
}

RhapsodyType::Ptr RhapsodySubsystem::findType(const QString &name) const
{
    return findByName(types, name);
}

RhapsodySubsystem::Ptr RhapsodySubsystem::findSubsystem(const QString &name) const
{
    return findByName(subsystems, name);
}

RhapsodyUseCase::Ptr RhapsodySubsystem::findUseCase(const QString &name) const
{
    return findByName(useCases, name);
}

RhapsodyActor::Ptr RhapsodySubsystem::findActor(const QString &name) const
{
    return findByName(actors, name);
}

RhapsodyState::Ptr RhapsodySubsystem::findState(const QString &name) const
{
    return findByName(states, name);
}

RhapsodyInteraction::Ptr RhapsodySubsystem::findInteraction(const QString &name) const
{
    return findByName(interactions, name);
}

QString RhapsodySubsystem::iconName() const
{
    // Pairs of stereotype and icon name, tried from the top, so their order is the priority: a
    // package with both "psm" and "domain" gets "package-domain". Without a match the icon is
    // "package".
    static const char *const order[][2] = {
        {"domain", "package-domain"},
        {"common", "package-common"},
        {"primitive", "package-primitive"},
        {"psm", "package-psm"},
        {"pim", "package-pim"},
    };
    for (const auto &rule : order) {
        if (hasStereotype(QLatin1String(rule[0])))
            return QLatin1String(rule[1]);
    }
    return QStringLiteral("package");
}

QString RhapsodySubsystem::toString() const
{
    QString text = QStringLiteral("[Package] %1").arg(name);
    if (!stereotypes.isEmpty())
        text += QStringLiteral(" <<") + stereotypes.join(QStringLiteral(", ")) + QStringLiteral(">>");
    // Only non-empty lists are counted, and the brackets appear only if there is a count. Three
    // classes and one type in a package Nav give "[Package] Nav (3 classes, 1 types)".
    QStringList counts;
    if (!classes.isEmpty())
        counts.append(QStringLiteral("%1 classes").arg(classes.size()));
    if (!types.isEmpty())
        counts.append(QStringLiteral("%1 types").arg(types.size()));
    if (!subsystems.isEmpty())
        counts.append(QStringLiteral("%1 packages").arg(subsystems.size()));
    if (!counts.isEmpty())
        text += QStringLiteral(" (") + counts.join(QStringLiteral(", ")) + QLatin1Char(')');
    return text;
}

} // namespace quillmar
