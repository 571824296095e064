/*
 * Runs HTTP GET requests through one reused libcurl handle that create configures once with TLS
 * trust, time-outs, redirect rules and three callbacks. For each get, a Transfer on the stack is
 * handed to the callbacks: header lines build the response head, body bytes deliver that head once
 * and then pass the body in bounded chunks, and the progress callback enforces the speed floor.
 * get then turns the libcurl result into an HttpOutcome or an error text. get_body builds on get
 * to gather a body up to a byte limit.
 */
#include "util/http_agent.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <csignal>
#include <limits>
#include <mutex>

#include "util/text.h"
#include "util/tls_trust.h"
#include "util/transfer_error_text.h"

namespace qo {
namespace {

// Every setup failure in create returns this same text, whichever step failed.
constexpr const char* TLS_SETUP_ERROR = "não foi possível iniciar o TLS";

// call_once makes curl_global_init run once per process, even when agents are created from several
// threads.
void init_transport_once() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
#ifdef SIGPIPE
        // A peer that closes mid-transfer must give an error, not end the process.
        std::signal(SIGPIPE, SIG_IGN);
#endif
    });
}

// Strips blanks and CR/LF around a header value, and gives an empty view for all-blank input; "
// 1234\r\n" gives "1234".
std::string_view trim_header_space(std::string_view text) {
    constexpr std::string_view space = " \t\r\n";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// "HTTP/1.1 200 OK" -> 200; 0 when the line holds no status.
int status_from_line(std::string_view line) {
    // Reads at most three digits after the first space, and fewer than three give 0: "HTTP/2 404"
    // gives 404, while "HTTP/1.1 20" gives 0.
    auto space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    int status = 0;
    int digits = 0;
    for (std::size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9' && digits < 3; ++i) {
        status = status * 10 + (line[i] - '0');
        ++digits;
    }
    return digits == 3 ? status : 0;
}

// State of one request, shared with the transport's callbacks.
struct Transfer {
    // Only pointers to the handlers are kept, so they must outlive the Transfer; get's parameters
    // do, since the Transfer lives on get's stack.
    Transfer(const HttpHeadHandler& head_handler, const HttpChunkHandler& chunk_handler, const SpeedFloor& floor)
        : on_head(&head_handler), on_chunk(&chunk_handler), speed(floor, SpeedWatch::Clock::now()) {}

    const HttpHeadHandler* on_head = nullptr;
    const HttpChunkHandler* on_chunk = nullptr;
    HttpResponseHead head;
    // Makes the head handler run at most once per request: at the first body bytes, or after the
    // transfer for a body-less answer.
    bool head_delivered = false;
    // Together with error_status_seen, this lets get tell a write error it caused itself from a
    // real one.
    bool stopped = false;
    bool error_status_seen = false;
    std::uint64_t received = 0;  // bytes of heads and bodies so far
    SpeedWatch speed;
    bool below_speed_floor = false;
};

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    // Header bytes count as received, so the speed watch sees progress before any body arrives.
    transfer.received += line.size();
    if (line.starts_with("HTTP/")) {
        // A new answer begins (a redirect or an interim answer came before): forget the previous head.
        transfer.head = HttpResponseHead{status_from_line(line), std::nullopt};
    } else if (ascii_istarts_with(line, "content-length:")) {
        // 15 is the length of "content-length:". The value is kept as text, and a later such
        // header overwrites an earlier one.
        transfer.head.content_length = std::string(trim_header_space(line.substr(15)));
    }
    // Returning the full count accepts the line; any other count would make libcurl abort the
    // transfer.
    return size * count;
}

// Returns false when the caller stopped the transfer.
bool deliver_head(Transfer& transfer) {
    transfer.head_delivered = true;
    // An empty handler lets the transfer go on.
    if (*transfer.on_head && (*transfer.on_head)(transfer.head) == HttpFlow::stop) {
        transfer.stopped = true;
        return false;
    }
    return true;
}

std::size_t on_body_bytes(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t total = size * count;
    transfer.received += total;
    // For status 400 and above, the short count makes libcurl fail with CURLE_WRITE_ERROR, which
    // get recognises through error_status_seen.
    if (transfer.head.status >= 400) {
        transfer.error_status_seen = true;
        return 0;  // an error answer's body is of no use: end the transfer
    }
    if (!transfer.head_delivered && !deliver_head(transfer)) return 0;
    // Keeps every chunk at most HTTP_CHUNK_MAX even when a delivery is larger; a delivery of 2.5
    // times the maximum gives chunks of max, max and half of max.
    for (std::size_t offset = 0; offset < total; offset += HTTP_CHUNK_MAX) {
        std::string_view chunk(data + offset, std::min(HTTP_CHUNK_MAX, total - offset));
        if (*transfer.on_chunk && (*transfer.on_chunk)(chunk) == HttpFlow::stop) {
            transfer.stopped = true;
            return 0;
        }
    }
    return total;
}

