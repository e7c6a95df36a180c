/*
 * Declares the stereotype element, which holds its tag definitions by value.
 */
#pragma once

#include "model/RhapsodyElement.h"

namespace quillmar {

class RhapsodyStereotype : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyStereotype>;

    struct TagDefinition
    {
        QString name;
        QString type;
        QString defaultValue;
    };

    RhapsodyStereotype();

    // Appends without looking for an equal name, so duplicates stay in the list.
    void addTagDefinition(const TagDefinition &definition);

    QString iconName() const override;
    QString toString() const override;

    QString metaclass;
    QList<TagDefinition> tagDefinitions;
};

} // namespace quillmar
