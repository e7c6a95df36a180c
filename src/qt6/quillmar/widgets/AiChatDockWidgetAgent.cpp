// Agent mode: the JSON objects of a finished reply drive the domain author, one step each.

#include "widgets/AiChatDockWidget.h"

#include "agent/DomainAuthor.h"
#include "agent/DomainModule.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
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

// Action members: a missing or mistyped member reads as empty or an empty list.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

QJsonArray list(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toArray();
}

QStringList texts(const QJsonObject &object, const char *key)
{
    QStringList result;
    for (const QJsonValue &value : list(object, key))
        result << value.toString();
    return result;
}

DomainModule::UseCase readUseCase(const QJsonObject &action)
{
    DomainModule::UseCase useCase;
    useCase.name = text(action, "name");
    useCase.description = text(action, "description");
    useCase.actors = texts(action, "actors");
    useCase.steps = texts(action, "steps");
    return useCase;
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
    // The output folder is fixed for the whole reply: closing or switching the project while
    // events are processed between the steps must not send the files anywhere else.
    const bool outermost = !agentOutputDir;
    if (outermost)
        agentOutputDir = domainOutputDir();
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
    if (outermost)
        agentOutputDir.reset();
    return processed;
}

QDir AiChatDockWidget::domainOutputDir() const
{
    if (agentOutputDir)
        return *agentOutputDir;
    if (project)
        return QDir(QFileInfo(project->sourceFile).dir().absoluteFilePath(QStringLiteral("ldm/custom")));
    return QDir(QDir::homePath() + QStringLiteral("/ldm-domains"));
}

bool AiChatDockWidget::processIncrementalAction(const QJsonObject &action)
{
    const QString name = text(action, "action");
    if (name == QLatin1String("create_domain"))
        return createDomain(action);

    static const QStringList others{"add_enumeration", "add_structure",    "add_topic",      "add_use_case",
                                    "add_interaction", "add_relationship", "finalize_domain"};
    if (!others.contains(name))
        return false;
    if (!domainAuthor->activeSubsystem()) {
        appendMessage(QStringLiteral("error"), name == QLatin1String("finalize_domain")
                                                   ? tr("No active domain to finalize")
                                                   : tr("No active domain - create one first"));
        return false;
    }

    if (name == QLatin1String("finalize_domain")) {
        const QDir outputDir = domainOutputDir();
        // The author forgets the module once it is written; its name is needed afterwards.
        const DomainModule module = domainAuthor->currentModule();
        if (!domainAuthor->finalizeSubsystem(outputDir))
            return false;
        appendMessage(QStringLiteral("system"), tr("\u2705 Domain **%1** created: %2").arg(module.name, finalizeSummary()));
        return true;
    }

    bool accepted = false;
    int *counter = nullptr;
    if (name == QLatin1String("add_enumeration")) {
        accepted = domainAuthor->addEnumeration(DomainModule::enumerationFromJson(action));
        counter = &enumerationCount;
    } else if (name == QLatin1String("add_structure")) {
        accepted = domainAuthor->addStructure(DomainModule::structureFromJson(action, QStringLiteral("abstract")));
        counter = &structureCount;
    } else if (name == QLatin1String("add_topic")) {
        accepted = domainAuthor->addTopic(DomainModule::topicFromJson(action, QString()));
        counter = &topicCount;
    } else if (name == QLatin1String("add_use_case")) {
        accepted = domainAuthor->addUseCase(readUseCase(action));
        counter = &useCaseCount;
    } else if (name == QLatin1String("add_interaction")) {
        accepted = domainAuthor->addInteraction(DomainModule::interactionFromJson(action));
        counter = &interactionCount;
    } else {
        accepted = domainAuthor->addRelationship(DomainModule::relationshipFromJson(action, QString()));
        counter = &relationshipCount;
    }
    if (accepted)
        ++*counter;
    return accepted;
}

bool AiChatDockWidget::createDomain(const QJsonObject &action)
{
    const QString name = text(action, "name");
    const QString description = text(action, "description");
    const bool isPim = text(action, "modelType").toLower() == QLatin1String("pim");
    if (name.isEmpty()) {
        appendMessage(QStringLiteral("error"), tr("Domain creation requires a name"));
        return false;
    }
    const RhapsodySubsystem::Ptr active = domainAuthor->activeSubsystem();
    if (active && active->name == name) {
        qDebug() << "Skipping duplicate create_domain for:" << name;
        return true;
    }
    // The author refuses a name that is no identifier (it names folders and the IDL module) or
    // that the project already holds, reports why, and ends the run in progress, so the
    // additions meant for the refused package fail instead of landing in the previous one.
    if (!domainAuthor->createSkeletonSubsystem(name, description, isPim))
        return false;
    enumerationCount = structureCount = topicCount = useCaseCount = interactionCount = relationshipCount = 0;
    appendMessage(QStringLiteral("system"),
                  tr("\U0001F3D7\uFE0F Creating %1 domain: **%2**").arg(isPim ? tr("PIM") : tr("PSM"), name));
    return true;
}

QString AiChatDockWidget::finalizeSummary() const
{
    QStringList pieces;
    const auto add = [&pieces](int count, const QString &piece) {
        if (count > 0)
            pieces << piece.arg(count);
    };
    add(enumerationCount, tr("%1 enums"));
    add(structureCount, tr("%1 structs"));
    add(topicCount, tr("%1 topics"));
    add(relationshipCount, tr("%1 relationships"));
    add(useCaseCount, tr("%1 use cases"));
    add(interactionCount, tr("%1 interactions"));
    return pieces.isEmpty() ? tr("empty") : pieces.join(QStringLiteral(", "));
}

bool AiChatDockWidget::processDomainModuleJson(const QJsonObject &object)
{
    const DomainModule module = DomainModule::fromJson(object);
    if (module.name.isEmpty()) {
        appendMessage(QStringLiteral("error"), tr("Domain module has no name"));
        return false;
    }
    const QDir outputDir = domainOutputDir();
    appendMessage(QStringLiteral("system"), tr("\U0001F4E6 Domain module **%1** detected. Processing...").arg(module.name));
    if (!domainAuthor->writeModuleFiles(module, outputDir))
        return false;
    appendMessage(QStringLiteral("system"),
                  tr("\u2705 Domain module **%1** created with:\n\u2022 %2 enumerations\n\u2022 %3 structures\n"
                     "\u2022 %4 topics\n\u2022 %5 use cases\nOutput: %6")
                      .arg(module.name)
                      .arg(module.enumerations.size())
                      .arg(module.structures.size())
                      .arg(module.topics.size())
                      .arg(module.useCases.size())
                      .arg(outputDir.absoluteFilePath(module.name)));
    return true;
}

} // namespace quillmar
