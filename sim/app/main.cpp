// ravo-exchange-sim: the exchange simulator as a program.
#include "ravosim/server.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Set by the signal handler, or by the control thread when standard input ends. The main thread
// polls it and then stops the server; an atomic flag is what a signal handler may safely write.
std::atomic<bool> quit{false};

// The server the control channel drives; null once it stops, so a late command finds nothing.
std::mutex controlMu;
// Points at the server on main's stack only while it serves. Every read and write of it happens
// under controlMu.
ravo::sim::Server* controlled = nullptr;

// Only stores the flag. The stopping itself runs on the main thread after its next poll, outside
// the handler.
void onSignal(int) { quit = true; }

// Printed to standard output, and --help then ends the program with status 0.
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
        "                         kind=delay|drop|error500|malformed|halt|refuse-logon|silence|reply|\n"
        "                         lose-answer, resource=NAME, rate=0..1, count=N, after=SECONDS,\n"
        "                         ms=N (delay), value=N (halt), body=TEXT (error500, reply; last, as\n"
        "                         it takes the rest of the settings, commas too)\n"
        "  --fill-securities N    N more securities like the first order-book one, on its board\n"
        "  --fill-trades N        N trades of the fill user's firm with another firm before serving\n"
        "  --fill-orders N        N orders of the fill user's firm (immediate-or-cancel, away from the book)\n"
        "  --fill-ustrades N      N unsettled trades of the fill user's firm with another firm, settling today\n"
        "  --fill-user USER       whose firm the fill is for (default: the first user who can log on)\n"
        "  --control              read commands from standard input (activity N, step N, ustrades N,\n"
        "                         stats, drop-sessions), answer\n"
        "                         each on standard output; the first line out is the server's address;\n"
        "                         the program ends when standard input closes\n"
        "  --tls-cert FILE        serve HTTPS with this certificate (PEM); needs --tls-key\n"
        "  --tls-key FILE         the certificate's private key (PEM)\n"
        "  --quiet                no request log\n"
        "  --hash-password        read a password from standard input, print its hash for a scenario\n"
        "  --help                 this text");
}

// Reads the whole file as bytes and returns false only when it cannot be opened. An empty file
// therefore gives an empty text, which ServerOptions treats as the built-in default.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

}  // namespace

