// Loads each plug-in named on the command line as the host does and prints
// what it reports: "<file> <release> <api>" in hexadecimal, or why it cannot.
#include <windows.h>

#include <cstdio>

int main(int argc, char** argv) {
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        HMODULE h = LoadLibraryA(argv[i]);
        if (!h) {
            std::printf("%s cannot-load %lu\n", argv[i], GetLastError());
            status = 1;
            continue;
        }
        auto version = reinterpret_cast<void (*)(unsigned int*, unsigned int*)>(
            reinterpret_cast<void (*)()>(GetProcAddress(h, "mexfilerequiredapiversion")));
        FARPROC entry = GetProcAddress(h, "mexFunction");
        if (!version || !entry) {
            std::printf("%s missing-entry\n", argv[i]);
            status = 1;
        } else {
            unsigned int release = 0, api = 0;
            version(&release, &api);
            std::printf("%s 0x%x 0x%08x\n", argv[i], release, api);
        }
        FreeLibrary(h);
    }
    return status;
}
