#pragma once
// The outside view of the desktop in tests: programs run on the (virtual) display, as a
// user's tools would see and drive the window: xdotool for windows, keys and the pointer,
// ImageMagick's import for a screenshot.
#include <sys/types.h>

#include <string>
#include <vector>

namespace velmorin::shell::desktop::testing {

struct Ran {
  int status = -1;  // exit status; -1 when it could not start or a signal ended it
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs argv (looked up on PATH) and waits for it.
Ran run(const std::vector<std::string>& argv);

// A program left running; waited for by wait() or, at the latest, killed by the destructor.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  bool started() const { return pid_ > 0; }
  // The exit status, or -1; gives up (killing it) after `seconds`.
  int wait(int seconds = 30);

 private:
  pid_t pid_ = -1;
};

// The visible top-level windows whose name matches the regular expression `name`. A
// search that a window closing under it broke off (an X error) is made again, so a
// partial list is never taken for the answer.
std::vector<std::string> visibleWindows(const std::string& name);
// Waits until exactly `count` visible windows match; false on time-out. `ids` gets them.
bool waitForWindows(const std::string& name, size_t count, std::vector<std::string>* ids = nullptr,
                    int seconds = 30);

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};
Geometry geometryOf(const std::string& window);

}  // namespace velmorin::shell::desktop::testing
