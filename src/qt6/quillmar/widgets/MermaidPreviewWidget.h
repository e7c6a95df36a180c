#pragma once

#include "model/MermaidExporter.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QTemporaryFile;
class QToolBar;
class QWebEngineProfile;
class QWebEngineView;

namespace quillmar {

// Shows one Mermaid diagram in an embedded browser and exports it as PDF, HTML or PNG.
class MermaidPreviewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MermaidPreviewWidget(QWidget *parent = nullptr);
    ~MermaidPreviewWidget() override;

    void loadDiagram(const QString &mermaidCode, const QString &title);
    QString generateHtml(const QString &mermaidCode, const QString &title) const;

signals:
    void diagramLoaded();
    void errorOccurred(const QString &error);
    void exportCompleted(const QString &filePath);
    void zoomChanged(double zoomFactor);

public slots:
    void exportToPdf(const QString &filePath);
    void exportToPdf();
    void exportToHtml(const QString &filePath);
    void exportToHtml();
    void exportToPng(const QString &filePath);
    void exportToPng();
    void zoomIn();
    void zoomOut();
    void resetZoom();
    void refresh();

private slots:
    void onLoadFinished(bool ok);
    void onPdfPrintingFinished(const QString &filePath, bool success);
    void updateZoomLabel();

private:
    void setupUi();
    void setupToolbar();
    void applyZoom();
    void checkRendered(int generation, int attempt);
    void finishLoad(bool rendered);
    void startPdfPrinting(const QString &filePath);
    QString askPath(const QString &given, const QString &caption, const QString &filter,
                    const QString &suffix);
    void reportSuccess(const QString &status, const QString &logText, const QString &filePath);
    void reportFailure(const QString &status, const QString &message);

    QWebEngineView *m_webView = nullptr;
    QToolBar *m_toolbar = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QLabel *m_statusLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QString m_mermaidCode;
    QString m_title;
    bool m_loaded = false;
    double m_zoomFactor = 1.0;
    MermaidExporter m_exporter;

    QWebEngineProfile *m_profile = nullptr;
    // Pages too large for the browser's in-memory limit are shown from this file.
    std::unique_ptr<QTemporaryFile> m_pageFile;
    // Each load gets a number, so that late answers about an older page are dropped.
    int m_loadGeneration = 0;
    int m_checkedGeneration = 0;
    // PDF exports in order; the first one is printing.
    QStringList m_pdfQueue;
};

} // namespace quillmar
