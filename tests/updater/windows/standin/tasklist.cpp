// A stand-in for Windows's tasklist.exe, for the hand-over tests: Wine's own lists no
// processes. It answers the one question update.bat asks, `tasklist /FI "PID eq N"`, the way
// Windows does: a line holding N while that process runs, otherwise an INFO line.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
  DWORD pid = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (_wcsicmp(argv[i], L"/FI") == 0 && std::swscanf(argv[i + 1], L"PID eq %lu", &pid) == 1) {
      break;
    }
  }
  bool running = false;
  if (pid != 0) {
    if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
      running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
      CloseHandle(process);
    }
  }
  if (running) {
    std::printf("\nImage Name                     PID Session Name        Session#    Mem Usage\n");
    std::printf("velmorin.exe            %10lu Console                    1     10,000 K\n", pid);
  } else {
    std::printf("INFO: No tasks are running which match the specified criteria.\n");
  }
  return 0;
}
