/*
 * Checks that transfer failures read as Portuguese text for the player, with the transport's own
 * wording kept only for the log. The first test maps libcurl codes, plus a socket errno, to the
 * player's phrase. The second checks that a detail attached with with_error_detail keeps its place
 * inside the surrounding text: shown_error_text drops it and logged_error_text puts it in
 * parentheses. The fixture provokes each fault with a real transfer against a local HTTPS server.
 */
#include "util/transfer_error_text.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "support/https_server.h"
#include "util/error_detail.h"
#include "util/http_agent.h"

namespace qo {
namespace {

using test::HttpFault;
using test::HttpsServer;

// Most codes pick their phrase alone. CURLE_COULDNT_CONNECT is split by socket_errno:
// ECONNREFUSED, EHOSTUNREACH and ETIMEDOUT each have their own phrase, and 0 falls back to the
// general one. ETIMEDOUT gives the same text as CURLE_OPERATION_TIMEDOUT. A code with no phrase,
// such as CURLE_LOGIN_DENIED, shows its number: "código 67".
TEST(TransferErrorText, EveryFailureAPlayerCanMeetReadsInPortuguese) {
    struct Case {
        int code;
        long socket_errno;
        const char* shown;
    };
    for (auto [code, socket_errno, shown] : {
             Case{CURLE_COULDNT_RESOLVE_HOST, 0, "o endereço do servidor não foi encontrado"},
             Case{CURLE_COULDNT_CONNECT, ECONNREFUSED, "a conexão com o servidor foi recusada"},
             Case{CURLE_COULDNT_CONNECT, EHOSTUNREACH, "o servidor está inacessível pela rede"},
             Case{CURLE_COULDNT_CONNECT, ETIMEDOUT, "o tempo de espera pelo servidor se esgotou"},
             Case{CURLE_COULDNT_CONNECT, 0, "não foi possível conectar ao servidor"},
             Case{CURLE_OPERATION_TIMEDOUT, 0, "o tempo de espera pelo servidor se esgotou"},
             Case{CURLE_RECV_ERROR, ECONNRESET, "a conexão com o servidor foi interrompida"},
             Case{CURLE_SEND_ERROR, EPIPE, "a conexão com o servidor foi interrompida"},
             Case{CURLE_GOT_NOTHING, 0, "o servidor fechou a conexão sem responder"},
             Case{CURLE_PARTIAL_FILE, 0, "a transferência terminou antes do fim do arquivo"},
             Case{CURLE_PEER_FAILED_VERIFICATION, 0, "o certificado do servidor não é confiável"},
             Case{CURLE_SSL_CONNECT_ERROR, 0, "falha na conexão segura (TLS) com o servidor"},
             Case{CURLE_SSL_CACERT_BADFILE, 0, "falha na conexão segura (TLS) com o servidor"},
             Case{CURLE_TOO_MANY_REDIRECTS, 0, "o servidor redirecionou o pedido vezes demais"},
             Case{CURLE_UNSUPPORTED_PROTOCOL, 0, "endereço do servidor inválido"},
             Case{CURLE_WEIRD_SERVER_REPLY, 0, "o servidor enviou uma resposta inválida"},
             Case{CURLE_OUT_OF_MEMORY, 0, "memória insuficiente"},
             Case{CURLE_LOGIN_DENIED, 0, "falha na transferência (código 67)"},
         }) {
        // The third argument is the transport's message. It must never reach the shown form, and
        // it ends the logged form in parentheses, e.g. "memória insuficiente (the transport's own
        // words)".
        const std::string text = transfer_error_text(code, socket_errno, "the transport's own words");
        // Streaming the code names the failing row by its number.
        EXPECT_EQ(shown_error_text(text), shown) << code;
        EXPECT_EQ(logged_error_text(text), std::string(shown) + " (the transport's own words)") << code;
    }
}

// Text placed before and after the embedded detail stays in place. The logged form puts the
// parenthesised detail where the detail was embedded, so it comes before the closing ".".
TEST(ErrorDetail, RidesAlongPrefixesAndIsShownOnlyInLogs) {
    const std::string text = "lista: " + with_error_detail("a conexão foi recusada", "Connection refused") + ".";
    EXPECT_EQ(shown_error_text(text), "lista: a conexão foi recusada.");
    EXPECT_EQ(logged_error_text(text), "lista: a conexão foi recusada (Connection refused).");
    // An empty detail adds nothing, so the result equals the plain text.
    EXPECT_EQ(with_error_detail("sem detalhe", ""), "sem detalhe");
    // Text that carries no detail passes unchanged through both forms.
    EXPECT_EQ(shown_error_text("o servidor respondeu 404"), "o servidor respondeu 404");
    EXPECT_EQ(logged_error_text("o servidor respondeu 404"), "o servidor respondeu 404");
    // Marker characters inside a detail cannot end it early.
    EXPECT_EQ(shown_error_text(with_error_detail("texto", "a\x1f" "b\x1e" "c")), "texto");
}

// Real failures of real transfers against the local server: the player's text, and the transport's wording in
// the log form.
class TransferFaults : public ::testing::Test {
protected:
    // Both timeouts default to 120 s, so only the case that shortens io_timeout on purpose times
    // out. Passing false leaves out the test CA, so the server's certificate cannot be verified.
    static HttpAgentOptions options(bool trust_test_ca = true,
                                    std::chrono::seconds io_timeout = std::chrono::seconds(120)) {
        HttpAgentOptions o;
        o.connect_timeout = std::chrono::seconds(120);
        o.io_timeout = io_timeout;
        if (trust_test_ca) o.extra_ca_file = HttpsServer::ca_file().string();
        return o;
    }
    // Returns the error of a get that must fail. If the get succeeds, it returns an empty string
    // so the comparisons fail instead of reading error() from a value. The 1 MiB limit is above
    // every body served here.
    std::string failure_of(const std::string& url, const HttpAgentOptions& o) {
        auto agent = HttpAgent::create(o);
        EXPECT_TRUE(agent.has_value());
        auto got = agent->get_body(url, 1 << 20);
        EXPECT_FALSE(got.has_value()) << url;
        return got ? std::string() : got.error();
    }

