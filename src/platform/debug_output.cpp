/*
 * Writes text to standard error and to an optional capture function shared under one mutex. Both
 * output functions copy the capture under the lock and call it after unlocking, so a capture may
 * install another one without deadlocking.
 */
#include "platform/debug_output.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace plat {

namespace {
std::mutex g_mutex;
std::function<void(const std::string&)> g_capture;
}  // namespace

void output_debug_string(const char* text) {
  if (!text) return;
  std::function<void(const std::string&)> capture;
  {
    std::lock_guard<std::mutex> lk(g_mutex);
    capture = g_capture;
  }
  if (capture) capture(text);
  if (std::getenv("KELVORA_DEBUG_OUTPUT")) {
    std::fputs(text, stderr);
    std::fflush(stderr);
  }
}

void log_line(const char* text) {
  if (!text) return;
  std::string line = std::string(text) + "\n";
  std::function<void(const std::string&)> capture;
  {
    std::lock_guard<std::mutex> lk(g_mutex);
    capture = g_capture;
  }
  if (capture) capture(line);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

std::function<void(const std::string&)> set_debug_output_capture(std::function<void(const std::string&)> capture) {
  std::lock_guard<std::mutex> lk(g_mutex);
  // Moved out before the new function goes in, so the caller can reinstall it later.
  auto old = std::move(g_capture);
  g_capture = std::move(capture);
  return old;
}

}  // namespace plat
