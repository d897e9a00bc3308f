#pragma once
// Carries the PLC writes of one channel on a worker thread of its own, one after the other in
// the order they were handed over, so a PLC that answers late or never does not stop the
// user-interface thread. The hand-over waits a moment for the result, so a write that the
// server carries out at once is reported at once; a longer one reports through the event loop.
//
// The server is called on the worker while the user-interface thread keeps reading from it.
// The failed write's text is taken on the worker right after the write, so no other write of
// the channel can clear it in between.
#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct IDatabaseServer;

class TVariableWriter : public QObject {
    Q_OBJECT
public:
    // The server calls a write can make.
    enum class Kind { boolean, int16, int32, floating, byte };
    struct Request {
        Kind kind = Kind::int16;
        int area = 0;
        int datablock = 0;
        int address = 0;  // the bit address of a boolean
        std::int32_t value = 0;  // the single-precision bits of a floating write
        int device = 0;
        // A newer write to the same variable drops this one while it still waits: positions of
        // a drag, values a script writes every cycle.
        bool replaceable = false;
    };
    enum class Status { written, failed, dropped };
    struct Result {
        Status status = Status::dropped;
        std::string error;  // the server's text of a failed write
    };
    // Runs on the writer's thread (the user-interface thread) exactly once per write.
    using Completion = std::function<void(const Result&)>;

    static constexpr int handOverWaitMs = 100;

    explicit TVariableWriter(IDatabaseServer* server);
    // Drops the writes that still wait and joins the worker once the write it is making has
    // returned, so end the server's connection first: its teardown wakes a waiting write. The
    // results not yet delivered are delivered here.
    ~TVariableWriter() override;
    TVariableWriter(const TVariableWriter&) = delete;
    TVariableWriter& operator=(const TVariableWriter&) = delete;

    IDatabaseServer* server() const { return server_; }
    // Queues the write behind those handed over before. When nothing is ahead of it, waits up
    // to handOverWaitMs for its result; true when the completion has run before returning.
    bool write(const Request& request, Completion completion);
    // Nothing queued, being written or waiting for delivery.
    bool isIdle() const;

private:
    struct Job {
        Request request;
        Completion completion;
        Result result;
        bool finished = false;
        bool awaited = false;  // the user-interface thread waits for it in write()
    };

    void run();
    Result perform(const Request& request);
    // Completions of finished writes nobody waited for.
    void deliverFinished();

    IDatabaseServer* const server_;
    mutable std::mutex lock_;
    std::condition_variable work_;
    std::condition_variable finished_;
    std::deque<std::shared_ptr<Job>> queue_;
    std::shared_ptr<Job> current_;
    std::deque<std::shared_ptr<Job>> undelivered_;
    bool deliveryPosted_ = false;
    bool ending_ = false;
    std::thread worker_;
};