    HttpsServer server;
};

TEST_F(TransferFaults, ComeBackInPortugueseWithTheTransportsWordingForTheLog) {
    std::string refused_url;
    {
        // A server that is started and destroyed within this scope leaves a URL on a port where
        // nothing listens, so connecting to it is refused.
        HttpsServer gone;
        refused_url = gone.url("/x");
    }
    // A path that redirects to itself keeps redirecting until the transport's redirect limit ends
    // the transfer.
    server.set_redirect("/loop", "/loop");
    server.set_body("/doc", "secret");
    server.set_body("/stall", std::string(10'000, 'x'));
    // The stall begins before any byte and lasts 30 s, well past the 1 s io_timeout this case's
    // agent uses.
    server.set_fault("/stall", HttpFault{.stall_after = 0, .stall_time = std::chrono::seconds(30)});
    server.set_body("/dropped", std::string(200'000, 'x'));
    // Closing after 70,000 of 200,000 bytes ends the body short of its announced length.
    server.set_fault("/dropped", HttpFault{.close_after = 70'000});

    struct Case {
        std::string url;
        HttpAgentOptions options;
        const char* shown;
        // For the refused case this is the address; for the others it is a word of the transport's
        // message.
        const char* logged_part;  // a piece of the transport's own wording
    };
    for (const auto& [url, o, shown, logged_part] : {
             Case{refused_url, options(), "a conexão com o servidor foi recusada", "127.0.0.1"},
             Case{server.url("/loop"), options(), "o servidor redirecionou o pedido vezes demais", "redirects"},
             Case{server.url("/doc"), options(false), "o certificado do servidor não é confiável", "certificate"},
             Case{server.url("/stall"), options(true, std::chrono::seconds(1)),
                  "o tempo de espera pelo servidor se esgotou", "slow"},
             Case{server.url("/dropped"), options(), "a transferência terminou antes do fim do arquivo", "bytes"},
         }) {
        const std::string error = failure_of(url, o);
        // On failure the logged form is streamed, so the transport's wording shows why the phrase
        // differed.
        EXPECT_EQ(shown_error_text(error), shown) << logged_error_text(error);
        const std::string logged = logged_error_text(error);
        // The logged form must start with exactly the shown text and then the opening of the
        // parenthesised detail.
        EXPECT_TRUE(logged.starts_with(std::string(shown) + " (")) << logged;
        EXPECT_NE(logged.find(logged_part), std::string::npos) << logged;
    }
}

}  // namespace
}  // namespace qo
