// Reading a FlightGear generic protocol file with tinyxml2, and its output line.
#include "tools/flightgear/GenericProtocol.h"

#include <tinyxml2.h>

#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

using tinyxml2::XMLElement;

// What the chunk's type lets its format convert.
const char* ConversionsOf(GenericProtocol::Type type) {
  // Line passes an int for both kInt and kBool, so they share the default set; kFloat passes a
  // double and kString a char pointer. Length modifiers are in none of the sets, so "%ld" is
  // refused too.
  switch (type) {
    case GenericProtocol::Type::kFloat:
      return "fFeEgGaA";
    case GenericProtocol::Type::kString:
      return "s";
    default:
      return "diouxXc";
  }
}

// The problem with a chunk's format, or "" when FlightGear can print it with the chunk's one
// value: at most one conversion, and one that takes what the type passes.
std::string FormatProblem(const std::string& format, GenericProtocol::Type type) {
  if (format.find('\\') != std::string::npos) return "a backslash escape (not checked here)";
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    // "%%" prints a percent sign and takes no value, so both characters are skipped and not
    // counted.
    if (i + 1 < format.size() && format[i + 1] == '%') {
      ++i;
      continue;
    }
    // Skips flags, width and precision, so j lands on the conversion letter: in "%05.1f" i is 0
    // and j is 5. A '*' is not skipped and so is refused below; it would make snprintf read a
    // second argument.
    std::size_t j = format.find_first_not_of("-+ #0123456789.", i + 1);
    if (j == std::string::npos) return "a '%' at its end";
    if (std::strchr(ConversionsOf(type), format[j]) == nullptr) {
      return std::string("the conversion '%") + format.substr(i + 1, j - i) +
             "', which does not fit the chunk's type";
    }
    // Line passes one value per chunk, so a second conversion would read an argument that is not
    // there.
    if (++conversions > 1) return "more than one conversion";
    i = j;
  }
  return "";
}

// FlightGear's names for separators; anything else stands for itself.
std::string Separator(const char* text) {
  static const struct {
    const char* name;
    const char* value;
  } kNames[] = {{"newline", "\n"},
                {"tab", "\t"},
                {"formfeed", "\f"},
                {"carriagereturn", "\r"},
                {"verticaltab", "\v"}};
  for (const auto& entry : kNames) {
    if (std::strcmp(text, entry.name) == 0) return entry.value;
  }
  return text;
}

// FlightGear reads "/a/b[0]/c" and "/a/b/c" as the same property.
std::string CanonicalPath(std::string path) {
  // Other indexes, such as "[1]", stay, since they name a different property.
  for (std::size_t at; (at = path.find("[0]")) != std::string::npos;) path.erase(at, 3);
  return path;
}

// GetText gives null for an element without text, such as <name/>; the callers build strings from
// the result or compare it, so they get "" instead.
const char* TextOf(const XMLElement* element) {
  const char* text = element->GetText();
  return text ? text : "";
}

// Carries the file's path and the last fault through the element readers. Each of them returns
// false by way of Fail, which leaves the message in error for Load to hand on.
class Reader {
 public:
  explicit Reader(const std::string& path) : path_(path) {}

  bool Fail(const XMLElement* at, const std::string& what) {
    error = path_ + ":" + std::to_string(at ? at->GetLineNum() : 1) + ": " + what;
    return false;
  }

  bool ReadNumber(const XMLElement* element, double& value) {
    const char* text = TextOf(element);
    const char* end = text + std::strlen(text);
    // from_chars ignores the locale, so the decimal point is '.' everywhere. It takes no leading
    // space or '+', and the test of stop refuses trailing text, so "1.5" passes while " 1.5",
    // "+1.5" and "1.5ft" fail.
    auto [stop, status] = std::from_chars(text, end, value);
    if (status != std::errc() || stop != end || stop == text) {
      return Fail(element, std::string("<") + element->Name() + "> '" + text + "' is not a number");
    }
    return true;
  }

  bool ReadType(const XMLElement* element, GenericProtocol::Type& type) {
    const std::string name = TextOf(element);
    if (name == "float" || name == "double") {
      type = GenericProtocol::Type::kFloat;
    } else if (name == "string") {
      type = GenericProtocol::Type::kString;
    } else if (name == "bool") {
      type = GenericProtocol::Type::kBool;
    } else if (name == "int") {
      type = GenericProtocol::Type::kInt;
    } else {
      // FlightGear reads any other name as int without a word, which is rarely what was meant.
      return Fail(element, "<type> '" + name + "' is none of int, bool, float, double, string");
    }
    return true;
  }

  bool ReadChunk(const XMLElement* element, GenericProtocol::Chunk& chunk) {
    chunk.line = element->GetLineNum();
    bool formatGiven = false;
    for (const XMLElement* child = element->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
      // Tags not listed here are passed over, and when one is repeated the last wins.
      const std::string tag = child->Name();
      bool ok = true;
      if (tag == "name") chunk.name = TextOf(child);
      if (tag == "node") chunk.node = TextOf(child);
      if (tag == "format") {
        chunk.format = TextOf(child);
        formatGiven = true;
      }
      if (tag == "type") ok = ReadType(child, chunk.type);
      if (tag == "factor") ok = ReadNumber(child, chunk.factor);
      if (tag == "offset") ok = ReadNumber(child, chunk.offset);
      if (!ok) return false;
    }
    // The flag tells an absent <format> from an empty one, which stays empty and prints nothing. A
    // float or string chunk without a format fails the check below, as "%d" does not fit its type.
    if (!formatGiven) chunk.format = "%d";
    // Checked only after the loop, because <type> may follow <format> in the file.
    std::string problem = FormatProblem(chunk.format, chunk.type);
    if (!problem.empty()) {
      return Fail(element,
                  "chunk '" + chunk.name + "': format '" + chunk.format + "' has " + problem);
    }
    return true;
  }

