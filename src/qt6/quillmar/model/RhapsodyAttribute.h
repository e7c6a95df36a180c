/*
 * Declares an attribute as a model element with a type, visibility, multiplicity and default
 * value, plus the conversions between visibility and text; a new object is public, has
 * multiplicity "1" and is neither static, read-only nor derived.
 */
#pragma once

#include "model/RhapsodyElement.h"
#include "model/TypeReference.h"

namespace quillmar {

enum class Visibility : qint32 {
    Public = 0,
    Protected = 1,
    Private = 2,
    Package = 3
};

QString visibilityToString(Visibility visibility);
Visibility stringToVisibility(const QString &text);

class RhapsodyAttribute : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyAttribute>;

    RhapsodyAttribute();

    bool isCollection() const;
    QString signature() const;

    QString iconName() const override;
    QString toString() const override;

    TypeReference type;
    Visibility visibility = Visibility::Public;
    QString multiplicity = QStringLiteral("1");
    QString defaultValue;
    bool isStatic = false;
    bool isReadOnly = false;
    bool isDerived = false;
};

} // namespace quillmar
