#ifndef LOOMFIX_SHELL_SHUTDOWNGATE_H
#define LOOMFIX_SHELL_SHUTDOWNGATE_H

#include <condition_variable>
#include <mutex>

// The door through which other threads (workers reporting, the device
// library's event thread) call into the user interface's objects. Shutdown
// closes it before those objects are released: from then on every call is
// dropped, and closing waits until the calls already inside have left. A call
// inside must therefore never wait for the user-interface thread (hand work
// over with queued signals, never blocking ones).
class ShutdownGate {
public:
    class Pass {
    public:
        Pass(Pass &&other) noexcept : gate(other.gate) { other.gate = nullptr; }
        Pass(const Pass &) = delete;
        Pass &operator=(const Pass &) = delete;
        Pass &operator=(Pass &&) = delete;
        ~Pass();
        explicit operator bool() const { return gate != nullptr; }

    private:
        friend class ShutdownGate;
        explicit Pass(ShutdownGate *gate) : gate(gate) {}
        ShutdownGate *gate;
    };

    // The gate of the application's callbacks.
    static ShutdownGate &process();

    // A pass that lets the caller in while it lives; an empty one (false)
    // once the gate is closed.
    Pass enter();
    // Closes the gate and waits for the passes of other threads to end.
    void close();
    bool isClosed() const;

private:
    void leave();

    mutable std::mutex lock;
    std::condition_variable left;
    int inside = 0;
    bool closed = false;
};

#endif
