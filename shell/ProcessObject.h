#ifndef LOOMFIX_SHELL_PROCESSOBJECT_H
#define LOOMFIX_SHELL_PROCESSOBJECT_H

#include <utility>

// Keeps one process-wide object of T for the user-interface thread: made on
// the first call of get (or by make, from what its constructor takes),
// destroyed by release, and never made again after that, so that a caller
// that comes too late at shutdown gets null instead of a fresh object. T
// makes this class a friend when its constructor is private.
template <typename T>
class ProcessObject {
public:
    static T *get() { return make(); }

    // The object, made from the arguments when there is none yet.
    template <typename... Args>
    static T *make(Args &&...args)
    {
        if (object() == nullptr && !released())
            object() = new T(std::forward<Args>(args)...);
        return object();
    }

    // The object if it is made and not released; never makes one.
    static T *alive() { return object(); }

    static void release()
    {
        if (object() == nullptr)
            return;
        delete object();
        object() = nullptr;
        released() = true;
    }

private:
    static T *&object()
    {
        static T *made = nullptr;
        return made;
    }
    static bool &released()
    {
        static bool gone = false;
        return gone;
    }
};

#endif
