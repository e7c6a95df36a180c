#pragma once

#include "model/RhapsodyElement.h"

namespace quillmar {

class RhapsodyUseCase : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyUseCase>;

    RhapsodyUseCase();

    QString primaryActor;
    QStringList supportingActors;
    QStringList includedUseCases;
    QStringList extendedUseCases;
    QStringList extensionPoints;
    QStringList preConditions;
    QStringList postConditions;
};

class RhapsodyActor : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<RhapsodyActor>;

    RhapsodyActor();

    QStringList useCases;
    QStringList baseActors;
    // Ids from the model file's aggregates list, for the import's actor/use-case pass only.
    QStringList associationEndIds;
};

} // namespace quillmar