// Options are handled left to right, so a repeated option overrides the earlier value. --help and
// --hash-password end the program at once, so options after them are never checked.
int main(int argc, char** argv) {
    ravo::sim::ServerOptions opt;
    opt.port = 8008;
    opt.exchange.activity = 5;
    bool quiet = false, control = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the option and advances i past it, so the loop does not read it
        // as an option. An option given last with no value exits with status 2 at once.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "ravo-exchange-sim: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        // std::stoi, std::stod, std::stoull and parseFault throw on bad input, and stoi also
        // throws out_of_range. Every such failure lands in the catch below and ends the program
        // with status 2.
        try {
            if (a == "--help" || a == "-h") {
                usage();
                return 0;
            } else if (a == "--listen") {
                std::string v = value();
                // The last colon splits, so "::1:8008" gives host "::1" and port 8008. The host
                // text itself is not checked here.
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
                // Fractional rates are accepted: 0.5 asks for one market change every two seconds,
                // and 0 gives a still market.
                opt.exchange.activity = std::stod(value());
                if (opt.exchange.activity < 0) throw std::invalid_argument("--activity must not be negative");
            } else if (a == "--seed") {
                opt.exchange.seed = std::stoull(value());
            } else if (a == "--server-path") {
                opt.serverPath = value();
            } else if (a == "--clock") {
                std::string v = value();
                int h = 0, m = 0, s = 0;
                // All three fields must parse and be in range, or the option is refused.
                if (std::sscanf(v.c_str(), "%d:%d:%d", &h, &m, &s) != 3 || h < 0 || h > 23 || m < 0 || m > 59 ||
                    s < 0 || s > 59)
                    throw std::invalid_argument("--clock needs HH:MM:SS");
                // Seconds of the day, for example "09:30:05" gives 9*3600 + 30*60 + 5 = 34205.
                opt.exchange.clockStart = h * 3600 + m * 60 + s;
            } else if (a == "--terminal-version") {
                opt.exchange.terminalVersion = value();
            } else if (a == "--fault") {
                opt.faults.push_back(ravo::sim::parseFault(value()));
            } else if (a == "--fill-securities" || a == "--fill-trades" || a == "--fill-orders" ||
                       a == "--fill-ustrades") {
                // The count is range-checked first. The conditional expression below then yields
                // the matching field as an lvalue, so one assignment serves all four options.
                const int n = std::stoi(value());
                if (n < 0 || n > 1000000) throw std::invalid_argument(a + " must be from 0 to 1000000");
                (a == "--fill-securities" ? opt.fill.securities
                 : a == "--fill-trades"   ? opt.fill.trades
                 : a == "--fill-orders"   ? opt.fill.orders
                                          : opt.fill.usTrades) = n;
            } else if (a == "--fill-user") {
                opt.fill.user = value();
            } else if (a == "--control") {
                control = true;
            } else if (a == "--tls-cert") {
                opt.tlsCertFile = value();
            } else if (a == "--tls-key") {
                opt.tlsKeyFile = value();
            } else if (a == "--quiet") {
                quiet = true;
            } else if (a == "--hash-password") {
                // One line of standard input is the password, without its line end. Its hash is
                // printed and nothing is served.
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
    // Any host other than the three loopback spellings only draws a warning; the server still
    // starts.
    if (opt.host != "127.0.0.1" && opt.host != "localhost" && opt.host != "::1")
        std::fprintf(stderr, "ravo-exchange-sim: warning: serving on %s, beyond this machine\n", opt.host.c_str());
    // Without --quiet, each request line goes to standard error, which keeps standard output free
    // for the control channel.
    if (!quiet) opt.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };

    // SIGINT and SIGTERM only set quit. The server is then stopped by the normal path below
    // instead of the process ending at once.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    try {
        // Constructing the server loads the scenario, and start binds. Either may throw; the
        // failure is reported with status 1.
        ravo::sim::Server server(opt);
        server.start();
        std::fprintf(stderr, "ravo-exchange-sim: serving %s (activity %g/s, seed %llu, metadata %s)\n",
                     server.rootUrl().c_str(), opt.exchange.activity,
                     static_cast<unsigned long long>(opt.exchange.seed), server.exchange().metaVersion().c_str());
        // The controlling program reads the address from here; its end closes our input, and so ends us.
        if (control) {
            // Set before the address is printed, so the first command from the controlling program
            // already finds the server.
            controlled = &server;
            std::printf("%s\n", server.rootUrl().c_str());
            std::fflush(stdout);
            // The detached thread answers each input line under controlMu, one output line per
            // command. When input ends it sets quit, which is how closing the pipe ends the
            // program.
            std::thread([] {
                std::string line;
                while (std::getline(std::cin, line)) {
                    std::lock_guard<std::mutex> g(controlMu);
                    // Once the main thread has cleared controlled, the thread returns without
                    // answering and without touching quit.
                    if (!controlled) return;
                    std::printf("%s\n", ravo::sim::controlCommand(controlled->exchange(), line).c_str());
                    std::fflush(stdout);
                }
                quit = true;
            }).detach();
        }
        while (!quit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        std::fprintf(stderr, "ravo-exchange-sim: stopping\n");
        {
            // Cleared under the lock before stop. A command already running finishes first, and
            // any later command finds null, so none reaches the server while it stops or after it
            // is destroyed at the end of this block.
            std::lock_guard<std::mutex> g(controlMu);
            controlled = nullptr;
        }
        // Drops the connections. The Server destructor at the end of the block stops it as well.
        server.stop();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ravo-exchange-sim: %s\n", e.what());
        return 1;
    }
    return 0;
}
