// idl2quillmar: converts the IDL files of one directory into a native JSON project.
// This file reads the command line; Converter runs the conversion.

#include "Converter.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QUuid>

#include <cstdio>

using namespace quillmar::idl2quillmar;

namespace {

// Seeds the name-based GUIDs when --uuid-namespace is absent, so changing it gives every generated
// element a new GUID on the next default run. The help text of that option repeats the value and
// must change with it.
const char *const defaultNamespace = "f47ac10b-58cc-4372-a567-0e02b2c3d479";

// Appends no newline, so each caller ends its own message. The text goes out as UTF-8 whatever the
// locale, which keeps non-ASCII paths intact.
void err(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

// Keeps the last three components of the path: "/srv/app/idl" splits into "", "srv", "app" and
// "idl", and yields "srv/app/idl". The leading slash produces that empty first part, which counts,
// so "/data/idl" has just three parts and comes back whole, slash included.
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
    // Must exist before the parser runs, as process() takes its arguments from it. The name and
    // version set next are what --version prints.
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
    // Ends the program itself on --help, --version, an unknown option or a missing value, so the
    // code below sees only well-formed options.
    parser.process(app);

    // The parser has no notion of a mandatory option, so this one is checked by hand.
    if (!parser.isSet(inputOption)) {
        err(QStringLiteral("Error: --input-dir is required.\n\n") + parser.helpText());
        return 1;
    }
    Converter::Options options;
    options.inputDir = parser.value(inputOption);
    // Needs no isSet() test: value() falls back to the option's default, which is relative to the
    // working directory.
    options.outputDir = parser.value(outputOption);
    options.verbose = parser.isSet(verboseOption);
    options.compact = parser.isSet(compactOption);

    const QDir inputDir(options.inputDir);
    if (!inputDir.exists()) {
        err(QStringLiteral("Error: Input directory does not exist: ") + options.inputDir
            + QLatin1Char('\n'));
        return 1;
    }
    // The absolute path lets a relative input such as "." still give a name made of real
    // directories. An explicit name is taken as given, even an empty one.
    options.projectName = parser.isSet(projectOption) ? parser.value(projectOption)
                                                      : derivedProjectName(inputDir.absolutePath());

    QUuid uuidNamespace = QUuid::fromString(QLatin1String(defaultNamespace));
    if (parser.isSet(namespaceOption)) {
        const QString value = parser.value(namespaceOption);
        uuidNamespace = QUuid::fromString(value);
        // fromString() returns the null UUID for malformed text, so an all-zero namespace is
        // rejected too.
        if (uuidNamespace.isNull()) {
            err(QStringLiteral("Error: Invalid UUID namespace: ") + value + QLatin1Char('\n'));
            return 1;
        }
    }

    options.uuidNamespace = uuidNamespace;

    Converter converter(stdout, stderr);
    // The result of the conversion becomes the exit code of the process.
    return converter.run(options);
}
