/*
 * Builds the chat dock for questions about the open model and keeps its view, context label and
 * conversation in step. The constructor creates the API client and the domain author, lays out the
 * widgets and starts an empty conversation; after that, signals from the widgets and from those
 * two objects drive the dock. A message is turned into HTML by role and appended to the view,
 * where the document's style sheet colours it. The mode decides the system prompt, which is chosen
 * when a conversation is created, so changing the mode starts a new one.
 */
#include "widgets/AiChatDockWidget.h"

#include "agent/AiSettings.h"
#include "agent/AnthropicClient.h"
#include "agent/DomainAuthor.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>

namespace quillmar {

namespace {

const char *const selectorStyle =
    "QComboBox { padding: 2px 6px; border: none; background: transparent; color: #aaa; font-size: 11px; }"
    "QComboBox:hover { color: #fff; }"
    "QComboBox::drop-down { border: none; width: 12px; }"
    "QComboBox QAbstractItemView { background: #2a2a3a; border: 1px solid #4a4a5a; "
    "selection-background-color: #4a9eff; }";

// Plain text for the chat view: escaped, line feeds as line breaks.
QString escapedLines(const QString &text)
{
    // Escaping has to come first: done after the replacement, it would turn the inserted line
    // breaks into visible text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br>"));
}

} // namespace

// The order matters. startNewConversation() asks the client whether it is busy and clears the chat
// view, so both must exist by then, and setupToolbar() fills the toolbar that setupUi() creates.
// The client and the domain author are children of the dock, which is why the destructor has
// nothing to delete by hand.
AiChatDockWidget::AiChatDockWidget(QWidget *parent)
    : QDockWidget(tr("AI Assistant"), parent)
{
    // QMainWindow saves and restores a dock's place under its object name, so changing the name
    // loses the layouts users have saved.
    setObjectName(QStringLiteral("aiChatDock"));
    client = new AnthropicClient(this);
    domainAuthor = new DomainAuthor(this);
    connect(domainAuthor, &DomainAuthor::fetchComplete, this, &AiChatDockWidget::onFetchComplete);
    connect(domainAuthor, &DomainAuthor::subsystemCreated, this, &AiChatDockWidget::onSubsystemCreated);
    connect(domainAuthor, &DomainAuthor::elementAdded, this, &AiChatDockWidget::onElementAdded);
    connect(domainAuthor, &DomainAuthor::moduleSaved, this, &AiChatDockWidget::onDomainModuleSaved);
    connect(domainAuthor, &DomainAuthor::errorOccurred, this, &AiChatDockWidget::onDomainAuthorError);
    domainAuthor->setOverwriteConfirmation([this](const QString &path) { return confirmOverwrite(path); });

    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea | Qt::BottomDockWidgetArea);
    setMinimumWidth(300);
    setMinimumHeight(200);

    // One start gives one renderStream() call; without a further start no more renders follow.
    renderTimer.setSingleShot(true);
    connect(&renderTimer, &QTimer::timeout, this, &AiChatDockWidget::renderStream);

    setupUi();
    setupToolbar();
    startNewConversation();

    connect(client, &AnthropicClient::responseStarted, this, &AiChatDockWidget::onResponseStarted);
    connect(client, &AnthropicClient::streamChunk, this, &AiChatDockWidget::onStreamChunk);
    connect(client, &AnthropicClient::responseComplete, this, &AiChatDockWidget::onResponseComplete);
    connect(client, &AnthropicClient::errorOccurred, this, &AiChatDockWidget::onError);
    connect(client, &AnthropicClient::cancelled, this, [this] { resetStreamingState(); });
}

AiChatDockWidget::~AiChatDockWidget() = default;

