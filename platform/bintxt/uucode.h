// UU encoding and decoding without files: the lines, the "begin" line's
// name made safe for a directory, and a decoder fed one line at a time.
#pragma once
#include <string>

namespace uu {

constexpr size_t kLineBytes = 45;

// The UU lines of `n` bytes, 45 bytes to a line, each ending in CR LF
// (a zero value is written as '`').
void EncodeLines(const unsigned char* p, size_t n, std::string& out);
std::string BeginLine(const std::string& name); // "begin 644 NAME\r\n"
extern const char kTail[];                      // the empty line and "end"

// A file name from a sender's "begin" line that names nothing but a file
// in the folder it goes to: no drive, directory, "..", device name or
// character Windows refuses; at most `room` bytes. Empty when none fits.
std::string SafeName(const std::string& name, size_t room);

class Decoder {
public:
    enum Result { More, Done, BadData, NoEnd };
    // One line without its line end; the bytes of a data line go to `out`.
    Result Line(const std::string& line, std::string& out);
    bool begun() const { return state_ != Seeking; }
    bool done() const { return state_ == Finished; }
    const std::string& name() const { return name_; }

private:
    enum State { Seeking, Data, Finished };
    State state_ = Seeking;
    std::string name_;
};

} // namespace uu
