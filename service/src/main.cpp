/*
 * Starts the service from the command line and keeps the main thread in run() until a termination
 * signal stops it. Exit status is 2 for bad options, 1 when start-up or listening fails and 0
 * after help or a normal stop.
 */
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <iostream>
#include <thread>

#include "config.h"
#include "http/service.h"

int main(int argc, char** argv) {
    // A reader that closes its end early (| head) must not turn --help into a crash.
    signal(SIGPIPE, SIG_IGN);
    lumora::ServiceOptions options;
    std::string message;
    switch (lumora::parseOptions(argc, argv, options, message)) {
        case lumora::ParseOutcome::Help:
            std::cout << lumora::usageText();
            return 0;
        case lumora::ParseOutcome::Error:
            std::cerr << "lumora-service: " << message << "\n";
            return 2;
        case lumora::ParseOutcome::Run:
            break;
    }

    if (!options.fixedCaptchaAnswer.empty())
        std::cerr
            << "lumora-service: warning: --fixed-captcha-answer is set, every picture code has the same "
               "answer; for automated tests only\n";

    // Termination signals are taken by one thread that stops the server cleanly.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Must come before create() and any thread: new threads inherit the mask, and an unblocked one
    // could take SIGTERM with its default action, ending the process at once.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    std::string error;
    // Passes a copy, so options.host is still usable below.
    auto service = lumora::http::Service::create(options, error);
    if (!service) {
        std::cerr << "lumora-service: " << error << "\n";
        return 1;
    }
    int port = service->bind();
    if (port < 0) {
        std::cerr << "lumora-service: cannot listen on " << options.host << ":" << options.port << "\n";
        return 1;
    }
    std::thread waiter([&] {
        int sig = 0;
        sigwait(&signals, &sig);
        service->stop();
    });
    // Not joined, since it would wait forever in sigwait() if run() returned without a signal.
    waiter.detach();
    std::printf("listening on http://%s:%d\n", options.host.c_str(), port);
    // Output to a pipe is buffered, so without the flush a parent process would not see the chosen
    // port.
    std::fflush(stdout);
    bool ok = service->run();
    return ok ? 0 : 1;
}
