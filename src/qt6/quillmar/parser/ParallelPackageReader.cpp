/*
 * Worker threads draw file indexes from a shared atomic counter, parse each file into a FileRead
 * of its own and store it in the slot of that index. The result slots are all created before the
 * first thread starts, so the vector never grows under a worker. A mutex guards the slots, and
 * take sleeps until its slot is filled.
 */
#include "parser/ParallelPackageReader.h"

#include <algorithm>

namespace quillmar {

ParallelPackageReader::ParallelPackageReader(const QStringList &paths,
                                             const QList<bool> &byteScanned, bool byteScan,
                                             int threads)
    : m_paths(paths)
    , m_byteScanned(byteScanned)
    , m_byteScan(byteScan)
    , m_results(size_t(paths.size()))
{
    // Eight threads for three files give three workers; no files still give one, which ends at
    // once.
    const int count = std::max(1, std::min(threads, int(paths.size())));
    m_threads.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this] { work(); });
}

ParallelPackageReader::~ParallelPackageReader()
{
    // Workers look at the flag between files, so a parse under way is completed before its join
    // returns.
    m_stop = true;
    for (std::thread &thread : m_threads)
        thread.join();
}

std::unique_ptr<ParallelPackageReader::FileRead> ParallelPackageReader::take(int index)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto &slot = m_results.at(size_t(index));
    m_ready.wait(lock, [&] { return slot != nullptr; });
    // Moving out leaves the slot null, so a second take of the same index would wait forever.
    return std::move(slot);
}

void ParallelPackageReader::work()
{
    RhapsodyXmlParser parser;
    parser.byteScan = m_byteScan;
    // Files are handed out in order, so the loading thread, which takes them in order,
    // waits as little as possible.
    for (int i = m_next++; i < m_paths.size() && !m_stop; i = m_next++) {
        const QString &path = m_paths.at(i);
        auto read = std::make_unique<FileRead>();
        // The parser is reused from file to file, so its count starts again for each.
        parser.elementCount = 0;
        parser.readLog = &read->log;
        read->result = parser.parsePackageFile(path, read->package);
        parser.readLog = nullptr;
        read->elementCount = parser.elementCount;
        if (!read->result.success && read->result.errorLine > 0 && m_byteScanned.value(i)) {
            const GuidScan byBytes = parser.collectGuids(path);
            read->scanDiffers =
                byBytes.byBytes && !sameGuidScan(parser.collectGuidsByTokens(path), byBytes);
        }
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_results[size_t(i)] = std::move(read);
        m_ready.notify_all();
    }
}

} // namespace quillmar
