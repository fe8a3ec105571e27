// A program started for timing: its standard output is read (and drained, so a chatty program
// never blocks on a full pipe), its end is awaited with wait4 so that its peak memory comes
// back with it, and a program that outlives its limit is killed.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace cbx::bench {

struct ChildEnd {
  int exitCode = -1;  // -1 when it did not exit by itself
  long peakRssKiB = 0;
};

class ChildProcess {
 public:
  using Clock = std::chrono::steady_clock;

  // Standard input stays open (and empty) until the program has ended: some programs take
  // its end as a request to stop.
  explicit ChildProcess(const std::vector<std::string>& argv) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return;
    if (pipe2(out, O_CLOEXEC) != 0) {
      close(in[0]), close(in[1]);
      return;
    }
    pid_ = fork();
    if (pid_ == 0) Exec(argv, in[0], out[1]);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (pid_ > 0) pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  }
  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap(0);
    }
    for (const int fd : {stdin_, stdout_, pidfd_}) {
      if (fd >= 0) close(fd);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // The next output line without its line feed; nothing when the program ended first or the
  // deadline passed.
  std::optional<std::string> ReadLine(Clock::time_point deadline) {
    while (true) {
      if (const auto nl = buffer_.find('\n'); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        return line;
      }
      if (stdout_ < 0 || !WaitReadable(stdout_, deadline) || !Drain()) return std::nullopt;
    }
  }

  // Waits for the program's end, reading what it still prints; kills it at the deadline.
  ChildEnd Wait(Clock::time_point deadline) {
    while (pid_ > 0 && Clock::now() < deadline) {
      if (Reap(WNOHANG)) return end_;
      pollfd fds[2] = {{stdout_, POLLIN, 0}, {pidfd_, POLLIN, 0}};
      // Without a process descriptor the end is looked for every few milliseconds.
      const int wait = pidfd_ >= 0 ? MillisecondsLeft(deadline) : std::min(kReapPollMs, MillisecondsLeft(deadline));
      if (poll(fds, 2, wait) > 0 && (fds[0].revents & (POLLIN | POLLHUP)) != 0 && !Drain()) {
        close(stdout_);
        stdout_ = -1;
      }
    }
    if (pid_ > 0 && !Reap(WNOHANG)) {
      kill(pid_, SIGKILL);
      Reap(0);
      end_.exitCode = -1;
    }
    return end_;
  }

 private:
  static constexpr int kReapPollMs = 5;
  static constexpr int kChunkBytes = 4096;
  static constexpr int kExecFailed = 127;

  [[noreturn]] static void Exec(const std::vector<std::string>& argv, int in, int out) {
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    // Error text would only clutter the benchmark's own output; the exit code tells.
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(kExecFailed);
  }

  static int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
  }

  static bool WaitReadable(int fd, Clock::time_point deadline) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, MillisecondsLeft(deadline)) > 0;
  }

  // False at the end of the output.
  bool Drain() {
    char chunk[kChunkBytes];
    const ssize_t n = read(stdout_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }

  bool Reap(int options) {
    int status = 0;
    rusage usage{};
    if (wait4(pid_, &status, options, &usage) != pid_) return false;
    end_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    end_.peakRssKiB = usage.ru_maxrss;  // KiB on Linux
    pid_ = -1;
    return true;
  }

  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  int pidfd_ = -1;
  std::string buffer_;
  ChildEnd end_;
};

}  // namespace cbx::bench
