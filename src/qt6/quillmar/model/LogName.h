#pragma once

#include <QString>

namespace quillmar {

// Names in log lines and messages: a damaged model's name of megabytes would otherwise make
// a line of megabytes (and its copies in the log). Longer than this, a name is cut.
constexpr qsizetype kLongLogName = 1024;

// The name as it stands when it has at most `longest` characters; else its start and end
// with its length, for example "SensYYYY...YYYY (67108868 characters)".
QString logName(const QString &name, qsizetype longest = kLongLogName);

} // namespace quillmar
