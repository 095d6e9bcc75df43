#pragma once
// The desktop shell's dialogs on Windows: the Yes/No question through MessageBoxW and the
// folder and file pickers through IFileOpenDialog, each modal over the main window when it
// is found. They run on the calling thread and return when the user has answered. Compiled
// only for Windows.
// windows.h first: the headers after it build on its types.
#include <windows.h>

#include <shobjidl.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "shell/shell_host.hpp"

namespace velmorin::shell::windows {

// Yes and No, Yes preselected, a question mark, in front of other windows.
UINT questionStyle();
// What MessageBoxW's result means: IDYES Yes, IDNO No; 0 (no box could be shown, `error`
// says why) and anything else fail.
Result<Answer> questionAnswer(int result, DWORD error);
Result<Answer> askQuestion(HWND owner, std::string_view title, std::string_view message);

enum class PickerKind { Folder, Files };

// The picker's options: file-system items only, no change of the working folder; a folder
// for Folder, one or more existing files for Files.
FILEOPENDIALOGOPTIONS pickerOptions(PickerKind kind);
// Gives a dialog the options, the title and the accept button's label. Fails with the
// dialog's error; the dialog is unchanged then or only partly set.
Status preparePicker(IFileOpenDialog& dialog, PickerKind kind, std::string_view title);

// The chosen paths (one folder for Folder), none when the user cancels. Initialises COM on
// the calling thread for the call when it is not yet.
Result<std::vector<std::string>> pick(HWND owner, PickerKind kind, std::string_view title);

}  // namespace velmorin::shell::windows
