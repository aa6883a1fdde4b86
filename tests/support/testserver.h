#pragma once

// The tests' HTTP(S) server: a cpp-httplib server on 127.0.0.1, on a port of its own,
// serving from a thread of its own until it is stopped or destroyed. Tests register
// their handlers on server() before start().

#include <httplib.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class TestServer
{
public:
    enum class Scheme { Http, Https };

    // The tests' own certificate (fixtures/tls): server.pem for 127.0.0.1, signed by
    // ca.pem beside it.
    static std::string tlsFile(const char *name)
    {
        return std::string(LAUNCHER_TEST_FIXTURES "/tls/") + name;
    }

    // Https: with the tests' certificate.
    explicit TestServer(Scheme scheme = Scheme::Http)
        : TestServer(scheme == Scheme::Https ? tlsFile("server.pem") : std::string(),
                     scheme == Scheme::Https ? tlsFile("server.key") : std::string())
    {}

    // With a certificate and key: HTTPS.
    TestServer(const std::string &certFile, const std::string &keyFile)
    {
        if (certFile.empty())
            m_owned = std::make_unique<httplib::Server>();
        else
            m_owned = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
        m_server = m_owned.get();
        m_https = !certFile.empty();
        countConnections();
    }

    // Serves a server the caller owns (and keeps until this is destroyed).
    explicit TestServer(httplib::Server *server)
        : m_server(server), m_https(dynamic_cast<httplib::SSLServer *>(server) != nullptr)
    {
        countConnections();
    }

    TestServer(const TestServer &) = delete;
    TestServer &operator=(const TestServer &) = delete;
    ~TestServer() { stop(); }

    httplib::Server &server() { return *m_server; }
    // False when the certificate or key could not be read.
    bool valid() const { return m_server->is_valid(); }

    // Binds (the port accepts connections from here on) and serves. Returns once the
    // server runs, so that a stop right after it cannot be lost (the join would then
    // wait for ever); false when no port could be bound.
    bool start()
    {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return false;
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        while (!m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }
    bool https() const { return m_https; }

    std::string url(const std::string &path) const
    {
        return std::string(m_https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
    }

    // TCP connections accepted so far (each has a client port of its own).
    size_t connections()
    {
        std::lock_guard lock(m_mutex);
        return m_clientPorts.size();
    }

private:
    void countConnections()
    {
        // Noted before the handler runs, so before the client can have its answer.
        m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
            std::lock_guard lock(m_mutex);
            m_clientPorts.insert(request.remote_port);
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

    std::unique_ptr<httplib::Server> m_owned;
    httplib::Server *m_server = nullptr;
    bool m_https = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::set<int> m_clientPorts;
    int m_port = -1;
};
