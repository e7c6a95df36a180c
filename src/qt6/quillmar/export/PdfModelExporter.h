#pragma once

#include "agent/ModelContextBuilder.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QTimer>

class QPainter;
class QPdfWriter;

namespace quillmar {

class AnthropicClient;
class DiagramScene;

// Writes the domain model document of a project as a PDF: cover, table of contents, the
// domain-dependency overview and one section per domain package with its diagrams, drawn by
// the system's own scene off screen. Optionally asks the assistant for a summary of each
// domain first. One exporter serves one export; it ends with exportComplete exactly once.
class PdfModelExporter : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        QString classificationMarking = QStringLiteral("OFFICIAL");
        bool includeAiSummaries = true;
        bool includeClassDiagrams = true;
        bool includeStateDiagrams = true;
        bool includeUseCaseDiagrams = true;
        bool includeDependencyOverview = true;
    };

    struct TocEntry
    {
        QString title;
        QString stereotype;
        int pageNumber = 0;
        int blockCount = 0;
        int typeCount = 0;
    };

    // A summary request that has not ended after this long is given up; the domain then has
    // no summary and the export goes on.
    static constexpr int defaultSummaryTimeoutMs = 120000;
    // Pause between the end of one summary request and the start of the next.
    static constexpr int summaryPauseMs = 200;

    explicit PdfModelExporter(QObject* parent = nullptr);
    ~PdfModelExporter() override;

    void setProject(const RhapsodyProject::Ptr& project);
    void setOptions(const Options& options);
    void setSummaryTimeout(int milliseconds);

    // Starts the export; returns at once when summaries are requested, else after rendering.
    void exportToFile(const QString& path);

    QList<RhapsodySubsystem::Ptr> collectDomains() const;

    QString lastError() const { return m_lastError; }
    QList<TocEntry> tocEntries() const { return m_tocEntries; }

public slots:
    void cancel();

signals:
    void progressChanged(int percent, const QString& status);
    void exportComplete(bool success, const QString& outputPath);

private:
    // Summary chain.
    void generateAiSummaries(const QList<RhapsodySubsystem::Ptr>& domains);
    void processNextSummary();
    void onSummaryReceived(const QString& response);
    void onSummaryFailed(const QString& error);
    void onSummaryCancelled();
    void onSummaryTimeout();
    void scheduleNextSummary();
    void onAllSummariesComplete();
    QString summaryPrompt(const RhapsodySubsystem::Ptr& domain);

    // Rendering.
    void renderDocument(const QString& outputPath);
    // One pass over the whole document; false when painting could not begin.
    bool renderPass(QPdfWriter& writer, const QList<RhapsodySubsystem::Ptr>& domains, bool reportProgress);
    void setUpWriter(QPdfWriter& writer) const;
    void finish(bool success, const QString& error = QString());

    void newPage(QPainter& painter, QPdfWriter& writer);
    QRectF pageRect(QPdfWriter& writer) const;
    void drawWrappedText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                         int flags);
    void renderCoverPage(QPainter& painter, QPdfWriter& writer);
    void renderPageFooter(QPainter& painter, QPdfWriter& writer, int pageNumber);
    void renderTableOfContents(QPainter& painter, QPdfWriter& writer);
    void renderDependencyOverview(QPainter& painter, QPdfWriter& writer);
    void renderDomainSection(QPainter& painter, QPdfWriter& writer, const RhapsodySubsystem::Ptr& domain,
                             int index);
    // The summary under its heading from y on, over as many pages as it needs; returns the
    // y below its last line.
    qreal renderSummary(QPainter& painter, QPdfWriter& writer, const QString& text, qreal y);
    void renderClassDiagram(QPainter& painter, QPdfWriter& writer, const RhapsodySubsystem::Ptr& domain);
    void renderStateDiagrams(QPainter& painter, QPdfWriter& writer, const RhapsodySubsystem::Ptr& domain);
    void renderUseCaseDiagram(QPainter& painter, QPdfWriter& writer, const RhapsodySubsystem::Ptr& domain);
    // A page with the scene's current items under the title; none when the scene is empty.
    void renderDiagramPage(QPainter& painter, QPdfWriter& writer, const QString& title);
    DiagramScene* diagramScene();

    RhapsodyProject::Ptr project;
    Options m_options;
    DiagramScene* scene = nullptr;
    QHash<QString, QString> summaries;
    QList<TocEntry> m_tocEntries;
    int currentPage = 0;
    int totalPages = 0;
    bool cancelled = false;
    QString m_lastError;
    QString outputPath;
    AnthropicClient* client = nullptr;
    ModelContextBuilder contextBuilder;
    QList<RhapsodySubsystem::Ptr> summaryDomains;
    int summaryIndex = 0;

    QFont titleFont;
    QFont headingFont;
    QFont subheadingFont;
    QFont bodyFont;
    QFont footerFont;
    QFont tocFont;

    // The page of the overview as laid out by the first pass (after every contents page).
    int overviewPage = 3;
    QTimer summaryTimer;
    int summaryTimeoutMs = defaultSummaryTimeoutMs;
};

} // namespace quillmar
