// Process entry on Windows: the Unicode GUI entry point.
#include "../Entry.h"

#include <objbase.h>
#include <windows.h>

namespace {

// The UI thread is a single-threaded COM apartment: the controls' accessible objects are handed out from it,
// and the shell's handlers that open the website expect one. Without it the controls offer Windows' standard
// objects only.
class ComApartment {
  public:
    ComApartment() : initialized_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (initialized_) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool initialized_;
};

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    const ComApartment apartment;
    return ProgramMain();
}
