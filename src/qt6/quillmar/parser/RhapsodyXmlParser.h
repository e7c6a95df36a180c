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

#include <functional>

class QXmlStreamReader;

namespace quillmar {

// Result of one file operation of the parser.
struct ParseResult
{
    bool success = false;
    QString errorMessage;
    int errorLine = 0;
    int errorColumn = 0;
    // Things the file held that were read but had to be dropped (for example a package
    // replaced by a later ISubsystem of the same file). Never make a read fail.
    QStringList warnings;
};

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
    };

    // Nested ISubsystem elements deeper than this are skipped and the file fails.
    static constexpr int MaxPackageDepth = 256;

    RhapsodyXmlParser();

    // File operations.
    ParseResult parseProjectFile(const QString &path, RhapsodyProject::Ptr &project);
    ParseResult scanForGuids(const QString &path);
    ParseResult parsePackageFile(const QString &path, RhapsodySubsystem::Ptr &package);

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
    TypeReference parseTypeReference(QXmlStreamReader &xml);

    // Relationship readers.
    RhapsodyClass::AssociationInfo parseAssociationEnd(QXmlStreamReader &xml);
    void parseGeneralization(QXmlStreamReader &xml, QString &generalizationId,
                             QString &baseGuid);
    RhapsodySubsystem::DependencyInfo parseDependency(QXmlStreamReader &xml);
    RhapsodySubsystem::DependencyInfo parseInformationFlow(QXmlStreamReader &xml);

    // Behaviour element readers.
    RhapsodyUseCase::Ptr parseUseCase(QXmlStreamReader &xml);
    RhapsodyActor::Ptr parseActor(QXmlStreamReader &xml);
    RhapsodyState::Ptr parseState(QXmlStreamReader &xml);
    RhapsodyTransition::Ptr parseTransition(QXmlStreamReader &xml, QLatin1String tagName);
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

private:
    enum class ItemKind { BasicClass, Class, Annotation, FreeText, Box, State };
    struct HandleTexts
    {
        QString metaclass;
        QString name;
        QString id;
        QString packageName;
        QString fileName;
    };

    static QString readText(QXmlStreamReader &xml);
    static QString stripGuidPrefix(const QString &id);
    static QString readDescription(QXmlStreamReader &xml);
    // Walks the subtree of the current element; the handler returns true when it has
    // consumed a start element as a value.
    static void walkSubtree(QXmlStreamReader &xml,
                            const std::function<bool(QStringView)> &handler);
    // Reads a child that wraps handles; true when at least one handle was found (the last
    // one is in texts).
    bool readHandleChild(QXmlStreamReader &xml, HandleTexts &texts);
    void readTransitionEnd(QXmlStreamReader &xml, QString &field);
    static QString cleanNoteText(const QString &text);
    static void applyFontStyle(const QString &style, DiagramItem &item, bool withFlags);
    DiagramItem readItem(QXmlStreamReader &xml, ItemKind kind);
    DiagramConnection readConnection(QXmlStreamReader &xml, bool defaultStyle);
    RhapsodySubsystem::Ptr parseSubsystemAt(QXmlStreamReader &xml, int depth);
    void beginFile();
    ParseResult finishFile(const QXmlStreamReader &xml, const QString &context) const;

    // Set when a file nests packages deeper than MaxPackageDepth; reset per file.
    bool m_nestingTooDeep = false;
    int m_nestingLine = 0;
    int m_nestingColumn = 0;
};

} // namespace quillmar
