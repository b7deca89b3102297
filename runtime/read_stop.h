// How a read is stopped from another thread, and how fast it goes. A reader
// asks its ReadStop before each block it reads (LineCaps::stop,
// runtime/line_reader.h): once request() has been called the read ends
// there with ReadCancelled, and a read that is not stopped goes exactly as
// without one. Work that goes on to change a file (a save) commits first:
// a stop asked for before then ends it, and one asked for after it is not
// taken, so that the work runs to its end. A ReadStop may carry a ReadPace,
// which each block waits for first; the program gives none, so its reads go
// as fast as the file comes.
#pragma once

#include <atomic>
#include <exception>

// A read stopped through its ReadStop. No RuntimeError, so that nothing that
// words a failure takes it for one.
class ReadCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "read cancelled"; }
};

// What a read waits for before each block: a file that comes slowly, such as
// one on a slow share, stood in for on any machine.
class ReadPace {
public:
    virtual void beforeBlock() const = 0;

protected:
    ~ReadPace() = default;
};

class ReadStop {
public:
    // pace, when given, must outlive the reads.
    explicit ReadStop(const ReadPace* pace = nullptr)
        : m_pace(pace)
    {
    }
    ReadStop(const ReadStop&) = delete;
    ReadStop& operator=(const ReadStop&) = delete;

    // From any thread: asks the work to stop, unless it has committed.
    void request()
    {
        State running = State::Running;
        m_state.compare_exchange_strong(running, State::Requested, std::memory_order_relaxed);
    }
    bool requested() const { return m_state.load(std::memory_order_relaxed) == State::Requested; }

    // From the work, before it changes anything: ReadCancelled when a stop
    // has been asked for, else no stop is taken from now on. The work's
    // side, which it reaches through the const ReadStop it is handed.
    void commit() const
    {
        State running = State::Running;
        if (!m_state.compare_exchange_strong(running, State::Committed, std::memory_order_relaxed))
            throw ReadCancelled();
    }
    // Whether the work has committed, and can no longer be stopped.
    bool committed() const { return m_state.load(std::memory_order_relaxed) == State::Committed; }

    // Before each block: waits for the pace, then ends the read once a stop
    // has been asked for.
    void beforeBlock() const
    {
        if (m_pace)
            m_pace->beforeBlock();
        if (requested())
            throw ReadCancelled();
    }

private:
    enum class State { Running, Requested, Committed };

    const ReadPace* m_pace;
    mutable std::atomic<State> m_state = State::Running;
};
