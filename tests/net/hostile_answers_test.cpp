// WebRequest against a raw server on loopback that answers with crafted bytes: broken, hostile
// or merely unusual answers must end in a clear error (or the exact body), within the request's
// bounds, without a crash.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "app/game_world.h"
#include "net/net.h"
#include "platform/web.h"

namespace tv {
namespace {

using namespace std::chrono_literals;

/// One crafted answer and what the request must make of it.
struct Answer {
    // The table in the test fills these fields by position, so a field added in the middle shifts
    // each row. `name` only labels the failure messages.
    std::string name;
    std::string bytes;                    // written once the request has arrived; "{base}" is the server's address
    std::string endless;                  // then written over and over until the client goes
    bool stall = false;                   // at the end, keep the connection open instead of closing it
    bool byteBySecond = false;            // write `bytes` one byte a second
    std::optional<std::string> errorPart; // absent: success with exactly `body`
    std::string body;
};

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

/// A server on a loopback port that answers every connection with the current Answer.
class HostileAnswersTest : public ::testing::Test {
protected:
    app::GameWorld world_;   // the requests' limits are its own
    void SetUp() override {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zero-initialised, so sin_port is 0 and bind() picks a free port; getsockname() below
        // reads back which one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ASSERT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
        ASSERT_EQ(::listen(listener_, 8), 0);
        ASSERT_EQ(::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length), 0);
        base_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
        // The thread starts last: it reads listener_ and base_ without a lock, which holds because
        // both are written before this line and left alone until the join.
        thread_ = std::thread([this] { serve(); });
    }
    void TearDown() override {
        // Order matters: stop_ makes each wait() return false within about 20 ms, the join then
        // returns, and the listener is closed once no thread polls it.
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }

    void answerWith(const Answer& answer) {
        std::lock_guard lock(mutex_);
        answer_ = answer;
    }

    /// Polls as the frame loop does until the request is done (bounded far past its time limit).
    static void finish(const std::shared_ptr<WebRequest>& request) {
        // The 30 seconds are a backstop: when they run out the loop just ends, and the caller has
        // to check isDone() itself.
        for (auto until = std::chrono::steady_clock::now() + 30s; !request->isDone() && std::chrono::steady_clock::now() < until;) {
            pollNetwork();
            std::this_thread::sleep_for(1ms);
        }
    }

