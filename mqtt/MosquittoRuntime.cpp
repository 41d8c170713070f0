// SPDX-License-Identifier: GPL-3.0-or-later
// libmosquitto, and the OpenSSL it brings, are loaded when a broker is first used, not when the
// program starts: linked directly, they add almost 2 MB of resident memory to every run,
// including the many that never publish. Each function the client calls is defined here and
// forwards to the library's own, looked up on its first call. A library that cannot be loaded
// makes each call fail the way the library reports failures (an error code, a null pointer).
#include <dlfcn.h>
#include <mosquitto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>

namespace {

void* Library() {
    // The broker library pulls in libssl and libcrypto; every symbol is found through it.
    static void* const handle = [] {
        void* h = dlopen("libmosquitto.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!h)
            std::fprintf(stderr, "ventaro: MQTT is not available: %s\n", dlerror());
        return h;
    }();
    return handle;
}

void* Resolve(const char* name) {
    void* library = Library();
    return library ? dlsym(library, name) : nullptr;
}

} // namespace

// Defines `name` with its library signature; `fail` is what it returns when the library or the
// function is missing.
#define VENTARO_FORWARD(ret, name, params, args, fail)                                             \
    extern "C" ret name params {                                                                   \
        using Function = ret(*) params;                                                            \
        static const Function function = reinterpret_cast<Function>(Resolve(#name));               \
        if (!function)                                                                             \
            return fail;                                                                           \
        return function args;                                                                      \
    }
#define VENTARO_FORWARD_VOID(name, params, args)                                                   \
    extern "C" void name params {                                                                  \
        using Function = void(*) params;                                                           \
        static const Function function = reinterpret_cast<Function>(Resolve(#name));               \
        if (function)                                                                              \
            function args;                                                                         \
    }

using Mosq = struct mosquitto;
using ConnectCallback = void (*)(Mosq*, void*, int);
using MessageCallback = void (*)(Mosq*, void*, const struct mosquitto_message*);
using LogCallback = void (*)(Mosq*, void*, int, const char*);

VENTARO_FORWARD(int, mosquitto_lib_init, (void), (), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(Mosq*, mosquitto_new, (const char* id, bool clean, void* obj), (id, clean, obj),
                nullptr)
VENTARO_FORWARD_VOID(mosquitto_destroy, (Mosq * m), (m))
VENTARO_FORWARD(int, mosquitto_will_set,
                (Mosq * m, const char* topic, int length, const void* payload, int qos,
                 bool retain),
                (m, topic, length, payload, qos, retain), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_username_pw_set, (Mosq * m, const char* user, const char* password),
                (m, user, password), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_connect_async, (Mosq * m, const char* host, int port, int keepalive),
                (m, host, port, keepalive), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_disconnect, (Mosq * m), (m), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_publish,
                (Mosq * m, int* mid, const char* topic, int length, const void* payload, int qos,
                 bool retain),
                (m, mid, topic, length, payload, qos, retain), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_subscribe, (Mosq * m, int* mid, const char* pattern, int qos),
                (m, mid, pattern, qos), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_loop_read, (Mosq * m, int packets), (m, packets),
                MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_loop_write, (Mosq * m, int packets), (m, packets),
                MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_loop_misc, (Mosq * m), (m), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_socket, (Mosq * m), (m), -1)
VENTARO_FORWARD(bool, mosquitto_want_write, (Mosq * m), (m), false)
VENTARO_FORWARD(int, mosquitto_int_option, (Mosq * m, enum mosq_opt_t option, int value),
                (m, option, value), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(int, mosquitto_void_option, (Mosq * m, enum mosq_opt_t option, void* value),
                (m, option, value), MOSQ_ERR_NOT_SUPPORTED)
VENTARO_FORWARD(void*, mosquitto_ssl_get, (Mosq * m), (m), nullptr)
VENTARO_FORWARD_VOID(mosquitto_connect_callback_set, (Mosq * m, ConnectCallback callback),
                     (m, callback))
VENTARO_FORWARD_VOID(mosquitto_disconnect_callback_set, (Mosq * m, ConnectCallback callback),
                     (m, callback))
VENTARO_FORWARD_VOID(mosquitto_message_callback_set, (Mosq * m, MessageCallback callback),
                     (m, callback))
// The publish callback has the connect callback's shape: (client, user data, message id).
VENTARO_FORWARD_VOID(mosquitto_publish_callback_set, (Mosq * m, ConnectCallback callback),
                     (m, callback))
VENTARO_FORWARD_VOID(mosquitto_log_callback_set, (Mosq * m, LogCallback callback), (m, callback))

// OpenSSL, for the check of the broker's certificate.
VENTARO_FORWARD(const SSL_METHOD*, TLS_client_method, (void), (), nullptr)
VENTARO_FORWARD(SSL_CTX*, SSL_CTX_new, (const SSL_METHOD* method), (method), nullptr)
VENTARO_FORWARD_VOID(SSL_CTX_free, (SSL_CTX * ctx), (ctx))
VENTARO_FORWARD(long, SSL_CTX_ctrl, (SSL_CTX * ctx, int cmd, long larg, void* parg),
                (ctx, cmd, larg, parg), 0)
VENTARO_FORWARD(void*, SSL_CTX_get_ex_data, (const SSL_CTX* ctx, int index), (ctx, index), nullptr)
VENTARO_FORWARD(int, SSL_CTX_set_ex_data, (SSL_CTX * ctx, int index, void* data),
                (ctx, index, data), 0)
VENTARO_FORWARD(int, SSL_CTX_load_verify_locations,
                (SSL_CTX * ctx, const char* file, const char* path), (ctx, file, path), 0)
VENTARO_FORWARD(int, SSL_CTX_set_default_verify_paths, (SSL_CTX * ctx), (ctx), 0)
VENTARO_FORWARD_VOID(SSL_CTX_set_verify, (SSL_CTX * ctx, int mode, SSL_verify_cb callback),
                     (ctx, mode, callback))
VENTARO_FORWARD(SSL_CTX*, SSL_get_SSL_CTX, (const SSL* ssl), (ssl), nullptr)
VENTARO_FORWARD(int, SSL_get_ex_data_X509_STORE_CTX_idx, (void), (), -1)
VENTARO_FORWARD(int, SSL_is_init_finished, (const SSL* ssl), (ssl), 0)
VENTARO_FORWARD(int, SSL_want, (const SSL* ssl), (ssl), 0)
VENTARO_FORWARD(X509*, X509_STORE_CTX_get_current_cert, (const X509_STORE_CTX* ctx), (ctx), nullptr)
VENTARO_FORWARD(int, X509_STORE_CTX_get_error, (const X509_STORE_CTX* ctx), (ctx), 0)
VENTARO_FORWARD(int, X509_STORE_CTX_get_error_depth, (const X509_STORE_CTX* ctx), (ctx), 0)
VENTARO_FORWARD(void*, X509_STORE_CTX_get_ex_data, (const X509_STORE_CTX* ctx, int index),
                (ctx, index), nullptr)
VENTARO_FORWARD_VOID(X509_STORE_CTX_set_error, (X509_STORE_CTX * ctx, int error), (ctx, error))
VENTARO_FORWARD(int, X509_check_host,
                (X509 * cert, const char* name, size_t length, unsigned int flags, char** peer),
                (cert, name, length, flags, peer), -1)
VENTARO_FORWARD(int, X509_check_ip_asc, (X509 * cert, const char* address, unsigned int flags),
                (cert, address, flags), -1)
VENTARO_FORWARD(const char*, X509_verify_cert_error_string, (long error), (error), "")
