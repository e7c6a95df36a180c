// Element readers of RhapsodyXmlParser: packages, blocks, types, relationships and
// behaviour elements.
#include "parser/RhapsodyReaderFrame.h"

namespace quillmar {

namespace {

// Transition texts use "NULL" for "none"; such a text leaves the field as it was.
void setBehaviourText(QString &field, const QString &text)
{
    // The comparison is exact, so "NULL" and an empty text are passed over while "Null" or "x > 3"
    // is stored. Because a passed-over text writes nothing, an empty tag cannot wipe a value that
    // the field already holds.
    if (!text.isEmpty() && text != u"NULL")
        field = text;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Packages, blocks and types

RhapsodySubsystem::Ptr RhapsodyXmlParser::parseSubsystem(QXmlStreamReader &xml)
{
    // Depth starts at 1 for the outermost package. The null pointer says that a file name found in
    // it does not make it a stub: it is read as a full package, since a package at the top of its
    // own file may name that very file.
    return parseSubsystemAt(xml, 1, nullptr);
}

// Reads one package and calls itself for each nested one. A non-null stubFileName marks a nested
// call: if the package names a file, that name is handed back through it and the caller records a
// reference instead of adding the package. The result is null only for a nested stub whose file
// name is empty and which holds no content.
RhapsodySubsystem::Ptr RhapsodyXmlParser::parseSubsystemAt(QXmlStreamReader &xml, int depth,
                                                           QString *stubFileName)
{
    auto package = std::make_shared<RhapsodySubsystem>();
    // Association ends and generalizations are gathered here and resolved after the element has
    // been read to its end, because they may stand before the classes they connect. Each nested
    // call has its own pair of hashes, so a nested package resolves its own relationships before
    // its parent does.
    AssociationEndHash associationEnds;
    QHash<QString, QString> generalizationBases;
    QString fileName;
    // Tells an empty fileName tag from a missing one. Both leave fileName empty, but a nested
    // package without the tag is an ordinary, possibly empty package and must be kept.
    bool namesFile = false;
    // Taken now because the reader will have moved past the start tag by the time the message
    // about an unnamed file is built.
    const QString where = stubFileName ? location(xml) : QString();

    // Each reader in this file works through such a callback: it returns true for a tag it has
    // dealt with and false for one it declines. Fields common to all elements are filled through
    // the pointers given beside the reader. A branch that consumes a tag and still returned false
    // would leave the reader out of step.
    readElement(xml, allFieldsOf(*package), [&](QStringView tag) {
        if (tag == u"fileName") {
            fileName = readText(xml);
            namesFile = true;
        } else if (tag == u"_modifiedTime" || tag == u"_modifiedTimeWeak") {
            package->modifiedTime = readText(xml);
        } else if (tag == u"_persistAs") {
            package->persistAs = readText(xml);
        } else if (tag == u"_properties") {
            readProperties(xml, &package->formatFonts, nullptr, nullptr);
        } else if (tag == u"_partOfTheModelKind") {
            package->setPartOfModelKindFromString(readText(xml));
        } else if (tag == u"IClass") {
            // parseClass returns null when the class lives in another file and appends a unit stub
            // for it. Comparing the list size before and after shows whether this very call added
            // one, so that the last entry can be given its package.
            const qsizetype unitStubs = m_unitStubs.size();
            if (auto block = parseClass(xml)) {
                package->addClass(block);
                ++elementCount;
            } else if (m_unitStubs.size() > unitStubs) {
                // parseClass does not know the package it reads for and leaves this pointer null.
                // It is filled here so that the class from the unit file can still be tied to its
                // package. A stub is not counted in elementCount.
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
                // The flag keeps this to one warning however many packages lie too deep. With a
                // limit of 3, packages at depths 1 to 3 are read, and each package found inside
                // one at depth 3 ends up here.
                if (!m_nestingTooDeep) {
                    m_nestingTooDeep = true;
                    addFileWarning(xml, QStringLiteral("Packages nested deeper than %1 levels; "
                                                       "the deeper ones were skipped")
                                            .arg(MaxPackageDepth));
                }
                // Declining the tag leaves the subtree to readElement, so no further recursion
                // takes place for it.
                return false;
            }
            // The position of the nested package's own start tag, saved before the recursive call
            // moves the reader beyond it.
            const QString where = location(xml);
            QString nestedFile;
            // Three outcomes follow. A file name means a reference to a package stored elsewhere,
            // a package without a file name is added here, and null without a file name means the
            // call has already recorded an error, so nothing is added.
            auto nested = parseSubsystemAt(xml, depth + 1, &nestedFile);
            if (!nestedFile.isEmpty()) {
                // A package stored in its own file: a reference, not a package.
                PackageReference stub;
                stub.fileName = nestedFile;
                stub.id = nested ? nested->guid : QString();
                // The parent is kept with the reference so that the package read later from its
                // file can be put in the right place in the tree.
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
            return false;
        }
        return true;
    });

    // A package that names a file is a stub of a package stored there; it carries a `_name`
    // when the file is named otherwise ("Sensors" kept in Sensors_1.sbsx).
    if (stubFileName && !fileName.isEmpty()) {
        *stubFileName = fileName;
        // Returning before registerInIndex matters: otherwise the guid would lead to this nearly
        // empty stub. The caller takes only the guid from it.
        return package;
    }
    // A stub (no content of its own) whose file name is empty: its package is stored in a
    // file the project does not name, so neither it nor its nested packages can be read.
    const bool holdsContent = !package->aggregates.isEmpty() || !package->classes.isEmpty()
        || !package->types.isEmpty() || !package->subsystems.isEmpty();
    // All conditions are needed. A package written in place without a fileName tag is kept even
    // when empty, and one with an empty fileName but with classes, types, aggregates or nested
    // packages is kept for its content.
    if (stubFileName && namesFile && fileName.trimmed().isEmpty() && !holdsContent) {
        m_fileErrors.append(QStringLiteral("Package file not named: the stub of %1 gives \"%2\" as "
                                           "its file (named at %3)")
                                .arg(package->name.isEmpty() ? package->guid : package->name,
                                     fileName, where));
        return nullptr;
    }
    // Only a package that is really kept reaches this point. Relationships are resolved next, when
    // its classes, types and nested packages have been read.
    registerInIndex(package->guid, package);
    if (!generalizationBases.isEmpty())
        resolveClassGeneralizations(package, generalizationBases);
    if (!associationEnds.isEmpty()) {
        resolveSubsystemAssociations(package, associationEnds);
        resolveActorUseCaseAssociations(package, associationEnds);
    }
    return package;
}

// Reads a class written in place, or returns null when the class names a unit file. In that case
// what was gathered in the block is dropped and only the file name, the guid and the position
// survive, in m_unitStubs. Callers must therefore test the result and, on null, look for a new
// stub.
RhapsodyClass::Ptr RhapsodyXmlParser::parseClass(QXmlStreamReader &xml)
{
    auto block = std::make_shared<RhapsodyClass>();
    const QString where = location(xml);
    QString unitFile;
    readElement(xml, allFieldsOf(*block), [&](QStringView tag) {
        if (tag == u"_classModifier") {
            block->setModifierFromString(readText(xml));
        } else if (tag == u"IAttribute") {
            if (auto attribute = parseAttribute(xml)) {
                block->addAttribute(attribute);
                ++elementCount;
            }
        } else if (tag == u"IPrimitiveOperation") {
            // Written inside its class: its arguments are inside it too.
            const OperationRead read = parseOperation(xml);
            // Arguments come back in a list of their own, so they are merged into a copy of the
            // operation before it is added. They are appended in reading order, which keeps the
            // order of the parameters.
            RhapsodyClass::OperationInfo operation = read.operation;
            for (const ArgumentRead &argument : read.nestedArguments)
                operation.arguments.append(argument.argument);
            block->addOperation(operation);
        } else if (tag == u"fileName") {
            unitFile = readText(xml);
        } else {
            return false;
        }
        return true;
    });
    // A file name of blanks only counts as none, and the class is then kept as written in place.
    if (!unitFile.trimmed().isEmpty()) {
        // The class lives in a unit file of its own, read in its place (a `_name` beside the
        // file name says the two differ).
        m_unitStubs.append({unitFile.trimmed(), block->guid, QStringLiteral("IClass"), nullptr,
                            where});
        // The guid is not registered here, so the index does not point at the discarded block.
        return nullptr;
    }
    registerInIndex(block->guid, block);
    return block;
}

// Returns more than the operation itself: the id of the return type, the aggregates and the nested
// arguments are kept beside it for callers that have to link them. The field pointers refer into
// the local result, which must stay where it is until readElement has finished.
RhapsodyXmlParser::OperationRead RhapsodyXmlParser::parseOperation(QXmlStreamReader &xml)
{
    OperationRead read;
    RhapsodyClass::OperationInfo &operation = read.operation;
    const ElementFields fields{&operation.guid, &operation.name, &operation.description,
                               &operation.stereotypes, &read.aggregates};
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"_returnType") {
            operation.returnType = readTypeText(xml, &read.returnTypeId, false);
        } else if (tag == u"IArgument") {
            read.nestedArguments.append(parseArgument(xml));
        } else if (tag == u"Args" || tag == u"IRPYRawContainer") {
            // Inside these containers an argument may sit at a deeper level, so the whole subtree
            // is searched. Each IArgument found is read whole by parseArgument, and any other name
            // is declined so that the walk goes on.
            walkSubtree(xml, [&](QStringView name) {
                if (name != u"IArgument")
                    return false;
                read.nestedArguments.append(parseArgument(xml));
                return true;
            });
        } else {
            return false;
        }
        return true;
    });
    return read;
}

// The argument's id, type id and aggregates are returned beside the argument, because
// ArgumentInfo-like data alone could not be matched with ids later. Missing tags leave their texts
// as they were created.
RhapsodyXmlParser::ArgumentRead RhapsodyXmlParser::parseArgument(QXmlStreamReader &xml)
{
    ArgumentRead read;
    const ElementFields fields{&read.id, &read.argument.name, nullptr, nullptr, &read.aggregates};
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"_typeOf")
            read.argument.type = readTypeText(xml, &read.typeId, true);
        else if (tag == u"_argumentDirection")
            read.argument.direction = readText(xml).trimmed();
        else
            return false;
        return true;
    });
    return read;
}

