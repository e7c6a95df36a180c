#pragma once

#include "model/RhapsodyClass.h"
#include "model/RhapsodyDiagram.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodyStereotype.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"
#include "model/RhapsodyUseCase.h"
#include "model/TypeReference.h"

#include <QColor>
#include <QHash>
#include <QLatin1String>
#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVarLengthArray>

#include <optional>

class QDebug;
class QFile;
class QXmlStreamReader;

// A debug line of the readers: written at once, or kept with the file's read log.
#define QUILLMAR_PARSER_DEBUG debugLine(QT_MESSAGELOG_FILE, QT_MESSAGELOG_LINE, QT_MESSAGELOG_FUNC)

namespace quillmar {

class PackageReadLog;

// A class or diagram that a model file names but keeps in a unit file of its own
// (`<IClass><fileName>K</fileName>` with the class in K.clsx).
struct UnitReference
{
    QString fileName;
    QString id;
    // The tag of the stub, which gives the unit file's extension.
    QString tag;
    // The package in effect where the stub stood.
    RhapsodySubsystem::Ptr package;
    QString location;
};

// A package that a model file names but does not hold: a stub that gives the package's file
// (`fileName`, or `_persistAs` in the project file; a project file's stub may give both, the
// file's name and the folder that holds it), or, in a project file, a package held with its
// content in the project file itself (`package` set, both file texts empty).
struct PackageReference
{
    QString fileName;
    QString persistAs;
    QString id;
    QString name;
    // The package of this file that holds the stub; null for the project's own list.
    RhapsodySubsystem::Ptr parent;
    // A package the project file holds with its content.
    RhapsodySubsystem::Ptr package;
    // "file:line:column" of the stub, for messages.
    QString location;
};

// Result of one file operation of the parser.
struct ParseResult
{
    bool success = false;
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    // Things the file held that were read but had to be dropped or skipped (a package
    // replaced by a later ISubsystem, an unexpected element inside a value). Each starts with
    // "file:line:column: ". They never make a read fail.
    QStringList warnings;
    // Unit files the file names that could not be read (cut, malformed, no regular file),
    // each naming the unit file and where it broke. The file's own read still succeeds with
    // what was read, but the load has failed.
    QStringList errors;
    // Packages the file names: the project's package list in its order (project file), the
    // nested packages stored in their own files (package files, GUID scan).
    QList<PackageReference> references;
};

// One element the GUID pre-scan enters into the index: its `_id` text as written, its tag
// and its `_name` text.
struct GuidScanEntry
{
    QString id;
    QString elementType;
    QString name;

    bool operator==(const GuidScanEntry &other) const
    {
        return id == other.id && elementType == other.elementType && name == other.name;
    }
};

// What the GUID pre-scan of one file found, in file order. A failed token scan keeps what it
// found before the error.
struct GuidScan
{
    ParseResult result;
    QList<GuidScanEntry> entries;
    // True when the bytes were read without the token reader.
    bool byBytes = false;
    // Why a file the bytes were tried on was left to the token reader, with the line;
    // empty otherwise.
    QString byteScanFallback;
};

// Same outcome, entries and stubs (file, id, location), however each scan was made.
bool sameGuidScan(const GuidScan &a, const GuidScan &b);

// Hash keyed by id that remembers the order in which keys were first stored, so that
// passes walking it give the same result on every run.
template <typename T>
class OrderedIdHash
{
public:
    // A later value under the same key replaces the earlier one in its first position.
    void insert(const QString &key, const T &value)
    {
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd()) {
            m_values[*it] = value;
            return;
        }
        m_index.insert(key, m_values.size());
        m_keys.append(key);
        m_values.append(value);
    }
    bool contains(const QString &key) const { return m_index.contains(key); }
    // Null when absent; valid until the next insert.
    const T *find(const QString &key) const
    {
        const auto it = m_index.constFind(key);
        return it == m_index.constEnd() ? nullptr : &m_values.at(*it);
    }
    T value(const QString &key) const
    {
        const T *found = find(key);
        return found ? *found : T();
    }
    bool isEmpty() const { return m_values.isEmpty(); }
    int size() const { return int(m_values.size()); }
    const QStringList &keys() const { return m_keys; }
    const QList<T> &values() const { return m_values; }
    void clear()
    {
        m_index.clear();
        m_keys.clear();
        m_values.clear();
    }

private:
    QHash<QString, qsizetype> m_index;
    QStringList m_keys;
    QList<T> m_values;
};

