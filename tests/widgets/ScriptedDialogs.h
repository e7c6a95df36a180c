#pragma once

// Stands in for every message box and file dialog while installed: records each request and
// answers from a script (file dialogs: the next queued path, else cancelled; message boxes:
// the next queued button, else Ok).

#include "widgets/UserDialogs.h"

#include <QList>
#include <QQueue>

namespace quillmar::test {

class ScriptedDialogs : public UserDialogs
{
public:
    ScriptedDialogs() { UserDialogs::setInstance(this); }
    ~ScriptedDialogs() override { UserDialogs::setInstance(nullptr); }

    DialogAnswer ask(QWidget* parent, const DialogRequest& request) override
    {
        Q_UNUSED(parent);
        requests.append(request);
        DialogAnswer answer;
        switch (request.kind) {
        case DialogRequest::OpenFile:
        case DialogRequest::SaveFile:
        case DialogRequest::ExistingDirectory:
            if (!paths.isEmpty())
                answer.path = paths.dequeue();
            break;
        default:
            answer.button = buttons.isEmpty() ? QMessageBox::Ok : buttons.dequeue();
            break;
        }
        return answer;
    }

    // "title|text" of every box shown so far, file dialogs included.
    QStringList shown() const
    {
        QStringList lines;
        for (const DialogRequest& request : requests)
            lines << request.title + QLatin1Char('|') + request.text;
        return lines;
    }

    QList<DialogRequest> requests;
    QQueue<QString> paths;
    QQueue<QMessageBox::StandardButton> buttons;
};

} // namespace quillmar::test