// The rules for user, assistant, error and system match the class names written by
// formatMessageHtml(); rename them in both places, or the messages lose their colours.
QString AiChatDockWidget::chatStyleSheet()
{
    // Every text role names its colour: the view's dark background must not meet the text
    // colour of a light desktop theme. Each pair keeps a contrast of at least 4.5:1.
    return QStringLiteral(
        ".user { background: #3a3a5a; color: #f0f0f6; padding: 4px 8px; border-radius: 6px; margin: 1px 0; line-height: 1.2; }"
        ".assistant { background: #2a2a3a; color: #e6e6ee; padding: 4px 8px; border-radius: 6px; margin: 1px 0; line-height: 1.3; }"
        ".error { color: #ff6b6b; font-style: italic; }"
        ".system { color: #a0a0b0; font-size: 90%; }"
        "code { background: #1a1a2a; padding: 1px 3px; border-radius: 2px; font-family: 'Consolas', 'Monaco', monospace; color: #e6db74; font-size: 0.85em; }"
        "pre { background: #1a1a2a; color: #e6e6ee; padding: 3px 4px; border-radius: 3px; margin: 0; font-size: 0.8em; line-height: 1.15; white-space: pre; font-family: 'Consolas', 'Monaco', monospace; }"
        "pre code { padding: 0; background: transparent; }"
        "b { color: #ffffff; font-weight: 700; }"
        "strong { color: #ffffff; font-weight: 700; }"
        "em { color: #9ece6a; }"
        "blockquote { border-left: 2px solid #4a9eff; padding-left: 6px; margin: 1px 0; color: #aaa; font-size: 0.9em; line-height: 1.2; }"
        "table { border-collapse: collapse; margin: 0.3em 0; font-size: 0.85em; }"
        "th, td { border: 1px solid #444; padding: 1px 5px; text-align: left; }"
        "th { background: #3a3a4a; color: #ffffff; }"
        "hr { border: none; border-top: 1px solid #3a3a4a; margin: 1px 0; }"
        "table { border-collapse: collapse; margin: 0.3em 0; font-size: 0.85em; width: 100%; line-height: 1.1; }"
        "th { background: #3a3a4a; padding: 2px 5px; text-align: left; border: 1px solid #4a4a5a; color: #ffffff; font-weight: 600; }"
        "td { padding: 1px 5px; border: 1px solid #3a3a4a; color: #e6e6ee; }"
        "tr:nth-child(even) { background: #252535; }"
        ".separator { border-top: 1px dotted #4a4a5a; margin: 6px 0; }"
        ".chat-separator { border-top: 2px dotted #5a5a6a; margin: 12px 0; }"
        "p.heading { margin: 0.4em 0 0.2em 0; padding: 0; }"
        ".kw { color: #ff79c6; }"
        ".ty { color: #8be9fd; }"
        ".str { color: #f1fa8c; }"
        ".num { color: #bd93f9; }"
        ".cmt { color: #8494c8; font-style: italic; }"
        ".attr { color: #50fa7b; }");
}