using AssociationEndHash = OrderedIdHash<RhapsodyClass::AssociationInfo>;

// The drawing of a file's sequence diagrams: lifeline columns by graphic id, message
// drawings by the id of the message they draw. Messages have no place of their own: their
// ends are points in the frames of the columns they join.
struct SequenceGraphics
{
    struct Column
    {
        QString roleId;
        QString parentId;
        int graphicType = 0;
        // The head as the tool drew it ("role:Class", ":Class", "role").
        QString head;
        QTransform transform;
        QList<QPointF> outline;
        // The column's own Format font settings.
        FormatFonts fonts;
    };
    struct Message
    {
        QString sourceColumn;
        QString targetColumn;
        std::optional<QPointF> sourcePort;
        std::optional<QPointF> targetPort;
        // Bend points in diagram coordinates (the loop of a message to its own lifeline).
        QList<QPointF> arrow;
        // Where older drawings without ports put the message.
        QList<QPointF> fallback;
        // The drawn kind (m_type); 0 when not given.
        int graphicType = 0;
        FormatFonts fonts;
    };
    QHash<QString, Column> columns;
    QHash<QString, Message> messages;
    bool isEmpty() const { return columns.isEmpty() && messages.isEmpty(); }
};

// Reads Rhapsody's XML files (.rpyx project files, .sbsx package files) into the model.
// Not a QObject; one instance serves every file of a load on the loading thread.
class RhapsodyXmlParser
{
public:
    // One ILabel element of a package file.
    struct LabelInfo
    {
        QString id;
        QString trigger;
        QString guard;
        QString action;
        // Real files write the texts as trigger, guard and action elements beside the label,
        // named in its aggregates list.
        QStringList parts;
    };

    // A trigger (IInterfaceItemTrigger), guard (IGuard) or action (IAction) written beside
    // the label, state or transition that names it.
    struct BehaviourPart
    {
        enum Kind { Trigger, Guard, Action };
        Kind kind = Action;
        QString text;
        // A trigger shows the current name of the event its handle names; the name written
        // in the handle serves when the event is found nowhere and the trigger has no body.
        QString eventId;
        QString eventName;
    };

    // An operation as read: the record, the ids it aggregates (arguments written beside it)
    // and the ids of in-place types its return type may name.
    struct ArgumentRead
    {
        QString id;
        RhapsodyClass::OperationInfo::Argument argument;
        QString typeId;
        QStringList aggregates;
    };
    struct OperationRead
    {
        RhapsodyClass::OperationInfo operation;
        QList<ArgumentRead> nestedArguments;
        QStringList aggregates;
        QString returnTypeId;
    };

    // Nested ISubsystem elements deeper than this are skipped with a warning; the levels
    // up to it are kept.
    static constexpr int MaxPackageDepth = 256;

    // What one package file holds. The element pass fills it; the placement pass hands the
    // elements to the packages that aggregate them; the resolution, statechart and diagram
    // passes tie them together.
    struct PackageFileContent
    {
        // An element read beside the packages, with the package in effect when it was read
        // (the last ISubsystem before it), which takes it when no package aggregates it.
        struct Loose
        {
            RhapsodyElement::Ptr element;
            RhapsodySubsystem::Ptr fallback;
        };
        struct LooseDependency
        {
            RhapsodySubsystem::DependencyInfo dependency;
            RhapsodySubsystem::Ptr fallback;
        };
        struct LooseComment
        {
            QString id;
            QString text;
            RhapsodySubsystem::Ptr fallback;
        };

