// The package file reader of RhapsodyXmlParser, as the passes it runs in order: elements,
// placement, resolution, statecharts, diagrams.
#include "parser/RhapsodyReaderFrame.h"

#include "model/FontCascade.h"
#include "model/DiagramGeometry.h"
#include "model/LogName.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>

namespace quillmar {

namespace {

const QString GuidPrefix = QStringLiteral("GUID ");

QString stripped(const QString &id)
{
    return id.startsWith(GuidPrefix) ? id.mid(GuidPrefix.size()) : id;
}

bool isDiagramTag(QStringView tag)
{
    return tag == u"IDiagram" || tag == u"IUCDiagram" || tag == u"IStructureDiagram"
        || tag == u"IStateChartDiagram" || tag == u"IActivityDiagram";
}

// Every package of the file, nested ones included, each once, in file order (each before
// its nested ones).
void collectPackages(const RhapsodySubsystem::Ptr &package, QList<RhapsodySubsystem::Ptr> &out,
                     QSet<const RhapsodySubsystem *> &seen, int depth = 0)
{
    if (!package || depth > RhapsodyXmlParser::MaxPackageDepth || seen.contains(package.get()))
        return;
    seen.insert(package.get());
    out.append(package);
    for (const auto &nested : std::as_const(package->subsystems))
        collectPackages(nested, out, seen, depth + 1);
}

QList<RhapsodySubsystem::Ptr> allPackages(const QList<RhapsodySubsystem::Ptr> &read)
{
    QList<RhapsodySubsystem::Ptr> out;
    QSet<const RhapsodySubsystem *> seen;
    for (const auto &package : read)
        collectPackages(package, out, seen);
    return out;
}

// A type written in place ("unsigned long long", "StationData*") is an unnamed Language
// type whose declaration holds the text.
bool isInPlaceType(const RhapsodyElement::Ptr &element)
{
    const auto type = std::dynamic_pointer_cast<RhapsodyType>(element);
    return type && type->name.isEmpty() && type->kind == TypeKind::Language
        && !type->declaration.trimmed().isEmpty();
}

QString inPlaceTypeName(const RhapsodyType &type)
{
    QString text = decodePercentEscapes(type.declaration);
    // Rhapsody writes the declared name as "%s" in some declarations.
    text.remove(QLatin1String("%s"));
    return text.simplified();
}

// Adds the element with `add` when it is of that list's kind.
template <typename T>
bool addAs(RhapsodySubsystem &package, const RhapsodyElement::Ptr &element,
           void (RhapsodySubsystem::*add)(const std::shared_ptr<T> &))
{
    auto typed = std::dynamic_pointer_cast<T>(element);
    if (typed)
        (package.*add)(typed);
    return bool(typed);
}

// Adds an element read beside the packages to the list of its kind; false for a kind that
// no package list takes.
bool addToPackage(const RhapsodySubsystem::Ptr &package, const RhapsodyElement::Ptr &element)
{
    RhapsodySubsystem &to = *package;
    return addAs(to, element, &RhapsodySubsystem::addClass)
        || addAs(to, element, &RhapsodySubsystem::addType)
        || addAs(to, element, &RhapsodySubsystem::addUseCase)
        || addAs(to, element, &RhapsodySubsystem::addActor)
        || addAs(to, element, &RhapsodySubsystem::addState)
        || addAs(to, element, &RhapsodySubsystem::addTransition)
        || addAs(to, element, &RhapsodySubsystem::addStatechart)
        || addAs(to, element, &RhapsodySubsystem::addDiagram);
}

// The Format settings above a package's diagrams: the package, the packages around it,
// innermost first, and the project when it is already known.
QList<const FormatFonts *> fontLevels(const RhapsodySubsystem::Ptr &package)
{
    QList<const FormatFonts *> levels;
    RhapsodyElement::Ptr at = package;
    for (int step = 0; at && step <= RhapsodyXmlParser::MaxPackageDepth; ++step) {
        if (const auto *owner = dynamic_cast<const RhapsodySubsystem *>(at.get())) {
            levels.append(&owner->formatFonts);
        } else if (const auto *project = dynamic_cast<const RhapsodyProject *>(at.get())) {
            levels.append(&project->formatFonts);
            break;
        }
        at = at->parent.lock();
    }
    return levels;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The file operation

ParseResult RhapsodyXmlParser::parsePackageFile(const QString &path,
                                                RhapsodySubsystem::Ptr &package)
{
    QFile file(path);
    ParseResult failure;
    if (!openModelFile(file, path, failure))
        return failure;

    beginFile(path);
    QXmlStreamReader xml(&file);
    PackageFileContent content;
    content.path = path;

    // Locate the model part; the archive's header is read from project files only.
    bool inModel = false;
    while (running(xml)) {
        xml.readNext();
        if (xml.isDTD())
            refuseOutsideEntities(xml);
        else if (xml.isStartElement() && xml.name() == u"RhapsodyArchive")
            break;
    }
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"RHAPSODY-MODEL") {
                inModel = true;
                break;
            }
            if (xml.name() == u"CODE-PAGE")
                setCodePage(&xml, readText(xml));
            else
                skipElement(xml);
        }
    }
    if (inModel)
        readPackageFileElements(xml, content);
    // A file cut or damaged after its model is not well-formed either.
    readToEnd(xml);
    // A failed read of the file itself is reported as such; its units are not looked at.
    if (!xml.hasError())
        readUnitFiles(content);

    QStringList warnings;
    package = placePackageFileElements(content, warnings);
    attachOperations(content);

    runPackagePasses(content);

    ParseResult result = finishFile(xml, QStringLiteral("parsing package file"));
    if (result.success && !package) {
        result.success = false;
        result.errorMessage = QStringLiteral("No ISubsystem found in package file");
    }
    result.warnings = warnings + result.warnings;
    result.references = content.references;
    return result;
}

// ---------------------------------------------------------------------------------------
// Elements

void RhapsodyXmlParser::readPackageFileElements(QXmlStreamReader &xml,
                                                PackageFileContent &content)
{
    readChildren(xml, [&](QStringView) {
        readModelElement(xml, content);
        return true;
    });
    // Stubs met inside the packages' own elements already know their parent.
    content.references += m_nestedReferences;
    m_nestedReferences.clear();
}

