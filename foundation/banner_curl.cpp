// The libcurl transfer that takes the calling thread's stop (see
// banner_waits.h). A file of its own: a program that waits but makes no
// HTTP exchange (tgserver's operator commands) links none of libcurl.
#include <curl/curl.h>

#include "foundation/banner_waits.h"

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
