/*
 * Draws the domain packages of a project as a landscape A4 PDF. exportToFile starts a run, which
 * may outlive the call: when summaries are wanted and a key is set, a chain of signals and timers
 * asks the assistant for one domain after another, and its last link calls renderDocument. That
 * method draws the same pages twice, first into memory to learn the page numbers, then into the
 * file. totalPages, overviewPage and m_tocEntries carry those numbers over, so both passes must
 * break pages alike. A run ends in finish, which emits exportComplete.
 */
#include "export/PdfModelExporter.h"

#include "agent/AiSettings.h"
#include "agent/AnthropicClient.h"
#include "view/DiagramScene.h"

#include <QBuffer>
#include <QDate>
#include <QDebug>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace quillmar {

namespace {

const QString helvetica = QStringLiteral("Helvetica");

// Draws the scene's source rectangle into the target, aspect ratio kept and centred. The scene
// is recorded at screen resolution first: its items size their fonts in points, which a
// 300 dpi painter would otherwise make three times too large for the boxes around them.
void renderScene(QGraphicsScene& scene, QPainter& painter, const QRectF& target, const QRectF& source)
{
    QPicture picture;
    {
        QPainter recorder(&picture);
        scene.render(&recorder, QRectF(QPointF(0, 0), source.size()), source);
    }
    // The smaller ratio fits both ways: a 1000 by 750 source in a 3000 by 1500 target has ratios 3
    // and 2, so it is drawn 2000 by 1500 with 500 free on the left and on the right. The source
    // must not be empty, as its size divides here; the callers test the bounds first.
    const qreal scale = std::min(target.width() / source.width(), target.height() / source.height());
    painter.save();
    painter.translate(target.center() - QPointF(source.width(), source.height()) * scale / 2);
    // Playing a picture on a device of another resolution scales it by the ratio itself.
    const qreal replay = qreal(picture.logicalDpiX()) / painter.device()->logicalDpiX();
    // With a picture at 96 dpi and a writer at 300, replay is 0.32, which cancels the factor 3.125
    // that drawPicture brings in and leaves scale alone.
    painter.scale(scale * replay, scale * replay);
    painter.drawPicture(QPointF(0, 0), picture);
    painter.restore();
}

QFont makeFont(int pointSize, QFont::Weight weight = QFont::Normal, bool italic = false)
{
    QFont font(helvetica, pointSize, weight);
    font.setItalic(italic);
    return font;
}

QString firstStereotype(const RhapsodyElement::Ptr& element)
{
    return element->stereotypes.isEmpty() ? QString() : element->stereotypes.first();
}

QString withStereotype(const QString& text, const QString& stereotype)
{
    return stereotype.isEmpty() ? text : text + QStringLiteral("  <<%1>>").arg(stereotype);
}

// The assistant is asked for plain text but may still answer in markdown; the document shows
// the words, not the markup. Paragraphs (blank lines) and line breaks stay.
QString plainSummaryText(const QString& text)
{
    // Static, so the patterns are built once and reused for later texts. The fence pattern matches
    // just the marker line; the code between two fences stays in the text.
    static const QRegularExpression fence(QStringLiteral("^\\s*(```|~~~)"));
    // The back-reference asks for the same mark at least three times, spaces allowed: "***" and "-
    // - -" match, "-*-" does not.
    static const QRegularExpression rule(QStringLiteral("^\\s*([-*_])(\\s*\\1){2,}\\s*$"));
    static const QRegularExpression tableRule(QStringLiteral("^\\s*\\|?(\\s*:?-+:?\\s*\\|)+\\s*(:?-+:?\\s*)?$"));
    static const QRegularExpression heading(QStringLiteral("^\\s{0,3}#{1,6}\\s*"));
    static const QRegularExpression closingHashes(QStringLiteral("\\s+#+\\s*$"));
    static const QRegularExpression quote(QStringLiteral("^\\s*>\\s?"));
    static const QRegularExpression bullet(QStringLiteral("^(\\s*)[-*+]\\s+"));
    static const QRegularExpression link(QStringLiteral("!?\\[([^\\]]*)\\]\\([^)]*\\)"));
    static const QRegularExpression strong(QStringLiteral("(\\*\\*|__)(.+?)\\1"));
    // The lookarounds want stars that touch the text inside and no word character outside, so "2 *
    // 3 * 4" and "a*b*c" keep their stars.
    static const QRegularExpression emphasis(QStringLiteral("(?<![\\w*])\\*(?!\\s)([^*]+?)(?<!\\s)\\*(?![\\w*])"));
    static const QRegularExpression blankRun(QStringLiteral("\\n{3,}"));

    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        // Tested on the raw line, before marks are removed: "- - -" would otherwise be taken for a
        // bullet.
        if (fence.match(line).hasMatch() || rule.match(line).hasMatch() || tableRule.match(line).hasMatch())
            continue;
        line.remove(heading);
        // The removal inside this condition is what strips closing hashes: "## Scope ##" arrives
        // as "Scope ##" and leaves as "Scope".
        if (line.remove(closingHashes).isEmpty() && !lines.isEmpty() && !lines.last().isEmpty())
            line.clear();
        line.remove(quote);
        line.replace(bullet, QStringLiteral("\\1\u2022 "));
        // The outer bars give empty cells, which are dropped: "| A | B |" splits into four cells,
        // two of them empty, and becomes "A – B". Empty inner cells vanish too.
        if (line.contains(QLatin1Char('|'))) {
            // A table row: its cells, one after the other.
            QStringList cells = line.split(QLatin1Char('|'));
            for (QString& cell : cells)
                cell = cell.trimmed();
            cells.removeAll(QString());
            line = cells.join(QStringLiteral(" \u2013 "));
        }
        line.replace(link, QStringLiteral("\\1"));
        // Strong comes before emphasis, so that paired double marks are gone when single stars are
        // looked for. A double star without a partner is removed just below.
        line.replace(strong, QStringLiteral("\\2"));
        line.replace(emphasis, QStringLiteral("\\1"));
        line.remove(QStringLiteral("**"));
        line.remove(QLatin1Char('`'));
        lines.append(line.trimmed().isEmpty() ? QString() : line.trimmed());
    }
    // Dropped lines can leave several blank ones in a row. They shrink to one, because
    // renderSummary splits at blank lines and would otherwise turn the surplus into extra space.
    return lines.join(QLatin1Char('\n')).replace(blankRun, QStringLiteral("\n\n")).trimmed();
}