void RhapsodyXmlParser::readModelElement(QXmlStreamReader &xml, PackageFileContent &content)
{
    auto keep = [&](const RhapsodyElement::Ptr &element) {
        if (element)
            content.elements.append({element, content.inEffect});
    };

    // The element readers below read on; the graphics readers name their records by the tag
    // after reading them.
    const OwnTag ownTag(xml.name());
    const QStringView tag = ownTag.view();
    const qsizetype unitStubs = m_unitStubs.size();
    if (tag == u"ISubsystem" || tag == u"IProfile") {
        readSubsystemElement(xml, content);
    } else if (tag == u"IClass") {
        keep(parseClass(xml));
    } else if (tag == u"IPrimitiveOperation") {
        OperationRead operation = parseOperation(xml);
        if (!operation.operation.guid.isEmpty())
            content.operations.insert(stripped(operation.operation.guid), operation);
    } else if (tag == u"IArgument") {
        ArgumentRead argument = parseArgument(xml);
        if (!argument.id.isEmpty())
            content.arguments.insert(stripped(argument.id), argument);
    } else if (tag == u"IType") {
        keep(parseType(xml));
    } else if (tag == u"IAttribute") {
        if (auto attribute = parseAttribute(xml)) {
            content.looseAttributes.append(attribute);
            ++elementCount;
        }
    } else if (tag == u"IGeneralization") {
        collectGeneralization(xml, content.generalizationBases);
    } else if (tag == u"IAssociationEnd") {
        collectAssociationEnd(xml, content.associationEnds);
    } else if (tag == u"IDependency" || tag == u"IInformationFlow") {
        const auto dependency =
            tag == u"IDependency" ? parseDependency(xml) : parseInformationFlow(xml);
        if (!dependency.guid.isEmpty())
            content.dependencies.append({dependency, content.inEffect});
    } else if (isDiagramTag(tag)) {
        keep(parseDiagram(xml, tag.toString()));
    } else if (tag == u"IUseCase") {
        keep(parseUseCase(xml));
    } else if (tag == u"IActor") {
        keep(parseActor(xml));
    } else if (tag == u"IState" || tag == u"ITimeEvent" || tag == u"IAcceptEventAction") {
        QString eventId;
        auto state = parseState(xml, &eventId);
        if (!eventId.isEmpty())
            content.acceptedEvents.append({state, eventId});
        keep(state);
    } else if (tag == u"IConnector" || tag == u"IBranch" || tag == u"IHistoryConnector") {
        keep(parseConnector(xml));
    } else if (tag == u"IEvent") {
        // Triggers and accept-event states show their event's current name.
        QString id;
        QString name;
        readElement(xml, ElementFields{&id, &name}, [](QStringView) { return false; });
        if (!id.isEmpty() && !name.isEmpty())
            content.eventNames.insert(stripped(id), name);
    } else if (tag == u"ITransition" || tag == u"IDefaultDrvdTrans") {
        auto transition = parseTransition(
            xml, tag == u"ITransition" ? QLatin1String("ITransition")
                                       : QLatin1String("IDefaultDrvdTrans"));
        if (!transition->guid.isEmpty() && !transition->labelIds.isEmpty())
            content.transitionAggregates.insert(transition->guid, transition->labelIds);
        keep(transition);
    } else if (tag == u"IStateChart") {
        QString diagramId;
        QStringList list;
        auto chart = readStatechart(xml, diagramId, list);
        if (!chart->guid.isEmpty()) {
            if (!diagramId.isEmpty())
                content.statechartDiagrams.insert(chart->guid, diagramId);
            if (!list.isEmpty())
                content.statechartAggregates.insert(chart->guid, list);
            registerInIndex(chart->guid, chart);
            keep(chart);
        }
    } else if (tag == u"ILabel") {
        const LabelInfo label = readLabel(xml);
        if (!label.id.isEmpty())
            content.transitionLabels.insert(label.id, label);
    } else if (tag == u"IEnumerationLiteral") {
        auto literal = parseEnumerationLiteral(xml);
        if (literal && !literal->guid.isEmpty()) {
            content.enumLiterals.insert(literal->guid, literal);
            ++elementCount;
        }
    } else if (tag == u"IMSC") {
        keep(parseIMSC(xml));
    } else if (tag == u"IComment" || tag == u"IConstraint") {
        QString id;
        QString text;
        readComment(xml, id, text);
        if (!id.isEmpty() && !text.isEmpty())
            content.comments.append({id, text, content.inEffect});
    } else if (!readBehaviourPart(xml, tag, content) && !readGraphicsElement(xml, tag, content)) {
        skipUnreadElement(xml);
    }
    // Units named at the top of the file belong to the package in effect.
    for (qsizetype i = unitStubs; i < m_unitStubs.size(); ++i) {
        if (!m_unitStubs.at(i).package)
            m_unitStubs[i].package = content.inEffect;
    }
}

void RhapsodyXmlParser::skipUnreadElement(QXmlStreamReader &xml)
{
    // The stub of a unit of this kind (a panel diagram kept in a .pldx) names a file that is
    // not read: said, so that nothing is lost without a word.
    const OwnTag ownTag(xml.name());
    const QString where = location(xml);
    QString fileName;
    QString id;
    readChildren(xml, [&](QStringView tag) {
        if (tag == u"fileName")
            fileName = readText(xml).trimmed();
        else if (tag == u"_id")
            id = readText(xml);
        else
            return false;
        return true;
    });
    if (fileName.isEmpty())
        return;
    static const QHash<QString, QString> extensions{
        {QStringLiteral("IPanelDiagram"), QStringLiteral("pldx")},
        {QStringLiteral("IComponent"), QStringLiteral("cmpx")},
    };
    const QString tag = ownTag.toString();
    const QString extension = extensions.value(tag);
    const bool named = extension.isEmpty()
        || fileName.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive);
    const QString file = named ? fileName : fileName + QLatin1Char('.') + extension;
    m_fileWarnings.append(QStringLiteral("%1: Unit file %2 (%3 %4) is of a kind the loader does "
                                         "not read; passed over")
                              .arg(where, file, tag, id));
}

// A package (or a profile, read like one) directly under RHAPSODY-MODEL, or the stub of one
// kept in a file of its own.
void RhapsodyXmlParser::readSubsystemElement(QXmlStreamReader &xml, PackageFileContent &content)
{
    // A profile's file holds an IProfile that aggregates packages: read like a package.
    const QString where = location(xml);
    QString stubFile;
    auto next = parseSubsystemAt(xml, 1, &stubFile);
    if (!stubFile.isEmpty()) {
        PackageReference stub;
        stub.fileName = stubFile;
        stub.id = next ? next->guid : QString();
        stub.parent = content.inEffect;
        stub.location = where;
        content.references.append(stub);
    } else if (next) {
        next->filePath = content.path;
        content.packages.append(next);
        content.inEffect = next;
    }
}

