#include "dock/VhidBackend.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <stdexcept>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "dock/Protocol.h"

namespace cbx::dock {

// Notices an open link whose device hung up while nobody reads from it (a question open, the
// poll asleep between requests), as the kernel notices a pulled USB device at once.
class VhidHangupWatch {
 public:
  VhidHangupWatch() : wakeFd_(::eventfd(0, EFD_CLOEXEC)) {}
  ~VhidHangupWatch() {
    Stop();
    if (wakeFd_ >= 0) ::close(wakeFd_);
  }
  VhidHangupWatch(const VhidHangupWatch&) = delete;
  VhidHangupWatch& operator=(const VhidHangupWatch&) = delete;

  bool Start(std::function<void()> onHangup) {
    std::lock_guard control(controlMutex_);
    StopLocked();
    if (wakeFd_ < 0) return false;
    {
      std::lock_guard lock(mutex_);
      onHangup_ = std::move(onHangup);
      hangupPending_ = false;  // a link removed while nobody watched is not news now
    }
    try {
      thread_ = std::jthread([this](std::stop_token stop) { Run(stop); });
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  void Stop() {
    std::lock_guard control(controlMutex_);
    StopLocked();
  }

  void Add(int fd) {
    {
      std::lock_guard lock(mutex_);
      links_.push_back(fd);
    }
    Wake();
  }

  // Returns once the watch no longer polls fd, so that it may be closed. An owner that closes
  // a link because its read failed races the watch to the hangup; the device was still pulled,
  // and an operating system tells that whoever closed first, so the hangup is told all the same.
  void Remove(int fd) {
    std::unique_lock lock(mutex_);
    if (std::erase(links_, fd) > 0 && HasHungUp(fd)) {
      hangupPending_ = true;
      Wake();
    }
    if (!polling_) return;  // the next wait is set up without it
    const std::uint64_t pass = pass_;
    Wake();
    passEnded_.wait(lock, [&] { return !polling_ || pass_ != pass; });
  }

 private:
  void StopLocked() {
    if (!thread_.joinable()) return;
    thread_.request_stop();
    Wake();
    thread_.join();
    std::lock_guard lock(mutex_);
    onHangup_ = nullptr;
  }

  void Wake() {
    if (wakeFd_ >= 0) ::eventfd_write(wakeFd_, 1);
  }

  static bool HasHungUp(int fd) {
    pollfd p{fd, POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && p.revents != 0;
  }

  // Whether a watched link hung up during one wait; false when woken for another reason.
  bool WaitForHangup() {
    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
    {
      std::lock_guard lock(mutex_);
      for (const int fd : links_) fds.push_back({fd, POLLRDHUP, 0});
      polling_ = true;
      ++pass_;
    }
    const int ready = ::poll(fds.data(), fds.size(), -1);
    if (ready > 0 && fds[0].revents != 0) {
      eventfd_t drained = 0;
      ::eventfd_read(wakeFd_, &drained);
    }
    bool hungUp = false;
    {
      std::lock_guard lock(mutex_);
      polling_ = false;
      hungUp = std::exchange(hangupPending_, false);
      // Told once: a hung-up link stays readable until its owner closes it. A link its owner
      // removed meanwhile was told by Remove if it had hung up.
      for (std::size_t i = 1; ready > 0 && i < fds.size(); ++i) {
        if (fds[i].revents != 0 && std::erase(links_, fds[i].fd) > 0) hungUp = true;
      }
    }
    passEnded_.notify_all();
    return hungUp;
  }

  void Run(std::stop_token stop) {
    while (!stop.stop_requested()) {
      if (!WaitForHangup()) continue;
      std::function<void()> onHangup;
      {
        std::lock_guard lock(mutex_);
        onHangup = onHangup_;
      }
      if (onHangup) onHangup();
    }
  }

  const int wakeFd_;
  std::mutex controlMutex_;  // orders Start and Stop
  std::mutex mutex_;         // guards everything below up to the thread
  std::vector<int> links_;   // open links not yet seen hung up
  std::function<void()> onHangup_;
  bool polling_ = false;     // a wait on the links is under way
  bool hangupPending_ = false;  // a link removed by its owner had hung up
  std::uint64_t pass_ = 0;   // counts the waits set up
  std::condition_variable passEnded_;
  std::jthread thread_;
};

namespace {

constexpr int kConnectTimeoutMs = 1000;
constexpr int kHelloTimeoutMs = 2000;
constexpr std::size_t kHelloSize = 8;

class Socket {
 public:
  explicit Socket(int fd = -1) : fd_(fd) {}
  ~Socket() { Reset(); }
  Socket(Socket&& other) noexcept : fd_(other.Release()) {}
  Socket& operator=(Socket&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = other.Release();
    }
    return *this;
  }
  Socket(const Socket&) = delete;
  int fd() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// Waits for readability up to the deadline; false on time-out or error.
bool WaitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() < 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return false;
  }
}

Socket ConnectTo(const VhidEndpoint& endpoint) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(endpoint.host.c_str(), endpoint.port.c_str(), &hints, &found) != 0) return Socket();
  Socket result;
  for (addrinfo* a = found; a != nullptr && result.fd() < 0; a = a->ai_next) {
    Socket s(::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol));
    if (s.fd() < 0) continue;
    if (::connect(s.fd(), a->ai_addr, a->ai_addrlen) != 0) {
      if (errno != EINPROGRESS) continue;
      pollfd p{s.fd(), POLLOUT, 0};
      if (::poll(&p, 1, kConnectTimeoutMs) <= 0) continue;
      int error = 0;
      socklen_t len = sizeof error;
      if (::getsockopt(s.fd(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) continue;
    }
    const int flags = ::fcntl(s.fd(), F_GETFL);
    ::fcntl(s.fd(), F_SETFL, flags & ~O_NONBLOCK);
    int one = 1;
    ::setsockopt(s.fd(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    result = Socket(s.Release());
  }
  ::freeaddrinfo(found);
  return result;
}

// Reads exactly n bytes before the deadline.
bool ReadExactly(int fd, std::uint8_t* data, std::size_t n, std::chrono::steady_clock::time_point deadline) {
  std::size_t got = 0;
  while (got < n) {
    if (!WaitReadable(fd, deadline)) return false;
    const ssize_t r = ::recv(fd, data + got, n - got, 0);
    if (r <= 0) {
      if (r < 0 && errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(r);
  }
  return true;
}

class VhidConnection : public HidConnection {
 public:
  VhidConnection(Socket socket, std::shared_ptr<VhidHangupWatch> hangups)
      : socket_(std::move(socket)), hangups_(std::move(hangups)) {
    hangups_->Add(socket_.fd());
  }
  ~VhidConnection() override { hangups_->Remove(socket_.fd()); }
  VhidConnection(const VhidConnection&) = delete;
  VhidConnection& operator=(const VhidConnection&) = delete;

  int Write(const std::uint8_t* data, std::size_t length) override {
    if (length != kReportSize || failed_) return -1;
    std::lock_guard lock(writeMutex_);
    std::size_t sent = 0;
    while (sent < length) {
      const ssize_t r = ::send(socket_.fd(), data + sent, length - sent, MSG_NOSIGNAL);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        failed_ = true;
        return -1;
      }
      sent += static_cast<std::size_t>(r);
    }
    return static_cast<int>(sent);
  }

  // Reports arrive as a plain byte stream; a report split across packets is collected
  // over several reads so that a time-out never loses a partial report.
  int Read(std::uint8_t* data, std::size_t capacity, int timeoutMs) override {
    std::lock_guard lock(readMutex_);
    if (failed_ || capacity < kReportSize) return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pendingSize_ < kReportSize) {
      if (!WaitReadable(socket_.fd(), deadline)) return 0;
      const ssize_t r = ::recv(socket_.fd(), pending_.data() + pendingSize_, kReportSize - pendingSize_, 0);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        failed_ = true;  // the device closed the link: unplugged or restarting
        return -1;
      }
      pendingSize_ += static_cast<std::size_t>(r);
    }
    std::copy(pending_.begin(), pending_.end(), data);
    pendingSize_ = 0;
    return static_cast<int>(kReportSize);
  }

 private:
  Socket socket_;
  std::shared_ptr<VhidHangupWatch> hangups_;
  std::mutex readMutex_, writeMutex_;
  std::atomic<bool> failed_{false};
  Report pending_{};
  std::size_t pendingSize_ = 0;
};

}  // namespace

std::vector<VhidEndpoint> ParseVhidEndpoints(const std::string& list) {
  std::vector<VhidEndpoint> endpoints;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    VhidEndpoint e;
    std::size_t colon;
    if (!item.empty() && item.front() == '[') {
      const std::size_t close = item.find(']');
      if (close == std::string::npos || close + 1 >= item.size() || item[close + 1] != ':') {
        throw std::invalid_argument("bad endpoint '" + item + "' (expected [HOST]:PORT)");
      }
      e.host = item.substr(1, close - 1);
      colon = close + 1;
    } else {
      colon = item.rfind(':');
      if (colon == std::string::npos || colon == 0) {
        throw std::invalid_argument("bad endpoint '" + item + "' (expected HOST:PORT)");
      }
      e.host = item.substr(0, colon);
    }
    e.port = item.substr(colon + 1);
    if (e.port.empty() || e.port.find_first_not_of("0123456789") != std::string::npos || e.port.size() > 5 ||
        std::stoi(e.port) > 65535) {
      throw std::invalid_argument("bad port in endpoint '" + item + "'");
    }
    endpoints.push_back(std::move(e));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return endpoints;
}

VhidBackend::VhidBackend(std::vector<VhidEndpoint> endpoints)
    : endpoints_(std::move(endpoints)), hangups_(std::make_shared<VhidHangupWatch>()) {}

VhidBackend::~VhidBackend() { hangups_->Stop(); }

bool VhidBackend::WatchDeviceChanges(std::uint16_t vendorId, std::function<void()> onChange) {
  (void)vendorId;  // only links whose hello matched are watched
  return hangups_->Start(std::move(onChange));
}

void VhidBackend::StopWatchingDeviceChanges() { hangups_->Stop(); }

std::string VhidBackend::Describe() const {
  std::string text = "vhid:";
  for (std::size_t i = 0; i < endpoints_.size(); ++i) {
    if (i > 0) text += ",";
    const bool v6 = endpoints_[i].host.find(':') != std::string::npos;
    text += (v6 ? "[" + endpoints_[i].host + "]" : endpoints_[i].host) + ":" + endpoints_[i].port;
  }
  return text;
}

std::optional<HidInterface> VhidBackend::FindAndOpen(std::uint16_t vendorId, std::uint16_t productId) {
  for (const auto& endpoint : endpoints_) {
    Socket socket = ConnectTo(endpoint);
    if (socket.fd() < 0) continue;  // nothing plugged in there
    std::uint8_t hello[kHelloSize];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHelloTimeoutMs);
    if (!ReadExactly(socket.fd(), hello, kHelloSize, deadline)) continue;
    if (hello[0] != 'V' || hello[1] != 'H' || hello[2] != 'I' || hello[3] != 'D') continue;
    const auto vid = static_cast<std::uint16_t>(hello[4] | (hello[5] << 8));
    const auto pid = static_cast<std::uint16_t>(hello[6] | (hello[7] << 8));
    if (vid != vendorId || pid != productId) continue;  // closing tells the device we passed
    HidInterface found;
    found.devicePath = "vhid:" + endpoint.host + ":" + endpoint.port;
    found.vendorId = vid;
    found.productId = pid;
    found.inputReportLength = kReportSize;
    found.outputReportLength = kReportSize;
    found.connection = std::make_shared<VhidConnection>(std::move(socket), hangups_);
    return found;
  }
  return std::nullopt;
}

}  // namespace cbx::dock