// Always returns an attribute and registers it. The static flag is set only by the text "true" in
// any letter case, so "True" gives true while "1" or an empty text gives false.
RhapsodyAttribute::Ptr RhapsodyXmlParser::parseAttribute(QXmlStreamReader &xml)
{
    auto attribute = std::make_shared<RhapsodyAttribute>();
    // Its aggregates list may name a type written in place.
    readElement(xml, allFieldsOf(*attribute), [&](QStringView tag) {
        if (tag == u"_typeOf")
            attribute->type = parseTypeReference(xml);
        else if (tag == u"_protection")
            attribute->visibility = stringToVisibility(readText(xml));
        else if (tag == u"_multiplicity")
            attribute->multiplicity = readText(xml);
        else if (tag == u"_defaultValue")
            attribute->defaultValue = readText(xml);
        else if (tag == u"_isStatic")
            attribute->isStatic = readText(xml).toLower() == u"true";
        else
            return false;
        return true;
    });
    registerInIndex(attribute->guid, attribute);
    return attribute;
}

// Copies the parts of a handle into the reference. Without a handle the reference comes back as it
// was created, and if there were two handles the later one would overwrite the first.
TypeReference RhapsodyXmlParser::parseTypeReference(QXmlStreamReader &xml)
{
    TypeReference reference;
    readChildren(xml, [&](QStringView tag) {
        if (tag != u"IHandle" && tag != u"INObjectHandle")
            return false;
        HandleTexts handle;
        parseHandle(xml, handle.metaclass, handle.name, handle.id, handle.packageName,
                    handle.fileName);
        reference.name = handle.name;
        reference.guid = handle.id;
        reference.metaclass = handle.metaclass;
        reference.subsystem = handle.packageName;
        reference.fileName = handle.fileName;
        return true;
    });
    return reference;
}

