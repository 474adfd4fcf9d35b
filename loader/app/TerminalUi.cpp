#include "loader/app/TerminalUi.h"

#include <algorithm>
#include <string>

namespace {

// One line redrawn in place: "[#####...............]  25% Uploading to RAM".
// It is redrawn only when what it shows changes, so a log file that stands in
// for the terminal gets a few lines, not one per long.
class TerminalProgress : public ProgressView {
public:
    TerminalProgress(std::FILE* out, const wxString& message) : out(out) { Update(0, message); }
    ~TerminalProgress() override {
        std::fputc('\n', out);
        std::fflush(out);
    }

    void Update(int value, const wxString& message) override {
        if (value == shownValue && message == shownMessage) {
            return;
        }
        shownValue = value;
        shownMessage = message;
        int filled = std::clamp(value, 0, 100) * BAR_WIDTH / 100;
        std::string bar(filled, '#');
        bar.append(BAR_WIDTH - filled, '.');
        std::fprintf(out, "\r[%s] %3d%% %-24s", bar.c_str(), value,
                     (const char*)message.utf8_str());
        std::fflush(out);
    }

private:
    static constexpr int BAR_WIDTH = 40;
    std::FILE* out;
    int shownValue = -1;
    wxString shownMessage;
};

} // namespace

void TerminalUi::ShowError(const wxString& text) {
    std::fputs(text.utf8_str(), out);
    if (!text.EndsWith("\n")) {
        std::fputc('\n', out);
    }
    std::fflush(out);
}

std::unique_ptr<ProgressView> TerminalUi::OpenProgress(wxWindow*, const wxString& message) {
    return std::make_unique<TerminalProgress>(out, message);
}
