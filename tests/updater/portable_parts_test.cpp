// The updater's parts that differ in their system library (SHA-256 and Ed25519 through
// libsodium on Linux, libgcrypt on Windows; the download through libcurl or WinHTTP) held
// to the same known answers, and the ZIP reader on archives written here over zlib.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include "hex_text.hpp"
#include "platform/scratch.hpp"
#include "tiny_zip.hpp"
#include "updater/extract_zip.hpp"
#include "updater/hex.hpp"
#include "updater/http_get.hpp"
#include "updater/sha256.hpp"
#include "updater/signature.hpp"
#include "updater/texts.hpp"

namespace velmorin::updater {
namespace {

namespace fs = std::filesystem;
using testing::hexText;
using testing::TinyEntry;
using testing::tinyZip;

// Each pair of digits makes one byte, so "72" gives the single byte 0x72 and an empty text gives
// an empty vector. The halved size drops an odd last digit.
std::vector<unsigned char> bytesOf(std::string_view hex) {
  std::vector<unsigned char> out(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<unsigned char>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
  }
  return out;
}

// The text must hold at most 2 * N digits, because the copy runs to the end of the decoded bytes
// without looking at N. A shorter text leaves zeros at the end.
template <size_t N>
std::array<unsigned char, N> arrayOf(std::string_view hex) {
  std::array<unsigned char, N> out{};
  const auto v = bytesOf(hex);
  std::copy(v.begin(), v.end(), out.begin());
  return out;
}

TEST(Sha256Answers, KnownDigestsWhateverThePieces) {
  Sha256 empty;
  EXPECT_EQ(hexText(empty.finish()),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  Sha256 abc;
  abc.update("a");
  abc.update("bc");
  EXPECT_EQ(hexText(abc.finish()),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Pieces of 1000 bytes do not fit SHA-256's blocks of 64 (15 blocks and 40 bytes over), so the
  // hash has to carry a partial block from one update to the next.
  Sha256 million;
  const std::string thousand(1000, 'a');
  for (int i = 0; i < 1000; ++i) million.update(thousand);
  EXPECT_EQ(hexText(million.finish()),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// The key pairs and signatures of RFC 8032's first tests (an empty message, one byte).
struct Ed25519Case {
  const char* name;
  const char* publicKey;
  const char* message;
  const char* signature;
};
void PrintTo(const Ed25519Case& c, std::ostream* os) { *os << c.name; }

class Ed25519Answers : public ::testing::TestWithParam<Ed25519Case> {};

// After the genuine triple is accepted, message, key and signature are each changed alone, so
// every refusal can be put down to one input. The signature is altered in place and therefore
// comes last.
TEST_P(Ed25519Answers, TheRightSignatureOnly) {
  const auto& c = GetParam();
  const auto key = arrayOf<32>(c.publicKey);
  const auto message = bytesOf(c.message);
  auto signature = arrayOf<64>(c.signature);
  EXPECT_TRUE(signatureMatches(message, signature, key));

  // A zero byte at the end changes the length even of the empty message.
  auto longer = message;
  longer.push_back(0);
  EXPECT_FALSE(signatureMatches(longer, signature, key));
  auto otherKey = key;
  otherKey[5] ^= 1;
  EXPECT_FALSE(signatureMatches(message, signature, otherKey));
  // The last byte is the top of the signature's little-endian scalar. Flipping this bit turns 0x0b
  // into 0x1b and 0x00 into 0x10, which puts both cases past the order of the group.
  signature[63] ^= 0x10;
  EXPECT_FALSE(signatureMatches(message, signature, key));
}

INSTANTIATE_TEST_SUITE_P(
    Rfc8032, Ed25519Answers,
    ::testing::Values(
        Ed25519Case{"empty_message",
                    "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
                    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
                    "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        Ed25519Case{"one_byte", "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c",
                    "72",
                    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
                    "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"}),
    [](const auto& info) { return info.param.name; });

// Puts an archive's bytes in a scratch folder and unpacks them from there. The fixture itself does
// not create dest(), so a test can tell from its absence that nothing was written.
class TinyZipExtract : public ::testing::Test {
 protected:
  Status extract(const std::string& bytes, const Limits& limits = {}) {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // extractZip opens it. Opening truncates, which lets one test call extract repeatedly.
    std::ofstream(archive(), std::ios::binary) << bytes;
    return extractZip(archive(), dest(), limits);
  }
  fs::path archive() const { return scratch / "archive.zip"; }
  fs::path dest() const { return scratch / "dest"; }
  std::string read(const std::string& rel) const {
    return velmorin::testing::Scratch::read(dest() / velmorin::testing::pathOf(rel));
  }
  velmorin::testing::Scratch scratch;
};

// One fixed-Huffman block of literals, each 8 bits long (bytes 0 to 143), so that the
// stream's bytes and the data's run nearly in step.
std::string fixedLiterals(const std::string& data) {
  // Bits fill each byte from the lowest upwards. For "a" the three header bits, the code 0x91 and
  // seven zero bits make 18 bits, stored as 4b 04 00.
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  auto put = [&](uint32_t code, int length) {  // a Huffman code goes most significant first
    for (int i = length - 1; i >= 0; --i) {
      bits |= ((code >> i) & 1u) << count;
      if (++count == 8) {
        out += static_cast<char>(bits);
        bits = 0;
        count = 0;
      }
    }
  };
  put(1, 1);  // the last block
  put(1, 1);  // fixed codes (01, its low bit first)
  put(0, 1);
  // The fixed code of a literal up to 143 is its value plus 0x30 in 8 bits. Higher values have
  // 9-bit codes, so the data must stay below 144.
  for (const char c : data) put(0x30u + static_cast<unsigned char>(c), 8);
  put(0, 7);  // end of block
  if (count > 0) out += static_cast<char>(bits);
  return out;
}

// Read in pieces of 64 KiB, the second piece of this stream ends exactly where the second
// piece of output is full, with inflate holding only part of the next code: the reader must
// then read on, not take the stall for damage.
TEST_F(TinyZipExtract, ADeflatedEntryWhoseOutputFillsAsItsInputEndsReadsWhole) {
  // The letters run from 'a' to 'w', all within the 8-bit codes. The first n bytes of the stream
  // hold the 3 header bits, n - 1 whole literals and 5 bits of the next one. zlib's own compressor
  // would shrink this repeating text far too much to keep input and output in step.
  std::string data(200'000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>('a' + i % 23);
  auto status = extract(tinyZip({{"data.bin", data, true, 0100644, fixedLiterals(data)}}));
  ASSERT_TRUE(status) << status.error().message();
  EXPECT_EQ(read("data.bin"), data);
}

TEST_F(TinyZipExtract, StoredDeflatedAndChineseNamesArriveWhole) {
  // The reverse of the case above: very little compressed input that grows into a lot of output.
  const std::string big(300 * 1024, 'z');  // several pieces of the reader
  // "sub" and the folder with the Chinese name have no entries of their own, so the extractor has
  // to create parent folders from the file names.
  ASSERT_TRUE(extract(tinyZip(
      {{"a.txt", "stored", false},
       {"sub/b.bin", big},
       {"\xe6\x96\x87\xe4\xbb\xb6 \xe5\xa4\xb9/\xe8\xaf\xb4\xe6\x98\x8e.txt", "\xe4\xb8\xad"},
       {"empty/", "", false, 0040755}})));
  EXPECT_EQ(read("a.txt"), "stored");
  EXPECT_EQ(read("sub/b.bin"), big);
  EXPECT_EQ(read("\xe6\x96\x87\xe4\xbb\xb6 \xe5\xa4\xb9/\xe8\xaf\xb4\xe6\x98\x8e.txt"),
            "\xe4\xb8\xad");
  EXPECT_TRUE(fs::is_directory(dest() / "empty"));
}

// An empty refusal means that the archive must unpack. Otherwise it is the exact message expected.
struct TinyLimitCase {
  const char* name;
  uint64_t bytes;
  uint64_t entries;
  std::string_view refusal;
};
void PrintTo(const TinyLimitCase& c, std::ostream* os) { *os << c.name; }

class TinyZipLimits : public TinyZipExtract, public ::testing::WithParamInterface<TinyLimitCase> {};

TEST_P(TinyZipLimits, RefusesBeforeWritingAnything) {
  const auto& c = GetParam();
  Limits limits;
  limits.unpackedBytes = c.bytes;
  limits.entries = c.entries;
  // Three entries, the folder included, and 5 + 0 + 5 = 10 unpacked bytes. The cases below sit
  // exactly on these totals or one under them.
  auto status =
      extract(tinyZip({{"a", "12345"}, {"b/", "", false, 0040755}, {"b/c", "67890"}}), limits);
  if (c.refusal.empty()) {
    ASSERT_TRUE(status) << status.error().message();
    EXPECT_EQ(read("b/c"), "67890");
  } else {
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), c.refusal);
    // Even the destination folder must be missing, which shows that the totals were judged before
    // the first write.
    EXPECT_FALSE(fs::exists(dest()));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, TinyZipLimits,
    ::testing::Values(TinyLimitCase{"at_both_limits", 10, 3, {}},
                      TinyLimitCase{"one_entry_too_many", 10, 2, texts::TooManyEntries},
                      TinyLimitCase{"one_byte_too_many", 9, 3, texts::UnpackedTooLarge}),
    [](const auto& info) { return info.param.name; });

TEST_F(TinyZipExtract, DamageIsRefused) {
  // Stored rather than deflated, so the changed byte is plain data at offset 138 and cannot upset
  // a decompressor first.
  std::string bytes = tinyZip({{"data.bin", std::string(4096, 'a'), false}});
  bytes[30 + 8 + 100] ^= 0x55;  // inside the stored data: the CRC no longer matches
  auto status = extract(bytes);
  ASSERT_FALSE(status);
  EXPECT_THAT(status.error().message(), ::testing::HasSubstr("data.bin"));

  // The cut archive keeps its 38 bytes of local header and name and 22 bytes of data, but has lost
  // the central directory and the end record.
  for (const std::string& junk : {std::string("not a zip"), std::string(), bytes.substr(0, 60)}) {
    auto refused = extract(junk);
    ASSERT_FALSE(refused);
    EXPECT_THAT(refused.error().message(), ::testing::StartsWith(std::string(texts::NotAZip)));
  }
}

// A one-connection HTTP server on loopback: answers each request with `response`, or
// never answers when it is empty.
class LoopbackServer {
 public:
  // Port 0 lets the system pick a free one. Listening starts before the thread does, so url() is
  // valid at once and an early client waits in the queue.
  explicit LoopbackServer(std::string response) : response_(std::move(response)) {
    namespace net = boost::asio;
    acceptor_.open(net::ip::tcp::v4());
    acceptor_.bind({net::ip::address_v4::loopback(), 0});
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { serve(); });
  }
  // The sockets belong to the server's thread: they are closed there, and once it has
  // returned (its work done) the members close them.
  ~LoopbackServer() {
    // If run() has already returned for want of work, this handler never runs and join() comes
    // back at once. Otherwise stop() ends run() without waiting for the operations that closing
    // cancels.
    boost::asio::post(io_, [this] {
      boost::system::error_code ignored;
      acceptor_.close(ignored);
      if (socket_) socket_->close(ignored);
      io_.stop();
    });
    thread_.join();
  }
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

 private:
  // Each step starts the next from its handler: accept, read to the blank line, write, shut down.
  // Accepting is not repeated, so a second connection gets no answer.
  void serve() {
    namespace net = boost::asio;
    acceptor_.async_accept([this](boost::system::error_code ec, net::ip::tcp::socket s) {
      if (ec) return;
      socket_ = std::make_unique<net::ip::tcp::socket>(std::move(s));
      net::async_read_until(
          *socket_, request_, "\r\n\r\n", [this](boost::system::error_code ec, size_t) {
            // With no response nothing further is pending and run() returns, yet socket_ keeps the
            // connection open, so the client sees silence rather than a close.
            if (ec || response_.empty()) return;
            // The buffer refers to response_ without copying it, which is why the text is a member
            // that outlives the write.
            net::async_write(*socket_, net::buffer(response_),
                             [this](boost::system::error_code, size_t) {
                               boost::system::error_code ignored;
                               socket_->shutdown(net::ip::tcp::socket::shutdown_both, ignored);
                             });
          });
    });
    io_.run();
  }

  std::string response_;
  // Declared before the acceptor and the socket, so that it is destroyed after them.
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_{io_};
  std::unique_ptr<boost::asio::ip::tcp::socket> socket_;
  boost::asio::streambuf request_;
  std::thread thread_;
  int port_ = 0;
};

TEST(HttpGetLoopback, TheBodyOfA200ArrivesWhole) {
  const std::string body(200 * 1024, 'v');
  LoopbackServer server("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
  std::string got;
  auto t = httpGet(server.url("/velmorin/version.txt"), std::chrono::seconds(20),
                   [&](std::string_view piece) {
                     got += piece;
                     return true;
                   });
  // The streamed message is evaluated only when the check fails, so an empty error is not
  // dereferenced.
  EXPECT_FALSE(t.error) << t.error->message();
  EXPECT_EQ(t.status, 200);
  EXPECT_EQ(got, body);
}

// The server does send the four bytes of the body, so the callback's silence is the client's
// doing.
TEST(HttpGetLoopback, AnotherStatusIsReportedAndItsBodyNotRead) {
  LoopbackServer server(
      "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\nConnection: close\r\n\r\nnope");
  bool called = false;
  auto t = httpGet(server.url("/x"), std::chrono::seconds(20), [&](std::string_view) {
    called = true;
    return true;
  });
  EXPECT_EQ(t.status, 404);
  EXPECT_FALSE(called);
}

TEST(HttpGetLoopback, TheDeadlineEndsASilentServer) {
  LoopbackServer server("");
  const auto start = std::chrono::steady_clock::now();
  auto t = httpGet(server.url("/x"), std::chrono::milliseconds(800),
                   [](std::string_view) { return true; });
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(t.error);
  // Status 0 stands for no status line having arrived.
  EXPECT_EQ(t.status, 0);
  // Well above the 800 ms deadline to allow for a slow machine, and well below the time a client
  // without a deadline would hang.
  EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace velmorin::updater