RhapsodyType::Ptr RhapsodyXmlParser::parseType(QXmlStreamReader &xml)
{
    auto type = std::make_shared<RhapsodyType>();
    readElement(xml, allFieldsOf(*type), [&](QStringView tag) {
        if (tag == u"_kind") {
            type->setKind(stringToTypeKind(readText(xml)));
        } else if (tag == u"_declaration") {
            type->declaration = readText(xml);
        } else if (tag == u"IEnumerationLiteral") {
            // A literal proves the type to be an enumeration even when no _kind tag says so. Since
            // _kind sets the same field, whichever of the two is read last decides.
            type->setKind(TypeKind::Enumeration);
            if (auto literal = parseEnumerationLiteral(xml)) {
                // The literal is stored twice, its name in the plain list of literals and the
                // object itself as a child that also carries the guid and value.
                type->addLiteral(literal->name);
                type->addChild(literal);
                ++elementCount;
            }
        } else if (tag == u"_typedefBaseType") {
            type->setKind(TypeKind::Typedef);
            // The parts are gathered first and combined after the loop, so their order in the file
            // does not matter. Name "Speed" with package "Units" gives "Units::Speed", and without
            // a package just "Speed".
            QString handleName;
            QString handlePackage;
            QString handleId;
            // The handle parts may sit inside any wrapper, so nothing is skipped here.
            readChildren(xml, [&](QStringView part) {
                if (part == u"_hname")
                    handleName = readText(xml);
                else if (part == u"_hsubsystem")
                    handlePackage = readText(xml);
                else if (part == u"_hid")
                    handleId = readText(xml);
                return true;
            });
            if (!handleName.isEmpty()) {
                type->baseType = handlePackage.isEmpty()
                    ? handleName
                    : handlePackage + QStringLiteral("::") + handleName;
            } else if (!handleId.isEmpty()) {
                // The index keeps names as the files write them.
                const QString known = decodeEscapes(xml, indexedName(handleId), true);
                // The lookup by id succeeds only for an element already in the index. If it finds
                // nothing, the base type keeps its earlier value rather than being emptied.
                if (!known.isEmpty())
                    type->baseType = known;
            }
        } else if (tag == u"_typedefMultiplicity") {
            type->multiplicity = readText(xml);
        } else {
            return false;
        }
        return true;
    });
    registerInIndex(type->guid, type);
    return type;
}

