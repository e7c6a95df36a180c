// Element readers of RhapsodyXmlParser: packages, blocks, types, relationships and
// behaviour elements.
#include "parser/RhapsodyXmlParser.h"

#include <QXmlStreamReader>

namespace quillmar {

namespace {

inline bool running(const QXmlStreamReader &xml)
{
    return !xml.atEnd() && !xml.hasError();
}

// Transition texts use "NULL" for "none"; such a text leaves the field as it was.
void setBehaviourText(QString &field, const QString &text)
{
    if (!text.isEmpty() && text != u"NULL")
        field = text;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Packages, blocks and types

RhapsodySubsystem::Ptr RhapsodyXmlParser::parseSubsystem(QXmlStreamReader &xml)
{
    return parseSubsystemAt(xml, 1, nullptr);
}

RhapsodySubsystem::Ptr RhapsodyXmlParser::parseSubsystemAt(QXmlStreamReader &xml, int depth,
                                                           QString *stubFileName)
{
    auto package = std::make_shared<RhapsodySubsystem>();
    AssociationEndHash associationEnds;
    QHash<QString, QString> generalizationBases;
    QString fileName;
    const OwnTag ownTag(xml.name());

    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == ownTag)
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            package->guid = readText(xml);
        } else if (tag == u"_name") {
            package->name = readText(xml);
        } else if (tag == u"fileName") {
            fileName = readText(xml);
        } else if (tag == u"_description") {
            package->description = readDescription(xml);
        } else if (tag == u"_modifiedTime" || tag == u"_modifiedTimeWeak") {
            package->modifiedTime = readText(xml);
        } else if (tag == u"_persistAs") {
            package->persistAs = readText(xml);
        } else if (tag == u"_partOfTheModelKind") {
            package->setPartOfModelKindFromString(readText(xml));
        } else if (tag == u"Stereotypes") {
            package->stereotypes = parseStereotypeRefs(xml);
        } else if (tag == u"AggregatesList") {
            package->aggregates = parseAggregatesList(xml);
        } else if (tag == u"IClass") {
            const qsizetype unitStubs = m_unitStubs.size();
            if (auto block = parseClass(xml)) {
                package->addClass(block);
                ++elementCount;
            } else if (m_unitStubs.size() > unitStubs) {
                m_unitStubs.last().package = package;
            }
        } else if (tag == u"IType") {
            if (auto type = parseType(xml)) {
                package->addType(type);
                ++elementCount;
            }
        } else if (tag == u"ISubsystem") {
            // Hostile files could nest packages until the stack overflows: the levels up to
            // the limit are kept, the deeper ones skipped.
            if (depth >= MaxPackageDepth) {
                if (!m_nestingTooDeep) {
                    m_nestingTooDeep = true;
                    addFileWarning(xml, QStringLiteral("Packages nested deeper than %1 levels; "
                                                       "the deeper ones were skipped")
                                            .arg(MaxPackageDepth));
                }
                skipElement(xml);
                continue;
            }
            const QString where = location(xml);
            QString nestedFile;
            auto nested = parseSubsystemAt(xml, depth + 1, &nestedFile);
            if (!nestedFile.isEmpty()) {
                // A package stored in its own file: a reference, not a package.
                PackageReference stub;
                stub.fileName = nestedFile;
                stub.id = nested ? nested->guid : QString();
                stub.parent = package;
                stub.location = where;
                m_nestedReferences.append(stub);
            } else if (nested) {
                package->addSubsystem(nested);
                ++elementCount;
            }
        } else if (tag == u"IAssociationEnd") {
            collectAssociationEnd(xml, associationEnds);
        } else if (tag == u"IGeneralization") {
            collectGeneralization(xml, generalizationBases);
        } else {
            skipElement(xml);
        }
    }

