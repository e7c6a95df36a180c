// The chat dock's message flow: sending, streaming the reply into the view, completion,
// errors and cancelling, and the lines of the domain author's reports.

#include "widgets/AiChatDockWidget.h"

#include "agent/AnthropicClient.h"
#include "model/RhapsodyClass.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace quillmar {

namespace {

// Intermediate renders are at least this far apart, and at least four times what the last
// one cost; the final render of a reply is always made at once.
constexpr qint64 minRenderIntervalMs = 50;

} // namespace

// The checks come before anything is stored, so blank input changes nothing and a missing
// configuration leaves the typed text in the field for another try. The first message also builds
// the context of the chosen element if the conversation has none yet.
void AiChatDockWidget::sendMessage()
{
    const QString text = inputEdit->text().trimmed();
    if (text.isEmpty())
        return;
    if (!AnthropicClient::isConfigured()) {
        appendMessage(QStringLiteral("error"), tr("AI not configured. Click Settings to add your Anthropic API key."));
        emit settingsRequested();
        return;
    }
    // Tested before the new message is stored: afterwards the list would never be empty and the
    // first message would get a separator too.
    if (!conversation->messages.isEmpty()) {
        QTextCursor cursor = chatView->textCursor();
        cursor.movePosition(QTextCursor::End);
        cursor.insertHtml(QStringLiteral("<div class=\"chat-separator\"></div>"));
    }
    conversation->addUserMessage(text);
    appendMessage(QStringLiteral("user"), text);
    if (contextElement && conversation->modelContext.isEmpty())
        askAboutContext(QString());

    inputEdit->clear();
    // Switched before the client is called, so an error reported during that call can still switch
    // it back.
    setRequestRunning(true);
    client->sendMessage(conversation);
}

// An empty question only sets the context and focuses the input. That is what sendMessage relies
// on when it calls this method: the two cannot call each other endlessly, even if the built
// context is empty.
void AiChatDockWidget::askAboutContext(const QString &question)
{
    if (!contextElement)
        return;
    QString context;
    // The first matching type decides which context is built; an element of any other type gets
    // the general one.
    if (const auto block = std::dynamic_pointer_cast<RhapsodyClass>(contextElement))
        context = contextBuilder.buildBlockContext(block);
    else if (const auto package = std::dynamic_pointer_cast<RhapsodySubsystem>(contextElement))
        context = contextBuilder.buildDomainContext(package);
    else if (const auto wholeProject = std::dynamic_pointer_cast<RhapsodyProject>(contextElement))
        context = contextBuilder.buildProjectContext(wholeProject);
    else
        context = contextBuilder.buildElementContext(contextElement);
    // Replaces a context set earlier, while sendMessage fills in only a missing one. It must be
    // set before sendMessage runs below, which would otherwise build it a second time.
    conversation->modelContext = context;
    updateContextLabel();

    if (!question.isEmpty()) {
        inputEdit->setText(question);
        sendMessage();
    } else {
        inputEdit->setFocus(Qt::OtherFocusReason);
    }
}

void AiChatDockWidget::cancelRequest()
{
    client->cancel();
    setRequestRunning(false);
}

// The send and cancel buttons take turns, so each path that ends a request has to come back here
// with false or the input stays locked.
void AiChatDockWidget::setRequestRunning(bool running)
{
    inputEdit->setEnabled(!running);
    sendButton->setVisible(!running);
    cancelButton->setVisible(running);
}

// Ends the streaming state for completed and failed replies alike. The order matters: renderStream
// does nothing once isStreaming is false, and rendering clears placeholderShown, which keeps the
// following removal from deleting text that has arrived. A second call changes nothing.
void AiChatDockWidget::resetStreamingState()
{
    // What has arrived but not been shown yet stays in the view as the reply's last state.
    if (isStreaming && renderTimer.isActive())
        renderStream();
    // A reply that ends with nothing shown leaves no working placeholder behind.
    if (isStreaming)
        removeReplyBlock(true);
    renderTimer.stop();
    isStreaming = false;
    if (!streamText.isNull())
        streamText = QString();
}

// Deletes from the start of the reply's block to the end of the document, so it has to run before
// anything is appended below the reply.
void AiChatDockWidget::removeReplyBlock(bool onlyPlaceholder)
{
    if (replyBlockPos < 0 || (onlyPlaceholder && !placeholderShown))
        return;
    QTextCursor cursor(chatView->document());
    // The last valid cursor position is characterCount() - 1. If the view was emptied meanwhile,
    // the count is 1 and a remembered position of 120 becomes 0.
    cursor.setPosition(qMin(replyBlockPos, chatView->document()->characterCount() - 1));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // With -1 a repeated call returns at once, and a streamStartPos of 0 makes
    // updateStreamingMessage ignore further text.
    replyBlockPos = -1;
    placeholderShown = false;
    streamStartPos = 0;
}

// Replaces everything from streamStartPos to the end of the document and leaves the heading with
// the speaker's name alone. The whole reply is rendered anew each time because later text can
// change how earlier text looks, such as a fence that closes a code block.
void AiChatDockWidget::replaceStreamedPart(const QString &html)
{
    placeholderShown = false;
    QTextCursor cursor(chatView->document());
    cursor.setPosition(qMin(streamStartPos, chatView->document()->characterCount() - 1));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    // An empty rendering (blanks only) inserts nothing, and inserting nothing keeps the selection.
    cursor.removeSelectedText();
    cursor.insertHtml(html);
}

// Expects the full text so far, not just the newest piece.
void AiChatDockWidget::updateStreamingMessage(const QString &text)
{
    if (!isStreaming || streamStartPos <= 0)
        return;
    replaceStreamedPart(markdownToHtml(text) + QStringLiteral("</div><br>"));
    scrollToBottom();
}

