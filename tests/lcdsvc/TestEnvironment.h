// Setting the library's environment variable from a test, on either platform.
#pragma once

#include <cstdlib>
#include <string>

inline void SetTestEnvironment(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

// Points the library at 127.0.0.1:port.
inline void SetServicePort(unsigned port) {
  SetTestEnvironment("LCDSVC_ADDRESS", "127.0.0.1:" + std::to_string(port));
}