    // A nameless package that names a file is a stub of a package stored elsewhere.
    if (stubFileName && package->name.isEmpty() && !fileName.isEmpty()) {
        *stubFileName = fileName;
        return package;
    }
    registerInIndex(package->guid, package);
    if (!generalizationBases.isEmpty())
        resolveClassGeneralizations(package, generalizationBases);
    if (!associationEnds.isEmpty()) {
        resolveSubsystemAssociations(package, associationEnds);
        resolveActorUseCaseAssociations(package, associationEnds);
    }
    return package;
}

RhapsodyClass::Ptr RhapsodyXmlParser::parseClass(QXmlStreamReader &xml)
{
    auto block = std::make_shared<RhapsodyClass>();
    const QString where = location(xml);
    QString unitFile;
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IClass")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            block->guid = readText(xml);
        } else if (tag == u"_name") {
            block->name = readText(xml);
        } else if (tag == u"_description") {
            block->description = readDescription(xml);
        } else if (tag == u"_classModifier") {
            block->setModifierFromString(readText(xml));
        } else if (tag == u"Stereotypes") {
            block->stereotypes = parseStereotypeRefs(xml);
        } else if (tag == u"AggregatesList") {
            block->aggregates = parseAggregatesList(xml);
        } else if (tag == u"IAttribute") {
            if (auto attribute = parseAttribute(xml)) {
                block->addAttribute(attribute);
                ++elementCount;
            }
        } else if (tag == u"IPrimitiveOperation") {
            // Written inside its class: its arguments are inside it too.
            const OperationRead read = parseOperation(xml);
            RhapsodyClass::OperationInfo operation = read.operation;
            for (const ArgumentRead &argument : read.nestedArguments)
                operation.arguments.append(argument.argument);
            block->addOperation(operation);
        } else if (tag == u"fileName") {
            unitFile = readText(xml);
        } else {
            skipElement(xml);
        }
    }
    if (block->name.isEmpty() && !unitFile.trimmed().isEmpty()) {
        // The class lives in a unit file of its own, read in its place.
        m_unitStubs.append({unitFile.trimmed(), block->guid, QStringLiteral("IClass"), nullptr,
                            where});
        return nullptr;
    }
    registerInIndex(block->guid, block);
    return block;
}

RhapsodyXmlParser::OperationRead RhapsodyXmlParser::parseOperation(QXmlStreamReader &xml)
{
    OperationRead read;
    RhapsodyClass::OperationInfo &operation = read.operation;
    const OwnTag ownTag(xml.name());
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == ownTag)
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            operation.guid = readText(xml);
        } else if (tag == u"_name") {
            operation.name = readText(xml);
        } else if (tag == u"_description") {
            operation.description = readDescription(xml);
        } else if (tag == u"Stereotypes") {
            operation.stereotypes = parseStereotypeRefs(xml);
        } else if (tag == u"_returnType") {
            operation.returnType = readTypeText(xml, &read.returnTypeId, false);
        } else if (tag == u"AggregatesList") {
            read.aggregates = parseAggregatesList(xml);
        } else if (tag == u"IArgument") {
            read.nestedArguments.append(parseArgument(xml));
        } else if (tag == u"Args" || tag == u"IRPYRawContainer") {
            walkSubtree(xml, [&](QStringView name) {
                if (name != u"IArgument")
                    return false;
                read.nestedArguments.append(parseArgument(xml));
                return true;
            });
        } else {
            skipElement(xml);
        }
    }
    return read;
}

RhapsodyXmlParser::ArgumentRead RhapsodyXmlParser::parseArgument(QXmlStreamReader &xml)
{
    ArgumentRead read;
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IArgument")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id")
            read.id = readText(xml);
        else if (tag == u"_name")
            read.argument.name = readText(xml);
        else if (tag == u"_typeOf")
            read.argument.type = readTypeText(xml, &read.typeId, true);
        else if (tag == u"_argumentDirection")
            read.argument.direction = readText(xml).trimmed();
        else if (tag == u"AggregatesList")
            read.aggregates = parseAggregatesList(xml);
        else
            skipElement(xml);
    }
    return read;
}