void AiChatDockWidget::onResponseStarted()
{
    isStreaming = true;
    streamText = QString();
    renderTimer.stop();
    // An invalid timer makes onStreamChunk render the first chunk without waiting.
    sinceRender.invalidate();
    lastRenderNs = 0;

    QTextCursor cursor = chatView->textCursor();
    cursor.movePosition(QTextCursor::End);
    // Two positions are kept: this one lies before the heading, for removing the whole block, and
    // streamStartPos lies after it, so the first render replaces the placeholder but not the
    // heading.
    replyBlockPos = cursor.position();
    placeholderShown = true;
    cursor.insertHtml(QStringLiteral("<div class=\"assistant\"><b>Claude:</b><br>"));
    streamStartPos = cursor.position();
    cursor.insertHtml(QStringLiteral("<span id='streaming'>\u25F7 Working...</span></div><br>"));
    scrollToBottom();
}

void AiChatDockWidget::onStreamChunk(QString chunk)
{
    // A chunk outside a streamed reply must not overwrite what the view shows.
    if (!isStreaming)
        return;
    streamText += chunk;
    // The chunk is already in streamText, so the render that is due will show it as well.
    if (renderTimer.isActive())
        return;
    // A render that took 30 ms gives an interval of 120 ms, one of 5 ms gives 20 and is raised to
    // 50. Long replies are thus drawn less often and rendering does not take up the whole thread.
    const qint64 interval = qMax(minRenderIntervalMs, 4 * lastRenderNs / 1000000);
    // With an interval of 120 ms and 45 ms gone by, the timer is started for the remaining 75 ms.
    const qint64 waited = sinceRender.isValid() ? sinceRender.elapsed() : interval;
    if (waited >= interval)
        renderStream();
    else
        renderTimer.start(int(interval - waited));
}

void AiChatDockWidget::renderStream()
{
    renderTimer.stop();
    if (!isStreaming)
        return;
    QElapsedTimer cost;
    cost.start();
    replaceStreamedPart(markdownToHtml(streamText) + QStringLiteral("</div>"));
    lastRenderNs = cost.nsecsElapsed();
    // Started after the render, so the interval counts from its end and its own cost is not part
    // of the wait.
    sinceRender.start();
    scrollToBottom();
}

void AiChatDockWidget::onResponseComplete(QString response, int inputTokens, int outputTokens)
{
    // Without a streamed reply (cancelled, or a new conversation) nothing may be overwritten.
    if (!isStreaming)
        return;
    // A reply without text is no answer: nothing is stored, so no later request carries it.
    if (response.trimmed().isEmpty()) {
        renderTimer.stop();
        // Removes the block even if blanks have already replaced the placeholder. The reset inside
        // onError then finds nothing left to render or remove.
        removeReplyBlock(false);
        onError(tr("The reply held no text."));
        return;
    }
    const bool complete = client->isLastReplyComplete();
    // If the timer were still active, resetStreamingState would render streamText over the final
    // text.
    renderTimer.stop();
    replaceStreamedPart(markdownToHtml(response) + QStringLiteral("</div><div class=\"separator\"></div>"));
    resetStreamingState();
    scrollToBottom();

    conversation->addAssistantMessage(response);
    conversation->addTokenUsage(inputTokens, outputTokens);
    if (!complete)
        appendMessage(QStringLiteral("error"), tr("The reply is incomplete: the connection ended before the reply did."));

    // Events are processed between the steps of this call, so the request counts as running until
    // it returns; only then is the input enabled again.
    if (mode == 1)
        extractAndProcessDomainJson(response);

    setRequestRunning(false);
    inputEdit->setFocus(Qt::OtherFocusReason);
}

void AiChatDockWidget::onError(QString error)
{
    // Has to come before the message: a later render would replace everything from streamStartPos
    // on, the error included.
    resetStreamingState();
    appendMessage(QStringLiteral("error"), error);
    setRequestRunning(false);
}

// Only adds the content to the conversation; no request is sent here. Of 10000 characters the chat
// reports all 10000, but the stored message carries the first 4000.
void AiChatDockWidget::onFetchComplete(QString content)
{
    if (content.isEmpty())
        return;
    const QString message = tr("I've fetched the following content for analysis:\n\n%1").arg(content.left(4000));
    appendMessage(QStringLiteral("system"), tr("\u2B07 Fetched %1 characters of content").arg(content.size()));
    conversation->addUserMessage(message);
}

void AiChatDockWidget::onSubsystemCreated(RhapsodySubsystem::Ptr subsystem)
{
    if (!subsystem)
        return;
    appendMessage(QStringLiteral("system"),
                  tr("\u271A Created domain subsystem '%1' with:\n\u2022 %2 types/enumerations\n"
                     "\u2022 %3 classes/structures\n\u2022 %4 use cases\n\u2022 %5 actors")
                      .arg(subsystem->name)
                      .arg(subsystem->types.size())
                      .arg(subsystem->classes.size())
                      .arg(subsystem->useCases.size())
                      .arg(subsystem->actors.size()));
    emit domainSubsystemCreated(subsystem);
}

// The two strings are not used; listeners learn only which package has changed.
void AiChatDockWidget::onElementAdded(RhapsodySubsystem::Ptr subsystem, QString, QString)
{
    emit domainElementAdded(subsystem);
}

void AiChatDockWidget::onDomainModuleSaved(QString path)
{
    appendMessage(QStringLiteral("system"), tr("\u270E Domain module saved to: %1").arg(path));
}

void AiChatDockWidget::onDomainAuthorError(QString error)
{
    appendMessage(QStringLiteral("error"), tr("Domain authoring error: %1").arg(error));
}

} // namespace quillmar
