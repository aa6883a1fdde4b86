#pragma once

// An HTTP(S) server on 127.0.0.1 for the tests, on a port of its own, serving
// from a thread until it is destroyed.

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
    // With a certificate and key: HTTPS.
    explicit TestServer(const std::string &certFile = {}, const std::string &keyFile = {})
    {
        if (certFile.empty())
            m_server = std::make_unique<httplib::Server>();
        else
            m_server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
        m_https = !certFile.empty();
        // Each TCP connection has its own client port: counting them counts connections.
        // Noted before the handler runs, so before the client can have its answer.
        m_server->set_pre_routing_handler([this](const httplib::Request &request, httplib::Response &) {
            std::lock_guard lock(m_mutex);
            m_clientPorts.insert(request.remote_port);
            return httplib::Server::HandlerResponse::Unhandled;
        });
    }

    ~TestServer() { stop(); }

    httplib::Server &server() { return *m_server; }

    // Binds (the port accepts connections from here on) and starts serving.
    int start()
    {
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // A stop before the thread listens would be lost, and the join would wait for ever.
        while (m_port > 0 && !m_server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return m_port;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            m_server->stop();
            m_thread.join();
        }
    }

    int port() const { return m_port; }

    std::string url(const std::string &path) const
    {
        return std::string(m_https ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
    }

    size_t connections()
    {
        std::lock_guard lock(m_mutex);
        return m_clientPorts.size();
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    std::mutex m_mutex;
    std::set<int> m_clientPorts;
    int m_port = -1;
    bool m_https = false;
};