// The drawing records of the file's diagrams: charts, their boxes and their lines. Returns
// false, reading nothing, for any other element.
bool RhapsodyXmlParser::readGraphicsElement(QXmlStreamReader &xml, QStringView tag,
                                            PackageFileContent &content)
{
    static const struct
    {
        QStringView tag;
        ItemKind kind;
    } itemTags[] = {
        {u"CGIBasicClass", ItemKind::BasicClass}, {u"CGIClass", ItemKind::Class},
        {u"CGIAnnotation", ItemKind::Annotation}, {u"CGIFreeText", ItemKind::FreeText},
        {u"CGIBox", ItemKind::Box},               {u"CGIState", ItemKind::State},
        {u"CGIConnector", ItemKind::Connector},
    };
    if (readChartSymbolOrLine(xml, tag, content))
        return true;
    const GraphicPlace place = beginGraphic(xml);
    if (tag == u"CGIClassChart" || tag == u"CGIStateChart") {
        // A class chart names the diagram it draws; a state chart names its statechart,
        // which names the diagram.
        const bool ofStatechart = tag == u"CGIStateChart";
        QString chartId;
        QString modelId;
        QStringList list;
        QString rootId;
        readChart(xml, chartId, modelId, list, &rootId);
        if (chartId.isEmpty())
            return true;
        m_graphicPlaces.insert(chartId, place);
        content.chartAggregates.insert(chartId, list);
        if (!rootId.isEmpty())
            content.chartRoots.insert(chartId, rootId);
        if (modelId.isEmpty())
            return true;
        QString diagramId = modelId;
        if (ofStatechart) {
            diagramId = content.statechartDiagrams.value(modelId);
            if (diagramId.isEmpty())
                diagramId = content.statechartDiagrams.value(GuidPrefix + modelId);
        }
        if (!diagramId.isEmpty())
            content.chartByDiagram.insert(diagramId, chartId);
        return true;
    }
    for (const auto &each : itemTags) {
        if (tag != each.tag)
            continue;
        const DiagramItem item = readItem(xml, each.kind);
        if (keepGraphic(place, item.type, item.id) && !item.id.isEmpty())
            content.diagramItems.insert(item.id, item);
        return true;
    }
    if (tag == u"CGIMscChart" || isMessageGraphicTag(tag)) {
        // A sequence chart's message drawings, nested in it or beside it.
        if (tag == u"CGIMscChart")
            readSequenceChart(xml, content);
        else
            readMessagePlace(xml, content.messagePlaces);
        return true;
    }
    if (tag == u"CGIAssociationEnd" || tag == u"CGITrans") {
        DiagramConnection connection =
            tag == u"CGITrans" ? parseCGITrans(xml) : parseCGIAssociationEnd(xml);
        connection.type = tag.toString();
        if (keepGraphic(place, connection.type, connection.id) && !connection.id.isEmpty())
            content.diagramConnections.append(connection);
    } else if (!readOtherGraphic(xml, tag, content)) {
        return false;
    }
    return true;
}

// Graphics no view draws as shapes of their own: kept with their places, so a view can tell
// what it leaves out and line ends and nesting still resolve through them.
bool RhapsodyXmlParser::readOtherGraphic(QXmlStreamReader &xml, QStringView tag, PackageFileContent &content)
{
    static const QStringView itemTags[] = {
        u"CGIGenericElement", u"CGIPortConnector", u"CGIObjectInstance", u"CGIDiagramFrame",
        u"CGIFreeShape",      u"CGIImage",         u"CGIActionState",    u"CGINode",
        u"CGIComponent",      u"CGIComponentInstance", u"CGIPartition",  u"CGISwimlaneFrame",
        u"CGIActiveX",        u"CGIMFCCtrl",       u"CGITextBox",        u"CGIButtonArray",
        // What a sequence diagram holds besides its lifelines and messages.
        u"CGIMscInteractionOperator", u"CGIMscInteractionOperand", u"CGIMscInteractionOccurrence",
        u"CGIMscExecutionOccurrence", u"CGIMscStopConnector",
    };
    static const QStringView lineTags[] = {u"CGIObjectLink", u"CGIInformationFlow", u"CGIAnchor"};
    for (const QStringView each : itemTags) {
        if (tag != each)
            continue;
        const GraphicPlace place = beginGraphic(xml);
        DiagramItem item = readItem(xml, ItemKind::Other);
        item.type = tag.toString();
        if (keepGraphic(place, item.type, item.id) && !item.id.isEmpty())
            content.diagramItems.insert(item.id, item);
        return true;
    }
    for (const QStringView each : lineTags) {
        if (tag != each)
            continue;
        const GraphicPlace place = beginGraphic(xml);
        DiagramConnection connection = readConnection(xml, false);
        connection.type = tag.toString();
        if (keepGraphic(place, connection.type, connection.id) && !connection.id.isEmpty())
            content.diagramConnections.append(connection);
        return true;
    }
    return false;
}

bool RhapsodyXmlParser::readChartSymbolOrLine(QXmlStreamReader &xml, QStringView tag,
                                              PackageFileContent &content)
{
    if (tag == u"CGIPackage") {
        const GraphicPlace place = beginGraphic(xml);
        const DiagramItem item = readItem(xml, ItemKind::Package);
        if (keepGraphic(place, item.type, item.id) && !item.id.isEmpty())
            content.diagramItems.insert(item.id, item);
        return true;
    }
    // The arrow head names the kind of line; an association end keeps none.
    const bool inheritanceRecord = tag == u"CGIInheritance";
    if (!inheritanceRecord && tag != u"CGIDependency" && tag != u"CGIContainArrow")
        return false;
    const GraphicPlace place = beginGraphic(xml);
    LineFacts facts;
    DiagramConnection connection = readConnection(xml, false, &facts);
    connection.type = tag.toString();
    if (tag == u"CGIContainArrow") {
        // The target's element holds the source's: the file names the container last.
        connection.arrowHead = QStringLiteral("containment");
    } else {
        // Dependencies and generalisations share one record: its type and model element
        // tell them apart.
        const bool dependency = !inheritanceRecord || connection.graphicType == 128
            || (connection.graphicType != 103 && facts.metaclass == u"IDependency");
        connection.arrowHead = dependency ? QStringLiteral("dependency") : QStringLiteral("inheritance");
        // The texts the line shows: its stereotype unless the file hides it, its name only
        // when the file shows it.
        QStringList shown;
        if (facts.showStereotype != u"0" && !facts.stereotypeText.isEmpty())
            shown.append(QStringLiteral("«%1»").arg(facts.stereotypeText));
        if (facts.showName == u"1" && !facts.nameText.isEmpty())
            shown.append(facts.nameText);
        connection.label = shown.join(QLatin1Char('\n'));
        connection.stereotypeHidden = facts.showStereotype == u"0";
    }
    if (keepGraphic(place, connection.type, connection.id) && !connection.id.isEmpty())
        content.diagramConnections.append(connection);
    return true;
}

RhapsodyStatechart::Ptr RhapsodyXmlParser::readStatechart(QXmlStreamReader &xml,
                                                          QString &diagramId, QStringList &list)
{
    auto chart = std::make_shared<RhapsodyStatechart>();
    // Its aggregates list goes to the caller, not to the chart.
    const ElementFields fields{&chart->guid, &chart->name, nullptr, nullptr, &list};
    readElement(xml, fields, [&](QStringView child) {
        if (child != u"_diagram")
            return false;
        diagramId = readText(xml);
        return true;
    });
    chart->diagramGuid = stripGuidPrefix(diagramId);
    return chart;
}

RhapsodyXmlParser::LabelInfo RhapsodyXmlParser::readLabel(QXmlStreamReader &xml)
{
    LabelInfo label;
    readElement(xml, ElementFields{&label.id, nullptr, nullptr, nullptr, &label.parts},
                [&](QStringView child) {
        QString *field = nullptr;
        if (child == u"_itsTrigger")
            field = &label.trigger;
        else if (child == u"_itsGuard")
            field = &label.guard;
        else if (child == u"_itsAction")
            field = &label.action;
        if (!field)
            return false;
        const QString text = readText(xml);
        if (!text.isEmpty() && text != u"NULL")
            *field = text;
        return true;
    });
    return label;
}

