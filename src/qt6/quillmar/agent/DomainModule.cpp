/*
 * Turns a parsed JSON object into plain DomainModule records. fromJson reads the module's own
 * strings, then walks the arrays, filling small records in place and handing the richer ones to
 * the per-record readers, which also serve callers holding a single record. Reading goes through
 * the helpers in the unnamed namespace, which test the JSON kind before they convert. Nothing is
 * kept between calls, and no name is checked against another, so a relationship may name a
 * structure that the module does not hold.
 */
#include "agent/DomainModule.h"

#include <QJsonArray>
#include <QJsonValue>

namespace quillmar {

namespace {

// Reading is lenient: a member of the wrong kind reads as its default, never as a failure.
QString text(const QJsonObject &object, const QString &key, const QString &fallback = QString())
{
    // A missing key gives an undefined value, so it takes the same path as a wrong kind. An empty
    // string is still a string: with the fallback "Status", {"pattern": ""} reads as empty and
    // {"pattern": 3} as "Status".
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString() : fallback;
}

bool flag(const QJsonObject &object, const QString &key)
{
    // Only a JSON true counts; the number 1 and the string "true" both read as false.
    const QJsonValue value = object.value(key);
    return value.isBool() && value.toBool();
}

QJsonArray array(const QJsonObject &object, const QString &key)
{
    // A bare value is not wrapped: "actors": "Driver" reads as an empty list, not as a list of
    // one.
    const QJsonValue value = object.value(key);
    return value.isArray() ? value.toArray() : QJsonArray();
}

// Every element yields an entry; one that is not an object reads as an empty object.
QList<QJsonObject> objects(const QJsonObject &object, const QString &key)
{
    // Positions and count are kept: [{"name": "A"}, 5] gives two entries, and the readers make a
    // record without a name from the second.
    QList<QJsonObject> result;
    for (const QJsonValue &element : array(object, key))
        result.append(element.isObject() ? element.toObject() : QJsonObject());
    return result;
}

QStringList strings(const QJsonObject &object, const QString &key)
{
    // A non-string element becomes an empty string and holds its place, so ["a", 3, "c"] gives
    // three entries with the middle one empty.
    QStringList result;
    for (const QJsonValue &element : array(object, key))
        result.append(element.isString() ? element.toString() : QString());
    return result;
}

} // namespace

DomainModule::Enumeration DomainModule::enumerationFromJson(const QJsonObject &object)
{
    Enumeration record;
    record.name = text(object, QStringLiteral("name"));
    record.description = text(object, QStringLiteral("description"));
    for (const QJsonObject &valueObject : objects(object, QStringLiteral("values"))) {
        EnumerationValue value;
        value.name = text(valueObject, QStringLiteral("name"));
        value.description = text(valueObject, QStringLiteral("description"));
        record.values.append(value);
    }
    return record;
}

DomainModule::Structure DomainModule::structureFromJson(const QJsonObject &object,
                                                        const QString &abstractKey)
{
    Structure record;
    record.name = text(object, QStringLiteral("name"));
    record.description = text(object, QStringLiteral("description"));
    record.baseType = text(object, QStringLiteral("baseType"));
    // Of the keys read here only this one is the caller's choice. If the object carries its flag
    // under another key than abstractKey, the structure reads as not abstract and nothing reports
    // it.
    record.isAbstract = flag(object, abstractKey);
    for (const QJsonObject &attributeObject : objects(object, QStringLiteral("attributes"))) {
        Attribute attribute;
        attribute.name = text(attributeObject, QStringLiteral("name"));
        attribute.type = text(attributeObject, QStringLiteral("type"));
        attribute.description = text(attributeObject, QStringLiteral("description"));
        attribute.optional = flag(attributeObject, QStringLiteral("optional"));
        attribute.key = flag(attributeObject, QStringLiteral("key"));
        record.attributes.append(attribute);
    }
    return record;
}

DomainModule::Topic DomainModule::topicFromJson(const QJsonObject &object,
                                                const QString &defaultPattern)
{
    Topic record;
    record.name = text(object, QStringLiteral("name"));
    record.structType = text(object, QStringLiteral("structType"));
    record.description = text(object, QStringLiteral("description"));
    // The one topic member with a fallback: it applies when the pattern is missing or no string,
    // while a pattern given as an empty string is kept.
    record.pattern = text(object, QStringLiteral("pattern"), defaultPattern);
    return record;
}

DomainModule::Interaction DomainModule::interactionFromJson(const QJsonObject &object)
{
    Interaction record;
    record.name = text(object, QStringLiteral("name"));
    record.description = text(object, QStringLiteral("description"));
    for (const QJsonObject &messageObject : objects(object, QStringLiteral("messages"))) {
        Message message;
        message.from = text(messageObject, QStringLiteral("from"));
        message.to = text(messageObject, QStringLiteral("to"));
        message.message = text(messageObject, QStringLiteral("message"));
        message.topic = text(messageObject, QStringLiteral("topic"));
        record.messages.append(message);
    }
    return record;
}

DomainModule::Relationship DomainModule::relationshipFromJson(const QJsonObject &object,
                                                              const QString &defaultType)
{
    Relationship record;
    record.source = text(object, QStringLiteral("source"));
    record.target = text(object, QStringLiteral("target"));
    record.sourceRole = text(object, QStringLiteral("sourceRole"));
    record.targetRole = text(object, QStringLiteral("targetRole"));
    record.sourceMultiplicity = text(object, QStringLiteral("sourceMultiplicity"));
    record.targetMultiplicity = text(object, QStringLiteral("targetMultiplicity"));
    // Only the type has a default. A multiplicity left out stays empty instead of becoming "1", so
    // readers of the record meet both forms.
    record.type = text(object, QStringLiteral("type"), defaultType);
    record.description = text(object, QStringLiteral("description"));
    return record;
}

DomainModule DomainModule::fromJson(const QJsonObject &object)
{
    // The loops below could run in another order, because no record refers to one read earlier. An
    // empty object gives a module with empty strings and empty lists.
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
    for (const QJsonObject &element : objects(object, QStringLiteral("enumerations")))
        module.enumerations.append(enumerationFromJson(element));
    // Called without the second argument, so the defaults in the class declaration apply:
    // "isAbstract" here, "Status" for topics and "association" for relationships further down.
    for (const QJsonObject &element : objects(object, QStringLiteral("structures")))
        module.structures.append(structureFromJson(element));
    for (const QJsonObject &element : objects(object, QStringLiteral("topics")))
        module.topics.append(topicFromJson(element));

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

    for (const QJsonObject &element : objects(object, QStringLiteral("interactions")))
        module.interactions.append(interactionFromJson(element));
    for (const QJsonObject &element : objects(object, QStringLiteral("relationships")))
        module.relationships.append(relationshipFromJson(element));
    return module;
}

} // namespace quillmar
