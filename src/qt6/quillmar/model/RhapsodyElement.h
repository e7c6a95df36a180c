#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace quillmar {

// Element kinds; the numbers are stored in files and must not change.
enum class ElementType : qint32 {
    Project = 1,
    Package = 2,
    Block = 3,
    Attribute = 4,
    Operation = 5,
    Type = 6,
    Enumeration = 7,
    Literal = 8,
    Stereotype = 9,
    Profile = 10,
    Dependency = 11,
    Association = 12,
    AssociationEnd = 13,
    Diagram = 14,
    Constraint = 15,
    Tag = 16,
    UseCase = 17,
    Actor = 18,
    State = 19,
    Transition = 20,
    Statechart = 21,
    Folder = 22
};

QString elementTypeToString(ElementType type);

// Decodes "%" followed by two hex digits; any other "%" stays as it is (model descriptions
// carry URL escapes, but also plain percent signs such as "100% sure").
QString decodePercentEscapes(const QString &text);

// Base of every model element. Fields are public: readers and builders fill them directly,
// the operations below keep the ownership and duplicate rules.
class RhapsodyElement : public std::enable_shared_from_this<RhapsodyElement>
{
public:
    using Ptr = std::shared_ptr<RhapsodyElement>;

    virtual ~RhapsodyElement();
    virtual QString iconName() const;
    virtual QString toString() const;

    bool hasStereotype(const QString &name) const;
    void addStereotype(const QString &name);

    QVariant taggedValue(const QString &tagName) const;
    void setTaggedValue(const QString &tagName, const QVariant &value);

    void addAggregate(const QString &id);

    // The receiver must already be owned by a shared pointer.
    void addChild(const Ptr &child);
    void removeChild(const Ptr &child);
    Ptr findChild(const QString &guid) const;

    QString plainDescription() const;

    ElementType elementType;
    QString guid;
    QString name;
    QString description;
    QString modifiedTime;
    QStringList stereotypes;
    QMap<QString, QVariant> taggedValues;
    std::weak_ptr<RhapsodyElement> parent;
    QList<Ptr> children;
    QStringList aggregates;
    QString filePath;

protected:
    explicit RhapsodyElement(ElementType type);
    RhapsodyElement(const RhapsodyElement &) = delete;
    RhapsodyElement &operator=(const RhapsodyElement &) = delete;
};

} // namespace quillmar
