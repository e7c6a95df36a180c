#pragma once

// Shared by the tests of the window's commands: small projects, opened in the window through
// the JSON road, and a recorder of the files the desktop would open.

#include "model/JsonExporter.h"
#include "model/RhapsodyClass.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "ui/MainWindow.h"
#include "view/RhapsodyTreeModel.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTreeView>
#include <QUrl>

#include <functional>

namespace quillmar::test {

// Depth-first over the window's project tree, loading rows as it goes: the first element the
// predicate accepts.
inline RhapsodyElement::Ptr findInTree(MainWindow &window,
                                       const std::function<bool(const RhapsodyElement::Ptr &)> &accept,
                                       const QModelIndex &parent = QModelIndex())
{
    auto *model = qobject_cast<RhapsodyTreeModel *>(
        window.findChild<QTreeView *>(QStringLiteral("projectTree"))->model());
    while (model->canFetchMore(parent))
        model->fetchMore(parent);
    for (int row = 0; row < model->rowCount(parent); ++row) {
        const QModelIndex index = model->index(row, 0, parent);
        const RhapsodyElement::Ptr element = model->elementForIndex(index);
        if (element && accept(element))
            return element;
        if (auto found = findInTree(window, accept, index))
            return found;
    }
    return nullptr;
}

// A package per "path" entry; "Parent/Child" nests Child in Parent. Each holds one class,
// unless its path ends in "!empty".
inline RhapsodyProject::Ptr makeProject(const QString& name, const QStringList& packages,
                                        const QString& sourceFile = QString(), const QString& version = QString())
{
    auto project = std::make_shared<RhapsodyProject>();
    project->name = name;
    project->guid = QStringLiteral("GUID-project");
    project->sourceFile = sourceFile;
    project->rhapsodyVersion = version;
    QHash<QString, RhapsodySubsystem::Ptr> byPath;
    int serial = 0;
    for (const QString& path : packages) {
        auto package = std::make_shared<RhapsodySubsystem>();
        package->name = path.section(QLatin1Char('/'), -1);
        package->guid = QStringLiteral("GUID-package-%1").arg(++serial);
        if (!path.endsWith(QLatin1String("!empty"))) {
            auto cls = std::make_shared<RhapsodyClass>();
            cls->name = package->name + QStringLiteral("Status");
            cls->guid = QStringLiteral("GUID-class-%1").arg(serial);
            package->addClass(cls);
        } else {
            package->name.chop(6);
        }
        const QString parent = path.section(QLatin1Char('/'), 0, -2);
        if (parent.isEmpty())
            project->addSubsystem(package);
        else
            byPath.value(parent)->addSubsystem(package);
        byPath.insert(path, package);
    }
    return project;
}

// Saves the project as JSON into the folder and opens it in the window; true when it is the
// window's current project then.
inline bool openThroughJson(MainWindow& window, const RhapsodyProject::Ptr& project, const QString& folder)
{
    JsonExporter writer;
    if (!writer.exportProject(project, QDir(folder)))
        return false;
    window.openProject(QDir(folder).filePath(QStringLiteral("project.json")));
    return window.currentProject() != nullptr;
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Installed as the desktop's handler of file URLs: keeps what would have been opened.
class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls.append(url); }
};

} // namespace quillmar::test