RhapsodyEnumLiteral::Ptr RhapsodyXmlParser::parseEnumerationLiteral(QXmlStreamReader &xml)
{
    auto literal = std::make_shared<RhapsodyEnumLiteral>();
    readElement(xml, ElementFields{&literal->guid, &literal->name}, [&](QStringView tag) {
        if (tag != u"_value")
            return false;
        bool ok = false;
        // Base 10 is fixed, so "12" gives 12, while "0x10", an expression or a number too large
        // for int fails. On failure neither field is touched, which keeps "no usable value" apart
        // from a real 0.
        const int value = readText(xml).trimmed().toInt(&ok, 10);
        if (ok) {
            literal->value = value;
            literal->hasValue = true;
        }
        return true;
    });
    return literal;
}

RhapsodyStereotype::Ptr RhapsodyXmlParser::parseStereotype(QXmlStreamReader &xml)
{
    auto stereotype = std::make_shared<RhapsodyStereotype>();
    const ElementFields fields{&stereotype->guid, &stereotype->name, &stereotype->description};
    readElement(xml, fields, [&](QStringView tag) {
        if (tag != u"_ofMetaClass")
            return false;
        stereotype->metaclass = readText(xml);
        return true;
    });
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
        // Returning true for a wrapper lets the loop go down into it. Should several _hid tags
        // occur, the last one stays in the field.
        readChildren(xml, [&](QStringView tag) {
            if (tag == u"_hid")
                field = readText(xml);
            return true;
        });
    };

    readElement(xml, ElementFields{&end.guid, &end.role}, [&](QStringView tag) {
        if (tag == u"_multiplicity") {
            end.multiplicity = readText(xml);
        } else if (tag == u"_linkType") {
            const QString link = readText(xml);
            // At most one of the two flags becomes true. Any other link text clears both, which
            // leaves a plain association.
            end.isComposition = link == u"Composite";
            end.isAggregation = link == u"Aggregate" || link == u"Aggregation";
        } else if (tag == u"_navigability") {
            end.isNavigable = readText(xml) == u"Navigable";
        } else if (tag == u"_otherClass") {
            readIdLoop(end.targetGuid);
        } else if (tag == u"_inverse") {
            readIdLoop(end.inverseGuid);
        } else {
            return false;
        }
        return true;
    });
    return end;
}

