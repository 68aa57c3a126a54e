// ravo-exchange-sim: the exchange simulator as a program.
#include "ravosim/server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

std::atomic<bool> quit{false};

void onSignal(int) { quit = true; }

void usage() {
    std::puts(
        "Usage: ravo-exchange-sim [options]\n"
        "  --listen HOST:PORT     address to serve on (default 127.0.0.1:8008)\n"
        "  --scenario FILE        market scenario (default: the demo scenario)\n"
        "  --metadata FILE        the server's description of its tables (default: the built-in one)\n"
        "  --activity N           simulated market changes per second, 0 for a still market (default 5)\n"
        "  --seed N               seed of the simulated activity (default 1)\n"
        "  --server-path PATH     server path of the connection profile (default TradeEngine)\n"
        "  --clock HH:MM:SS       exchange time at start (default: the scenario's)\n"
        "  --terminal-version V   build announced to terminals at log-on (default: this build's)\n"
        "  --fault SETTINGS       inject a fault; repeatable. SETTINGS are comma-separated key=value:\n"
        "                         kind=delay|drop|error500|malformed|halt|refuse-logon|silence,\n"
        "                         resource=NAME, rate=0..1, count=N, after=SECONDS, ms=N (delay),\n"
        "                         value=N (halt), body=TEXT (error500)\n"
        "  --tls-cert FILE        serve HTTPS with this certificate (PEM); needs --tls-key\n"
        "  --tls-key FILE         the certificate's private key (PEM)\n"
        "  --quiet                no request log\n"
        "  --hash-password        read a password from standard input, print its hash for a scenario\n"
        "  --help                 this text");
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    ravo::sim::ServerOptions opt;
    opt.port = 8008;
    opt.exchange.activity = 5;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "ravo-exchange-sim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (a == "--help" || a == "-h") {
                usage();
                return 0;
            } else if (a == "--listen") {
                std::string v = value();
                auto colon = v.rfind(':');
                if (colon == std::string::npos) throw std::invalid_argument("--listen needs HOST:PORT");
                opt.host = v.substr(0, colon);
                opt.port = std::stoi(v.substr(colon + 1));
                if (opt.port < 0 || opt.port > 65535) throw std::invalid_argument("port out of range");
            } else if (a == "--scenario") {
                std::string path = value();
                if (!readFile(path, opt.scenarioText)) throw std::invalid_argument("cannot read " + path);
            } else if (a == "--metadata") {
                std::string path = value();
                if (!readFile(path, opt.metadataText)) throw std::invalid_argument("cannot read " + path);
            } else if (a == "--activity") {
                opt.exchange.activity = std::stod(value());
                if (opt.exchange.activity < 0) throw std::invalid_argument("--activity must not be negative");
            } else if (a == "--seed") {
                opt.exchange.seed = std::stoull(value());
            } else if (a == "--server-path") {
                opt.serverPath = value();
            } else if (a == "--clock") {
                std::string v = value();
                int h = 0, m = 0, s = 0;
                if (std::sscanf(v.c_str(), "%d:%d:%d", &h, &m, &s) != 3 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s > 59)
                    throw std::invalid_argument("--clock needs HH:MM:SS");
                opt.exchange.clockStart = h * 3600 + m * 60 + s;
            } else if (a == "--terminal-version") {
                opt.exchange.terminalVersion = value();
            } else if (a == "--fault") {
                opt.faults.push_back(ravo::sim::parseFault(value()));
            } else if (a == "--tls-cert") {
                opt.tlsCertFile = value();
            } else if (a == "--tls-key") {
                opt.tlsKeyFile = value();
            } else if (a == "--quiet") {
                quiet = true;
            } else if (a == "--hash-password") {
                std::string pw;
                std::getline(std::cin, pw);
                std::cout << ravo::sim::makePasswordHash(pw) << "\n";
                return 0;
            } else {
                throw std::invalid_argument("unknown option " + a);
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ravo-exchange-sim: %s\n", e.what());
            return 2;
        }
    }
    if (opt.host != "127.0.0.1" && opt.host != "localhost" && opt.host != "::1")
        std::fprintf(stderr, "ravo-exchange-sim: warning: serving on %s, beyond this machine\n", opt.host.c_str());
    if (!quiet) opt.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };

    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        ravo::sim::Server server(opt);
        server.start();
        std::fprintf(stderr, "ravo-exchange-sim: serving %s (activity %g/s, seed %llu, metadata %s)\n", server.rootUrl().c_str(),
                     opt.exchange.activity, static_cast<unsigned long long>(opt.exchange.seed),
                     server.exchange().metaVersion().c_str());
        while (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::fprintf(stderr, "ravo-exchange-sim: stopping\n");
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ravo-exchange-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