bool isDomain(const RhapsodySubsystem::Ptr& package)
{
    // A package that only groups other packages is no domain itself; collectFrom still looks
    // inside it.
    return !package->classes.isEmpty() || !package->types.isEmpty() || !package->statecharts.isEmpty()
        || !package->useCases.isEmpty();
}

void collectFrom(const RhapsodySubsystem::Ptr& package, QList<RhapsodySubsystem::Ptr>& into)
{
    // Returning here drops the whole subtree, not just this package. The match is case-sensitive
    // and at the start of the name: "GVA_Core" is left out, "gva_Core" is not.
    if (package->name.startsWith(QLatin1String("GVA_")) || package->name.startsWith(QLatin1String("LDM_")))
        return;
    if (isDomain(package))
        into.append(package);
    for (const RhapsodySubsystem::Ptr& nested : package->subsystems) {
        if (nested)
            collectFrom(nested, into);
    }
}

const QString summarySystemPrompt = QStringLiteral(
    "You are an expert in UK MoD Def Stan 23-009 Generic Vehicle Architecture (GVA) and SysML modelling. "
    "Provide clear, professional technical summaries suitable for inclusion in an engineering document. "
    "Do not use markdown formatting.");

const QString summaryPromptText = QStringLiteral(
    "You are a defence systems engineer. Summarise the following SysML domain module in 2-3 concise "
    "paragraphs. Explain what the module represents, its key data types and structures, and how it would "
    "typically be used in a Generic Vehicle Architecture (GVA) military vehicle system. Base your summary on "
    "the model structure and any comments/descriptions provided.\n\n%1");

} // namespace

PdfModelExporter::PdfModelExporter(QObject* parent)
    : QObject(parent)
    , titleFont(makeFont(28, QFont::Bold))
    , headingFont(makeFont(18, QFont::Bold))
    , subheadingFont(makeFont(13, QFont::DemiBold))
    , bodyFont(makeFont(10))
    , footerFont(makeFont(8))
    , tocFont(makeFont(11))
{
    // One shot per request: processNextSummary starts it anew, and the handlers for an answer, an
    // error or a cancellation stop it.
    summaryTimer.setSingleShot(true);
    connect(&summaryTimer, &QTimer::timeout, this, &PdfModelExporter::onSummaryTimeout);
}

PdfModelExporter::~PdfModelExporter() = default;

void PdfModelExporter::setProject(const RhapsodyProject::Ptr& newProject)
{
    // The project is read again when the document is drawn, so setting another one while summaries
    // are pending changes the pages, but not the list of domains being summarised.
    project = newProject;
}

void PdfModelExporter::setOptions(const Options& newOptions)
{
    m_options = newOptions;
}

void PdfModelExporter::setSummaryTimeout(int milliseconds)
{
    summaryTimeoutMs = milliseconds;
}

QList<RhapsodySubsystem::Ptr> PdfModelExporter::collectDomains() const
{
    QList<RhapsodySubsystem::Ptr> domains;
    if (!project)
        return domains;
    for (const RhapsodyElement::Ptr& child : project->children) {
        if (auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(child))
            collectFrom(package, domains);
    }
    // Stable, so domains whose names differ only by case keep the model's order.
    std::stable_sort(domains.begin(), domains.end(),
                     [](const RhapsodySubsystem::Ptr& a, const RhapsodySubsystem::Ptr& b) {
                         return a->name.toLower() < b->name.toLower();
                     });
    return domains;
}

