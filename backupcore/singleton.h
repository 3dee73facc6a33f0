#ifndef LOOMFIX_BACKUP_SINGLETON_H
#define LOOMFIX_BACKUP_SINGLETON_H

#include <memory>
#include <mutex>
#include <utility>

namespace commom {
namespace utils {

// One process-wide object of T, made on the first call of instance_ptr and
// released at process exit; every caller shares ownership of it.
template <typename T>
class singleton {
public:
    template <typename... Args>
    static std::shared_ptr<T> instance_ptr(Args &&...args)
    {
        std::call_once(once(), [&] { slot() = std::make_shared<T>(std::forward<Args>(args)...); });
        return slot();
    }

private:
    static std::shared_ptr<T> &slot()
    {
        static std::shared_ptr<T> instance;
        return instance;
    }
    static std::once_flag &once()
    {
        static std::once_flag flag;
        return flag;
    }
};

} // namespace utils
} // namespace commom

#endif