bool RhapsodyXmlParser::readBehaviourPart(QXmlStreamReader &xml, QStringView tag,
                                          PackageFileContent &content)
{
    BehaviourPart part;
    // A timeout trigger is its own element; its body is the whole "tm(...)".
    const bool timeout = tag == u"ITimeout";
    if (tag == u"IInterfaceItemTrigger" || timeout)
        part.kind = BehaviourPart::Trigger;
    else if (tag == u"IGuard")
        part.kind = BehaviourPart::Guard;
    else if (tag == u"IAction")
        part.kind = BehaviourPart::Action;
    else
        return false;
    QString id;
    QString time;
    readElement(xml, ElementFields{&id}, [&](QStringView child) {
        if (child == u"_body") {
            part.text = readText(xml);
        } else if (child == u"_time" && timeout) {
            time = readText(xml).trimmed();
        } else if (child == u"_itsInterfaceItem") {
            HandleTexts handle;
            if (readHandleChild(xml, handle)) {
                part.eventName = handle.name;
                part.eventId = handle.id;
            }
        } else {
            return false;
        }
        return true;
    });
    if (timeout && part.text.trimmed().isEmpty() && !time.isEmpty())
        part.text = QStringLiteral("tm(") + time + QLatin1Char(')');
    // A handle into another file names an event with "()" after it; the label shows none.
    if (part.eventName.endsWith(QLatin1String("()")))
        part.eventName.chop(2);
    if (!id.isEmpty())
        content.behaviourParts.insert(stripped(id), part);
    return true;
}

void RhapsodyXmlParser::readComment(QXmlStreamReader &xml, QString &id, QString &text)
{
    // Unhandled children are entered, not skipped: the text may sit at any depth.
    readElement(xml, strippedIdFields(&id), [&](QStringView child) {
        if (child == u"_text" || child == u"_textRTF") {
            text = readText(xml);
        } else if (child == u"_description") {
            walkSubtree(xml, [&](QStringView name) {
                if (name != u"_text")
                    return false;
                text = readText(xml);
                return true;
            });
        }
        return true;
    });
}

void RhapsodyXmlParser::readChart(QXmlStreamReader &xml, QString &chartId, QString &modelId,
                                  QStringList &list, QString *rootId)
{
    const ElementFields fields{&chartId, nullptr, nullptr, nullptr, &list};
    readElement(xml, fields, [&](QStringView tag) {
        if (tag == u"m_pRoot" && rootId) {
            *rootId = stripGuidPrefix(readText(xml));
            return true;
        }
        if (tag != u"m_pModelObject")
            return false;
        walkSubtree(xml, [&](QStringView name) {
            if (name != u"_hid")
                return false;
            modelId = readText(xml);
            return true;
        });
        return true;
    });
}

// ---------------------------------------------------------------------------------------
// Placement

namespace {

using Content = RhapsodyXmlParser::PackageFileContent;
using ParentHash = QHash<const RhapsodySubsystem *, RhapsodySubsystem::Ptr>;

// Which package of the file holds an id: its aggregating package, or the package of its
// owner (a state belongs to its statechart's package). Chains are followed once.
class PackageOwners
{
public:
    PackageOwners(const QList<RhapsodySubsystem::Ptr> &packages, const Content &content)
    {
        // Every package of the file by its id, nested ones included.
        for (const auto &package : packages) {
            const QString id = stripped(package->guid);
            if (!id.isEmpty() && !packageById.contains(id))
                packageById.insert(id, package);
        }
        // Who aggregates whom, from every aggregates list of the file; the first owner counts.
        for (const auto &package : packages)
            noteList(package->guid, package->aggregates);
        for (const auto &loose : content.elements) {
            noteList(loose.element->guid, loose.element->aggregates);
            // A statechart keeps its list apart from its element.
            if (std::dynamic_pointer_cast<RhapsodyStatechart>(loose.element))
                noteList(loose.element->guid,
                         content.statechartAggregates.value(loose.element->guid));
        }
    }

    RhapsodySubsystem::Ptr packageOf(const QString &rawId)
    {
        const QString id = stripped(rawId);
        if (id.isEmpty())
            return nullptr;
        QStringList chain{id};
        RhapsodySubsystem::Ptr found;
        QString current = id;
        for (int step = 0; step < 64; ++step) {
            const auto known = packageOfId.constFind(current);
            if (known != packageOfId.constEnd()) {
                found = *known;
                break;
            }
            const auto owner = ownerOf.constFind(current);
            if (owner == ownerOf.constEnd())
                break;
            const auto package = packageById.constFind(*owner);
            if (package != packageById.constEnd()) {
                found = *package;
                break;
            }
            if (chain.contains(*owner))
                break; // a loop of aggregates
            current = *owner;
            chain.append(current);
        }
        for (const QString &each : std::as_const(chain))
            packageOfId.insert(each, found);
        return found;
    }

private:
    void noteList(const QString &owner, const QStringList &list)
    {
        const QString ownerId = stripped(owner);
        if (ownerId.isEmpty())
            return;
        for (const QString &id : list) {
            const QString child = stripped(id);
            if (!child.isEmpty() && child != ownerId && !ownerOf.contains(child))
                ownerOf.insert(child, ownerId);
        }
    }

