#include "Prefetch.h"

#include <QFontDatabase>
#include <QHash>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <mutex>
#include <thread>

namespace Prefetch {

namespace {

struct Job {
    enum State { Queued, Running, Done };
    QString key; // empty for work that hands nothing back
    std::function<QImage()> run;
    State state = Queued;
    QImage result;
};
using JobPtr = std::shared_ptr<Job>;

class Worker {
public:
    ~Worker() { Stop(); }

    void Queue(const JobPtr& job, bool first = false)
    {
        std::unique_lock lock(m_mutex);
        if (!job->key.isEmpty()) {
            if (m_byKey.contains(job->key))
                return; // already on its way
            m_byKey.insert(job->key, job);
        }
        if (first)
            m_queue.push_front(job);
        else
            m_queue.push_back(job);
        if (!m_running) {
            if (m_thread.joinable())
                m_thread.join(); // the previous thread ran dry and is ending
            m_running = true;
            m_thread = std::thread([this] { Loop(); });
        }
    }

    // Runs the job here when the thread has not begun it, or waits for the thread to end it.
    void Complete(const JobPtr& job)
    {
        std::unique_lock lock(m_mutex);
        if (job->state == Job::Queued) {
            std::erase(m_queue, job);
            Run(job, lock);
            return;
        }
        m_done.wait(lock, [&] { return job->state == Job::Done; });
    }

    // Like Complete, but while the thread is busy with the job, decodes queued pictures here.
    void CompleteHelping(const JobPtr& target)
    {
        std::unique_lock lock(m_mutex);
        while (target->state == Job::Running) {
            const auto picture = std::find_if(m_queue.begin(), m_queue.end(), [](const JobPtr& j) { return !j->key.isEmpty(); });
            if (picture == m_queue.end()) {
                m_done.wait(lock, [&] { return target->state == Job::Done; });
                return;
            }
            const JobPtr job = *picture;
            m_queue.erase(picture);
            Run(job, lock);
        }
        if (target->state == Job::Queued) {
            lock.unlock();
            Complete(target);
        }
    }

    std::optional<QImage> Take(const QString& key)
    {
        JobPtr job;
        {
            std::unique_lock lock(m_mutex);
            job = m_byKey.take(key);
        }
        if (!job)
            return std::nullopt;
        Complete(job);
        std::unique_lock lock(m_mutex);
        return std::move(job->result);
    }

    void Drop(const QStringList& keys)
    {
        std::unique_lock lock(m_mutex);
        for (const QString& key : keys) {
            if (const JobPtr job = m_byKey.take(key); job && job->state == Job::Queued)
                std::erase(m_queue, job);
        }
    }

    int Pending()
    {
        std::unique_lock lock(m_mutex);
        return int(m_byKey.size());
    }

    void Stop()
    {
        std::unique_lock lock(m_mutex);
        m_queue.clear();
        m_byKey.clear();
        lock.unlock();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    // Runs a job taken off the queue on this thread, the lock released meanwhile.
    void Run(const JobPtr& job, std::unique_lock<std::mutex>& lock)
    {
        job->state = Job::Running;
        lock.unlock();
        QImage result = job->run();
        lock.lock();
        job->result = std::move(result);
        job->state = Job::Done;
        m_done.notify_all();
    }

    void Loop()
    {
        std::unique_lock lock(m_mutex);
        while (!m_queue.empty()) {
            const JobPtr job = m_queue.front();
            m_queue.pop_front();
            Run(job, lock);
        }
        m_running = false;
    }

    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<JobPtr> m_queue;
    QHash<QString, JobPtr> m_byKey;
    std::thread m_thread;
    bool m_running = false;
};

Worker& TheWorker()
{
    static Worker worker;
    return worker;
}

JobPtr& FontConfiguration()
{
    static JobPtr job;
    return job;
}

} // namespace

void StartFontConfiguration()
{
    auto& job = FontConfiguration();
    if (job)
        return;
    job = std::make_shared<Job>();
    job->run = [] {
        FcInit();
        return QImage();
    };
    TheWorker().Queue(job);
}

void FontsReady()
{
    auto& job = FontConfiguration();
    if (!job)
        return;
    // Two threads loading the configuration at once would each load it whole; the wait is
    // spent on pictures already queued.
    TheWorker().CompleteHelping(job);
    job.reset();
    auto list = std::make_shared<Job>();
    list->run = [] {
        QFontDatabase::families(); // fills the font list under Qt's own lock
        return QImage();
    };
    TheWorker().Queue(list, true); // texts are painted soon after
}

void QueuePicture(const QString& key, std::function<QImage()> decode)
{
    auto job = std::make_shared<Job>();
    job->key = key;
    job->run = std::move(decode);
    TheWorker().Queue(job);
}

std::optional<QImage> TakePicture(const QString& key) { return TheWorker().Take(key); }

void Drop(const QStringList& keys) { TheWorker().Drop(keys); }

int Pending() { return TheWorker().Pending(); }

void Finish() { TheWorker().Stop(); }

} // namespace Prefetch
