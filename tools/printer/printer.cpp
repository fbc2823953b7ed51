// Gives a test prefix one printer: Wine's PostScript driver with its own
// generic PPD, on the FILE: port, letter paper, the default printer. A
// fresh prefix has none (there is no print server here), and every print
// test and the browser's Print and Print Preview need one.
//
// Like a PostScript printer set up by hand, it prints the faces the suite
// installs with the printer's own faces of the same metrics (its font
// substitution table) instead of sending their outlines; any other face
// still prints as outlines.
//
//   qorprinter         adds it (again harmless); exit 0 when it is the default
//   qorprinter show    prints the default printer's name and page size
#include <windows.h>
#include <winspool.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char kName[] = "QOR PostScript";

// Wine's driver carries a generic PPD among its spooler's resources.
bool writeGenericPpd(const char* path, std::string* copy)
{
    HMODULE spool = LoadLibraryA("winspool.drv");
    HRSRC found = spool ? FindResourceA(spool, MAKEINTRESOURCEA(1), "PPDFILE") : nullptr;
    HGLOBAL loaded = found ? LoadResource(spool, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    DWORD size = found ? SizeofResource(spool, found) : 0;
    if (!data || !size) {
        std::fprintf(stderr, "qorprinter: Wine's generic PPD was not found\n");
        return false;
    }
    // Letter paper by default, so that a page is 8.5 by 11 inches.
    std::string text((const char*)data, size);
    for (size_t at = 0; (at = text.find("*Default", at)) != std::string::npos; ++at) {
        size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        size_t a4 = line.find(": A4");
        if (a4 != std::string::npos)
            text.replace(at + a4, 4, ": Letter");
    }
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), (DWORD)text.size(), &written, nullptr) && written == text.size();
    CloseHandle(file);
    *copy = text;
    return ok;
}

// The suite's faces and the printer's faces with the same widths (with the
// PostScript name of the regular face, which the PPD lists).
const char* const kDeviceFaces[][3] = {
    {"Liberation Serif", "Times", "Times-Roman"},
    {"Liberation Sans", "Helvetica", "Helvetica"},
    {"Liberation Mono", "Courier", "Courier"},
};

// Only faces the printer has: any other would print in its default face.
bool setDeviceFaces(const std::string& ppd)
{
    PRINTER_DEFAULTSA access = {nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE printer = nullptr;
    if (!OpenPrinterA((LPSTR)kName, &printer, &access))
        return false;
    bool ok = true;
    for (const auto& face : kDeviceFaces) {
        if (ppd.find(std::string("\n*Font ") + face[2] + ":") == std::string::npos)
            continue;
        DWORD result = SetPrinterDataExA(printer, "PrinterDriverData\\FontSubTable", face[0], REG_SZ,
                                         (BYTE*)face[1], (DWORD)std::strlen(face[1]) + 1);
        if (result != ERROR_SUCCESS) {
            std::fprintf(stderr, "qorprinter: no substitute for %s (%lu)\n", face[0], result);
            ok = false;
        }
    }
    ClosePrinter(printer);
    return ok;
}

bool addPrinter()
{
    char ppd[MAX_PATH];
    GetWindowsDirectoryA(ppd, sizeof ppd);
    lstrcatA(ppd, "\\qorprinter.ppd");
    std::string ppdText;
    if (!writeGenericPpd(ppd, &ppdText))
        return false;
    DRIVER_INFO_3A driver = {};
    driver.cVersion = 3;
    driver.pName = (LPSTR)kName;
    driver.pDriverPath = (LPSTR)"wineps.drv";
    driver.pDataFile = ppd;
    driver.pConfigFile = (LPSTR)"wineps.drv";
    driver.pDefaultDataType = (LPSTR)"RAW";
    if (!AddPrinterDriverExA(nullptr, 3, (BYTE*)&driver, APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY)) {
        std::fprintf(stderr, "qorprinter: AddPrinterDriverEx failed (%lu)\n", GetLastError());
        return false;
    }
    PRINTER_INFO_2A info = {};
    info.pPrinterName = (LPSTR)kName;
    info.pPortName = (LPSTR)"FILE:";
    info.pDriverName = (LPSTR)kName;
    info.pPrintProcessor = (LPSTR)"WinPrint";
    info.pDatatype = (LPSTR)"RAW";
    info.Attributes = PRINTER_ATTRIBUTE_LOCAL;
    HANDLE printer = AddPrinterA(nullptr, 2, (BYTE*)&info);
    if (!printer && GetLastError() != ERROR_PRINTER_ALREADY_EXISTS) {
        std::fprintf(stderr, "qorprinter: AddPrinter failed (%lu)\n", GetLastError());
        return false;
    }
    if (!printer && !OpenPrinterA((LPSTR)kName, &printer, nullptr))
        return false;
    ClosePrinter(printer);
    if (!setDeviceFaces(ppdText))
        return false;
    if (!SetDefaultPrinterA(kName)) {
        std::fprintf(stderr, "qorprinter: SetDefaultPrinter failed (%lu)\n", GetLastError());
        return false;
    }
    return true;
}

int show()
{
    char name[256] = "";
    DWORD length = sizeof name;
    if (!GetDefaultPrinterA(name, &length)) {
        std::printf("no default printer\n");
        return 1;
    }
    HDC dc = CreateDCA(nullptr, name, nullptr, nullptr);
    if (!dc) {
        std::printf("%s: no device context\n", name);
        return 1;
    }
    std::printf("%s: %d x %d hundredths of an inch of paper, %d dpi\n", name,
                GetDeviceCaps(dc, PHYSICALWIDTH) * 100 / GetDeviceCaps(dc, LOGPIXELSX),
                GetDeviceCaps(dc, PHYSICALHEIGHT) * 100 / GetDeviceCaps(dc, LOGPIXELSY), GetDeviceCaps(dc, LOGPIXELSX));
    DeleteDC(dc);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "show") == 0)
        return show();
    return addPrinter() ? 0 : 1;
}
