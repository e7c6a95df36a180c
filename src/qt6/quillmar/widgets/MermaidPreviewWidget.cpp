/*
 * Turns Mermaid source into a web page, shows it in an embedded browser and saves the result as
 * PDF, HTML or PNG. loadDiagram builds the page, raises the load number and hands the page over
 * inline or through a temporary file. The browser's load report starts checkRendered, which polls
 * until Mermaid has drawn, and finishLoad announces the outcome. PDF and PNG export need that
 * success, while HTML export works from the stored source alone. PDF printing is asynchronous and
 * goes through a queue. A request filter on the widget's own profile limits what the page may
 * fetch.
 */
#include "widgets/MermaidPreviewWidget.h"

#include "model/FileReplacer.h"
#include "widgets/UserDialogs.h"

#include <QAction>
#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QTemporaryFile>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

namespace quillmar {

namespace {

// setHtml hands the page over as a percent-encoded data URL, which the browser caps at
// 2 MiB; encoding may triple a byte.
constexpr qsizetype kInlinePageLimit = 600 * 1000;
// How often and how long to ask the page whether Mermaid has drawn the diagram.
constexpr int kRenderPollMs = 50;
// 2400 polls 50 ms apart give Mermaid about two minutes, plus the time the page takes to answer; a
// diagram still pending after that counts as failed.
constexpr int kRenderPollAttempts = 2400;

// The page may load itself and the Mermaid module's files, nothing else: no other file,
// no other server.
class MermaidOnlyFilter : public QWebEngineUrlRequestInterceptor
{
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    // Returning without touching info lets a request through, so each early return below is one
    // permission and whatever reaches the end is blocked.
    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        // An inline page itself arrives as a data URL, so without this exception setHtml would
        // show nothing.
        if (scheme == u"data" || scheme == u"blob" || scheme == u"about")
            return;
        // The temporary page file passes only as the main document and only under its exact
        // address; a script or frame asking for the same file is blocked.
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame
            && url == pageUrl)
            return;
        // Section 0 to -2 cuts off the file name: "x/y/mermaid.mjs" becomes "x/y", and the slash
        // is put back. Without that slash a neighbour such as "x/yz/other.mjs" would match too.
        const QString folder = MermaidExporter::mermaidModuleUrl().section(QLatin1Char('/'), 0, -2)
            + QLatin1Char('/');
        if (!url.isLocalFile() && url.toString().startsWith(folder))
            return;
        qWarning() << "Mermaid preview blocked a request for" << url.toString();
        info.block(true);
    }

    // Address of the temporary page file, empty while the page is inline. loadDiagram must set it
    // before the browser starts to load, or the page's own request is blocked.
    QUrl pageUrl;
};

} // namespace

MermaidPreviewWidget::MermaidPreviewWidget(QWidget *parent)
    : QWidget(parent)
{
    setupUi();
}

MermaidPreviewWidget::~MermaidPreviewWidget()
{
    // The page must go before the profile it uses. A print still running answers as the page
    // goes; no export waits for it any more.
    m_pdfQueue.clear();
    // The page is a child of the view and goes with it, while the profile is a child of this
    // widget and is deleted later, by the base class. Members are still alive here, so a print
    // callback can read the cleared queue.
    delete m_webView;
}

void MermaidPreviewWidget::setupUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Creates m_toolbar, so it has to run before the toolbar is put into the layout.
    setupToolbar();
    layout->addWidget(m_toolbar, 0);

    // An own profile without storage, so the preview's settings and filter touch nothing else.
    m_profile = new QWebEngineProfile(this);
    // The profile as parent frees the filter and is also how loadDiagram finds it again.
    m_profile->setUrlRequestInterceptor(new MermaidOnlyFilter(m_profile));
    m_webView = new QWebEngineView(this);
    m_webView->setObjectName(QStringLiteral("webView"));
    m_webView->setPage(new QWebEnginePage(m_profile, m_webView));
    m_webView->setMinimumSize(400, 300);
    // These settings belong to the view's current page, so the page on the own profile must be in
    // place first.
    QWebEngineSettings *settings = m_webView->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    // The module comes from a server; every other remote or file request is filtered out.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    connect(m_webView, &QWebEngineView::loadFinished, this, &MermaidPreviewWidget::onLoadFinished);
    layout->addWidget(m_webView, 1);

    auto *statusBar = new QWidget(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setStyleSheet(QStringLiteral(
        "background: #012141; color: #00FFFF; border-top: 1px solid #0072FF;"));
    auto *statusLayout = new QHBoxLayout(statusBar);
    statusLayout->setContentsMargins(8, 4, 8, 4);
    m_statusLabel = new QLabel(tr("Ready"), statusBar);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusLayout->addWidget(m_statusLabel);
    statusLayout->addStretch();
    m_progressBar = new QProgressBar(statusBar);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setMaximumWidth(150);
    m_progressBar->setMaximumHeight(16);
    m_progressBar->hide();
    statusLayout->addWidget(m_progressBar);
    layout->addWidget(statusBar);
}