// The guid is the key by which ends are found when the package is resolved, so an end without one
// is dropped and not counted. A later end with the same guid replaces the earlier one.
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
    // An entry needs both sides: without an id nothing could refer to it, and without a base it
    // would lead nowhere.
    if (!id.isEmpty() && !base.isEmpty())
        bases.insert(id, base);
}

// Walks the element by hand instead of through readElement, as the base id may lie at any depth.
// Both results are cleared first, so an absent tag gives an empty text and not the caller's old
// value. If several _hid tags occur, the last one wins.
void RhapsodyXmlParser::parseGeneralization(QXmlStreamReader &xml, QString &generalizationId,
                                            QString &baseGuid)
{
    generalizationId.clear();
    baseGuid.clear();
    // Counts the open elements, beginning with the generalization itself. Two wrappers around _hid
    // take it from 1 to 3 and back to 1, and the closing tag of the generalization brings it to 0.
    // The _id and _hid tags are not counted, because readText consumes their end tags too.
    int depth = 1;
    // The second condition is needed for broken or cut-off input: after a reader error no more
    // start or end tags arrive, so depth alone would never reach 0.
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

// The element that depends becomes the source and the one it depends on the target. The
// dependency's own name is read into targetName as a first value, which a name from the handle or
// the index then replaces.
RhapsodySubsystem::DependencyInfo RhapsodyXmlParser::parseDependency(QXmlStreamReader &xml)
{
    RhapsodySubsystem::DependencyInfo dependency;
    const ElementFields fields{&dependency.guid, &dependency.targetName};
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"_dependsOn") {
            HandleTexts handle;
            if (readHandleChild(xml, handle)) {
                dependency.targetGuid = handle.id;
                // A short handle names an element of the same file by its id only: the
                // index names it, else the dependency's own name (mostly its supplier's) stays.
                const QString name = handle.name.isEmpty() && !handle.id.isEmpty()
                    ? decodeEscapes(xml, indexedName(handle.id), true)
                    : handle.name;
                if (!name.isEmpty())
                    dependency.targetName = name;
            }
        } else if (tag == u"_dependent") {
            HandleTexts handle;
            if (readHandleChild(xml, handle))
                dependency.sourceGuid = handle.id;
        } else if (tag == u"Stereotypes") {
            // Only the first stereotype is kept, since the field holds a single name. An empty
            // list leaves it unset.
            const QStringList names = parseStereotypeRefs(xml);
            if (!names.isEmpty())
                dependency.stereotype = names.first();
        } else {
            return false;
        }
        return true;
    });
    return dependency;
}

