#pragma once

#include "agent/AiConversation.h"
#include "agent/ModelContextBuilder.h"
#include "model/RhapsodyElement.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"

#include <QDir>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QString>
#include <QTimer>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolBar;

namespace quillmar {

class AnthropicClient;
class DomainAuthor;
class LdmPatternDetector;

// The assistant's dock: chat view, input line, mode and model selectors, and the label naming
// the model element the questions are about. Owns the conversation and its Messages API client.
class AiChatDockWidget : public QDockWidget
{
    Q_OBJECT
    friend class TestAiChatDockWidget;
    friend class TestAgentActions;

public:
    explicit AiChatDockWidget(QWidget *parent = nullptr);
    ~AiChatDockWidget() override;

    void setPatternDetector(LdmPatternDetector *detector);
    void setContextElement(const RhapsodyElement::Ptr &element);
    // openedFrom is the path the project was opened from (its file, or its folder of package
    // files); Agent mode writes module folders next to it, or into the home folder without one.
    void setProject(const RhapsodyProject::Ptr &project, const QString &openedFrom = QString());
    void askAboutContext(const QString &question);

    void startNewConversation();
    void appendMessage(const QString &role, const QString &text);
    QString formatMessageHtml(const QString &role, const QString &text) const;
    void scrollToBottom();
    void updateContextLabel();

    static QString markdownToHtml(const QString &markdown);
    static QString highlightCode(const QString &code, const QString &language);
    static QString chatStyleSheet();

signals:
    void settingsRequested();
    void domainSubsystemCreated(RhapsodySubsystem::Ptr subsystem);
    void domainElementAdded(RhapsodySubsystem::Ptr subsystem);

public slots:
    void sendMessage();
    void cancelRequest();
    void clearChat();

private slots:
    void onResponseStarted();
    void onStreamChunk(QString chunk);
    void onResponseComplete(QString response, int inputTokens, int outputTokens);
    void onError(QString error);
    void onInputTextChanged();
    void onFetchComplete(QString content);
    void onSubsystemCreated(RhapsodySubsystem::Ptr subsystem);
    void onElementAdded(RhapsodySubsystem::Ptr subsystem, QString elementType, QString elementName);
    void onDomainModuleSaved(QString path);
    void onDomainAuthorError(QString error);

private:
    void setupUi();
    void setupToolbar();
    void onModeChanged(int index);
    void onModelChanged(int index);

    void resetStreamingState();
    void updateStreamingMessage(const QString &text);
    void replaceStreamedPart(const QString &html);
    void renderStream();
    void setRequestRunning(bool running);

    // Agent mode: the JSON objects of a finished reply, each applied as one authoring step.
    bool extractAndProcessDomainJson(const QString &response);
    bool processIncrementalAction(const QJsonObject &action);
    bool processDomainModuleJson(const QJsonObject &module);
    bool createDomain(const QJsonObject &action);
    QString finalizeSummary() const;
    QDir domainOutputDir() const;
    // Folders between the project's folder and the output folder that must not be links; empty
    // for the home default.
    QStringList outputFolderSteps() const;
    // False (with an error line) when the module folders would be written through a link.
    bool outputFolderUsable();
    bool confirmOverwrite(const QString &modulePath);
    // Removes the streamed reply's block: always, or only while it shows just the placeholder.
    void removeReplyBlock(bool onlyPlaceholder);
    // The candidate object texts of a reply: fenced blocks first, then bare action objects.
    static QStringList jsonCandidates(const QString &response);

    QWidget *contentWidget = nullptr;
    QToolBar *toolbar = nullptr;
    QTextEdit *chatView = nullptr;
    QLineEdit *inputEdit = nullptr;
    QPushButton *sendButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QLabel *contextLabel = nullptr;
    QComboBox *modeCombo = nullptr;
    QComboBox *modelCombo = nullptr;
    AnthropicClient *client = nullptr;
    DomainAuthor *domainAuthor = nullptr;
    AiConversation::Ptr conversation;
    ModelContextBuilder contextBuilder;
    RhapsodyElement::Ptr contextElement;
    RhapsodyProject::Ptr project;
    QString projectPath;
    LdmPatternDetector *patternDetector = nullptr;
    int mode = 0;
    bool isStreaming = false;
    QString streamText;
    int streamStartPos = 0;
    // Where the streamed reply's block begins (-1 without one), and whether it still shows only
    // the working placeholder.
    int replyBlockPos = -1;
    bool placeholderShown = false;
    int enumerationCount = 0;
    int structureCount = 0;
    int topicCount = 0;
    int useCaseCount = 0;
    int interactionCount = 0;
    int relationshipCount = 0;
    // Set while the objects of one reply are applied.
    std::optional<QDir> agentOutputDir;
    QStringList agentOutputSteps;

    // Intermediate renders of a streamed reply are spaced by a multiple of what the last one
    // cost, so a long reply does not spend the GUI thread re-rendering on every chunk.
    QTimer renderTimer;
    QElapsedTimer sinceRender;
    qint64 lastRenderNs = 0;
};

} // namespace quillmar