        QString path;
        // A package file is one package (with the ones it nests); a project file lists many.
        bool onePackage = true;
        // The package read last, which takes the elements that no package aggregates; a
        // project file has none.
        RhapsodySubsystem::Ptr inEffect;
        // Every ISubsystem directly under RHAPSODY-MODEL that is a package, in file order.
        QList<RhapsodySubsystem::Ptr> packages;
        // fileName stubs, with the package in effect as their parent for now.
        QList<PackageReference> references;
        QList<Loose> elements;
        QList<LooseDependency> dependencies;
        QList<LooseComment> comments;

        QList<RhapsodyAttribute::Ptr> looseAttributes;
        QHash<QString, QString> generalizationBases;
        AssociationEndHash associationEnds;
        QHash<QString, RhapsodyEnumLiteral::Ptr> enumLiterals;
        QHash<QString, LabelInfo> transitionLabels;
        QHash<QString, QStringList> transitionAggregates;
        // Trigger, guard and action elements by id without "GUID ".
        QHash<QString, BehaviourPart> behaviourParts;
        // The names of the file's events, by id without "GUID ".
        QHash<QString, QString> eventNames;
        // Accept-event states and the id of the event each waits for, in file order.
        QList<QPair<RhapsodyState::Ptr, QString>> acceptedEvents;
        QHash<QString, QString> statechartDiagrams;
        QHash<QString, QStringList> statechartAggregates;
        QHash<QString, QStringList> chartAggregates;
        QHash<QString, QString> chartByDiagram;
        // The root item (m_pRoot) of each chart, by chart id: a frame, not a shape.
        QHash<QString, QString> chartRoots;
        QHash<QString, DiagramItem> diagramItems;
        QList<DiagramConnection> diagramConnections;
        // Lifeline columns and message drawings written beside their sequence diagram.
        SequenceGraphics messagePlaces;

        // Filled by the placement pass: elements no package of the file holds, and the type
        // names of the unnamed types that attributes are typed with in place, by stripped id.
        QList<RhapsodyElement::Ptr> unplaced;
        QHash<QString, QString> inPlaceTypeNames;

        // Operations and arguments written beside their class, by id, in file order; the
        // class's (operation's) aggregates list names them.
        OrderedIdHash<OperationRead> operations;
        OrderedIdHash<ArgumentRead> arguments;
    };

    RhapsodyXmlParser();

    // File operations.
    ParseResult parseProjectFile(const QString &path, RhapsodyProject::Ptr &project);
    // Scans the file and enters what it found into the GuidIndex.
    ParseResult scanForGuids(const QString &path);
    // The pre-scan of one file without touching the index: by bytes when `byteScan` is set
    // and the file allows it, by tokens otherwise.
    GuidScan collectGuids(const QString &path);
    GuidScan collectGuidsByTokens(const QString &path);
    ParseResult parsePackageFile(const QString &path, RhapsodySubsystem::Ptr &package);

    // The file `name` in `folder`, or else the one entry whose name differs only by case (the
    // first by name of several, all of which go to `matches`); empty when there is none.
    // With `listed`, each folder is listed once and kept there, by case-folded name.
    using FoldedListing = QHash<QString, QHash<QString, QStringList>>;
    static QString findFileIgnoringCase(const QString &folder, const QString &name,
                                        QStringList *matches = nullptr, FoldedListing *listed = nullptr);

    // Shared readers; each is called on a start element and returns on its end element.
    void skipElement(QXmlStreamReader &xml);
    void parseHandle(QXmlStreamReader &xml, QString &metaclass, QString &name, QString &id,
                     QString &packageName, QString &fileName);
    QStringList parseAggregatesList(QXmlStreamReader &xml);
    QStringList parseStereotypeRefs(QXmlStreamReader &xml);
    ParseResult makeXmlError(const QXmlStreamReader &xml, const QString &context) const;

