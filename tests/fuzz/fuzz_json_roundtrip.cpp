// The JSON road of a model read from a package file: the package is saved as a JSON project,
// opened again and saved once more. Whatever the files carry must come back, so the second
// save must write the same files, byte for byte, as the first (the time stamps aside). A
// value the JSON reader refuses is left out with a warning, a loss it declares: an input
// whose reading back warns is not compared.

#include "fuzz/FuzzInput.h"
#include "model/DiagramPositionCache.h"
#include "model/JsonExporter.h"
#include "model/JsonImporter.h"
#include "model/RhapsodyProject.h"
#include "parser/GuidIndex.h"
#include "parser/RhapsodyXmlParser.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <cstdio>
#include <cstdlib>

using namespace quillmar;

namespace {

int g_warnings = 0;

void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        ++g_warnings;
}

// Every file of a saved project by name, without its "exportedAt" lines (one member per line
// in the indented form).
QMap<QString, QList<QByteArray>> savedFiles(const QString &dir)
{
    QMap<QString, QList<QByteArray>> files;
    for (const QString &name : QDir(dir).entryList(QDir::Files, QDir::Name)) {
        QFile f(dir + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QList<QByteArray> &lines = files[name];
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (!line.trimmed().startsWith("\"exportedAt\": "))
                lines.append(line);
        }
    }
    return files;
}

[[noreturn]] void mismatch(const QMap<QString, QList<QByteArray>> &first,
                           const QMap<QString, QList<QByteArray>> &second)
{
    if (first.keys() != second.keys()) {
        std::fprintf(stderr, "JSON round trip: files %s, then %s\n", qPrintable(first.keys().join(u' ')),
                     qPrintable(second.keys().join(u' ')));
    } else {
        for (auto it = first.cbegin(); it != first.cend(); ++it) {
            const QList<QByteArray> &a = it.value();
            const QList<QByteArray> &b = second.value(it.key());
            for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
                if (a.value(i) != b.value(i)) {
                    std::fprintf(stderr, "JSON round trip: %s line %lld:\n  first:  %s\n  second: %s\n",
                                 qPrintable(it.key()), qlonglong(i + 1), a.value(i).constData(),
                                 b.value(i).constData());
                    std::abort();
                }
            }
        }
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    const QString path = fuzz::writeInput(data, size, QStringLiteral("package.sbsx"));
    const QString first = fuzz::freshDir(QStringLiteral("saved"));
    const QString second = fuzz::freshDir(QStringLiteral("saved-again"));
    GuidIndex::instance().clear();
    DiagramPositionCache::instance().clear();

    RhapsodyXmlParser parser;
    parser.scanForGuids(path);
    RhapsodySubsystem::Ptr package;
    parser.parsePackageFile(path, package);
    if (package) {
        auto project = std::make_shared<RhapsodyProject>();
        project->name = QStringLiteral("Fuzz");
        project->guid = QStringLiteral("GUID fuzz-project");
        project->addSubsystem(package);
        JsonExporter writer;
        // A name too long for a file leaves its package out; nothing to compare then.
        if (writer.exportProject(project, QDir(first)) && writer.failedFiles().isEmpty()) {
            g_warnings = 0;
            const QtMessageHandler silent = qInstallMessageHandler(countWarnings);
            JsonImporter reader;
            const RhapsodyProject::Ptr reread = reader.importProject(first + QStringLiteral("/project.json"));
            qInstallMessageHandler(silent);
            // What the writer wrote, the reader opens.
            if (!reread) {
                std::fprintf(stderr, "JSON round trip: not opened: %s\n", qPrintable(reader.lastError()));
                std::abort();
            }
            if (g_warnings == 0) {
                JsonExporter again;
                if (!again.exportProject(reread, QDir(second))) {
                    std::fprintf(stderr, "JSON round trip: not saved again: %s\n", qPrintable(again.lastError()));
                    std::abort();
                }
                const QMap<QString, QList<QByteArray>> before = savedFiles(first);
                const QMap<QString, QList<QByteArray>> after = savedFiles(second);
                if (before != after)
                    mismatch(before, after);
            }
        }
    }
    GuidIndex::instance().clear();
    DiagramPositionCache::instance().clear();
    return 0;
}