RhapsodyAttribute::Ptr RhapsodyXmlParser::parseAttribute(QXmlStreamReader &xml)
{
    auto attribute = std::make_shared<RhapsodyAttribute>();
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IAttribute")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id")
            attribute->guid = readText(xml);
        else if (tag == u"_name")
            attribute->name = readText(xml);
        else if (tag == u"_description")
            attribute->description = readDescription(xml);
        else if (tag == u"_typeOf")
            attribute->type = parseTypeReference(xml);
        else if (tag == u"_protection")
            attribute->visibility = stringToVisibility(readText(xml));
        else if (tag == u"_multiplicity")
            attribute->multiplicity = readText(xml);
        else if (tag == u"_defaultValue")
            attribute->defaultValue = readText(xml);
        else if (tag == u"Stereotypes")
            attribute->stereotypes = parseStereotypeRefs(xml);
        else if (tag == u"_isStatic")
            attribute->isStatic = readText(xml).toLower() == u"true";
        else if (tag == u"AggregatesList")
            attribute->aggregates = parseAggregatesList(xml); // may name a type written in place
        else
            skipElement(xml);
    }
    registerInIndex(attribute->guid, attribute);
    return attribute;
}

TypeReference RhapsodyXmlParser::parseTypeReference(QXmlStreamReader &xml)
{
    TypeReference reference;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"IHandle" || xml.name() == u"INObjectHandle") {
                HandleTexts handle;
                parseHandle(xml, handle.metaclass, handle.name, handle.id, handle.packageName,
                            handle.fileName);
                reference.name = handle.name;
                reference.guid = handle.id;
                reference.metaclass = handle.metaclass;
                reference.subsystem = handle.packageName;
                reference.fileName = handle.fileName;
            } else {
                skipElement(xml);
            }
        } else if (xml.isEndElement() && xml.name() == u"_typeOf") {
            break;
        }
    }
    return reference;
}

RhapsodyType::Ptr RhapsodyXmlParser::parseType(QXmlStreamReader &xml)
{
    auto type = std::make_shared<RhapsodyType>();
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IType")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            type->guid = readText(xml);
        } else if (tag == u"_name") {
            type->name = readText(xml);
        } else if (tag == u"_description") {
            type->description = readDescription(xml);
        } else if (tag == u"_kind") {
            type->setKind(stringToTypeKind(readText(xml)));
        } else if (tag == u"_declaration") {
            type->declaration = readText(xml);
        } else if (tag == u"Stereotypes") {
            type->stereotypes = parseStereotypeRefs(xml);
        } else if (tag == u"AggregatesList") {
            type->aggregates = parseAggregatesList(xml);
        } else if (tag == u"IEnumerationLiteral") {
            type->setKind(TypeKind::Enumeration);
            if (auto literal = parseEnumerationLiteral(xml)) {
                type->addLiteral(literal->name);
                type->addChild(literal);
                ++elementCount;
            }
        } else if (tag == u"_typedefBaseType") {
            type->setKind(TypeKind::Typedef);
            QString handleName;
            QString handlePackage;
            QString handleId;
            // The handle parts may sit inside any wrapper, so nothing is skipped here.
            while (running(xml)) {
                xml.readNext();
                if (xml.isStartElement()) {
                    if (xml.name() == u"_hname")
                        handleName = readText(xml);
                    else if (xml.name() == u"_hsubsystem")
                        handlePackage = readText(xml);
                    else if (xml.name() == u"_hid")
                        handleId = readText(xml);
                } else if (xml.isEndElement() && xml.name() == u"_typedefBaseType") {
                    break;
                }
            }
            if (!handleName.isEmpty()) {
                type->baseType = handlePackage.isEmpty()
                    ? handleName
                    : handlePackage + QStringLiteral("::") + handleName;
            } else if (!handleId.isEmpty()) {
                // The index keeps names as the files write them.
                const QString known = decodeEscapes(xml, indexedName(handleId), true);
                if (!known.isEmpty())
                    type->baseType = known;
            }
        } else if (tag == u"_typedefMultiplicity") {
            type->multiplicity = readText(xml);
        } else {
            skipElement(xml);
        }
    }
    registerInIndex(type->guid, type);
    return type;
}

