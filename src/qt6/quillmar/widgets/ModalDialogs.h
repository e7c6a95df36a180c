#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace quillmar {

// The one way widgets show message boxes and file dialogs, so that tests can answer them
// instead of a person. The default forwards to QMessageBox and QFileDialog.
class ModalDialogs
{
public:
    virtual ~ModalDialogs();

    virtual QMessageBox::StandardButton showMessage(QWidget *parent, QMessageBox::Icon icon,
                                                    const QString &title, const QString &text,
                                                    QMessageBox::StandardButtons buttons
                                                    = QMessageBox::Ok);
    virtual QString getSaveFileName(QWidget *parent, const QString &caption,
                                    const QString &directory, const QString &filter);

    static ModalDialogs &current();
    // Replaces the dialogs in use (not owned); nullptr restores the real ones.
    static void install(ModalDialogs *dialogs);
};

} // namespace quillmar
