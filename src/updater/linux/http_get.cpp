/*
 * Runs one blocking libcurl GET and pushes the body to the caller's sink. httpGet sets up the
 * handle and lends the write callback a Receiver on its own stack; the callback checks the status,
 * feeds the sink and notes when it was the one to stop. Once the transfer returns, that note
 * separates a deliberate stop from a failure.
 */
#include "updater/http_get.hpp"

#include <curl/curl.h>

#include <cerrno>
#include <memory>

#include "base/system_reason.hpp"

namespace velmorin::updater {
namespace {

struct Receiver {
  CURL* curl;
  const BodySink* sink;
  bool stoppedHere = false;
};

size_t onBody(char* data, size_t, size_t size, void* user) {
  auto* r = static_cast<Receiver*>(user);
  long status = 0;
  // The status is known by the time body bytes arrive, so a 404 page is dropped at its first
  // piece.
  curl_easy_getinfo(r->curl, CURLINFO_RESPONSE_CODE, &status);
  if (status != 200 || !(*r->sink)(std::string_view(data, size))) {
    r->stoppedHere = true;
    return 0;  // anything but `size` ends the transfer
  }
  return size;
}

}  // namespace

Transfer httpGet(const std::string& url, std::chrono::milliseconds deadline, const BodySink& sink) {
  Transfer result;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) {
    result.error = Error("curl_easy_init failed");
    return result;
  }
  CURL* c = curl.get();
  char message[CURL_ERROR_SIZE] = {};
  Receiver receiver{c, &sink};
  const bool secure = url.starts_with("https:");
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(deadline.count()));
  // Signals would reach the whole program; the deadline is kept without them.
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &onBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &receiver);

  const CURLcode rc = curl_easy_perform(c);
  // Read after a failure too: a 200 whose body breaks off carries both its status and an error.
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &result.status);
  // Stopping from the callback surfaces as CURLE_WRITE_ERROR; a sink that had enough thus ends
  // with no error set.
  if (rc != CURLE_OK && !(rc == CURLE_WRITE_ERROR && receiver.stoppedHere)) {
    // The buffer stays empty when libcurl has no detail to add, hence the generic text.
    std::string text = message[0] != '\0' ? message : curl_easy_strerror(rc);
    if (rc == CURLE_OPERATION_TIMEDOUT) text = withReason(errnoReason(ETIMEDOUT), text);
    result.error = Error(std::move(text));
    // A redirect that led nowhere: no final response ever arrived.
    if (result.status >= 300 && result.status < 400) result.status = 0;
  }
  return result;
}

}  // namespace velmorin::updater
