// The output half of a FlightGear generic protocol file, and the line FlightGear writes from it.
#pragma once

#include <map>
#include <string>
#include <vector>

// Property values by path, as a test or a check chooses them; a path not given reads as 0 or "",
// as a property that FlightGear creates empty on first use does.
struct PropertyValues {
  std::map<std::string, double> numbers;
  std::map<std::string, std::string> texts;
};

class GenericProtocol {
 public:
  enum class Type { kInt, kBool, kFloat, kString };
  struct Chunk {
    std::string name;
    std::string node;  // empty when the file names none: FlightGear then reads "/null"
    Type type = Type::kInt;
    std::string format;  // FlightGear's default, "%d", when the file gives none
    double factor = 1;
    double offset = 0;
    int line = 0;  // of the <chunk> element in the file
  };

  // Reads the file's <generic><output> block. False, with `error` as "FILE:LINE: what", when the
  // file is missing, unreadable, not XML, or asks for what FlightGear's ASCII output cannot give
  // the way the line below models it (binary mode, escapes, a conversion that does not fit its
  // chunk's type, more than one conversion in a chunk).
  bool Load(const std::string& path, std::string& error);

  // One output line as FlightGear writes it on every tick: each chunk's format applied to
  // offset + value x factor (rounded to float for float chunks, truncated for int chunks), the
  // chunks joined by the variable separator, the line separator after the last.
  std::string Line(const PropertyValues& values) const;
  // Written once when the output opens, before the first line; usually empty.
  const std::string& Preamble() const { return preamble_; }
  const std::vector<Chunk>& Chunks() const { return chunks_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string preamble_;
  std::string varSeparator_;
  std::string lineSeparator_;
  std::vector<Chunk> chunks_;
};
