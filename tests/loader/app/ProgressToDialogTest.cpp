// The progress callback of every upload, on a recording display.

#include "loader/app/ProgressToDialog.h"
#include "loader/app/LoaderSession.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

struct Shown {
    int value;
    std::string message;
    // EXPECT_EQ on vectors of Shown needs this comparison.
    bool operator==(const Shown& o) const { return value == o.value && message == o.message; }
};

// The records are kept outside by reference, because the session destroys the view when an upload
// ends and the test reads them afterwards. The destructor's flag is what shows that it happened.
class RecordingView : public ProgressView {
public:
    RecordingView(std::vector<Shown>& shown, bool& closed) : shown(shown), closed(closed) {}
    ~RecordingView() override { closed = true; }
    void Update(int value, const wxString& message) override {
        shown.push_back({value, message.ToStdString()});
    }

private:
    std::vector<Shown>& shown;
    bool& closed;
};

class ProgressToDialogTest : public testing::Test {
protected:
    void SetUp() override { session.progress = std::make_unique<RecordingView>(shown, closed); }
    void Report(int32_t stage, uint32_t position, uint32_t total = 13) {
        // The session travels as the callback's untyped last argument, which is how the callback
        // finds the display.
        ProgressToDialog(nullptr, stage, position, total, &session);
    }

    LoaderSession session;
    std::vector<Shown> shown;
    bool closed = false;
};

// An EEPROM upload of 10 longs: a scale of 13 steps.
TEST_F(ProgressToDialogTest, TenLongsOnAScaleOfThirteen) {
    // The percentage is 100 / 13 * position, cut to a whole number: position 2 gives 15.38, shown
    // as 15, and position 11 gives 84.
    for (uint32_t i = 0; i < 10; ++i) {
        Report(0, i);
    }
    Report(1, 11);
    Report(2, 12);
    std::vector<Shown> expected;
    for (int value : {0, 7, 15, 23, 30, 38, 46, 53, 61, 69}) {
        expected.push_back({value, "Uploading to RAM"});
    }
    expected.push_back({84, "Programming EEPROM"});
    expected.push_back({92, "Verifying EEPROM"});
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(closed);
    // The last stage first shows the full bar, then destroys the view, so both effects are checked
    // after one call.
    Report(3, 13);
    EXPECT_TRUE(closed);
    EXPECT_EQ(session.progress, nullptr);
    expected.push_back({100, "Done"}); // the bar ends full
    EXPECT_EQ(shown, expected);
    Report(0, 5); // no display left: nothing to update
    EXPECT_EQ(shown.size(), expected.size());
}

TEST_F(ProgressToDialogTest, ErrorClosesAndOtherStagesAreUnknown) {
    Report(7, 1);
    // The 7 is position 1 of 13 (7.69 cut), not the stage number.
    EXPECT_EQ(shown, (std::vector<Shown>{{7, "Unknown Stage"}}));
    // Stage -1 reports an error and removes the display.
    Report(-1, 0);
    EXPECT_TRUE(closed);
    EXPECT_EQ(session.progress, nullptr);
}

} // namespace
