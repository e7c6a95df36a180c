/*
 * Gives use cases and actors their element types on construction.
 */
#include "model/RhapsodyUseCase.h"

namespace quillmar {

RhapsodyUseCase::RhapsodyUseCase()
    : RhapsodyElement(ElementType::UseCase)
{
}

RhapsodyActor::RhapsodyActor()
    : RhapsodyElement(ElementType::Actor)
{
}

} // namespace quillmar
