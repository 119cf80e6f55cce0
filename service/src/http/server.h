#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>  // before Boost 1.74, which uses std::exchange without including it

#include "http/message.h"

namespace lumora::http {

struct ServerLimits {
    int maxConnections = 512;
    int maxConnectionsPerAddress = 32;
    int headerTimeoutSec = 10;
    int bodyTimeoutSec = 60;
    int idleTimeoutSec = 5;
    int workerThreads = 8;
    size_t headerLimit = 32 * 1024;  // request line and headers together
    double inflateRatio = 100;
};

// What the server asks the service about a request.
struct ServerHooks {
    // Largest body the request may carry, decided from its head (0: none).
    std::function<size_t(const Request&)> bodyLimit;
    // Answers a whole request; runs on a worker thread.
    std::function<void(const Request&, Response&)> handle;
    // A reply the server makes itself (413, 400, ...), shaped like the service's other errors.
    std::function<void(Response&, int status)> error;
};

// HTTP/1.1 on an event loop: a connection costs no thread while it waits, so slow or silent clients cannot
// hold up the others. Each connection has a deadline for its request head, for its body and for idling
// between requests; connections are capped in total and per client address, and when the cap is reached,
// idle keep-alive connections make room for new ones.
class HttpServer {
  public:
    HttpServer(ServerLimits limits, ServerHooks hooks);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    int bind(const std::string& host, int port);  // the port, or -1
    void run();                                   // until stop()
    void stop();
    bool running() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::http