// --- Export driver -----------------------------------------------------------------------

void PdfModelExporter::exportToFile(const QString& path)
{
    // Cleared before the first early return: a flag left from an earlier cancel would end this run
    // at once, and finish reports outputPath.
    cancelled = false;
    m_lastError.clear();
    outputPath = path;
    summaries.clear();
    m_tocEntries.clear();
    currentPage = 0;

    if (!project) {
        finish(false, tr("No project loaded"));
        return;
    }
    const QList<RhapsodySubsystem::Ptr> domains = collectDomains();
    if (domains.isEmpty()) {
        finish(false, tr("No domain modules found (after filtering GVA_/LDM_ prefixes)"));
        return;
    }
    emit progressChanged(5, tr("Collected %1 domain modules").arg(domains.size()));

    if (!m_options.includeAiSummaries) {
        renderDocument(path);
    } else if (AiSettings::instance().hasApiKey()) {
        emit progressChanged(10, tr("Generating AI summaries..."));
        generateAiSummaries(domains);
    } else {
        qDebug() << "PdfModelExporter: AI summaries requested but no Anthropic API key configured – skipping";
        renderDocument(path);
    }
}

void PdfModelExporter::cancel()
{
    // The flag goes first, because cancelling the client can run handlers that lead to
    // processNextSummary, which reads it. This method emits no exportComplete itself; the run ends
    // with finish once the chain or the drawing notices the flag.
    cancelled = true;
    if (client)
        client->cancel();
}

void PdfModelExporter::finish(bool success, const QString& error)
{
    // Set before the signal, so that a receiver can already read it. exportComplete is emitted
    // nowhere else, so a path that ends a run has to come through here once.
    if (!success)
        m_lastError = error;
    emit exportComplete(success, outputPath);
}

// --- AI summaries ------------------------------------------------------------------------

void PdfModelExporter::generateAiSummaries(const QList<RhapsodySubsystem::Ptr>& domains)
{
    summaryDomains = domains;
    summaryIndex = 0;
    if (!client)
        client = new AnthropicClient(this);
    // Connected for this run and undone in onAllSummariesComplete. Left in place, a second export
    // would connect twice, and one answer would advance summaryIndex by two.
    connect(client, &AnthropicClient::responseComplete, this, &PdfModelExporter::onSummaryReceived);
    connect(client, &AnthropicClient::errorOccurred, this, &PdfModelExporter::onSummaryFailed);
    // A cancelled request reports only its cancellation; without this the chain would wait
    // for an end that never comes.
    connect(client, &AnthropicClient::cancelled, this, &PdfModelExporter::onSummaryCancelled);
    processNextSummary();
}

void PdfModelExporter::processNextSummary()
{
    if (cancelled || summaryIndex >= summaryDomains.size()) {
        onAllSummariesComplete();
        return;
    }
    const int n = summaryDomains.size();
    const RhapsodySubsystem::Ptr domain = summaryDomains.at(summaryIndex);
    // Summaries take the range from 10 up to 50: with four domains the reports are 10, 20, 30 and
    // 40.
    emit progressChanged(10 + (summaryIndex * 40) / n,
                         tr("AI summary %1/%2: %3").arg(summaryIndex + 1).arg(n).arg(domain->name));
    // The progress report lets the window run its events, which may have cancelled the export.
    if (cancelled) {
        onAllSummariesComplete();
        return;
    }
    client->sendPrompt(summaryPrompt(domain), summarySystemPrompt);
    if (client->isBusy())
        summaryTimer.start(summaryTimeoutMs);
}

QString PdfModelExporter::summaryPrompt(const RhapsodySubsystem::Ptr& domain)
{
    QString context = contextBuilder.buildDomainContext(domain);
    if (!domain->comments.isEmpty()) {
        context += QStringLiteral("\n## Comments\n\n");
        // By comment id, so the same model always gives the same prompt.
        QStringList ids = domain->comments.keys();
        std::sort(ids.begin(), ids.end());
        for (const QString& id : std::as_const(ids))
            context += QStringLiteral("- ") + domain->comments.value(id) + QLatin1Char('\n');
    }
    return QString(summaryPromptText).replace(QStringLiteral("%1"), context);
}

void PdfModelExporter::onSummaryReceived(const QString& response)
{
    summaryTimer.stop();
    if (summaryIndex < summaryDomains.size()) {
        const QString name = summaryDomains.at(summaryIndex)->name;
        summaries.insert(name, response);
        qDebug() << "PdfModelExporter: AI summary for" << name << "(" << response.length() << "chars)";
    }
    scheduleNextSummary();
}

void PdfModelExporter::onSummaryFailed(const QString& error)
{
    summaryTimer.stop();
    if (summaryIndex < summaryDomains.size())
        qWarning() << "PdfModelExporter: AI summary failed for" << summaryDomains.at(summaryIndex)->name << ":"
                   << error;
    scheduleNextSummary();
}

