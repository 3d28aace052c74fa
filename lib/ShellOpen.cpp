// Shell open through the system's shell calls.
#include "ShellOpen.h"

#include "shell32.h"

std::u16string DirectoryPart(std::u16string_view target) {
    const size_t last = target.find_last_of(u"\\:");
    return last == std::u16string_view::npos ? std::u16string() : std::u16string(target.substr(0, last + 1));
}

bool ShellOpen(std::u16string_view Target, std::u16string_view Parameters, int ShowCommand) {
    // The shell call takes null-terminated strings, which a string_view does not promise, hence
    // the copies; they must live until it returns.
    const std::u16string file(Target), parameters(Parameters), directory = DirectoryPart(Target);
    shell32::WindowHandle owner = shell32::GetActiveWindow();
    // ShellExecuteW reports success as a value above 32; lower ones are error codes.
    return shell32::ShellExecuteW(owner, nullptr, file.c_str(), parameters.c_str(), directory.c_str(),
                                  ShowCommand) > 32;
}
