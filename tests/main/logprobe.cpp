// Logs one message per argument: "<level>:<text>" with level debug, info, warning, critical,
// fatal or "nocontext" (a warning without source location).
#include "main/MessageHandler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

// Arguments are logged in order, and one with an unknown level is skipped. A "fatal" ends the
// process inside qFatal, so later arguments and the return of 0 are not reached.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quillmar::messageHandler);
    const QStringList args = app.arguments().mid(1);
    // "nocontext" calls the handler directly with a default-built context, because the qWarning
    // macro would supply its own.
    for (const QString& arg : args) {
        const QString level = arg.section(QLatin1Char(':'), 0, 0);
        // Only the first colon separates: "warning:a:b" gives level "warning" and text "a:b".
        const QString text = arg.section(QLatin1Char(':'), 1);
        if (level == QLatin1String("debug"))
            qDebug().noquote() << text;
        else if (level == QLatin1String("info"))
            qInfo().noquote() << text;
        else if (level == QLatin1String("warning"))
            qWarning().noquote() << text;
        else if (level == QLatin1String("critical"))
            qCritical().noquote() << text;
        else if (level == QLatin1String("fatal"))
            qFatal("%s", qPrintable(text));
        else if (level == QLatin1String("nocontext"))
            quillmar::messageHandler(QtWarningMsg, QMessageLogContext(), text);
    }
    return 0;
}
