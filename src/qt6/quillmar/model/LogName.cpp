/*
 * Shortens an overlong name to its start and end, joined by dots and followed by its full length.
 */
#include "model/LogName.h"

#include <algorithm>

namespace quillmar {

QString logName(const QString &name, qsizetype longest)
{
    if (name.size() <= longest)
        return name;
    // With the default limit of 1024 this keeps 200 characters in front and 40 behind.
    const qsizetype tail = std::min<qsizetype>(40, longest / 4);
    const qsizetype head = std::max<qsizetype>(1, std::min<qsizetype>(200, longest - tail));
    return name.left(head) + QStringLiteral("...") + name.right(tail)
        + QStringLiteral(" (%1 characters)").arg(name.size());
}

} // namespace quillmar
