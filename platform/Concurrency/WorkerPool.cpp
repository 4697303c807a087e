#include "Concurrency/WorkerPool.h"

#include <algorithm>
#include <thread>

namespace korvane {

WorkerPool& WorkerPool::shared() {
    // Never destroyed, like the shared thread pool: late posts at exit must not meet a dead pool.
    static WorkerPool* pool = new WorkerPool(std::max(2u, std::thread::hardware_concurrency()));
    return *pool;
}

} // namespace korvane
