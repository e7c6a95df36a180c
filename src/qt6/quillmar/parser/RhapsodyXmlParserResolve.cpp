// Reference resolution passes of RhapsodyXmlParser: they join the elements that a package
// file stores side by side to their owners.
#include "parser/RhapsodyXmlParser.h"

#include "model/LogName.h"

#include <QDebug>

namespace quillmar {

namespace {

QHash<QString, RhapsodyAttribute::Ptr>
attributesByGuid(const QList<RhapsodyAttribute::Ptr> &attributes)
{
    QHash<QString, RhapsodyAttribute::Ptr> index;
    index.reserve(attributes.size());
    for (const auto &attribute : attributes) {
        if (attribute && !attribute->guid.isEmpty())
            index.insert(attribute->guid, attribute);
    }
    return index;
}

QString withoutGuidPrefix(const QString &id)
{
    static const QString prefix = QStringLiteral("GUID ");
    return id.startsWith(prefix) ? id.mid(prefix.size()) : id;
}

} // namespace

void RhapsodyXmlParser::resolveClassAttributes(const RhapsodySubsystem::Ptr &package,
                                               const QList<RhapsodyAttribute::Ptr> &looseAttributes)
{
    if (!package || looseAttributes.isEmpty())
        return;
    const auto index = attributesByGuid(looseAttributes);
    for (const auto &block : std::as_const(package->classes)) {
        for (const QString &id : std::as_const(block->aggregates)) {
            const auto found = index.constFind(id);
            if (found != index.constEnd())
                block->addAttribute(*found);
        }
    }
}

void RhapsodyXmlParser::resolveUnionCaseAttributes(
    const RhapsodySubsystem::Ptr &package, const QList<RhapsodyAttribute::Ptr> &looseAttributes)
{
    if (!package || looseAttributes.isEmpty())
        return;
    const auto index = attributesByGuid(looseAttributes);
    int count = 0;
    for (const auto &type : std::as_const(package->types)) {
        if (type->kind != TypeKind::Union)
            continue;
        for (const QString &id : std::as_const(type->aggregates)) {
            const auto found = index.constFind(id);
            if (found != index.constEnd()) {
                type->addChild(*found);
                ++count;
            }
        }
    }
    if (count > 0)
        QUILLMAR_PARSER_DEBUG << "Resolved" << count << "union case attributes in" << logName(package->name);
}

void RhapsodyXmlParser::resolveClassGeneralizations(
    const RhapsodySubsystem::Ptr &package, const QHash<QString, QString> &generalizationBases)
{
    if (!package || generalizationBases.isEmpty())
        return;
    int count = 0;
    for (const auto &block : std::as_const(package->classes)) {
        for (const QString &id : std::as_const(block->aggregates)) {
            const auto found = generalizationBases.constFind(id);
            if (found != generalizationBases.constEnd()) {
                block->addBaseClassGuid(*found);
                ++count;
            }
        }
    }
    if (count > 0)
        QUILLMAR_PARSER_DEBUG << "Resolved" << count << "generalizations in" << logName(package->name);
}

void RhapsodyXmlParser::resolveSubsystemAssociations(const RhapsodySubsystem::Ptr &package,
                                                     const AssociationEndHash &associationEnds)
{
    if (!package || associationEnds.isEmpty())
        return;
    QHash<QString, RhapsodyClass::Ptr> classes;
    classes.reserve(package->classes.size());
    for (const auto &block : std::as_const(package->classes)) {
        if (!block->guid.isEmpty())
            classes.insert(block->guid, block);
    }

    // Ends are visited in the order they were read, so a block's associations keep file order.
    int count = 0;
    for (const auto &end : associationEnds.values()) {
        const RhapsodyClass::AssociationInfo *opposite = associationEnds.find(end.inverseGuid);
        if (!opposite)
            continue;
        const auto owner = classes.constFind(opposite->targetGuid);
        if (owner == classes.constEnd())
            continue;
        RhapsodyClass::AssociationInfo attached = end;
        attached.sourceRole = opposite->role;
        attached.sourceMultiplicity = opposite->multiplicity;
        (*owner)->addAssociation(attached);
        ++count;
    }
    if (count > 0)
        QUILLMAR_PARSER_DEBUG << "Resolved" << count << "association ends in" << logName(package->name);
}

void RhapsodyXmlParser::resolveActorUseCaseAssociations(const RhapsodySubsystem::Ptr &package,
                                                        const AssociationEndHash &associationEnds)
{
    if (!package || associationEnds.isEmpty())
        return;
    int count = 0;
    for (const auto &actor : std::as_const(package->actors)) {
        for (const QString &id : std::as_const(actor->associationEndIds)) {
            const auto *end = associationEnds.find(id);
            if (!end)
                continue;
            const QString useCase = withoutGuidPrefix(end->targetGuid);
            if (!useCase.isEmpty()) {
                actor->useCases.append(useCase);
                ++count;
            }
        }
    }
    for (const auto &useCase : std::as_const(package->useCases)) {
        for (const QString &id : std::as_const(useCase->aggregates)) {
            const auto *end = associationEnds.find(id);
            if (!end)
                continue;
            const QString actor = withoutGuidPrefix(end->targetGuid);
            if (actor.isEmpty())
                continue;
            if (useCase->primaryActor.isEmpty())
                useCase->primaryActor = actor;
            else
                useCase->supportingActors.append(actor);
        }
    }
    if (count > 0)
        QUILLMAR_PARSER_DEBUG << "Resolved" << count << "actor-use case associations in" << logName(package->name);
}

void RhapsodyXmlParser::resolveEnumLiterals(
    const RhapsodySubsystem::Ptr &package,
    const QHash<QString, RhapsodyEnumLiteral::Ptr> &enumLiterals)
{
    if (!package || enumLiterals.isEmpty())
        return;
    int count = 0;
    for (const auto &type : std::as_const(package->types)) {
        for (const QString &id : std::as_const(type->aggregates)) {
            const auto found = enumLiterals.constFind(id);
            if (found == enumLiterals.constEnd() || !*found)
                continue;
            type->setKind(TypeKind::Enumeration);
            type->addLiteral((*found)->name);
            type->addChild(*found);
            ++count;
        }
    }
    if (count > 0)
        QUILLMAR_PARSER_DEBUG << "Resolved" << count << "enumeration literals in" << logName(package->name);
}

} // namespace quillmar
