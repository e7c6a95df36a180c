#pragma once

#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyState.h"
#include "model/RhapsodySubsystem.h"
#include "model/RhapsodyType.h"

#include <QList>
#include <QPair>
#include <QString>

namespace quillmar {

// Turns model elements into Mermaid diagram texts and wraps those into HTML pages: one page
// per diagram, or one document of titled sections with a table of contents.
class MermaidExporter
{
public:
    // Section title and its Mermaid text.
    using Section = QPair<QString, QString>;

    // Where the pages load Mermaid 10 from; the environment variable QUILLMAR_MERMAID_URL
    // replaces it (tests and machines without internet serve their own copy).
    static const char *const DefaultMermaidModuleUrl;
    static QString mermaidModuleUrl();
    // JavaScript that tells, on a generated page, whether Mermaid has drawn its diagrams:
    // "pending" while it works, "nomodule" when Mermaid did not load, else one word per
    // diagram, "ok" or "error", joined by commas.
    static QString renderStatusScript();

    MermaidExporter();

    // Diagram texts
    QString visibilitySymbol(Visibility visibility) const;
    QString visibilitySymbol(const QString &visibility) const;
    QString themeDirective() const;
    QString escapeLabel(const QString &text) const;
    QString escapeGenerics(const QString &text) const;
    QString sanitizeId(const QString &name) const;
    QString generateClassNode(const RhapsodyClass::Ptr &cls) const;
    QString generateTypeNode(const RhapsodyType::Ptr &type) const;
    QString generateClassDiagram(const RhapsodySubsystem::Ptr &package) const;
    QString generateClassContextDiagram(const RhapsodyClass::Ptr &cls,
                                        bool includeAssociations) const;
    QString generateStateNode(const RhapsodyState::Ptr &state, int depth) const;
    QString generateStateDiagram(const RhapsodyStatechart::Ptr &statechart) const;
    QString generatePackageDiagram(const QList<RhapsodySubsystem::Ptr> &packages) const;
    QString generateDomainDependencyDiagram(const QList<RhapsodySubsystem::Ptr> &packages) const;

    // HTML pages
    QString wrapInHtml(const QString &mermaidCode, const QString &title) const;
    QString generateHtmlDocument(const QList<Section> &sections, const QString &title) const;
    QString generatePsmDocument(const QList<RhapsodySubsystem::Ptr> &packages,
                                const QString &projectName) const;
    bool exportToFile(const QString &content, const QString &filePath);

    bool showAttributes = true;
    bool showOperations = true;
    bool showStereotypes = true;
    bool showRelationships = true;
    bool useTheme = true;
    QString themeConfig;
    QString lastError;

private:
    // sanitizeId, kept clear of the words Mermaid reads as statements.
    QString nodeId(const QString &name) const;
    QString stateId(const QString &name) const;
    QString typeText(const QString &typeName) const;
    QString associationArrow(const RhapsodyClass::AssociationInfo &association) const;
    QString stripThemeDirective(const QString &mermaidCode) const;
    void collectSections(const RhapsodySubsystem::Ptr &package, const QString &parentPath,
                         QList<Section> &sections) const;
};

} // namespace quillmar