    // Project file steps.
    void parseRhapsodyArchive(QXmlStreamReader &xml, const RhapsodyProject::Ptr &project);
    void parseProjectModel(QXmlStreamReader &xml, const RhapsodyProject::Ptr &project);

    // Package, block and type readers.
    RhapsodySubsystem::Ptr parseSubsystem(QXmlStreamReader &xml);
    RhapsodyClass::Ptr parseClass(QXmlStreamReader &xml);
    RhapsodyAttribute::Ptr parseAttribute(QXmlStreamReader &xml);
    RhapsodyType::Ptr parseType(QXmlStreamReader &xml);
    RhapsodyEnumLiteral::Ptr parseEnumerationLiteral(QXmlStreamReader &xml);
    RhapsodyStereotype::Ptr parseStereotype(QXmlStreamReader &xml);
    OperationRead parseOperation(QXmlStreamReader &xml);
    ArgumentRead parseArgument(QXmlStreamReader &xml);
    TypeReference parseTypeReference(QXmlStreamReader &xml);

    // Relationship readers.
    RhapsodyClass::AssociationInfo parseAssociationEnd(QXmlStreamReader &xml);
    void parseGeneralization(QXmlStreamReader &xml, QString &generalizationId,
                             QString &baseGuid);
    RhapsodySubsystem::DependencyInfo parseDependency(QXmlStreamReader &xml);
    // Read an end or a generalisation into a package's collection, when it has its ids.
    void collectAssociationEnd(QXmlStreamReader &xml, AssociationEndHash &ends);
    void collectGeneralization(QXmlStreamReader &xml, QHash<QString, QString> &bases);
    RhapsodySubsystem::DependencyInfo parseInformationFlow(QXmlStreamReader &xml);

    // Behaviour element readers.
    RhapsodyUseCase::Ptr parseUseCase(QXmlStreamReader &xml);
    RhapsodyActor::Ptr parseActor(QXmlStreamReader &xml);
    // A state, also an accept-event (IAcceptEventAction) or accept-time-event (ITimeEvent)
    // state; `eventId` receives the id of the event an accept-event state waits for.
    RhapsodyState::Ptr parseState(QXmlStreamReader &xml, QString *eventId = nullptr);
    RhapsodyTransition::Ptr parseTransition(QXmlStreamReader &xml, QLatin1String tagName);
    // A condition (IBranch), junction, history (IHistoryConnector), diagram or termination
    // connector, kept as a state of that kind.
    RhapsodyState::Ptr parseConnector(QXmlStreamReader &xml);
    // The state type a connector or state kind names ("Condition", "Termination", ...); -1
    // for any other text.
    static int pseudoStateType(const QString &kind);
    // The state type an IState's `_stateType` names: the kinds above, "And", "EventState"
    // (send action), "AcceptEventAction", "TimeEvent" and "LocalTermination" (a final state);
    // -1 for any other text ("Or").
    static int stateKind(const QString &kind);
    RhapsodyDiagram::Ptr parseDiagram(QXmlStreamReader &xml, const QString &tagName);

    // Diagram graphics readers.
    DiagramItem parseCGIBasicClass(QXmlStreamReader &xml);
    DiagramItem parseCGIClass(QXmlStreamReader &xml);
    DiagramItem parseCGIAnnotation(QXmlStreamReader &xml);
    DiagramItem parseCGIFreeText(QXmlStreamReader &xml);
    DiagramItem parseCGIBox(QXmlStreamReader &xml);
    DiagramItem parseCGIState(QXmlStreamReader &xml);
    DiagramConnection parseCGITrans(QXmlStreamReader &xml);
    DiagramConnection parseCGIAssociationEnd(QXmlStreamReader &xml);
    void parseGraphicProperties(QXmlStreamReader &xml, QColor &fillColor, QColor &lineColor);
    static QColor parseColor(const QString &text);
    static QRectF polygonBoundingRect(const QString &text);
    static QPointF transformOffset(const QString &text);
    static QPolygonF parsePointList(const QString &text);

