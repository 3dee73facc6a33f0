#include "ShutdownGate.h"

namespace {

// Passes held by the current thread: closing from inside a pass must not wait
// for itself.
thread_local int heldHere = 0;

} // namespace

ShutdownGate::Pass::~Pass()
{
    if (gate != nullptr)
        gate->leave();
}

ShutdownGate &ShutdownGate::process()
{
    static ShutdownGate gate;
    return gate;
}

ShutdownGate::Pass ShutdownGate::enter()
{
    std::lock_guard<std::mutex> guard(lock);
    if (closed)
        return Pass(nullptr);
    ++inside;
    ++heldHere;
    return Pass(this);
}

void ShutdownGate::leave()
{
    std::lock_guard<std::mutex> guard(lock);
    --inside;
    --heldHere;
    left.notify_all();
}

void ShutdownGate::close()
{
    std::unique_lock<std::mutex> guard(lock);
    closed = true;
    left.wait(guard, [this] { return inside == heldHere; });
}

bool ShutdownGate::isClosed() const
{
    std::lock_guard<std::mutex> guard(lock);
    return closed;
}