    QHash<QString, RhapsodySubsystem::Ptr> packageById;
    QHash<QString, QString> ownerOf;
    QHash<QString, RhapsodySubsystem::Ptr> packageOfId;
};

// Packages beside each other nest under the package that aggregates them.
ParentHash parentsOfPackages(const Content &content, PackageOwners &owners)
{
    ParentHash parentOf;
    for (const auto &package : content.packages) {
        auto parent = owners.packageOf(package->guid);
        if (parent && parent != package)
            parentOf.insert(package.get(), parent);
    }
    // A package written inside another one already has that one as its parent: a package
    // beside them that one of its nested packages aggregates closes a loop through it too.
    QHash<const RhapsodySubsystem *, const RhapsodySubsystem *> holderOf;
    QList<const RhapsodySubsystem *> open;
    for (const auto &package : content.packages)
        open.append(package.get());
    while (!open.isEmpty()) {
        const RhapsodySubsystem *holder = open.takeLast();
        for (const auto &nested : holder->subsystems) {
            if (nested && !holderOf.contains(nested.get())) {
                holderOf.insert(nested.get(), holder);
                open.append(nested.get());
            }
        }
    }
    for (const auto &package : content.packages) {
        // A loop of packages aggregating each other: the first of them stays a root.
        const RhapsodySubsystem *walk = package.get();
        for (qsizetype step = 0; step <= content.packages.size() + holderOf.size(); ++step) {
            const auto up = parentOf.constFind(walk);
            if (up != parentOf.constEnd())
                walk = up->get();
            else
                walk = holderOf.value(walk);
            if (!walk)
                break;
            if (walk == package.get()) {
                parentOf.remove(package.get());
                break;
            }
        }
    }
    return parentOf;
}

// Adds every package to its parent and returns the ones without a parent. Levels beyond
// the nesting limit are left out, like nested package elements.
QList<RhapsodySubsystem::Ptr> nestPackages(const Content &content, const ParentHash &parentOf,
                                          int &nested, bool &tooDeep)
{
    QHash<const RhapsodySubsystem *, int> depthOf;
    auto depth = [&](const RhapsodySubsystem *package) {
        QList<const RhapsodySubsystem *> chain;
        int base = 0;
        for (const RhapsodySubsystem *walk = package; walk;) {
            const auto known = depthOf.constFind(walk);
            if (known != depthOf.constEnd()) {
                base = *known;
                break;
            }
            chain.append(walk);
            walk = parentOf.value(walk).get();
        }
        for (qsizetype i = chain.size() - 1; i >= 0; --i)
            depthOf.insert(chain.at(i), ++base);
        return depthOf.value(package);
    };
    QList<RhapsodySubsystem::Ptr> roots;
    for (const auto &package : content.packages) {
        const auto parent = parentOf.value(package.get());
        if (!parent) {
            roots.append(package);
        } else if (depth(package.get()) > RhapsodyXmlParser::MaxPackageDepth) {
            tooDeep = true;
        } else {
            parent->addSubsystem(package);
            ++nested;
        }
    }
    return roots;
}

// Every element goes to the package that holds it; the package read last before it takes
// it when no package of the file does. Returns how many elements were added.
int placeLooseElements(Content &content, PackageOwners &owners)
{
    int added = 0;
    for (const auto &loose : std::as_const(content.elements)) {
        if (isInPlaceType(loose.element))
            continue; // becomes the type name of the attributes that use it
        auto package = owners.packageOf(loose.element->guid);
        if (!package)
            package = loose.fallback;
        if (!package) {
            content.unplaced.append(loose.element);
            continue;
        }
        if (addToPackage(package, loose.element))
            ++added;
    }
    for (const auto &loose : std::as_const(content.dependencies)) {
        auto package = owners.packageOf(loose.dependency.guid);
        if (!package)
            package = loose.fallback;
        if (package)
            package->addDependency(loose.dependency);
    }
    for (const auto &loose : std::as_const(content.comments)) {
        auto package = owners.packageOf(loose.id);
        if (!package)
            package = loose.fallback;
        if (package)
            package->comments.insert(loose.id, loose.text);
    }
    for (PackageReference &stub : content.references) {
        if (auto parent = owners.packageOf(stub.id))
            stub.parent = parent;
    }
    return added;
}

// Attributes typed in place take the declaration as their type name; the declarations
// themselves are no types of their own.
void nameInPlaceTypes(Content &content, const QList<RhapsodySubsystem::Ptr> &packages)
{
    QHash<QString, QString> inPlaceNames;
    auto noteInPlace = [&](const RhapsodyElement::Ptr &element) {
        if (isInPlaceType(element) && !element->guid.isEmpty())
            inPlaceNames.insert(stripped(element->guid),
                                inPlaceTypeName(static_cast<const RhapsodyType &>(*element)));
    };
    for (const auto &loose : std::as_const(content.elements))
        noteInPlace(loose.element);
    for (const auto &package : packages) {
        for (const auto &type : std::as_const(package->types))
            noteInPlace(type);
    }
    if (inPlaceNames.isEmpty())
        return;
    for (const auto &package : packages) {
        // Written in place inside a package element: no type of its own either.
        for (qsizetype i = package->types.size() - 1; i >= 0; --i) {
            const auto type = package->types.at(i);
            if (isInPlaceType(type)) {
                package->types.removeAt(i);
                package->removeChild(type);
            }
        }
    }
    content.inPlaceTypeNames = inPlaceNames;
}

// The file's package among the roots. Of several unrelated packages the one named like
// the file is the file's; without one, the last, as before.
RhapsodySubsystem::Ptr packageOfFile(const QList<RhapsodySubsystem::Ptr> &roots,
                                     const Content &content, QStringList &warnings)
{
    if (roots.isEmpty() || !content.onePackage)
        return roots.isEmpty() ? nullptr : roots.constLast();
    const QString fileBase = QFileInfo(content.path).completeBaseName();
    qsizetype kept = roots.size() - 1;
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (roots.at(i)->name == fileBase) {
            kept = i;
            break;
        }
    }
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (i == kept)
            continue;
        const auto &dropped = roots.at(i);
        warnings.append(QStringLiteral("Ignored package \"%1\" in %2: ISubsystem \"%3\" is the "
                                       "file's package")
                            .arg(logName(dropped->name.isEmpty() ? dropped->guid : dropped->name),
                                 content.path, logName(roots.at(kept)->name)));
    }
    return roots.at(kept);
}

} // namespace

RhapsodySubsystem::Ptr RhapsodyXmlParser::placePackageFileElements(PackageFileContent &content,
                                                                   QStringList &warnings)
{
    const QList<RhapsodySubsystem::Ptr> packages = allPackages(content.packages);
    PackageOwners owners(packages, content);

    bool tooDeep = false;
    const QList<RhapsodySubsystem::Ptr> roots =
        nestPackages(content, parentsOfPackages(content, owners), elementCount, tooDeep);
    if (tooDeep && !m_nestingTooDeep) {
        m_nestingTooDeep = true;
        warnings.append(QStringLiteral("%1: Packages nested deeper than %2 levels; the deeper "
                                       "ones were skipped")
                            .arg(content.path)
                            .arg(MaxPackageDepth));
    }

    elementCount += placeLooseElements(content, owners);
    nameInPlaceTypes(content, packages);
    return packageOfFile(roots, content, warnings);
}

// ---------------------------------------------------------------------------------------
// Units and operations

namespace {

// The extension of the unit file Rhapsody writes for a stub of this kind.
QStringList unitExtensions(const QString &tag)
{
    static const QHash<QString, QString> byTag{
        {QStringLiteral("IClass"), QStringLiteral("clsx")},
        {QStringLiteral("IDiagram"), QStringLiteral("omdx")},
        {QStringLiteral("IUCDiagram"), QStringLiteral("ucdx")},
        {QStringLiteral("IStructureDiagram"), QStringLiteral("stdx")},
        {QStringLiteral("IMSC"), QStringLiteral("mscx")},
    };
    const auto found = byTag.constFind(tag);
    return found == byTag.constEnd() ? QStringList() : QStringList{*found};
}

} // namespace

QString RhapsodyXmlParser::findFileIgnoringCase(const QString &folder, const QString &name,
                                                QStringList *matches, FoldedListing *listed)
{
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    // Projects come from Windows, where "MyPkg" names the file mypkg.sbsx.
    const QDir dir(folder);
    FoldedListing own;
    FoldedListing &listings = listed ? *listed : own;
    auto listing = listings.constFind(folder);
    if (listing == listings.constEnd()) {
        QHash<QString, QStringList> byFolded;
        for (const QString &entry :
             dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name))
            byFolded[entry.toCaseFolded()].append(entry);
        listing = listings.insert(folder, byFolded);
    }
    const QStringList found = listing->value(name.toCaseFolded());
    if (matches)
        *matches = found;
    return found.isEmpty() ? QString() : dir.filePath(found.constFirst());
}

