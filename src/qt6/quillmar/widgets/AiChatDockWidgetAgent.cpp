// Agent mode: the action objects of a finished reply drive the domain author.

#include "widgets/AiChatDockWidget.h"

namespace quillmar {

// The hook of agent mode, run on every completed reply in Agent mode. Until the domain
// authoring is built in, replies carry no actions that change the model.
bool AiChatDockWidget::extractAndProcessDomainJson(const QString &response)
{
    Q_UNUSED(response);
    return false;
}

} // namespace quillmar
