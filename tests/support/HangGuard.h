// Ends the whole test program with a failure message when the scope is not
// left within the given seconds: a test of something that must never block
// (opening a FIFO, say) fails instead of hanging the run.
#pragma once

#include <signal.h>
#include <unistd.h>

class THangGuard {
  public:
    explicit THangGuard(unsigned seconds) {
        struct sigaction action {};
        action.sa_handler = &OnAlarm;
        sigemptyset(&action.sa_mask);
        sigaction(SIGALRM, &action, &FOld);
        alarm(seconds);
    }
    ~THangGuard() {
        alarm(0);
        sigaction(SIGALRM, &FOld, nullptr);
    }
    THangGuard(const THangGuard&) = delete;
    THangGuard& operator=(const THangGuard&) = delete;

  private:
    static void OnAlarm(int) {
        static const char kMessage[] = "\nFAILED: blocked past the hang guard's limit\n";
        (void)!write(2, kMessage, sizeof kMessage - 1);
        _exit(3);
    }
    struct sigaction FOld {};
};