    // Sequence diagram reader.
    RhapsodyDiagram::Ptr parseIMSC(QXmlStreamReader &xml);
    void readLifeline(QXmlStreamReader &xml, OrderedIdHash<DiagramItem> &lifelines);
    void readMessage(QXmlStreamReader &xml, QList<DiagramConnection> &messages);
    void readCollaboration(QXmlStreamReader &xml, OrderedIdHash<DiagramItem> &lifelines,
                           QList<DiagramConnection> &messages);
    // Where the lifelines and messages are drawn. Files keep messages in the order they were
    // made; the drawing's top-to-bottom order is the order in time.
    using MessagePlaces = SequenceGraphics;
    // A lifeline column or a message drawing.
    static bool isMessageGraphicTag(QStringView tag);
    void readMessagePlace(QXmlStreamReader &xml, MessagePlaces &places);
    // Every lifeline and message drawing below the current element (a chart and its items).
    void readSequenceGraphics(QXmlStreamReader &xml, MessagePlaces &places);
    // A sequence chart beside its diagram: which graphics it lists, as for the other charts,
    // and any message drawings nested in it.
    void readSequenceChart(QXmlStreamReader &xml, PackageFileContent &content);
    // Gives each message the ends and bends its drawing gives and the kind it is drawn as.
    static void placeMessages(RhapsodyDiagram &diagram, const MessagePlaces &places);
    // Gives each lifeline the head the file shows and its column's place, then lays the
    // diagram out: lifelines from left to right at their columns' axes, each message's points
    // its route (sending end, bends, receiving end). Runs after placeMessages.
    // `classifierNames` names the file's classes and actors by id.
    static void placeLifelines(RhapsodyDiagram &diagram, const MessagePlaces &places,
                               const QHash<QString, QString> &classifierNames);
    // The names of the classes and actors the file holds, by id without "GUID ".
    static QHash<QString, QString> fileClassifierNames(const QList<RhapsodySubsystem::Ptr> &packages,
                                                       const PackageFileContent &content);

    // Passes of the package file reader, in the order parsePackageFile runs them.
    // Elements: every direct child of RHAPSODY-MODEL into the content record.
    void readPackageFileElements(QXmlStreamReader &xml, PackageFileContent &content);
    // Placement: nests the file's packages and hands every element to the package that
    // aggregates it (directly or through its owners); returns the file's package.
    RhapsodySubsystem::Ptr placePackageFileElements(PackageFileContent &content,
                                                    QStringList &warnings);
    // Resolution: the passes over the collections, labels and attributes typed in place,
    // for one package of the file.
    void resolvePackageReferences(const RhapsodySubsystem::Ptr &package,
                                  const PackageFileContent &content);
    // Resolution, charts and diagrams for every package of the file, nested ones included.
    void runPackagePasses(const PackageFileContent &content);
    // Charts: statecharts receive the states and transitions they list.
    void fillStatecharts(const RhapsodySubsystem::Ptr &package,
                         const PackageFileContent &content);
    // Diagrams: each diagram receives the graphics of the chart that draws it.
    void assembleDiagrams(const RhapsodySubsystem::Ptr &package,
                          const PackageFileContent &content);
    void assembleDiagramList(const QList<RhapsodyDiagram::Ptr> &diagrams, const QString &owner,
                             const PackageFileContent &content);

    // Reference resolution passes over the per-package collections.
    void resolveClassAttributes(const RhapsodySubsystem::Ptr &package,
                                const QList<RhapsodyAttribute::Ptr> &looseAttributes);
    void resolveUnionCaseAttributes(const RhapsodySubsystem::Ptr &package,
                                    const QList<RhapsodyAttribute::Ptr> &looseAttributes);
    void resolveClassGeneralizations(const RhapsodySubsystem::Ptr &package,
                                     const QHash<QString, QString> &generalizationBases);
    void resolveSubsystemAssociations(const RhapsodySubsystem::Ptr &package,
                                      const AssociationEndHash &associationEnds);
    void resolveActorUseCaseAssociations(const RhapsodySubsystem::Ptr &package,
                                         const AssociationEndHash &associationEnds);
    void resolveEnumLiterals(const RhapsodySubsystem::Ptr &package,
                             const QHash<QString, RhapsodyEnumLiteral::Ptr> &enumLiterals);

