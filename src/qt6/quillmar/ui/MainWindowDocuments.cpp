// The window's document exports: the PSM HTML document and the PDF domain model document.
#include "ui/MainWindow.h"

#include "agent/AiSettings.h"
#include "export/PdfModelExporter.h"
#include "widgets/UserDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QProgressDialog>
#include <QUrl>

namespace quillmar {

namespace {

// The proposal of a save dialog: the project name with its spaces replaced, in the home folder.
QString proposedPath(const QString& projectName, const QString& suffix)
{
    // The copy is needed because replace() edits a string in place and projectName is const. Only
    // spaces change: "My Car Model" with "_Domain_Model.pdf" gives "My_Car_Model_Domain_Model.pdf"
    // under the home folder.
    return QDir::homePath() + QLatin1Char('/') + QString(projectName).replace(QLatin1Char(' '), QLatin1Char('_'))
        + suffix;
}

// Blocks until the user answers. Yes is the default button, and any result other than Yes counts
// as a no, so callers need only one branch.
bool askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    DialogRequest request;
    request.kind = DialogRequest::Information;
    request.title = title;
    request.text = text;
    request.buttons = QMessageBox::Yes | QMessageBox::No;
    request.defaultButton = QMessageBox::Yes;
    return UserDialogs::instance()->ask(parent, request).button == QMessageBox::Yes;
}

} // namespace

// Runs start to finish in this call: collect the subsystems, ask for a path, build the HTML in
// memory, write it, then offer to open it. Each early return happens before the target file is
// touched.
void MainWindow::exportPsmDocument()
{
    const QString title = tr("Export PSM Document");
    const RhapsodyProject::Ptr project = m_currentProject;
    if (!project) {
        UserDialogs::warning(this, title, tr("No project is currently loaded.\nPlease open a Rhapsody project first."));
        return;
    }

    QList<RhapsodySubsystem::Ptr> packages;
    // Only direct children of the project are looked at, and their order is kept in the list. The
    // cast yields null for every other element type, which drops those children.
    for (const RhapsodyElement::Ptr& child : project->children) {
        if (auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(child))
            packages.append(package);
    }
    // Checked before the save dialog, so the user is not asked for a file name when there is
    // nothing to export.
    if (packages.isEmpty()) {
        UserDialogs::warning(this, title, tr("No subsystems found in the project."));
        return;
    }

    const QString path = UserDialogs::saveFileName(this, title,
                                                   proposedPath(project->name, QStringLiteral("_PSM_Modules.html")),
                                                   tr("HTML Files (*.html);;All Files (*)"));
    // An empty path means no file was chosen; the export ends without a message.
    if (path.isEmpty())
        return;

    // Generation below blocks the GUI thread, so pending events are handled here to let the new
    // label text be painted first.
    m_statusLabel->setText(tr("Generating PSM document..."));
    QApplication::processEvents();

    const QString document = m_mermaidExporter.generatePsmDocument(packages, project->name);
    // Replaced as a whole: a failed write (a full disk) keeps the old file and is reported.
    if (!m_mermaidExporter.exportToFile(document, path)) {
        UserDialogs::critical(this, tr("Export Failed"), tr("Failed to write PSM document to:\n%1").arg(path));
        return;
    }

    m_statusLabel->setText(tr("Exported PSM document to: %1").arg(path));
    if (askYesNo(this, tr("Export Complete"),
                 tr("Exported PSM document with all module diagrams to:\n%1\n\nOpen in browser to view and print to "
                    "PDF?")
                     .arg(path)))
        QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

// Sets up an exporter and a progress dialog, then starts the export; the outcome is handled in the
// exportComplete handler, not after the final call.
void MainWindow::exportPdfDocument()
{
    const QString title = tr("Export PDF Document");
    const RhapsodyProject::Ptr project = m_currentProject;
    if (!project) {
        UserDialogs::warning(this, title, tr("No project is currently loaded.\nPlease open a Rhapsody project first."));
        return;
    }

    const QString path = UserDialogs::saveFileName(this, title,
                                                   proposedPath(project->name, QStringLiteral("_Domain_Model.pdf")),
                                                   tr("PDF Files (*.pdf);;All Files (*)"));
    if (path.isEmpty())
        return;

    // Lives on the heap because the signal handlers use it beyond this setup. The window is its
    // parent and would delete it on destruction; normally the completion handler disposes of it
    // earlier.
    auto* exporter = new PdfModelExporter(this);
    exporter->setProject(project);
    PdfModelExporter::Options options;
    options.classificationMarking = QStringLiteral("OFFICIAL");
    // Summaries are requested only when an API key is configured; the diagrams and the dependency
    // overview are requested regardless.
    options.includeAiSummaries = AiSettings::instance().hasApiKey();
    options.includeClassDiagrams = true;
    options.includeStateDiagrams = true;
    options.includeUseCaseDiagrams = true;
    options.includeDependencyOverview = true;
    exporter->setOptions(options);

    auto* progress = new QProgressDialog(tr("Exporting PDF document..."), tr("Cancel"), 0, 100, this);
    progress->setWindowTitle(title);
    progress->setWindowModality(Qt::WindowModal);
    // Without this, Qt holds the dialog back for its default delay of a few seconds and may not
    // show it for a short export.
    progress->setMinimumDuration(0);
    progress->setValue(0);

    // percent is on the dialog's 0 to 100 scale. Handling events here lets the dialog repaint and
    // a click on Cancel get through while the exporter is working.
    connect(exporter, &PdfModelExporter::progressChanged, this, [progress](int percent, const QString& status) {
        progress->setValue(percent);
        progress->setLabelText(status);
        QApplication::processEvents();
    });
    connect(progress, &QProgressDialog::canceled, exporter, &PdfModelExporter::cancel);
    connect(exporter, &PdfModelExporter::exportComplete, this,
            [this, exporter, progress](bool success, const QString& outputPath) {
                // Closing the dialog reports a cancel; the export is over by now.
                disconnect(progress, nullptr, exporter, nullptr);
                progress->close();
                progress->deleteLater();
                if (success) {
                    m_statusLabel->setText(tr("Exported PDF document to: %1").arg(outputPath));
                    if (askYesNo(this, tr("Export Complete"),
                                 tr("Exported domain model document to:\n%1\n\nOpen the PDF?").arg(outputPath)))
                        QDesktopServices::openUrl(QUrl::fromLocalFile(outputPath));
                } else {
                    UserDialogs::critical(this, tr("Export Failed"),
                                          tr("Failed to export PDF document:\n%1").arg(exporter->lastError()));
                }
                // Deferred because the exporter is the sender of the signal being handled, and
                // deleting it directly would pull it away beneath its own emit. lastError() above
                // also still needs it.
                exporter->deleteLater();
            });

    // Must come last: options and connections have to be in place before work starts, or an early
    // progress or completion signal would be missed.
    exporter->exportToFile(path);
}

} // namespace quillmar
