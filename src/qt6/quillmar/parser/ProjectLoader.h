#pragma once

#include "model/RhapsodyProject.h"
#include "parser/RhapsodyXmlParser.h"

#include <QMetaType>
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

    RhapsodyProject::Ptr project() const;
    QString lastError() const;
    // Status of the running or last load.
    const LoadStatus &status() const;

private:
    bool scanProjectStructure(const QString &projectFilePath);
    bool buildGuidIndex();
    bool loadSubsystems();
    bool resolveReferences();
    QStringList findPackageFiles(const QString &folder) const;
    QString resolvePackagePath(const QString &persistedName, const QString &baseFolder) const;
    void reportProgress(const QString &message);
    void addError(const QString &message);
    void addWarning(const QString &message);

    void resetForLoad();
    void appendPackageFile(const QString &path);
    void finishLoad();

    RhapsodyProject::Ptr m_project;
    RhapsodyXmlParser m_parser;
    LoadStatus m_status;
    ProgressCallback m_progressCallback;
    QStringList m_packageFiles;
    QString m_projectDir;

    // Keeps the duplicate test of m_packageFiles linear.
    QSet<QString> m_packageFileSet;
    // Packages the project file names with a file to look for; a load that expects
    // packages and gets none has failed.
    int m_namedPackageCount = 0;
};

} // namespace quillmar

Q_DECLARE_METATYPE(quillmar::LoadStatus)
