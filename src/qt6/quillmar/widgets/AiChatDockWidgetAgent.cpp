// Agent mode: the JSON objects of a finished reply drive the domain author, one step each.

#include "widgets/AiChatDockWidget.h"

#include "agent/DomainAuthor.h"
#include "agent/DomainModule.h"
#include "widgets/UserDialogs.h"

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
    // A block holds one object, several objects, or an array of them.
    static const QRegularExpression pattern(QStringLiteral("```(?:json)?\\s*\\n([\\[{][^`]*?[\\]}])\\s*\\n?```"),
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

// The objects of a fenced block that holds several: a JSON array of objects, or objects one
// after another (blanks, line breaks or commas between them). Empty when the block is not
// wholly made of objects.
QStringList objectsOfBlock(const QString &block)
{
    QStringList objects;
    int at = 0;
    const auto skipSeparators = [&block, &at] {
        while (at < block.size() && (block.at(at).isSpace() || block.at(at) == QLatin1Char(',')))
            ++at;
    };
    skipSeparators();
    const bool array = at < block.size() && block.at(at) == QLatin1Char('[');
    if (array)
        ++at;
    for (;;) {
        skipSeparators();
        if (at >= block.size())
            return array ? QStringList() : objects;
        if (array && block.at(at) == QLatin1Char(']')) {
            ++at;
            skipSeparators();
            return at >= block.size() ? objects : QStringList();
        }
        if (block.at(at) != QLatin1Char('{'))
            return QStringList();
        const int end = objectEnd(block, at);
        if (end < 0)
            return QStringList();
        objects << block.mid(at, end - at);
        at = end;
    }
}

} // namespace

QStringList AiChatDockWidget::jsonCandidates(const QString &response)
{
    QStringList candidates;
    for (auto it = fencedPattern().globalMatch(response); it.hasNext();) {
        const QString block = it.next().captured(1);
        // Each object of the block is a candidate of its own; a block of another shape stays
        // one candidate and is judged by the parser.
        const QStringList objects = objectsOfBlock(block);
        if (objects.isEmpty())
            candidates << block;
        else
            candidates << objects;
    }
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
    if (outermost) {
        agentOutputSteps = outputFolderSteps();
        agentOutputDir = domainOutputDir();
    }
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
    if (outermost) {
        agentOutputDir.reset();
        agentOutputSteps.clear();
    }
    return processed;
}

namespace {

// The folder the project was opened from: the folder itself for a folder of package files,
// else the folder of the project file. Empty without a path.
QString projectFolderOf(const QString &openedFrom)
{
    if (openedFrom.isEmpty())
        return QString();
    const QFileInfo info(openedFrom);
    return info.isDir() ? info.absoluteFilePath() : info.absolutePath();
}

} // namespace

QDir AiChatDockWidget::domainOutputDir() const
{
    if (agentOutputDir)
        return *agentOutputDir;
    // Only the path the project was really opened from counts: a path written inside a
    // received project file must not choose where files go.
    const QString folder = projectFolderOf(projectPath);
    if (!folder.isEmpty())
        return QDir(QDir(folder).absoluteFilePath(QStringLiteral("ldm/custom")));
    return QDir(QDir::homePath() + QStringLiteral("/ldm-domains"));
}

QStringList AiChatDockWidget::outputFolderSteps() const
{
    if (agentOutputDir)
        return agentOutputSteps;
    const QString folder = projectFolderOf(projectPath);
    if (folder.isEmpty())
        return QStringList();
    const QDir dir(folder);
    return {dir.absoluteFilePath(QStringLiteral("ldm")), dir.absoluteFilePath(QStringLiteral("ldm/custom"))};
}

bool AiChatDockWidget::outputFolderUsable()
{
    // A link inside the project's folder could send the files anywhere.
    for (const QString &step : outputFolderSteps()) {
        if (QFileInfo(step).isSymLink()) {
            appendMessage(QStringLiteral("error"), tr("Domain authoring error: %1").arg(tr("Not writing through a link: %1").arg(step)));
            return false;
        }
    }
    return true;
}

bool AiChatDockWidget::confirmOverwrite(const QString &modulePath)
{
    return UserDialogs::question(this, tr("Replace Domain Module"),
                                 tr("The folder %1 already exists.\n\nReplace its module files?").arg(modulePath),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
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
        if (!outputFolderUsable())
            return false;
        // The author forgets the module once it is written; its name is needed afterwards.
        const DomainModule module = domainAuthor->currentModule();
        if (!domainAuthor->finalizeSubsystem(outputDir))
            return false;
        appendMessage(QStringLiteral("system"), tr("\u2714 Domain **%1** created: %2").arg(module.name, finalizeSummary()));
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
                  tr("\u2692 Creating %1 domain: **%2**").arg(isPim ? tr("PIM") : tr("PSM"), name));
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
    appendMessage(QStringLiteral("system"), tr("\u25A3 Domain module **%1** detected. Processing...").arg(module.name));
    if (!outputFolderUsable() || !domainAuthor->writeModuleFiles(module, outputDir))
        return false;
    appendMessage(QStringLiteral("system"),
                  tr("\u2714 Domain module **%1** created with:\n\u2022 %2 enumerations\n\u2022 %3 structures\n"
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
