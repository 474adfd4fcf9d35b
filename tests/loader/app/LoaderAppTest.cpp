// propflash's command line, started in this process on a simulated board with
// the message boxes recorded.

#include "loader/app/LoaderApp.h"
#include "LoaderTestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

const std::string USAGE = "Quellon Loader Version 0.6.0\n"
                          "(c) the cogforge developers\n"
                          "\n"
                          "Usage: propflash [options] <filename>\n"
                          "\n"
                          "Options:\n"
                          "  -P             Invoke Prop Loader\n"
                          "Proploader Specific:\n"
                          "  -e             Program EEPROM\n";
const std::string WRONG_FILE =
    "I asked for Propeller Binary files. I have no idea what this is.\nChoose a better file.";

class CommandLineTest : public testing::Test {
protected:
    // Starts propflash with these arguments after the program name.
    bool Launch(std::vector<std::string> args) {
        args.insert(args.begin(), "propflash");
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        return wxGetApp().Launch(int(args.size()), argv.data());
    }

    SimulatedBus bus;
    std::vector<uint8_t> image = MakeImage({0xA0BC0604, 0x5C7C0000, 0x12345678});
    std::string imagePath = WriteScratchFile("cli.binary", image);
};

TEST_F(CommandLineTest, RefusedCommandLinesShowTheirTextAndFail) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"-P"}, USAGE},
        {{"-e"}, USAGE},
        {{"-?"}, USAGE},
        {{"-o"}, "Option o requires argument"},
        {{"-x", "f.binary"}, "x is an invalid option\n" + USAGE},
        {{"-h"}, "h is an invalid option\n" + USAGE},
        {{"-B", "f.binary"}, "Bootloader command line options are not yet supported"},
    };
    for (const Case& c : cases) {
        bus.ui.errors.clear();
        EXPECT_FALSE(Launch(c.args));
        EXPECT_EQ(wxGetApp().ExitStatus(), 1) << c.args[0];
        EXPECT_EQ(bus.ui.errors, std::vector<std::string>{c.error}) << c.args[0];
    }
    EXPECT_EQ(bus.board.opens, 0);
    EXPECT_EQ(bus.ui.progressOpened, 0);
}

TEST_F(CommandLineTest, UploadsToRamAndEnds) {
    EXPECT_FALSE(Launch({imagePath}));
    EXPECT_EQ(wxGetApp().ExitStatus(), 0);
    EXPECT_TRUE(bus.ui.errors.empty());
    EXPECT_EQ(bus.board.lastCommand, 1);
    EXPECT_EQ(Prefix(bus.board.ram, image.size()), image);
    EXPECT_EQ(bus.ui.ProgressMessages(),
              (std::vector<std::string>{"Writing Program Memory ...", "Uploading to RAM"}));
    EXPECT_EQ(bus.ui.progress.front().parent, nullptr);
    EXPECT_EQ(OpenProgressDialog(), nullptr);
    EXPECT_FALSE(bus.board.open);
    EXPECT_EQ(bus.board.closes, 1);
}

TEST_F(CommandLineTest, OptionsSelectTheUpload) {
    struct Case {
        std::vector<std::string> args;
        int32_t command;
    } cases[] = {
        {{"-e", "IMAGE"}, 3},
        {{"-P", "-e", "IMAGE"}, 3},
        {{"-Pe", "IMAGE"}, 3},
        {{"-o", "out.txt", "IMAGE"}, 1},
        {{"-oout.txt", "IMAGE", "ignored"}, 1},
        {{"--", "IMAGE"}, 1},
    };
    for (Case& c : cases) {
        bus.board.lastCommand = -1;
        bus.board.eeprom.assign(bus.board.eeprom.size(), 0);
        for (std::string& arg : c.args) {
            if (arg == "IMAGE") {
                arg = imagePath;
            }
        }
        EXPECT_FALSE(Launch(c.args));
        EXPECT_EQ(wxGetApp().ExitStatus(), 0) << c.args[0];
        EXPECT_EQ(bus.board.lastCommand, c.command) << c.args[0];
        EXPECT_EQ(Prefix(bus.board.eeprom, image.size()) == image, c.command == 3) << c.args[0];
    }
    struct stat info;
    EXPECT_NE(stat("out.txt", &info), 0); // -o is kept, not written
    EXPECT_TRUE(bus.ui.errors.empty());
}

TEST_F(CommandLineTest, FailedUploadsShowTheirTextAndFail) {
    struct Case {
        std::string path;
        void (*fault)(SimulatedBoard&);
        std::string error;
    } cases[] = {
        {std::string(TEST_BINARY_DIR) + "/missing.binary", [](SimulatedBoard&) {}, WRONG_FILE},
        {WriteScratchFile("short.binary", {1, 2, 3, 4, 5}), [](SimulatedBoard&) {},
         "Invalid Program Size, must be a multiple of 4 bytes"},
        {WriteScratchFile("sum.binary", {1, 2, 3, 4}), [](SimulatedBoard&) {},
         "Read program checksum failure"},
        {"IMAGE", [](SimulatedBoard& b) { b.faults.busy = true; },
         "Unable to open Prop Loader device: sim:0 is in use by another program; close it (a "
         "terminal or a monitor on the same port) and try again."},
        {"IMAGE", [](SimulatedBoard& b) { b.faults.corruptReply = 0; },
         "Error received corrupt data"},
        {"IMAGE", [](SimulatedBoard& b) { b.faults.ramChecksumFailure = true; },
         "RAM Upload Checksum Failure"},
    };
    for (Case& c : cases) {
        bus.board.faults = SimulatedBoard::Faults();
        c.fault(bus.board);
        bus.ui.errors.clear();
        EXPECT_FALSE(Launch({c.path == "IMAGE" ? imagePath : c.path}));
        EXPECT_EQ(wxGetApp().ExitStatus(), 1) << c.error;
        EXPECT_EQ(bus.ui.errors, std::vector<std::string>{c.error});
        EXPECT_FALSE(bus.board.open) << c.error;
        EXPECT_EQ(OpenProgressDialog(), nullptr) << c.error;
    }
}

} // namespace
