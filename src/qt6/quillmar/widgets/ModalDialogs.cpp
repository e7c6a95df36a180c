/*
 * Shows message boxes and save dialogs through one replaceable object: current() hands out the
 * installed one, or else a built-in default.
 */
#include "widgets/ModalDialogs.h"

#include <QFileDialog>

namespace quillmar {

namespace {
// Not owned: whoever installs an object must install another or nullptr before destroying it.
ModalDialogs *installed = nullptr;
}

ModalDialogs::~ModalDialogs() = default;

QMessageBox::StandardButton ModalDialogs::showMessage(QWidget *parent, QMessageBox::Icon icon,
                                                      const QString &title, const QString &text,
                                                      QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, title, text, buttons, parent);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString ModalDialogs::getSaveFileName(QWidget *parent, const QString &caption,
                                      const QString &directory, const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, directory, filter);
}

ModalDialogs &ModalDialogs::current()
{
    // Created on the first call, even while a replacement is installed.
    static ModalDialogs real;
    return installed ? *installed : real;
}

void ModalDialogs::install(ModalDialogs *dialogs)
{
    installed = dialogs;
}

} // namespace quillmar