void PdfModelExporter::onSummaryCancelled()
{
    // Reached after a timeout and after cancel alike. Both go on to processNextSummary, which
    // sends the next prompt or, with cancelled set, ends the chain.
    summaryTimer.stop();
    scheduleNextSummary();
}

void PdfModelExporter::onSummaryTimeout()
{
    // The request may have ended already. Its own handler then moves the index, and moving it here
    // as well would skip a domain.
    if (!client || !client->isBusy())
        return;
    if (summaryIndex < summaryDomains.size())
        qWarning() << "PdfModelExporter: AI summary timed out for" << summaryDomains.at(summaryIndex)->name
                   << "after" << summaryTimeoutMs << "ms";
    // Ends the request through the cancelled handler, which moves on to the next domain.
    client->cancel();
}

void PdfModelExporter::scheduleNextSummary()
{
    // Raised before the pause, so processNextSummary finds the next domain. The timer returns to
    // the event loop first, so a new request is not sent from inside the client's own signal, and
    // with this as context the call is dropped if the exporter is destroyed.
    ++summaryIndex;
    QTimer::singleShot(summaryPauseMs, this, &PdfModelExporter::processNextSummary);
}

void PdfModelExporter::onAllSummariesComplete()
{
    qDebug() << "PdfModelExporter: AI summaries complete –" << summaries.size() << "of" << summaryDomains.size();
    if (client)
        client->disconnect(this);
    renderDocument(outputPath);
}

// --- Rendering ---------------------------------------------------------------------------

void PdfModelExporter::setUpWriter(QPdfWriter& writer) const
{
    writer.setResolution(300);
    // In millimetres, A4 landscape is 297 by 210, less 15 and 15 across and 15 and 27 down, which
    // leaves 267 by 168 for content, about 3154 by 1984 pixels at 300 dpi. The deeper bottom
    // margin holds the footer. Both passes set their writer up here, so they break pages at the
    // same height.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(15, 15, 15, 27),
                                     QPageLayout::Millimeter, QMarginsF(0, 0, 0, 0)));
    writer.setTitle((project ? project->name : QString()) + QStringLiteral(" - Domain Model Document"));
    writer.setCreator(QStringLiteral("Quillmar SysML Viewer"));
}

void PdfModelExporter::renderDocument(const QString& path)
{
    // Nothing is drawn for an export that will not be written.
    if (cancelled) {
        finish(false, tr("Export cancelled"));
        return;
    }
    const QList<RhapsodySubsystem::Ptr> domains = collectDomains();
    // Only an estimate, 11 for four domains, shown in the footers of the first pass, whose pages
    // are thrown away; renderPass sets the real number at its end.
    totalPages = 2 * domains.size() + 3;

    // The final file goes through a temporary file beside it and replaces the user's file
    // only when the whole document has been written.
    QSaveFile file(path);
    // Opened before anything is drawn, so a path that cannot be written fails early. On the
    // returns below without commit, QSaveFile discards what was written.
    if (!file.open(QIODevice::WriteOnly)) {
        finish(false, tr("Failed to open PDF file for writing: %1").arg(path));
        return;
    }

    // The scene indexes the whole project when it is given one: once per export, not per page.
    diagramScene()->setProject(project);

    // First pass, into memory: counts the pages, so the contents and the footers can name
    // them in the second.
    m_tocEntries.clear();
    // Rows with page 0 stand in until renderDomainSection fills them. The first pass needs them
    // all, so that its contents take as many pages as in the second; otherwise the page numbers
    // found could be too low.
    for (const RhapsodySubsystem::Ptr& domain : domains)
        m_tocEntries.append({domain->name, firstStereotype(domain), 0, int(domain->classes.size()),
                             int(domain->types.size())});
    {
        QBuffer memory;
        memory.open(QIODevice::WriteOnly);
        QPdfWriter writer(&memory);
        setUpWriter(writer);
        if (!renderPass(writer, domains, true)) {
            finish(false, tr("Failed to open PDF file for writing: %1").arg(path));
            return;
        }
    }
    // While drawing, progress is reported in the first pass only, so a cancel from a progress
    // handler shows up here, before the real file is drawn.
    if (cancelled) {
        finish(false, tr("Export cancelled"));
        return;
    }

    bool written = false;
    {
        // The block destroys the writer before commit, so it has nothing left to write when the
        // file is moved into place.
        QPdfWriter writer(&file);
        setUpWriter(writer);
        written = renderPass(writer, domains, false);
    }
    // The order matters: commit runs only after a full pass that was not cancelled. In the other
    // cases the user's file stays as it was.
    if (!written || cancelled || !file.commit()) {
        finish(false, cancelled ? tr("Export cancelled") : tr("Failed to write final PDF: %1").arg(path));
        return;
    }
    emit progressChanged(100, tr("Export complete"));
    finish(true);
}

