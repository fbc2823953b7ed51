// ddeclient SCRIPT OUTPUT: runs the transactions of SCRIPT, one a line, and
// writes one line of result for each to OUTPUT ("-" for an empty name):
//   connect SERVICE TOPIC      -> connect ok | connect fail ERROR
//   request ITEM [FORMAT]      -> request ITEM ok DATA | request ITEM fail ERROR
//   poke ITEM TEXT             -> poke ITEM ok MS | poke ITEM fail ERROR (TEXT and its NUL)
//   pokeraw ITEM TEXT          the same without the NUL
//   pokefile ITEM FILE         the bytes of FILE
//   pokefmt ITEM FORMAT TEXT   TEXT in another format
//   execute TEXT               -> execute ok | execute fail ERROR
//   wild SERVICE TOPIC         -> wild SERVICE!TOPIC ... (each pair answering)
//   rawpoke SERVICE TOPIC ITEM TEXT  the poke in the DDE protocol itself
//                              -> rawpoke ITEM ok MS | rawpoke ITEM fail
//   cancel                     posts Cancel Current Task to the browser's frame
// DATA shows a tab as \t, CR and LF as \r and \n, a NUL as \0.
#include "ddeclient.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string shown(const std::string& data)
{
    std::string out;
    for (unsigned char c : data) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == 0)
            out += "\\0";
        else if (c < 32 || c >= 127) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else
            out += (char)c;
    }
    return out;
}

const char* name(const std::string& word)
{
    return word == "-" || word.empty() ? nullptr : word.c_str();
}

std::string rest(std::istringstream& in)
{
    std::string text;
    std::getline(in, text);
    if (!text.empty() && text[0] == ' ')
        text.erase(0, 1);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    std::ifstream script(argv[1], std::ios::binary);
    FILE* out = std::fopen(argv[2], "wb");
    if (!script || !out)
        return 2;
    DdeClient client;
    if (!client.ok()) {
        std::fprintf(out, "init fail\n");
        std::fclose(out);
        return 1;
    }
    std::string line;
    while (std::getline(script, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream in(line);
        std::string command, a, b;
        in >> command;
        if (command == "connect") {
            in >> a >> b;
            bool ok = client.Connect(name(a), name(b));
            std::fprintf(out, ok ? "connect ok\n" : "connect fail %u\n", client.error());
        } else if (command == "disconnect") {
            client.Disconnect();
        } else if (command == "request") {
            in >> a;
            UINT format = CF_TEXT;
            if (in >> b)
                format = (UINT)std::stoul(b);
            std::string data;
            if (client.Request(a.c_str(), format, data))
                std::fprintf(out, "request %s ok %s\n", a.c_str(), shown(data).c_str());
            else
                std::fprintf(out, "request %s fail %u\n", a.c_str(), client.error());
        } else if (command == "poke" || command == "pokeraw" || command == "pokefile" || command == "pokefmt") {
            in >> a;
            UINT format = CF_TEXT;
            if (command == "pokefmt") {
                in >> b;
                format = (UINT)std::stoul(b);
            }
            std::string data = rest(in);
            if (command == "pokefile") {
                std::ifstream file(data, std::ios::binary);
                data.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            } else if (command != "pokeraw") {
                data.push_back('\0');
            }
            DWORD start = GetTickCount();
            bool ok = client.Poke(a.c_str(), data.data(), (DWORD)data.size(), format);
            DWORD took = GetTickCount() - start;
            if (ok)
                std::fprintf(out, "poke %s ok %lu\n", a.c_str(), (unsigned long)took);
            else
                std::fprintf(out, "poke %s fail %u\n", a.c_str(), client.error());
        } else if (command == "execute") {
            bool ok = client.Execute(rest(in));
            std::fprintf(out, ok ? "execute ok\n" : "execute fail %u\n", client.error());
        } else if (command == "wild") {
            in >> a >> b;
            std::fprintf(out, "wild");
            for (const auto& pair : client.Wild(name(a), name(b)))
                std::fprintf(out, " %s!%s", pair.first.c_str(), pair.second.c_str());
            std::fprintf(out, "\n");
        } else if (command == "rawpoke") {
            in >> a >> b;
            std::string item;
            in >> item;
            std::string text = rest(in);
            DWORD start = GetTickCount();
            bool ok = client.RawPoke(a.c_str(), b.c_str(), item.c_str(), text);
            DWORD took = GetTickCount() - start;
            if (ok)
                std::fprintf(out, "rawpoke %s ok %lu\n", item.c_str(), (unsigned long)took);
            else
                std::fprintf(out, "rawpoke %s fail\n", item.c_str());
        } else if (command == "cancel") {
            if (HWND frame = FindWindowA("QORVindel", nullptr))
                PostMessageA(frame, WM_COMMAND, 32833, 0);
        }
        std::fflush(out);
    }
    std::fclose(out);
    return 0;
}
