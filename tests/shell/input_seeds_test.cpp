// The seed inputs of the scripted-input fuzz target: each is checked against the parser, and
// with LUMORA_WRITE_FUZZ_SEEDS set to a folder they are written there
// (fuzz/corpus/input/ in the tree).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/input/input_script.h"

namespace {

struct Seed {
    const char* name;
    const char* text;
    bool valid;
};

const Seed SEEDS[] = {
    {"every_command.txt",
     "# every command once\n"
     "0 move 10 20\n1 down left\n2 up left\n3 click 512 384\n4 wheel up\n5 wheel down\n"
     "6 keydown a\n7 keyup a\n8 press escape\n9 focus lost\n10 focus gained\n11 quit\n",
     true},
    {"out_of_order.txt", "5 press f4\n0 move 1 1\r\n\n   \n3 down middle\n3 up right\n", true},
    {"key_codes.txt", "0 keydown 511\n0 keyup 0\n1 press lalt\n1 press backquote\n", true},
    {"limits.txt", "1073741824 press 9\n0 move 65536 65536\n", true},
    {"bad_button.txt", "0 down thumb\n", false},
    {"bad_frame.txt", "-1 move 0 0\n", false},
    {"bad_key.txt", "0 keydown 512\n", false},
    {"big_position.txt", "0 click 65537 0\n", false},
};

TEST(InputSeeds, ParseAsExpectedAndAreWrittenOnRequest) {
    const char* folder = std::getenv("LUMORA_WRITE_FUZZ_SEEDS");
    for (const Seed& seed : SEEDS) {
        TInputScript script;
        std::string error;
        EXPECT_EQ(script.Parse(seed.text, error), seed.valid) << seed.name << ": " << error;
        if (!folder) continue;
        std::ofstream(std::filesystem::path(folder) / seed.name, std::ios::binary) << seed.text;
    }
}

}  // namespace
