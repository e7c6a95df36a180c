#pragma once

#include "model/RhapsodyElement.h"

#include <QSet>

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
    // Appends a literal name unless it is empty or listed already; true when it was added.
    bool addLiteral(const QString &literal);
    bool hasLiteral(const QString &literal) const;

    QString iconName() const override;
    QString toString() const override;

    TypeKind kind = TypeKind::Unspecified;
    QString baseType;
    QString declaration;
    QString multiplicity;
    // In order; written through addLiteral, which keeps the index below beside it.
    QStringList literals;

private:
    // Brings the index up to date when the list was changed without addLiteral.
    void indexLiterals() const;

    // The names in literals, so that a name costs the same however many there are.
    mutable QSet<QString> m_literalIndex;
    // The list the index was made for: its data and size.
    mutable const QString *m_indexedData = nullptr;
    mutable qsizetype m_indexedSize = 0;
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
