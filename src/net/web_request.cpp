// WebRequest on the system's sockets, moved on by pollNetwork() once a frame without waiting:
// the host's name looked up in the background (getaddrinfo_a), a non-blocking connection, TLS
// through OpenSSL for https (opened at the first https request, so that a run on plain http never
// loads it; the system's certificates, the host's name checked), one HTTP/1.1
// GET with "Connection: close", the answer read as it arrives (by length, chunked or to the
// end), redirects followed. Every request is bounded (connect and total time, body size, image
// size), goes to no proxy and speaks http and https only. Nothing here blocks the frame loop,
// and the game's code sees every answer only in the frame loop.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "net/request_base.h"
#include "platform/app.h"

namespace tv {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kMaxRedirects = 3;
constexpr size_t kMaxHeaderBytes = 64 * 1024;

/// A name lookup running in the background; kept alive until it is finished or cancelled.
struct Lookup {
    std::string host, port;
    addrinfo hints{};
    gaicb request{};
    gaicb* list[1] = {&request};

    Lookup(std::string h, std::string p) : host(std::move(h)), port(std::move(p)) {
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_ADDRCONFIG;
        request.ar_name = host.c_str();
        request.ar_service = port.c_str();
        request.ar_request = &hints;
    }
    ~Lookup() {
        if (request.ar_result) freeaddrinfo(request.ar_result);
    }
};

// OpenSSL's functions this transport calls, looked up in libssl (and the libcrypto it brings).
#define TV_TLS_FUNCTIONS(X)                                                                                       \
    X(TLS_client_method) X(SSL_CTX_new) X(SSL_CTX_ctrl) X(SSL_CTX_set_options) X(SSL_CTX_set_verify)              \
    X(SSL_CTX_set_default_verify_paths) X(SSL_new) X(SSL_set_fd) X(SSL_ctrl) X(SSL_set1_host) X(SSL_get0_param)  \
    X(SSL_connect) X(SSL_get_error) X(SSL_get_verify_result) X(SSL_write) X(SSL_read) X(SSL_free)                 \
    X(X509_VERIFY_PARAM_set1_ip_asc) X(X509_verify_cert_error_string) X(ERR_get_error) X(ERR_clear_error)         \
    X(ERR_error_string_n)

/// OpenSSL, opened once at the first https request.
struct TlsLibrary {
#define TV_TLS_POINTER(name) decltype(&::name) name = nullptr;
    TV_TLS_FUNCTIONS(TV_TLS_POINTER)
#undef TV_TLS_POINTER
    std::string error;   // why it could not be opened, empty when it was