// The buttons call the export overloads without a path, which pass an empty one on, so that
// askPath opens a save dialog.
void MermaidPreviewWidget::setupToolbar()
{
    m_toolbar = new QToolBar(tr("Mermaid Preview"), this);
    m_toolbar->setObjectName(QStringLiteral("toolbar"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setStyleSheet(QStringLiteral(
        "QToolBar { background: #012141; border-bottom: 1px solid #0072FF; spacing: 4px; "
        "padding: 4px; }"
        "QToolButton { background: transparent; color: #00FFFF; border: 1px solid transparent; "
        "border-radius: 4px; padding: 4px 8px; }"
        "QToolButton:hover { background: #0a3a5c; border-color: #0072FF; }"
        "QToolButton:pressed { background: #0072FF; }"
        "QLabel { color: #00FFFF; padding: 0 8px; }"));

    // The slots handed in take no argument, so the checked flag of triggered is dropped.
    auto addAction = [this](const QString &text, const QString &tip, auto slot) {
        auto *action = new QAction(text, this);
        action->setToolTip(tip);
        connect(action, &QAction::triggered, this, slot);
        m_toolbar->addAction(action);
    };
    addAction(tr("Export PDF"), tr("Export diagram to PDF file"), [this] { exportToPdf(); });
    addAction(tr("Export HTML"), tr("Export diagram to standalone HTML file"),
              [this] { exportToHtml(); });
    addAction(tr("Export PNG"), tr("Export diagram to PNG image"), [this] { exportToPng(); });
    m_toolbar->addSeparator();
    addAction(QStringLiteral("\u2212"), tr("Zoom out"), [this] { zoomOut(); });
    m_zoomLabel = new QLabel(QStringLiteral("100%"), this);
    m_zoomLabel->setObjectName(QStringLiteral("zoomLabel"));
    m_zoomLabel->setMinimumWidth(50);
    m_zoomLabel->setAlignment(Qt::AlignCenter);
    m_toolbar->addWidget(m_zoomLabel);
    addAction(QStringLiteral("+"), tr("Zoom in"), [this] { zoomIn(); });
    addAction(tr("Reset"), tr("Reset zoom to 100%"), [this] { resetZoom(); });
    m_toolbar->addSeparator();
    addAction(tr("Refresh"), tr("Reload the diagram"), [this] { refresh(); });
}

// Serves both the preview and the HTML export, so the exported file holds the same page as the one
// shown.
QString MermaidPreviewWidget::generateHtml(const QString &mermaidCode, const QString &title) const
{
    return m_exporter.wrapInHtml(mermaidCode, title);
}

// Returns before anything is drawn; the outcome comes later through diagramLoaded or
// errorOccurred. Only a page file that cannot be written is reported before the return. Until
// success m_loaded stays false, so PDF and PNG export refuse to run.
void MermaidPreviewWidget::loadDiagram(const QString &mermaidCode, const QString &title)
{
    m_mermaidCode = mermaidCode;
    m_title = title;
    m_loaded = false;
    // Must change before the new page starts: checks of the older page see another number and
    // stop, and onLoadFinished sees that this load has not been checked yet.
    ++m_loadGeneration;
    m_statusLabel->setText(tr("Loading diagram..."));
    // A range from 0 to 0 makes the bar show activity without a percentage.
    m_progressBar->setRange(0, 0);
    m_progressBar->show();

    const QString html = generateHtml(mermaidCode, title);
    const QByteArray bytes = html.toUtf8();
    // MermaidOnlyFilter has no Q_OBJECT, so findChild can only look for its base class. The cast
    // holds as long as setupUi's filter is the one interceptor below the profile.
    auto *filter = static_cast<MermaidOnlyFilter *>(
        m_profile->findChild<QWebEngineUrlRequestInterceptor *>());
    // At the limit 600,000 bytes grow to at most 1,800,000 when each takes three characters, which
    // leaves room below 2,097,152. The UTF-8 size counts, not the number of characters.
    if (bytes.size() <= kInlinePageLimit) {
        // Withdraws the permission for a page file of an earlier load.
        filter->pageUrl = QUrl();
        m_webView->setHtml(html, QUrl(QStringLiteral("qrc:/")));
        return;
    }
    auto file = std::make_unique<QTemporaryFile>(QDir::tempPath()
                                                 + QStringLiteral("/quillmar-mermaid-XXXXXX.html"));
    // Writing may only fill a buffer, so flush is part of the test: a full disk can show up as
    // late as that. A short write counts as a failure too.
    if (!file->open() || file->write(bytes) != bytes.size() || !file->flush()) {
        qWarning() << "Cannot write the diagram page:" << file->errorString();
        // Marks this load as already checked, so that a late report from the previous page does
        // not start a check for it.
        m_checkedGeneration = m_loadGeneration;
        finishLoad(false);
        return;
    }
    // Closing keeps the file on disk and its name valid; a QTemporaryFile removes it when the
    // object is destroyed.
    file->close();
    filter->pageUrl = QUrl::fromLocalFile(file->fileName());
    m_webView->load(filter->pageUrl);
    // Keeps the new file for as long as its page may be read; dropped at the end of this method,
    // it would vanish before the browser loads it. The file of an earlier page is deleted here.
    m_pageFile = std::move(file);
}

void MermaidPreviewWidget::refresh()
{
    // loadDiagram receives references to the very members it assigns. That works with QString's
    // self-assignment, but clearing the members first would lose the text.
    if (!m_mermaidCode.isEmpty())
        loadDiagram(m_mermaidCode, m_title);
}

void MermaidPreviewWidget::onLoadFinished(bool ok)
{
    // A load that a newer one replaced may report too, even as failed; so the first report
    // after a load starts one check, and the page itself decides: loaded is not drawn, as
    // Mermaid draws afterwards and may draw an error diagram. A page that failed to load
    // has no Mermaid and fails the check.
    Q_UNUSED(ok);
    // If loads 1 and 2 follow each other and both report after the second started, the first
    // report finds 0 against 2, stores 2 and starts the check; the second finds 2 against 2 and
    // returns.
    if (m_checkedGeneration == m_loadGeneration)
        return;
    m_checkedGeneration = m_loadGeneration;
    checkRendered(m_loadGeneration, 0);
}

// Asks the page once and leaves the rest to the callback, which drops an outdated answer, asks
// again after a pause or ends the load. Nothing blocks in between.
void MermaidPreviewWidget::checkRendered(int generation, int attempt)
{
    // The answer comes later and may find the widget gone; the QPointer is null by then.
    QPointer<MermaidPreviewWidget> self(this);
    m_webView->page()->runJavaScript(
        MermaidExporter::renderStatusScript(), [self, generation, attempt](const QVariant &value) {
            if (!self || generation != self->m_loadGeneration)
                return;
            const QString status = value.toString();
            // After the last attempt "pending" falls through to the test below, where it does not
            // count as "ok" and so ends the load as failed.
            if (status == u"pending" && attempt < kRenderPollAttempts) {
                QTimer::singleShot(kRenderPollMs, self, [self, generation, attempt] {
                    // Tested again because another load may have started during the pause.
                    if (self && generation == self->m_loadGeneration)
                        self->checkRendered(generation, attempt + 1);
                });
                return;
            }
            // The status holds one word for each diagram, and all must be "ok": "ok,ok" gives 2 of
            // 2 and passes, "ok,error" gives 1 of 2 and fails. An answer without text fails as
            // well.
            const QStringList diagrams = status.split(QLatin1Char(','));
            self->finishLoad(!status.isEmpty()
                             && diagrams.count(QStringLiteral("ok")) == diagrams.size());
        });
}

void MermaidPreviewWidget::finishLoad(bool rendered)
{
    // The bar is shared with PDF export and stays visible while a print is queued.
    if (m_pdfQueue.isEmpty())
        m_progressBar->hide();
    if (rendered) {
        // Set before the signal, so that a listener can export straight away.
        m_loaded = true;
        m_statusLabel->setText(tr("Diagram loaded"));
        qInfo() << "Mermaid diagram rendered successfully";
        emit diagramLoaded();
        return;
    }
    m_statusLabel->setText(tr("Error loading diagram"));
    qWarning() << "Failed to render Mermaid diagram";
    emit errorOccurred(QStringLiteral("Failed to render Mermaid diagram"));
}

// Returns an empty path only if none was given and the dialog yielded none; callers then stop
// silently. The suffix test ignores case: "plan" becomes "plan.pdf", while "plan.PDF" stays as it
// is.
QString MermaidPreviewWidget::askPath(const QString &given, const QString &caption,
                                      const QString &filter, const QString &suffix)
{
    QString path = given;
    if (path.isEmpty())
        path = UserDialogs::saveFileName(this, caption, QString(), filter);
    if (path.isEmpty())
        return {};
    if (!path.endsWith(suffix, Qt::CaseInsensitive))
        path += suffix;
    return path;
}

void MermaidPreviewWidget::reportSuccess(const QString &status, const QString &logText,
                                         const QString &filePath)
{
    m_statusLabel->setText(status);
    qInfo() << logText << filePath;
    // Listeners hear of the export before the message is shown.
    emit exportCompleted(filePath);
    UserDialogs::information(this, tr("Export Complete"),
                             tr("Diagram exported to:\n%1").arg(filePath));
}

// An empty status leaves the label as it was and skips the log line. HTML export uses this, as it
// sets no "Exporting" text that would have to be replaced.
void MermaidPreviewWidget::reportFailure(const QString &status, const QString &message)
{
    if (!status.isEmpty()) {
        m_statusLabel->setText(status);
        qWarning() << message;
    }
    emit errorOccurred(message);
    UserDialogs::critical(this, tr("Export Error"), message);
}

void MermaidPreviewWidget::exportToPdf()
{
    exportToPdf(QString());
}

void MermaidPreviewWidget::exportToPdf(const QString &filePath)
{
    if (!m_loaded) {
        UserDialogs::warning(this, tr("Export Error"),
                             tr("No diagram loaded to export."));
        return;
    }
    const QString path = askPath(filePath, tr("Export to PDF"), tr("PDF Files (*.pdf)"),
                                 QStringLiteral(".pdf"));
    if (path.isEmpty())
        return;
    m_statusLabel->setText(tr("Exporting to PDF..."));
    m_progressBar->setRange(0, 0);
    m_progressBar->show();
    // The page prints one document at a time; later requests wait their turn.
    m_pdfQueue.append(path);
    // Size 1 means the queue was empty and nothing is printing. Otherwise onPdfPrintingFinished
    // starts this path when its turn comes.
    if (m_pdfQueue.size() == 1)
        startPdfPrinting(path);
}

void MermaidPreviewWidget::startPdfPrinting(const QString &filePath)
{
    // Margins of 20 points are 20/72 inch, about 7 mm.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(20, 20, 20, 20), QPageLayout::Point, QMarginsF(0, 0, 0, 0));
    // The page hands over the document; the file is replaced as a whole, so a failed export
    // leaves an existing file as it was.
    m_webView->page()->printToPdf(
        [this, filePath](const QByteArray &pdf) {
            // While a print runs, its path stays at the head of the queue, so an empty queue means
            // the destructor has cleared it. The answer is then dropped without writing a file or
            // showing a message.
            if (m_pdfQueue.isEmpty())
                return;
            // Empty data means that printing failed; the file is then not touched at all.
            const bool written = !pdf.isEmpty()
                                 && FileReplacer::write(filePath, pdf) == FileReplacer::Result::Written;
            onPdfPrintingFinished(filePath, written);
        },
        layout);
}

// Removes the finished path and starts the next print before reporting. With a and b queued, b is
// already printing while the message about a is shown, and a listener that exports again finds the
// queue up to date.
void MermaidPreviewWidget::onPdfPrintingFinished(const QString &filePath, bool success)
{
    if (!m_pdfQueue.isEmpty())
        m_pdfQueue.removeFirst();
    if (m_pdfQueue.isEmpty())
        m_progressBar->hide();
    else
        startPdfPrinting(m_pdfQueue.first());
    if (success)
        reportSuccess(tr("PDF exported successfully"), QStringLiteral("Exported diagram to PDF:"),
                      filePath);
    else
        reportFailure(tr("PDF export failed"),
                      QStringLiteral("Failed to export PDF to: %1").arg(filePath));
}

void MermaidPreviewWidget::exportToHtml()
{
    exportToHtml(QString());
}

void MermaidPreviewWidget::exportToHtml(const QString &filePath)
{
    // Only the source is needed here, so a diagram that is still loading or failed to draw can be
    // exported as HTML.
    if (m_mermaidCode.isEmpty()) {
        UserDialogs::warning(this, tr("Export Error"),
                             tr("No diagram code to export."));
        return;
    }
    const QString path = askPath(filePath, tr("Export to HTML"), tr("HTML Files (*.html)"),
                                 QStringLiteral(".html"));
    if (path.isEmpty())
        return;
    // Replaced as a whole: a failed write keeps the old file.
    if (FileReplacer::write(path, generateHtml(m_mermaidCode, m_title).toUtf8())
        != FileReplacer::Result::Written) {
        reportFailure(QString(), QStringLiteral("Cannot write to file: %1").arg(path));
        return;
    }
    reportSuccess(tr("HTML exported successfully"), QStringLiteral("Exported diagram to HTML:"),
                  path);
}

void MermaidPreviewWidget::exportToPng()
{
    exportToPng(QString());
}

// Saves a picture of the view widget as it stands, so the current zoom and widget size decide what
// the image contains.
void MermaidPreviewWidget::exportToPng(const QString &filePath)
{
    if (!m_loaded) {
        UserDialogs::warning(this, tr("Export Error"),
                             tr("No diagram loaded to export."));
        return;
    }
    const QString path = askPath(filePath, tr("Export to PNG"), tr("PNG Images (*.png)"),
                                 QStringLiteral(".png"));
    if (path.isEmpty())
        return;
    m_statusLabel->setText(tr("Exporting to PNG..."));
    // Encoded in memory and replaced as a whole: a failed write keeps the old file.
    QByteArray png;
    // The buffer writes into png, which is declared first so that it outlives the buffer.
    QBuffer buffer(&png);
    const bool encoded = buffer.open(QIODevice::WriteOnly) && m_webView->grab().save(&buffer, "PNG");
    if (!encoded || FileReplacer::write(path, png) != FileReplacer::Result::Written) {
        reportFailure(tr("PNG export failed"),
                      QStringLiteral("Failed to export PNG to: %1").arg(path));
        return;
    }
    reportSuccess(tr("PNG exported successfully"), QStringLiteral("Exported diagram to PNG:"), path);
}

void MermaidPreviewWidget::zoomIn()
{
    m_zoomFactor = qMin(m_zoomFactor + 0.1, 3.0);
    applyZoom();
}

void MermaidPreviewWidget::zoomOut()
{
    // Steps down from 100% reach 0.3 and then stop at 0.25 instead of 0.2. Zooming in from there
    // gives 0.35 and 0.45, so the odd steps last until Reset or the upper limit of 3.0.
    m_zoomFactor = qMax(m_zoomFactor - 0.1, 0.25);
    applyZoom();
}

void MermaidPreviewWidget::resetZoom()
{
    m_zoomFactor = 1.0;
    applyZoom();
}

// The zoom methods all end here, which keeps the view, the label and the signal on the same
// factor.
void MermaidPreviewWidget::applyZoom()
{
    m_webView->setZoomFactor(m_zoomFactor);
    updateZoomLabel();
    emit zoomChanged(m_zoomFactor);
}

void MermaidPreviewWidget::updateZoomLabel()
{
    // Steps of 0.1 are not exact in binary, so the product can miss a whole number by a hair;
    // rounding turns both 119.99 and 120.01 into 120.
    m_zoomLabel->setText(QStringLiteral("%1%").arg(qRound(m_zoomFactor * 100)));
}

} // namespace quillmar