  std::string error;

 private:
  std::string path_;
};

}  // namespace

// Starts from a cleared object on every call and fills it while reading, so after a false return
// it can hold the chunks read so far, the faulty one included. Use the object only after true.
bool GenericProtocol::Load(const std::string& path, std::string& error) {
  *this = GenericProtocol();
  path_ = path;
  Reader reader(path);
  // Entities are decoded and whitespace within a text is not collapsed, since the spaces of a
  // format end up in the output line.
  tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
  const tinyxml2::XMLError status = document.LoadFile(path.c_str());
  if (status == tinyxml2::XML_ERROR_FILE_NOT_FOUND) {
    error = path + ": no such file";
    return false;
  }
  if (status == tinyxml2::XML_ERROR_FILE_COULD_NOT_BE_OPENED ||
      status == tinyxml2::XML_ERROR_FILE_READ_ERROR) {
    error = path + ": cannot be read";
    return false;
  }
  if (status != tinyxml2::XML_SUCCESS) {
    // An empty file has its fault before line 1.
    const int line = document.ErrorLineNum() > 0 ? document.ErrorLineNum() : 1;
    error =
        path + ":" + std::to_string(line) + ": not well-formed XML (" + document.ErrorName() + ")";
    return false;
  }
  const XMLElement* root = document.RootElement();
  // Each step gives null when the one before it did, so the single test of output below also
  // covers a missing <generic>.
  const XMLElement* generic = root ? root->FirstChildElement("generic") : nullptr;
  const XMLElement* output = generic ? generic->FirstChildElement("output") : nullptr;
  if (root == nullptr || std::strcmp(root->Name(), "PropertyList") != 0 || output == nullptr) {
    reader.Fail(root, "no <PropertyList><generic><output> block");
    error = reader.error;
    return false;
  }
  for (const XMLElement* child = output->FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    // Other tags are ignored, and so is a <binary_mode> whose text is not exactly "true".
    const std::string tag = child->Name();
    bool ok = true;
    if (tag == "binary_mode" && std::strcmp(TextOf(child), "true") == 0) {
      ok = reader.Fail(child, "binary mode writes no text line");
    } else if (tag == "preamble") {
      preamble_ = TextOf(child);
    } else if (tag == "var_separator" || tag == "line_separator") {
      const std::string text = TextOf(child);
      if (text.find('\\') != std::string::npos) {
        ok = reader.Fail(child, "<" + tag + "> '" + text + "' has a backslash escape (not " +
                                    "checked here; use newline, tab, formfeed, carriagereturn " +
                                    "or verticaltab)");
      }
      (tag == "var_separator" ? varSeparator_ : lineSeparator_) = Separator(text.c_str());
    } else if (tag == "chunk") {
      Chunk chunk;
      ok = reader.ReadChunk(child, chunk);
      chunks_.push_back(chunk);
    }
    if (!ok) {
      error = reader.error;
      return false;
    }
  }
  return true;
}

std::string GenericProtocol::Line(const PropertyValues& values) const {
  std::map<std::string, double> numbers;
  // The given paths and each chunk's node both go through CanonicalPath, so a value given for
  // "/a[0]/b" reaches a chunk that names "/a/b". Two spellings of one path share an entry, and the
  // later in map order wins.
  for (const auto& [path, value] : values.numbers) numbers[CanonicalPath(path)] = value;
  std::map<std::string, std::string> texts;
  for (const auto& [path, text] : values.texts) texts[CanonicalPath(path)] = text;

  std::string line;
  for (std::size_t i = 0; i < chunks_.size(); ++i) {
    const Chunk& chunk = chunks_[i];
    if (i > 0) line += varSeparator_;
    const std::string path = CanonicalPath(chunk.node.empty() ? "/null" : chunk.node);
    const double number = numbers.count(path) ? numbers.at(path) : 0.0;
    // FlightGear formats each chunk into a buffer of 255 bytes.
    char text[255];
    // The format is text from the file. snprintf can take it because Load accepts only formats
    // with at most one conversion, of a kind that fits the argument passed here; a new Type needs
    // its case here and its letters in ConversionsOf.
    switch (chunk.type) {
      case Type::kInt:
        // The value is truncated before scaling and the result once more: 2.9 with factor 10 and
        // offset 0 gives 20, not 29.
        std::snprintf(text, sizeof text, chunk.format.c_str(),
                      static_cast<int>(chunk.offset + static_cast<int>(number) * chunk.factor));
        break;
      case Type::kBool:
        // Factor and offset play no part for a bool; any value other than 0 prints as 1.
        std::snprintf(text, sizeof text, chunk.format.c_str(), number != 0 ? 1 : 0);
        break;
      case Type::kFloat:
        // Rounded to float before and after the scaling, so the digits are those of single
        // precision: 0.1 under "%.10f" prints 0.1000000015.
        std::snprintf(text, sizeof text, chunk.format.c_str(),
                      static_cast<double>(static_cast<float>(
                          chunk.offset + static_cast<float>(number) * chunk.factor)));
        break;
      case Type::kString:
        // Only texts is consulted here; a number given for the same path leaves the string empty.
        std::snprintf(text, sizeof text, chunk.format.c_str(),
                      texts.count(path) ? texts.at(path).c_str() : "");
        break;
    }
    line += text;
  }
  return line + lineSeparator_;
}
