#pragma once

#include "model/RhapsodyElement.h"

namespace quillmar {

enum class TypeKind : qint32 {
    Unspecified = 0,
    Typedef = 1,
    Enumeration = 2,
    Structure = 3,
    Union = 4,
    Language = 5
};

QString typeKindToString(TypeKind kind);
TypeKind stringToTypeKind(const QString &text);

class RhapsodyType : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyType>;

    RhapsodyType();

    // Switching to Enumeration also makes the element an Enumeration for good.
    void setKind(TypeKind kind);
    void addLiteral(const QString &literal);

    QString iconName() const override;
    QString toString() const override;

    TypeKind kind = TypeKind::Unspecified;
    QString baseType;
    QString declaration;
    QString multiplicity;
    QStringList literals;
};

class RhapsodyEnumLiteral : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyEnumLiteral>;

    RhapsodyEnumLiteral();

    QString iconName() const override;

    bool hasValue = false;
    int value = 0;
};

} // namespace quillmar
