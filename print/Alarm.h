#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// While it lives, a thread of its own waits for `end`; once `end` has passed,
// it calls `rung` with a way to wait, up to a given time, for the alarm's owner
// to be done (true once it is). Ending the alarm stops the wait and waits for
// `rung` to return. For exchanges and calls that cannot be cut short from
// inside: `rung` cuts them short from outside.
class Alarm {
public:
    using WaitForOwner = std::function<bool(std::chrono::milliseconds)>;
    using Rung = std::function<void(const WaitForOwner &)>;

    Alarm(std::chrono::steady_clock::time_point end, Rung rung)
        : thread_([this, end, rung = std::move(rung)] {
              {
                  std::unique_lock lock(mutex_);
                  if (ended_.wait_until(lock, end, [this] { return over_; }))
                      return;
              }
              rung([this](std::chrono::milliseconds most) {
                  std::unique_lock lock(mutex_);
                  return ended_.wait_for(lock, most, [this] { return over_; });
              });
          })
    {
    }
    ~Alarm()
    {
        {
            const std::lock_guard lock(mutex_);
            over_ = true;
        }
        ended_.notify_one();
        thread_.join();
    }
    Alarm(const Alarm &) = delete;
    Alarm &operator=(const Alarm &) = delete;

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool over_ = false;
    std::thread thread_; // last: it starts once the rest is made
};
