#include "parser/RhapsodyXmlParser.h"

#include "parser/GuidIndex.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <algorithm>

namespace quillmar {

namespace {

const QString GuidPrefix = QStringLiteral("GUID ");

inline bool running(const QXmlStreamReader &xml)
{
    return !xml.atEnd() && !xml.hasError();
}

ParseResult openFailure(const QFile &file)
{
    ParseResult result;
    result.errorMessage = QStringLiteral("Cannot open file: %1").arg(file.errorString());
    return result;
}

} // namespace

RhapsodyXmlParser::RhapsodyXmlParser() = default;

// ---------------------------------------------------------------------------------------
// Small helpers shared by every reader

QString RhapsodyXmlParser::readText(QXmlStreamReader &xml)
{
    return xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
}

QString RhapsodyXmlParser::stripGuidPrefix(const QString &id)
{
    return id.startsWith(GuidPrefix) ? id.mid(GuidPrefix.size()) : id;
}

QString RhapsodyXmlParser::readDescription(QXmlStreamReader &xml)
{
    QString text;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"_text")
            text = readText(xml);
        else if (xml.isEndElement() && xml.name() == u"_description")
            break;
    }
    return text;
}

void RhapsodyXmlParser::walkSubtree(QXmlStreamReader &xml,
                                    const std::function<bool(QStringView)> &handler)
{
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (!handler(xml.name()))
                ++depth;
        } else if (xml.isEndElement()) {
            --depth;
        }
    }
}

bool RhapsodyXmlParser::readHandleChild(QXmlStreamReader &xml, HandleTexts &texts)
{
    const QString ownTag = xml.name().toString();
    bool found = false;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"IHandle" || xml.name() == u"INObjectHandle") {
                HandleTexts fresh;
                parseHandle(xml, fresh.metaclass, fresh.name, fresh.id, fresh.packageName,
                            fresh.fileName);
                texts = fresh;
                found = true;
            } else {
                skipElement(xml);
            }
        } else if (xml.isEndElement() && xml.name() == ownTag) {
            break;
        }
    }
    return found;
}

void RhapsodyXmlParser::beginFile()
{
    m_nestingTooDeep = false;
    m_nestingLine = 0;
    m_nestingColumn = 0;
}

ParseResult RhapsodyXmlParser::finishFile(const QXmlStreamReader &xml,
                                          const QString &context) const
{
    if (xml.hasError())
        return makeXmlError(xml, context);
    ParseResult result;
    if (m_nestingTooDeep) {
        result.errorMessage =
            QStringLiteral("Packages nested deeper than %1 levels; the deeper ones were skipped")
                .arg(MaxPackageDepth);
        result.errorLine = m_nestingLine;
        result.errorColumn = m_nestingColumn;
        return result;
    }
    result.success = true;
    return result;
}

// ---------------------------------------------------------------------------------------
// Shared readers

void RhapsodyXmlParser::skipElement(QXmlStreamReader &xml)
{
    int depth = 1;
    while (depth > 0 && running(xml)) {
        xml.readNext();
        if (xml.isStartElement())
            ++depth;
        else if (xml.isEndElement())
            --depth;
    }
}

void RhapsodyXmlParser::parseHandle(QXmlStreamReader &xml, QString &metaclass, QString &name,
                                    QString &id, QString &packageName, QString &fileName)
{
    const QString ownTag = xml.name().toString();
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == u"_hm2Class")
                metaclass = readText(xml);
            else if (tag == u"_hname")
                name = readText(xml);
            else if (tag == u"_hid")
                id = readText(xml);
            else if (tag == u"_hsubsystem")
                packageName = readText(xml);
            else if (tag == u"_hfilename")
                fileName = readText(xml);
            else
                skipElement(xml);
        } else if (xml.isEndElement() && xml.name() == ownTag) {
            break;
        }
    }
}

QStringList RhapsodyXmlParser::parseAggregatesList(QXmlStreamReader &xml)
{
    QStringList ids;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"value")
                ids.append(readText(xml));
            else
                skipElement(xml);
        } else if (xml.isEndElement() && xml.name() == u"AggregatesList") {
            break;
        }
    }
    return ids;
}