// Called by the transport at least once a second while a request runs; a non-zero answer aborts it.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto& transfer = *static_cast<Transfer*>(user);
    // Returning 1 makes libcurl end with CURLE_ABORTED_BY_CALLBACK, which get rewrites as a
    // time-out because below_speed_floor is set.
    if (!transfer.speed.too_slow(SpeedWatch::Clock::now(), transfer.received)) return 0;
    transfer.below_speed_floor = true;
    return 1;
}

// Connections are opened close-on-exec, so that no program this process starts inherits one (the socket calls
// come with libcurl's own header).
curl_socket_t open_close_on_exec_socket(void*, curlsocktype, curl_sockaddr* address) {
    // SOCK_CLOEXEC is or-ed into the type, so the flag is already set when the socket is created
    // rather than added afterwards.
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

template <typename T>
bool set(CURL* handle, CURLoption option, T value) {
    // Turns curl_easy_setopt's code into a bool, so that create can chain options with && and stop
    // at the first failure.
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

}  // namespace

struct HttpAgent::Impl {
    std::shared_ptr<TlsTrust> trust;  // let go of only after the handle is cleaned up (the destructor's body)
    CURL* handle = nullptr;
    // libcurl writes its last message here through CURLOPT_ERRORBUFFER; get clears it before each
    // request.
    char error_text[CURL_ERROR_SIZE] = {};
    SpeedFloor speed_floor;

    // A request cut by the speed floor ends as a time-out, worded like the transport's own.
    void report_below_speed_floor(CURLcode& code) {
        code = CURLE_OPERATION_TIMEDOUT;
        // Writing at most CURL_ERROR_SIZE - 1 characters leaves room for the NUL placed after
        // them; a longer message is cut.
        auto end = fmt::format_to_n(error_text, CURL_ERROR_SIZE - 1,
                                    "Operation too slow. Less than {} bytes/sec transferred the last {} seconds",
                                    speed_floor.bytes_per_second,
                                    std::chrono::duration<double>(speed_floor.window).count());
        *end.out = '\0';
    }

    ~Impl() {
        // The destructor body runs before the members are destroyed, so trust still exists while
        // the handle is cleaned up.
        if (handle != nullptr) curl_easy_cleanup(handle);
    }
};

HttpAgent::HttpAgent(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HttpAgent::HttpAgent(HttpAgent&&) noexcept = default;
HttpAgent& HttpAgent::operator=(HttpAgent&&) noexcept = default;
HttpAgent::~HttpAgent() = default;

std::expected<HttpAgent, std::string> HttpAgent::create(const HttpAgentOptions& options) {
    init_transport_once();
    const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
    // A libcurl built without TLS support is refused.
    if (version == nullptr || (version->features & CURL_VERSION_SSL) == 0) return std::unexpected(TLS_SETUP_ERROR);

    std::shared_ptr<TlsTrust> trust = shared_tls_trust(options.extra_ca_file);
    if (trust == nullptr) return std::unexpected(TLS_SETUP_ERROR);

    auto impl = std::make_unique<Impl>();
    impl->trust = trust;
    impl->speed_floor = options.speed_floor;
    impl->handle = curl_easy_init();
    CURL* h = impl->handle;
    if (h == nullptr) return std::unexpected(TLS_SETUP_ERROR);

    // A low-speed limit of 1 byte/s over io_seconds aborts a stalled transfer. The value is at
    // least 1, so an io_timeout of 0 becomes 1 second.
    const long io_seconds = std::max<long>(1, static_cast<long>(options.io_timeout.count()));
    // The first request may use http or https, but redirects may only lead to https.
    bool ok = set(h, CURLOPT_NOSIGNAL, 1L) && set(h, CURLOPT_ERRORBUFFER, impl->error_text) &&
              set(h, CURLOPT_CONNECTTIMEOUT, static_cast<long>(options.connect_timeout.count())) &&
              set(h, CURLOPT_LOW_SPEED_LIMIT, 1L) && set(h, CURLOPT_LOW_SPEED_TIME, io_seconds) &&
              set(h, CURLOPT_FOLLOWLOCATION, 1L) && set(h, CURLOPT_MAXREDIRS, static_cast<long>(options.max_redirects)) &&
              set(h, CURLOPT_PROTOCOLS_STR, "http,https") && set(h, CURLOPT_REDIR_PROTOCOLS_STR, "https") &&
              set(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)) &&
              set(h, CURLOPT_SSL_VERIFYPEER, 1L) && set(h, CURLOPT_SSL_VERIFYHOST, 2L) &&
              set(h, CURLOPT_BUFFERSIZE, static_cast<long>(HTTP_CHUNK_MAX)) &&
              set(h, CURLOPT_HEADERFUNCTION, &on_header_line) && set(h, CURLOPT_WRITEFUNCTION, &on_body_bytes) &&
              set(h, CURLOPT_NOPROGRESS, 0L) && set(h, CURLOPT_XFERINFOFUNCTION, &on_progress) &&
              set(h, CURLOPT_OPENSOCKETFUNCTION, &open_close_on_exec_socket) && attach_tls_trust(h, *trust);
    if (ok && !options.user_agent.empty()) ok = set(h, CURLOPT_USERAGENT, options.user_agent.c_str());
    if (!ok) return std::unexpected(TLS_SETUP_ERROR);
    return HttpAgent(std::move(impl));
}

std::expected<HttpOutcome, std::string> HttpAgent::get(const std::string& url, const HttpHeadHandler& on_head,
                                                       const HttpChunkHandler& on_chunk) {
    CURL* h = impl_->handle;
    // The data pointers are set to this Transfer on every call, so no callback state carries over
    // from an earlier request.
    Transfer transfer(on_head, on_chunk, impl_->speed_floor);
    impl_->error_text[0] = '\0';
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    CURLcode code = curl_easy_perform(h);
    // Only an abort caused by the speed floor is rewritten; other callback aborts keep their code.
    if (code == CURLE_ABORTED_BY_CALLBACK && transfer.below_speed_floor) impl_->report_below_speed_floor(code);

    if (code == CURLE_OK) {
        // A successful answer with no body never reached on_body_bytes, so its head is delivered
        // here. A stop answer at this point only sets stopped.
        if (transfer.head.status < 400 && !transfer.head_delivered) deliver_head(transfer);
        return HttpOutcome{transfer.head.status, transfer.stopped};
    }
    // A write error that the callbacks caused, through a handler's stop or an error status, is
    // reported as an ordinary outcome rather than a failure.
    if (code == CURLE_WRITE_ERROR && (transfer.stopped || transfer.error_status_seen)) {
        return HttpOutcome{transfer.head.status, transfer.stopped};
    }
    long socket_errno = 0;
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &socket_errno);
    // libcurl's detailed message is used when it wrote one; otherwise the generic text for the
    // code.
    const char* detail = impl_->error_text[0] != '\0' ? impl_->error_text : curl_easy_strerror(code);
    return std::unexpected(transfer_error_text(code, socket_errno, detail));
}

