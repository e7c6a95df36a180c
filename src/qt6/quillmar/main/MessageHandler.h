#pragma once

#include <QtGlobal>

class QMessageLogContext;
class QString;

namespace quillmar {

// The one Qt message handler of quillmar: one line per message, coloured on a terminal.
void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

} // namespace quillmar