QStringList RhapsodyXmlParser::parseStereotypeRefs(QXmlStreamReader &xml)
{
    QStringList names;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == u"IRPYRawContainer") {
                continue; // its content is read by this loop
            } else if (tag == u"IHandle") {
                HandleTexts handle;
                parseHandle(xml, handle.metaclass, handle.name, handle.id, handle.packageName,
                            handle.fileName);
                if (!handle.name.isEmpty())
                    names.append(handle.name);
            } else if (tag == u"_hname") {
                names.append(readText(xml));
            } else {
                skipElement(xml);
            }
        } else if (xml.isEndElement() && xml.name() == u"Stereotypes") {
            break;
        }
    }
    return names;
}

ParseResult RhapsodyXmlParser::makeXmlError(const QXmlStreamReader &xml,
                                            const QString &context) const
{
    ParseResult result;
    result.success = false;
    result.errorMessage =
        QStringLiteral("XML error while %1: %2").arg(context, xml.errorString());
    result.errorLine = int(xml.lineNumber());
    result.errorColumn = int(xml.columnNumber());
    return result;
}

// ---------------------------------------------------------------------------------------
// Project file

ParseResult RhapsodyXmlParser::parseProjectFile(const QString &path,
                                                RhapsodyProject::Ptr &project)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return openFailure(file);

    beginFile();
    QXmlStreamReader xml(&file);
    project = std::make_shared<RhapsodyProject>();
    project->sourceFile = path;
    project->filePath = path;
    project->projectDir = QFileInfo(path).absolutePath();

    parseRhapsodyArchive(xml, project);
    return finishFile(xml, QStringLiteral("parsing project file"));
}

void RhapsodyXmlParser::parseRhapsodyArchive(QXmlStreamReader &xml,
                                             const RhapsodyProject::Ptr &project)
{
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"RhapsodyArchive")
            break;
    }
    if (!running(xml))
        return;

    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == u"version")
                project->rhapsodyVersion = readText(xml);
            else if (tag == u"lang")
                project->language = readText(xml);
            else if (tag == u"BuildNo")
                project->buildNumber = readText(xml);
            else if (tag == u"RHAPSODY-MODEL")
                parseProjectModel(xml, project);
            else
                skipElement(xml);
        } else if (xml.isEndElement() && xml.name() == u"RhapsodyArchive") {
            break;
        }
    }
}

void RhapsodyXmlParser::parseProjectModel(QXmlStreamReader &xml,
                                          const RhapsodyProject::Ptr &project)
{
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            const QStringView tag = xml.name();
            if (tag == u"IProject") {
                while (running(xml)) {
                    xml.readNext();
                    if (xml.isStartElement()) {
                        const QStringView child = xml.name();
                        if (child == u"_id")
                            project->guid = readText(xml);
                        else if (child == u"_name")
                            project->name = readText(xml);
                        else if (child == u"_modifiedTime")
                            project->modifiedTime = readText(xml);
                        else if (child == u"AggregatesList")
                            project->aggregates = parseAggregatesList(xml);
                        else
                            skipElement(xml);
                    } else if (xml.isEndElement() && xml.name() == u"IProject") {
                        break;
                    }
                }
            } else if (tag == u"ISubsystem") {
                if (auto package = parseSubsystem(xml)) {
                    project->addSubsystem(package);
                    ++elementCount;
                }
            } else if (tag == u"IClass") {
                if (auto block = parseClass(xml)) {
                    project->addChild(block);
                    ++elementCount;
                }
            } else if (tag == u"IStereotype") {
                if (auto stereotype = parseStereotype(xml)) {
                    project->addStereotype(stereotype);
                    ++elementCount;
                }
            } else {
                skipElement(xml);
            }
        } else if (xml.isEndElement() && xml.name() == u"RHAPSODY-MODEL") {
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// GUID pre-scan

ParseResult RhapsodyXmlParser::scanForGuids(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return openFailure(file);

    GuidIndex &index = GuidIndex::instance();
    int count = 0;
    QXmlStreamReader xml(&file);
    while (running(xml)) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringView tag = xml.name();
        if (tag.size() < 2 || tag.front() != u'I')
            continue; // containers are entered, not consumed

        const QString ownTag = tag.toString();
        QString id;
        QString name;
        while (running(xml)) {
            xml.readNext();
            if (xml.isStartElement()) {
                if (xml.name() == u"_id")
                    id = readText(xml);
                else if (xml.name() == u"_name")
                    name = readText(xml);
                else
                    skipElement(xml);
            } else if (xml.isEndElement() && xml.name() == ownTag) {
                break;
            }
        }
        if (!id.isEmpty()) {
            index.addEntry(id, ownTag, name, path);
            ++count;
        }
    }

    if (xml.hasError())
        return makeXmlError(xml, QStringLiteral("scanning for GUIDs"));
    qDebug() << "Scanned" << count << "GUIDs from" << path;
    ParseResult result;
    result.success = true;
    return result;
}

