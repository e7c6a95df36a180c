#pragma once

#include "model/RhapsodyElement.h"

namespace quillmar {

// Groups elements in the project tree; never read from or written to a model file.
class VirtualFolder : public RhapsodyElement
{
public:
    using Ptr = std::shared_ptr<VirtualFolder>;

    explicit VirtualFolder(const QString &name);

    QString iconName() const override;
    QString toString() const override;

    static Ptr createSystemFolder();
    static Ptr createPimFolder();
    static Ptr createPsmFolder();
    static Ptr createUseCasesFolder();
    static Ptr createStatechartsFolder();
    static Ptr createStateDiagramsFolder();
    static Ptr createInteractionModelsFolder();
};

} // namespace quillmar
