// The waits that take the calling thread's stop (see banner_waits.h).
//
// Divisions, in order: the thread's stop and acting on it; the waits over
// items, one descriptor and a pause; the libcurl transfer.
//
// Rule: the stop item goes last in the list but platform::wait_any looks at
// stop items first, so a stop wins over a device that keeps talking.
#include "foundation/banner_waits.h"

#include <curl/curl.h>

#include <array>

#include "foundation/banner_events.h"

namespace {

thread_local platform::Handle t_own_stop = platform::kNoHandle;

}  // namespace

void banner_wait_set_thread_stop(platform::Handle event) {
    t_own_stop = event;
}

platform::Handle banner_wait_stop_event() {
    if (t_own_stop != platform::kNoHandle) return t_own_stop;
    return GetBannerWaitEvent(kBannerStopEvent);
}

bool banner_stop_requested() {
    const platform::Handle stop = banner_wait_stop_event();
    return stop != platform::kNoHandle && platform::event_is_set(stop);
}

void banner_stop_came() {
    if (t_own_stop == platform::kNoHandle) ExitBannerThread();
}

int banner_wait_any(const platform::WaitItem* items, int count, int64_t timeout_ms) {
    const platform::Handle stop = banner_wait_stop_event();
    if (stop == platform::kNoHandle) return platform::wait_any(items, count, timeout_ms);
    if (count < 0 || count >= platform::kWaitMaxItems || (count > 0 && !items))
        return platform::kWaitFailed;
    std::array<platform::WaitItem, platform::kWaitMaxItems> all{};
    for (int i = 0; i < count; ++i) all[size_t(i)] = items[i];
    all[size_t(count)] = {stop, platform::WaitOn::stop};
    const int r = platform::wait_any(all.data(), count + 1, timeout_ms);
    if (r != count) return r;
    banner_stop_came();
    return kWaitStopped;
}

int banner_wait_ready(int handle, platform::WaitOn on, int64_t timeout_ms) {
    const platform::WaitItem item{handle, on};
    const int r = banner_wait_any(&item, 1, timeout_ms);
    if (r == 0) return 1;
    if (r == platform::kWaitTimeout) return 0;
    return r == kWaitStopped ? kWaitStopped : -1;
}

bool banner_sleep_ms(int64_t ms) {
    if (ms <= 0) return true;
    return banner_wait_any(nullptr, 0, ms) != kWaitStopped;
}

int banner_curl_perform(void* easy) {
    const platform::Handle stop = banner_wait_stop_event();
    if (stop == platform::kNoHandle) return curl_easy_perform(easy);
    // curl_easy_perform is this loop over a multi handle; here its poll also
    // takes the stop event, so a stop ends a silent transfer at once.
    CURLM* multi = curl_multi_init();
    if (!multi) return CURLE_OUT_OF_MEMORY;
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    CURLcode result = CURLE_OK;
    int running = 1;
    for (;;) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi, &left))
                if (m->msg == CURLMSG_DONE && m->easy_handle == easy) result = m->data.result;
            break;
        }
        curl_waitfd extra{stop, CURL_WAIT_POLLIN, 0};
        if (curl_multi_poll(multi, &extra, 1, 1000, nullptr) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        if (extra.revents) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
    }
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);
    return result;
}