bool PdfModelExporter::renderPass(QPdfWriter& writer, const QList<RhapsodySubsystem::Ptr>& domains,
                                  bool reportProgress)
{
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const int n = domains.size();

    if (reportProgress)
        emit progressChanged(50, tr("Writing cover page..."));
    // The writer opens with a page in place, so the cover counts as 1 without newPage.
    currentPage = 1;
    renderCoverPage(painter, writer);
    renderPageFooter(painter, writer, currentPage);

    newPage(painter, writer);
    renderPageFooter(painter, writer, currentPage);
    renderTableOfContents(painter, writer);

    if (m_options.includeDependencyOverview) {
        newPage(painter, writer);
        overviewPage = currentPage;
        renderPageFooter(painter, writer, currentPage);
        renderDependencyOverview(painter, writer);
    }

    for (int i = 0; i < n && !cancelled; ++i) {
        const RhapsodySubsystem::Ptr& domain = domains.at(i);
        if (reportProgress) {
            // Runs from 55 up to 95: four domains report 55, 65, 75 and 85. A handler may cancel
            // during the report, hence the test after it.
            emit progressChanged(55 + (i * 40) / n,
                                 tr("Rendering domain %1/%2: %3").arg(i + 1).arg(n).arg(domain->name));
            if (cancelled)
                break;
        }
        newPage(painter, writer);
        renderPageFooter(painter, writer, currentPage);
        renderDomainSection(painter, writer, domain, i);
    }
    totalPages = currentPage;
    return painter.end();
}

void PdfModelExporter::newPage(QPainter& painter, QPdfWriter& writer)
{
    Q_UNUSED(painter);
    // Page and counter move together; a page started elsewhere would put the later numbers out by
    // one. The footer is the caller's task.
    writer.newPage();
    ++currentPage;
}

QRectF PdfModelExporter::pageRect(QPdfWriter& writer) const
{
    return QRectF(0, 0, writer.width(), writer.height());
}

void PdfModelExporter::drawWrappedText(QPainter& painter, const QRectF& rect, const QString& text,
                                       const QFont& font, int flags)
{
    // Of the flags only horizontal centring is used; anything else aligns left, and the text
    // starts at the top. Words beyond the foot of the rectangle are clipped, not moved to another
    // page.
    const int horizontal = (flags & Qt::AlignHCenter) ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.save();
    painter.setFont(font);
    painter.setClipRect(rect);
    painter.drawText(rect, horizontal | Qt::AlignTop | Qt::TextWordWrap, text);
    painter.restore();
}

void PdfModelExporter::renderCoverPage(QPainter& painter, QPdfWriter& writer)
{
    const QRectF r = pageRect(writer);
    const qreal m = r.y() + r.height() / 2;
    const QFont markingFont = makeFont(14, QFont::Bold);
    const QFont subtitleFont = makeFont(16);
    const QFont dateFont = makeFont(12);
    const QFont generatorFont = makeFont(9);
    // Metrics are taken for the writer, so heights come in its 300 dpi pixels; metrics for a
    // screen of lower resolution would make the boxes too small for the text.
    const auto height = [&](const QFont& font) { return QFontMetricsF(font, &writer).height(); };
    const auto draw = [&](const QFont& font, const QColor& colour, const QRectF& rect, int alignment,
                          const QString& text) {
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(rect, alignment, text);
    };

    qreal h = height(markingFont);
    draw(markingFont, Qt::red, QRectF(r.x(), r.y(), r.width(), 2 * h), Qt::AlignHCenter | Qt::AlignTop,
         m_options.classificationMarking);
    h = height(titleFont);
    draw(titleFont, Qt::black, QRectF(r.x(), m - 3 * h, r.width(), 2 * h), Qt::AlignCenter,
         project ? project->name : QString());
    h = height(subtitleFont);
    draw(subtitleFont, QColor(80, 80, 80), QRectF(r.x(), m - h, r.width(), 2 * h), Qt::AlignCenter,
         tr("Domain Model Document"));
    h = height(dateFont);
    draw(dateFont, QColor(120, 120, 120), QRectF(r.x(), m + 3 * h, r.width(), 2 * h), Qt::AlignCenter,
         QLocale(QLocale::English).toString(QDate::currentDate(), QStringLiteral("dd MMMM yyyy")));
    h = height(generatorFont);
    draw(generatorFont, QColor(160, 160, 160), QRectF(r.x(), r.y() + r.height() - 3 * h, r.width(), 2 * h),
         Qt::AlignCenter, tr("Generated by Quillmar SysML Viewer"));
    h = height(markingFont);
    draw(markingFont, Qt::red, QRectF(r.x(), r.y() + r.height() - h, r.width(), h),
         Qt::AlignHCenter | Qt::AlignBottom, m_options.classificationMarking);
}

