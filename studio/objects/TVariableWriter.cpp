/*
 * Makes PLC writes on one worker thread and returns their results to the thread that owns the
 * object. write() queues a job; run() takes the front one and performs it without holding lock_.
 * The result goes either to a write() still waiting on finished_ or through undelivered_ to a
 * posted deliverFinished(). lock_ guards the queues, current_, the flags and the jobs' state, and
 * completions run outside it, so one can call write() again without a deadlock.
 */
#include "studio/objects/TVariableWriter.h"

#include "plcvar/interface/IDatabaseServer.h"

#include <QPointer>

#include <array>
#include <bit>
#include <chrono>
#include <vector>

namespace {

// The value is left out on purpose of the comparison, since replacing it is the point. Kind
// counts, so an int16 and an int32 write at one address do not replace each other.
bool sameVariable(const TVariableWriter::Request& a, const TVariableWriter::Request& b)
{
    return a.kind == b.kind && a.area == b.area && a.datablock == b.datablock &&
           a.address == b.address && a.device == b.device;
}

}  // namespace

TVariableWriter::TVariableWriter(IDatabaseServer* server) : server_(server)
{
    worker_ = std::thread([this] { run(); });
}

TVariableWriter::~TVariableWriter()
{
    // Emptying the queue under the lock leaves the worker nothing to start. Its last result is
    // delivered after the join, when no more can arrive, and then the waiting jobs are reported as
    // dropped.
    std::deque<std::shared_ptr<Job>> dropped;
    {
        std::lock_guard<std::mutex> guard(lock_);
        ending_ = true;
        dropped.swap(queue_);
    }
    work_.notify_all();
    worker_.join();
    deliverFinished();
    for (const std::shared_ptr<Job>& job : dropped)
        if (job->completion)
            job->completion(Result{});
}

bool TVariableWriter::write(const Request& request, Completion completion)
{
    auto job = std::make_shared<Job>();
    job->request = request;
    job->completion = std::move(completion);
    std::vector<std::shared_ptr<Job>> replaced;
    std::unique_lock<std::mutex> guard(lock_);
    for (auto it = queue_.begin(); it != queue_.end();) {
        // The waiting job's own flag decides, not the new one's. With another write in progress,
        // replaceable values 10, 20 and 30 for one variable leave just 30 queued, at the end. A
        // job in current_ has left the queue and is not replaced.
        if ((*it)->request.replaceable && sameVariable((*it)->request, request)) {
            replaced.push_back(*it);
            it = queue_.erase(it);
        } else {
            ++it;
        }
    }
    // Waiting behind a write that is taking its time would only stop the window as well.
    job->awaited = queue_.empty() && !current_;
    queue_.push_back(job);
    work_.notify_one();
    bool done = false;
    if (job->awaited) {
        // Waiting releases the lock, which the worker needs to take the job and store its result.
        done = finished_.wait_for(guard, std::chrono::milliseconds(handOverWaitMs),
                                  [&] { return job->finished; });
        // Cleared under the lock the worker holds when it tests the flag, so after a timeout the
        // result goes to undelivered_ and is reported once.
        job->awaited = false;
    }
    guard.unlock();
    for (const std::shared_ptr<Job>& old : replaced)
        if (old->completion)
            old->completion(Result{});
    if (done && job->completion)
        job->completion(job->result);
    return done;
}

bool TVariableWriter::isIdle() const
{
    std::lock_guard<std::mutex> guard(lock_);
    return queue_.empty() && !current_ && undelivered_.empty();
}

void TVariableWriter::run()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        work_.wait(guard, [this] { return ending_ || !queue_.empty(); });
        // Waking with an empty queue means ending_ is set.
        if (queue_.empty())
            return;
        current_ = queue_.front();
        queue_.pop_front();
        // current_ stays set during the call, so write() and isIdle() see the write in progress.
        const Request request = current_->request;
        guard.unlock();
        Result result = perform(request);
        guard.lock();
        current_->result = std::move(result);
        current_->finished = true;
        if (current_->awaited) {
            finished_.notify_all();
        } else {
            undelivered_.push_back(current_);
            if (!deliveryPosted_) {
                deliveryPosted_ = true;
                // Posted to this object, which outlives the worker: the destructor joins first.
                QMetaObject::invokeMethod(this, &TVariableWriter::deliverFinished, Qt::QueuedConnection);
            }
        }
        current_.reset();
        if (ending_)
            return;
    }
}

TVariableWriter::Result TVariableWriter::perform(const Request& r)
{
    BYTE written = 0;
    switch (r.kind) {
    case Kind::boolean:
        server_->writeBoolean(r.area, r.datablock, r.address, r.value, r.device, &written);
        break;
    case Kind::int16:
        server_->writeInt16(r.area, r.datablock, r.address, r.value, r.device, &written);
        break;
    case Kind::int32:
        server_->writeInt32(r.area, r.datablock, r.address, r.value, r.device, &written);
        break;
    case Kind::floating:
        server_->writeFloat(r.area, r.datablock, r.address, std::bit_cast<float>(r.value), r.device,
                            &written);
        break;
    case Kind::byte:
        server_->writeByte(r.area, r.datablock, r.address, r.value, &written);
        break;
    }
    Result result;
    result.status = written ? Status::written : Status::failed;
    if (!written) {
        // The server is told 256, so the extra last byte ends the text even if it fills them all.
        std::array<CHAR, 257> text{};
        server_->getLastErrorForWrite(text.data(), 256);
        text.back() = 0;
        result.error = text.data();
    }
    return result;
}

void TVariableWriter::deliverFinished()
{
    // A completion may delete the writer; the pointer then turns null and the loop ends without
    // touching members.
    const QPointer<TVariableWriter> self(this);
    while (self) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard<std::mutex> guard(lock_);
            if (undelivered_.empty()) {
                deliveryPosted_ = false;
                return;
            }
            job = undelivered_.front();
            undelivered_.pop_front();
        }
        // A completion may open a message box, whose event loop delivers later results too.
        if (job->completion)
            job->completion(job->result);
    }
}
