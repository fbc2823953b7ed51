// What the browser's start-up reads before it has a window: the switches
// and documents of its command line, the two ways its settings file spells
// a boolean, the link colour, and the values it takes over from the suite's
// shared settings file. Pure logic on strings and profile files.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

struct StartupSwitches {
    std::string settingsFile;  // -i NAME; empty when not given
    bool kiosk = false;        // -k
    bool loadLast = false;     // -l: the most recent address instead of the documents
    std::string documents;     // what follows the switches
};
// The switches in front of the document list, letters compared case-blind;
// a switch that names nothing known is skipped.
StartupSwitches Startup_parseSwitches(LPCSTR commandLine);

// The addresses the document list loads, in order: a word beginning with
// '-' or without a colon is skipped; a DOS path (a drive letter and its
// colon first) becomes a file:/// address (C:\WEB\A.HTM:
// file:///C|/WEB/A.HTM); every other word stays as it is.
std::vector<std::string> Startup_documentAddresses(const std::string& list);
// A DOS path as a file:/// address: its first ':' made '|', '\' made '/'.
std::string Startup_fileAddress(const std::string& path);

// The browser's booleans, read into a buffer of `size` characters. The
// application's keys are true when 3 or 4 characters long ("yes", "true");
// the frame's keys are false when 2 or 5 characters long ("no", "false").
bool Settings_ruleA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR file, int size = 16);
bool Settings_ruleB(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR file);
// A whole value however long (the profile API cuts at its buffer).
std::string Settings_read(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPCSTR file);

// "r,g,b" in decimal: red or green outside 0..255 become 0, blue outside
// becomes 255; a part that holds no number counts as outside.
COLORREF Startup_anchorColor(LPCSTR text);

// The e-mail address, SMTP relay and news host of `shared` ([CONSOLE]
// EmailAddress, [SMTP] RelayHost, [NEWS] host) written into the browser's
// own `file` where its value is empty; the resulting e-mail address.
std::string Startup_takeOver(LPCSTR file, LPCSTR shared);

// A page's title or address as the bars and the settings file take it:
// every control character a blank, so that nothing breaks a line.
std::string Text_singleLine(LPCSTR text);
