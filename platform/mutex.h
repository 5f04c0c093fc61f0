// A recursive mutex with an owner, as the Windows mutex the engine's link
// state is guarded by: the thread that holds it may take it again.
#pragma once

#include <pthread.h>

namespace platform {

class Mutex {
  public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // An unbounded wait for the mutex.
    void lock();
    bool try_lock();
    void unlock();

  private:
    pthread_mutex_t mutex_;
};

}  // namespace platform
