/*
 * Shows the question and the pickers and turns what Windows reports into Result values, so that a
 * failure, a cancelled picker and a real choice stay distinct. A picker call sets up COM, creates
 * the dialog, prepares it, shows it, and only then reads the chosen items and converts their paths
 * to UTF-8. Small holders release the COM objects on every return path.
 */
#include "shell/windows/dialogs.hpp"

#include <objbase.h>

#include "base/windows/wide.hpp"
#include "shell/desktop/texts.hpp"

namespace velmorin::shell::windows {

namespace {

Error comError(std::string_view what, HRESULT hr) {
  return win::winError(what, static_cast<DWORD>(hr));
}

// COM on this thread for as long as it lives, where it was not set up before.
class ComScope {
 public:
  ComScope() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
  ~ComScope() {
    // S_FALSE, for COM already set up in this mode, counts as success too and needs its own
    // CoUninitialize; a failed call must not be balanced.
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  HRESULT hr_;  // RPC_E_CHANGED_MODE: another kind of apartment, which serves as well
};

// Owns one COM reference: the call that fills p hands it over, and the destructor gives it back.
template <typename T>
struct Released {
  T* p = nullptr;
  ~Released() {
    if (p != nullptr) p->Release();
  }
};

Result<std::string> itemPath(IShellItem& item) {
  PWSTR path = nullptr;
  const HRESULT hr = item.GetDisplayName(SIGDN_FILESYSPATH, &path);
  if (FAILED(hr)) return fail(comError("picker: path", hr));
  std::string utf8 = win::toUtf8(path);
  // The shell allocated this string and the caller frees it, after the copy is made.
  CoTaskMemFree(path);
  return utf8;
}

}  // namespace

UINT questionStyle() { return MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON1 | MB_SETFOREGROUND; }

Result<Answer> questionAnswer(int result, DWORD error) {
  if (result == IDYES) return Answer::Yes;
  if (result == IDNO) return Answer::No;
  if (result == 0) return fail(win::winError("question", error));
  return fail("question: unexpected answer " + std::to_string(result));
}

Result<Answer> askQuestion(HWND owner, std::string_view title, std::string_view message) {
  auto wideTitle = win::toWide(title);
  auto wideMessage = win::toWide(message);
  if (!wideTitle || !wideMessage) return fail("question: text is not UTF-8");
  const int result = MessageBoxW(owner, wideMessage->c_str(), wideTitle->c_str(), questionStyle());
  return questionAnswer(result, GetLastError());
}

FILEOPENDIALOGOPTIONS pickerOptions(PickerKind kind) {
  FILEOPENDIALOGOPTIONS options = FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST;
  if (kind == PickerKind::Folder) return options | FOS_PICKFOLDERS;
  return options | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST;
}

Status preparePicker(IFileOpenDialog& dialog, PickerKind kind, std::string_view title) {
  auto wideTitle = win::toWide(title);
  if (!wideTitle) return fail("picker: title is not UTF-8");
  auto accept = win::toWide(desktop::texts::kPickerAccept);
  FILEOPENDIALOGOPTIONS current = 0;
  HRESULT hr = dialog.GetOptions(&current);
  // Added to the dialog's own defaults, not put in their place.
  if (SUCCEEDED(hr)) hr = dialog.SetOptions(current | pickerOptions(kind));
  if (SUCCEEDED(hr)) hr = dialog.SetTitle(wideTitle->c_str());
  // A label that cannot be converted leaves the system's own button text; it is no failure.
  if (SUCCEEDED(hr) && accept) hr = dialog.SetOkButtonLabel(accept->c_str());
  if (FAILED(hr)) return fail(comError("picker", hr));
  return {};
}

Result<std::vector<std::string>> pick(HWND owner, PickerKind kind, std::string_view title) {
  // Declared first, so destroyed last: the interfaces below are released while COM is still up on
  // this thread.
  ComScope com;
  Released<IFileOpenDialog> dialog;
  HRESULT hr = CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog.p));
  if (FAILED(hr)) return fail(comError("picker", hr));
  if (auto s = preparePicker(*dialog.p, kind, title); !s) return fail(s.error());

  hr = dialog.p->Show(owner);
  // Cancelling arrives as a failing HRESULT, so it is told apart before the general check.
  if (hr == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return std::vector<std::string>{};
  if (FAILED(hr)) return fail(comError("picker", hr));

  Released<IShellItemArray> chosen;
  hr = dialog.p->GetResults(&chosen.p);
  if (FAILED(hr)) return fail(comError("picker: results", hr));
  DWORD count = 0;
  hr = chosen.p->GetCount(&count);
  if (FAILED(hr)) return fail(comError("picker: results", hr));
  std::vector<std::string> paths;
  for (DWORD i = 0; i < count; ++i) {
    // One holder per round, so each item is released before the next is fetched.
    Released<IShellItem> item;
    hr = chosen.p->GetItemAt(i, &item.p);
    if (FAILED(hr)) return fail(comError("picker: results", hr));
    auto path = itemPath(*item.p);
    if (!path) return fail(path.error());
    paths.push_back(std::move(*path));
  }
  return paths;
}

}  // namespace velmorin::shell::windows
