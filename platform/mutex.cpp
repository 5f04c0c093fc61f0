// The recursive mutex (see mutex.h), a thin owner of one pthread mutex.
#include "platform/mutex.h"

namespace platform {

Mutex::Mutex() {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex_, &attr);
    pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&mutex_);
}

void Mutex::lock() {
    pthread_mutex_lock(&mutex_);
}

bool Mutex::try_lock() {
    return pthread_mutex_trylock(&mutex_) == 0;
}

void Mutex::unlock() {
    pthread_mutex_unlock(&mutex_);
}

}  // namespace platform
