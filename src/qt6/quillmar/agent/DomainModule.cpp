#include "agent/DomainModule.h"

#include <QJsonArray>
#include <QJsonValue>

namespace quillmar {

namespace {

// Reading is lenient: a member of the wrong kind reads as its default, never as a failure.
QString text(const QJsonObject &object, const QString &key, const QString &fallback = QString())
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

bool flag(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

QJsonArray array(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

// Every element yields an entry; one that is not an object reads as an empty object.
QList<QJsonObject> objects(const QJsonObject &object, const QString &key)
{
    QList<QJsonObject> result;
    for (const QJsonValue &element : array(object, key))
        result.append(element.isObject() ? element.toObject() : QJsonObject());
    return result;
}

QStringList strings(const QJsonObject &object, const QString &key)
{
    QStringList result;
    for (const QJsonValue &element : array(object, key))
        result.append(element.isString() ? element.toString() : QString());
    return result;
}

} // namespace

DomainModule DomainModule::fromJson(const QJsonObject &object)
{
    DomainModule module;
    module.name = text(object, QStringLiteral("name"));
    module.description = text(object, QStringLiteral("description"));
    module.dependencies = strings(object, QStringLiteral("dependencies"));

    for (const QJsonObject &element : objects(object, QStringLiteral("typedefs"))) {
        Typedef record;
        record.name = text(element, QStringLiteral("name"));
        record.baseType = text(element, QStringLiteral("baseType"));
        record.description = text(element, QStringLiteral("description"));
        module.typedefs.append(record);
    }

    for (const QJsonObject &element : objects(object, QStringLiteral("enumerations"))) {
        Enumeration record;
        record.name = text(element, QStringLiteral("name"));
        record.description = text(element, QStringLiteral("description"));
        for (const QJsonObject &valueObject : objects(element, QStringLiteral("values"))) {
            EnumerationValue value;
            value.name = text(valueObject, QStringLiteral("name"));
            value.description = text(valueObject, QStringLiteral("description"));
            record.values.append(value);
        }
        module.enumerations.append(record);
    }

    for (const QJsonObject &element : objects(object, QStringLiteral("structures"))) {
        Structure record;
        record.name = text(element, QStringLiteral("name"));
        record.description = text(element, QStringLiteral("description"));
        record.baseType = text(element, QStringLiteral("baseType"));
        record.isAbstract = flag(element, QStringLiteral("isAbstract"));
        for (const QJsonObject &attributeObject : objects(element, QStringLiteral("attributes"))) {
            Attribute attribute;
            attribute.name = text(attributeObject, QStringLiteral("name"));
            attribute.type = text(attributeObject, QStringLiteral("type"));
            attribute.description = text(attributeObject, QStringLiteral("description"));
            attribute.optional = flag(attributeObject, QStringLiteral("optional"));
            attribute.key = flag(attributeObject, QStringLiteral("key"));
            record.attributes.append(attribute);
        }
        module.structures.append(record);
    }

    for (const QJsonObject &element : objects(object, QStringLiteral("topics"))) {
        Topic record;
        record.name = text(element, QStringLiteral("name"));
        record.structType = text(element, QStringLiteral("structType"));
        record.description = text(element, QStringLiteral("description"));
        record.pattern = text(element, QStringLiteral("pattern"), QStringLiteral("Status"));
        module.topics.append(record);
    }

    for (const QJsonObject &element : objects(object, QStringLiteral("useCases"))) {
        UseCase record;
        record.name = text(element, QStringLiteral("name"));
        record.description = text(element, QStringLiteral("description"));
        record.actors = strings(element, QStringLiteral("actors"));
        record.steps = strings(element, QStringLiteral("steps"));
        record.preconditions = strings(element, QStringLiteral("preconditions"));
        record.postconditions = strings(element, QStringLiteral("postconditions"));
        module.useCases.append(record);
    }

    for (const QJsonObject &element : objects(object, QStringLiteral("interactions"))) {
        Interaction record;
        record.name = text(element, QStringLiteral("name"));
        record.description = text(element, QStringLiteral("description"));
        for (const QJsonObject &messageObject : objects(element, QStringLiteral("messages"))) {
            Message message;
            message.from = text(messageObject, QStringLiteral("from"));
            message.to = text(messageObject, QStringLiteral("to"));
            message.message = text(messageObject, QStringLiteral("message"));
            message.topic = text(messageObject, QStringLiteral("topic"));
            record.messages.append(message);
        }
        module.interactions.append(record);
    }

    for (const QJsonObject &element : objects(object, QStringLiteral("relationships"))) {
        Relationship record;
        record.source = text(element, QStringLiteral("source"));
        record.target = text(element, QStringLiteral("target"));
        record.sourceRole = text(element, QStringLiteral("sourceRole"));
        record.targetRole = text(element, QStringLiteral("targetRole"));
        record.sourceMultiplicity = text(element, QStringLiteral("sourceMultiplicity"));
        record.targetMultiplicity = text(element, QStringLiteral("targetMultiplicity"));
        record.type = text(element, QStringLiteral("type"), QStringLiteral("association"));
        record.description = text(element, QStringLiteral("description"));
        module.relationships.append(record);
    }
    return module;
}

} // namespace quillmar