void PdfModelExporter::renderPageFooter(QPainter& painter, QPdfWriter& writer, int pageNumber)
{
    const qreal d = writer.resolution();
    const qreal width = writer.width();
    // This is 12 mm in pixels, about 142 at 300 dpi. The line sits 0.2 f below the content and the
    // text boxes end 1.2 f, or 14.4 mm, below it, inside the 27 mm bottom margin of setUpWriter. A
    // change to either has to keep the footer within the margin.
    const qreal f = d * 12 / 25.4;
    const qreal y = writer.height() + 0.2 * f;

    painter.save();
    painter.setPen(QPen(QColor(180, 180, 180), 1, Qt::SolidLine));
    painter.drawLine(QPointF(0, y), QPointF(width, y));

    QFont marking = footerFont;
    marking.setBold(true);
    painter.setFont(marking);
    painter.setPen(Qt::red);
    painter.drawText(QRectF(0, y, width, f), Qt::AlignCenter, m_options.classificationMarking);

    painter.setFont(footerFont);
    painter.setPen(QColor(100, 100, 100));
    painter.drawText(QRectF(0, y, width - 10, f), Qt::AlignRight | Qt::AlignVCenter,
                     tr("Page %1 of %2").arg(pageNumber).arg(totalPages));
    painter.drawText(QRectF(10, y, width, f), Qt::AlignLeft | Qt::AlignVCenter, project ? project->name : QString());
    painter.restore();
}