// Stacks the toolbar, context label, chat view, input row and selector bar. Only the chat view has
// a stretch factor, so it takes the spare height when the dock grows. The toolbar is still empty
// here.
void AiChatDockWidget::setupUi()
{
    contentWidget = new QWidget(this);
    setWidget(contentWidget);
    auto *layout = new QVBoxLayout(contentWidget);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    toolbar = new QToolBar(contentWidget);
    toolbar->setIconSize(QSize(16, 16));
    toolbar->setMovable(false);
    layout->addWidget(toolbar, 0);

    contextLabel = new QLabel(contentWidget);
    // Element names come from the model file: shown as written, never as markup.
    contextLabel->setTextFormat(Qt::PlainText);
    contextLabel->setWordWrap(true);
    contextLabel->setStyleSheet(QStringLiteral(
        "QLabel { background: #2a2a3a; padding: 4px; border-radius: 4px; color: #aaa; }"));
    layout->addWidget(contextLabel, 0);

    chatView = new QTextEdit(contentWidget);
    chatView->setReadOnly(true);
    chatView->setStyleSheet(QStringLiteral(
        "QTextEdit { background: #1e1e2e; color: #e6e6ee; border: 1px solid #3a3a4a; border-radius: 4px; }"));
    // Qt applies the default style sheet to HTML as it is inserted and does not restyle text
    // already there, so it has to be set before the first message.
    chatView->document()->setDefaultStyleSheet(chatStyleSheet());
    layout->addWidget(chatView, 1);

    auto *inputRow = new QHBoxLayout;
    inputRow->setSpacing(4);
    inputEdit = new QLineEdit(contentWidget);
    inputEdit->setPlaceholderText(tr("Ask about the model..."));
    inputEdit->setStyleSheet(QStringLiteral(
        "QLineEdit { padding: 8px; border: 1px solid #3a3a4a; border-radius: 4px; background: #2a2a3a; color: #e6e6ee; }"));
    // The placeholder has a palette role of its own; it gets the same grey as the system lines in
    // the chat.
    QPalette inputPalette = inputEdit->palette();
    inputPalette.setColor(QPalette::PlaceholderText, QColor(0xa0, 0xa0, 0xb0));
    inputEdit->setPalette(inputPalette);
    connect(inputEdit, &QLineEdit::returnPressed, this, &AiChatDockWidget::sendMessage);
    connect(inputEdit, &QLineEdit::textChanged, this, &AiChatDockWidget::onInputTextChanged);
    inputRow->addWidget(inputEdit);

    sendButton = new QPushButton(tr("Send"), contentWidget);
    // The input line starts empty; onInputTextChanged() enables the button once there is text to
    // send.
    sendButton->setEnabled(false);
    sendButton->setStyleSheet(QStringLiteral(
        "QPushButton { padding: 8px 16px; background: #4a9eff; color: #101020; border: none; border-radius: 4px; }"
        "QPushButton:hover { background: #5aafff; }"
        "QPushButton:disabled { background: #3a3a4a; color: #666; }"));
    connect(sendButton, &QPushButton::clicked, this, &AiChatDockWidget::sendMessage);
    inputRow->addWidget(sendButton);

    cancelButton = new QPushButton(tr("Cancel"), contentWidget);
    cancelButton->hide();
    cancelButton->setStyleSheet(QStringLiteral(
        "QPushButton { padding: 8px 16px; background: #ff6b6b; color: #101020; border: none; border-radius: 4px; }"
        "QPushButton:hover { background: #ff7b7b; }"));
    connect(cancelButton, &QPushButton::clicked, this, &AiChatDockWidget::cancelRequest);
    inputRow->addWidget(cancelButton);
    layout->addLayout(inputRow);

    auto *selectorBar = new QFrame(contentWidget);
    selectorBar->setStyleSheet(QStringLiteral(
        "QFrame { border: 1px solid #3a3a4a; border-radius: 4px; background: #252530; padding: 2px; }"));
    auto *selectorLayout = new QHBoxLayout(selectorBar);
    selectorLayout->setContentsMargins(4, 2, 4, 2);
    selectorLayout->setSpacing(8);

    modeCombo = new QComboBox(selectorBar);
    // The position of an entry is its meaning: onModeChanged() stores the index as the mode, 0 for
    // Ask and 1 for Agent. Inserting or reordering entries changes what the stored number selects.
    modeCombo->addItem(tr("Ask (read-only)"));
    modeCombo->addItem(tr("Agent (can modify)"));
    modeCombo->setCurrentIndex(0);
    modeCombo->setStyleSheet(QLatin1String(selectorStyle));
    selectorLayout->addWidget(modeCombo);

    auto *separator = new QFrame(selectorBar);
    separator->setFrameShape(QFrame::VLine);
    separator->setStyleSheet(QStringLiteral("QFrame { color: #3a3a4a; }"));
    selectorLayout->addWidget(separator);

    modelCombo = new QComboBox(selectorBar);
    // The names must stay in the order AiSettings lists them, because onModelChanged() turns the
    // chosen index back into a model through modelAtDisplayIndex().
    modelCombo->addItems(AiSettings::modelDisplayNames());
    AiSettings &settings = AiSettings::instance();
    // A name that is not in the list leaves the current entry as it is, which after addItems() is
    // the first one.
    modelCombo->setCurrentText(AiSettings::modelDisplayName(settings.model()));
    modelCombo->setStyleSheet(QLatin1String(selectorStyle));
    selectorLayout->addWidget(modelCombo);
    selectorLayout->addStretch();
    layout->addWidget(selectorBar, 0);

    // Connected after the initial choice, so building the bar changes neither mode nor model.
    connect(modeCombo, &QComboBox::currentIndexChanged, this, &AiChatDockWidget::onModeChanged);
    connect(modelCombo, &QComboBox::currentIndexChanged, this, &AiChatDockWidget::onModelChanged);

    updateContextLabel();
}

void AiChatDockWidget::setupToolbar()
{
    QAction *newChat = toolbar->addAction(tr("New Chat"));
    newChat->setToolTip(tr("Start a new conversation"));
    connect(newChat, &QAction::triggered, this, &AiChatDockWidget::startNewConversation);

    QAction *clear = toolbar->addAction(tr("Clear"));
    clear->setToolTip(tr("Clear conversation history"));
    connect(clear, &QAction::triggered, this, &AiChatDockWidget::clearChat);

    toolbar->addSeparator();

    QAction *settings = toolbar->addAction(tr("Settings"));
    settings->setToolTip(tr("Configure AI settings"));
    // Signal to signal: the dock shows no settings dialog itself but passes the request on to
    // whoever listens.
    connect(settings, &QAction::triggered, this, &AiChatDockWidget::settingsRequested);
}

// The mode has to be stored before startNewConversation(), which reads it to pick the prompt.
// Switching therefore empties the chat and cancels a reply still arriving.
void AiChatDockWidget::onModeChanged(int index)
{
    mode = index;
    inputEdit->setPlaceholderText(index != 0 ? tr("Describe a domain to create...") : tr("Ask about the model..."));
    startNewConversation();
}