RhapsodyEnumLiteral::Ptr RhapsodyXmlParser::parseEnumerationLiteral(QXmlStreamReader &xml)
{
    auto literal = std::make_shared<RhapsodyEnumLiteral>();
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IEnumerationLiteral")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            literal->guid = readText(xml);
        } else if (tag == u"_name") {
            literal->name = readText(xml);
        } else if (tag == u"_value") {
            bool ok = false;
            const int value = readText(xml).trimmed().toInt(&ok, 10);
            if (ok) {
                literal->value = value;
                literal->hasValue = true;
            }
        } else {
            skipElement(xml);
        }
    }
    return literal;
}

RhapsodyStereotype::Ptr RhapsodyXmlParser::parseStereotype(QXmlStreamReader &xml)
{
    auto stereotype = std::make_shared<RhapsodyStereotype>();
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IStereotype")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id")
            stereotype->guid = readText(xml);
        else if (tag == u"_name")
            stereotype->name = readText(xml);
        else if (tag == u"_description")
            stereotype->description = readDescription(xml);
        else if (tag == u"_ofMetaClass")
            stereotype->metaclass = readText(xml);
        else
            skipElement(xml);
    }
    registerInIndex(stereotype->guid, stereotype);
    return stereotype;
}

// ---------------------------------------------------------------------------------------
// Relationships

RhapsodyClass::AssociationInfo RhapsodyXmlParser::parseAssociationEnd(QXmlStreamReader &xml)
{
    RhapsodyClass::AssociationInfo end;
    // The id may sit inside wrappers of any kind, so they are entered, not skipped.
    auto readIdLoop = [this, &xml](QString &field) {
        const OwnTag ownTag(xml.name());
        while (running(xml)) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"_hid")
                field = readText(xml);
            else if (xml.isEndElement() && xml.name() == ownTag)
                break;
        }
    };

    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IAssociationEnd")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            end.guid = readText(xml);
        } else if (tag == u"_name") {
            end.role = readText(xml);
        } else if (tag == u"_multiplicity") {
            end.multiplicity = readText(xml);
        } else if (tag == u"_linkType") {
            const QString link = readText(xml);
            end.isComposition = link == u"Composite";
            end.isAggregation = link == u"Aggregate" || link == u"Aggregation";
        } else if (tag == u"_navigability") {
            end.isNavigable = readText(xml) == u"Navigable";
        } else if (tag == u"_otherClass") {
            readIdLoop(end.targetGuid);
        } else if (tag == u"_inverse") {
            readIdLoop(end.inverseGuid);
        } else {
            skipElement(xml);
        }
    }
    return end;
}

void RhapsodyXmlParser::collectAssociationEnd(QXmlStreamReader &xml, AssociationEndHash &ends)
{
    const auto end = parseAssociationEnd(xml);
    if (!end.guid.isEmpty()) {
        ends.insert(end.guid, end);
        ++elementCount;
    }
}

void RhapsodyXmlParser::collectGeneralization(QXmlStreamReader &xml,
                                              QHash<QString, QString> &bases)
{
    QString id;
    QString base;
    parseGeneralization(xml, id, base);
    if (!id.isEmpty() && !base.isEmpty())
        bases.insert(id, base);
}

void RhapsodyXmlParser::parseGeneralization(QXmlStreamReader &xml, QString &generalizationId,
                                            QString &baseGuid)
{
    generalizationId.clear();
    baseGuid.clear();
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"_id")
                generalizationId = readText(xml).trimmed();
            else if (xml.name() == u"_hid")
                baseGuid = readText(xml).trimmed();
            else
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

