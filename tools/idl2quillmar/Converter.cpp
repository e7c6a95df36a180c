#include "Converter.h"

#include "IdlParser.h"
#include "ModelBuilder.h"

#include "model/JsonExporter.h"
#include "model/LogName.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quillmar {
namespace idl2quillmar {

namespace {

// Module names in the converter's own error lines: one line each, however long the name.
constexpr qsizetype kShortName = 120;

QString statLine(const char *label, int value)
{
    return QString::fromLatin1(label) + QString::number(value) + QLatin1Char('\n');
}

} // namespace

Converter::Converter(FILE *out, FILE *err)
    : m_out(out)
    , m_err(err)
{
}

void Converter::out(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_out);
    std::fflush(m_out);
}

void Converter::err(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), m_err);
    std::fflush(m_err);
}

QStringList Converter::scan(const QString &absoluteInput) const
{
    // System entries too (named pipes, devices, dangling links): they are reported as
    // files that cannot be converted instead of vanishing from the run.
    const QDir dir(absoluteInput);
    QStringList files;
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.idl")},
                                                    QDir::Files | QDir::System, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        if (!entry.isDir())
            files << entry.absoluteFilePath();
    }
    std::sort(files.begin(), files.end());
    return files;
}

void Converter::report(const QString &file, const QStringList &warnings, const QStringList &notes,
                       bool verbose)
{
    // Losses reach the normal output; remarks that lose nothing only the verbose one.
    for (const QString &warning : warnings) {
        if (verbose)
            out(QStringLiteral("    Warning: ") + warning + QLatin1Char('\n'));
        else if (file.isEmpty())
            err(QStringLiteral("Warning: ") + warning + QLatin1Char('\n'));
        else
            err(QStringLiteral("Warning: ") + file + QStringLiteral(": ") + warning + QLatin1Char('\n'));
    }
    if (verbose) {
        for (const QString &note : notes)
            out(QStringLiteral("    Note: ") + note + QLatin1Char('\n'));
    }
}

int Converter::run(const Options &options)
{
    // main has made sure the input folder exists.
    const QString absoluteInput = QDir(options.inputDir).absolutePath();
    const QStringList files = scan(absoluteInput);
    if (files.isEmpty()) {
        err(QStringLiteral("Error: No .idl files found in ") + absoluteInput + QLatin1Char('\n'));
        return 1;
    }
    if (options.verbose)
        out(QStringLiteral("Found %1 IDL files in %2\n").arg(files.size()).arg(absoluteInput));

    IdlParser idlParser;
    QList<ParsedModule> modules;
    int failed = 0;
    int cutOff = 0;
    for (const QString &file : files) {
        if (options.verbose)
            out(QStringLiteral("  Parsing: ") + QFileInfo(file).fileName() + QStringLiteral(" ..."));
        const QList<ParsedModule> parsed = idlParser.parseModules(file);
        if (!idlParser.lastError().isEmpty()) {
            ++failed;
            if (idlParser.lastFileCutOff())
                ++cutOff;
            if (options.verbose)
                out(QStringLiteral(" ERROR: ") + idlParser.lastError() + QLatin1Char('\n'));
            else
                err(QStringLiteral("Error parsing ") + file + QStringLiteral(": ")
                    + idlParser.lastError() + QLatin1Char('\n'));
            continue;
        }
        if (options.verbose) {
            int typedefs = 0;
            int enums = 0;
            int structs = 0;
            for (const ParsedModule &module : parsed) {
                typedefs += int(module.typedefs.size());
                enums += int(module.enums.size());
                structs += int(module.structs.size());
            }
            out(QStringLiteral(" OK (%1 typedefs, %2 enums, %3 structs)\n")
                    .arg(typedefs)
                    .arg(enums)
                    .arg(structs));
        }
        report(file, idlParser.warnings(), idlParser.notes(), options.verbose);
        modules << parsed;
    }

    if (modules.isEmpty()) {
        err(QStringLiteral("Error: No IDL files could be parsed successfully.\n"));
        return 1;
    }
    if (failed > 0)
        err(QStringLiteral("Warning: %1 file(s) had parse errors.\n").arg(failed));

    if (options.verbose)
        out(QStringLiteral("\nBuilding Quillmar model \"%1\" ...\n").arg(options.projectName));
    RhapsodyProject::Ptr project;
    ModelBuilder::Statistics stats;
    {
        ModelBuilder builder(options.uuidNamespace);
        project = builder.build(modules, options.projectName);
        stats = builder.statistics();
        report(QString(), builder.warnings(), builder.notes(), options.verbose);
    }
    if (options.verbose) {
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

    const QDir outputDir(options.outputDir);
    if (options.verbose)
        out(QStringLiteral("\nExporting JSON to ") + outputDir.absolutePath()
            + QStringLiteral(" ...\n"));

    JsonExporter exporter;
    JsonExporter::Options jsonOptions;
    jsonOptions.indented = !options.compact;
    jsonOptions.includeGuids = true;
    jsonOptions.includeDescriptions = true;
    jsonOptions.includeStereotypes = true;
    jsonOptions.includeStatistics = true;
    // What can be written is: one module that cannot be (a name too long for a file, a
    // folder in its file's place) is an error of its own and fails the run.
    jsonOptions.manifestAfterFailures = true;
    exporter.setOptions(jsonOptions);

    const bool written = exporter.exportProject(project, outputDir);
    // The parsed records go only now, though the writer needs none of them: freed before it,
    // they leave holes all over the heap, the writer's many small blocks are carved from them,
    // and each allocation then touches memory out of the caches, the more so the larger the
    // input. The peak stays the build's, where the records and the model live together.
    modules = QList<ParsedModule>();
    int unwritten = 0;
    for (const JsonExporter::FileFailure &failure : exporter.fileFailures()) {
        if (failure.file == QLatin1String("project.json"))
            continue;  // said below
        ++unwritten;
        err(QStringLiteral("Error: module %1 not written: %2\n")
                .arg(logName(failure.package, kShortName), failure.reason));
    }
    if (!written) {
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
        + QStringLiteral("  Output:         ") + outputDir.absolutePath() + QLatin1Char('\n'));
    // The other files are written, but a file that was cut off is a conversion that
    // did not complete.
    if (cutOff > 0) {
        err(QStringLiteral("Error: %1 file(s) not read to their end were left out.\n").arg(cutOff));
        return 1;
    }
    return unwritten > 0 ? 1 : 0;
}

} // namespace idl2quillmar
} // namespace quillmar
