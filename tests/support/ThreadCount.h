// Threads of this process, to see that a run leaves none behind.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace cbx::test {

inline int CountTasks() {
  int n = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

inline int Threads() {
  // Sanitizer runtimes start a helper thread with the first thread a program makes; make
  // it exist before the first count so only our own threads are compared. A joined thread
  // can stay listed for a moment while the kernel finishes its exit: wait until it is gone.
  static const bool warmedUp = [] {
    pid_t tid = 0;
    std::thread([&tid] { tid = ::gettid(); }).join();
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    struct stat info {};
    for (int i = 0; i < 1000 && ::stat(task.c_str(), &info) == 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
  }();
  (void)warmedUp;
  return CountTasks();
}

// The thread count once the threads just joined have left the task list (up to a second).
inline int ThreadsOnceSettledAt(int expected) {
  int n = Threads();
  for (int i = 0; i < 1000 && n != expected; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    n = CountTasks();
  }
  return n;
}

}  // namespace cbx::test
