#pragma once

#include <QString>

namespace quillmar {

// Refers to a data type by name and GUID; not an element.
struct TypeReference
{
    TypeReference() = default;
    TypeReference(const QString &name, const QString &guid);

    bool operator==(const TypeReference &other) const;

    QString qualifiedName() const;
    QString displayString() const;

    QString name;
    QString guid;
    QString metaclass;
    QString subsystem;
    QString fileName;
    bool isResolved = false;
};

} // namespace quillmar