    // Model elements accepted from the readers; the loader reads and resets it.
    int elementCount = 0;
    // The code page of %XX escapes in files whose header names none (the project file's);
    // empty means UTF-8. `codePage` is the one the last file read named or inherited.
    QString defaultCodePage;
    QString codePage;
    // The bytes that begin a two-byte character in a code page that has them.
    enum class LeadBytes { None, ShiftJis, From81ToFE };
    // The pre-scan reads a file's bytes directly where it can; off, every file is tokenised.
    bool byteScan = true;
    // Set while a file is read on a worker of a parallel load: the readers' GUID index
    // operations and debug lines go into it instead of the process-wide index and log.
    PackageReadLog *readLog = nullptr;

private:
    // Other: a graphic no view draws as its own shape (port, part, operation box, frame, ...).
    enum class ItemKind { BasicClass, Class, Annotation, FreeText, Box, State, Connector, Package, Other };
    // The tag of the element a reader stands on, kept without a heap allocation (every value
    // read takes one; the reader's own view of the name ends with the next token).
    class OwnTag
    {
    public:
        explicit OwnTag(QStringView name) { m_chars.append(name.data(), name.size()); }
        QStringView view() const { return QStringView(m_chars.constData(), m_chars.size()); }
        QString toString() const { return view().toString(); }
        friend bool operator==(QStringView name, const OwnTag &tag) { return name == tag.view(); }

    private:
        QVarLengthArray<QChar, 40> m_chars;
    };
    struct HandleTexts
    {
        QString metaclass;
        QString name;
        QString id;
        QString packageName;
        QString fileName;
    };
    // Where a reader keeps the children that elements of every kind write alike. A child
    // without a target goes to the reader's own hook like any other.
    struct ElementFields
    {
        QString *id = nullptr;
        QString *name = nullptr;
        QString *description = nullptr;
        QStringList *stereotypes = nullptr;
        QStringList *aggregates = nullptr;
        // Drawings and sequence diagrams keep ids without their "GUID " prefix.
        bool stripIdPrefix = false;
    };
    static ElementFields allFieldsOf(RhapsodyElement &element);
    static ElementFields strippedIdFields(QString *id, QString *name = nullptr);

    // The frame of every element reader (RhapsodyReaderFrame.h): reads the children of the
    // element the reader stands on, up to its end tag. `child(tag)` is offered each child
    // and returns true when it took it: read it whole, or left its content to this loop.
    // A child it does not take is skipped.
    template <typename Child>
    void readChildren(QXmlStreamReader &xml, Child &&child);
    // The same, with the children `fields` names read into them before `child` is offered
    // any other.
    template <typename Child>
    void readElement(QXmlStreamReader &xml, const ElementFields &fields, Child &&child);
    // Reads a child `fields` names into its target; false, reading nothing, for any other.
    bool readElementField(QXmlStreamReader &xml, QStringView tag, const ElementFields &fields);
    // False once the document has ended or is found malformed.
    static bool running(const QXmlStreamReader &xml);

