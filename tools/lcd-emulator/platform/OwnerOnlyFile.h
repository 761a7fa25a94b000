// A small file that only its owner may read and write, such as the kept pairing code: read only
// when it is such a file, made so when it is new.
#pragma once

#include <cstddef>
#include <string>

class OwnerOnlyFile {
 public:
  enum class Outcome {
    kRead,        // text holds the file's first bytes
    kMissing,     // nothing is there by that name
    kUnsuitable,  // not a regular file, or not this user's alone
    kFailed       // it could not be read; error says why
  };
  // How a user makes an unsuitable file suitable, for a message.
  static const char* const kRepair;

  // Reads at most maxBytes of path. Never follows a link there, and never waits on a pipe, a
  // FIFO or a device: those are kUnsuitable, as is a file that someone else owns or may open.
  static Outcome Read(const std::string& path, size_t maxBytes, std::string& text,
                      std::string& error);
  // Makes path, which must not exist yet, holding text, readable and writable by this user
  // alone from its making on (no moment when others could open it); false with a message.
  static bool Create(const std::string& path, const std::string& text, std::string& error);
  // Puts text in path's place whatever is there (a file of its own made as Create makes one,
  // beside it as path + ".new", then renamed over it): a reader finds the old text or the new,
  // never a part, and a link at path is replaced, not followed. False with a message, path as
  // it was.
  static bool Replace(const std::string& path, const std::string& text, std::string& error);
};