// A flow is returned in the form of a dependency, with the fixed stereotype "flow" to tell it
// apart. End 1 is taken as the source and end 2 as the target until the direction is known.
RhapsodySubsystem::DependencyInfo RhapsodyXmlParser::parseInformationFlow(QXmlStreamReader &xml)
{
    RhapsodySubsystem::DependencyInfo flow;
    flow.stereotype = QStringLiteral("flow");
    QString direction;
    readElement(xml, ElementFields{&flow.guid, &flow.targetName}, [&](QStringView tag) {
        if (tag == u"end1_") {
            HandleTexts handle;
            if (readHandleChild(xml, handle))
                flow.sourceGuid = handle.id;
        } else if (tag == u"end2_") {
            HandleTexts handle;
            if (readHandleChild(xml, handle))
                flow.targetGuid = handle.id;
        } else if (tag == u"direction_") {
            // Only stored here and applied after the loop, because the ends may be read later than
            // the direction. With ends A and B, "toEnd1" gives B to A, and any other text leaves A
            // to B.
            direction = readText(xml);
        } else {
            return false;
        }
        return true;
    });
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
    // Stereotypes are added one by one: a name met twice is kept once.
    const ElementFields fields{&useCase->guid, &useCase->name, &useCase->description, nullptr,
                               &useCase->aggregates};
    // The null in the stereotypes place goes with the callback below, which takes that tag itself
    // so that names pass through addStereotype.
    readElement(xml, fields, [&](QStringView tag) {
        if (tag != u"Stereotypes")
            return false;
        for (const QString &name : parseStereotypeRefs(xml))
            useCase->addStereotype(name);
        return true;
    });
    registerInIndex(useCase->guid, useCase);
    return useCase;
}

RhapsodyActor::Ptr RhapsodyXmlParser::parseActor(QXmlStreamReader &xml)
{
    auto actor = std::make_shared<RhapsodyActor>();
    // An actor's aggregates are its association ends.
    const ElementFields fields{&actor->guid, &actor->name, &actor->description};
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"Stereotypes") {
            for (const QString &name : parseStereotypeRefs(xml))
                actor->addStereotype(name);
        } else if (tag == u"AggregatesList") {
            // Appended rather than assigned, so the ids of several lists add up.
            actor->associationEndIds.append(parseAggregatesList(xml));
        } else {
            return false;
        }
        return true;
    });
    registerInIndex(actor->guid, actor);
    return actor;
}

// Reads a state under any of its tags; the tag itself may already fix the kind. If eventId is
// given, it receives the id from the _event handle, even when the index has no name for it yet.
// Without such a handle it is left untouched.
RhapsodyState::Ptr RhapsodyXmlParser::parseState(QXmlStreamReader &xml, QString *eventId)
{
    auto state = std::make_shared<RhapsodyState>();
    // Accept-event and accept-time-event states have tags of their own.
    if (xml.name() == u"ITimeEvent")
        state->stateType = RhapsodyState::TimeEvent;
    else if (xml.name() == u"IAcceptEventAction")
        state->stateType = RhapsodyState::AcceptEvent;
    // Remembers that the tag has fixed the kind. Otherwise a _stateType of "EventState" inside an
    // IAcceptEventAction would turn the accept event into a send action.
    const bool ofOwnKind = state->stateType != RhapsodyState::Normal;
    const ElementFields fields{&state->guid, &state->name, &state->description};
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"_parent") {
            state->parentId = readText(xml);
        } else if (tag == u"_defaultTrans") {
            // The test that follows looks at the name as read so far, so it relies on the name
            // standing before this tag. A later _stateType with a known kind still replaces
            // Initial.
            state->defaultTransitionId = readText(xml);
            // Rhapsody writes the initial pseudo-state as a nameless state with a default
            // transition.
            if (state->name.isEmpty() && state->stateType == RhapsodyState::Normal)
                state->stateType = RhapsodyState::Initial;
        } else if (tag == u"_entryAction") {
            state->entryAction = readText(xml);
        } else if (tag == u"_exitAction") {
            state->exitAction = readText(xml);
        } else if (tag == u"_stateType") {
            // A result of -1, as for "Or", means the word is not one that changes the kind, so the
            // present kind stays.
            const int kind = stateKind(readText(xml));
            if (kind >= 0 && !ofOwnKind)
                state->stateType = kind;
        } else if (tag == u"_durationTime") {
            state->duration = readText(xml).trimmed();
        } else if (tag == u"_event") {
            HandleTexts handle;
            if (readHandleChild(xml, handle)) {
                // The name in the handle is a fallback; the id names the event as it is now.
                QString name = handle.name;
                // A handle may write an event like a call: "evStart()" becomes "evStart", in line
                // with a bare event name.
                if (name.endsWith(QLatin1String("()")))
                    name.chop(2);
                const QString current = handle.id.isEmpty() ? QString() : indexedName(handle.id);
                state->acceptedEvent = current.isEmpty() ? name : current;
                if (eventId)
                    *eventId = handle.id;
            }
        } else {
            return false;
        }
        return true;
    });
    if (state->stateType == RhapsodyState::Initial && state->name.isEmpty()
        && state->parentId.isEmpty() && !state->defaultTransitionId.isEmpty()) {
        // A nameless state with a default transition but no parent is the outermost state, not an
        // initial pseudo-state. This can be decided only after the loop, when it is certain that
        // no _parent tag follows.
        state->stateType = RhapsodyState::Composite;
    }
    registerInIndex(state->guid, state);
    return state;
}