    TlsLibrary() {
        const std::string file = "libssl.so." + std::to_string(OPENSSL_VERSION_MAJOR);
        void* library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            error = why ? why : file + " cannot be opened";
            return;
        }
#define TV_TLS_LOOKUP(name)                                                                                       \
        if (error.empty() && !(name = reinterpret_cast<decltype(name)>(dlsym(library, #name))))                  \
            error = file + " lacks " #name;
        TV_TLS_FUNCTIONS(TV_TLS_LOOKUP)
#undef TV_TLS_LOOKUP
    }
    bool ok() const { return error.empty(); }
};

TlsLibrary& tlsLibrary() {
    static TlsLibrary* library = new TlsLibrary;   // never closed: its state lives until the process ends
    return *library;
}

class SocketRequest;

/// Every running request, and the lookups that their dropped requests left to finish.
/// Made once and never destroyed: a request may be dropped during static destruction.
struct Network {
    std::mutex mutex;
    std::vector<SocketRequest*> running;
    std::vector<std::unique_ptr<Lookup>> orphans;
    SSL_CTX* tls = nullptr;
    bool tlsTried = false;

    Network() {
        // A peer that closes while a request is written is that request's error, not the program's end.
        struct sigaction current {};
        if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGPIPE, SIG_IGN);
    }

    /// The TLS settings every https request shares, made at the first one; null (and a log
    /// line) when OpenSSL cannot start.
    SSL_CTX* tlsContext() {
        if (tlsTried) return tls;
        tlsTried = true;
        TlsLibrary& ssl = tlsLibrary();
        if (!ssl.ok()) {
            logLine("net: https is not available: " + ssl.error);
            return nullptr;
        }
        tls = ssl.SSL_CTX_new(ssl.TLS_client_method());
        if (!tls) return nullptr;
        ssl.SSL_CTX_ctrl(tls, SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
        // A server that closes without TLS's goodbye ends its answer; whether the answer is whole
        // is judged by its length, as for plain http.
        ssl.SSL_CTX_set_options(tls, SSL_OP_IGNORE_UNEXPECTED_EOF);
        ssl.SSL_CTX_set_verify(tls, SSL_VERIFY_PEER, nullptr);
        if (ssl.SSL_CTX_set_default_verify_paths(tls) != 1) logLine("net: the system's certificates could not be read");
        return tls;
    }
};

Network& network() {
    static Network* net = new Network;
    return *net;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/// An address taken apart: what the request needs of it.
struct Address {
    bool tls = false;
    std::string host;        // without the brackets of an IPv6 literal
    std::string port;
    std::string hostHeader;  // as written, with a port that is not the scheme's own
    std::string target;      // path and query, at least "/"
};

/// Splits an http or https address; false with curl-like wording in `why` otherwise.
bool parseAddress(std::string_view url, Address& a, std::string& why) {
    if (url.empty()) {
        why = "No URL set";
        return false;
    }
    // A space or control character (a line break in a redirect's Location) would end up in the request's lines.
    if (std::any_of(url.begin(), url.end(), [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == '\x7f'; })) {
        why = "URL rejected: Malformed input to a URL function";
        return false;
    }
    size_t colon = url.find("://");
    if (colon == std::string_view::npos) {
        why = "URL rejected: no scheme in \"" + std::string(url) + "\" (http:// or https://)";
        return false;
    }
    std::string scheme = lower(url.substr(0, colon));
    if (scheme != "http" && scheme != "https") {
        why = "Protocol \"" + scheme + "\" not supported";
        return false;
    }
    a.tls = scheme == "https";
    std::string_view rest = url.substr(colon + 3);
    if (size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    size_t end = rest.find_first_of("/?");
    std::string_view authority = rest.substr(0, end);
    std::string_view target = end == std::string_view::npos ? std::string_view("/") : rest.substr(end);
    a.target = target.front() == '?' ? "/" + std::string(target) : std::string(target);
    if (authority.find('@') != std::string_view::npos) {
        why = "URL rejected: user names in addresses are not supported";
        return false;
    }
    std::string_view port;
    if (!authority.empty() && authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) {
            why = "URL rejected: unclosed IPv6 address";
            return false;
        }
        a.host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') {
                why = "URL rejected: bad port";
                return false;
            }
            port = after.substr(1);
        }
    } else {
        size_t p = authority.rfind(':');
        a.host = authority.substr(0, p);
        if (p != std::string_view::npos) port = authority.substr(p + 1);
    }
    if (a.host.empty()) {
        why = "URL rejected: no host name";
        return false;
    }
    if (!port.empty()) {
        bool digits = port.size() <= 5 && std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (!digits || std::stoi(std::string(port)) < 1 || std::stoi(std::string(port)) > 65535) {
            why = "URL rejected: bad port number";
            return false;
        }
    }
    a.port = port.empty() ? (a.tls ? "443" : "80") : std::string(port);
    a.hostHeader = std::string(authority);
    return true;
}

/// A Content-Length's value (a list of equal values counts as one); -1 when it is not a length.
long long contentLengthOf(std::string_view value) {
    long long length = -1;
    for (size_t at = 0; at <= value.size();) {
        size_t comma = std::min(value.find(',', at), value.size());
        std::string_view item = value.substr(at, comma - at);
        item.remove_prefix(std::min(item.find_first_not_of(" \t"), item.size()));
        item = item.substr(0, item.find_last_not_of(" \t") + 1);
        if (item.empty() || item.size() > 18 || !std::all_of(item.begin(), item.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return -1;
        long long n = std::stoll(std::string(item));
        if (length >= 0 && n != length) return -1;
        length = n;
        at = comma + 1;
    }
    return length;
}

/// The address a Location header leads to, from the address that answered with it.
std::string resolveLocation(const std::string& from, const std::string& location) {
    if (location.find("://") != std::string::npos && location.find("://") < location.find('/')) return location;
    size_t colon = from.find("://");
    std::string scheme = from.substr(0, colon);
    if (location.rfind("//", 0) == 0) return scheme + ":" + location;
    size_t pathStart = from.find_first_of("/?#", colon + 3);
    std::string origin = from.substr(0, pathStart);
    if (!location.empty() && location.front() == '/') return origin + location;
    std::string path = pathStart == std::string::npos ? "/" : from.substr(pathStart);
    path = path.substr(0, path.find_first_of("?#"));
    if (location.empty()) return origin + path;
    if (location.front() == '?') return origin + path + location;
    return origin + path.substr(0, path.rfind('/') + 1) + location;
}

std::string tlsErrorText() {
    TlsLibrary& ssl = tlsLibrary();
    if (!ssl.ok()) return ssl.error;
    unsigned long code = ssl.ERR_get_error();
    ssl.ERR_clear_error();
    if (!code) return "the connection ended";
    char text[256];
    ssl.ERR_error_string_n(code, text, sizeof text);
    return text;
}

class SocketRequest final : public net::RequestBase {
public:
    SocketRequest(std::string url, NetLimits limits)
        : RequestBase(std::move(url), limits), address_(url_), started_(Clock::now()) {}

    ~SocketRequest() override {
        Network& net = network();
        std::lock_guard lock(net.mutex);
        if (running_) detach(net);
    }

    /// Begins the transfer; a request that cannot start is done at once.
    void start() {
        Network& net = network();
        std::lock_guard lock(net.mutex);
        if (!begin(net)) return;
        running_ = true;
        net.running.push_back(this);
        advance(net);
    }

    /// Moves the transfer on as far as it goes without waiting (network mutex held).
    void advance(Network& net) {
        for (int step = 0; step < 64 && running_; ++step) {
            if (Clock::now() >= started_ + seconds(limits_.totalTimeoutSeconds))
                return end(net, "Operation timed out after " + std::to_string(elapsedMs()) + " milliseconds with " +
                                    std::to_string(body_.size()) + " bytes received");
            if (phase_ != Phase::Exchange && Clock::now() >= connecting_ + seconds(limits_.connectTimeoutSeconds))
                return end(net, std::string(phase_ == Phase::Resolve ? "Resolving" : "Connection") + " timed out after " +
                                    std::to_string(elapsedMs()) + " milliseconds");
            if (!stepOnce(net)) return; // waiting for the network
        }
    }

    void detach(Network& net) {
        closeConnection();
        if (lookup_) {
            // A lookup that cannot be cancelled is left to finish; its memory goes with it.
            if (gai_cancel(&lookup_->request) == EAI_NOTCANCELED) net.orphans.push_back(std::move(lookup_));
            lookup_.reset();
        }
        running_ = false;
        net.running.erase(std::remove(net.running.begin(), net.running.end(), this), net.running.end());
    }

private:
    static TlsLibrary& ssl() { return tlsLibrary(); }
    enum class Phase { Resolve, Connect, Handshake, Exchange };

    static Clock::duration seconds(double s) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(std::clamp(s, 0.001, 86400.0)));
    }
    long long elapsedMs() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
    }

    /// Starts (or, after a redirect, starts again) with address_; false when it failed at once.
    bool begin(Network& net) {
        std::string why;
        if (!parseAddress(address_, parsed_, why)) {
            fail(why);
            return false;
        }
        if (parsed_.tls && !net.tlsContext()) {
            fail("TLS cannot start: " + tlsErrorText());
            return false;
        }
        phase_ = Phase::Resolve;
        connecting_ = Clock::now();
        asyncLookup_ = false;
        unsigned char any[sizeof(in6_addr)];
        bool numeric = inet_pton(AF_INET, parsed_.host.c_str(), any) == 1 || inet_pton(AF_INET6, parsed_.host.c_str(), any) == 1;
        lookup_ = std::make_unique<Lookup>(parsed_.host, parsed_.port);
        if (numeric) {
            // A literal address needs no lookup: taken apart at once.
            lookup_->hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
            int rc = getaddrinfo(lookup_->host.c_str(), lookup_->port.c_str(), &lookup_->hints, &lookup_->request.ar_result);
            if (rc != 0) {
                lookup_.reset();
                fail("Could not resolve host: " + parsed_.host + " (" + gai_strerror(rc) + ")");
                return false;
            }
            return true;
        }
        if (int rc = getaddrinfo_a(GAI_NOWAIT, lookup_->list, 1, nullptr); rc != 0) {
            lookup_.reset();
            fail("Could not resolve host: " + parsed_.host + " (" + gai_strerror(rc) + ")");
            return false;
        }
        asyncLookup_ = true;
        return true;
    }

    /// One step; false when it has to wait for the network.
    bool stepOnce(Network& net) {
        switch (phase_) {
        case Phase::Resolve: return resolved(net);
        case Phase::Connect: return connected(net);
        case Phase::Handshake: return handshaken(net);
        case Phase::Exchange: return exchanged(net);
        }
        return false;
    }

    bool resolved(Network& net) {
        if (asyncLookup_) {
            int rc = gai_error(&lookup_->request);
            if (rc == EAI_INPROGRESS) return false;
            if (rc != 0) {
                end(net, "Could not resolve host: " + parsed_.host + " (" + gai_strerror(rc) + ")");
                return false;
            }
        }
        next_ = lookup_->request.ar_result;
        phase_ = Phase::Connect;
        return tryNextAddress(net);
    }

    /// Starts connecting to the next address found; false when waiting or when none is left.
    bool tryNextAddress(Network& net) {
        closeConnection();
        for (; next_; next_ = next_->ai_next) {
            fd_ = ::socket(next_->ai_family, next_->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, next_->ai_protocol);
            if (fd_ < 0) {
                lastErrno_ = errno;
                continue;
            }
            const addrinfo* current = next_;
            next_ = next_->ai_next;
            if (::connect(fd_, current->ai_addr, current->ai_addrlen) == 0 || errno == EINPROGRESS) return true;
            lastErrno_ = errno;
            closeConnection();
        }
        end(net, "Failed to connect to " + parsed_.host + " port " + parsed_.port + ": " + std::strerror(lastErrno_));
        return false;
    }

    bool connected(Network& net) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, 0) == 0) return false;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
        if (error != 0) {
            lastErrno_ = error;
            return tryNextAddress(net);
        }
        outgoing_ = "GET " + parsed_.target + " HTTP/1.1\r\nHost: " + parsed_.hostHeader +
                    "\r\nUser-Agent: Torvaline\r\nAccept: */*\r\nConnection: close\r\n\r\n";
        sent_ = 0;
        if (!parsed_.tls) {
            phase_ = Phase::Exchange;
            return true;
        }
        tls_ = ssl().SSL_new(net.tlsContext());
        if (!tls_ || ssl().SSL_set_fd(tls_, fd_) != 1) {
            end(net, "TLS cannot start: " + tlsErrorText());
            return false;
        }
        unsigned char any[sizeof(in6_addr)];
        bool literal = inet_pton(AF_INET, parsed_.host.c_str(), any) == 1 || inet_pton(AF_INET6, parsed_.host.c_str(), any) == 1;
        if (literal) {
            ssl().X509_VERIFY_PARAM_set1_ip_asc(ssl().SSL_get0_param(tls_), parsed_.host.c_str());
        } else {
            ssl().SSL_ctrl(tls_, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char*>(parsed_.host.c_str()));
            ssl().SSL_set1_host(tls_, parsed_.host.c_str());
        }
        phase_ = Phase::Handshake;
        return true;
    }

    bool handshaken(Network& net) {
        int rc = ssl().SSL_connect(tls_);
        if (rc == 1) {
            phase_ = Phase::Exchange;
            return true;
        }
        int error = ssl().SSL_get_error(tls_, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) return false;
        long verify = ssl().SSL_get_verify_result(tls_);
        end(net, "TLS handshake with " + parsed_.host + " failed: " +
                     (verify != X509_V_OK ? std::string(ssl().X509_verify_cert_error_string(verify)) : tlsErrorText()));
        return false;
    }

    /// Sends what is left of the request, then reads what has arrived; false when waiting.
    bool exchanged(Network& net) {
        while (sent_ < outgoing_.size()) {
            long n = sendSome(outgoing_.data() + sent_, outgoing_.size() - sent_);
            if (n == -2) return false;
            if (n < 0) {
                end(net, "Send failure: " + std::string(std::strerror(lastErrno_)));
                return false;
            }
            sent_ += static_cast<size_t>(n);
        }
        char chunk[16 * 1024];
        long n = receiveSome(chunk, sizeof chunk);
        if (n == -2) return false;
        if (n < 0) {
            end(net, "Recv failure: " + std::string(std::strerror(lastErrno_)));
            return false;
        }
        if (n == 0) {
            closedByPeer_ = true;
            finishAnswer(net);
            return false;
        }
        incoming_.append(chunk, static_cast<size_t>(n));
        return consume(net);
    }

    /// Bytes sent, -2 when the socket is full, -1 on an error (lastErrno_).
    long sendSome(const char* data, size_t length) {
        if (tls_) {
            int n = ssl().SSL_write(tls_, data, static_cast<int>(std::min<size_t>(length, 1 << 30)));
            if (n > 0) return n;
            int e = ssl().SSL_get_error(tls_, n);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return -2;
            lastErrno_ = errno ? errno : EPIPE;
            return -1;
        }
        ssize_t n = ::send(fd_, data, length, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -2;
        lastErrno_ = errno;
        return -1;
    }

    /// Bytes read, 0 at the end of the answer, -2 when nothing is there yet, -1 on an error.
    long receiveSome(char* data, size_t length) {
        if (tls_) {
            int n = ssl().SSL_read(tls_, data, static_cast<int>(length));
            if (n > 0) return n;
            int e = ssl().SSL_get_error(tls_, n);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) return -2;
            if (e == SSL_ERROR_ZERO_RETURN) return 0;
            lastErrno_ = errno ? errno : ECONNRESET;
            return -1;
        }
        ssize_t n = ::recv(fd_, data, length, 0);
        if (n >= 0) return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return -2;
        lastErrno_ = errno;
        return -1;
    }

    /// Takes apart what has arrived: the header, then the body; false when more is needed.
    bool consume(Network& net) {
        while (!headerDone_) { // an interim answer (100 Continue) is followed by the real one
            size_t end = incoming_.find("\r\n\r\n");
            if (end == std::string::npos) {
                if (incoming_.size() > kMaxHeaderBytes) this->end(net, "the answer's header is too large");
                return running_;
            }
            std::string head = incoming_.substr(0, end);
            incoming_.erase(0, end + 4);
            if (!readHeader(net, head)) return false;
            if (phase_ != Phase::Exchange) return running_; // redirected: started again
        }
        return readBody(net);
    }

    /// The status line and the headers this transport uses; false when the request ended or restarted.
    bool readHeader(Network& net, const std::string& head) {
        size_t lineEnd = head.find("\r\n");
        std::string statusLine = head.substr(0, lineEnd);
        if (statusLine.rfind("HTTP/1.", 0) != 0 || statusLine.size() < 12) {
            end(net, "the server's answer is not HTTP/1.x");
            return false;
        }
        int code = std::atoi(statusLine.c_str() + 9);
        if (code < 100 || code > 999) {
            end(net, "the server's answer has no status");
            return false;
        }
        status_ = code;
        if (code < 200) return true; // an interim answer (100 Continue): the real one follows
        contentLength_ = -1;
        chunked_ = false;
        std::string location, coding;
        for (size_t at = lineEnd; at != std::string::npos && at < head.size();) {
            size_t next = head.find("\r\n", at + 2);
            std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
            at = next;
            size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = lower(line.substr(0, colon));
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t") + 1);
            if (name == "content-length") {
                // A length that is not one, or two that differ, leave no way to tell where the body ends.
                long long length = contentLengthOf(value);
                if (length < 0 || (contentLength_ >= 0 && length != contentLength_)) {
                    end(net, "the server's answer has a malformed Content-Length");
                    return false;
                }
                contentLength_ = length;
            } else if (name == "transfer-encoding") coding += (coding.empty() ? "" : ", ") + lower(value);
            else if (name == "location") location = value;
        }
        if (!coding.empty() && coding != "chunked") {
            // Only chunks are read: a compressed body taken as it came would be a wrong answer.
            end(net, "the server's answer has a Transfer-Encoding that cannot be read (" + coding.substr(0, 40) + ")");
            return false;
        }
        chunked_ = coding == "chunked";
        if (code == 301 || code == 302 || code == 303 || code == 307 || code == 308) {
            if (location.empty()) { // its body is a note about the move, not the answer asked for
                end(net, "the server's redirect (HTTP " + std::to_string(code) + ") has no Location");
                return false;
            }
            if (redirects_ == kMaxRedirects) {
                end(net, "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
                return false;
            }
            ++redirects_;
            address_ = resolveLocation(address_, location);
            resetAnswer();
            closeConnection();
            if (!begin(net)) {
                detach(net);
                return false;
            }
            return true;
        }
        headerDone_ = true;
        if (chunked_) contentLength_ = -1; // the chunks tell where the body ends, whatever the length says
        if (code == 204 || code == 304) contentLength_ = 0;
        if (contentLength_ > static_cast<long long>(limits_.maxBodyBytes)) {
            failOverCap(true);
            finishNow(net);
            return false;
        }
        return true;
    }

    /// Moves the body out of incoming_; false when more is needed or the request ended.
    bool readBody(Network& net) {
        if (!chunked_) {
            size_t take = incoming_.size();
            if (contentLength_ >= 0) take = std::min<size_t>(take, static_cast<size_t>(contentLength_) - received_);
            if (!keep(net, incoming_.data(), take)) return false;
            incoming_.erase(0, take);
            if (contentLength_ >= 0 && received_ == static_cast<size_t>(contentLength_)) finishNow(net);
            return running_;
        }
        for (;;) {
            if (chunkLeft_ == 0) {
                if (afterChunk_) { // the line break that closes a chunk's data, and nothing before it
                    if (incoming_.compare(0, 2, "\r\n", 0, std::min<size_t>(incoming_.size(), 2)) != 0) {
                        end(net, "the server's chunked answer is malformed");
                        return false;
                    }
                    if (incoming_.size() < 2) return running_;
                    incoming_.erase(0, 2);
                    afterChunk_ = false;
                    continue;
                }
                size_t lineEnd = incoming_.find("\r\n");
                if (lineEnd == std::string::npos) {
                    // A size or trailer line is short: one without an end would be kept whole.
                    if (incoming_.size() > kMaxHeaderBytes) end(net, "the server's chunked answer is malformed");
                    return running_;
                }
                if (lastChunk_) { // trailers, up to an empty line
                    bool blank = lineEnd == 0;
                    incoming_.erase(0, lineEnd + 2);
                    if (blank) {
                        finishNow(net);
                        return false;
                    }
                    continue;
                }
                // Hex digits that fit 64 bits, then nothing but an extension (";name=value").
                unsigned long long size = 0;
                size_t digits = 0;
                for (; digits < lineEnd && std::isxdigit(static_cast<unsigned char>(incoming_[digits])) && !(size >> 60); ++digits) {
                    char c = static_cast<char>(std::tolower(static_cast<unsigned char>(incoming_[digits])));
                    size = size * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
                }
                size_t after = incoming_.find_first_not_of(" \t", digits);
                if (digits == 0 || (after < lineEnd && incoming_[after] != ';')) {
                    end(net, "the server's chunked answer is malformed");
                    return false;
                }
                incoming_.erase(0, lineEnd + 2);
                if (size == 0) lastChunk_ = true;
                else chunkLeft_ = size;
                continue;
            }
            if (incoming_.empty()) return running_;
            size_t take = static_cast<size_t>(std::min<unsigned long long>(chunkLeft_, incoming_.size()));
            if (!keep(net, incoming_.data(), take)) return false;
            incoming_.erase(0, take);
            chunkLeft_ -= take;
            if (chunkLeft_ == 0) afterChunk_ = true;
        }
    }

    bool keep(Network& net, const char* data, size_t length) {
        if (length == 0) return true;
        if (!append(data, length)) {
            failOverCap(true);
            finishNow(net);
            return false;
        }
        received_ += length;
        return true;
    }

    /// The server closed the connection: the answer is whole only when it said no length.
    void finishAnswer(Network& net) {
        if (!headerDone_) return end(net, status_ || !incoming_.empty() ? "the connection closed inside the answer's header"
                                                                        : "Empty reply from server");
        if (chunked_ || (contentLength_ >= 0 && received_ < static_cast<size_t>(contentLength_)))
            return end(net, "transfer closed with the answer incomplete (" + std::to_string(received_) + " bytes received)");
        finishNow(net);
    }

    /// The answer is complete (or failed over its bound): an error status fails it, the transfer ends.
    void finishNow(Network& net) {
        if (!error_ && status_ >= 400) fail("HTTP " + std::to_string(status_), true);
        detach(net);
        done_ = true;
    }

    /// Ends with an error.
    void end(Network& net, std::string why) {
        fail(std::move(why), true);
        detach(net);
        done_ = true;
    }

    void resetAnswer() {
        incoming_.clear();
        body_.clear();
        status_ = 0;
        headerDone_ = chunked_ = lastChunk_ = afterChunk_ = closedByPeer_ = false;
        contentLength_ = -1;
        received_ = 0;
        chunkLeft_ = 0;
    }

    void closeConnection() {
        if (tls_) {
            ssl().SSL_free(tls_);
            tls_ = nullptr;
        }
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }

    std::string address_;
    Address parsed_;
    Clock::time_point started_;
    Clock::time_point connecting_;   // the current connection's start (each redirect makes one)
    bool asyncLookup_ = false;
    Phase phase_ = Phase::Resolve;
    bool running_ = false;
    int redirects_ = 0;
    std::unique_ptr<Lookup> lookup_;
    const addrinfo* next_ = nullptr;
    int fd_ = -1;
    int lastErrno_ = ECONNREFUSED;
    SSL* tls_ = nullptr;
    std::string outgoing_;
    size_t sent_ = 0;
    std::string incoming_;
    bool headerDone_ = false;
    bool chunked_ = false;
    bool lastChunk_ = false;
    bool afterChunk_ = false;
    bool closedByPeer_ = false;
    long long contentLength_ = -1;
    size_t received_ = 0;
    unsigned long long chunkLeft_ = 0;
};

} // namespace

std::shared_ptr<WebRequest> WebRequest::get(std::string url) {
    auto request = std::make_shared<SocketRequest>(std::move(url), netLimits());
    request->start();
    return request;
}

int runningRequestCount() {
    Network& net = network();
    std::lock_guard lock(net.mutex);
    return static_cast<int>(net.running.size());
}

void pollNetwork() {
    Network& net = network();
    std::lock_guard lock(net.mutex);
    // Lookups of dropped requests: freed once they are over.
    std::erase_if(net.orphans, [](const std::unique_ptr<Lookup>& l) { return gai_error(&l->request) != EAI_INPROGRESS; });
    if (net.running.empty()) return;
    std::vector<SocketRequest*> now = net.running; // a request leaves the list when it ends
    for (SocketRequest* request : now) request->advance(net);
}

} // namespace tv
