// The stored form of a password in a settings file: printable (letters,
// digits, '.' and '_'), different on every call (a random salt), with a check
// value that refuses a damaged or foreign text. It hides a password from a
// glance, not from anyone who has the settings file and the program: the key
// comes from the salt alone, with no secret of its own.
#pragma once
#include <cstddef>
#include <string>

// "" for an empty or missing text.
std::string ScrambleText(const char* text);
// False for an empty, missing, damaged or foreign text.
bool UnscrambleText(const char* stored, std::string* plain);
// The length of the stored form of a text of that length.
size_t ScrambledLength(size_t textLength);