// Writes the choice straight to the shared settings. Unlike a change of mode it keeps the current
// conversation.
void AiChatDockWidget::onModelChanged(int index)
{
    AiSettings::instance().setModel(AiSettings::modelAtDisplayIndex(index));
}

// The context builder holds its own pointer to the detector, so both are set here together; the
// dock's destructor does not delete it.
void AiChatDockWidget::setPatternDetector(LdmPatternDetector *detector)
{
    patternDetector = detector;
    contextBuilder.patternDetector = detector;
}

void AiChatDockWidget::setContextElement(const RhapsodyElement::Ptr &element)
{
    contextElement = element;
    updateContextLabel();
}

// Without a project the path is dropped too, whatever openedFrom says, so no path outlives its
// project. The context element is left alone, and since it ranks before the project in the label,
// the project's name shows only while no element is set.
void AiChatDockWidget::setProject(const RhapsodyProject::Ptr &newProject, const QString &openedFrom)
{
    project = newProject;
    projectPath = newProject ? openedFrom : QString();
    domainAuthor->setProject(newProject);
    updateContextLabel();
}

void AiChatDockWidget::clearChat()
{
    startNewConversation();
}

// Brings the dock back to its empty state, for the constructor, both toolbar actions and a change
// of mode. Cancelling comes before the resets, so that anything it still writes to the old chat or
// the streaming fields is wiped with them.
void AiChatDockWidget::startNewConversation()
{
    // A reply still arriving would otherwise land in the new, empty conversation.
    if (client->isBusy())
        cancelRequest();

    conversation = AiConversation::create();
    // Agent mode uses the prompt held in the settings, Ask mode the fixed default.
    conversation->systemPrompt = mode == 1 ? AiSettings::instance().systemPrompt() : AiSettings::defaultAskPrompt();
    chatView->clear();
    // A render still pending would otherwise fire on the cleared view. The positions below pointed
    // into the old text, so they are reset along with it; -1 stands for no reply block.
    renderTimer.stop();
    replyBlockPos = -1;
    placeholderShown = false;
    streamText = QString();
    streamStartPos = 0;
    isStreaming = false;
    updateContextLabel();
}

// The narrowest context wins: a selected element before the project, and the hint only when
// neither is set. It has to be called after each change to either of them.
void AiChatDockWidget::updateContextLabel()
{
    if (contextElement)
        contextLabel->setText(tr("Context: %1").arg(ModelContextBuilder::elementPath(contextElement)));
    else if (project)
        contextLabel->setText(tr("Context: %1 (project)").arg(project->name));
    else
        contextLabel->setText(tr("No model context. Select an element for context-aware assistance."));
}

// Only assistant text is read as Markdown; the other roles are escaped, so that markup typed by a
// user or quoted in an error shows as written. A role not named here gets the system look. The
// text goes in through a single arg() call, so a "%1" inside a message is not replaced.
QString AiChatDockWidget::formatMessageHtml(const QString &role, const QString &text) const
{
    if (role == QLatin1String("user"))
        return QStringLiteral("<div class=\"user\"><b>You:</b><br>%1</div>").arg(escapedLines(text));
    if (role == QLatin1String("assistant"))
        return QStringLiteral("<div class=\"assistant\"><b>Claude:</b><br>%1</div>").arg(markdownToHtml(text));
    if (role == QLatin1String("error"))
        return QStringLiteral("<div class=\"error\">\u26A0 %1</div>").arg(escapedLines(text));
    return QStringLiteral("<div class=\"system\">%1</div>").arg(escapedLines(text));
}

// Adds to the view only, not to the conversation. textCursor() returns a copy that is not set
// back, so moving it to the end does not move the view's own cursor.
void AiChatDockWidget::appendMessage(const QString &role, const QString &text)
{
    QTextCursor cursor = chatView->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertHtml(formatMessageHtml(role, text) + QStringLiteral("<br>"));
    scrollToBottom();
}

// Waits briefly so that the view can lay out the new text first. The maximum is read when the
// timer fires, since the value at the time of the call may still be that of the shorter text. With
// the dock as context object, the call is dropped if the dock goes away in between.
void AiChatDockWidget::scrollToBottom()
{
    QTimer::singleShot(10, this, [this] {
        QScrollBar *bar = chatView->verticalScrollBar();
        bar->setValue(bar->maximum());
    });
}

// Blanks alone do not count as a message. The Return key calls sendMessage() directly, so the
// button's state does not hold that path back.
void AiChatDockWidget::onInputTextChanged()
{
    sendButton->setEnabled(!inputEdit->text().trimmed().isEmpty());
}

} // namespace quillmar
