#pragma once

// Helpers every test executable may use to keep tests independent of the machine and of
// each other.

#include "model/DiagramPositionCache.h"
#include "parser/GuidIndex.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QtGlobal>

#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace quillmar::test {

// Points HOME and the XDG folders into the given temporary folder, so settings and caches
// never touch the real user's files. Call in initTestCase(), before anything reads settings.
inline bool isolateEnvironment(const QTemporaryDir &dir)
{
    if (!dir.isValid())
        return false;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString config = dir.filePath(QStringLiteral("config"));
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString cache = dir.filePath(QStringLiteral("cache"));
    for (const QString &path : {home, config, data, cache}) {
        if (!QDir().mkpath(path))
            return false;
    }
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    return true;
}

// For tests of the assistant: no key from the environment, no proxy between the client and the
// local server, and no desktop keyring (the key then lives in the settings file, as on CI).
// Call in initTestCase(), before the AI settings are first used.
inline void isolateAssistantEnvironment()
{
    for (const char *name : {"ANTHROPIC_API_KEY", "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                             "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY", "DBUS_SESSION_BUS_ADDRESS"})
        qunsetenv(name);
}

namespace detail {
inline QtMessageHandler &chainedMessageHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

// What Qt itself says about a machine without a screen or a GPU (the offscreen platform, the
// web engine's software fallback): true of the machine, not of the code under test. Some come
// with a trailing line break.
inline bool isPlatformNote(const QString &message)
{
    static const QRegularExpression notes(QStringLiteral(
        "\\A(?:This plugin does not support propagateSizeHints\\(\\)"
        "|No suitable graphics backend found"
        "|WebEngineContext used before QtWebEngineCore::initialize\\(\\) or OpenGL context creation failed\\.)\\s*\\z"));
    return notes.match(message).hasMatch();
}

inline void dropPlatformNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && isPlatformNote(message))
        return;
    if (QtMessageHandler next = chainedMessageHandler())
        next(type, context, message);
}
} // namespace detail

// Makes every warning the running test function has not declared with QTest::ignoreMessage a
// failure of that function, so a new warning is caught instead of lost in the output. Qt Test
// forgets the rule after each function: call it first in init() and in initTestCase().
inline void failOnUnexpectedWarnings()
{
    static bool filterInstalled = false;
    if (!filterInstalled) {
        filterInstalled = true;
        detail::chainedMessageHandler() = qInstallMessageHandler(detail::dropPlatformNotes);
    }
    QTest::failOnWarning(QRegularExpression());
}

// Loading the shipped example warns once that Rhapsody's own SysML profile (under $OMROOT)
// is not on this machine; declare it before each load of the example.
inline void expectExampleProfileWarning()
{
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Package file not found: \\$OMROOT.*SysMLProfile_rpy")));
}

// Empties the process-wide registries; call in init() so no test sees another's state.
inline void resetProcessState()
{
    GuidIndex::instance().clear();
    DiagramPositionCache::instance().clear();
}

// Absolute path of a file below tests/fixtures.
inline QString fixturePath(const QString &relative)
{
#ifdef QUILLMAR_FIXTURES
    return QStringLiteral(QUILLMAR_FIXTURES) + QLatin1Char('/') + relative;
#else
    return relative;
#endif
}

// Runs a real event loop until done() holds. Unlike QTest::qWaitFor, which sleeps between
// event batches, this keeps the embedded browser (whose browser side lives on the GUI thread)
// at full speed. It sets no time limit of its own: a hang ends at the test's CTest time-out.
inline void waitUntil(const std::function<bool()> &done)
{
    while (!done()) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
}

// Runs a real event loop for ms milliseconds (see waitUntil).
inline void runEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// While it lives, writes in this process fail beyond `bytes` per file, as on a full disk.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_saved;
        limited.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
    }
    bool isActive() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_handler)(int) = nullptr;
    bool m_active = false;
};

} // namespace quillmar::test
