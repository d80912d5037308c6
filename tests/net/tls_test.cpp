// https requests against local TLS servers: a server whose certificate the system trusts
// (SSL_CERT_FILE here, as for any OpenSSL program) answers; one that shows a certificate for
// another name, or one nobody vouches for, is refused before a byte of the request is sent.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "net/net.h"
#include "platform/web.h"

namespace tv {
namespace {

/// A self-signed certificate for the address 127.0.0.1 only, and its key.
struct Certificate {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    Certificate() {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        X509_gmtime_adj(X509_getm_notBefore(cert), -60);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(cert, ext, -1);
            X509_EXTENSION_free(ext);
        }
        X509_sign(cert, key, EVP_sha256());
    }
    ~Certificate() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    void writePem(const std::filesystem::path& file) const {
        FILE* f = std::fopen(file.c_str(), "w");
        ASSERT_TRUE(f);
        PEM_write_X509(f, cert);
        std::fclose(f);
    }
};

/// An https server on a random loopback port that answers "/text" with "Show".
class TlsServer {
public:
    explicit TlsServer(const Certificate& c) : server_(c.cert, c.key) {
        server_.Get("/text", [](const httplib::Request&, httplib::Response& res) { res.set_content("Show", "text/plain"); });
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        for (int i = 0; i < 5000 && !server_.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TlsServer() {
        server_.stop();
        thread_.join();
    }
    int port() const { return port_; }

private:
    httplib::SSLServer server_;
    std::thread thread_;
    int port_ = 0;
};

std::shared_ptr<WebRequest> fetch(const std::string& url) {
    auto request = WebRequest::get(url);
    for (int frame = 0; frame < 20000 && !request->isDone(); ++frame) {
        pollNetwork();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return request;
}

TEST(Tls, ATrustedServerAnswersAndOthersAreRefused) {
    Certificate trusted, stranger;
    std::filesystem::path bundle =
        std::filesystem::temp_directory_path() / ("torvaline-tls-" + std::to_string(std::random_device{}()) + ".pem");
    trusted.writePem(bundle);
    ::setenv("SSL_CERT_FILE", bundle.c_str(), 1); // read at the first https request of the process
    TlsServer good(trusted), bad(stranger);
    ASSERT_GT(good.port(), 0);
    ASSERT_GT(bad.port(), 0);
    struct Case { std::string url; std::string text; std::string errorPart; };
    const std::string goodPort = std::to_string(good.port()), badPort = std::to_string(bad.port());
    for (const auto& c : {Case{"https://127.0.0.1:" + goodPort + "/text", "Show", ""},
                          Case{"HTTPS://127.0.0.1:" + goodPort + "/text", "Show", ""},
                          // The certificate names 127.0.0.1 only: reached by another name, it is refused.
                          Case{"https://localhost:" + goodPort + "/text", "", "hostname mismatch"},
                          Case{"https://127.0.0.1:" + badPort + "/text", "", "self-signed certificate"}}) {
        auto request = fetch(c.url);
        ASSERT_TRUE(request->isDone()) << c.url;
        EXPECT_EQ(request->text(), c.text) << c.url;
        if (c.errorPart.empty()) {
            EXPECT_FALSE(request->error().has_value()) << c.url << ": " << request->error().value_or("");
            EXPECT_EQ(request->status(), 200) << c.url;
        } else {
            ASSERT_TRUE(request->error().has_value()) << c.url;
            EXPECT_NE(request->error()->find(c.errorPart), std::string::npos) << c.url << ": " << *request->error();
            EXPECT_EQ(request->status(), 0) << c.url;
        }
    }
    std::filesystem::remove(bundle);
}

} // namespace
} // namespace tv