// ---------------------------------------------------------------------------------------
// Package file

ParseResult RhapsodyXmlParser::parsePackageFile(const QString &path,
                                                RhapsodySubsystem::Ptr &package)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return openFailure(file);

    beginFile();
    QXmlStreamReader xml(&file);
    QStringList warnings;

    // Locate the model part; the archive's header is read from project files only.
    bool inModel = false;
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"RhapsodyArchive")
            break;
    }
    while (running(xml)) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == u"RHAPSODY-MODEL") {
                inModel = true;
                break;
            }
            skipElement(xml);
        }
    }

    QList<RhapsodyAttribute::Ptr> looseAttributes;
    QHash<QString, QString> generalizationBases;
    AssociationEndHash associationEnds;
    QHash<QString, RhapsodyEnumLiteral::Ptr> enumLiterals;
    QHash<QString, LabelInfo> transitionLabels;
    QHash<QString, QStringList> transitionAggregates;
    QHash<QString, QString> statechartDiagrams;
    QHash<QString, QStringList> statechartAggregates;
    QHash<QString, QStringList> chartAggregates;
    QHash<QString, QString> chartByDiagram;
    QHash<QString, DiagramItem> diagramItems;
    QList<DiagramConnection> diagramConnections;

    auto storeTransition = [&](const RhapsodyTransition::Ptr &transition) {
        if (!transition || !package)
            return;
        package->addTransition(transition);
        ++elementCount;
        if (!transition->guid.isEmpty() && !transition->labelIds.isEmpty())
            transitionAggregates.insert(transition->guid, transition->labelIds);
    };

    // Reads a graphic chart; returns the chart id and the last model id below it.
    auto readChart = [&](QXmlStreamReader &reader, QString &chartId, QString &modelId,
                         QStringList &list) {
        const QString ownTag = reader.name().toString();
        while (running(reader)) {
            reader.readNext();
            if (reader.isStartElement()) {
                const QStringView tag = reader.name();
                if (tag == u"_id") {
                    chartId = readText(reader);
                } else if (tag == u"m_pModelObject") {
                    walkSubtree(reader, [&](QStringView name) {
                        if (name != u"_hid")
                            return false;
                        modelId = readText(reader);
                        return true;
                    });
                } else if (tag == u"AggregatesList") {
                    list = parseAggregatesList(reader);
                } else {
                    skipElement(reader);
                }
            } else if (reader.isEndElement() && reader.name() == ownTag) {
                break;
            }
        }
    };

    while (inModel && running(xml)) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == u"RHAPSODY-MODEL")
            break;
        if (!xml.isStartElement())
            continue;

        const QStringView tag = xml.name();
        if (tag == u"ISubsystem") {
            auto next = parseSubsystem(xml);
            if (package && next) {
                const QString dropped = package->name.isEmpty() ? package->guid : package->name;
                warnings.append(
                    QStringLiteral("Ignored package \"%1\" in %2: a later ISubsystem \"%3\" "
                                   "in the same file replaces it")
                        .arg(dropped, path, next->name));
            }
            package = next;
            if (package)
                package->filePath = path;
        } else if (tag == u"IClass") {
            auto block = parseClass(xml);
            if (package && block) {
                package->addClass(block);
                ++elementCount;
            }
        } else if (tag == u"IType") {
            auto type = parseType(xml);
            if (package && type) {
                package->addType(type);
                ++elementCount;
            }
        } else if (tag == u"IAttribute") {
            if (auto attribute = parseAttribute(xml)) {
                looseAttributes.append(attribute);
                ++elementCount;
            }
        } else if (tag == u"IGeneralization") {
            QString id;
            QString base;
            parseGeneralization(xml, id, base);
            if (!id.isEmpty() && !base.isEmpty())
                generalizationBases.insert(id, base);
        } else if (tag == u"IAssociationEnd") {
            const auto end = parseAssociationEnd(xml);
            if (!end.guid.isEmpty()) {
                associationEnds.insert(end.guid, end);
                ++elementCount;
            }
        } else if (tag == u"IDependency" || tag == u"IInformationFlow") {
            const auto dependency =
                tag == u"IDependency" ? parseDependency(xml) : parseInformationFlow(xml);
            if (package && !dependency.guid.isEmpty())
                package->addDependency(dependency);
        } else if (tag == u"IDiagram" || tag == u"IUCDiagram" || tag == u"IStructureDiagram"
                   || tag == u"IStateChartDiagram" || tag == u"IActivityDiagram") {
            auto diagram = parseDiagram(xml, tag.toString());
            if (package && diagram) {
                package->addDiagram(diagram);
                ++elementCount;
            }
        } else if (tag == u"IUseCase") {
            auto useCase = parseUseCase(xml);
            if (package && useCase) {
                package->addUseCase(useCase);
                ++elementCount;
            }
        } else if (tag == u"IActor") {
            auto actor = parseActor(xml);
            if (package && actor) {
                package->addActor(actor);
                ++elementCount;
            }
        } else if (tag == u"IState") {
            auto state = parseState(xml);
            if (package && state) {
                package->addState(state);
                ++elementCount;
            }
        } else if (tag == u"ITransition") {
            storeTransition(parseTransition(xml, QLatin1String("ITransition")));
        } else if (tag == u"IDefaultDrvdTrans") {
            storeTransition(parseTransition(xml, QLatin1String("IDefaultDrvdTrans")));
        } else if (tag == u"IStateChart") {
            auto chart = std::make_shared<RhapsodyStatechart>();
            QString diagramId;
            QStringList list;
            while (running(xml)) {
                xml.readNext();
                if (xml.isStartElement()) {
                    const QStringView child = xml.name();
                    if (child == u"_id")
                        chart->guid = readText(xml);
                    else if (child == u"_name")
                        chart->name = readText(xml);
                    else if (child == u"_diagram")
                        diagramId = readText(xml);
                    else if (child == u"AggregatesList")
                        list = parseAggregatesList(xml);
                    else
                        skipElement(xml);
                } else if (xml.isEndElement() && xml.name() == u"IStateChart") {
                    break;
                }
            }
            if (!chart->guid.isEmpty()) {
                if (!diagramId.isEmpty())
                    statechartDiagrams.insert(chart->guid, diagramId);
                if (!list.isEmpty())
                    statechartAggregates.insert(chart->guid, list);
                GuidIndex::instance().registerElement(chart->guid, chart);
                if (package) {
                    package->addStatechart(chart);
                    ++elementCount;
                }
            }
        } else if (tag == u"ILabel") {
            LabelInfo label;
            while (running(xml)) {
                xml.readNext();
                if (xml.isStartElement()) {
                    const QStringView child = xml.name();
                    QString *field = nullptr;
                    if (child == u"_id") {
                        label.id = readText(xml);
                        continue;
                    }
                    if (child == u"_itsTrigger")
                        field = &label.trigger;
                    else if (child == u"_itsGuard")
                        field = &label.guard;
                    else if (child == u"_itsAction")
                        field = &label.action;
                    if (!field) {
                        skipElement(xml);
                        continue;
                    }
                    const QString text = readText(xml);
                    if (!text.isEmpty() && text != u"NULL")
                        *field = text;
                } else if (xml.isEndElement() && xml.name() == u"ILabel") {
                    break;
                }
            }
            if (!label.id.isEmpty())
                transitionLabels.insert(label.id, label);
        } else if (tag == u"IEnumerationLiteral") {
            auto literal = parseEnumerationLiteral(xml);
            if (literal && !literal->guid.isEmpty()) {
                enumLiterals.insert(literal->guid, literal);
                ++elementCount;
            }
        } else if (tag == u"IMSC") {
            auto diagram = parseIMSC(xml);
            if (package && diagram) {
                package->addDiagram(diagram);
                ++elementCount;
            }
        } else if (tag == u"IComment" || tag == u"IConstraint") {
            // Unhandled children are entered, not skipped: the text may sit at any depth.
            const QString ownTag = tag.toString();
            QString id;
            QString text;
            while (running(xml)) {
                xml.readNext();
                if (xml.isStartElement()) {
                    const QStringView child = xml.name();
                    if (child == u"_id") {
                        id = stripGuidPrefix(readText(xml));
                    } else if (child == u"_text" || child == u"_textRTF") {
                        text = readText(xml);
                    } else if (child == u"_description") {
                        walkSubtree(xml, [&](QStringView name) {
                            if (name != u"_text")
                                return false;
                            text = readText(xml);
                            return true;
                        });
                    }
                } else if (xml.isEndElement() && xml.name() == ownTag) {
                    break;
                }
            }
            if (package && !id.isEmpty() && !text.isEmpty())
                package->comments.insert(id, text);
        } else if (tag == u"CGIClassChart") {
            QString chartId;
            QString modelId;
            QStringList list;
            readChart(xml, chartId, modelId, list);
            if (!chartId.isEmpty()) {
                chartAggregates.insert(chartId, list);
                if (!modelId.isEmpty())
                    chartByDiagram.insert(modelId, chartId);
            }
        } else if (tag == u"CGIStateChart") {
            QString chartId;
            QString modelId;
            QStringList list;
            readChart(xml, chartId, modelId, list);
            if (!chartId.isEmpty()) {
                chartAggregates.insert(chartId, list);
                if (!modelId.isEmpty()) {
                    QString diagramId = statechartDiagrams.value(modelId);
                    if (diagramId.isEmpty())
                        diagramId = statechartDiagrams.value(GuidPrefix + modelId);
                    if (!diagramId.isEmpty())
                        chartByDiagram.insert(diagramId, chartId);
                }
            }
        } else if (tag == u"CGIBasicClass" || tag == u"CGIClass" || tag == u"CGIAnnotation"
                   || tag == u"CGIFreeText" || tag == u"CGIBox" || tag == u"CGIState") {
            DiagramItem item;
            if (tag == u"CGIBasicClass")
                item = parseCGIBasicClass(xml);
            else if (tag == u"CGIClass")
                item = parseCGIClass(xml);
            else if (tag == u"CGIAnnotation")
                item = parseCGIAnnotation(xml);
            else if (tag == u"CGIFreeText")
                item = parseCGIFreeText(xml);
            else if (tag == u"CGIBox")
                item = parseCGIBox(xml);
            else
                item = parseCGIState(xml);
            if (!item.id.isEmpty())
                diagramItems.insert(item.id, item);
        } else if (tag == u"CGIAssociationEnd" || tag == u"CGITrans") {
            const DiagramConnection connection =
                tag == u"CGITrans" ? parseCGITrans(xml) : parseCGIAssociationEnd(xml);
            if (!connection.id.isEmpty())
                diagramConnections.append(connection);
        } else {
            skipElement(xml);
        }
    }

    if (package) {
        if (!looseAttributes.isEmpty()) {
            resolveClassAttributes(package, looseAttributes);
            resolveUnionCaseAttributes(package, looseAttributes);
        }
        if (!generalizationBases.isEmpty())
            resolveClassGeneralizations(package, generalizationBases);
        if (!associationEnds.isEmpty()) {
            resolveSubsystemAssociations(package, associationEnds);
            resolveActorUseCaseAssociations(package, associationEnds);
        }
        if (!enumLiterals.isEmpty())
            resolveEnumLiterals(package, enumLiterals);

        // Transitions take trigger, guard and action from their labels.
        if (!transitionLabels.isEmpty() && !transitionAggregates.isEmpty()) {
            for (const auto &transition : std::as_const(package->transitions)) {
                const auto found = transitionAggregates.constFind(transition->guid);
                if (found == transitionAggregates.constEnd())
                    continue;
                for (const QString &labelId : *found) {
                    auto label = transitionLabels.constFind(labelId);
                    if (label == transitionLabels.constEnd())
                        label = transitionLabels.constFind(stripGuidPrefix(labelId));
                    if (label == transitionLabels.constEnd())
                        continue;
                    if (transition->trigger.isEmpty() && !label->trigger.isEmpty())
                        transition->trigger = label->trigger;
                    if (transition->guard.isEmpty() && !label->guard.isEmpty())
                        transition->guard = label->guard;
                    if (transition->action.isEmpty() && !label->action.isEmpty())
                        transition->action = label->action;
                }
            }
        }

        // Statecharts receive the states and transitions they list. The package's elements
        // are indexed by GUID once, so each statechart costs the length of its own list.
        if (!statechartAggregates.isEmpty()) {
            QHash<QString, QList<qsizetype>> statesByGuid;
            QHash<QString, QList<qsizetype>> transitionsByGuid;
            for (qsizetype i = 0; i < package->states.size(); ++i)
                statesByGuid[package->states.at(i)->guid].append(i);
            for (qsizetype i = 0; i < package->transitions.size(); ++i)
                transitionsByGuid[package->transitions.at(i)->guid].append(i);
            // Positions of the elements whose GUID, or "GUID " and their GUID, is listed,
            // in package order.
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
                QStringList list = statechartAggregates.value(chart->guid);
                if (list.isEmpty())
                    list = statechartAggregates.value(GuidPrefix + chart->guid);
                if (list.isEmpty())
                    continue;
                for (const qsizetype i : listedPositions(list, statesByGuid))
                    chart->states.append(package->states.at(i));
                for (const qsizetype i : listedPositions(list, transitionsByGuid))
                    chart->transitions.append(package->transitions.at(i));
                qDebug() << "Statechart" << chart->name << "populated with"
                         << chart->states.size() << "states," << chart->transitions.size()
                         << "transitions";
            }
        }

        // Each diagram receives the graphics of the chart that draws it.
        if (!diagramItems.isEmpty() || !diagramConnections.isEmpty()) {
            qDebug() << "Package" << package->name << "has" << diagramItems.size()
                     << "graphical items," << diagramConnections.size() << "connections,"
                     << chartByDiagram.size() << "diagram-chart mappings";
            // A connection belongs to a diagram when the chart lists its id or its source
            // item, each with or without "GUID ". Indexing the connections once by those
            // keys keeps the assembly linear in the number of diagrams and connections.
            QHash<QString, QList<qsizetype>> byId;
            QHash<QString, QList<qsizetype>> bySource;
            QHash<QString, QList<qsizetype>> byStrippedSource;
            for (qsizetype i = 0; i < diagramConnections.size(); ++i) {
                const DiagramConnection &connection = diagramConnections.at(i);
                byId[connection.id].append(i);
                bySource[connection.sourceId].append(i);
                byStrippedSource[stripGuidPrefix(connection.sourceId)].append(i);
            }
            for (const auto &diagram : std::as_const(package->diagrams)) {
                QString chartId = chartByDiagram.value(diagram->guid);
                if (chartId.isEmpty())
                    chartId = chartByDiagram.value(GuidPrefix + diagram->guid);
                if (chartId.isEmpty())
                    continue;
                QStringList list = chartAggregates.value(chartId);
                if (list.isEmpty())
                    list = chartAggregates.value(GuidPrefix + chartId);
                for (const QString &id : std::as_const(list)) {
                    auto item = diagramItems.constFind(id);
                    if (item == diagramItems.constEnd())
                        item = diagramItems.constFind(stripGuidPrefix(id));
                    if (item != diagramItems.constEnd())
                        diagram->addItem(*item);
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
                for (const qsizetype i : std::as_const(positions))
                    diagram->addConnection(diagramConnections.at(i));
            }
        }
    }

    ParseResult result;
    if (xml.hasError()) {
        result = makeXmlError(xml, QStringLiteral("parsing package file"));
    } else if (m_nestingTooDeep) {
        result = finishFile(xml, QStringLiteral("parsing package file"));
    } else if (package) {
        result.success = true;
    } else {
        result.errorMessage = QStringLiteral("No ISubsystem found in package file");
    }
    result.warnings = warnings;
    return result;
}

} // namespace quillmar
