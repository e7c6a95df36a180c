#include "main/MessageHandler.h"

#include <QDateTime>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace quillmar {

namespace {

struct Level {
    const char* tag;
    const char* colour;
    FILE* stream;
};

Level levelFor(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return {"DEBUG", "\033[36m", stdout};
    case QtInfoMsg:
        return {"INFO ", "\033[32m", stdout};
    case QtWarningMsg:
        return {"WARN ", "\033[33m", stderr};
    case QtCriticalMsg:
        return {"ERROR", "\033[31m", stderr};
    case QtFatalMsg:
        break;
    }
    return {"FATAL", "\033[31m\033[1m", stderr};
}

// Control characters of names read from files: a NUL would end the line the write makes, and
// a carriage return or an escape would overwrite or colour it on a terminal. They are shown
// as the debug stream shows them in quoted texts ("\u0000"); tabs and line breaks stay.
QString escapedControls(const QString& message)
{
    QString text;
    for (qsizetype i = 0; i < message.size(); ++i) {
        const QChar c = message.at(i);
        if (c.unicode() >= 0x20 || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (!text.isNull())
                text.append(c);
            continue;
        }
        if (text.isNull())
            text = message.left(i);
        text.append(QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
    }
    return text.isNull() ? message : text;
}

} // namespace

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const Level level = levelFor(type);

    QString file = context.file ? QString::fromUtf8(context.file) : QStringLiteral("unknown");
    file = file.mid(file.lastIndexOf(QLatin1Char('/')) + 1);

    const QByteArray time = QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLocal8Bit();
    const QByteArray fileText = file.toLocal8Bit();
    const QByteArray text = escapedControls(message).toLocal8Bit();

    // Asked anew each time: a stream may be redirected while the program runs.
    if (isatty(fileno(level.stream))) {
        std::fprintf(level.stream, "%s[%s]%s %s %s%s:%d:%s %s\n", level.colour, level.tag, "\033[0m",
                     time.constData(), "\033[34m", fileText.constData(), context.line, "\033[0m",
                     text.constData());
    } else {
        std::fprintf(level.stream, "[%s] %s %s:%d: %s\n", level.tag, time.constData(), fileText.constData(),
                     context.line, text.constData());
    }
    std::fflush(level.stream);

    if (type == QtFatalMsg)
        std::abort();
}

} // namespace quillmar
