#pragma once

#include "model/RhapsodyProject.h"
#include "parser/RhapsodyXmlParser.h"

#include <QMetaType>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace quillmar {

// Progress of one load; copied by value to whoever shows it.
struct LoadStatus
{
    int totalFiles = 0;
    int processedFiles = 0;
    int elementCount = 0;
    QString currentFile;
    QStringList errors;
    QStringList warnings;
};

// Entry of the Rhapsody import: reads a project file (or a folder of package files) with
// all its package files into one RhapsodyProject. Runs synchronously on the calling thread.
class ProjectLoader
{
public:
    using ProgressCallback = std::function<void(const LoadStatus &)>;

    ProjectLoader();
    ~ProjectLoader();

    void setProgressCallback(ProgressCallback callback);

    bool loadProject(const QString &projectFilePath);
    bool loadDirectory(const QString &directoryPath);
    // The GUID pre-scan reads plain files from their bytes (on by default); off, every file
    // is tokenised. Both give the same load.
    void setByteScan(bool enabled);
    // Threads that pre-scan and read the package files. 1 does both one file after the other
    // on the loading thread; 0 (the default) takes QUILLMAR_LOAD_THREADS, or the machine's
    // cores when that is not set. Every count gives the same load.
    void setLoadThreads(int threads);
    // The count the next load uses: the setting, at most the machine's cores (before it is
    // bounded by the number of files).
    int loadThreads() const;
    // Threads the last load started to pre-scan or read its files (1: it read them on the
    // loading thread): at most one per file and per core.
    int threadsUsed() const;
    // Files of the last load whose parallel read had to be repeated in order on the loading
    // thread, because a look-up in the GUID index depended on a file read before them.
    int filesReadAgain() const;

    RhapsodyProject::Ptr project() const;
    // Whether the last load gave a project to show and export: after every load that
    // succeeded, and after one whose only errors are package or unit files that could not be
    // read while others loaded. A caller then keeps what loaded and still reports the errors.
    bool projectUsable() const;
    // The files the last load read, in the order it read them: the project file (none for
    // a folder) and the package files.
    QStringList filesRead() const;
    QString lastError() const;
    // Status of the running or last load.
    const LoadStatus &status() const;

private:
    // Where a package file of the load came from: the project's list, or a stub in another
    // package file (or in a package of the project file) that nests its package.
    struct PackageFileSource
    {
        int parentFile = -1;
        RhapsodySubsystem::Ptr parentPackage;
        QString stubId;
    };
    // One entry of the project's package list: a package held by the project file, or the
    // index of the package file that holds it.
    struct TopLevelEntry
    {
        RhapsodySubsystem::Ptr package;
        int file = -1;
    };
    // What reading one package file gave.
    struct ReadPackageFile
    {
        RhapsodySubsystem::Ptr package;
        QList<PackageReference> references;
    };

    bool loadWithRescan(const std::function<bool()> &load);
    bool loadProjectOnce(const QString &projectFilePath);
    bool loadDirectoryOnce(const QString &directoryPath);
    void addScanEntries(const GuidScan &scan, const QString &path);
    // Called for a byte-scanned file the reader found malformed: when the token reader
    // scans it differently, the load is repeated by tokens.
    void rescanIfDifferent(const GuidScan &byBytes, const QString &path);
    bool scanProjectStructure(const QString &projectFilePath);
    bool buildGuidIndex();
    bool loadSubsystems();
    // Reads one package file on the loading thread, with the parser writing the GUID index.
    ParseResult readPackageFile(int index, RhapsodySubsystem::Ptr &package);
    bool resolveReferences();
    QString resolvePackagePath(const QString &persistedName, const QString &baseFolder,
                               QStringList *matches = nullptr) const;
    void reportProgress(const QString &message);
    void addError(const QString &message);
    void addWarning(const QString &message);

    void resetForLoad();
    // Index of the path in the file list, appended when new; -1 for an empty path.
    int appendPackageFile(const QString &path, const PackageFileSource &source);
    void addTopLevelFile(int index);
    // Finds the file a stub names; warns and returns an empty path when there is none.
    QString locateReference(const PackageReference &reference, const QString &referringFile);
    // Below the project file's folder (or the real folder of a linked project file).
    bool isInsideProject(const QString &path) const;
    void finishLoad();
    void assemblePackages(const QList<ReadPackageFile> &read);
    void addTopLevelPackage(const RhapsodySubsystem::Ptr &package, const QString &path);

    RhapsodyProject::Ptr m_project;
    RhapsodyXmlParser m_parser;
    LoadStatus m_status;
    ProgressCallback m_progressCallback;
    QStringList m_packageFiles;
    QString m_projectDir;

    // Parallel to m_packageFiles.
    QList<PackageFileSource> m_packageSources;
    // Keeps the duplicate test of m_packageFiles linear; keyed by canonical path, so a
    // file reached through a link or another spelling is read once.
    QHash<QString, int> m_packageFileIndex;
    QList<TopLevelEntry> m_topLevel;
    // Files that already have an entry in m_topLevel.
    QSet<int> m_topLevelFiles;
    // Folders where a stub's file is looked for, in order.
    QStringList m_searchFolders;
    // Folder -> its entries by case-folded name, each list in the order QDir::Name gives.
    // Each folder listed once per load: a project of thousands of packages whose names differ
    // from their files' in case would otherwise list the folder once per package.
    mutable RhapsodyXmlParser::FoldedListing m_foldedEntries;
    // The project file's folder, and the real one when the project file is reached by a link.
    QStringList m_projectFolders;
    // Packages the project lists with a file to read (profiles under $OMROOT left out);
    // a load that expects packages and gets none has failed.
    int m_namedPackageCount = 0;
    bool m_projectUsable = false;
    // Where each accepted top-level package came from, to name both files when one is refused.
    QHash<QString, QString> m_fileByName;
    QHash<QString, QString> m_fileByGuid;
    // Parallel to m_packageFiles: whether the pre-scan read the file from its bytes.
    QList<bool> m_byteScanned;
    bool m_rescanByTokens = false;
    int m_loadThreads = 0;
    // The count of the running load.
    int m_threads = 1;
    int m_threadsUsed = 1;
    int m_filesReadAgain = 0;
};

} // namespace quillmar

Q_DECLARE_METATYPE(quillmar::LoadStatus)
