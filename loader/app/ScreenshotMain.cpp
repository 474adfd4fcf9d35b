// propflash_screenshots: opens the dialog on a simulated board and saves what
// the screen shows in each state that matters: disconnected, connected and
// in the middle of an upload. Run it on an X server (scripts/screenshots.sh
// starts a private one); the pictures go to the directory named.

#include "loader/app/LoaderApp.h"
#include "loader/app/LoaderUi.h"
#include "loader/app/PropLoaderDlg.h"
#include "loader/sim/SimulatedBoard.h"
#include "loader/sim/SimulatedDriver.h"

#include <cstdio>
#include <wx/button.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/progdlg.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

wxIMPLEMENT_APP_NO_MAIN(LoaderApp);

namespace {

wxString outputDir;
int failures = 0;

void Settle() {
    for (wxWindow* window : wxTopLevelWindows) {
        window->Refresh();
        window->Update();
    }
    for (int i = 0; i < 40; ++i) {
        wxYield();
        wxTheApp->ProcessIdle();
        wxMilliSleep(10);
    }
}

int MaskShift(unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// The pixels of the X server's screen. (wxScreenDC on GTK 3 keeps serving
// its first picture, so the server is asked directly.)
wxImage ReadScreen(const wxRect& area) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        return wxImage();
    }
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                               unsigned(area.width), unsigned(area.height), AllPlanes, ZPixmap);
    wxImage picture;
    if (pixels) {
        picture.Create(area.width, area.height);
        int red = MaskShift(pixels->red_mask), green = MaskShift(pixels->green_mask),
            blue = MaskShift(pixels->blue_mask);
        for (int y = 0; y < area.height; ++y) {
            for (int x = 0; x < area.width; ++x) {
                unsigned long pixel = XGetPixel(pixels, x, y);
                picture.SetRGB(x, y, uint8_t((pixel & pixels->red_mask) >> red),
                               uint8_t((pixel & pixels->green_mask) >> green),
                               uint8_t((pixel & pixels->blue_mask) >> blue));
            }
        }
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return picture;
}

// The screen around every window that is open, with a margin.
void Capture(const char* name) {
    Settle();
    wxRect area;
    for (wxWindow* window : wxTopLevelWindows) {
        if (window->IsShown()) {
            area = area.IsEmpty() ? window->GetScreenRect() : area.Union(window->GetScreenRect());
        }
    }
    area.Inflate(12);
    area.Intersect(wxRect(wxPoint(0, 0), wxGetDisplaySize()));
    wxImage picture = ReadScreen(area);
    wxString path = outputDir + "/propflash-" + name + ".png";
    if (picture.IsOk() && picture.SaveFile(path, wxBITMAP_TYPE_PNG)) {
        std::printf("%s\n", (const char*)path.utf8_str());
    } else {
        ++failures;
    }
}

// Answers the file selector with the prepared image and takes the
// "uploading" picture half-way through the transfer.
class ScreenshotUi : public WindowUi {
public:
    explicit ScreenshotUi(wxString image) : image(std::move(image)) {}

    void ShowError(const wxString& text) override {
        std::fprintf(stderr, "%s\n", (const char*)text.utf8_str());
        ++failures;
    }
    wxString ChooseImage() override { return image; }
    std::unique_ptr<ProgressView> OpenProgress(wxWindow* parent, const wxString& message) override {
        return std::make_unique<Halfway>(WindowUi::OpenProgress(parent, message));
    }

private:
    class Halfway : public ProgressView {
    public:
        explicit Halfway(std::unique_ptr<ProgressView> real) : real(std::move(real)) {}
        void Update(int value, const wxString& message) override {
            real->Update(value, message);
            if (value >= 50 && !taken) {
                taken = true;
                Capture("uploading");
            }
        }

    private:
        std::unique_ptr<ProgressView> real;
        bool taken = false;
    };
    wxString image;
};

// A valid image of count longs.
wxString WriteImage(const wxString& path, int count) {
    std::vector<uint8_t> bytes = {0x00, 0x1B, 0xB7, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00,
                                  0x00, 0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x08, 0x00,
                                  0x00, 0x00, 0x35, 0x37, 0x04, 0x35, 0x2C, 0x00, 0x00, 0x00};
    bytes.resize(bytes.size() + 4 * size_t(count));
    uint32_t end = uint32_t(bytes.size());
    for (auto [at, value] : {std::pair{8u, end}, {10u, end + 8}, {14u, end + 4}, {16u, end - 16}}) {
        bytes[at] = uint8_t(value);
        bytes[at + 1] = uint8_t(value >> 8);
    }
    uint8_t sum = 0;
    for (uint8_t byte : bytes) {
        sum += byte;
    }
    bytes[5] = uint8_t(0x14 - sum);
    if (std::FILE* file = std::fopen(path.fn_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

void Click(PropLoaderDlg* dialog, int id) {
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(dialog->FindWindow(id));
    dialog->FindWindow(id)->HandleWindowEvent(click);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: propflash_screenshots <output directory>\n");
        return 2;
    }
    outputDir = wxString::FromUTF8(argv[1]);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) {
        std::fprintf(stderr, "propflash_screenshots needs an X display\n");
        return 1;
    }
    wxInitAllImageHandlers();
    InstallSimulatedBoard();
    ScreenshotUi ui(WriteImage(outputDir + "/.screenshot.binary", 400));
    LoaderUi::Install(&ui);

    char name[] = "propflash";
    char* args[] = {name, nullptr};
    wxGetApp().Launch(1, args);
    auto* dialog = static_cast<PropLoaderDlg*>(wxGetApp().GetTopWindow());
    Capture("disconnected");
    Click(dialog, PropLoaderDlg::ID_CONNECT);
    Capture("connected");
    Click(dialog, PropLoaderDlg::ID_WRITE_RAM);

    wxRemoveFile(outputDir + "/.screenshot.binary");
    LoaderUi::Install(nullptr);
    dialog->Destroy();
    Settle();
    wxEntryCleanup();
    return failures == 0 ? 0 : 1;
}
