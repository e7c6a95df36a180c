#pragma once

#include "parser/RhapsodyXmlParser.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmar {

// Works on the files of a load on worker threads, each worker with its own parser, each file
// into its own result; the loading thread takes the results in file order. Files may be added
// while the workers run (the pre-scan finds nested packages' files as it goes). The work
// function must touch nothing shared but what it only reads.
template <typename Result>
class OrderedFileQueue
{
public:
    using Work = std::function<void(RhapsodyXmlParser &parser, int index, const QString &path,
                                    Result &result)>;

    // Up to `threads` workers (at least one), each with a parser set up by `setUp`; a worker
    // is started when a file is added and there are fewer workers than files, so a load of
    // few files starts no more. Where the system refuses a thread, the ones started do the
    // work; with none, take() does it.
    OrderedFileQueue(int threads, const std::function<void(RhapsodyXmlParser &)> &setUp, Work work)
        : m_work(std::move(work))
        , m_setUp(setUp)
        , m_maxThreads(std::max(1, threads))
    {
        setUp(m_ownParser);
    }

    // Stops handing out files and waits for the workers.
    ~OrderedFileQueue()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    // Files are worked on in the order they are added; the first gets index 0.
    void add(const QString &path)
    {
        qsizetype files = 0;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_paths.append(path);
            m_results.emplace_back();
            files = m_paths.size();
        }
        if (!m_refused && int(m_threads.size()) < m_maxThreads && qsizetype(m_threads.size()) < files)
            startWorker();
        m_wake.notify_one();
    }
    void add(const QStringList &paths)
    {
        for (const QString &path : paths)
            add(path);
    }

    // Waits for the file's result; each is taken once.
    std::unique_ptr<Result> take(int index)
    {
        if (m_threads.empty()) {
            for (; m_next <= index; ++m_next) {
                auto result = std::make_unique<Result>();
                m_work(m_ownParser, int(m_next), m_paths.at(m_next), *result);
                m_results.at(size_t(m_next)) = std::move(result);
            }
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return m_results.at(size_t(index)) != nullptr; });
        return std::move(m_results.at(size_t(index)));
    }

    // Workers started so far.
    int threadCount() const { return int(m_threads.size()); }

private:
    void startWorker()
    {
        try {
            m_threads.emplace_back([this] {
                RhapsodyXmlParser parser;
                m_setUp(parser);
                run(parser);
            });
        } catch (const std::system_error &) {
            m_refused = true;
        }
    }

    void run(RhapsodyXmlParser &parser)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_stop || m_next < m_paths.size(); });
            if (m_stop)
                return;
            const int index = int(m_next++);
            const QString path = m_paths.at(index);
            lock.unlock();
            auto result = std::make_unique<Result>();
            m_work(parser, index, path, *result);
            lock.lock();
            m_results.at(size_t(index)) = std::move(result);
            m_done.notify_all();
        }
    }

    const Work m_work;
    const std::function<void(RhapsodyXmlParser &)> m_setUp;
    const int m_maxThreads;
    bool m_refused = false;  // the system refused a thread: no more are tried
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    QStringList m_paths;
    qsizetype m_next = 0;
    // Indexed like m_paths; a deque, so adding never moves a result being written.
    std::deque<std::unique_ptr<Result>> m_results;
    bool m_stop = false;
    RhapsodyXmlParser m_ownParser;
    std::vector<std::thread> m_threads;
};

} // namespace quillmar
