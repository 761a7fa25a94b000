// An io_context served on a thread of its own, as the emulator serves its one io_context, for
// tests that talk to what runs on it from the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

class IoThread {
 public:
  // How long Do waits for its work to run.
  static constexpr auto kPatience = std::chrono::seconds(5);

  IoThread() : thread_([this] { io.run(); }) {}
  ~IoThread() { Stop(); }
  IoThread(const IoThread&) = delete;
  IoThread& operator=(const IoThread&) = delete;

  // Runs work on the thread, as the emulator drives its core there, and waits for it.
  void Do(std::function<void()> work) {
    std::promise<void> done;
    boost::asio::post(io, [&work, &done] {
      work();
      done.set_value();
    });
    if (done.get_future().wait_for(kPatience) != std::future_status::ready) {
      ADD_FAILURE() << "waited " << kPatience.count() << " s for work on the io_context's thread";
      Stop();
    }
  }

  // Ends the thread; what is left on the io_context is run by Drain.
  void Stop() {
    work_.reset();
    io.stop();
    if (thread_.joinable()) thread_.join();
  }

  // After Stop: runs what ended connections and timers left, as the emulator does at its end.
  void Drain() {
    io.restart();
    io.poll();
  }

  boost::asio::io_context io;

 private:
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_{io.get_executor()};
  std::thread thread_;
};