// Turns the text of a state's kind into a state type, or -1 if it is not known. The words in this
// table must match exactly, apart from blanks around them, and are tried before the looser search
// of pseudoStateType.
int RhapsodyXmlParser::stateKind(const QString &kind)
{
    // The state kinds of real files; "Or" (a plain or composite state) stays as read.
    static const struct
    {
        QLatin1String word;
        int stateType;
    } kinds[] = {
        {QLatin1String("And"), RhapsodyState::And},
        {QLatin1String("EventState"), RhapsodyState::SendAction},
        {QLatin1String("AcceptEventAction"), RhapsodyState::AcceptEvent},
        {QLatin1String("TimeEvent"), RhapsodyState::TimeEvent},
        // A final state; the termination cross is the connector's.
        {QLatin1String("LocalTermination"), RhapsodyState::Final},
    };
    const QString text = kind.trimmed();
    // The order matters for "LocalTermination": it is found here as Final, whereas pseudoStateType
    // would find "Termination" within it and return that type instead.
    for (const auto &each : kinds) {
        if (text == each.word)
            return each.stateType;
    }
    return pseudoStateType(text);
}

// Serves both states and connectors. It also takes the first part of a connector's default name,
// which is why letter case is ignored.
int RhapsodyXmlParser::pseudoStateType(const QString &kind)
{
    static const struct
    {
        QLatin1String word;
        int stateType;
    } kinds[] = {
        {QLatin1String("Condition"), RhapsodyState::Choice},
        {QLatin1String("Junction"), RhapsodyState::Junction},
        {QLatin1String("History"), RhapsodyState::History},
        {QLatin1String("Termination"), RhapsodyState::Termination},
        {QLatin1String("Diagram"), RhapsodyState::DiagramConnector},
    };
    // "DeepHistory" and "LocalTermination" are of their family.
    const QString text = kind.trimmed();
    // The word needs only to occur somewhere in the text, and the first match wins. "condition"
    // gives Choice and "DeepHistory" gives History; telling deep from shallow is left to
    // parseConnector. An empty text matches nothing.
    for (const auto &each : kinds) {
        if (text.contains(each.word, Qt::CaseInsensitive))
            return each.stateType;
    }
    return -1;
}