    // The text of a value element. A nested element gives its `_body` text (an action
    // written as an element), a send action its readable text; any other nested element is
    // skipped with a warning. Names and behaviour texts come back with their %XX escapes
    // decoded in the file's code page; other texts keep escapes, as UTF-8 bytes.
    QString readText(QXmlStreamReader &xml);
    QString readRawText(QXmlStreamReader &xml);
    static void appendText(QString &text, QStringView chunk);
    QString readSendAction(QXmlStreamReader &xml);
    // A type given by a handle, or written as text ("void"); `qualified` puts the handle's
    // package before its name ("Sensors::T_Range"), as typedef bases are kept, so that an
    // export finds the type in its module.
    QString readTypeText(QXmlStreamReader &xml, QString *typeId, bool qualified);
    // %XX escapes as bytes of the file's code page: decoded (`full`), or written again as the
    // escapes of their UTF-8 bytes. A run that is not valid in the code page stays as written,
    // with a warning.
    QString decodeEscapes(const QXmlStreamReader &xml, const QString &text, bool full);
    static bool isLeadByte(LeadBytes leadBytes, uchar byte);
    void setCodePage(const QXmlStreamReader *xml, const QString &name);
    // Reads the unit files the stubs of the current file name into the content record. Each
    // is looked for in `folders`, then beside the current file.
    void readUnitFiles(PackageFileContent &content, const QStringList &folders = QStringList());
    // Reads the rest of the document, so that a file cut or damaged after the part that was
    // read is found malformed.
    static void readToEnd(QXmlStreamReader &xml);
    // Gives the operations read beside their classes to the classes that list them.
    void attachOperations(PackageFileContent &content);
    static QString stripGuidPrefix(const QString &id);
    QString readDescription(QXmlStreamReader &xml);
    // Walks the subtree of the current element; the handler returns true when it has
    // consumed a start element as a value.
    template <typename Handler>
    static void walkSubtree(QXmlStreamReader &xml, Handler &&handler);
    // The readers' only ways to the GUID index and the debug log (see readLog).
    void registerInIndex(const QString &guid, const RhapsodyElement::Ptr &element);
    QString indexedName(const QString &guid);
    QDebug debugLine(const char *file, int line, const char *function);
    // "file:line:column" of the reader's position in the current file.
    QString location(const QXmlStreamReader &xml) const;
    void addFileWarning(const QXmlStreamReader &xml, const QString &message);
    bool openModelFile(QFile &file, const QString &path, ParseResult &failure);
    // One ISubsystem of a project file: a stub (fileName or _persistAs) or a package held
    // with its content; each becomes the next entry of the project's package list.
    void readProjectSubsystem(QXmlStreamReader &xml, PackageFileContent &content);
    // One element directly under RHAPSODY-MODEL, filed into the content record.
    void readModelElement(QXmlStreamReader &xml, PackageFileContent &content);
    void readSubsystemElement(QXmlStreamReader &xml, PackageFileContent &content);
    // Skips an element of a kind the reader does not take; one that names a unit file is
    // said to be passed over.
    void skipUnreadElement(QXmlStreamReader &xml);
    bool readGraphicsElement(QXmlStreamReader &xml, QStringView tag, PackageFileContent &content);
    // Ports, parts, operation boxes, frames, flows ... that no view draws: kept, with their
    // tag as type, so views can name what they leave out.
    bool readOtherGraphic(QXmlStreamReader &xml, QStringView tag, PackageFileContent &content);
    // Package symbols and the generalisation, dependency and containment lines of a chart.
    bool readChartSymbolOrLine(QXmlStreamReader &xml, QStringView tag, PackageFileContent &content);
    void readChart(QXmlStreamReader &xml, QString &chartId, QString &modelId,
                   QStringList &list, QString *rootId = nullptr);
    LabelInfo readLabel(QXmlStreamReader &xml);
    // A trigger, guard or action element beside its owner; false, reading nothing, for any
    // other element.
    bool readBehaviourPart(QXmlStreamReader &xml, QStringView tag, PackageFileContent &content);
    // Texts that name a behaviour part by id take its text: labels, transitions, states.
    void resolveBehaviourParts(const RhapsodySubsystem::Ptr &package,
                               const PackageFileContent &content);
    RhapsodyStatechart::Ptr readStatechart(QXmlStreamReader &xml, QString &diagramId,
                                           QStringList &list);
    void readComment(QXmlStreamReader &xml, QString &id, QString &text);
    void scanSubsystemStubs(QXmlStreamReader &xml, QList<PackageReference> &references,
                            int level);
    // Reads a child that wraps handles; true when at least one handle was found (the last
    // one is in texts).
    bool readHandleChild(QXmlStreamReader &xml, HandleTexts &texts);
    void readTransitionEnd(QXmlStreamReader &xml, QString &field);
    static QString cleanNoteText(const QString &text);
    // A _properties element: Format font settings into `fonts`, fill and line colours into
    // the colours given (any subject); null targets are not read.
    void readProperties(QXmlStreamReader &xml, FormatFonts *fonts, QColor *fillColor, QColor *lineColor);
    DiagramItem readItem(QXmlStreamReader &xml, ItemKind kind);
    // What a line record says of its own kind and of the texts it shows.
    struct LineFacts
    {
        QString metaclass;        // _hm2Class of the model handle
        QString stereotypeText;   // m_rpn's text
        QString nameText;         // m_name's text
        QString showStereotype;   // m_ShowStereotype as written
        QString showName;         // m_ShowName as written
    };
    DiagramConnection readConnection(QXmlStreamReader &xml, bool defaultStyle,
                                     LineFacts *facts = nullptr);
    // Where a graphic record starts; beginning one forgets the damage of the one before.
    struct GraphicPlace
    {
        QString file;
        qint64 line = 0;
        qint64 column = 0;
    };
    GraphicPlace beginGraphic(const QXmlStreamReader &xml);
    // A point list whose count its text cannot hold makes the record being read damaged.
    void notePointCount(QStringView tag, const QString &text);
    // True when the graphic just read is kept: its place is remembered for later messages. A
    // damaged one is left out with a warning that names it and its place.
    bool keepGraphic(const GraphicPlace &place, const QString &type, const QString &id);
    // "file:line:column" of a graphic read from the current file, or the file alone.
    QString graphicPlace(const QString &id) const;
    // Takes out of the laid-out diagram what holds a number beyond the coordinate limit,
    // with a warning for each.
    void leaveOutBeyondLimit(RhapsodyDiagram &diagram);
    // Reads one ISubsystem; one with a fileName (with a _name or without) is a stub, whose
    // file name is returned in stubFileName. Stubs found inside go to m_nestedReferences.
    RhapsodySubsystem::Ptr parseSubsystemAt(QXmlStreamReader &xml, int depth,
                                            QString *stubFileName);
    void beginFile(const QString &path);
    ParseResult finishFile(const QXmlStreamReader &xml, const QString &context);
    // Called on a file's DTD: a reference to an entity whose text lies outside the file (or
    // in an outside DTD) is not opened, and ends the reading of the file with an error at
    // the first such reference.
    void refuseOutsideEntities(QXmlStreamReader &xml);

    // Per-file state, reset by beginFile.
    QString m_currentPath;
    QStringList m_fileWarnings;
    QStringList m_fileErrors;
    bool m_nestingTooDeep = false;
    // Stubs met inside ISubsystem elements of the current file.
    QList<PackageReference> m_nestedReferences;
    // The project's package list while a project file is read.
    QList<PackageReference> m_projectReferences;
    // The package read for each entry (the stub itself for _persistAs); null for fileName.
    QList<RhapsodySubsystem::Ptr> m_projectPackages;
    // Unit stubs met in the current file.
    QList<UnitReference> m_unitStubs;
    // Where each graphic of the current file (and its units) was read, by id; and why the
    // graphic being read is damaged, empty while it is not.
    QHash<QString, GraphicPlace> m_graphicPlaces;
    QString m_graphicDamage;
    // The decoder name of the current file's code page; empty for UTF-8.
    QByteArray m_decoderName;
    LeadBytes m_leadBytes = LeadBytes::None;
    // The error refuseOutsideEntities raised and where the reference stands.
    struct EntityFault
    {
        QString message;
        int line = 0;
        int column = 0;
    } m_entityFault;
};

} // namespace quillmar
