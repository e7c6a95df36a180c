/*
 * Describes a class of the model as an element that holds its attributes as shared objects, its
 * operations and association ends as plain values, and its base classes and interfaces as GUID
 * strings. Turning such a GUID into the element it names takes a separate lookup. The data fields
 * are public, so they can be filled directly as well as through the add methods.
 */
#pragma once

#include "model/RhapsodyAttribute.h"
#include "model/RhapsodyElement.h"

namespace quillmar {

// The values are alternatives, not bits: Static is 3, the same number as Abstract and Final
// combined, so a class carries one modifier at a time.
enum class ClassModifier : qint32 {
    None = 0,
    Abstract = 1,
    Final = 2,
    Static = 3
};

QString classModifierToString(ClassModifier modifier);

class RhapsodyClass : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyClass>;

    // One association end as the owning block sees it.
    struct AssociationInfo
    {
        QString guid;
        QString targetGuid;
        QString role;
        QString multiplicity;
        QString inverseGuid;
        QString sourceRole;
        QString sourceMultiplicity;
        bool isComposition = false;
        bool isAggregation = false;
        bool isNavigable = false;
    };

    struct OperationInfo
    {
        struct Argument
        {
            QString name;
            QString type;
            QString direction;
        };

        QString guid;
        QString name;
        QString returnType;
        QString description;
        QStringList stereotypes;
        QList<Argument> arguments;
    };

    RhapsodyClass();

    void setModifierFromString(const QString &text);
    void addAttribute(const RhapsodyAttribute::Ptr &attribute);
    void addBaseClassGuid(const QString &guid);
    void addInterfaceGuid(const QString &guid);
    void addOperation(const OperationInfo &operation);
    void addAssociation(const AssociationInfo &association);

    RhapsodyAttribute::Ptr findAttribute(const QString &name) const;
    bool hasKeyAttributes() const;
    QList<RhapsodyAttribute::Ptr> keyAttributes() const;

    QString iconName() const override;
    QString toString() const override;

    ClassModifier modifier = ClassModifier::None;
    QList<RhapsodyAttribute::Ptr> attributes;
    QStringList baseClassGuids;
    QStringList interfaceGuids;
    QList<OperationInfo> operations;
    QList<AssociationInfo> associations;
};

} // namespace quillmar