void RhapsodyXmlParser::readUnitFiles(PackageFileContent &content, const QStringList &folders)
{
    if (m_unitStubs.isEmpty())
        return;
    const QString packagePath = m_currentPath;
    // A package file's units lie beside it; the project file's in "<Project>_rpy" or beside it.
    QStringList unitFolders = folders;
    unitFolders.append(QFileInfo(packagePath).absolutePath());
    const RhapsodySubsystem::Ptr inEffect = content.inEffect;
    const QString pageOfFile = codePage;
    QSet<QString> read{QFileInfo(packagePath).canonicalFilePath()};
    // Units may name units in turn; the list grows while it is read.
    for (qsizetype next = 0; next < m_unitStubs.size(); ++next) {
        const UnitReference stub = m_unitStubs.at(next);
        QString name = stub.fileName;
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A unit lies beside its package file or below it, never elsewhere.
        if (QDir::isAbsolutePath(name) || name.split(QLatin1Char('/')).contains(QStringLiteral(".."))) {
            m_fileWarnings.append(QStringLiteral("%1: Unit file %2 lies outside the folder of %3; "
                                                 "the %4 is not loaded")
                                      .arg(stub.location, stub.fileName, packagePath, stub.tag));
            continue;
        }
        QString path;
        QStringList matches;
        const QStringList extensions = unitExtensions(stub.tag);
        QStringList candidates;
        if (!extensions.contains(QFileInfo(name).suffix(), Qt::CaseInsensitive)) {
            for (const QString &extension : extensions)
                candidates.append(name + QLatin1Char('.') + extension);
        } else {
            candidates.append(name);
        }
        for (const QString &folder : std::as_const(unitFolders)) {
            for (const QString &candidate : std::as_const(candidates)) {
                path = findFileIgnoringCase(QFileInfo(folder + QLatin1Char('/') + candidate).absolutePath(),
                                            QFileInfo(candidate).fileName(), &matches);
                if (!path.isEmpty())
                    break;
            }
            if (!path.isEmpty())
                break;
        }
        if (matches.size() > 1) {
            m_fileWarnings.append(QStringLiteral("%1: Unit file %2 matches %3 files without regard "
                                                 "to case (%4); %5 is read")
                                      .arg(stub.location, stub.fileName)
                                      .arg(matches.size())
                                      .arg(matches.join(QStringLiteral(", ")), matches.constFirst()));
        }
        if (path.isEmpty()) {
            m_fileWarnings.append(QStringLiteral("%1: Unit file not found: %2 (%3 %4); the %3 is "
                                                 "not loaded")
                                      .arg(stub.location, stub.fileName, stub.tag, stub.id));
            continue;
        }
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (read.contains(canonical))
            continue;
        read.insert(canonical);

        // A unit that is there but cannot be read (a folder, a pipe, no permission) fails the
        // load as a package file does: its element is missing.
        QFile file(path);
        ParseResult failure;
        if (!openModelFile(file, path, failure)) {
            m_fileErrors.append(QStringLiteral("Failed to load %1: %2 (named at %3)")
                                    .arg(path, failure.errorMessage, stub.location));
            continue;
        }
        m_currentPath = path;
        setCodePage(nullptr, defaultCodePage);
        content.inEffect = stub.package ? stub.package : inEffect;
        QXmlStreamReader xml(&file);
        bool inModel = false;
        while (running(xml) && !inModel) {
            xml.readNext();
            if (xml.isDTD())
                refuseOutsideEntities(xml);
            if (!xml.isStartElement() || xml.name() == u"RhapsodyArchive")
                continue;
            if (xml.name() == u"RHAPSODY-MODEL")
                inModel = true;
            else if (xml.name() == u"CODE-PAGE")
                setCodePage(&xml, readText(xml));
            else
                skipElement(xml);
        }
        if (inModel)
            readPackageFileElements(xml, content);
        readToEnd(xml);
        if (xml.hasError()) {
            // Cut off or not well-formed: what was read before the error is kept, and the
            // load fails with the place.
            const ParseResult error = makeXmlError(xml, QStringLiteral("parsing unit file"));
            m_fileErrors.append(QStringLiteral("Failed to load %1:%2:%3: %4 (named at %5)")
                                    .arg(path)
                                    .arg(error.errorLine)
                                    .arg(error.errorColumn)
                                    .arg(error.errorMessage, stub.location));
        }
    }
    m_currentPath = packagePath;
    setCodePage(nullptr, pageOfFile);
    content.inEffect = inEffect;
}

