#include "helperdlls.h"
#include "resource.h"
#include "support.h"
#include "funnel.h"

#include <string>

namespace {

struct Context {
    HINSTANCE instance;
    LPCSTR caption;
};

// Strings 8 and 9 are "Caption|Text"; the box shows the text after the '|',
// with the full stop the format adds only when the text has none.
std::string reason(HINSTANCE instance, int code)
{
    char text[128];
    int n = LoadStringA(instance, code == LIBCHECK_TOONEW ? IDS_LIBRARY_TOO_NEW : IDS_LIBRARY_TOO_OLD, text,
                        sizeof text);
    std::string s(text, n > 0 ? n : 0);
    if (size_t bar = s.find('|'); bar != std::string::npos)
        s.erase(0, bar + 1);
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

void report(void* context, LPCSTR fileName, const BYTE*, int code, HINSTANCE)
{
    auto* check = (Context*)context;
    std::string text = std::string(fileName) + ".\n\n" + reason(check->instance, code) + ".";
    Funnel_MessageBox(nullptr, text.c_str(), check->caption ? check->caption : fileName,
                      MB_SYSTEMMODAL | MB_ICONINFORMATION);
}

} // namespace

BOOL CheckHelperDlls(HINSTANCE instance, LPCSTR caption)
{
    Context context{instance, caption};
    return LibWalkRequiredList(instance, report, &context);
}
