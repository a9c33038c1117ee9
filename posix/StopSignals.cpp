/*
 * Turns the stop signals into one flag, which the handler sets and the loop reads between waits.
 */
#include "StopSignals.h"

#include <csignal>

namespace {

volatile sig_atomic_t stop = 0;

void requestStop(int)
{
    stop = 1;
}

} // namespace

void takeStopSignals(sigset_t& waitMask)
{
    const int stops[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction handler {};
    handler.sa_handler = requestStop;
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int number : stops) {
        sigaction(number, &handler, nullptr);
        sigaddset(&blocked, number);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGUSR1, SIG_IGN);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    // The mask from before may already block these, as it is inherited; taking them out lets the
    // wait receive them.
    for (int number : stops)
        sigdelset(&waitMask, number);
}

bool stopRequested()
{
    return stop != 0;
}
