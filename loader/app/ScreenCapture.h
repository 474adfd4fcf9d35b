#pragma once

#include <wx/gdicmn.h>
#include <wx/image.h>

// The pixels an X server shows in area of its screen, as it shows them now:
// what a person would see, including windows that failed to paint. (wxScreenDC
// on GTK 3 keeps serving its first picture, so the server is asked directly.)
// An empty image when there is no X display.
wxImage ReadScreen(const wxRect& area);