void PdfModelExporter::renderTableOfContents(QPainter& painter, QPdfWriter& writer)
{
    QRectF r = pageRect(writer);
    const QFont titleRowFont = makeFont(11, QFont::DemiBold);
    const QFont detailFont = makeFont(9);
    const QFontMetricsF heading(headingFont, &writer);
    const QFontMetricsF toc(tocFont, &writer);
    const QFontMetricsF titleRow(titleRowFont, &writer);
    const QFontMetricsF detail(detailFont, &writer);
    const qreal rowStep = 1.8 * heading.height();
    const QPen dotted(QColor(180, 180, 180), 1, Qt::DotLine);

    painter.setFont(headingFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(r.x(), r.y(), r.width(), 2 * heading.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Table of Contents"));
    qreal y = r.y() + 3 * heading.height();

    // Captures y by reference, so a call draws on the row y stands at then. The title starts at 20
    // and the leader at the title's width plus 30, which leaves a gap of 10 before the dots, as
    // there is after them; a title too long for that gets no leader.
    const auto pageNumberAndLeader = [&](const QString& number, qreal titleAdvance) {
        painter.setFont(tocFont);
        painter.setPen(QColor(60, 60, 60));
        const qreal numberAdvance = toc.horizontalAdvance(number);
        painter.drawText(QPointF(r.x() + r.width() - numberAdvance - 10, y), number);
        const qreal start = r.x() + titleAdvance + 30;
        const qreal end = r.x() + r.width() - numberAdvance - 20;
        if (start < end) {
            painter.setPen(dotted);
            painter.drawLine(QPointF(start, y - 2), QPointF(end, y - 2));
        }
    };

    if (m_options.includeDependencyOverview) {
        const QString title = tr("Domain Dependencies Overview");
        painter.setFont(tocFont);
        painter.setPen(QColor(60, 60, 60));
        painter.drawText(QPointF(r.x() + 20, y), title);
        pageNumberAndLeader(QString::number(overviewPage), toc.horizontalAdvance(title));
        y += rowStep;
    }
    y += rowStep / 2;

    for (const TocEntry& entry : std::as_const(m_tocEntries)) {
        // Two row steps are kept free for the title and the detail line beneath it. Page breaks
        // depend on the number of rows and not on the page numbers, so both passes need the same
        // count of contents pages.
        if (y > r.y() + r.height() - 2 * rowStep) {
            // A contents page of its own: its footer, then the rows go on at the top.
            newPage(painter, writer);
            renderPageFooter(painter, writer, currentPage);
            r = pageRect(writer);
            y = r.y() + 2 * detail.height();
        }
        const QString title = withStereotype(entry.title, entry.stereotype);
        painter.setFont(titleRowFont);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(r.x() + 20, y), title);
        pageNumberAndLeader(QString::number(entry.pageNumber), titleRow.horizontalAdvance(title));

        painter.setFont(detailFont);
        painter.setPen(QColor(120, 120, 120));
        const qreal baseline = y + 1.3 * detail.height();
        painter.drawText(QPointF(r.x() + 40, baseline),
                         tr("  (%1 blocks, %2 types)").arg(entry.blockCount).arg(entry.typeCount));
        y = baseline + rowStep;
    }
}

DiagramScene* PdfModelExporter::diagramScene()
{
    if (!scene) {
        // Made on first use, owned through the parent, and shared by the diagrams of both passes,
        // so what one display call shows must be drawn before the next call.
        scene = new DiagramScene(this);
        // Nothing edits the model while a document is drawn.
        scene->setModelHeldStill(true);
    }
    return scene;
}

void PdfModelExporter::renderDependencyOverview(QPainter& painter, QPdfWriter& writer)
{
    const QRectF r = pageRect(writer);
    const qreal h = QFontMetricsF(headingFont, &writer).height();
    painter.setFont(headingFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(r.x(), r.y(), r.width(), 2 * h), Qt::AlignLeft | Qt::AlignVCenter,
                     tr("Domain Dependencies Overview"));

    DiagramScene* overview = diagramScene();
    overview->displayDomainDependencies();
    const QRectF bounds = overview->itemsBoundingRect();
    // Without package boxes the scene holds only its note; the page says it in its own font.
    if (!overview->m_packageItems.isEmpty() && bounds.width() > 0 && bounds.height() > 0) {
        renderScene(*overview, painter, QRectF(r.x(), r.y() + 3 * h, r.width(), r.height() - 4 * h),
                    bounds.adjusted(-20, -20, 20, 20));
        return;
    }
    // A project without domain packages: say so rather than leave the page blank.
    painter.setPen(QColor(80, 80, 80));
    drawWrappedText(painter, QRectF(r.x(), r.y() + 3 * h, r.width(), r.height() - 4 * h),
                    DiagramScene::noDomainPackagesText(), bodyFont, Qt::AlignLeft);
}

void PdfModelExporter::renderDomainSection(QPainter& painter, QPdfWriter& writer,
                                           const RhapsodySubsystem::Ptr& domain, int index)
{
    // Taken now, since a long summary or a diagram moves currentPage on before the contents entry
    // is made.
    const int sectionPage = currentPage;
    const QRectF r = pageRect(writer);
    const QString stereotype = firstStereotype(domain);

    painter.setFont(headingFont);
    painter.setPen(Qt::black);
    const QFontMetricsF heading(headingFont, &writer);
    painter.drawText(QPointF(r.x(), r.y() + heading.ascent()),
                     withStereotype(QStringLiteral("%1. %2").arg(index + 1).arg(domain->name), stereotype));
    qreal y = r.y() + 1.5 * heading.height();

    painter.setPen(QPen(QColor(200, 200, 200), 2, Qt::SolidLine));
    painter.drawLine(QPointF(r.x(), y), QPointF(r.x() + r.width(), y));
    y += 15;

    const QString description = domain->plainDescription();
    if (!description.isEmpty()) {
        const QFont descriptionFont = makeFont(10, QFont::Normal, true);
        const QFontMetricsF metrics(descriptionFont, &writer);
        const QRectF box(r.x(), y, r.width(), 0.15 * r.height());
        painter.setPen(QColor(80, 80, 80));
        drawWrappedText(painter, box, description, descriptionFont, Qt::AlignLeft);
        // Below the text as drawn (line breaks included), at most the clipped box.
        const qreal used = metrics.boundingRect(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, description)
                               .height();
        // At least one line and at most the box: with a box of 298 and a line of 45, a text of 120
        // takes 120 and one of 500 takes 298.
        y += std::min(std::max(used, metrics.height()), box.height()) + 10;
    }

    // Missing when summaries are off, the request failed or it timed out; the section then goes
    // straight on to the statistics. renderSummary returns the height it ended at, possibly on a
    // later page.
    const auto summary = summaries.constFind(domain->name);
    if (summary != summaries.constEnd())
        y = renderSummary(painter, writer, plainSummaryText(*summary), y) + 15;

    const QFont statisticsFont = makeFont(9);
    const QFontMetricsF statistics(statisticsFont, &writer);
    // After a summary that fills its page the line would run into the footer, so it moves to the
    // top of a new one.
    if (y + statistics.height() > r.y() + r.height()) {
        newPage(painter, writer);
        renderPageFooter(painter, writer, currentPage);
        y = r.y();
    }
    painter.setFont(statisticsFont);
    painter.setPen(QColor(100, 100, 100));
    painter.drawText(QPointF(r.x(), y + statistics.ascent()),
                     tr("Blocks: %1  |  Types: %2  |  Use Cases: %3  |  Statecharts: %4")
                         .arg(domain->classes.size())
                         .arg(domain->types.size())
                         .arg(domain->useCases.size())
                         .arg(domain->statecharts.size()));

    if (m_options.includeClassDiagrams && !domain->classes.isEmpty())
        renderClassDiagram(painter, writer, domain);
    if (m_options.includeStateDiagrams && !domain->statecharts.isEmpty())
        renderStateDiagrams(painter, writer, domain);
    if (m_options.includeUseCaseDiagrams && !domain->useCases.isEmpty())
        renderUseCaseDiagram(painter, writer, domain);

    const TocEntry entry{domain->name, stereotype, sectionPage, int(domain->classes.size()),
                         int(domain->types.size())};
    // index is the domain's place in the sorted list, the same as that of its placeholder row,
    // which is replaced and not added to, so the number of rows stays.
    if (index < m_tocEntries.size())
        m_tocEntries[index] = entry;
    else
        m_tocEntries.append(entry);
}

qreal PdfModelExporter::renderSummary(QPainter& painter, QPdfWriter& writer, const QString& text, qreal y)
{
    const QRectF r = pageRect(writer);
    const qreal bottom = r.y() + r.height();
    const QFontMetricsF sub(subheadingFont, &writer);
    const QFontMetricsF body(bodyFont, &writer);
    const qreal lineStep = body.lineSpacing();
    const qreal textX = r.x() + 10;
    const qreal width = r.width() - 20;
    const QColor bar(0, 102, 204);

    // The heading never stands alone at the foot of a page.
    if (y + 1.3 * sub.height() + lineStep > bottom) {
        newPage(painter, writer);
        renderPageFooter(painter, writer, currentPage);
        y = r.y();
    }
    painter.setFont(subheadingFont);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(r.x(), y + sub.ascent()), tr("Summary"));
    y += 1.3 * sub.height();

    // Each line is laid out at its real height; what does not fit goes on to the next page.
    qreal barTop = y;
    painter.setFont(bodyFont);
    painter.setPen(QColor(40, 40, 40));
    const QStringList paragraphs = text.split(QStringLiteral("\n\n"));
    for (int p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            y += 0.6 * lineStep;
        for (const QString& hardLine : paragraphs.at(p).split(QLatin1Char('\n'))) {
            QTextLayout layout(hardLine, bodyFont, &writer);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                // The width must be set before the line is used: it decides how much text
                // textLength reports and where the next line begins.
                line.setLineWidth(width);
                if (y + lineStep > bottom) {
                    // The bar beside the text is drawn in pieces. This page's piece must be
                    // finished before newPage, as the painter cannot go back; barTop then starts
                    // the next piece at the top.
                    painter.fillRect(QRectF(r.x(), barTop, 3, y - barTop), bar);
                    newPage(painter, writer);
                    renderPageFooter(painter, writer, currentPage);
                    painter.setFont(bodyFont);
                    painter.setPen(QColor(40, 40, 40));
                    y = r.y();
                    barTop = y;
                }
                // Drawn from the source text and not through the layout, because lines of one
                // layout may land on different pages. y is the top of the line, so adding the
                // ascent gives the baseline; trimming drops the space left at a wrap.
                painter.drawText(QPointF(textX, y + body.ascent()),
                                 hardLine.mid(line.textStart(), line.textLength()).trimmed());
                y += lineStep;
            }
            layout.endLayout();
        }
    }
    painter.fillRect(QRectF(r.x(), barTop, 3, y - barTop), bar);
    return y;
}

