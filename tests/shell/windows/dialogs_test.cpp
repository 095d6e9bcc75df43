/*
 * Checks the yes/no question and the file picker without ever showing either, so no user is
 * needed. The question is split into its style bits and the mapping of the box's result to an
 * answer, and both are tested as plain functions. The picker is tested twice over: first the
 * options computed for a kind, then a real COM dialog that has been given them and is asked for
 * them back. Each dialog test sets up COM on its own thread and takes it down again.
 */
#include "shell/windows/dialogs.hpp"

#include <gtest/gtest.h>
#include <objbase.h>

namespace velmorin::shell::windows {
namespace {

TEST(Question, AsksYesOrNoWithYesPreselected) {
  const UINT style = questionStyle();
  EXPECT_EQ(style & MB_TYPEMASK, UINT(MB_YESNO));
  // MB_DEFBUTTON1 is 0, so no bit can be tested for it; only the masked field shows that no other
  // button is preselected.
  EXPECT_EQ(style & MB_DEFMASK, UINT(MB_DEFBUTTON1));
  EXPECT_EQ(style & MB_ICONMASK, UINT(MB_ICONQUESTION));
}

struct AnswerCase {
  const char* name;
  int result;
  bool ok;
  // Compared only when ok is true; in the failing rows it merely fills the field.
  Answer answer;
};

class QuestionAnswer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(QuestionAnswer, MapsTheBoxsResult) {
  const auto& c = GetParam();
  // The error code is passed in every case, so the yes and no rows also show that a leftover code
  // does not turn an answer into a failure.
  auto a = questionAnswer(c.result, ERROR_INVALID_WINDOW_HANDLE);
  ASSERT_EQ(a.has_value(), c.ok);
  if (c.ok) {
    EXPECT_EQ(*a, c.answer);
  }
}

// MessageBoxW returns 0 when it could not show the box. IDCANCEL belongs to no button of a yes/no
// box, so it must be an error and not count as a no.
INSTANTIATE_TEST_SUITE_P(Cases, QuestionAnswer,
                         ::testing::Values(AnswerCase{"yes", IDYES, true, Answer::Yes},
                                           AnswerCase{"no", IDNO, true, Answer::No},
                                           AnswerCase{"box_not_shown", 0, false, Answer::No},
                                           AnswerCase{"other_button", IDCANCEL, false, Answer::No}),
                         [](const auto& info) { return info.param.name; });

struct PickerCase {
  const char* name;
  PickerKind kind;
  // Every wanted bit must be set and every unwanted one clear; bits in neither mask are left open.
  FILEOPENDIALOGOPTIONS wanted;
  FILEOPENDIALOGOPTIONS unwanted;
};

class Picker : public ::testing::TestWithParam<PickerCase> {};

// The dialog takes the options, the title and the button's label; only showing it needs a
// user.
TEST_P(Picker, ADialogTakesItsSetUp) {
  const auto& c = GetParam();
  EXPECT_EQ(pickerOptions(c.kind) & c.wanted, c.wanted);
  EXPECT_EQ(pickerOptions(c.kind) & c.unwanted, 0u);

  // COM has to be running on this thread before CoCreateInstance, or the dialog cannot be made.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IFileOpenDialog* dialog = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&dialog))));
  auto s = preparePicker(*dialog, c.kind, "选择源文件夹");
  EXPECT_TRUE(s) << s.error().message();
  // Reading the options back from the dialog shows that preparePicker applied them, which the
  // checks on pickerOptions alone cannot.
  FILEOPENDIALOGOPTIONS set = 0;
  ASSERT_TRUE(SUCCEEDED(dialog->GetOptions(&set)));
  EXPECT_EQ(set & c.wanted, c.wanted);
  EXPECT_EQ(set & c.unwanted, 0u);
  // The dialog goes first: CoUninitialize may unload the library that holds its code.
  dialog->Release();
  CoUninitialize();
}

// The two rows mirror each other: picking folders excludes multiple selection, and picking files
// excludes FOS_PICKFOLDERS, which would make the dialog offer folders instead.
INSTANTIATE_TEST_SUITE_P(Cases, Picker,
                         ::testing::Values(PickerCase{"folder", PickerKind::Folder,
                                                      FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM |
                                                          FOS_NOCHANGEDIR,
                                                      FOS_ALLOWMULTISELECT},
                                           PickerCase{"files", PickerKind::Files,
                                                      FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST |
                                                          FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR,
                                                      FOS_PICKFOLDERS}),
                         [](const auto& info) { return info.param.name; });

TEST(Picker, ATitleThatIsNotUtf8Fails) {
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  IFileOpenDialog* dialog = nullptr;
  ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_PPV_ARGS(&dialog))));
  // The byte 0xff occurs nowhere in UTF-8, so the title has no wide form and the set-up must
  // report that.
  EXPECT_FALSE(preparePicker(*dialog, PickerKind::Folder, "\xff\xfe"));
  dialog->Release();
  CoUninitialize();
}

}  // namespace
}  // namespace velmorin::shell::windows
