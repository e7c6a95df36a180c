// Agent mode: the JSON objects of a finished reply drive the domain author, one step each.

#include "widgets/AiChatDockWidget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

namespace quillmar {

namespace {

const QLatin1String fence("```");

const QRegularExpression &fencedPattern()
{
    static const QRegularExpression pattern(QStringLiteral("```(?:json)?\\s*\\n(\\{[^`]*?\\})\\s*\\n?```"),
                                            QRegularExpression::MultilineOption);
    return pattern;
}

const QRegularExpression &barePattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\{\\s*\"action\"\\s*:"),
                                            QRegularExpression::MultilineOption);
    return pattern;
}

// Index just past the "}" that closes the object opened at start; -1 when the text ends first.
// Braces inside strings do not count; a backslash escapes the next character everywhere.
int objectEnd(const QString &text, int start)
{
    bool escaped = false;
    bool inString = false;
    int depth = 0;
    for (int i = start; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (escaped) {
            escaped = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char('"')) {
            inString = !inString;
        } else if (!inString && c == QLatin1Char('{')) {
            ++depth;
        } else if (!inString && c == QLatin1Char('}')) {
            if (--depth == 0)
                return i + 1;
        }
    }
    return -1;
}

// Number of fences that begin before pos; odd means pos lies inside a fenced block.
int fencesBefore(const QString &text, int pos)
{
    int count = 0;
    for (int at = text.indexOf(fence); at >= 0 && at < pos; at = text.indexOf(fence, at + 3))
        ++count;
    return count;
}

} // namespace

QStringList AiChatDockWidget::jsonCandidates(const QString &response)
{
    QStringList candidates;
    for (auto it = fencedPattern().globalMatch(response); it.hasNext();)
        candidates << it.next().captured(1);
    for (auto it = barePattern().globalMatch(response); it.hasNext();) {
        const int start = int(it.next().capturedStart());
        const int end = objectEnd(response, start);
        if (end < 0)
            continue;
        // Inside a fenced block: the fenced pass took it, or the block's form was not accepted.
        if (fencesBefore(response, start) % 2 != 0)
            continue;
        candidates << response.mid(start, end - start);
    }
    return candidates;
}

bool AiChatDockWidget::extractAndProcessDomainJson(const QString &response)
{
    bool processed = false;
    // The reply text does not change while it is processed, so the candidates can be found
    // first; each is still handled completely before the next.
    for (const QString &candidate : jsonCandidates(response)) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(candidate.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            qDebug() << "Skipping invalid JSON:" << error.errorString() << "at offset" << error.offset;
            continue;
        }
        if (document.isObject()) {
            const QJsonObject object = document.object();
            if (object.contains(QLatin1String("action"))) {
                if (processIncrementalAction(object))
                    processed = true;
            } else if (object.contains(QLatin1String("name")) && object.contains(QLatin1String("structures"))) {
                if (processDomainModuleJson(object))
                    processed = true;
            }
        }
        // Repaint the chat and the tree between steps; user input waits until the reply is done.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return processed;
}

bool AiChatDockWidget::processIncrementalAction(const QJsonObject &action)
{
    Q_UNUSED(action);
    return false;
}

bool AiChatDockWidget::processDomainModuleJson(const QJsonObject &module)
{
    Q_UNUSED(module);
    return false;
}

} // namespace quillmar
