// idl2quillmar: converts the IDL files of one directory into a native JSON project.

#include "IdlParser.h"
#include "ModelBuilder.h"

#include "model/JsonExporter.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cstdio>

using namespace quillmar;
using namespace quillmar::idl2quillmar;

namespace {

const char *const defaultNamespace = "f47ac10b-58cc-4372-a567-0e02b2c3d479";

void writeTo(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void out(const QString &text)
{
    writeTo(stdout, text);
}

void err(const QString &text)
{
    writeTo(stderr, text);
}

QString statLine(const char *label, const QString &value)
{
    return QString::fromLatin1(label) + value + QLatin1Char('\n');
}

QString statLine(const char *label, int value)
{
    return statLine(label, QString::number(value));
}

QString derivedProjectName(const QString &absolutePath)
{
    const QStringList parts = absolutePath.split(QLatin1Char('/'));
    if (parts.size() <= 3)
        return parts.join(QLatin1Char('/'));
    return parts.mid(parts.size() - 3).join(QLatin1Char('/'));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("idl2quillmar"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orlith Systems"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Convert OMG IDL files into Quillmar-compatible JSON.\n\n"
        "Parses all .idl files in the input directory, builds a\n"
        "Quillmar model with deterministic GUIDs, and exports\n"
        "quillmar-domain-v1 JSON files plus a quillmar-project-v1\n"
        "manifest."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption inputOption(
        {QStringLiteral("i"), QStringLiteral("input-dir")},
        QStringLiteral("Directory containing .idl files to convert."), QStringLiteral("directory"));
    const QCommandLineOption outputOption(
        {QStringLiteral("o"), QStringLiteral("output-dir")},
        QStringLiteral("Output directory for JSON files (default: ./quillmar-export)."),
        QStringLiteral("directory"), QStringLiteral("./quillmar-export"));
    const QCommandLineOption projectOption(
        {QStringLiteral("p"), QStringLiteral("project-name")},
        QStringLiteral("Project display name (default: derived from input path)."),
        QStringLiteral("name"));
    const QCommandLineOption namespaceOption(
        QStringLiteral("uuid-namespace"),
        QStringLiteral("UUID v5 namespace for deterministic GUID generation\n"
                       "(default: f47ac10b-58cc-4372-a567-0e02b2c3d479)."),
        QStringLiteral("uuid"));
    const QCommandLineOption compactOption(QStringLiteral("compact"),
                                           QStringLiteral("Output compact JSON (no indentation)."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"),
                                           QStringLiteral("Print verbose progress information."));
    parser.addOption(inputOption);
    parser.addOption(outputOption);
    parser.addOption(projectOption);
    parser.addOption(namespaceOption);
    parser.addOption(compactOption);
    parser.addOption(verboseOption);
    parser.process(app);

    if (!parser.isSet(inputOption)) {
        err(QStringLiteral("Error: --input-dir is required.\n\n") + parser.helpText());
        return 1;
    }
    const QString inputPath = parser.value(inputOption);
    const QString outputPath = parser.value(outputOption);
    const bool verbose = parser.isSet(verboseOption);

    const QDir inputDir(inputPath);
    if (!inputDir.exists()) {
        err(QStringLiteral("Error: Input directory does not exist: ") + inputPath
            + QLatin1Char('\n'));
        return 1;
    }
    const QString absoluteInput = inputDir.absolutePath();

    const QString projectName = parser.isSet(projectOption) ? parser.value(projectOption)
                                                            : derivedProjectName(absoluteInput);

    QUuid uuidNamespace = QUuid::fromString(QLatin1String(defaultNamespace));
    if (parser.isSet(namespaceOption)) {
        const QString value = parser.value(namespaceOption);
        uuidNamespace = QUuid::fromString(value);
        if (uuidNamespace.isNull()) {
            err(QStringLiteral("Error: Invalid UUID namespace: ") + value + QLatin1Char('\n'));
            return 1;
        }
    }

    const QDir scanDir(absoluteInput);
    QStringList files;
    const QFileInfoList entries =
        scanDir.entryInfoList({QStringLiteral("*.idl")}, QDir::Files, QDir::NoSort);
    for (const QFileInfo &entry : entries)
        files << entry.absoluteFilePath();
    std::sort(files.begin(), files.end());

    if (files.isEmpty()) {
        err(QStringLiteral("Error: No .idl files found in ") + absoluteInput + QLatin1Char('\n'));
        return 1;
    }
    if (verbose) {
        out(QStringLiteral("Found %1 IDL files in %2\n").arg(files.size()).arg(absoluteInput));
    }

    IdlParser idlParser;
    QList<ParsedModule> modules;
    int failed = 0;
    for (const QString &file : std::as_const(files)) {
        if (verbose)
            out(QStringLiteral("  Parsing: ") + QFileInfo(file).fileName() + QStringLiteral(" ..."));
        ParsedModule module = idlParser.parseFile(file);
        if (!idlParser.lastError().isEmpty()) {
            ++failed;
            if (verbose)
                out(QStringLiteral(" ERROR: ") + idlParser.lastError() + QLatin1Char('\n'));
            else
                err(QStringLiteral("Error parsing ") + file + QStringLiteral(": ")
                    + idlParser.lastError() + QLatin1Char('\n'));
            continue;
        }
        if (verbose) {
            out(QStringLiteral(" OK (%1 typedefs, %2 enums, %3 structs)\n")
                    .arg(module.typedefs.size())
                    .arg(module.enums.size())
                    .arg(module.structs.size()));
            const QStringList notes = idlParser.warnings();
            for (const QString &note : notes)
                out(QStringLiteral("    Note: ") + note + QLatin1Char('\n'));
        }
        modules << module;
    }

    if (modules.isEmpty()) {
        err(QStringLiteral("Error: No IDL files could be parsed successfully.\n"));
        return 1;
    }
    if (failed > 0)
        err(QStringLiteral("Warning: %1 file(s) had parse errors.\n").arg(failed));

    if (verbose)
        out(QStringLiteral("\nBuilding Quillmar model \"%1\" ...\n").arg(projectName));
    ModelBuilder builder(uuidNamespace);
    const RhapsodyProject::Ptr project = builder.build(modules, projectName);
    const ModelBuilder::Statistics stats = builder.statistics();
    if (verbose) {
        const QStringList notes = builder.warnings();
        for (const QString &note : notes)
            out(QStringLiteral("    Note: ") + note + QLatin1Char('\n'));
        out(statLine("  Subsystems:     ", stats.subsystems)
            + statLine("  Types:          ", stats.types)
            + statLine("  Classes:        ", stats.classes)
            + statLine("  Attributes:     ", stats.attributes)
            + statLine("  Dependencies:   ", stats.dependencies)
            + statLine("  Compositions:   ", stats.compositions)
            + statLine("  Aggregations:   ", stats.aggregations)
            + statLine("  Generalizations:", stats.generalizations)
            + statLine("  Ref. Assocs:    ", stats.referentialAssociations)
            + statLine("  Command Deps:   ", stats.commandDependencies));
    }

    const QDir outputDir(outputPath);
    if (verbose)
        out(QStringLiteral("\nExporting JSON to ") + outputDir.absolutePath()
            + QStringLiteral(" ...\n"));

    JsonExporter exporter;
    JsonExporter::Options options;
    options.indented = !parser.isSet(compactOption);
    options.includeGuids = true;
    options.includeDescriptions = true;
    options.includeStereotypes = true;
    options.includeStatistics = true;
    exporter.setOptions(options);

    const bool written = exporter.exportProject(project, outputDir);
    // A domain file that could not be written is a failed conversion too: its package
    // would be missing from the project.
    if (!written || exporter.exportedDomainCount() < project->subsystems.size()) {
        err(QStringLiteral("Error: JSON export failed: ") + exporter.lastError()
            + QLatin1Char('\n'));
        return 1;
    }

    out(QStringLiteral("\nExport complete:\n")
        + statLine("  Files:          ", exporter.exportedFileCount())
        + statLine("  Domains:        ", exporter.exportedDomainCount())
        + statLine("  Classes:        ", exporter.exportedClassCount())
        + statLine("  Types:          ", exporter.exportedTypeCount())
        + statLine("  Compositions:   ", stats.compositions)
        + statLine("  Aggregations:   ", stats.aggregations)
        + statLine("  Generalizations:", stats.generalizations)
        + statLine("  Ref. Assocs:    ", stats.referentialAssociations)
        + statLine("  Command Deps:   ", stats.commandDependencies)
        + statLine("  Output:         ", outputDir.absolutePath()));
    return 0;
}
