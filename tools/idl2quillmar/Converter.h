#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>

#include <cstdio>

namespace quillmar {
namespace idl2quillmar {

// One conversion run: scans the input folder, parses every IDL file, builds the project and
// writes it as native JSON, reporting on the given streams. The command line lives in main.
class Converter
{
public:
    struct Options
    {
        QString inputDir;   // as typed
        QString outputDir;  // as typed; relative to the working directory
        QString projectName;
        QUuid uuidNamespace;
        bool verbose = false;
        bool compact = false;
    };

    Converter(FILE *out, FILE *err);

    // The exit status: 0 after a completed export, 1 after a failure, also after an export
    // that left out a file that ends inside a module, a declaration or a comment.
    int run(const Options &options);

private:
    QStringList scan(const QString &absoluteInput) const;
    void report(const QString &file, const QStringList &warnings, const QStringList &notes,
                bool verbose);
    void out(const QString &text);
    void err(const QString &text);

    FILE *m_out;
    FILE *m_err;
};

} // namespace idl2quillmar
} // namespace quillmar
