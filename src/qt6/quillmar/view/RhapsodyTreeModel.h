#pragma once

#include "model/RhapsodyElement.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QSet>

namespace quillmar {

class TreeItem;

// The project tree: project, PIM and PSM folders, packages sorted by name with their
// folders, blocks, types and diagrams. Nested packages are filled on first expansion.
class RhapsodyTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    explicit RhapsodyTreeModel(QObject *parent = nullptr);
    ~RhapsodyTreeModel() override;

    void setProject(const RhapsodyProject::Ptr &project);
    void clear();

    RhapsodyElement::Ptr elementForIndex(const QModelIndex &index) const;
    QModelIndex indexForGuid(const QString &guid) const;
    QModelIndex indexForElement(const RhapsodyElement::Ptr &element) const;
    TreeItem *findItemByGuid(TreeItem *item, const QString &guid) const;
    TreeItem *itemForIndex(const QModelIndex &index) const;

    // Packages created while the project is open.
    void addSubsystem(const RhapsodySubsystem::Ptr &package);
    void refreshSubsystem(const RhapsodySubsystem::Ptr &package);
    void clearNewSubsystemMark(const QString &guid);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool canFetchMore(const QModelIndex &parent) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Renders an SVG resource at the tree's icon sizes with every path filled and outlined in
    // the given colour (#rrggbb); QIcon(path) when the resource cannot be read or drawn.
    static QIcon recolouredIcon(const QString &path, const QString &colourName);
    // The embedded icon resource for an element kind.
    static QString iconPath(ElementType type);

signals:
    void elementSelected(RhapsodyElement::Ptr element);
    void elementRenamed(RhapsodyElement::Ptr element, QString oldName);

private:
    void rebuildTree();
    void populateSubsystem(TreeItem *item, const RhapsodySubsystem::Ptr &package);
    // Populates a node that is already shown, announcing the rows it gains.
    void insertPackageRows(const QModelIndex &index, TreeItem *item,
                           const RhapsodySubsystem::Ptr &package);
    QModelIndex indexForItem(TreeItem *item) const;
    QIcon iconForElement(const RhapsodyElement::Ptr &element) const;
    QVariant foreground(const TreeItem *item) const;
    static QString toolTip(const RhapsodyElement &element);

    RhapsodyProject::Ptr m_project;
    TreeItem *m_rootItem = nullptr;
    mutable QHash<QString, QIcon> m_iconCache;
    QSet<QString> m_newSubsystemGuids;
};

} // namespace quillmar