std::expected<HttpBody, std::string> HttpAgent::get_body(const std::string& url, std::size_t limit) {
    HttpBody body;
    auto outcome = get(url, {}, [&](std::string_view chunk) {
        // The size never exceeds limit, so room cannot underflow. With limit 10, 8 bytes held and
        // a 5-byte chunk, 2 bytes are appended, cut is set and the transfer stops.
        const std::size_t room = limit - body.bytes.size();
        if (chunk.size() > room) {
            body.bytes.append(chunk.substr(0, room));
            body.cut = true;
            return HttpFlow::stop;
        }
        body.bytes.append(chunk);
        return HttpFlow::proceed;
    });
    if (!outcome) return std::unexpected(std::move(outcome.error()));
    body.status = outcome->status;
    if (outcome->is_error_status()) body.bytes.clear();
    return body;
}

std::string http_status_error_text(int status) { return fmt::format("o servidor respondeu {}", status); }

std::optional<std::uint64_t> parse_content_length(std::string_view value) {
    // One leading '+' is accepted. An empty value, any other sign, a blank or any non-digit gives
    // nothing.
    if (value.starts_with('+')) value.remove_prefix(1);
    if (value.empty()) return std::nullopt;
    std::uint64_t number = 0;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (char c : value) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // number * 10 + digit fits exactly when number <= (max - digit) / 10, so
        // "18446744073709551616" (max + 1) is rejected.
        if (number > (max - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
    }
    return number;
}

}  // namespace qo
