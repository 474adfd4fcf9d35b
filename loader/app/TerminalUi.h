#pragma once

#include "loader/app/LoaderUi.h"

#include <cstdio>

// The interface of a command-line upload without a display (over SSH, from a
// script): the texts of the message boxes go to standard error, and progress
// is a text bar there. There is no file selector.
class TerminalUi : public LoaderUi {
public:
    explicit TerminalUi(std::FILE* out = stderr) : out(out) {}

    void ShowError(const wxString& text) override;
    wxString ChooseImage() override { return wxString(); }
    std::unique_ptr<ProgressView> OpenProgress(wxWindow* parent, const wxString& message) override;

private:
    std::FILE* out;
};
