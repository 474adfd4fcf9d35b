#pragma once

#include "loader/app/LoaderSession.h"

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxStaticText;

// The loader's one window: connect to a board, then write an image into the
// chip's RAM or have it programmed into the boot EEPROM.
//
// Disconnected: the first button reads "Connect" ("&Connect" when new) and the
// upload buttons are disabled. Connected: it reads "Disconnect" and they are
// enabled. Any error after connecting drops the connection, so the next action
// starts with a fresh reset and handshake.
class PropLoaderDlg : public wxDialog {
public:
    enum ControlId {
        ID_CONNECT = 6001,
        ID_VERSION = 6002,
        ID_WRITE_RAM = 6003,
        ID_PROGRAM_EEPROM = 6004,
        ID_FAST_LOAD = 6005,
    };

    PropLoaderDlg(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& pos,
                  const wxSize& size, long style, const wxString& name);
    ~PropLoaderDlg() override;

    bool IsConnected() const { return session.loader != nullptr; }

private:
    void BuildLayout();
    void OnClose(wxCloseEvent& event);
    void OnConnect(wxCommandEvent& event);
    void OnDisconnect(wxCommandEvent& event);
    void OnWriteRam(wxCommandEvent& event);
    void OnProgramEeprom(wxCommandEvent& event);
    void Disconnect();
    void ShowConnected();
    void ResetControls();
    void DoUpload(bool programEeprom);

    LoaderSession session; // the connection and its upload's progress window
    wxButton* connectButton = nullptr;
    wxButton* writeRamButton = nullptr;
    wxButton* programEepromButton = nullptr;
    wxStaticText* versionText = nullptr;
    wxCheckBox* fastLoadBox = nullptr; // uploads use the fast load
};
