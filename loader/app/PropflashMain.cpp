/*
 * Starts the loader by handing the command line to LoaderMain.
 */
#include "loader/app/LoaderApp.h"

wxIMPLEMENT_APP_NO_MAIN(LoaderApp);

int main(int argc, char** argv) {
    return LoaderMain(argc, argv);
}