void PdfModelExporter::renderDiagramPage(QPainter& painter, QPdfWriter& writer, const QString& title)
{
    const QRectF bounds = scene->itemsBoundingRect();
    // Tested before newPage, so an empty diagram leaves no blank page, and renderScene gets no
    // source of zero size.
    if (!(bounds.width() > 0 && bounds.height() > 0))
        return;
    newPage(painter, writer);
    renderPageFooter(painter, writer, currentPage);
    const QRectF r = pageRect(writer);
    const QFontMetricsF sub(subheadingFont, &writer);
    painter.setFont(subheadingFont);
    painter.setPen(Qt::black);
    painter.drawText(QPointF(r.x(), r.y() + sub.ascent()), title);
    renderScene(*scene, painter, QRectF(r.x(), r.y() + 2 * sub.height(), r.width(), r.height() - 3 * sub.height()),
                bounds.adjusted(-20, -20, 20, 20));
}

void PdfModelExporter::renderClassDiagram(QPainter& painter, QPdfWriter& writer,
                                          const RhapsodySubsystem::Ptr& domain)
{
    DiagramScene* diagram = diagramScene();
    // Must come before renderDiagramPage, which draws what the scene holds at that moment.
    diagram->displayPackage(domain);
    renderDiagramPage(painter, writer, domain->name + QStringLiteral(" \u2014 ") + tr("Class Diagram"));
}

void PdfModelExporter::renderStateDiagrams(QPainter& painter, QPdfWriter& writer,
                                           const RhapsodySubsystem::Ptr& domain)
{
    DiagramScene* diagram = diagramScene();
    for (const RhapsodyStatechart::Ptr& statechart : domain->statecharts) {
        // A null entry is passed over. The others get a page of their own, so three charts with
        // content add three pages.
        if (!statechart)
            continue;
        diagram->displayStatechart(statechart);
        renderDiagramPage(painter, writer,
                          domain->name + QStringLiteral(" \u2014 ") + statechart->name + tr(" State Diagram"));
    }
}

void PdfModelExporter::renderUseCaseDiagram(QPainter& painter, QPdfWriter& writer,
                                            const RhapsodySubsystem::Ptr& domain)
{
    DiagramScene* diagram = diagramScene();
    // By now the state charts are on their pages, so the shared scene is free for this diagram.
    diagram->displayUseCases(domain);
    renderDiagramPage(painter, writer, domain->name + QStringLiteral(" \u2014 ") + tr("Use Case Diagram"));
}

} // namespace quillmar
