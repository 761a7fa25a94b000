// Reading a generic protocol file as FlightGear reads it: the line it makes, and the faults that
// stop it, each named by file and line.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/flightgear/GenericProtocol.h"
#include "tools/flightgear/ProtocolCheck.h"

namespace {

// A protocol file written for one test, removed after it.
class ProtocolFile {
 public:
  explicit ProtocolFile(const std::string& text) {
    // mkstemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/flightgear-protocol-XXXXXX";
    const int fd = mkstemp(name);
    // mkstemp has already created the file, which reserves the name. The descriptor is not needed
    // further, because the text is written through the path.
    close(fd);
    path_ = name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // whole text is on disk before a test loads the file.
    std::ofstream(path_) << text;
  }
  ~ProtocolFile() { std::remove(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string Output(const std::string& inside) {
  return "<?xml version=\"1.0\"?>\n<PropertyList>\n<generic>\n<output>\n" + inside +
         "</output>\n</generic>\n</PropertyList>\n";
}

struct LineCase {
  // Becomes the last part of the test's name, so GoogleTest needs it to be unique within the suite
  // and free of spaces and punctuation.
  const char* name;
  const char* output;  // the inside of <output>
  // Numbers by property path come first, then strings by path. A path found in neither reads as 0
  // or as an empty string.
  PropertyValues values;
  // The exact text, with a line separator at the end only if the case sets one.
  const char* line;
};

class GenericProtocolLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(GenericProtocolLineTest, MakesTheLineFlightGearWrites) {
  const ProtocolFile file(Output(GetParam().output));
  GenericProtocol protocol;
  std::string error;
  ASSERT_TRUE(protocol.Load(file.Path(), error)) << error;
  EXPECT_EQ(protocol.Line(GetParam().values), GetParam().line);
}

// The factor applies before the offset: 212 * 0.5555555556 - 17.7777777778 gives 100.0000. An int
// is truncated twice: 3.9 becomes 3, times 2.5 is 7.5, written as 7, where truncating only the
// result would give 9. Truncation goes towards zero, so -2.5 becomes -2. A bool tests the
// untruncated number, so 0.5 is 1. The path /engines/engine/rpm finds the value stored under
// engine[0].
INSTANTIATE_TEST_SUITE_P(
    Cases, GenericProtocolLineTest,
    testing::Values(
        LineCase{"FactorThenOffsetRoundedToFloat",
                 "<line_separator>newline</line_separator>\n"
                 "<chunk><type>float</type><format>c=%.4f</format><node>/t</node>"
                 "<factor>0.5555555556</factor><offset>-17.7777777778</offset></chunk>\n",
                 {{{"/t", 212}}, {}},
                 "c=100.0000\n"},
        LineCase{"SeparatorsByNameOrAsWritten",
                 "<var_separator>tab</var_separator><line_separator>;;</line_separator>\n"
                 "<chunk><type>float</type><format>%.1f</format><node>/a</node></chunk>\n"
                 "<chunk><type>float</type><format>%.1f</format><node>/b</node></chunk>\n",
                 {{{"/a", 1}, {"/b", 2}}, {}},
                 "1.0\t2.0;;"},
        LineCase{"IntTruncatesTheValueAndAgainTheResult",
                 "<chunk><type>int</type><format>i=%d</format><node>/x</node>"
                 "<factor>2.5</factor></chunk>\n",
                 {{{"/x", 3.9}}, {}},
                 "i=7"},
        LineCase{"NoTypeIsIntNoFormatIsPercentD",
                 "<chunk><node>/x</node></chunk>\n",
                 {{{"/x", -2.5}}, {}},
                 "-2"},
        LineCase{"BoolIsOneOrZero",
                 "<var_separator>,</var_separator>\n"
                 "<chunk><type>bool</type><format>%d</format><node>/on</node></chunk>\n"
                 "<chunk><type>bool</type><format>%d</format><node>/off</node></chunk>\n",
                 {{{"/on", 0.5}}, {}},
                 "1,0"},
        LineCase{"AConstantNeedsNoProperty", "<chunk><format>k=0</format></chunk>\n", {}, "k=0"},
        LineCase{"AnUnsetPropertyIsZeroOrEmpty",
                 "<var_separator>;</var_separator>\n"
                 "<chunk><type>float</type><format>n=%f</format><node>/unset</node></chunk>\n"
                 "<chunk><type>string</type><format>s=%s</format><node>/unset</node></chunk>\n",
                 {},
                 "n=0.000000;s="},
        LineCase{"IndexZeroIsTheSameProperty",
                 "<chunk><type>float</type><format>%.0f</format>"
                 "<node>/engines/engine/rpm</node></chunk>\n",
                 {{{"/engines/engine[0]/rpm", 2400}}, {}},
                 "2400"},
        LineCase{"StringsAsTheyStand",
                 "<chunk><type>string</type><format>id=%s</format><node>/sim/id</node></chunk>\n",
                 {{}, {{"/sim/id", "c172p"}}},
                 "id=c172p"}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

struct FaultCase {
  const char* name;
  std::string text;   // the whole file
  std::string error;  // what follows the file's path
};

class GenericProtocolFaultTest : public testing::TestWithParam<FaultCase> {};

// Goes through CheckProtocolFile, which both loads the file and decodes the line made from it, so
// faults in the XML and faults in the resulting datagram are reported the same way.
TEST_P(GenericProtocolFaultTest, NamesTheFileAndLine) {
  const ProtocolFile file(GetParam().text);
  std::string line, error;
  EXPECT_FALSE(CheckProtocolFile(file.Path(), line, error));
  // Only the start of the message is compared, so a case may give a shortened text, as
  // SeparatorMissing does. The path is put in front here because it differs on every run.
  EXPECT_EQ(error.rfind(file.Path() + GetParam().error, 0), 0u) << error;
}

// Ends in a newline and so takes up exactly one line of the file, which the line numbers of the
// last two fault cases count on. It also carries the src=export.lua; prefix that opens the
// datagram.
const std::string kChunkAsl =
    "<chunk><name>asl</name><type>float</type><format>src=export.lua;asl=%f</format></chunk>\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, GenericProtocolFaultTest,
    testing::Values(
        FaultCase{"Empty", "", ":1: not well-formed XML (XML_ERROR_EMPTY_DOCUMENT)"},
        FaultCase{"Unclosed", "<PropertyList>\n<generic>\n<output>\n</generic>\n",
                  ":3: not well-formed XML (XML_ERROR_MISMATCHED_ELEMENT)"},
        FaultCase{"NoOutput", "<PropertyList>\n  <generic/>\n</PropertyList>\n",
                  ":1: no <PropertyList><generic><output> block"},
        FaultCase{"BinaryMode", Output("<binary_mode>true</binary_mode>\n"),
                  ":5: binary mode writes no text line"},
        FaultCase{"ConversionOfAnotherType",
                  Output("<chunk><name>asl</name><type>float</type><format>asl=%d</format>"
                         "</chunk>\n"),
                  ":5: chunk 'asl': format 'asl=%d' has the conversion '%d', which does not "
                  "fit the chunk's type"},
        FaultCase{"TwoConversions",
                  Output("\n<chunk><type>float</type><format>%f;%f</format></chunk>\n"),
                  ":6: chunk '': format '%f;%f' has more than one conversion"},
        FaultCase{"FactorWithAComma", Output("<chunk>\n<factor>0,3048</factor>\n</chunk>\n"),
                  ":6: <factor> '0,3048' is not a number"},
        FaultCase{"MisspeltType", Output("<chunk>\n<type>flaot</type>\n</chunk>\n"),
                  ":6: <type> 'flaot' is none of int, bool, float, double, string"},
        FaultCase{"EscapedSeparator", Output("<var_separator>\\t</var_separator>\n"),
                  ":5: <var_separator> '\\t' has a backslash escape"},
        FaultCase{"Preamble", Output("<preamble>src=export.lua;</preamble>\n"),
                  ": a <preamble> is sent once when the output opens"},
        FaultCase{"FieldMisspelt",
                  Output("<var_separator>;</var_separator>\n" + kChunkAsl +
                         "<chunk><name>agl</name><type>float</type><format>alg=%f</format>"
                         "</chunk>\n"),
                  ":7: the line decodes to 1 of 41 fields; field 'agl' is missing, misspelt "
                  "or out of order from here"},
        FaultCase{"SeparatorMissing", Output(kChunkAsl + "<chunk><format>agl=0</format></chunk>\n"),
                  ":6: the line decodes to 1 of 41 fields; field 'agl'"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The two messages differ because /tmp exists but is a directory, which has no text to read. No
// line number follows the path, since no line was reached, and the whole message is compared here.
TEST(GenericProtocolTest, AFileThatIsNotThereOrCannotBeReadIsNamed) {
  std::string line, error;
  EXPECT_FALSE(CheckProtocolFile("/nonexistent/flightlcd.xml", line, error));
  EXPECT_EQ(error, "/nonexistent/flightlcd.xml: no such file");
  EXPECT_FALSE(CheckProtocolFile("/tmp", line, error));
  EXPECT_EQ(error, "/tmp: cannot be read");
}

}  // namespace
