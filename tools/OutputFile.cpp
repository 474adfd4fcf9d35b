#include "tools/OutputFile.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

OutputFile::~OutputFile() {
    Discard();
}

bool OutputFile::Open(const std::string& target) {
    Discard();
    path = target;
    std::vector<char> name(target.begin(), target.end());
    const char suffix[] = ".tmpXXXXXX";
    name.insert(name.end(), suffix, suffix + sizeof suffix);
    int descriptor = mkstemp(name.data());
    if (descriptor < 0)
        return false;
    temporary = name.data();
    // mkstemp makes the file private; the result gets the usual permissions.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    file = fdopen(descriptor, "wb");
    if (!file) {
        close(descriptor);
        unlink(temporary.c_str());
        temporary.clear();
        return false;
    }
    return true;
}

bool OutputFile::Commit() {
    if (!file)
        return false;
    bool written = std::fflush(file) == 0 && !std::ferror(file);
    written = std::fclose(file) == 0 && written;
    file = nullptr;
    if (written && std::rename(temporary.c_str(), path.c_str()) == 0) {
        temporary.clear();
        return true;
    }
    Discard();
    return false;
}

void OutputFile::Discard() {
    if (file)
        std::fclose(file);
    file = nullptr;
    if (!temporary.empty())
        unlink(temporary.c_str());
    temporary.clear();
}
