#include "engine/ScanProgress.h"

#include "host/JobRig.h"
#include "host/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace zarvo {
namespace {

using test::Ascii;
using namespace std::chrono_literals;

DirectoryReader::String Native(const std::string& ascii) {
    return DirectoryReader::String(ascii.begin(), ascii.end());
}

struct Step {
    std::chrono::milliseconds before; // clock time passed before the file is examined
    const char* name;
};

struct ProgressCase {
    const char* what;
    std::vector<Step> steps;
    // The texts made, those of Finish included.
    std::vector<std::string> texts;
};

// A text when the last one is Every old, whatever the number of files between;
// the scan's last name is always the final text.
TEST(ScanProgressTest, TextsComeByTimeAndTheLastNameEndsThem) {
    const ProgressCase cases[] = {
        {"the first name at once, the next after Every",
         {{0ms, "a"}, {0ms, "b"}, {32ms, "c"}, {1ms, "d"}, {20ms, "e"}, {0ms, "f"}},
         {"a", "d", "f"}},
        {"a last name already shown is not repeated", {{0ms, "a"}, {40ms, "b"}}, {"a", "b"}},
        {"a slow scan shows every name", {{0ms, "a"}, {100ms, "b"}, {100ms, "c"}}, {"a", "b", "c"}},
        {"nothing examined, nothing shown", {}, {}},
    };
    for (const ProgressCase& c : cases) {
        test::ManualClock clock;
        std::vector<std::string> texts;
        ScanProgress progress(clock, [&texts](WString text) { texts.push_back(Ascii(text)); });
        for (const Step& step : c.steps) {
            clock.Advance(step.before);
            progress.Examined(Native(step.name));
        }
        progress.Finish();
        EXPECT_EQ(texts, c.texts) << c.what;
    }
}

TEST(ScanProgressTest, ManyFilesInOneInstantMakeTwoTexts) {
    test::ManualClock clock;
    int texts = 0;
    WString last;
    ScanProgress progress(clock, [&](WString text) {
        ++texts;
        last = std::move(text);
    });
    for (int i = 0; i < 100'000; ++i) {
        progress.Examined(Native("IMG_" + std::to_string(i) + ".jpg"));
    }
    progress.Finish();
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(Ascii(last), "IMG_99999.jpg");
}

} // namespace
} // namespace zarvo
