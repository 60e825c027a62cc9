/*
 * Starts the service host with a certificate made on the spot and checks both ends of TLS. The
 * server side must answer over HTTPS and not over plain HTTP on the same port, and it must fail to
 * start when the files cannot be read. The client side, HttpFetch, must reject a certificate that
 * nobody it trusts has signed. The PEM files have to exist before Start, so each test that needs
 * them writes them first.
 */
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include "services/common/HttpFetch.h"
#include "tests/services/support/BackendFixture.h"

namespace bs::test {

namespace {

// A self-signed certificate for 127.0.0.1, written as PEM files.
void WriteSelfSignedCertificate(const std::string& certPath, const std::string& keyPath) {
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Both offsets are seconds from now. Starting a minute in the past keeps a small clock
    // difference from making the certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Subject and issuer are the same name, which is what makes it self-signed. The signature
    // covers these fields, so signing comes after all of them are set.
    X509_set_issuer_name(cert, name);
    X509_sign(cert, key, EVP_sha256());
    FILE* c = fopen(certPath.c_str(), "w");
    PEM_write_X509(c, cert);
    fclose(c);
    FILE* k = fopen(keyPath.c_str(), "w");
    PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
}

}  // namespace

TEST(Tls, WithACertificateTheBackendServesHttpsOnly) {
    TempDir dir;
    ServerSettings s = TestSettings("sqlite", dir);
    s.tlsCert = (dir.path / "cert.pem").string();
    s.tlsKey = (dir.path / "key.pem").string();
    WriteSelfSignedCertificate(s.tlsCert, s.tlsKey);
    ServiceHost host(s, {true, false});
    host.Start();
    // A search limited to position 0 finds the prefix only at the very start, so a result of 0
    // means "begins with".
    ASSERT_EQ(host.BackendUrl().rfind("https://127.0.0.1:", 0), 0u) << host.BackendUrl();

    httplib::Client tls(host.BackendUrl());
    tls.enable_server_certificate_verification(false);  // self-signed
    auto login = tls.Post("/v1/login/custom", R"({"customId":"tls-test-install-0001","createAccount":true})",
                          "application/json");
    ASSERT_TRUE(login) << httplib::to_string(login.error());
    EXPECT_EQ(login->status, 200);

    std::string plainUrl = "http://" + host.BackendUrl().substr(8);
    httplib::Client plain(plainUrl);
    plain.set_read_timeout(2);
    auto refused = plain.Get("/healthz");
    // Either outcome passes: no answer at all, or an answer that is not a 200.
    EXPECT_TRUE(!refused || refused->status != 200);
}

TEST(Tls, AnOutgoingFetchRefusesACertificateItCannotTrust) {
    TempDir dir;
    ServerSettings s = TestSettings("sqlite", dir);
    s.tlsCert = (dir.path / "cert.pem").string();
    s.tlsKey = (dir.path / "key.pem").string();
    WriteSelfSignedCertificate(s.tlsCert, s.tlsKey);
    ServiceHost host(s, {true, true});
    host.Start();
    // The token inspection's client: a self-signed certificate is no proof of the network.
    auto untrusted = HttpFetch::Get(host.BackendUrl(), "/healthz", std::chrono::seconds(5));
    // Status 0 means no HTTP answer was received; the reason is in the error text.
    EXPECT_EQ(untrusted.status, 0);
    EXPECT_NE(untrusted.error.find("TLS handshake"), std::string::npos) << untrusted.error;
    auto plain = HttpFetch::Get(host.SocialUrl(), "/debug_token?input_token=x&access_token=y",
                                std::chrono::seconds(5));
    // The same client works over plain HTTP. A 400 is still an answer, so the error stays empty.
    EXPECT_TRUE(plain.error.empty()) << plain.error;
    EXPECT_EQ(plain.status, 400);
}

TEST(Tls, AnUnreadableCertificateStopsTheStart) {
    TempDir dir;
    ServerSettings s = TestSettings("sqlite", dir);
    s.tlsCert = (dir.path / "missing.pem").string();
    s.tlsKey = (dir.path / "missing-key.pem").string();
    ServiceHost host(s, {true, false});
    EXPECT_THROW(host.Start(), std::runtime_error);
}

}  // namespace bs::test
