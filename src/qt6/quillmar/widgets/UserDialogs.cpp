/*
 * Turns calls for message boxes and file dialogs into DialogRequest values and passes them to one
 * replaceable handler. The static helpers build a request, call ask() on instance(), and hand back
 * just the button or the path from the answer. Because ask() is virtual, an installed handler can
 * answer without showing a window, while the base version opens the Qt dialog and blocks until it
 * closes. The installed handler is a process-wide pointer that is borrowed, not owned.
 */
#include "widgets/UserDialogs.h"

#include <QFileDialog>

namespace quillmar {

namespace {

// Null means that instance() falls back to its built-in handler.
UserDialogs* g_handler = nullptr;

// About has no case of its own and gets no icon; the file kinds are handled in ask() before this
// is reached.
QMessageBox::Icon iconFor(DialogRequest::Kind kind)
{
    switch (kind) {
    case DialogRequest::Warning:
        return QMessageBox::Warning;
    case DialogRequest::Critical:
        return QMessageBox::Critical;
    case DialogRequest::Question:
        return QMessageBox::Question;
    case DialogRequest::Information:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

DialogAnswer askMessage(QWidget* parent, const DialogRequest& request)
{
    QMessageBox box(iconFor(request.kind), request.title, request.text, request.buttons, parent);
    // Without an explicit format Qt guesses from the content, so a name such as "<b>x</b>" would
    // lose its tags and show as a bold x.
    box.setTextFormat(request.textFormat);
    if (!request.informativeText.isEmpty())
        box.setInformativeText(request.informativeText);
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    // A pixmap takes the place of the icon chosen from the kind.
    if (!request.iconPixmap.isNull())
        box.setIconPixmap(request.iconPixmap);
    DialogAnswer answer;
    answer.button = static_cast<QMessageBox::StandardButton>(box.exec());
    return answer;
}

DialogRequest fileRequest(DialogRequest::Kind kind, const QString& title, const QString& directory,
                          const QString& filter)
{
    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.directory = directory;
    // The filter travels in the text field, which ask() passes on as the filter argument of the
    // file dialogs.
    request.text = filter;
    request.buttons = QMessageBox::NoButton;
    return request;
}

QMessageBox::StandardButton message(DialogRequest::Kind kind, QWidget* parent, const QString& title,
                                    const QString& text, QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton)
{
    DialogRequest request;
    request.kind = kind;
    request.title = title;
    request.text = text;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return UserDialogs::instance()->ask(parent, request).button;
}

} // namespace

UserDialogs::~UserDialogs()
{
    // Destroying a handler that is not the installed one must leave the installed one in place. If
    // it is the installed one, clearing the pointer keeps instance() from returning a dead object.
    if (g_handler == this)
        g_handler = nullptr;
}

DialogAnswer UserDialogs::ask(QWidget* parent, const DialogRequest& request)
{
    DialogAnswer answer;
    switch (request.kind) {
    case DialogRequest::OpenFile:
        answer.path = QFileDialog::getOpenFileName(parent, request.title, request.directory, request.text);
        return answer;
    case DialogRequest::SaveFile:
        answer.path = QFileDialog::getSaveFileName(parent, request.title, request.directory, request.text);
        return answer;
    case DialogRequest::ExistingDirectory:
        // Passing options replaces Qt's default, so ShowDirsOnly has to be repeated.
        // DontResolveSymlinks keeps a chosen link's own path instead of its target.
        answer.path = QFileDialog::getExistingDirectory(parent, request.title, request.directory,
                                                        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
        return answer;
    default:
        return askMessage(parent, request);
    }
}

UserDialogs* UserDialogs::instance()
{
    // Built on the first call, so it is ready even if that call comes during static
    // initialisation.
    static UserDialogs standard;
    return g_handler ? g_handler : &standard;
}

void UserDialogs::setInstance(UserDialogs* handler)
{
    // The previous handler is neither deleted nor remembered, so a caller that wants it back must
    // save it first.
    g_handler = handler;
}

QMessageBox::StandardButton UserDialogs::information(QWidget* parent, const QString& title, const QString& text)
{
    return message(DialogRequest::Information, parent, title, text);
}

QMessageBox::StandardButton UserDialogs::warning(QWidget* parent, const QString& title, const QString& text)
{
    return message(DialogRequest::Warning, parent, title, text);
}

QMessageBox::StandardButton UserDialogs::critical(QWidget* parent, const QString& title, const QString& text)
{
    return message(DialogRequest::Critical, parent, title, text);
}

QMessageBox::StandardButton UserDialogs::question(QWidget* parent, const QString& title, const QString& text,
                                                  QMessageBox::StandardButtons buttons,
                                                  QMessageBox::StandardButton defaultButton)
{
    return message(DialogRequest::Question, parent, title, text, buttons, defaultButton);
}

QString UserDialogs::openFileName(QWidget* parent, const QString& title, const QString& directory,
                                  const QString& filter)
{
    return instance()->ask(parent, fileRequest(DialogRequest::OpenFile, title, directory, filter)).path;
}

QString UserDialogs::saveFileName(QWidget* parent, const QString& title, const QString& directory,
                                  const QString& filter)
{
    return instance()->ask(parent, fileRequest(DialogRequest::SaveFile, title, directory, filter)).path;
}

QString UserDialogs::existingDirectory(QWidget* parent, const QString& title, const QString& directory)
{
    return instance()->ask(parent, fileRequest(DialogRequest::ExistingDirectory, title, directory, QString())).path;
}

} // namespace quillmar
