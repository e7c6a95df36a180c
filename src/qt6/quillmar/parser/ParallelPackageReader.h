#pragma once

#include "parser/PackageReadLog.h"
#include "parser/RhapsodyXmlParser.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmar {

// Reads the package files of a load on worker threads, each file by its own parser into its
// own result; the loading thread takes the results in file order and replays them. Workers
// touch nothing shared but the GUID index, which they only read.
class ParallelPackageReader
{
public:
    struct FileRead
    {
        ParseResult result;
        RhapsodySubsystem::Ptr package;
        // Elements the parser accepted from this file.
        int elementCount = 0;
        // A malformed file whose byte pre-scan differs from its token scan.
        bool scanDiffers = false;
        PackageReadLog log;
    };

    // byteScanned: whether the pre-scan read each file from its bytes; byteScan: the
    // parser's setting. Starts min(threads, files) workers at once.
    ParallelPackageReader(const QStringList &paths, const QList<bool> &byteScanned, bool byteScan,
                          int threads);
    // Stops handing out files and waits for the workers.
    ~ParallelPackageReader();

    // Waits for the file's result; each file is taken once.
    std::unique_ptr<FileRead> take(int index);

private:
    void work();

    const QStringList m_paths;
    const QList<bool> m_byteScanned;
    const bool m_byteScan;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<std::unique_ptr<FileRead>> m_results;
    std::vector<std::thread> m_threads;
};

} // namespace quillmar
