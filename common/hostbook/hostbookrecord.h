// The stored form of a host-book entry and the rules its fields obey: no
// windows and no settings file here.
#pragma once
#include "hostbook.h"

#include <cstring>
#include <string>

// Copies text into a fixed field, cut to the field's size.
template <size_t N>
void HostBookSetField(char (&field)[N], const char* text)
{
    size_t n = text ? strnlen(text, N - 1) : 0;
    std::memcpy(field, text, n);
    field[n] = '\0';
}

// The value of key Host<n>: the fields joined by ", ". False when a field
// holds a comma or a line break, which the stored form cannot keep.
bool HostBookFormatEntry(const HostBookEntry& entry, std::string& value);
// Reads a stored value: split at commas, the blanks that begin each field
// skipped, each field cut to its width; missing fields are empty, extra
// fields are ignored.
void HostBookParseEntry(const char* value, HostBookEntry* entry);
// The number of a key "Host<n>" (case-blind, n from 1 to 1024 without
// leading zeros), else 0.
int HostBookKeyNumber(const char* key);
// NoOfEntrys as stored: its value from 0 to 1024, else -1.
int HostBookParseCount(const char* text);

// 0 when the name is good, else the string that refuses it: 10 (empty),
// 1 (a blank between words), 9 (a comma). Blanks after the last word are
// removed from `name` first.
int HostBookCheckName(char* name);
// Letters, digits, '.' and '-' only. A name whose every part between dots
// begins with a letter, or four dotted decimal parts below 256 in at most
// 15 characters.
bool HostBookIsValidAddress(const char* address);
// Decimal digits, at most 32768.
bool HostBookIsValidPort(const char* port);
// Whether a field may be stored: it holds no comma.
bool HostBookIsStorable(const char* field);