RhapsodySubsystem::DependencyInfo RhapsodyXmlParser::parseDependency(QXmlStreamReader &xml)
{
    RhapsodySubsystem::DependencyInfo dependency;
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IDependency")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            dependency.guid = readText(xml);
        } else if (tag == u"_name") {
            dependency.targetName = readText(xml);
        } else if (tag == u"_dependsOn") {
            HandleTexts handle;
            if (readHandleChild(xml, handle)) {
                dependency.targetGuid = handle.id;
                dependency.targetName = handle.name;
            }
        } else if (tag == u"_dependent") {
            HandleTexts handle;
            if (readHandleChild(xml, handle))
                dependency.sourceGuid = handle.id;
        } else if (tag == u"Stereotypes") {
            const QStringList names = parseStereotypeRefs(xml);
            if (!names.isEmpty())
                dependency.stereotype = names.first();
        } else {
            skipElement(xml);
        }
    }
    return dependency;
}

RhapsodySubsystem::DependencyInfo RhapsodyXmlParser::parseInformationFlow(QXmlStreamReader &xml)
{
    RhapsodySubsystem::DependencyInfo flow;
    flow.stereotype = QStringLiteral("flow");
    QString direction;
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IInformationFlow")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            flow.guid = readText(xml);
        } else if (tag == u"_name") {
            flow.targetName = readText(xml);
        } else if (tag == u"end1_") {
            HandleTexts handle;
            if (readHandleChild(xml, handle))
                flow.sourceGuid = handle.id;
        } else if (tag == u"end2_") {
            HandleTexts handle;
            if (readHandleChild(xml, handle))
                flow.targetGuid = handle.id;
        } else if (tag == u"direction_") {
            direction = readText(xml);
        } else {
            skipElement(xml);
        }
    }
    // A flow towards end 1 runs from end 2 to end 1.
    if (direction == u"toEnd1")
        std::swap(flow.sourceGuid, flow.targetGuid);
    return flow;
}

// ---------------------------------------------------------------------------------------
// Behaviour elements

RhapsodyUseCase::Ptr RhapsodyXmlParser::parseUseCase(QXmlStreamReader &xml)
{
    auto useCase = std::make_shared<RhapsodyUseCase>();
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IUseCase")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            useCase->guid = readText(xml);
        } else if (tag == u"_name") {
            useCase->name = readText(xml);
        } else if (tag == u"_description") {
            useCase->description = readDescription(xml);
        } else if (tag == u"Stereotypes") {
            for (const QString &name : parseStereotypeRefs(xml))
                useCase->addStereotype(name);
        } else if (tag == u"AggregatesList") {
            useCase->aggregates = parseAggregatesList(xml);
        } else {
            skipElement(xml);
        }
    }
    registerInIndex(useCase->guid, useCase);
    return useCase;
}

RhapsodyActor::Ptr RhapsodyXmlParser::parseActor(QXmlStreamReader &xml)
{
    auto actor = std::make_shared<RhapsodyActor>();
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IActor")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            actor->guid = readText(xml);
        } else if (tag == u"_name") {
            actor->name = readText(xml);
        } else if (tag == u"_description") {
            actor->description = readDescription(xml);
        } else if (tag == u"Stereotypes") {
            for (const QString &name : parseStereotypeRefs(xml))
                actor->addStereotype(name);
        } else if (tag == u"AggregatesList") {
            actor->associationEndIds.append(parseAggregatesList(xml));
        } else {
            skipElement(xml);
        }
    }
    registerInIndex(actor->guid, actor);
    return actor;
}

