// Format's specifiers, case by case against one fixed argument list, and the seeds of its fuzz
// target: with LUMORA_WRITE_FUZZ_SEEDS set to a folder each format string is written there
// (fuzz/corpus/script_format/ in the tree).

#include "script/format.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "fuzz/script_format/format_args.h"

namespace lumora::script::test {
namespace {

// The arguments are FormatFuzzArgs(): 0: 42, 1: -7, 2: 5000000000 (Int64), 3: 2.675, 4: -0.5,
// 5: 1234567.891, 6: 'text', 7: '', 8: 1e20, 9: 0.000001, 10: 3, 11: 5, 12: 2.675.
struct TFormatCase {
    // Names the file this row's format string is written to when seeds are requested. Each name
    // has to differ from the others, or a later row overwrites an earlier row's seed.
    const char* seed;  // file name of the fuzz seed
    const char* format;
    const char* expected;  // the text, or the error when `ok` is false
    bool ok;
};

// Every row runs against the same fixed arguments, so its expectations can be traced by hand. For
// example, %0:.4d pads 42 to 0042, and %1:u reads -7 as a 32-bit unsigned value, 4294967289. In
// '%6:s %s' the bare %s goes on to argument 7, the empty string, which gives 'text '.
const TFormatCase CASES[] = {
    {"integers.txt", "%d|%d|%0:.4d|%0:5d|%0:-5d|%1:d", "42|-7|0042|   42|42   |-7", true},
    {"unsigned_and_hex.txt", "%u|%1:u|%2:u|%0:x|%1:x|%2:x|%0:.4x|%0:p",
     "42|4294967289|5000000000|2A|FFFFFFF9|12A05F200|002A|0000002A", true},
    {"fixed.txt", "%3:f|%3:.2f|%4:.0f|%5:.1f|%3:.0f|%4:f", "2.67|2.67|-1|1234567.9|3|-0.50", true},
    {"exponent.txt", "%3:e|%3:.3e|%4:.1e|%8:e",
     "2.67500000000000E+000|2.67E+000|-5E-001|1.00000000000000E+020", true},
    {"general.txt", "%3:g|%4:g|%8:g|%9:g|%5:.3g|%3:.1g", "2.675|-0.5|1E20|1E-6|1.23E6|3", true},
    {"number_and_money.txt", "%5:n|%5:.0n|%3:m|%4:m", "1,234,567.89|1,234,568|$2.67|($0.50)", true},
    {"strings.txt", "[%6:s][%6:.2s][%6:6s][%6:-6s][%7:s]", "[text][te][  text][text  ][]", true},
    {"stars_and_indexes.txt", "%10:*d|%10:-*d|%11:.*f", "  5|5  |2.67500", true},
    {"percent.txt", "100%%", "100%", true},
    {"index_then_next.txt", "%6:s %s", "text ", true},
    {"wrong_kind_int.txt", "%6:d", "Format '%6:d' invalid or incompatible with argument", false},
    {"wrong_kind_real.txt", "%0:f", "Format '%0:f' invalid or incompatible with argument", false},
    {"wrong_kind_string.txt", "%0:s", "Format '%0:s' invalid or incompatible with argument", false},
    {"unknown_type.txt", "%y", "Format '%y' invalid or incompatible with argument", false},
    {"dangling_percent.txt", "abc%", "Format '%' invalid or incompatible with argument", false},
    {"missing_argument.txt", "%13:d", "No argument for format '%13:d'", false},
    {"star_not_integer.txt", "%6:*d", "Format '%6:*' invalid or incompatible with argument", false},
    {"huge_width.txt", "%99999999d", "Format '%99999999' invalid or incompatible with argument",
     false},
};

TEST(FormatTest, SpecifiersAndErrors) {
    // When the variable is unset this is null and no seed files are written; the checks run the
    // same way in both cases.
    const char* folder = std::getenv("LUMORA_WRITE_FUZZ_SEEDS");
    auto args = fuzz::FormatFuzzArgs();
    for (const TFormatCase& c : CASES) {
        std::string out, error;
        // Returns true with the text in out, or false with the message in error.
        bool ok = FormatText(c.format, args, out, error);
        EXPECT_EQ(ok, c.ok) << c.format;
        // One expected field serves both results, picked by the call's own return value. A row
        // whose ok flag is wrong therefore also fails here, because its text is compared with the
        // other string.
        EXPECT_EQ(ok ? out : error, c.expected) << c.format;
        // Writes the raw format string under the row's seed name. Binary mode keeps the bytes
        // exactly as given.
        if (folder)
            std::ofstream(std::filesystem::path(folder) / c.seed, std::ios::binary) << c.format;
    }
}

TEST(FormatTest, NonFiniteRealsAndLongResults) {
    TFormatArg inf;
    inf.kind = TFormatArg::TKind::Real;
    // Negative infinity comes out as -INF from f, e, g and n alike, with no digits and no
    // thousands separators.
    inf.d = -std::numeric_limits<double>::infinity();
    std::string out, error;
    TFormatArg args[] = {inf};
    ASSERT_TRUE(FormatText("%f %0:e %0:g %0:n", args, out, error));
    EXPECT_EQ(out, "-INF -INF -INF -INF");
    // Widths add up: a result past the bound is an error, not an allocation of gigabytes.
    TFormatArg n;
    n.kind = TFormatArg::TKind::Int;
    TFormatArg many[] = {n};
    out.clear();
    // This string holds 17 specifiers of width 1000000, all on argument 0, plus 40 spaces. It
    // would build a result of 17000040 characters, which FormatText must refuse.
    EXPECT_FALSE(FormatText(std::string(40, ' ') + "%1000000d%0:1000000d%0:1000000d"
                                                   "%0:1000000d%0:1000000d%0:1000000d"
                                                   "%0:1000000d%0:1000000d%0:1000000d"
                                                   "%0:1000000d%0:1000000d%0:1000000d"
                                                   "%0:1000000d%0:1000000d%0:1000000d"
                                                   "%0:1000000d%0:1000000d",
                            many, out, error));
    // The exact message is required, not just any failure.
    EXPECT_EQ(error, "Format result too long");
}

}  // namespace
}  // namespace lumora::script::test
