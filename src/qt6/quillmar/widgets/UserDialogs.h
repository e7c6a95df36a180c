#pragma once

#include <QMessageBox>
#include <QPixmap>
#include <QString>

class QWidget;

namespace quillmar {

// One question put to the user: a message box or a file dialog.
struct DialogRequest
{
    enum Kind { Information, Warning, Critical, Question, About, OpenFile, SaveFile, ExistingDirectory };

    Kind kind = Information;
    QString title;
    QString text;      // message text; the filter of a file dialog
    QString informativeText;
    QString directory; // start folder or file of a file dialog
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    // Plain unless a caller builds rich text itself: texts carry paths and model names.
    Qt::TextFormat textFormat = Qt::PlainText;
    QPixmap iconPixmap;
};

// The user's answer: the button of a message box, the chosen path of a file dialog
// (empty when cancelled).
struct DialogAnswer
{
    QMessageBox::StandardButton button = QMessageBox::NoButton;
    QString path;
};

// Every modal box and file dialog of the windows goes through here, so tests can script
// the answers. The process-wide handler forwards to QMessageBox/QFileDialog unless a test
// installs its own.
class UserDialogs
{
public:
    virtual ~UserDialogs();

    virtual DialogAnswer ask(QWidget* parent, const DialogRequest& request);

    // The handler in use; never null. Passing null restores the one that shows real dialogs.
    static UserDialogs* instance();
    static void setInstance(UserDialogs* handler);

    static QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text);
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text);
    static QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text);
    static QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons
                                                = QMessageBox::Yes | QMessageBox::No,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    static QString openFileName(QWidget* parent, const QString& title, const QString& directory,
                                const QString& filter);
    static QString saveFileName(QWidget* parent, const QString& title, const QString& directory,
                                const QString& filter);
    static QString existingDirectory(QWidget* parent, const QString& title, const QString& directory);
};

} // namespace quillmar