RhapsodyState::Ptr RhapsodyXmlParser::parseState(QXmlStreamReader &xml)
{
    auto state = std::make_shared<RhapsodyState>();
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"IState")
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            state->guid = readText(xml);
        } else if (tag == u"_name") {
            state->name = readText(xml);
        } else if (tag == u"_description") {
            state->description = readDescription(xml);
        } else if (tag == u"_parent") {
            state->parentId = readText(xml);
        } else if (tag == u"_defaultTrans") {
            state->defaultTransitionId = readText(xml);
            // Rhapsody writes the initial pseudo-state as a nameless state with a default
            // transition.
            if (state->name.isEmpty())
                state->stateType = RhapsodyState::Initial;
        } else if (tag == u"_entryAction") {
            state->entryAction = readText(xml);
        } else if (tag == u"_exitAction") {
            state->exitAction = readText(xml);
        } else {
            skipElement(xml);
        }
    }
    if (state->stateType == RhapsodyState::Initial && state->name.isEmpty()
        && state->parentId.isEmpty() && !state->defaultTransitionId.isEmpty()) {
        state->stateType = RhapsodyState::Composite;
    }
    registerInIndex(state->guid, state);
    return state;
}

void RhapsodyXmlParser::readTransitionEnd(QXmlStreamReader &xml, QString &field)
{
    if (xml.attributes().value(QLatin1String("type")) == u"s") {
        field = readText(xml);
        return;
    }
    HandleTexts handle;
    if (readHandleChild(xml, handle))
        field = handle.id;
}

RhapsodyTransition::Ptr RhapsodyXmlParser::parseTransition(QXmlStreamReader &xml,
                                                           QLatin1String tagName)
{
    auto transition = std::make_shared<RhapsodyTransition>();
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == tagName)
            break;
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag == u"_id") {
            transition->guid = readText(xml);
        } else if (tag == u"_name") {
            transition->name = readText(xml);
        } else if (tag == u"_itsSource") {
            readTransitionEnd(xml, transition->sourceState);
        } else if (tag == u"_itsTarget") {
            readTransitionEnd(xml, transition->targetState);
        } else if (tag == u"_itsTrigger") {
            setBehaviourText(transition->trigger, readText(xml));
        } else if (tag == u"_itsGuard") {
            setBehaviourText(transition->guard, readText(xml));
        } else if (tag == u"_itsAction") {
            setBehaviourText(transition->action, readText(xml));
        } else if (tag == u"AggregatesList") {
            transition->labelIds = parseAggregatesList(xml);
        } else if (tag == u"_inheritsFromHandle") {
            HandleTexts handle;
            if (readHandleChild(xml, handle))
                transition->inheritsFromGuid = handle.id;
        } else {
            skipElement(xml);
        }
    }
    registerInIndex(transition->guid, transition);
    return transition;
}

RhapsodyDiagram::Ptr RhapsodyXmlParser::parseDiagram(QXmlStreamReader &xml,
                                                     const QString &tagName)
{
    auto diagram = std::make_shared<RhapsodyDiagram>();
    if (tagName == u"IUCDiagram")
        diagram->diagramType = DiagramType::UseCase;
    else if (tagName == u"IStructureDiagram")
        diagram->diagramType = DiagramType::InternalBlock;
    else if (tagName == u"IStateChartDiagram")
        diagram->diagramType = DiagramType::State;
    else
        diagram->diagramType = DiagramType::BlockDefinition;

    const QString where = location(xml);
    QString unitFile;
    while (running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == tagName)
            break;
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"_id")
            diagram->guid = readText(xml);
        else if (xml.name() == u"_name")
            diagram->name = readText(xml);
        else if (xml.name() == u"fileName")
            unitFile = readText(xml);
        else
            skipElement(xml);
    }
    if (diagram->name.isEmpty() && !unitFile.trimmed().isEmpty()) {
        // The diagram lives in a unit file of its own, read in its place.
        m_unitStubs.append({unitFile.trimmed(), diagram->guid, tagName, nullptr, where});
        return nullptr;
    }
    registerInIndex(diagram->guid, diagram);
    return diagram;
}

} // namespace quillmar