// Returns a connector as a state, so that transitions can end at either through the same index.
// Its kind comes from _connectorType, else from the name, else it is a junction. The choice is
// made after the loop, because name, kind and stereotypes may come in any order.
RhapsodyState::Ptr RhapsodyXmlParser::parseConnector(QXmlStreamReader &xml)
{
    auto connector = std::make_shared<RhapsodyState>();
    int kind = -1;
    bool deep = false;
    const ElementFields fields{&connector->guid, &connector->name, &connector->description};
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"_parent") {
            connector->parentId = readText(xml);
        } else if (tag == u"_connectorType") {
            kind = pseudoStateType(readText(xml));
        } else if (tag == u"Stereotypes") {
            // Deep and shallow history share their kind: only this stereotype tells deep.
            for (const QString &name : parseStereotypeRefs(xml)) {
                if (name.compare(QLatin1String("DeepHistoryConnector"), Qt::CaseInsensitive) == 0)
                    deep = true;
            }
        } else {
            return false;
        }
        return true;
    });
    // Without a kind of its own, Rhapsody's default name ("condition_3") tells it; a connector
    // of a kind not drawn otherwise (fork, join, entry point) is a junction of its lines.
    if (kind < 0)
        kind = pseudoStateType(connector->name.section(QLatin1Char('_'), 0, 0));
    // Deep history is a refinement and applies only once the kind is History. A connector named
    // "deephistory_2" without a type gives "deephistory", which matches History and then becomes
    // DeepHistory through its name, even without the stereotype.
    if (kind == RhapsodyState::History
        && (deep || connector->name.startsWith(QLatin1String("deephistory"), Qt::CaseInsensitive)))
        kind = RhapsodyState::DeepHistory;
    // "fork_1" yields no kind from its name and becomes a Junction, as does a nameless connector
    // without a type.
    connector->stateType = kind >= 0 ? kind : RhapsodyState::Junction;
    registerInIndex(connector->guid, connector);
    return connector;
}

// An end is written in one of two forms, as the id in plain text or as a handle holding the id. If
// the second form has no handle, the field keeps its value.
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

// The reader stands on the transition, whose own end tag ends the read: the tag the caller
// names is that one.
RhapsodyTransition::Ptr RhapsodyXmlParser::parseTransition(QXmlStreamReader &xml,
                                                           QLatin1String /*tagName*/)
{
    auto transition = std::make_shared<RhapsodyTransition>();
    // Its aggregates are its labels.
    const ElementFields fields{&transition->guid, &transition->name, nullptr, nullptr,
                               &transition->labelIds};
    // Both ends are stored as ids and not as pointers, so a transition can be read before the
    // states it joins.
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"_itsSource") {
            readTransitionEnd(xml, transition->sourceState);
        } else if (tag == u"_itsTarget") {
            readTransitionEnd(xml, transition->targetState);
        } else if (tag == u"_staticReaction") {
            // Only the text "1" sets the flag; "true" would not.
            transition->staticReaction = readText(xml).trimmed() == QLatin1String("1");
        } else if (tag == u"_itsTrigger") {
            setBehaviourText(transition->trigger, readText(xml));
        } else if (tag == u"_itsGuard") {
            setBehaviourText(transition->guard, readText(xml));
        } else if (tag == u"_itsAction") {
            setBehaviourText(transition->action, readText(xml));
        } else if (tag == u"_inheritsFromHandle") {
            HandleTexts handle;
            if (readHandleChild(xml, handle))
                transition->inheritsFromGuid = handle.id;
        } else {
            return false;
        }
        return true;
    });
    registerInIndex(transition->guid, transition);
    return transition;
}

// The tag name decides the diagram type, and a tag not listed here counts as a block definition
// diagram. As with parseClass, null means that the diagram lives in a unit file and a stub has
// been recorded.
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
    else if (tagName == u"IActivityDiagram")
        diagram->diagramType = DiagramType::Activity;
    else
        diagram->diagramType = DiagramType::BlockDefinition;

    // Saved before reading, so that the stub can name the place where the diagram was mentioned
    // and not where its element ended.
    const QString where = location(xml);
    QString unitFile;
    readElement(xml, ElementFields{&diagram->guid, &diagram->name}, [&](QStringView tag) {
        if (tag == u"_properties") {
            readProperties(xml, &diagram->formatFonts, nullptr, nullptr);
            return true;
        }
        if (tag != u"fileName")
            return false;
        unitFile = readText(xml);
        return true;
    });
    if (!unitFile.trimmed().isEmpty()) {
        // The diagram lives in a unit file of its own, read in its place, whether or not
        // its `_name` is written beside the file name.
        m_unitStubs.append({unitFile.trimmed(), diagram->guid, tagName, nullptr, where});
        // The stub carries the tag name, since the diagram type follows from it and the object
        // made here is discarded. Its guid is not registered in this case.
        return nullptr;
    }
    registerInIndex(diagram->guid, diagram);
    return diagram;
}

} // namespace quillmar
