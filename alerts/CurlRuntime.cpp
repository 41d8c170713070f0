// SPDX-License-Identifier: GPL-3.0-or-later
// libcurl, and the TLS, Kerberos, LDAP and SSH libraries it brings, are loaded when the first
// e-mail alert is sent, not when the program starts: linked directly, they add over 5 MB of
// resident memory to every run, including the many that never send an e-mail. Each function the
// e-mail channel calls is defined here and forwards to the library's own, looked up on its first
// call. A library that cannot be loaded makes each call fail the way libcurl reports failures.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

void* Library() {
    static void* const handle = [] {
        void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            std::fprintf(stderr, "ventaro: e-mail is not available: %s\n", dlerror());
        return h;
    }();
    return handle;
}

template <typename Function> Function Resolve(const char* name) {
    void* library = Library();
    return library ? reinterpret_cast<Function>(dlsym(library, name)) : nullptr;
}

using SetOpt = CURLcode (*)(CURL*, CURLoption, ...);
using GetInfo = CURLcode (*)(CURL*, CURLINFO, ...);

} // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    static const auto function = Resolve<CURLcode (*)(long)>("curl_global_init");
    return function ? function(flags) : CURLE_FAILED_INIT;
}

CURL* curl_easy_init(void) {
    static const auto function = Resolve<CURL* (*)()>("curl_easy_init");
    return function ? function() : nullptr;
}

// The value's kind follows from the option's number, as libcurl itself reads it.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    static const auto function = Resolve<SetOpt>("curl_easy_setopt");
    if (!function)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode code;
    if (option < CURLOPTTYPE_OBJECTPOINT)
        code = function(curl, option, va_arg(args, long));
    else if (option < CURLOPTTYPE_FUNCTIONPOINT)
        code = function(curl, option, va_arg(args, void*));
    else if (option < CURLOPTTYPE_OFF_T)
        code = function(curl, option, va_arg(args, void (*)()));
    else if (option < CURLOPTTYPE_BLOB)
        code = function(curl, option, va_arg(args, curl_off_t));
    else
        code = function(curl, option, va_arg(args, void*));
    va_end(args);
    return code;
}

CURLcode curl_easy_perform(CURL* curl) {
    static const auto function = Resolve<CURLcode (*)(CURL*)>("curl_easy_perform");
    return function ? function(curl) : CURLE_FAILED_INIT;
}

// Every piece of information is written through one pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static const auto function = Resolve<GetInfo>("curl_easy_getinfo");
    if (!function)
        return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode code = function(curl, info, va_arg(args, void*));
    va_end(args);
    return code;
}

void curl_easy_cleanup(CURL* curl) {
    static const auto function = Resolve<void (*)(CURL*)>("curl_easy_cleanup");
    if (function)
        function(curl);
}

const char* curl_easy_strerror(CURLcode code) {
    static const auto function = Resolve<const char* (*)(CURLcode)>("curl_easy_strerror");
    return function ? function(code) : "the e-mail library (libcurl) could not be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    static const auto function =
        Resolve<curl_slist* (*)(curl_slist*, const char*)>("curl_slist_append");
    return function ? function(list, text) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    static const auto function = Resolve<void (*)(curl_slist*)>("curl_slist_free_all");
    if (function)
        function(list);
}

} // extern "C"