void RhapsodyXmlParser::attachOperations(PackageFileContent &content)
{
    if (content.operations.isEmpty())
        return;
    auto typeName = [&](const QString &name, const QString &typeId, const QStringList &aggregates) {
        const auto inPlace = content.inPlaceTypeNames.constFind(stripped(typeId));
        if (!typeId.isEmpty() && inPlace != content.inPlaceTypeNames.constEnd())
            return *inPlace;
        if (name.isEmpty() && typeId.isEmpty()) {
            for (const QString &id : aggregates) {
                const auto found = content.inPlaceTypeNames.constFind(stripped(id));
                if (found != content.inPlaceTypeNames.constEnd())
                    return *found;
            }
        }
        return name;
    };
    QList<RhapsodyClass::Ptr> classes;
    for (const auto &package : allPackages(content.packages))
        classes += package->classes;
    for (const auto &element : std::as_const(content.unplaced)) {
        if (auto block = std::dynamic_pointer_cast<RhapsodyClass>(element))
            classes.append(block);
    }
    QSet<QString> taken;
    for (const auto &block : std::as_const(classes)) {
        // The class's aggregates list gives the order of its operations.
        for (const QString &id : std::as_const(block->aggregates)) {
            const QString key = stripped(id);
            const OperationRead *read = content.operations.find(key);
            if (!read || taken.contains(key))
                continue;
            taken.insert(key);
            RhapsodyClass::OperationInfo operation = read->operation;
            operation.returnType = typeName(operation.returnType, read->returnTypeId, {});
            auto add = [&](const ArgumentRead &argument) {
                RhapsodyClass::OperationInfo::Argument record = argument.argument;
                record.type = typeName(record.type, argument.typeId, argument.aggregates);
                operation.arguments.append(record);
            };
            for (const ArgumentRead &argument : read->nestedArguments)
                add(argument);
            for (const QString &argumentId : read->aggregates) {
                if (const ArgumentRead *argument = content.arguments.find(stripped(argumentId)))
                    add(*argument);
            }
            block->addOperation(operation);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Resolution

void RhapsodyXmlParser::runPackagePasses(const PackageFileContent &content)
{
    const QList<RhapsodySubsystem::Ptr> packages = allPackages(content.packages);
    const QHash<QString, QString> classifierNames = fileClassifierNames(packages, content);
    for (const auto &each : std::as_const(packages)) {
        resolvePackageReferences(each, content);
        fillStatecharts(each, content);
        assembleDiagrams(each, content);
        for (const auto &diagram : std::as_const(each->diagrams)) {
            if (!diagram || diagram->diagramType != DiagramType::Sequence)
                continue;
            placeMessages(*diagram, content.messagePlaces);
            placeLifelines(*diagram, content.messagePlaces, classifierNames);
            leaveOutBeyondLimit(*diagram);
        }
    }
    // Fonts from the levels known so far; the loader works them out again once the packages
    // of the other files and the project are in place.
    QHash<QString, bool> blocks;
    auto noteClass = [&](const RhapsodyElement::Ptr &element) {
        if (const auto block = std::dynamic_pointer_cast<RhapsodyClass>(element))
            blocks.insert(stripped(block->guid), block->hasStereotype(QStringLiteral("block")));
    };
    for (const auto &each : std::as_const(packages)) {
        for (const auto &block : std::as_const(each->classes))
            noteClass(block);
    }
    for (const auto &element : std::as_const(content.unplaced))
        noteClass(element);
    const FontCascade::BlockTest isBlock = [&blocks](const QString &id) { return blocks.value(id); };
    for (const auto &each : std::as_const(packages)) {
        const QList<const FormatFonts *> levels = fontLevels(each);
        for (const auto &diagram : std::as_const(each->diagrams)) {
            if (diagram)
                FontCascade::apply(*diagram, levels, isBlock);
        }
    }
}

void RhapsodyXmlParser::resolvePackageReferences(const RhapsodySubsystem::Ptr &package,
                                                 const PackageFileContent &content)
{
    if (!package)
        return;
    if (!content.looseAttributes.isEmpty()) {
        resolveClassAttributes(package, content.looseAttributes);
        resolveUnionCaseAttributes(package, content.looseAttributes);
    }
    if (!content.generalizationBases.isEmpty())
        resolveClassGeneralizations(package, content.generalizationBases);
    if (!content.associationEnds.isEmpty()) {
        resolveSubsystemAssociations(package, content.associationEnds);
        resolveActorUseCaseAssociations(package, content.associationEnds);
    }
    if (!content.enumLiterals.isEmpty())
        resolveEnumLiterals(package, content.enumLiterals);

    // Transitions take trigger, guard and action from their labels.
    resolveBehaviourParts(package, content);

    // Attributes typed in place name the declaration, not the unnamed type.
    if (!content.inPlaceTypeNames.isEmpty()) {
        auto retype = [&](const RhapsodyAttribute::Ptr &attribute) {
            if (attribute->type.guid.isEmpty() && attribute->type.name.isEmpty()) {
                // Typed in place without `_typeOf`: its aggregates list names the type.
                for (const QString &id : std::as_const(attribute->aggregates)) {
                    const auto name = content.inPlaceTypeNames.constFind(stripped(id));
                    if (name != content.inPlaceTypeNames.constEnd()) {
                        attribute->type.name = *name;
                        return;
                    }
                }
                return;
            }
            const auto name = content.inPlaceTypeNames.constFind(stripped(attribute->type.guid));
            if (attribute->type.guid.isEmpty() || name == content.inPlaceTypeNames.constEnd())
                return;
            attribute->type.name = *name;
            attribute->type.guid.clear();
            attribute->type.subsystem.clear();
            attribute->type.fileName.clear();
        };
        for (const auto &block : std::as_const(package->classes)) {
            for (const auto &attribute : std::as_const(block->attributes))
                retype(attribute);
        }
        for (const auto &type : std::as_const(package->types)) {
            for (const auto &child : std::as_const(type->children)) {
                if (auto attribute = std::dynamic_pointer_cast<RhapsodyAttribute>(child))
                    retype(attribute);
            }
        }
    }
}

void RhapsodyXmlParser::resolveBehaviourParts(const RhapsodySubsystem::Ptr &package,
                                              const PackageFileContent &content)
{
    const auto &parts = content.behaviourParts;
    // An event's current name, from this file or the project's index; empty when unknown.
    auto eventName = [&](const QString &id) {
        if (id.isEmpty())
            return QString();
        const QString inFile = content.eventNames.value(stripped(id));
        return inFile.isEmpty() ? indexedName(id) : inFile;
    };
    // A trigger shows its event's name as it is now: the body written with the trigger goes
    // stale when the event is renamed, and serves only when the event cannot be found.
    auto partText = [&](const BehaviourPart &part) {
        if (part.kind == BehaviourPart::Trigger && !part.eventId.isEmpty()) {
            const QString current = eventName(part.eventId);
            if (!current.isEmpty())
                return current;
        }
        if (part.text.trimmed().isEmpty() && part.kind == BehaviourPart::Trigger)
            return part.eventName;
        return part.text;
    };
    // A text that is the id of a part written beside it stands for that part's text.
    auto resolved = [&](const QString &text) {
        if (parts.isEmpty() || text.isEmpty())
            return text;
        const auto part = parts.constFind(stripped(text.trimmed()));
        return part == parts.constEnd() ? text : partText(*part);
    };
    // The first part of the kind among the ids.
    auto partOf = [&](const QStringList &ids, BehaviourPart::Kind kind) {
        for (const QString &id : ids) {
            const auto part = parts.constFind(stripped(id));
            if (part != parts.constEnd() && part->kind == kind) {
                const QString text = partText(*part);
                if (!text.isEmpty())
                    return text;
            }
        }
        return QString();
    };
    auto fill = [](QString &field, const QString &text) {
        if (field.isEmpty() && !text.isEmpty() && text != u"NULL")
            field = text;
    };

    for (const auto &transition : std::as_const(package->transitions)) {
        transition->trigger = resolved(transition->trigger);
        transition->guard = resolved(transition->guard);
        transition->action = resolved(transition->action);
        if (content.transitionLabels.isEmpty())
            continue;
        const auto found = content.transitionAggregates.constFind(transition->guid);
        if (found == content.transitionAggregates.constEnd())
            continue;
        for (const QString &labelId : *found) {
            auto label = content.transitionLabels.constFind(labelId);
            if (label == content.transitionLabels.constEnd())
                label = content.transitionLabels.constFind(stripGuidPrefix(labelId));
            if (label == content.transitionLabels.constEnd())
                continue;
            fill(transition->trigger, resolved(label->trigger));
            fill(transition->guard, resolved(label->guard));
            fill(transition->action, resolved(label->action));
            fill(transition->trigger, partOf(label->parts, BehaviourPart::Trigger));
            fill(transition->guard, partOf(label->parts, BehaviourPart::Guard));
            fill(transition->action, partOf(label->parts, BehaviourPart::Action));
        }
    }
    for (const auto &[state, eventId] : content.acceptedEvents) {
        const QString current = eventName(eventId);
        if (!current.isEmpty())
            state->acceptedEvent = current;
    }
    if (parts.isEmpty())
        return;
    for (const auto &state : std::as_const(package->states)) {
        state->entryAction = resolved(state->entryAction);
        state->exitAction = resolved(state->exitAction);
    }
}

// ---------------------------------------------------------------------------------------
// Statecharts

void RhapsodyXmlParser::fillStatecharts(const RhapsodySubsystem::Ptr &package,
                                        const PackageFileContent &content)
{
    if (!package)
        return;
    // The children of an AND state are its regions: plain states in the file, told apart only
    // by their parent.
    QSet<QString> andStates;
    for (const auto &state : std::as_const(package->states)) {
        if (state->stateType == RhapsodyState::And)
            andStates.insert(stripped(state->guid));
    }
    if (!andStates.isEmpty()) {
        for (const auto &state : std::as_const(package->states)) {
            if (state->stateType == RhapsodyState::Normal && andStates.contains(stripped(state->parentId)))
                state->stateType = RhapsodyState::Region;
        }
    }
    if (content.statechartAggregates.isEmpty() || package->statecharts.isEmpty())
        return;
    // The package's elements are indexed by GUID once, so each statechart costs the length
    // of its own list.
    QHash<QString, QList<qsizetype>> statesByGuid;
    QHash<QString, QList<qsizetype>> transitionsByGuid;
    for (qsizetype i = 0; i < package->states.size(); ++i)
        statesByGuid[package->states.at(i)->guid].append(i);
    for (qsizetype i = 0; i < package->transitions.size(); ++i)
        transitionsByGuid[package->transitions.at(i)->guid].append(i);
    // Positions of the elements whose GUID, or "GUID " and their GUID, is listed, in
    // package order.
    auto listedPositions = [](const QStringList &list,
                              const QHash<QString, QList<qsizetype>> &byGuid) {
        QList<qsizetype> positions;
        for (const QString &id : list) {
            positions += byGuid.value(id);
            if (id.startsWith(GuidPrefix))
                positions += byGuid.value(id.mid(GuidPrefix.size()));
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        return positions;
    };
    for (const auto &chart : std::as_const(package->statecharts)) {
        QStringList list = content.statechartAggregates.value(chart->guid);
        if (list.isEmpty())
            list = content.statechartAggregates.value(GuidPrefix + chart->guid);
        if (list.isEmpty())
            continue;
        for (const qsizetype i : listedPositions(list, statesByGuid))
            chart->states.append(package->states.at(i));
        for (const qsizetype i : listedPositions(list, transitionsByGuid))
            chart->transitions.append(package->transitions.at(i));
        QUILLMAR_PARSER_DEBUG << "Statechart" << logName(chart->name) << "populated with" << chart->states.size()
                 << "states," << chart->transitions.size() << "transitions";
    }
}

// ---------------------------------------------------------------------------------------
// Diagrams

void RhapsodyXmlParser::assembleDiagrams(const RhapsodySubsystem::Ptr &package,
                                         const PackageFileContent &content)
{
    if (package)
        assembleDiagramList(package->diagrams, package->name, content);
}

void RhapsodyXmlParser::assembleDiagramList(const QList<RhapsodyDiagram::Ptr> &diagrams,
                                            const QString &owner, const PackageFileContent &content)
{
    if (content.diagramItems.isEmpty() && content.diagramConnections.isEmpty())
        return;
    const auto &connections = content.diagramConnections;
    QUILLMAR_PARSER_DEBUG << "Package" << logName(owner) << "has" << content.diagramItems.size()
             << "graphical items," << connections.size() << "connections,"
             << content.chartByDiagram.size() << "diagram-chart mappings";
    // A connection belongs to a diagram when the chart lists its id or its source item,
    // each with or without "GUID ". Indexing the connections once by those keys keeps the
    // assembly linear in the number of diagrams and connections.
    QHash<QString, QList<qsizetype>> byId;
    QHash<QString, QList<qsizetype>> bySource;
    QHash<QString, QList<qsizetype>> byStrippedSource;
    for (qsizetype i = 0; i < connections.size(); ++i) {
        const DiagramConnection &connection = connections.at(i);
        byId[connection.id].append(i);
        bySource[connection.sourceId].append(i);
        byStrippedSource[stripGuidPrefix(connection.sourceId)].append(i);
    }
    for (const auto &diagram : std::as_const(diagrams)) {
        QString chartId = content.chartByDiagram.value(diagram->guid);
        if (chartId.isEmpty())
            chartId = content.chartByDiagram.value(GuidPrefix + diagram->guid);
        if (chartId.isEmpty())
            continue;
        QStringList list = content.chartAggregates.value(chartId);
        if (list.isEmpty())
            list = content.chartAggregates.value(GuidPrefix + chartId);
        QString rootId = content.chartRoots.value(chartId);
        if (rootId.isEmpty())
            rootId = content.chartRoots.value(GuidPrefix + chartId);
        // A graphic the chart lists again is the same graphic: kept once, its lines gathered
        // once, so the work follows the distinct ids rather than listings times lines.
        if (list.size() > 1) {
            QSet<QString> seen;
            seen.reserve(list.size());
            OrderedIdHash<int> repeats;
            QStringList distinct;
            for (const QString &id : std::as_const(list)) {
                const QString key = stripGuidPrefix(id);
                if (!seen.contains(key)) {
                    seen.insert(key);
                    distinct.append(id);
                } else {
                    repeats.insert(key, repeats.value(key) + 1);
                }
            }
            for (const QString &id : repeats.keys()) {
                m_fileWarnings.append(QStringLiteral("%1: Chart %2 lists graphic %3 %4 times; drawn once")
                                          .arg(graphicPlace(chartId), logName(stripGuidPrefix(chartId)), logName(id))
                                          .arg(repeats.value(id) + 1));
            }
            if (!repeats.isEmpty())
                list = distinct;
        }
        // The records are large and the model keeps them: the lists get their exact size
        // rather than room to grow.
        QVarLengthArray<const DiagramItem *, 64> listed;
        for (const QString &id : std::as_const(list)) {
            auto item = content.diagramItems.constFind(id);
            if (item == content.diagramItems.constEnd())
                item = content.diagramItems.constFind(stripGuidPrefix(id));
            if (item != content.diagramItems.constEnd())
                listed.append(&*item);
        }
        diagram->items.reserve(diagram->items.size() + listed.size());
        for (const DiagramItem *item : std::as_const(listed)) {
            diagram->addItem(*item);
            if (!rootId.isEmpty() && item->id == rootId)
                diagram->items.last().isFrame = true;
        }
        if (list.isEmpty())
            continue;
        QList<qsizetype> positions;
        for (const QString &id : std::as_const(list)) {
            positions += byId.value(id);
            positions += bySource.value(id);
            positions += byStrippedSource.value(id);
            if (id.startsWith(GuidPrefix)) {
                const QString rest = id.mid(GuidPrefix.size());
                positions += byId.value(rest);
                positions += byStrippedSource.value(rest);
            }
        }
        std::sort(positions.begin(), positions.end());
        positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
        diagram->connections.reserve(diagram->connections.size() + positions.size());
        for (const qsizetype i : std::as_const(positions))
            diagram->addConnection(connections.at(i));
        // Places are composed only now: a parent may come after its child in the file.
        int unrouted = DiagramGeometry::layout(*diagram);
        const qsizetype before = diagram->items.size() + diagram->connections.size();
        leaveOutBeyondLimit(*diagram);
        if (diagram->items.size() + diagram->connections.size() != before)
            unrouted = DiagramGeometry::layout(*diagram);
        if (unrouted > 0)
            QUILLMAR_PARSER_DEBUG << "Diagram" << logName(diagram->name) << "has" << unrouted
                                  << "lines ending on a line that could not be placed; left out";
    }
}

} // namespace quillmar
