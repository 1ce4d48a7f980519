#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

// The signals that stop a run: Ctrl+C, kill, the terminal closed.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
inline constexpr std::size_t kStopSignalCount = std::size(kStopSignals);

// The stop signals as a set: to block them, or to hold them while a handler runs.
inline sigset_t StopSignals()
{
    sigset_t stops;
    sigemptyset(&stops);
    for (const int signalNumber : kStopSignals)
        sigaddset(&stops, signalNumber);
    return stops;
}

// Puts `action` in place for each stop signal, keeping in before[i] what
// kStopSignals[i] did and in taken[i] whether it was replaced. A signal
// ignored at the start stays ignored: `nohup` ignores SIGHUP so that the run
// outlives the terminal, and a run started in the background by a shell
// without job control ignores SIGINT.
inline void TakeStopSignals(const struct sigaction &action, struct sigaction (&before)[kStopSignalCount],
                            bool (&taken)[kStopSignalCount])
{
    for (std::size_t i = 0; i < kStopSignalCount; ++i)
        taken[i] = sigaction(kStopSignals[i], nullptr, &before[i]) == 0
            && ((before[i].sa_flags & SA_SIGINFO) != 0 || before[i].sa_handler != SIG_IGN)
            && sigaction(kStopSignals[i], &action, nullptr) == 0;
}

// Gives each stop signal taken back what it did before.
inline void GiveBackStopSignals(const struct sigaction (&before)[kStopSignalCount], bool (&taken)[kStopSignalCount])
{
    for (std::size_t i = 0; i < kStopSignalCount; ++i)
        if (taken[i]) {
            taken[i] = false;
            sigaction(kStopSignals[i], &before[i], nullptr);
        }
}
