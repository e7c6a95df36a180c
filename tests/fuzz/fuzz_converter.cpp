// The converter's whole road: the input as a folder of IDL files, converted as idl2quillmar
// converts it (parser, model builder, JSON writer), then the JSON project read again and
// exported as IDL, as `quillmar -e` does with it.
//
// The input is one IDL file, or several: a line "--- Name.idl" starts the file of that name
// (a name seen before goes on with that file), so that includes between files are reached.

#include "Converter.h"
#include "fuzz/FuzzInput.h"
#include "model/DiagramPositionCache.h"
#include "model/IdlExporter.h"
#include "model/JsonImporter.h"
#include "model/RhapsodyProject.h"
#include "model/RhapsodySubsystem.h"
#include "parser/GuidIndex.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <cstdio>

using namespace quillmar;

namespace {

// File name and text of each file the input holds, by name (the converter sorts them so).
QMap<QString, QByteArray> splitFiles(const QByteArray &input)
{
    static const QRegularExpression header(QStringLiteral("\\A--- ([A-Za-z0-9_.-]{1,40}\\.idl)\\z"));
    QMap<QString, QByteArray> files;
    QString current = QStringLiteral("input.idl");
    qsizetype start = 0;
    while (start <= input.size()) {
        qsizetype end = input.indexOf('\n', start);
        if (end < 0)
            end = input.size();
        const QByteArray line = input.mid(start, end - start);
        const QRegularExpressionMatch match = line.startsWith("--- ")
            ? header.match(QString::fromLatin1(line))
            : QRegularExpressionMatch();
        if (match.hasMatch()) {
            current = match.captured(1);
            files[current];
        } else {
            files[current] += line;
            if (end < input.size())
                files[current] += '\n';
        }
        start = end + 1;
    }
    return files;
}

void collectPackages(const QList<RhapsodySubsystem::Ptr> &from, QList<RhapsodySubsystem::Ptr> &into)
{
    for (const RhapsodySubsystem::Ptr &package : from) {
        into.append(package);
        collectPackages(package->subsystems, into);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::silenceLog();
    static FILE *sink = std::fopen("/dev/null", "w");
    const QString in = fuzz::freshDir(QStringLiteral("idl"));
    const QString out = fuzz::freshDir(QStringLiteral("converted"));
    const QString idl = fuzz::freshDir(QStringLiteral("exported"));
    const QMap<QString, QByteArray> files =
        splitFiles(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile f(in + QLatin1Char('/') + it.key());
        if (f.open(QIODevice::WriteOnly))
            f.write(it.value());
    }
    GuidIndex::instance().clear();
    DiagramPositionCache::instance().clear();

    idl2quillmar::Converter converter(sink, sink);
    idl2quillmar::Converter::Options options;
    options.inputDir = in;
    options.outputDir = out;
    options.projectName = QStringLiteral("Fuzz");
    options.uuidNamespace = QUuid::fromString(QLatin1String("f47ac10b-58cc-4372-a567-0e02b2c3d479"));
    // Both text forms of the writer, by the input's size.
    options.compact = size % 2 == 1;
    converter.run(options);

    const QString manifest = out + QStringLiteral("/project.json");
    if (QFile::exists(manifest)) {
        JsonImporter reader;
        if (const RhapsodyProject::Ptr project = reader.importProject(manifest)) {
            QList<RhapsodySubsystem::Ptr> packages;
            collectPackages(project->subsystems, packages);
            IdlExporter exporter;
            exporter.exportAll(packages, QDir(idl));
        }
    }
    GuidIndex::instance().clear();
    DiagramPositionCache::instance().clear();
    return 0;
}
