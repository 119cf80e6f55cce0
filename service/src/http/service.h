#pragma once

#include <memory>
#include <string>

#include "options.h"

namespace lumora::http {

// The whole HTTP service: data folder, database, routes. Start with bind() then run() (blocking) or stop().
class Service {
  public:
    static std::unique_ptr<Service> create(ServiceOptions options, std::string& error);
    ~Service();

    int bind();  // the port, or -1
    bool run();
    void stop();
    void waitUntilReady() const;
    int port() const;

    struct Impl;

  private:
    explicit Service(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace lumora::http
