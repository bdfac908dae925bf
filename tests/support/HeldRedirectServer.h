#pragma once
// A loopback server that holds a media input in the question it asks about a redirect
// (pbase/media/MediaUrl.h: an open that fails as a redirect does is asked once more for the
// answer's Location), in one of two phases:
//   Connect:   the first connection is answered with a 302; then the server takes no further
//              connection (its queue of connections not yet accepted is full), so the question's
//              connect waits for it.
//   Handshake: the first connection gets a TLS handshake with a fresh self-signed certificate,
//              which the input refuses (a failed open its opener asks about as it does about a
//              redirect); later ones are taken and never answered, so the question's TLS
//              handshake waits for the server.
// The test program links OpenSSL::SSL.
// Held() says when the question waits there.
//
//   HeldRedirectServer server(HeldRedirectServer::Phase::Handshake);
//   ... open server.Url("/index.m3u8") ...; omdtest::WaitFor([&] { return server.Held(); }, ...);
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

class HeldRedirectServer {
public:
    enum class Phase { Connect, Handshake };

    explicit HeldRedirectServer(Phase phase) : m_phase(phase) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // a queue of one connection not yet accepted: once it holds one, connects wait
        if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 0) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        if (phase == Phase::Handshake && !(m_tls = SelfSignedServerContext())) return;
        if (pipe2(m_wake, O_CLOEXEC) != 0) return;
        m_thread = std::thread([this] { Serve(); });
    }
    ~HeldRedirectServer() {
        if (m_thread.joinable()) {
            (void)!write(m_wake[1], "x", 1);
            m_thread.join();
        }
        for (int fd : m_held) close(fd);
        if (m_filler >= 0) close(m_filler);
        for (int fd : {m_listener, m_wake[0], m_wake[1]})
            if (fd >= 0) close(fd);
        SSL_CTX_free(m_tls);
    }
    HeldRedirectServer(const HeldRedirectServer&) = delete;
    HeldRedirectServer& operator=(const HeldRedirectServer&) = delete;

    bool Running() const { return m_port > 0 && m_thread.joinable() && (m_phase == Phase::Connect || m_tls); }
    // http for Connect, https for Handshake
    std::string Url(const std::string& path) const {
        return std::string(m_phase == Phase::Connect ? "http" : "https") + "://127.0.0.1:" + std::to_string(m_port) +
               path;
    }
    // Connect: a connect was turned away since the queue filled (the system counts each one; any
    // other full queue of this machine counts as well, which only makes this come sooner).
    // Handshake: a later connection was taken and its client has sent its first bytes.
    bool Held() const {
        if (m_phase == Phase::Handshake) return m_handshakeBytes.load() > 0;
        const long base = m_overflowsAtFull.load();
        return base >= 0 && ListenOverflows() > base;
    }

private:
    // A server context with a fresh self-signed certificate for 127.0.0.1.
    static SSL_CTX* SelfSignedServerContext() {
        EVP_PKEY* key = EVP_EC_gen("P-256");
        X509* cert = X509_new();
        SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
        bool made = key && cert && ctx;
        if (made) {
            ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
            X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
            X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
            X509_set_pubkey(cert, key);
            X509_NAME* name = X509_get_subject_name(cert);
            X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                                       -1, 0);
            X509_set_issuer_name(cert, name);
            made = X509_sign(cert, key, EVP_sha256()) > 0 && SSL_CTX_use_certificate(ctx, cert) == 1 &&
                   SSL_CTX_use_PrivateKey(ctx, key) == 1;
        }
        X509_free(cert);
        EVP_PKEY_free(key);
        if (!made) {
            SSL_CTX_free(ctx);
            return nullptr;
        }
        return ctx;
    }

    // The system's count of connects turned away by a full queue (TcpExt ListenOverflows).
    static long ListenOverflows() {
        std::ifstream in("/proc/net/netstat");
        std::string names, values;
        while (std::getline(in, names) && std::getline(in, values)) {
            if (names.compare(0, 7, "TcpExt:") != 0) continue;
            std::istringstream n(names), v(values);
            std::string name, value;
            while (n >> name && v >> value)
                if (name == "ListenOverflows") return std::stol(value);
        }
        return -1;
    }

    void Serve() {
        // a client that ends its side first makes writes here fail, not end the program
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        for (int connection = 0;; ++connection) {
            std::vector<pollfd> fds = {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
            for (int fd : m_held) fds.push_back({fd, POLLIN, 0});
            if (poll(fds.data(), fds.size(), -1) < 0) return;
            if (fds[0].revents) return;
            for (size_t i = 2; i < fds.size(); ++i) {
                char buffer[4096];
                if (fds[i].revents && read(fds[i].fd, buffer, sizeof buffer) > 0) m_handshakeBytes += 1;
            }
            if (!fds[1].revents) {
                --connection;
                continue;
            }
            const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            if (connection > 0) {
                m_held.push_back(fd);  // Handshake: taken, never answered
                continue;
            }
            if (m_phase == Phase::Handshake) {
                // the client refuses the certificate and ends the handshake (10 s at most)
                timeval limit = {10, 0};
                setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
                SSL* ssl = SSL_new(m_tls);
                if (ssl && SSL_set_fd(ssl, fd) == 1) SSL_accept(ssl);
                SSL_free(ssl);
                close(fd);
                continue;
            }
            // Connect: the request's head, then the queue filled before the answer goes out
            std::string head;
            char buffer[4096];
            ssize_t got = 0;
            while (head.find("\r\n\r\n") == std::string::npos && (got = read(fd, buffer, sizeof buffer)) > 0)
                head.append(buffer, size_t(got));
            m_filler = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(uint16_t(m_port));
            if (connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
                m_overflowsAtFull = ListenOverflows();
            const std::string answer =
                "HTTP/1.1 302 Found\r\nLocation: /elsewhere/index.m3u8\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            (void)!send(fd, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(fd);
            // nothing more is accepted: wait for the end
            pollfd wake = {m_wake[0], POLLIN, 0};
            poll(&wake, 1, -1);
            return;
        }
    }

    Phase m_phase;
    int m_listener = -1;
    int m_port = -1;
    int m_wake[2] = {-1, -1};
    int m_filler = -1;
    SSL_CTX* m_tls = nullptr;
    std::vector<int> m_held;  // server thread, then the destructor
    std::atomic<long> m_overflowsAtFull{-1};
    std::atomic<int> m_handshakeBytes{0};
    std::thread m_thread;
};