    std::string base_;

private:
    /// Waits for `events` on `fd`; false when the test is over.
    bool wait(int fd, short events) {
        // Polls in slices of 20 ms, so a set stop_ is noticed even when the peer stays silent. A
        // non-zero result counts as ready, a hang-up included; the recv() or send() that follows
        // then finds out what happened.
        while (!stop_) {
            pollfd p{fd, events, 0};
            if (::poll(&p, 1, 20) != 0) return true;
        }
        return false;
    }
    /// Writes all of `data`; false once the client has gone (or the test is over).
    bool write(int fd, std::string_view data) {
        while (!data.empty()) {
            if (!wait(fd, POLLOUT)) return false;
            // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
            // that would end the test process. MSG_DONTWAIT keeps a slow reader from blocking the
            // thread inside send(), where it could not see stop_.
            ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            // A full buffer or an interrupted call is no failure: go back to wait() and try the
            // same bytes again.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return false;
            data.remove_prefix(static_cast<size_t>(n));
        }
        return true;
    }
    void answer(int fd, const Answer& a) {
        std::string request;
        char buffer[4096];
        // Searches the whole text gathered so far, because the blank line that ends the request
        // header may be split between two reads.
        while (request.find("\r\n\r\n") == std::string::npos && wait(fd, POLLIN)) {
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.append(buffer, static_cast<size_t>(n));
        }
        std::string bytes = a.bytes;
        // Each replacement removes one six-character mark, and base_ holds none, so the loop ends.
        // The redirect loop needs this to point back at the server's own port, which is not known
        // until SetUp has run.
        for (size_t at; (at = bytes.find("{base}")) != std::string::npos;) bytes.replace(at, 6, base_);
        if (a.byteBySecond) {
            for (char c : bytes) {
                if (!write(fd, std::string_view(&c, 1))) return;
                // 50 naps of 20 ms make the second, so a test that is over need not wait it out.
                for (int i = 0; i < 50 && !stop_; ++i) std::this_thread::sleep_for(20ms);
            }
        } else if (!write(fd, bytes)) {
            return;
        }
        if (!a.endless.empty()) {
            // Enough copies to pass 64 KiB per block: a one-byte piece gives 65536 / 1 + 1 = 65537
            // of them. The loop below runs until write() reports that the client has gone or the
            // test is over.
            std::string block = repeated(a.endless, static_cast<int>(64 * 1024 / a.endless.size() + 1));
            while (write(fd, block)) {
            }
            return;
        }
        // A stalling server holds the connection until the client gives up on it.
        while (a.stall && wait(fd, POLLIN) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
    }
    void serve() {
        // Connections are served one after another: while answer() runs, later ones wait in the
        // listen queue. A redirect followed over a new connection is therefore answered only after
        // the old one has ended.
        while (wait(listener_, POLLIN)) {
            int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            Answer a;
            {
                // The copy lets answer() run for seconds without holding the mutex, which would
                // block answerWith().
                std::lock_guard lock(mutex_);
                a = answer_;
            }
            // One connection gets one answer; a second request on it is not answered. The close
            // that follows is part of cases such as "no length, read to the close", where the end
            // of the connection is the end of the body.
            answer(fd, a);
            ::close(fd);
        }
    }

    int listener_ = -1;
    std::thread thread_;
    std::atomic<bool> stop_ = false;
    std::mutex mutex_;
    Answer answer_;
};

const std::string ok = "HTTP/1.1 200 OK\r\n";
// Built from `ok`, which must stay above it: these globals are initialised in the order they are
// written.
const std::string chunked = ok + "Transfer-Encoding: chunked\r\n\r\n";

TEST_F(HostileAnswersTest, EachAnswerEndsInItsOutcome) {
    // Eight bytes, used both as the start of the body and as its endless piece, so the huge
    // pictures keep flowing until the client stops reading.
    const std::string pngStart = "\x89PNG\r\n\x1a\n";
    // Some rows hang on their numbers. A filler header is 22 bytes, so 2500 of them (55,000 bytes)
    // must pass and 5000 (110,000 bytes) must not: the header bound has to lie between. The chunk
    // size 10000000000000004 is 2^64 + 4; cut to 64 bits it would be 4 and fit "Show" exactly. A
    // size of 2 before "Show" leaves "ow" where a line end is due. Apart from the
    // one-byte-a-second row, those with `stall` set must be decided by their bytes alone: no close
    // follows, and a client waiting for one would time out.
    const std::vector<Answer> answers = {
        {"nothing at all", "", "", false, false, "Empty reply from server", ""},
        {"garbage for a status line", "SSH-2.0-OpenSSH_9.2\r\n\r\n", "", false, false, "not HTTP/1.x", ""},
        {"no status line", "Content-Length: 4\r\n\r\nShow", "", false, false, "not HTTP/1.x", ""},
        {"a status line without a code", "HTTP/1.1 OK, fine\r\n\r\n", "", false, false, "has no status", ""},
        {"a status line without its line end, then closed", "HTTP/1.1 200 OK", "", false, false,
         "closed inside the answer's header", ""},
        {"an endless header line", ok + "X-Long: ", "a", false, false, "header is too large", ""},
        {"thousands of headers", ok + repeated("X-Filler: 0123456789\r\n", 2500) + "Content-Length: 4\r\n\r\nShow", "",
         false, false, std::nullopt, "Show"},
        {"headers past the header bound", ok + repeated("X-Filler: 0123456789\r\n", 5000) + "\r\n", "", true, false,
         "header is too large", ""},
        {"a negative Content-Length", ok + "Content-Length: -1\r\n\r\nShow", "", false, false, "Content-Length", ""},
        {"a Content-Length that is not a number", ok + "Content-Length: four\r\n\r\nShow", "", false, false,
         "Content-Length", ""},
        {"a Content-Length past 64 bits", ok + "Content-Length: 99999999999999999999\r\n\r\nShow", "", false, false,
         "Content-Length", ""},
        {"two different Content-Lengths", ok + "Content-Length: 4\r\nContent-Length: 2\r\n\r\nShow", "", false, false,
         "Content-Length", ""},
        {"the same Content-Length twice", ok + "Content-Length: 4\r\nContent-Length: 4\r\n\r\nShow", "", false, false,
         std::nullopt, "Show"},
        {"a list of equal Content-Lengths", ok + "Content-Length: 4, 4\r\n\r\nShow", "", false, false, std::nullopt, "Show"},
        {"a list of different Content-Lengths", ok + "Content-Length: 4, 2\r\n\r\nShow", "", false, false,
         "Content-Length", ""},
        {"a body shorter than its Content-Length, then closed", ok + "Content-Length: 10\r\n\r\nShow", "", false, false,
         "transfer closed with the answer incomplete (4 bytes received)", ""},
        {"no length, read to the close", ok + "\r\nShow", "", false, false, std::nullopt, "Show"},
        {"a chunk size that is not hex", chunked + "zz\r\nShow\r\n0\r\n\r\n", "", false, false, "chunked answer is malformed", ""},
        {"a chunk size with garbage after it", chunked + "4zz\r\nShow\r\n0\r\n\r\n", "", false, false,
         "chunked answer is malformed", ""},
        {"a negative chunk size", chunked + "-1\r\nShow\r\n0\r\n\r\n", "", false, false, "chunked answer is malformed", ""},
        {"a chunk size past 64 bits", chunked + "10000000000000004\r\nShow\r\n0\r\n\r\n", "", false, false,
         "chunked answer is malformed", ""},
        {"an endless chunk size line", chunked, "f", false, false, "chunked answer is malformed", ""},
        {"a chunk longer than its size", chunked + "2\r\nShow\r\n0\r\n\r\n", "", false, false, "chunked answer is malformed", ""},
        {"no final chunk, then closed", chunked + "4\r\nShow\r\n", "", false, false, "answer incomplete", ""},
        {"chunk extensions", chunked + "2;name=value\r\nSh\r\n2 ; quoted=\"a;b\"\r\now\r\n0;last\r\n\r\n", "", true, false,
         std::nullopt, "Show"},
        {"trailers", chunked + "4\r\nShow\r\n0\r\nX-Checksum: 1\r\nX-Other: 2\r\n\r\n", "", true, false, std::nullopt, "Show"},
        {"chunked and a Content-Length both", ok + "Content-Length: 99999999\r\nTransfer-Encoding: chunked\r\n\r\n"
         "4\r\nShow\r\n0\r\n\r\n", "", true, false, std::nullopt, "Show"},
        {"a transfer coding other than chunked", ok + "Transfer-Encoding: gzip\r\n\r\n\x1f\x8b\x08", "", false, false,
         "Transfer-Encoding", ""},
        {"interim answers before the real one", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" +
         ok + "Content-Length: 4\r\n\r\nShow", "", true, false, std::nullopt, "Show"},
        {"a redirect loop", "HTTP/1.1 302 Found\r\nLocation: {base}/again\r\nContent-Length: 0\r\n\r\n", "", true, false,
         "Maximum (3) redirects followed", ""},
        {"a redirect to ftp", "HTTP/1.1 301 Moved Permanently\r\nLocation: ftp://127.0.0.1/file\r\n\r\n", "", true, false,
         "Protocol \"ftp\" not supported", ""},
        {"a redirect without a Location", "HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\nMoved", "", true, false,
         "has no Location", ""},
        {"a redirect to an address with a line break", "HTTP/1.1 302 Found\r\nLocation: /a\nX-Added: 1\r\n\r\n", "", true,
         false, "URL rejected", ""},
        {"one byte a second", ok + "Content-Length: 4\r\n\r\nShow", "", true, true, "Operation timed out", ""},
        {"a huge picture by its length", ok + "Content-Type: image/png\r\nContent-Length: 1073741824\r\n\r\n" + pngStart,
         pngStart, false, false, "answer larger than 4194304 bytes", ""},
        {"a huge picture without a length", ok + "Content-Type: image/png\r\n\r\n" + pngStart, pngStart, false, false,
         "answer larger than 4194304 bytes", ""},
    };
    NetLimits limits;
    // Leaves time for the rows that end by themselves, yet cuts off the slow one: its 42 bytes
    // would need about 42 seconds, and some three are out when the limit strikes.
    limits.totalTimeoutSeconds = 2.5;
    world_.net = limits;
    for (const Answer& a : answers) {
        answerWith(a);
        auto request = WebRequest::get(base_ + "/promotion.png");
        finish(request);
        ASSERT_TRUE(request->isDone()) << a.name;
        if (a.errorPart) {
            // Checked before the error is dereferenced below; `continue` lets the remaining rows
            // still get their verdict.
            if (!request->error()) {
                ADD_FAILURE() << a.name << ": succeeded with \"" << request->text().substr(0, 64) << "\"";
                continue;
            }
            EXPECT_NE(request->error()->find(*a.errorPart), std::string::npos) << a.name << ": " << *request->error();
            EXPECT_LE(request->text().size(), limits.maxBodyBytes) << a.name;
            EXPECT_EQ(request->texture(), nullptr) << a.name;
        } else {
            EXPECT_EQ(request->error(), std::nullopt) << a.name;
            EXPECT_EQ(request->status(), 200) << a.name;
            EXPECT_EQ(request->text(), a.body) << a.name;
        }
        // A finished request must have left the count of running ones as well, whether it
        // succeeded or failed.
        EXPECT_EQ(runningRequestCount(), 0) << a.name;
    }
}

} // namespace
} // namespace tv
