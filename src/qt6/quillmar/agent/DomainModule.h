#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace quillmar {

// One domain module as the assistant describes it: a plain value, copied member by member.
// It knows nothing of the model classes; the domain author turns it into elements.
struct DomainModule
{
    struct EnumerationValue
    {
        QString name;
        QString description;
    };

    struct Enumeration
    {
        QString name;
        QString description;
        QList<EnumerationValue> values;
    };

    struct Typedef
    {
        QString name;
        QString baseType;
        QString description;
    };

    struct Attribute
    {
        QString name;
        QString type;
        QString description;
        bool optional = false;
        bool key = false;
    };

    struct Structure
    {
        QString name;
        QString description;
        QString baseType;
        QList<Attribute> attributes;
        bool isAbstract = false;
    };

    struct Topic
    {
        QString name;
        QString structType;
        QString description;
        QString pattern;
    };

    struct UseCase
    {
        QString name;
        QString description;
        QStringList actors;
        QStringList steps;
        QStringList preconditions;
        QStringList postconditions;
    };

    struct Message
    {
        QString from;
        QString to;
        QString message;
        QString topic;
    };

    struct Interaction
    {
        QString name;
        QString description;
        QList<Message> messages;
    };

    struct Relationship
    {
        QString source;
        QString target;
        QString sourceRole;
        QString targetRole;
        QString sourceMultiplicity;
        QString targetMultiplicity;
        QString type;
        QString description;
    };

    // Never fails: missing or mistyped members read as empty (or their documented default).
    static DomainModule fromJson(const QJsonObject &object);

    // One record each, read as fromJson reads it. Agent actions carry the same records with
    // another flag name and without defaults, hence the parameters.
    static Enumeration enumerationFromJson(const QJsonObject &object);
    static Structure structureFromJson(const QJsonObject &object,
                                       const QString &abstractKey = QStringLiteral("isAbstract"));
    static Topic topicFromJson(const QJsonObject &object,
                               const QString &defaultPattern = QStringLiteral("Status"));
    static Interaction interactionFromJson(const QJsonObject &object);
    static Relationship relationshipFromJson(const QJsonObject &object,
                                             const QString &defaultType = QStringLiteral("association"));

    QString name;
    QString description;
    QStringList dependencies;
    QList<Enumeration> enumerations;
    QList<Typedef> typedefs;
    QList<Structure> structures;
    QList<Topic> topics;
    QList<UseCase> useCases;
    QList<Interaction> interactions;
    QList<Relationship> relationships;
};

} // namespace quillmar
